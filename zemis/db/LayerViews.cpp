#include "zemis/db/LayerViews.h"

#include "plankat/support/Text.h"
#include "zemis/db/DbConnection.h"
#include "zemis/db/Ewkb.h"
#include "zemis/db/ZemisDatabase.h"

#include <openssl/evp.h>

#include <set>
#include <vector>

namespace Zemis {

std::string LayerViewTriggersSql(const TSqlDialect& aDialect)
{
    // A change of a table's fields or name notes the layers whose semantic tables use it.
    auto users = [&](const char* aName) {
        return "INSERT INTO layer_view_changes SELECT layer_id FROM sem_tables WHERE " + aDialect.SameNameSql("db_table", aName) + ";\n";
    };
    return R"SQL(
CREATE TABLE layer_view_changes(layer_id TEXT NOT NULL);
CREATE FUNCTION note_layer_view_change() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_TABLE_NAME = 'layers' THEN
    INSERT INTO layer_view_changes SELECT x FROM (VALUES (OLD.id), (NEW.id)) v(x) WHERE x IS NOT NULL;
  ELSIF TG_TABLE_NAME = 'sem_tables' THEN
    INSERT INTO layer_view_changes SELECT x FROM (VALUES (OLD.layer_id), (NEW.layer_id)) v(x) WHERE x IS NOT NULL;
  ELSIF TG_TABLE_NAME = 'db_fields' THEN
)SQL" + users("OLD.table_name") +
           users("NEW.table_name") + "  ELSE\n" + users("OLD.name") + users("NEW.name") + R"SQL(
  END IF;
  RETURN NULL;
END
$body$;
CREATE TRIGGER layers_view AFTER INSERT OR UPDATE OR DELETE ON layers FOR EACH ROW EXECUTE FUNCTION note_layer_view_change();
CREATE TRIGGER sem_tables_view AFTER INSERT OR UPDATE OR DELETE ON sem_tables FOR EACH ROW EXECUTE FUNCTION note_layer_view_change();
CREATE TRIGGER db_fields_view AFTER INSERT OR UPDATE OR DELETE ON db_fields FOR EACH ROW EXECUTE FUNCTION note_layer_view_change();
CREATE TRIGGER db_tables_view AFTER INSERT OR UPDATE OR DELETE ON db_tables FOR EACH ROW EXECUTE FUNCTION note_layer_view_change();
)SQL";
}

namespace {

// The server-wide lock taken while views are changed.
constexpr int64_t cViewLockKey = 0x5A454D53'0056;

// An SQL string literal.
std::string Literal(const std::string& aText) { return "'" + Plankat::ReplaceAll(aText, "'", "''") + "'"; }

// The first of aCandidates not yet taken (compared without regard to case), or the last one
// numbered; the name returned is taken.
std::string FreeName(const std::vector<std::string>& aCandidates, std::set<std::string>& aTaken)
{
    for (auto& c : aCandidates)
        if (!c.empty() && aTaken.insert(Plankat::AnsiUpperCase(c)).second) return c;
    for (int k = 2;; ++k) {
        std::string suffix = " " + std::to_string(k);
        std::string c = FitName(aCandidates.back(), cMaxServerName - suffix.size()) + suffix;
        if (aTaken.insert(Plankat::AnsiUpperCase(c)).second) return c;
    }
}

// The first bytes of the SHA-256 digest of aText, in hex.
std::string Digest(const std::string& aText)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(aText.data(), aText.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 16)
        throw Plankat::EZemisHostError("Не удалось вычислить контрольную сумму представления слоя");
    return HexText(std::string_view(reinterpret_cast<const char*>(digest), 16));
}

const std::string cCommentHead = "Слой [";

std::string Comment(const std::string& aLayerId, const std::string& aLayerName, const std::string& aSql)
{
    return cCommentHead + aLayerId + "] \"" + aLayerName + "\" базы данных Земис (" + Digest(aSql) + ")";
}

// The layer a view's comment names ("" for none).
std::string LayerOfComment(const std::string& aComment)
{
    if (aComment.rfind(cCommentHead, 0) != 0) return "";
    size_t end = aComment.find(']', cCommentHead.size());
    return end == std::string::npos ? "" : aComment.substr(cCommentHead.size(), end - cCommentHead.size());
}

struct TViewTable {
    std::string Name, DbTable;
    std::vector<std::string> Fields;
};

