/*
 * Declares the SQLite implementation of TSqlDialect, reached through the single Instance(). Its
 * overrides keep no state and take the connection or database they act on as a parameter. The
 * inline answers tell engine-neutral code that the common DDL needs no translation, that rowid
 * serves as the creation-order column, and that no layer views are kept.
 */
#pragma once
// The SQLite dialect: a database is one file, stamped by its application id and user version;
// the objects' bounds are kept in an R*Tree table; names compare with COLLATE NOCASE.
#include "zemis/db/SqlDialect.h"

namespace Zemis {

class TSqliteDialect final : public TSqlDialect {
public:
    static const TSqliteDialect& Instance();

    void CheckNewName(const std::string& aName) const override;
    void CheckExistingName(const std::string& aName) const override;
    void RemoveFailed(const std::string& aName) const noexcept override;
    void PrepareNew(TDbConnection& aConn) const override;
    void CreateSchema(TDbConnection& aConn, std::string_view aCommonDdl, int64_t anApplicationId, int aVersion) const override;
    void ReadStamps(TDbConnection& aConn, int64_t& anApplicationId, int64_t& aVersion) const override;
    void PrepareOpened(TDbConnection& aConn, const std::string& aName) const override;
    void PrepareWritable(TDbConnection& aConn) const override;

    std::string NotZemisMessage(const std::string& aName) const override;
    std::string DamagedMessage(const std::string& aName) const override;
    std::string VersionMessage(int64_t aVersion, const std::string& aName, int aSupported) const override;

    int64_t ReserveNumbers(TZemisDatabase& aDb, int64_t aBlock, int64_t aMax) const override;

    std::string EngineDdl(std::string_view aSqliteDdl) const override { return std::string(aSqliteDdl); }
    std::string SameNameSql(std::string_view aColumn, std::string_view aParam = "?") const override;
    size_t MaxNameBytes() const override;
    const char* CreationOrderColumn() const override { return "rowid"; }
    // A column declared INTEGER PRIMARY KEY becomes an alias of SQLite's rowid.
    const char* RowIdColumnDdl() const override { return "\"_rowid\" INTEGER PRIMARY KEY"; }
    const char* TableIndexesSql() const override;

    const TObjectSql& ObjectSql() const override;
    // With false, TZemisDatabase::LayerViewsChanged returns at once for SQLite connections.
    bool HasLayerViews() const override { return false; }
};

} // namespace Zemis
