/*
 * Reads and writes the descriptions and rows of physical tables through statements on the
 * database's connection. Read gathers a table's stored name, fields and indexes, and Write makes
 * the engine table match a TSemDbTableState, then rewrites the db_fields and db_indexes rows for
 * it. The row and listing methods build SQL with quoted names and bind every value as a parameter.
 * Cached statements are shared by later calls, so each reading method resets the statement it
 * stepped before returning.
 */
#include "zemis/db/SemTableStore.h"

#include "plankat/support/Text.h"
#include "zemis/db/FieldValues.h"
#include "zemis/db/LayerViews.h"
#include "zemis/db/SqlFragment.h"

namespace Zemis {

using namespace Plankat;

// Finds the field by pointer identity, not by name, scanning Fields in order.
int TSemDbTableState::PositionOf(const TSemFieldState* aField) const
{
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].get() == aField) return int(i);
    return -1;
}

TSemDbTableState TSemTableStore::Read(const std::string& aName)
{
    TSemDbTableState t;
    // Name starts as aName so that a table not found keeps it. A stored match replaces it with the
    // stored spelling: asking for "roads" finds "Roads", and Name becomes "Roads".
    t.Name = t.StoredName = aName;
    auto& c = FDb.Conn();
    auto& n = c.Cached("SELECT name FROM db_tables WHERE " + c.Dialect().SameNameSql("name"));
    n.Bind(1, aName);
    if (n.Step()) t.Name = t.StoredName = n.Text(0);
    // Frees the cached statement for its next user.
    n.Reset();
    // Fields loaded here are marked Stored, so Write does not add their columns again.
    for (auto& f : FDb.LoadFields(t.Name)) t.Fields.push_back(std::make_shared<TSemFieldState>(TSemFieldState{f, true}));
    // Indexes come back in the ord order that Write numbered them in.
    auto& s = c.Cached("SELECT name, fields, flags FROM db_indexes WHERE " + c.Dialect().SameNameSql("table_name") + " ORDER BY ord");
    s.Bind(1, t.Name);
    while (s.Step()) t.Indexes.push_back(std::make_shared<TSemIndexState>(TSemIndexState{s.Text(0), s.Text(1), int(s.Int(2))}));
    s.Reset();
    return t;
}

