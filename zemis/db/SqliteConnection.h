#pragma once
// The SQLite engine of the host database: a thin RAII layer over the SQLite C API. A busy database
// gets a text that says so.
#include "zemis/db/DbConnection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Zemis {

class TSqliteConnection;

class TSqliteStatement final : public TDbStatement {
public:
    TSqliteStatement(TSqliteConnection& aDb, std::string_view aSql);
    ~TSqliteStatement() override;

    using TDbStatement::Bind;
    TDbStatement& Bind(int anIndex, int64_t aValue) override;
    TDbStatement& Bind(int anIndex, double aValue) override;
    TDbStatement& Bind(int anIndex, std::string_view aText) override;
    TDbStatement& BindBlob(int anIndex, std::string_view aBytes) override;
    TDbStatement& BindNull(int anIndex) override;

    bool Step() override;
    void Reset() override;

    int ColumnCount() const override;
    TColumnKind Kind(int aColumn) const override;
    int64_t Int(int aColumn) const override;
    double Float(int aColumn) const override;
    std::string_view BlobView(int aColumn) const override;

private:
    TSqliteConnection& FDb;
    sqlite3_stmt* FStmt = nullptr;
};

class TSqliteConnection final : public TDbConnection {
public:
    // Opens the file named by aPath literally (a name such as "file:x" or ":memory:" is a file name
    // like any other); throws for a file that is not a database.
    TSqliteConnection(const std::string& aPath, TOpenMode aMode);
    ~TSqliteConnection() override;

    sqlite3* Handle() const { return FDb; }

    void Exec(std::string_view aSql) override;
    std::unique_ptr<TDbStatement> Prepare(std::string_view aSql) override;
    int Changes() const override;
    void Begin(bool anImmediate) override;
    void Commit() override;
    void Rollback() noexcept override;

    [[noreturn]] void Fail(int aCode) const;

private:
    sqlite3* FDb = nullptr;
};

} // namespace Zemis