struct TViewLayer {
    std::string Name, ViewName;
    std::vector<TViewTable> Tables;
};

std::string ViewSql(const TZemisDatabase& aDb, const std::string& aLayerId, const TViewLayer& aLayer)
{
    // The id as the host shows it: the prefix and at least eight upper-case hex digits.
    std::string cols = Literal(aDb.OwnPrefix()) + " || lpad(upper(to_hex(o.num)), 8, '0') AS id, o.geom";
    std::string joins;
    // A field named as one of an earlier table (or as id or geom) gets its table's name before it.
    std::set<std::string> taken{"ID", "GEOM"};
    for (size_t t = 0; t < aLayer.Tables.size(); ++t) {
        auto& table = aLayer.Tables[t];
        std::string alias = "t" + std::to_string(t);
        for (auto& f : table.Fields) {
            std::string column = FreeName({f, FitName(table.Name + "." + f, cMaxServerName)}, taken);
            cols += ", " + alias + "." + QuoteIdent(f) + (column == f ? "" : " AS " + QuoteIdent(column));
        }
        joins += " LEFT JOIN " + aDb.SqlTableName(table.DbTable) + " " + alias + " ON " + alias + ".\"_rowid\" = o.num";
    }
    return "SELECT " + cols + " FROM objects o" + joins + " WHERE o.layer_id = " + Literal(aLayerId);
}

// Every layer with the name of its view, by id. Layers are named in the order they were made: an
// earlier layer keeps its plain name (cut to what the server keeps), a later one of the same name
// gets its id after it.
std::map<std::string, TViewLayer> ViewLayers(TDbConnection& aConn)
{
    std::map<std::string, TViewLayer> r;
    std::set<std::string> taken;
    auto& l = aConn.Cached("SELECT id, name FROM layers ORDER BY id");
    while (l.Step()) {
        std::string id = l.Text(0), name = l.Text(1), suffix = " [" + id + "]";
        // A layer without a name is shown by its id.
        std::string view = FreeName(name.empty() ? std::vector<std::string>{id}
                                                 : std::vector<std::string>{FitName(name, cMaxServerName),
                                                                            FitName(name, cMaxServerName - suffix.size()) + suffix},
                                    taken);
        r[id] = {name, view, {}};
    }
    l.Reset();
    return r;
}

// Layer ids for string_to_array(?, ',') (ids hold no commas).
std::string IdList(const std::set<std::string>& anIds)
{
    std::string r;
    for (auto& id : anIds) r += (r.empty() ? "" : ",") + id;
    return r;
}

// Reads the semantic tables of the layers in aIds.
void LoadTables(TZemisDatabase& aDb, const std::set<std::string>& aIds, std::map<std::string, TViewLayer>& aLayers)
{
    auto& t = aDb.Conn().Cached("SELECT t.layer_id, t.id, t.name, t.db_table, f.name FROM sem_tables t JOIN db_tables d ON " +
                                aDb.Dialect().SameNameSql("d.name", "t.db_table") + " JOIN db_fields f ON f.table_name = d.name "
                                "WHERE t.link_type = 0 AND t.layer_id = ANY(string_to_array(?, ',')) ORDER BY t.layer_id, t.ord, t.id, f.ord");
    t.Bind(1, IdList(aIds));
    std::string lastTable;
    while (t.Step()) {
        auto it = aLayers.find(t.Text(0));
        if (it == aLayers.end()) continue;
        auto& tables = it->second.Tables;
        if (t.Text(1) != lastTable) {
            lastTable = t.Text(1);
            tables.push_back({t.Text(2), t.Text(3), {}});
        }
        tables.back().Fields.push_back(t.Text(4));
    }
    t.Reset();
}

std::set<std::string> NotedLayers(TDbConnection& aConn)
{
    std::set<std::string> r;
    auto& s = aConn.Cached("SELECT DISTINCT layer_id FROM layer_view_changes");
    while (s.Step()) r.insert(s.Text(0));
    s.Reset();
    return r;
}

} // namespace

std::string FitName(const std::string& aName, size_t aBytes)
{
    if (aName.size() <= aBytes) return aName;
    size_t n = aBytes;
    while (n > 0 && (static_cast<unsigned char>(aName[n]) & 0xC0) == 0x80) --n;
    return aName.substr(0, n);
}

