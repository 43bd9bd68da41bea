#pragma once
// The storage engine under a Zemis database: a connection with prepared statements and
// transactions. Two engines stand behind it: an SQLite file (the default) and a PostgreSQL server.
// Statements are written with "?" or "?N" parameters (1-based); an engine translates them to its
// own form. Where the engines' SQL differs, the caller asks the connection's dialect (SqlDialect.h).
// Every failure throws Plankat::EZemisHostError with the engine's own message.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/SqlDialect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Zemis {

// How a database is opened. ReadOnly never writes; a read-only SQLite file also creates nothing
// beside it.
enum class TOpenMode { Create, ReadWrite, ReadOnly };

// The kind of a result column's value in the current row.
enum class TColumnKind { Null, Integer, Float, Text, Blob };

// A prepared statement. Bind* take 1-based parameter indexes; Step returns true while a row is there.
// Column values read by reference (BlobView) stay valid until the next step or reset.
class TDbStatement {
public:
    virtual ~TDbStatement() = default;

    virtual TDbStatement& Bind(int anIndex, int64_t aValue) = 0;
    TDbStatement& Bind(int anIndex, int aValue) { return Bind(anIndex, int64_t(aValue)); }
    virtual TDbStatement& Bind(int anIndex, double aValue) = 0;
    virtual TDbStatement& Bind(int anIndex, std::string_view aText) = 0;
    TDbStatement& Bind(int anIndex, const char* aText) { return Bind(anIndex, std::string_view(aText)); }
    TDbStatement& Bind(int anIndex, const std::string& aText) { return Bind(anIndex, std::string_view(aText)); }
    virtual TDbStatement& BindBlob(int anIndex, std::string_view aBytes) = 0;
    virtual TDbStatement& BindNull(int anIndex) = 0;
    TDbStatement& BindVariant(int anIndex, const Plankat::TZemisVariant& aValue);

    virtual bool Step() = 0;
    // Runs to completion (statements that return no rows).
    void Exec();
    // Ends the current run and clears the bindings.
    virtual void Reset() = 0;

    virtual int ColumnCount() const = 0;
    virtual TColumnKind Kind(int aColumn) const = 0;
    bool IsNull(int aColumn) const { return Kind(aColumn) == TColumnKind::Null; }
    virtual int64_t Int(int aColumn) const = 0;
    virtual double Float(int aColumn) const = 0;
    // The bytes of a text or blob column (empty for null).
    virtual std::string_view BlobView(int aColumn) const = 0;
    std::string Text(int aColumn) const { return std::string(BlobView(aColumn)); }
    std::string Blob(int aColumn) const { return std::string(BlobView(aColumn)); }
    // The column as a variant of its stored kind (null, integer, float, text; a blob as text).
    Plankat::TZemisVariant Variant(int aColumn) const;
};

class TDbConnection {
public:
    virtual ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // What differs between the engines.
    const TSqlDialect& Dialect() const { return FDialect; }
    // The database's name as messages show it: the file path, or the URI without its password.
    const std::string& Path() const { return FPath; }
    bool ReadOnly() const { return FReadOnly; }

    // Runs statements without parameters (several, separated by ";").
    virtual void Exec(std::string_view aSql) = 0;
    // A new prepared statement.
    virtual std::unique_ptr<TDbStatement> Prepare(std::string_view aSql) = 0;
    // A cached prepared statement, reset and with cleared bindings. The connection keeps it until
    // ClearCache or its end.
    TDbStatement& Cached(const std::string& aSql);
    void ClearCache();
    // Rows changed by the last insert, update or delete run on this connection.
    virtual int Changes() const = 0;

    // Transactions. anImmediate takes the write lock at once where the engine has one.
    virtual void Begin(bool anImmediate) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

protected:
    TDbConnection(std::string aPath, bool aReadOnly, const TSqlDialect& aDialect)
        : FPath(std::move(aPath)), FReadOnly(aReadOnly), FDialect(aDialect)
    {
    }
    std::string FPath;
    bool FReadOnly = false;

private:
    const TSqlDialect& FDialect;
    std::map<std::string, std::unique_ptr<TDbStatement>, std::less<>> FCache;
};

// The engine a database's name names: a PostgreSQL URI ("postgresql://..." or "postgres://...") a
// server database, any other name an SQLite file. These two are the only places that tell the
// engines apart by name. DialectOfName serves to check a name before the database is opened.
const TSqlDialect& DialectOfName(std::string_view aName);
// Opens the database named by aName.
std::unique_ptr<TDbConnection> OpenConnection(const std::string& aName, TOpenMode aMode);

// A transaction that rolls back unless committed.
class TDbTransaction {
public:
    explicit TDbTransaction(TDbConnection& aDb, bool anImmediate = true);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;
    void Commit();

private:
    TDbConnection& FDb;
    bool FActive = false;
};

// Quotes an SQL identifier ("name", inner quotes doubled).
std::string QuoteIdent(std::string_view aName);

} // namespace Zemis
