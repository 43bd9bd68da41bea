/*
 * Reads and writes metadata rows for the metadata objects. It builds SQL text from table and
 * column names on each call, runs it through the connection's cached statements and binds values
 * by position. Each query resets its statement after reading, so the cached statement can be used
 * again. Child lists are ordered by ord and then by the dialect's creation-order column, and
 * AddChild appends using NextOrder. Field descriptions and project maps are rewritten in full: the
 * stored rows are deleted, then rows are inserted in list order with ord counting from 0.
 */
#include "zemis/db/MetadataStore.h"

namespace Zemis {

using Plankat::TZemisVariant;

namespace {

// The head of a child list's statement: aHead and the table, and the condition on the parent.
std::string ChildSql(const char* aHead, const char* aTable, const char* aParentColumn)
{
    // Example: ("SELECT COUNT(*) FROM ", "layers", "map_id") gives "SELECT COUNT(*) FROM layers
    // WHERE map_id = ?". A null column adds no WHERE.
    std::string sql = aHead + std::string(aTable);
    if (aParentColumn) sql += std::string(" WHERE ") + aParentColumn + " = ?";
    return sql;
}

// Binds the parent's id; the number of the next parameter.
int BindParent(TDbStatement& s, const char* aParentColumn, const std::string& aParentId)
{
    // Returns the next free parameter number: 1 when there is no parent column, 2 when the parent
    // id took parameter 1.
    if (!aParentColumn) return 1;
    s.Bind(1, aParentId);
    return 2;
}

} // namespace

bool TMetadataStore::ReadRow(const char* aTable, const std::vector<const char*>& aColumns, const std::string& anId,
                             std::vector<TZemisVariant>& aValues)
{
    std::string sql = "SELECT ";
    // The SELECT lists the columns in aColumns order, so aValues[i] belongs to aColumns[i]. When
    // no row matches, aValues is left empty.
    for (size_t i = 0; i < aColumns.size(); ++i) sql += (i ? ", " : "") + std::string(aColumns[i]);
    sql += std::string(" FROM ") + aTable + " WHERE id = ?";
    auto& s = FDb.Conn().Cached(sql);
    s.Bind(1, anId);
    bool found = s.Step();
    aValues.clear();
    if (found)
        for (size_t i = 0; i < aColumns.size(); ++i) aValues.push_back(s.Variant(int(i)));
    s.Reset();
    return found;
}

bool TMetadataStore::WriteRow(const char* aTable, const std::vector<const char*>& aColumns, const std::vector<TZemisVariant>& aValues,
                              const std::string& anId)
{
    std::string sql = std::string("UPDATE ") + aTable + " SET ";
    // Example: ("styles", {"name", "layer_id"}) gives "UPDATE styles SET name = ?, layer_id = ?
    // WHERE id = ?". The id is bound last, at number columns + 1.
    for (size_t i = 0; i < aColumns.size(); ++i) sql += (i ? ", " : "") + std::string(aColumns[i]) + " = ?";
    sql += " WHERE id = ?";
    auto& s = FDb.Conn().Cached(sql);
    int n = 1;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        auto& v = aValues[i];
        // Only a string held in the painters column is bound as a blob. Every other value is bound
        // by its variant kind.
        if (v.Kind() == TZemisVariant::vkString && std::string(aColumns[i]) == "painters") s.BindBlob(n++, v.String());
        else s.BindVariant(n++, v);
    }
    s.Bind(n, anId);
    s.Exec();
    // Zero changes from the update is reported as false, which callers treat as a missing row.
    return FDb.Conn().Changes() != 0;
}

int TMetadataStore::ChildCount(const char* aTable, const char* aParentColumn, const std::string& aParentId)
{
    auto& s = FDb.Conn().Cached(ChildSql("SELECT COUNT(*) FROM ", aTable, aParentColumn));
    BindParent(s, aParentColumn, aParentId);
    s.Step();
    int r = int(s.Int(0));
    s.Reset();
    return r;
}

