#pragma once
// Views of a server database's layers for other GIS programs: one view per layer in the schema
// zemis_layers, with the object's local id, its PostGIS geometry and the fields of the layer's
// semantic tables of link type 0. See TZemisDatabase::RefreshLayerViews.
//
// Triggers on the tables of layers, semantic tables and table fields note the layers whose view
// may have changed (table layer_view_changes); a refresh remakes only those views, and the views of
// layers whose view name changed with them.
#include "zemis/db/PgDialect.h"

#include <map>
#include <string>

namespace Zemis {

class TDbConnection;
class TSqlDialect;
class TZemisDatabase;

// The schema that holds the layer views.
inline constexpr const char* cLayerViewSchema = "zemis_layers";

// The longest name the server keeps, in bytes.
inline constexpr size_t cMaxServerName = TPgDialect::cMaxNameBytes;

// What the server schema needs for the views: the table of noted layers and its triggers.
std::string LayerViewTriggersSql(const TSqlDialect& aDialect);

// The comments of the views the schema holds, by view name. A comment names the layer and ends
// with a digest of the view's definition.
std::map<std::string, std::string> StoredLayerViews(TDbConnection& aConn);

// Drops the layer views that read the physical table aSqlTable (a quoted name), before the table
// or one of its columns is dropped; the next refresh makes them again. Nothing where the dialect
// keeps no layer views.
void DropLayerViewsOn(TDbConnection& aConn, const std::string& aSqlTable);

// aName cut to at most aBytes bytes without splitting a UTF-8 character.
std::string FitName(const std::string& aName, size_t aBytes);

} // namespace Zemis
