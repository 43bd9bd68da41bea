#include "zemis/db/SqliteDialect.h"

#include "zemis/db/DbConnection.h"
#include "zemis/db/ZemisDatabase.h"

#include <filesystem>
#include <limits>

namespace Zemis {

using Plankat::EZemisHostError;

namespace {

// The spatial index and the cleanup after a deleted object: an R*Tree table of bounds and a trigger.
const char* cSqliteTail = R"SQL(
CREATE VIRTUAL TABLE object_bounds USING rtree(num, x1, x2, y1, y2);
CREATE TRIGGER objects_delete AFTER DELETE ON objects BEGIN
  DELETE FROM object_bounds WHERE num = old.num;
  DELETE FROM object_styles WHERE num = old.num;
END;
)SQL";

// Shared by both name checks. With the error_code overload, a path that cannot be examined counts
// as no directory and passes this check.
void CheckDatabaseName(const std::string& aPath)
{
    if (aPath.empty())
        throw EZemisHostError("Не задано имя файла базы данных");
    std::error_code ec;
    if (std::filesystem::is_directory(aPath, ec))
        throw EZemisHostError("\"" + aPath + "\" — это папка, а не файл базы данных");
}

// The R*Tree columns run num, x1, x2, y1, y2, unlike the x1, y1, x2, y2 order of objects.
// BoundsMeet is an overlap test: ?1 and ?3 take the search box's upper x and y, and ?2 and ?4 take
// its lower ones.
const TObjectSql cObjectSql{
    .Versioned = false,
    .GeomColumn = false,
    .BoundsInObjects = false,
    .Row = "SELECT layer_id, x1, y1, x2, y2 FROM objects WHERE num = ?",
    .Columns = "SELECT o.num, o.layer_id, o.x1, o.y1, o.x2, o.y2, o.geometry",
    .ColumnCount = 7,
    .Insert = "INSERT INTO objects(num, layer_id, x1, y1, x2, y2, geometry) VALUES(?, ?, ?, ?, ?, ?, ?)",
    .Rewrite = "INSERT INTO objects(num, layer_id, x1, y1, x2, y2, geometry) VALUES(?, ?, ?, ?, ?, ?, ?) "
               "ON CONFLICT(num) DO UPDATE SET layer_id = excluded.layer_id, x1 = excluded.x1, "
               "y1 = excluded.y1, x2 = excluded.x2, y2 = excluded.y2, geometry = excluded.geometry",
    .Delete = "DELETE FROM objects WHERE num = ?",
    .StepVersion = nullptr,
    .BoundsTable = "object_bounds",
    .BoundsMeet = "b.x1 <= ?1 AND b.x2 >= ?2 AND b.y1 <= ?3 AND b.y2 >= ?4",
    .InsertBounds = "INSERT INTO object_bounds(num, x1, x2, y1, y2) VALUES(?, ?, ?, ?, ?)",
    .ReplaceBounds = "INSERT OR REPLACE INTO object_bounds(num, x1, x2, y1, y2) VALUES(?, ?, ?, ?, ?)",
    .DeleteBounds = "DELETE FROM object_bounds WHERE num = ?",
};

} // namespace

// Built on the first call; C++ runs that initialisation once even when first calls overlap.
const TSqliteDialect& TSqliteDialect::Instance()
{
    static const TSqliteDialect instance;
    return instance;
}

// Any existing path is refused; if existence cannot be determined, the name is accepted.
void TSqliteDialect::CheckNewName(const std::string& aName) const
{
    CheckDatabaseName(aName);
    std::error_code ec;
    if (std::filesystem::exists(aName, ec))
        throw EZemisHostError("Файл \"" + aName + "\" уже существует");
}

void TSqliteDialect::CheckExistingName(const std::string& aName) const
{
    CheckDatabaseName(aName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aName, ec))
        throw EZemisHostError("Файл базы данных \"" + aName + "\" не найден");
}

// Removes the file together with SQLite's -wal and -shm side files. Errors are swallowed so this
// can run inside a catch block while the first exception propagates.
void TSqliteDialect::RemoveFailed(const std::string& aName) const noexcept
{
    std::error_code ec;
    std::filesystem::remove(aName, ec);
    std::filesystem::remove(aName + "-wal", ec);
    std::filesystem::remove(aName + "-shm", ec);
}

// Called before TZemisDatabase::CreateSchema opens its transaction. SQLite reads a negative
// cache_size as kibibytes rather than pages, so this is 32 MiB.
void TSqliteDialect::PrepareNew(TDbConnection& aConn) const
{
    aConn.Exec("PRAGMA journal_mode=WAL");
    aConn.Exec("PRAGMA synchronous=NORMAL");
    aConn.Exec("PRAGMA foreign_keys=ON");
    aConn.Exec("PRAGMA cache_size=-32768");
}

