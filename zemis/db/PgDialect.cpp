#include "zemis/db/PgDialect.h"

#include "plankat/support/Numbers.h"
#include "zemis/db/DbConnection.h"
#include "zemis/db/LayerViews.h"
#include "zemis/db/ZemisDatabase.h"

#include <regex>

namespace Zemis {

using Plankat::EZemisHostError;

namespace {

// The server's own part of the schema: the SP-GiST index of the objects' PostGIS geometries, whose
// boxes hold the objects' bounds (one index to fill, cheaper to insert into than GiST, which other
// GIS programs use too; the bounds columns then decide exactly), identifiers compared byte by byte
// as SQLite does (no locale's collation on the many inserts), triggers in place of the keys from
// objects to their layer and from styles to their object (cheaper for the many inserts than keys
// the server checks row by row: a deleted layer still takes its objects along), and a sequence that
// hands out blocks of object numbers to concurrent sessions.
const char* cPgTail = R"SQL(
ALTER TABLE objects ADD COLUMN version BIGINT NOT NULL DEFAULT 1;
CREATE FUNCTION objects_deleted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM object_styles WHERE num = OLD.num;
  RETURN OLD;
END $$;
CREATE TRIGGER objects_delete AFTER DELETE ON objects FOR EACH ROW EXECUTE FUNCTION objects_deleted();
ALTER TABLE objects DROP CONSTRAINT objects_layer_id_fkey;
CREATE FUNCTION layers_deleted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM objects WHERE layer_id = OLD.id;
  RETURN OLD;
END $$;
CREATE TRIGGER layers_delete AFTER DELETE ON layers FOR EACH ROW EXECUTE FUNCTION layers_deleted();
CREATE SEQUENCE object_numbers START 1 INCREMENT 1024;
ALTER TABLE objects ADD COLUMN geom geometry;
CREATE INDEX objects_geom ON objects USING spgist (geom);
ALTER TABLE objects ALTER COLUMN layer_id TYPE TEXT COLLATE "C";
ALTER TABLE object_styles ALTER COLUMN style_id TYPE TEXT COLLATE "C";
CREATE SCHEMA zemis_layers;
CREATE UNIQUE INDEX db_tables_name ON db_tables(translate(name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'));
CREATE INDEX db_fields_table ON db_fields(translate(table_name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'), ord);
CREATE INDEX db_indexes_table ON db_indexes(translate(table_name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'), ord);
CREATE INDEX sem_tables_db_table ON sem_tables(translate(db_table, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'));
CREATE INDEX refbooks_db_table ON refbooks(translate(db_table, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'));
)SQL";

// The bounds decide; the index of the geometries, whose boxes hold the bounds, finds the candidates
// first.
const TObjectSql cObjectSql{
    .Versioned = true,
    .GeomColumn = true,
    .BoundsInObjects = true,
    .Row = "SELECT layer_id, x1, y1, x2, y2, version FROM objects WHERE num = ?",
    .Columns = "SELECT o.num, o.layer_id, o.x1, o.y1, o.x2, o.y2, o.geometry, o.version",
    .ColumnCount = 8,
    // Names no cast, so that the server may send many of them as one multi-row insert.
    .Insert = "INSERT INTO objects(num, layer_id, x1, y1, x2, y2, geometry, geom) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
    .Rewrite = "UPDATE objects SET num = ?, layer_id = ?, x1 = ?, y1 = ?, x2 = ?, y2 = ?, geometry = ?, "
               "geom = CAST(? AS geometry), version = version + 1 WHERE num = ?1 AND version = ?",
    .Delete = "DELETE FROM objects WHERE num = ? AND version = ?",
    .StepVersion = "UPDATE objects SET version = version + 1 WHERE num = ? AND version = ?",
    .BoundsTable = "objects",
    .BoundsMeet = "b.geom && ST_MakeEnvelope(?2, ?4, ?1, ?3) AND b.x1 <= ?1 AND b.x2 >= ?2 AND b.y1 <= ?3 AND b.y2 >= ?4",
    .InsertBounds = nullptr,
    .ReplaceBounds = nullptr,
    .DeleteBounds = nullptr,
};

} // namespace

const TPgDialect& TPgDialect::Instance()
{
    static const TPgDialect instance;
    return instance;
}

void TPgDialect::CreateSchema(TDbConnection& aConn, std::string_view aCommonDdl, int64_t anApplicationId, int aVersion) const
{
    // A server database gets the schema only when it holds no tables of its own yet.
    auto& own = aConn.Cached("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename <> 'spatial_ref_sys'");
    int64_t tables = own.Step() ? own.Int(0) : 0;
    own.Reset();
    if (tables > 0)
        throw EZemisHostError("База данных \"" + aConn.Path() + "\" не пуста: схема Земис создаётся только в пустой базе данных");
    // Objects are also kept as PostGIS geometries, for other GIS programs to read.
    try {
        aConn.Exec("CREATE EXTENSION IF NOT EXISTS postgis");
    } catch (const EZemisHostError& e) {
        throw EZemisHostError("База данных Земис на сервере требует расширения PostGIS, подключить его в базе данных \"" +
                              aConn.Path() + "\" не удалось: " + e.what());
    }
    aConn.Exec(EngineDdl(aCommonDdl) + cPgTail + LayerViewTriggersSql(*this));
    auto& stamp = aConn.Cached("INSERT INTO meta(key, value) VALUES(?, ?)");
    stamp.Bind(1, "application_id").Bind(2, std::to_string(anApplicationId)).Exec();
    stamp.Reset();
    stamp.Bind(1, "schema_version").Bind(2, std::to_string(aVersion)).Exec();
}

void TPgDialect::ReadStamps(TDbConnection& aConn, int64_t& anApplicationId, int64_t& aVersion) const
{
    // The stamps are in the meta table; a database without it is not ours.
    auto& has = aConn.Cached("SELECT to_regclass('meta') IS NOT NULL");
    bool hasMeta = has.Step() && has.Int(0) != 0;
    has.Reset();
    if (!hasMeta) return;
    auto& s = aConn.Cached("SELECT (SELECT value FROM meta WHERE key = 'application_id'), "
                           "(SELECT value FROM meta WHERE key = 'schema_version')");
    if (s.Step()) {
        Plankat::TryStrToInt(s.Text(0), anApplicationId);
        Plankat::TryStrToInt(s.Text(1), aVersion);
    }
    s.Reset();
}

std::string TPgDialect::NotZemisMessage(const std::string& aName) const
{
    return "База данных \"" + aName + "\" не является базой данных Земис";
}

std::string TPgDialect::DamagedMessage(const std::string& aName) const
{
    return "База данных \"" + aName + "\" не является базой данных Земис или повреждена";
}

std::string TPgDialect::VersionMessage(int64_t aVersion, const std::string& aName, int aSupported) const
{
    return "Версия базы данных " + std::to_string(aVersion) + " \"" + aName + "\" не поддерживается (поддерживается версия " +
           std::to_string(aSupported) + ")";
}

int64_t TPgDialect::ReserveNumbers(TZemisDatabase& aDb, int64_t, int64_t aMax) const
{
    // A sequence is never rolled back, so no two sessions get the same block, whatever becomes of
    // the transactions they are in. It moves on by the block size given in the schema.
    auto& s = aDb.Conn().Cached("SELECT nextval('object_numbers')");
    int64_t next = s.Step() ? s.Int(0) : 0;
    s.Reset();
    if (next < 1 || next > aMax) NumbersExhausted();
    return next;
}

std::string TPgDialect::EngineDdl(std::string_view aSqliteDdl) const
{
    std::string sql(aSqliteDdl);
    static const std::pair<std::regex, const char*> cRules[] = {
        {std::regex(R"(\bINTEGER\b)"), "BIGINT"},
        {std::regex(R"(\bREAL\b)"), "DOUBLE PRECISION"},
        {std::regex(R"(\bBLOB\b)"), "BYTEA"},
        {std::regex(R"(\bx'')"), "''::bytea"},
        {std::regex(R"( WITHOUT ROWID)"), ""},
        {std::regex(R"( COLLATE NOCASE)"), ""},
    };
    for (auto& [pattern, replacement] : cRules) sql = std::regex_replace(sql, pattern, replacement);
    return sql;
}

std::string TPgDialect::SameNameSql(std::string_view aColumn, std::string_view aParam) const
{
    // The server's case-insensitive collations fold every script; SQLite's NOCASE folds Latin only.
    auto fold = [](std::string_view anExpr) {
        return "translate(" + std::string(anExpr) + ", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')";
    };
    return fold(aColumn) + " = " + fold(aParam);
}

const char* TPgDialect::TableIndexesSql() const
{
    return "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = ? AND indexname LIKE 'ix$%'";
}

const TObjectSql& TPgDialect::ObjectSql() const { return cObjectSql; }

} // namespace Zemis