bool TMetadataStore::ChildAt(const char* aTable, const char* aParentColumn, const std::string& aParentId, int anIndex, std::string& anId)
{
    // OFFSET picks the row at position anIndex, ordered by ord with ties broken by creation order.
    // The LIMIT/OFFSET number is bound after the parent id.
    auto& s = FDb.Conn().Cached(ChildSql("SELECT id FROM ", aTable, aParentColumn) + " ORDER BY ord, " +
                                FDb.Dialect().CreationOrderColumn() + " LIMIT 1 OFFSET ?");
    int n = BindParent(s, aParentColumn, aParentId);
    s.Bind(n, int64_t(anIndex));
    // A negative index skips Step and returns false, so it never reaches the engine as an offset.
    bool found = anIndex >= 0 && s.Step();
    if (found) anId = s.Text(0);
    s.Reset();
    return found;
}

std::string TMetadataStore::AddChild(const char* aTable, const char* aParentColumn, const std::string& aParentId,
                                     const std::vector<std::pair<const char*, TZemisVariant>>& anExtra)
{
    // Example for a map: "INSERT INTO maps(id, ord, area_id, kind) VALUES(?, ?, ?, ?)". The id and
    // ord go in parameters 1 and 2, then the parent id, then anExtra in its order.
    std::string id = FDb.NewLocalId();
    int64_t ord = FDb.NextOrder(aTable, aParentColumn, aParentId);
    std::string cols = "id, ord", marks = "?, ?";
    if (aParentColumn) cols += std::string(", ") + aParentColumn, marks += ", ?";
    for (auto& e : anExtra) cols += std::string(", ") + e.first, marks += ", ?";
    auto& s = FDb.Conn().Cached(std::string("INSERT INTO ") + aTable + "(" + cols + ") VALUES(" + marks + ")");
    s.Bind(1, id);
    s.Bind(2, ord);
    int n = 3;
    if (aParentColumn) s.Bind(n++, aParentId);
    for (auto& e : anExtra) s.BindVariant(n++, e.second);
    s.Exec();
    return id;
}

std::vector<TMetadataStore::TFieldInfo> TMetadataStore::FieldInfos(const std::string& aTableId)
{
    std::vector<TFieldInfo> r;
    auto& s = FDb.Conn().Cached("SELECT field_name, caption, refbook_id, refbook_key_field, refbook_display_fields "
                                "FROM sem_field_infos WHERE table_id = ? ORDER BY ord");
    s.Bind(1, aTableId);
    while (s.Step()) r.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4)});
    s.Reset();
    return r;
}

void TMetadataStore::WriteFieldInfos(const std::string& aTableId, const std::vector<std::shared_ptr<TFieldInfo>>& anInfos)
{
    auto& c = FDb.Conn();
    // The stored descriptions are removed first, then every entry is inserted with ord 0, 1, 2 and
    // so on, so ord follows list order. TSemTableImpl::Update runs this inside its transaction.
    c.Cached("DELETE FROM sem_field_infos WHERE table_id = ?").Bind(1, aTableId).Exec();
    int ord = 0;
    for (auto& i : anInfos)
        c.Cached("INSERT INTO sem_field_infos(table_id, ord, field_name, caption, refbook_id, refbook_key_field, "
                 "refbook_display_fields) VALUES(?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, aTableId).Bind(2, ord++).Bind(3, i->FieldName).Bind(4, i->Caption).Bind(5, i->RefBookId)
            .Bind(6, i->RefBookKeyField).Bind(7, i->RefBookDisplayFields).Exec();
}

std::vector<std::string> TMetadataStore::ProjectMaps(const std::string& aProjectId)
{
    std::vector<std::string> r;
    auto& s = FDb.Conn().Cached("SELECT map_id FROM project_contents WHERE project_id = ? ORDER BY ord");
    s.Bind(1, aProjectId);
    while (s.Step()) r.push_back(s.Text(0));
    s.Reset();
    return r;
}

void TMetadataStore::WriteProjectMaps(const std::string& aProjectId, const std::vector<std::string>& aMaps)
{
    auto& c = FDb.Conn();
    c.Cached("DELETE FROM project_contents WHERE project_id = ?").Bind(1, aProjectId).Exec();
    int ord = 0;
    // Ids with no maps row are skipped without using up an ord number, so the stored ords stay 0,
    // 1, 2 and so on.
    for (auto& m : aMaps)
        if (FDb.RowExists("maps", m))
            c.Cached("INSERT INTO project_contents(project_id, map_id, ord) VALUES(?, ?, ?)").Bind(1, aProjectId).Bind(2, m).Bind(3, ord++).Exec();
}

} // namespace Zemis
