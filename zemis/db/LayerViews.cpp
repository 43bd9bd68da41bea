#include "zemis/db/LayerViews.h"

#include "plankat/support/Text.h"
#include "zemis/db/DbConnection.h"
#include "zemis/db/Ewkb.h"
#include "zemis/db/ZemisDatabase.h"

#include <openssl/evp.h>

#include <set>
#include <vector>

namespace Zemis {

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

struct TViewTable {
    std::string Name, DbTable;
    std::vector<std::string> Fields;
};

struct TViewLayer {
    std::string Id, Name;
    std::vector<TViewTable> Tables;
};

// The first bytes of the SHA-256 digest of aText, in hex.
std::string Digest(const std::string& aText)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(aText.data(), aText.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 16)
        throw Plankat::EZemisHostError("Не удалось вычислить контрольную сумму представления слоя");
    return HexText(std::string_view(reinterpret_cast<const char*>(digest), 16));
}

std::string ViewSql(const TViewLayer& aLayer, const std::string& aPrefix)
{
    // The id as the host shows it: the prefix and at least eight upper-case hex digits.
    std::string cols = Literal(aPrefix) + " || lpad(upper(to_hex(o.num)), 8, '0') AS id, o.geom";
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
        joins += " LEFT JOIN " + TZemisDatabase::SqlTableName(table.DbTable) + " " + alias + " ON " + alias + ".\"_rowid\" = o.num";
    }
    return "SELECT " + cols + " FROM objects o" + joins + " WHERE o.layer_id = " + Literal(aLayer.Id);
}

} // namespace

std::string FitName(const std::string& aName, size_t aBytes)
{
    if (aName.size() <= aBytes) return aName;
    size_t n = aBytes;
    while (n > 0 && (static_cast<unsigned char>(aName[n]) & 0xC0) == 0x80) --n;
    return aName.substr(0, n);
}

std::map<std::string, TLayerView> PlannedLayerViews(TDbConnection& aConn, const std::string& aPrefix)
{
    // Layers in the order they were made: an earlier layer keeps its plain name.
    std::vector<TViewLayer> layers;
    std::map<std::string, size_t> byId;
    auto& l = aConn.Cached("SELECT id, name FROM layers ORDER BY id");
    while (l.Step()) {
        byId[l.Text(0)] = layers.size();
        layers.push_back({l.Text(0), l.Text(1), {}});
    }
    l.Reset();
    auto& t = aConn.Cached("SELECT t.layer_id, t.id, t.name, t.db_table, f.name FROM sem_tables t "
                           "JOIN db_tables d ON d.name = t.db_table COLLATE nocase JOIN db_fields f ON f.table_name = d.name "
                           "WHERE t.link_type = 0 ORDER BY t.layer_id, t.ord, t.id, f.ord");
    std::string lastTable;
    while (t.Step()) {
        auto it = byId.find(t.Text(0));
        if (it == byId.end()) continue;
        auto& tables = layers[it->second].Tables;
        if (t.Text(1) != lastTable) {
            lastTable = t.Text(1);
            tables.push_back({t.Text(2), t.Text(3), {}});
        }
        tables.back().Fields.push_back(t.Text(4));
    }
    t.Reset();
    std::map<std::string, TLayerView> r;
    std::set<std::string> taken;
    for (auto& layer : layers) {
        std::string suffix = " [" + layer.Id + "]";
        std::string name = FreeName({FitName(layer.Name, cMaxServerName), FitName(layer.Name, cMaxServerName - suffix.size()) + suffix}, taken);
        std::string sql = ViewSql(layer, aPrefix);
        std::string comment = "Слой \"" + layer.Name + "\"" + suffix + " базы данных Земис (" + Digest(sql) + ")";
        r[name] = {std::move(sql), std::move(comment)};
    }
    return r;
}

std::map<std::string, std::string> StoredLayerViews(TDbConnection& aConn)
{
    std::map<std::string, std::string> r;
    auto& s = aConn.Cached("SELECT c.relname, obj_description(c.oid, 'pg_class') FROM pg_class c "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND c.relkind = 'v'");
    s.Bind(1, cLayerViewSchema);
    while (s.Step()) r[s.Text(0)] = s.Text(1);
    s.Reset();
    return r;
}

int TZemisDatabase::RefreshLayerViews(bool aRebuild)
{
    auto& c = *FConn;
    if (c.Backend() != TBackendKind::PostgreSql || c.ReadOnly()) return 0;
    auto planned = PlannedLayerViews(c, FOwnPrefix);
    auto stored = StoredLayerViews(c);
    auto same = [&](const std::string& aName, const std::string& aComment) {
        auto it = planned.find(aName);
        return !aRebuild && it != planned.end() && it->second.Comment == aComment;
    };
    auto upToDate = [&] {
        if (stored.size() != planned.size()) return false;
        for (auto& [name, comment] : stored)
            if (!same(name, comment)) return false;
        return true;
    };
    if (upToDate()) return int(planned.size());
    // Sessions that change views take turns; what is there is read again once it is this one's turn.
    bool own = FTransactionDepth == 0 || FOuterCommitted;
    std::unique_ptr<TDbTransaction> tx;
    if (own) tx = std::make_unique<TDbTransaction>(c);
    c.Exec("SELECT pg_advisory_xact_lock(" + std::to_string(cViewLockKey) + ")");
    stored = StoredLayerViews(c);
    std::string schema = QuoteIdent(cLayerViewSchema) + ".";
    c.Exec("CREATE SCHEMA IF NOT EXISTS " + QuoteIdent(cLayerViewSchema));
    for (auto& [name, comment] : stored)
        if (!same(name, comment)) c.Exec("DROP VIEW " + schema + QuoteIdent(name));
    for (auto& [name, view] : planned) {
        auto it = stored.find(name);
        if (it != stored.end() && same(name, it->second)) continue;
        c.Exec("CREATE VIEW " + schema + QuoteIdent(name) + " AS " + view.Sql);
        c.Exec("COMMENT ON VIEW " + schema + QuoteIdent(name) + " IS " + Literal(view.Comment));
    }
    if (tx) tx->Commit();
    return int(planned.size());
}

} // namespace Zemis
