#include "zemis/db/DbConnection.h"

#include "zemis/db/PgConnection.h"
#include "zemis/db/PgDialect.h"
#include "zemis/db/SqliteConnection.h"
#include "zemis/db/SqliteDialect.h"

namespace Zemis {

using Plankat::TZemisVariant;

namespace {

bool IsServerDatabaseName(std::string_view aName)
{
    return aName.starts_with("postgresql://") || aName.starts_with("postgres://");
}

} // namespace

TDbStatement& TDbStatement::BindVariant(int anIndex, const TZemisVariant& aValue)
{
    switch (aValue.Kind()) {
    case TZemisVariant::vkNull: return BindNull(anIndex);
    case TZemisVariant::vkInteger: return Bind(anIndex, aValue.Integer());
    case TZemisVariant::vkFloat: return Bind(anIndex, aValue.Float());
    case TZemisVariant::vkString: return Bind(anIndex, aValue.String());
    // Booleans are bound as the integers 1 and 0.
    case TZemisVariant::vkBoolean: return Bind(anIndex, int64_t(aValue.Boolean() ? 1 : 0));
    case TZemisVariant::vkDate: return Bind(anIndex, aValue.Date().Value);
    }
    // A kind not listed in the switch binds nothing and returns the statement unchanged.
    return *this;
}

// Steps until no row remains, discarding any rows produced.
void TDbStatement::Exec()
{
    while (Step()) {
    }
}

TZemisVariant TDbStatement::Variant(int aColumn) const
{
    switch (Kind(aColumn)) {
    case TColumnKind::Integer: return TZemisVariant(Int(aColumn));
    case TColumnKind::Float: return TZemisVariant(Float(aColumn));
    case TColumnKind::Text:
    // Blob columns are read through Text, the same as text columns.
    case TColumnKind::Blob: return TZemisVariant(Text(aColumn));
    case TColumnKind::Null: break;
    }
    return TZemisVariant();
}

TDbConnection::~TDbConnection() = default;

// Each distinct SQL text is prepared once and reset on every call. A second call with the same
// text resets the same statement, so an earlier caller's results are lost. ClearCache destroys the
// statements that returned references point to.
TDbStatement& TDbConnection::Cached(const std::string& aSql)
{
    auto it = FCache.find(aSql);
    if (it == FCache.end())
        it = FCache.emplace(aSql, Prepare(aSql)).first;
    it->second->Reset();
    return *it->second;
}

void TDbConnection::ClearCache() { FCache.clear(); }

const TSqlDialect& DialectOfName(std::string_view aName)
{
    if (IsServerDatabaseName(aName)) return TPgDialect::Instance();
    return TSqliteDialect::Instance();
}

std::unique_ptr<TDbConnection> OpenConnection(const std::string& aName, TOpenMode aMode)
{
    if (IsServerDatabaseName(aName)) return OpenPgConnection(aName, aMode);
    return std::make_unique<TSqliteConnection>(aName, aMode);
}

TDbTransaction::TDbTransaction(TDbConnection& aDb, bool anImmediate) : FDb(aDb)
{
    FDb.Begin(anImmediate);
    FActive = true;
}

TDbTransaction::~TDbTransaction()
{
    // Rolls back unless Commit succeeded. If Commit throws, FActive stays true and this rollback
    // runs.
    if (FActive) FDb.Rollback();
}

void TDbTransaction::Commit()
{
    FDb.Commit();
    FActive = false;
}

// Wraps the name in double quotes and doubles each quote inside it; for example, a"b becomes
// "a""b".
std::string QuoteIdent(std::string_view aName)
{
    std::string r = "\"";
    for (char c : aName) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

} // namespace Zemis
