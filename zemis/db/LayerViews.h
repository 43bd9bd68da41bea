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

struct TLayerView {
    std::string Sql;     // the SELECT it shows
    std::string Comment; // names the layer and ends with a digest of Sql
};

// The view of each layer as it should be, by view name. aPrefix is the database's own identifier
// prefix.
std::map<std::string, TLayerView> PlannedLayerViews(TDbConnection& aConn, const std::string& aPrefix);

// The comments of the views the schema holds, by view name.
std::map<std::string, std::string> StoredLayerViews(TDbConnection& aConn);

// aName cut to at most aBytes bytes without splitting a UTF-8 character.
std::string FitName(const std::string& aName, size_t aBytes);

} // namespace Zemis