void TSemTableStore::Write(const TSemDbTableState& aTable)
{
    auto& c = FDb.Conn();
    auto& d = c.Dialect();
    // Only a difference beyond Latin letter case counts as a rename. Changing "Roads" to "ROADS"
    // skips ALTER TABLE and only updates db_tables, in the branch below.
    bool renamed = !aTable.StoredName.empty() && !SameTextLatin(aTable.StoredName, aTable.Name);
    std::string sqlName = FDb.SqlTableName(aTable.Name);
    // Indexes are dropped first and created again after the columns are in place.
    auto& oldIx = c.Cached(d.TableIndexesSql());
    // The indexes are looked up under the stored name, because a rename has not happened yet. A
    // new table uses Name.
    oldIx.Bind(1, d.EngineName("sem$" + UpperCaseLatin(aTable.StoredName.empty() ? aTable.Name : aTable.StoredName)));
    std::vector<std::string> drop;
    while (oldIx.Step()) drop.push_back(oldIx.Text(0));
    oldIx.Reset();
    // The names are collected and the query reset before any DROP runs, so no statement is
    // mid-step while the schema changes.
    for (auto& ix : drop) c.Exec("DROP INDEX " + QuoteIdent(ix));
    if (aTable.StoredName.empty()) {
        // Rows inserted without a row number get the next one, as SQLite gives its row ids.
        std::string sql = "CREATE TABLE " + sqlName + "(" + d.RowIdColumnDdl();
        // Columns follow the order of Fields, after the row number column.
        for (auto& f : aTable.Fields) sql += ", " + QuoteIdent(f->Def.Name) + " " + d.EngineDdl(SqlColumnType(f->Def.DataType));
        c.Exec(sql + ")");
        c.Cached("INSERT INTO db_tables(name) VALUES(?)").Bind(1, aTable.Name).Exec();
    } else {
        if (renamed) {
            // The engine table is renamed first. Then db_tables and every semantic table or
            // reference book that named the old name are pointed at the new one.
            c.Exec("ALTER TABLE " + FDb.SqlTableName(aTable.StoredName) + " RENAME TO " + sqlName);
            c.Cached("UPDATE db_tables SET name = ? WHERE " + d.SameNameSql("name")).Bind(1, aTable.Name).Bind(2, aTable.StoredName).Exec();
            c.Cached("UPDATE sem_tables SET db_table = ? WHERE " + d.SameNameSql("db_table"))
                .Bind(1, aTable.Name).Bind(2, aTable.StoredName).Exec();
            c.Cached("UPDATE refbooks SET db_table = ? WHERE " + d.SameNameSql("db_table"))
                .Bind(1, aTable.Name).Bind(2, aTable.StoredName).Exec();
        } else if (aTable.StoredName != aTable.Name) {
            c.Cached("UPDATE db_tables SET name = ? WHERE " + d.SameNameSql("name")).Bind(1, aTable.Name).Bind(2, aTable.StoredName).Exec();
        }
        // Layer views on the table are removed before any column is dropped.
        if (!aTable.DroppedFields.empty()) DropLayerViewsOn(c, sqlName);
        for (auto& f : aTable.DroppedFields) c.Exec("ALTER TABLE " + sqlName + " DROP COLUMN " + QuoteIdent(f));
        // Only fields not yet stored get a column. A stored field's column is left as it is.
        for (auto& f : aTable.Fields)
            if (!f->Stored)
                c.Exec("ALTER TABLE " + sqlName + " ADD COLUMN " + QuoteIdent(f->Def.Name) + " " + d.EngineDdl(SqlColumnType(f->Def.DataType)));
    }
    // The descriptions are rewritten whole under Name, with ord counting 0, 1, … in the order of
    // Fields.
    c.Cached("DELETE FROM db_fields WHERE " + d.SameNameSql("table_name")).Bind(1, aTable.Name).Exec();
    int ord = 0;
    for (auto& f : aTable.Fields)
        c.Cached("INSERT INTO db_fields(table_name, ord, name, data_type, data_size, flags, precision) VALUES(?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, aTable.Name).Bind(2, ord++).Bind(3, f->Def.Name).Bind(4, f->Def.DataType).Bind(5, f->Def.DataSize)
            .Bind(6, f->Def.Flags).Bind(7, f->Def.Precision).Exec();
    c.Cached("DELETE FROM db_indexes WHERE " + d.SameNameSql("table_name")).Bind(1, aTable.Name).Exec();
    ord = 0;
    for (auto& i : aTable.Indexes) {
        std::string cols;
        // Fields is a comma-separated list: "a, b" becomes the quoted a and the quoted b, each
        // trimmed first.
        for (auto& n : Split(i->Fields, ',')) cols += (cols.empty() ? "" : ", ") + QuoteIdent(Trim(n));
        // For table "Roads", an unnamed first index is called "ix$ROADS$0". EngineName then fits
        // the name to the engine's length limit.
        std::string name = d.EngineName("ix$" + UpperCaseLatin(aTable.Name) + "$" + (i->Name.empty() ? std::to_string(ord) : i->Name));
        // The index is unique when either of the two lowest flag bits is set.
        bool unique = (i->Flags & 3) != 0;
        c.Exec(std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + QuoteIdent(name) + " ON " + sqlName + "(" + cols + ")");
        c.Cached("INSERT INTO db_indexes(table_name, ord, name, fields, flags) VALUES(?, ?, ?, ?, ?)")
            .Bind(1, aTable.Name).Bind(2, ord++).Bind(3, i->Name).Bind(4, i->Fields).Bind(5, i->Flags).Exec();
    }
}

int64_t TSemTableStore::RecordCount(const std::string& aName)
{
    // The table name goes through SqlTableName, and the statement is cached per table.
    auto& s = FDb.Conn().Cached("SELECT COUNT(*) FROM " + FDb.SqlTableName(aName));
    s.Step();
    int64_t r = s.Int(0);
    s.Reset();
    return r;
}

void TSemTableStore::DeleteRows(const std::string& aName, const std::string& aCondition, const std::vector<TZemisVariant>& aParams)
{
    // The condition is checked against the table's stored fields and must hold exactly
    // aParams.size() "?" marks.
    std::string where = RebuildCondition(aCondition, FDb.LoadFields(aName), aParams.size());
    std::string sql = "DELETE FROM " + FDb.SqlTableName(aName) + (where.empty() ? "" : " WHERE " + where);
    // Prepared rather than cached, since the text changes with every condition. Parameters are
    // numbered from 1 in the order of aParams.
    auto s = FDb.Conn().Prepare(sql);
    for (size_t i = 0; i < aParams.size(); ++i) s->BindVariant(int(i + 1), aParams[i]);
    s->Exec();
}

void TSemTableStore::InsertRow(const std::string& aName, const std::vector<const TFieldDef*>& aFields,
                               const std::vector<TZemisVariant>& aValues)
{
    std::string cols, marks;
    for (auto f : aFields) {
        cols += (cols.empty() ? "" : ", ") + QuoteIdent(f->Name);
        marks += marks.empty() ? "?" : ", ?";
    }
    auto& s = FDb.Conn().Cached("INSERT INTO " + FDb.SqlTableName(aName) + "(" + cols + ") VALUES(" + marks + ")");
    // Each value is converted to its field's type. aValues must have at least as many entries as
    // aFields.
    for (size_t i = 0; i < aFields.size(); ++i) s.BindVariant(int(i + 1), ConvertForField(aValues[i], *aFields[i]));
    s.Exec();
}

int TSemTableStore::Count()
{
    auto& s = FDb.Conn().Cached("SELECT COUNT(*) FROM db_tables");
    s.Step();
    int r = int(s.Int(0));
    s.Reset();
    return r;
}

bool TSemTableStore::NameAt(int anIndex, std::string& aName)
{
    // OFFSET picks the anIndex-th name in name order, which gives Count and NameAt one indexed
    // list.
    auto& s = FDb.Conn().Cached("SELECT name FROM db_tables ORDER BY name LIMIT 1 OFFSET ?");
    s.Bind(1, int64_t(anIndex));
    // A negative index is reported missing without stepping.
    bool found = anIndex >= 0 && s.Step();
    if (found) aName = s.Text(0);
    s.Reset();
    return found;
}

bool TSemTableStore::Referenced(const std::string& aName)
{
    auto& d = FDb.Dialect();
    // Both halves share ?1, so one bound name serves both. The first row returned is enough.
    auto& s = FDb.Conn().Cached("SELECT 1 FROM sem_tables WHERE " + d.SameNameSql("db_table", "?1") + " UNION ALL " +
                                "SELECT 1 FROM refbooks WHERE " + d.SameNameSql("db_table", "?1"));
    s.Bind(1, aName);
    bool r = s.Step();
    s.Reset();
    return r;
}

} // namespace Zemis
