#include "zemis/db/SqliteConnection.h"

#include "zemis/db/SqliteDialect.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace Zemis {

using Plankat::EZemisHostError;

namespace {

std::string ErrorText(sqlite3* aDb, int aCode, const std::string& aPath)
{
    int base = aCode & 0xFF;
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
        return "База данных \"" + aPath + "\" занята другим процессом, повторите операцию позже";
    if (base == SQLITE_NOTADB || base == SQLITE_CORRUPT)
        return "Файл \"" + aPath + "\" не является базой данных Земис или повреждён";
    if (base == SQLITE_READONLY)
        return "База данных \"" + aPath + "\" доступна только для чтения";
    std::string msg = aDb ? sqlite3_errmsg(aDb) : sqlite3_errstr(aCode);
    return "Ошибка базы данных: " + msg;
}

// The name handed to SQLite: a relative name gets "./" in front, so that SQLite never takes it for
// a URI ("file:...") or for one of its special names (":memory:", "").
std::string LiteralName(const std::string& aPath) { return aPath.starts_with('/') ? aPath : "./" + aPath; }

// ---- reading a database as unchanging storage ----
//
// A read-only connection to a database in WAL mode creates the "-wal" and "-shm" files beside it
// (and leaves them), and cannot open it at all in a folder it may not write. When neither file is
// there, no connection has the database open and the main file holds all of it: then it is read
// through a VFS that reports the file as immutable, so that SQLite takes no locks and creates nothing.

// A file of that VFS; the default VFS's own file follows it in the same allocation.
struct TUnchangingFile {
    sqlite3_file Base;
    bool MainDb;
};

sqlite3_vfs* gDefaultVfs = nullptr;

sqlite3_file* RealFile(sqlite3_file* aFile)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(aFile) + sizeof(TUnchangingFile));
}

