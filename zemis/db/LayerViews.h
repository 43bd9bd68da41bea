#pragma once
// Views of a server database's layers for other GIS programs: one view per layer in the schema
// zemis_layers, with the object's local id, its PostGIS geometry and the fields of the layer's
// semantic tables of link type 0. See TZemisDatabase::RefreshLayerViews.
#include <map>
#include <string>

namespace Zemis {

class TDbConnection;

// The schema that holds the layer views.
inline constexpr const char* cLayerViewSchema = "zemis_layers";

// The longest name the server keeps, in bytes.
inline constexpr size_t cMaxServerName = 63;

// The view of each layer as it should be: view name → the SELECT it shows. aPrefix is the
// database's own identifier prefix.
std::map<std::string, std::string> PlannedLayerViews(TDbConnection& aConn, const std::string& aPrefix);

// The views the schema holds: view name → the SELECT they were made from.
std::map<std::string, std::string> StoredLayerViews(TDbConnection& aConn);

// aName cut to at most aBytes bytes without splitting a UTF-8 character.
std::string FitName(const std::string& aName, size_t aBytes);

} // namespace Zemis