std::map<std::string, std::string> StoredLayerViews(TDbConnection& aConn)
{
    std::map<std::string, std::string> r;
    auto& s = aConn.Cached("SELECT c.relname, d.description FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "LEFT JOIN pg_description d ON d.objoid = c.oid AND d.classoid = 'pg_class'::regclass AND d.objsubid = 0 "
                           "WHERE n.nspname = ? AND c.relkind = 'v'");
    s.Bind(1, cLayerViewSchema);
    while (s.Step()) r[s.Text(0)] = s.Text(1);
    s.Reset();
    return r;
}

void DropLayerViewsOn(TDbConnection& aConn, const std::string& aSqlTable)
{
    if (!aConn.Dialect().HasLayerViews()) return;
    std::vector<std::string> views;
    auto& s = aConn.Cached("SELECT DISTINCT v.relname FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid "
                           "JOIN pg_class v ON v.oid = r.ev_class JOIN pg_namespace n ON n.oid = v.relnamespace "
                           "WHERE d.classid = 'pg_rewrite'::regclass AND d.refobjid = to_regclass(?) AND n.nspname = ? "
                           "AND v.relkind = 'v'");
    s.Bind(1, aSqlTable).Bind(2, cLayerViewSchema);
    while (s.Step()) views.push_back(s.Text(0));
    s.Reset();
    for (auto& v : views) aConn.Exec("DROP VIEW " + QuoteIdent(cLayerViewSchema) + "." + QuoteIdent(v));
}

void TZemisDatabase::RefreshLayerViews(bool aRebuild)
{
    auto& c = *FConn;
    if (!c.Dialect().HasLayerViews() || c.ReadOnly()) return;
    if (!aRebuild && NotedLayers(c).empty()) return;
    // Sessions that change views take turns; what is there is read again once it is this one's turn.
    bool own = FTransactionDepth == 0 || FOuterCommitted;
    std::unique_ptr<TDbTransaction> tx;
    if (own) tx = std::make_unique<TDbTransaction>(c);
    c.Exec("SELECT pg_advisory_xact_lock(" + std::to_string(cViewLockKey) + ")");
    std::set<std::string> noted = NotedLayers(c);
    auto layers = ViewLayers(c);
    auto stored = StoredLayerViews(c);
    // Views to make: of the noted layers and of layers whose view is missing or named otherwise.
    std::map<std::string, std::string> viewOf; // layer id → stored view name
    for (auto& [name, comment] : stored) viewOf[LayerOfComment(comment)] = name;
    std::set<std::string> redo;
    for (auto& [id, layer] : layers) {
        auto it = viewOf.find(id);
        if (aRebuild || noted.count(id) || it == viewOf.end() || it->second != layer.ViewName) redo.insert(id);
    }
    LoadTables(*this, redo, layers);
    std::map<std::string, std::pair<std::string, std::string>> made; // SELECT and comment of the views to make, by layer id
    for (auto& id : redo) {
        std::string sql = ViewSql(*this, id, layers[id]);
        made[id] = {sql, Comment(id, layers[id].Name, sql)};
    }
    // A stored view stays when it is still right; the others go before new ones take their names.
    std::set<std::string> kept;
    std::string schema = QuoteIdent(cLayerViewSchema) + ".";
    for (auto& [name, comment] : stored) {
        std::string id = LayerOfComment(comment);
        auto layer = layers.find(id);
        bool right = layer != layers.end() && layer->second.ViewName == name &&
                     (!redo.count(id) || (!aRebuild && made[id].second == comment));
        if (right) kept.insert(id);
        else c.Exec("DROP VIEW " + schema + QuoteIdent(name));
    }
    bool schemaChecked = false;
    for (auto& id : redo) {
        if (kept.count(id)) continue;
        if (!schemaChecked) c.Exec("CREATE SCHEMA IF NOT EXISTS " + QuoteIdent(cLayerViewSchema));
        schemaChecked = true;
        std::string view = schema + QuoteIdent(layers[id].ViewName);
        c.Exec("CREATE VIEW " + view + " AS " + made[id].first);
        c.Exec("COMMENT ON VIEW " + view + " IS " + Literal(made[id].second));
    }
    c.Cached("DELETE FROM layer_view_changes WHERE layer_id = ANY(string_to_array(?, ','))").Bind(1, IdList(noted)).Exec();
    if (tx) tx->Commit();
}

} // namespace Zemis