const sqlite3_io_methods cUnchangingMethods = {
    1,
    [](sqlite3_file* f) { return RealFile(f)->pMethods->xClose(RealFile(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return RealFile(f)->pMethods->xRead(RealFile(f), b, n, o); },
    [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; },
    [](sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; },
    [](sqlite3_file* f, int flags) { return RealFile(f)->pMethods->xSync(RealFile(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return RealFile(f)->pMethods->xFileSize(RealFile(f), size); },
    [](sqlite3_file* f, int lock) { return RealFile(f)->pMethods->xLock(RealFile(f), lock); },
    [](sqlite3_file* f, int lock) { return RealFile(f)->pMethods->xUnlock(RealFile(f), lock); },
    [](sqlite3_file* f, int* out) { return RealFile(f)->pMethods->xCheckReservedLock(RealFile(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return RealFile(f)->pMethods->xFileControl(RealFile(f), op, arg); },
    [](sqlite3_file* f) { return RealFile(f)->pMethods->xSectorSize(RealFile(f)); },
    [](sqlite3_file* f) {
        int characteristics = RealFile(f)->pMethods->xDeviceCharacteristics(RealFile(f));
        return reinterpret_cast<TUnchangingFile*>(f)->MainDb ? characteristics | SQLITE_IOCAP_IMMUTABLE : characteristics;
    },
    // Version 1: no shared memory, no memory mapping.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int UnchangingOpen(sqlite3_vfs*, sqlite3_filename aName, sqlite3_file* aFile, int aFlags, int* anOutFlags)
{
    auto* file = reinterpret_cast<TUnchangingFile*>(aFile);
    sqlite3_file* real = RealFile(aFile);
    real->pMethods = nullptr;
    file->MainDb = (aFlags & SQLITE_OPEN_MAIN_DB) != 0;
    int rc = gDefaultVfs->xOpen(gDefaultVfs, aName, real, aFlags, anOutFlags);
    // SQLite closes what has methods, also after a failure.
    file->Base.pMethods = real->pMethods ? &cUnchangingMethods : nullptr;
    return rc;
}

const char* UnchangingVfsName()
{
    static const char* name = [] {
        static sqlite3_vfs vfs;
        gDefaultVfs = sqlite3_vfs_find(nullptr);
        if (!gDefaultVfs)
            return static_cast<const char*>(nullptr);
        vfs = *gDefaultVfs;
        vfs.pNext = nullptr;
        vfs.zName = "zemis-unchanging";
        vfs.szOsFile = int(sizeof(TUnchangingFile)) + gDefaultVfs->szOsFile;
        vfs.xOpen = UnchangingOpen;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

// True for a database file in WAL mode without "-wal" and "-shm" files beside it.
bool IsUnattendedWalDatabase(const std::string& aPath)
{
    char header[20] = {};
    std::ifstream in(aPath, std::ios::binary);
    if (!in.read(header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 2 || header[19] != 2)
        return false;
    std::error_code ec;
    return !std::filesystem::exists(aPath + "-wal", ec) && !std::filesystem::exists(aPath + "-shm", ec);
}

} // namespace

TSqliteConnection::TSqliteConnection(const std::string& aPath, TOpenMode aMode) : TDbConnection(aPath, aMode == TOpenMode::ReadOnly, TSqliteDialect::Instance())
{
    if (aPath.find('\0') != std::string::npos)
        throw EZemisHostError("Имя файла базы данных содержит нулевой символ");
    // SQLite's memory statistics take a global lock around every allocation; nothing reads them.
    // The setting holds only when made before SQLite starts; later it is refused, harmlessly.
    static const bool cNoMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)cNoMemoryStatistics;
    int flags = SQLITE_OPEN_NOMUTEX;
    const char* vfs = nullptr;
    switch (aMode) {
    case TOpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case TOpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case TOpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        if (IsUnattendedWalDatabase(aPath))
            vfs = UnchangingVfsName();
        break;
    }
    int rc = sqlite3_open_v2(LiteralName(aPath).c_str(), &FDb, flags, vfs);
    if (rc != SQLITE_OK) {
        std::string msg = (rc & 0xFF) == SQLITE_CANTOPEN ? "Не удалось открыть файл базы данных \"" + aPath + "\""
                                                         : ErrorText(FDb, rc, aPath);
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw EZemisHostError(msg);
    }
    sqlite3_busy_timeout(FDb, 3000);
    sqlite3_extended_result_codes(FDb, 1);
}

TSqliteConnection::~TSqliteConnection()
{
    ClearCache();
    if (FDb) sqlite3_close_v2(FDb);
}

void TSqliteConnection::Fail(int aCode) const
{
    throw EZemisHostError(ErrorText(FDb, aCode, FPath));
}

void TSqliteConnection::Exec(std::string_view aSql)
{
    std::string sql(aSql);
    char* err = nullptr;
    int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) Fail(rc);
}

std::unique_ptr<TDbStatement> TSqliteConnection::Prepare(std::string_view aSql)
{
    return std::make_unique<TSqliteStatement>(*this, aSql);
}

int TSqliteConnection::Changes() const { return sqlite3_changes(FDb); }

TSqliteStatement::TSqliteStatement(TSqliteConnection& aDb, std::string_view aSql) : FDb(aDb)
{
    int rc = sqlite3_prepare_v2(aDb.Handle(), aSql.data(), int(aSql.size()), &FStmt, nullptr);
    if (rc != SQLITE_OK) aDb.Fail(rc);
}

TSqliteStatement::~TSqliteStatement()
{
    if (FStmt) sqlite3_finalize(FStmt);
}

TDbStatement& TSqliteStatement::Bind(int anIndex, int64_t aValue)
{
    int rc = sqlite3_bind_int64(FStmt, anIndex, aValue);
    if (rc != SQLITE_OK) FDb.Fail(rc);
    return *this;
}

TDbStatement& TSqliteStatement::Bind(int anIndex, double aValue)
{
    int rc = sqlite3_bind_double(FStmt, anIndex, aValue);
    if (rc != SQLITE_OK) FDb.Fail(rc);
    return *this;
}

TDbStatement& TSqliteStatement::Bind(int anIndex, std::string_view aText)
{
    int rc = sqlite3_bind_text(FStmt, anIndex, aText.data(), int(aText.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) FDb.Fail(rc);
    return *this;
}

TDbStatement& TSqliteStatement::BindBlob(int anIndex, std::string_view aBytes)
{
    int rc = sqlite3_bind_blob(FStmt, anIndex, aBytes.data(), int(aBytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) FDb.Fail(rc);
    return *this;
}

TDbStatement& TSqliteStatement::BindNull(int anIndex)
{
    int rc = sqlite3_bind_null(FStmt, anIndex);
    if (rc != SQLITE_OK) FDb.Fail(rc);
    return *this;
}

bool TSqliteStatement::Step()
{
    int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(FStmt);
    FDb.Fail(rc);
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
}

int TSqliteStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }

TColumnKind TSqliteStatement::Kind(int aColumn) const
{
    switch (sqlite3_column_type(FStmt, aColumn)) {
    case SQLITE_INTEGER: return TColumnKind::Integer;
    case SQLITE_FLOAT: return TColumnKind::Float;
    case SQLITE_TEXT: return TColumnKind::Text;
    case SQLITE_BLOB: return TColumnKind::Blob;
    default: return TColumnKind::Null;
    }
}

int64_t TSqliteStatement::Int(int aColumn) const { return sqlite3_column_int64(FStmt, aColumn); }
double TSqliteStatement::Float(int aColumn) const { return sqlite3_column_double(FStmt, aColumn); }

std::string_view TSqliteStatement::BlobView(int aColumn) const
{
    auto p = static_cast<const char*>(sqlite3_column_blob(FStmt, aColumn));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(FStmt, aColumn))) : std::string_view();
}

// Transactions begin and end through statements prepared once: parsing the text anew for every
// batch allocates a parser each time, which is slow on a heap full of small freed blocks.
void TSqliteConnection::Begin(bool anImmediate) { Cached(anImmediate ? "BEGIN IMMEDIATE" : "BEGIN").Exec(); }

void TSqliteConnection::Commit()
{
    auto& commit = Cached("COMMIT");
    commit.Exec();
    commit.Reset();
}

void TSqliteConnection::Rollback() noexcept { sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr); }

} // namespace Zemis