void TSqliteDialect::CreateSchema(TDbConnection& aConn, std::string_view aCommonDdl, int64_t anApplicationId, int aVersion) const
{
    aConn.Exec("PRAGMA application_id=" + std::to_string(anApplicationId));
    aConn.Exec(std::string(aCommonDdl) + cSqliteTail);
    aConn.Exec("PRAGMA user_version=" + std::to_string(aVersion));
}

// A missing row leaves the out value as passed in, so the zeros passed by CheckSchema then report
// a foreign file.
void TSqliteDialect::ReadStamps(TDbConnection& aConn, int64_t& anApplicationId, int64_t& aVersion) const
{
    auto& s = aConn.Cached("PRAGMA application_id");
    if (s.Step()) anApplicationId = s.Int(0);
    s.Reset();
    auto& v = aConn.Cached("PRAGMA user_version");
    if (v.Step()) aVersion = v.Int(0);
    v.Reset();
}

// foreign_keys is a per-connection setting in SQLite, so every open sets it again, read-only opens
// included.
void TSqliteDialect::PrepareOpened(TDbConnection& aConn, const std::string& aName) const
{
    aConn.Exec("PRAGMA foreign_keys=ON");
    aConn.Exec("PRAGMA cache_size=-32768");
    // The structure of files of ordinary size is verified at opening; damage found later in larger
    // files is reported by the operation that meets it.
    std::error_code ec;
    // An unreadable size makes file_size return its largest value, which skips the check.
    if (std::filesystem::file_size(aName, ec) <= 256u * 1024 * 1024) {
        auto& q = aConn.Cached("PRAGMA quick_check");
        std::string res = q.Step() ? q.Text(0) : "";
        q.Reset();
        // quick_check yields a single "ok" row for a sound file; any other text, or no row at all,
        // gives the damaged message.
        if (res != "ok") throw EZemisHostError(DamagedMessage(aName));
    }
}

void TSqliteDialect::PrepareWritable(TDbConnection& aConn) const
{
    // Only a file known to be a Zemis database is switched to WAL mode.
    aConn.Exec("PRAGMA journal_mode=WAL");
    aConn.Exec("PRAGMA synchronous=NORMAL");
}

std::string TSqliteDialect::NotZemisMessage(const std::string& aName) const
{
    return "Файл \"" + aName + "\" не является базой данных Земис";
}

std::string TSqliteDialect::DamagedMessage(const std::string& aName) const
{
    return "Файл \"" + aName + "\" не является базой данных Земис или повреждён";
}

std::string TSqliteDialect::VersionMessage(int64_t aVersion, const std::string& aName, int aSupported) const
{
    return "Версия базы данных " + std::to_string(aVersion) + " файла \"" + aName + "\" не поддерживается (поддерживается версия " +
           std::to_string(aSupported) + ")";
}

// Example: with next_number 1 and a block of 1024, the row becomes 1025 and 1 is returned, so the
// caller owns 1 to 1024.
int64_t TSqliteDialect::ReserveNumbers(TZemisDatabase& aDb, int64_t aBlock, int64_t aMax) const
{
    // The space's next number moves on by a block in a write transaction of its own (or of the
    // enclosing one).
    auto& c = aDb.Conn();
    TNestedTransaction tx(aDb);
    auto& s = c.Cached("SELECT next_number FROM id_spaces WHERE prefix = ?");
    s.Bind(1, aDb.OwnPrefix());
    if (!s.Step()) throw EZemisHostError("Пространство идентификаторов базы данных не найдено");
    int64_t next = s.Int(0);
    s.Reset();
    if (next > aMax) NumbersExhausted();
    c.Cached("UPDATE id_spaces SET next_number = ? WHERE prefix = ?").Bind(1, next + aBlock).Bind(2, aDb.OwnPrefix()).Exec();
    tx.Commit();
    return next;
}

// Example: ("name", "?") gives name = ? COLLATE NOCASE.
std::string TSqliteDialect::SameNameSql(std::string_view aColumn, std::string_view aParam) const
{
    return std::string(aColumn) + " = " + std::string(aParam) + " COLLATE NOCASE";
}

size_t TSqliteDialect::MaxNameBytes() const { return std::numeric_limits<size_t>::max(); }

const char* TSqliteDialect::TableIndexesSql() const
{
    return "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND name LIKE 'ix$%'";
}

const TObjectSql& TSqliteDialect::ObjectSql() const { return cObjectSql; }

} // namespace Zemis
