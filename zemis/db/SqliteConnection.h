#pragma once
// A thin RAII layer over the SQLite C API. Every failure throws Plankat::EZemisHostError with
// SQLite's own message; a busy database gets a text that says so.
#include "plankat/host/ZemisAPI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace Zemis {

class TSqliteConnection;

// How a database file is opened. ReadOnly never writes the database and creates no file beside it
// (its "-wal" and "-shm" files are used only when a writing connection has already made them).
enum class TOpenMode { Create, ReadWrite, ReadOnly };

// A prepared statement. Bind* take 1-based parameter indexes; Step returns true while a row is there.
class TSqliteStatement {
public:
    TSqliteStatement(TSqliteConnection& aDb, std::string_view aSql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    TSqliteStatement& Bind(int anIndex, int64_t aValue);
    TSqliteStatement& Bind(int anIndex, int aValue) { return Bind(anIndex, int64_t(aValue)); }
    TSqliteStatement& Bind(int anIndex, double aValue);
    TSqliteStatement& Bind(int anIndex, std::string_view aText);
    TSqliteStatement& Bind(int anIndex, const char* aText) { return Bind(anIndex, std::string_view(aText)); }
    TSqliteStatement& Bind(int anIndex, const std::string& aText) { return Bind(anIndex, std::string_view(aText)); }
    TSqliteStatement& BindBlob(int anIndex, std::string_view aBytes);
    TSqliteStatement& BindNull(int anIndex);
    TSqliteStatement& BindVariant(int anIndex, const Plankat::TZemisVariant& aValue);

    bool Step();
    // Runs to completion (statements that return no rows).
    void Exec();
    void Reset();

    int ColumnCount() const;
    bool IsNull(int aColumn) const;
    // The column's value for the sqlite3_value_* functions, valid until the next step or reset.
    // Connections are opened in multi-thread mode (no mutex), where such a value may be read
    // directly; one call per column instead of several.
    sqlite3_value* Value(int aColumn) const;
    int64_t Int(int aColumn) const;
    double Float(int aColumn) const;
    std::string Text(int aColumn) const;
    std::string Blob(int aColumn) const;
    // The column's bytes, valid until the next step or reset.
    std::string_view BlobView(int aColumn) const;
    // The column as a variant of its stored type (null, integer, float, text).
    Plankat::TZemisVariant Variant(int aColumn) const;

private:
    TSqliteConnection& FDb;
    sqlite3_stmt* FStmt = nullptr;
};

class TSqliteConnection {
public:
    // Opens the file named by aPath literally (a name such as "file:x" or ":memory:" is a file name
    // like any other); throws for a file that is not a database.
    TSqliteConnection(const std::string& aPath, TOpenMode aMode);
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;

    sqlite3* Handle() const { return FDb; }
    const std::string& Path() const { return FPath; }
    bool ReadOnly() const { return FReadOnly; }

    void Exec(std::string_view aSql);
    // A cached prepared statement, reset and with cleared bindings.
    TSqliteStatement& Cached(const std::string& aSql);
    void ClearCache();
    int64_t LastInsertRowId() const;
    int Changes() const;

    [[noreturn]] void Fail(int aCode) const;

private:
    sqlite3* FDb = nullptr;
    std::string FPath;
    bool FReadOnly = false;
    std::map<std::string, std::unique_ptr<TSqliteStatement>> FCache;
};

// A transaction that rolls back unless committed.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteConnection& aDb, bool anImmediate = true);
    ~TSqliteTransaction();
    void Commit();

private:
    TSqliteConnection& FDb;
    bool FActive = false;
};

// Quotes an SQL identifier ("name", inner quotes doubled).
std::string QuoteIdent(std::string_view aName);

} // namespace Zemis
