#pragma once
// One Zemis GIS database (an SQLite file or a PostgreSQL database): schema, identifier spaces,
// properties, users and the metadata structure cache shared by the host objects that wrap it.
#include "zemis/db/DbConnection.h"

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Zemis {

class TMapObjectStore;
class TMetadataStore;
class TSemTableStore;

// Field of a physical table as the database stores it.
struct TFieldDef {
    std::string Name;
    int DataType = 0;
    int DataSize = 0;
    int Flags = 0;
    int Precision = 0;
};

// A semantic table of a layer with what reading and writing object values needs.
struct TSemTableSchema {
    std::string Id;
    std::string Name;
    int LinkType = 0;
    std::string DbTable;
    bool DbTableExists = false;
    struct TFieldInfo {
        std::string FieldName, Caption, RefBookId, RefBookKeyField, RefBookDisplayFields;
    };
    std::vector<TFieldInfo> Infos;
    std::vector<TFieldDef> Fields; // of the physical table, in table order
    // The same fields, shared with the object rows read with this structure.
    std::shared_ptr<const std::vector<TFieldDef>> Layout;
    // NameKey of each field, for a quick exact-name search.
    std::vector<uint64_t> FieldKeys;
    // Position of the field in Fields; -1 when there is none.
    int FindField(const std::string& aName) const;
    // The length and first bytes of a name.
    static uint64_t NameKey(const std::string& aName);
};

struct TLayerSchema {
    std::string LayerId;
    std::vector<TSemTableSchema> SemTables;
    // The semantic table by Name (Latin letters case-insensitive); nullptr when none.
    const TSemTableSchema* FindTable(const std::string& aName) const;
};

class TZemisDatabase : public std::enable_shared_from_this<TZemisDatabase> {
public:
    static constexpr int SchemaVersion = 1;

    // Creates a new database file (fails when the file exists) with one area, one project with its
    // view and the creating user as administrator.
    static std::shared_ptr<TZemisDatabase> Create(const std::string& aPath);
    // Opens an existing database; a missing, foreign, corrupt or newer file gets a clear error.
    // Opened ReadOnly, the database and its folder stay exactly as they were: every write fails.
    static std::shared_ptr<TZemisDatabase> Open(const std::string& aPath, TOpenMode aMode = TOpenMode::ReadWrite);
    ~TZemisDatabase();

    TDbConnection& Conn() { return *FConn; }
    // What differs between the engines (the connection's dialect).
    const TSqlDialect& Dialect() const { return FConn->Dialect(); }
    // The name the database was opened by (a file path or a server URI, password included).
    const std::string& Path() const { return FPath; }
    // The name as messages and listings show it: a server URI without its password.
    const std::string& DisplayName() const { return FConn->Path(); }
    bool ReadOnly() const { return FConn->ReadOnly(); }
    std::string CurrentUser() const { return FUser; }
    bool IsAdministrator();

    // Identifiers.
    const std::string& OwnSpace() const { return FOwnSpace; }
    const std::string& OwnPrefix() const { return FOwnPrefix; }
    int64_t NewNumber();
    std::string NewLocalId() { return MakeLocalId(FOwnPrefix, NewNumber()); }
    static std::string MakeLocalId(const std::string& aPrefix, int64_t aNumber);
    // True for a well-formed local id; gives its prefix and number.
    static bool ParseLocalId(const std::string& anId, std::string& aPrefix, int64_t& aNumber);
    // The object number of a local id of this database's own space; false otherwise.
    bool OwnNumber(const std::string& anId, int64_t& aNumber) const;
    // A space the database does not know is not stored: it gets a prefix for this session only, so
    // that its ids name no object and still convert back.
    std::string GlobalIDToLocalID(const std::string& aSpace, int64_t aNumber);
    void LocalIDToGlobalID(const std::string& aLocalId, std::string& aSpace, int64_t& aNumber);

    // Database properties (binary values by name).
    bool GetProperty(const std::string& aName, std::string& aBytes);
    void SetProperty(const std::string& aName, const std::string& aBytes);

    // True when a metadata row with this id exists in the table.
    bool RowExists(const char* aTable, const std::string& anId);
    // The same, remembered until the next metadata change (for the hot paths of object editing).
    bool RowExistsCached(const char* aTable, const std::string& anId);
    // Throws the host's "not found" error for an id of the given kind.
    [[noreturn]] static void NotFound(const char* aKind, const std::string& anId);

    // Structure cache: invalidated by every metadata change.
    void SchemaChanged()
    {
        FLayerSchemas.clear();
        FLastSchema = nullptr;
        ++FSchemaGeneration;
        FKnownRows.clear();
        LayerViewsChanged();
    }
    const TLayerSchema& LayerSchema(const std::string& aLayerId);
    // Changes with every SchemaChanged: what was found in the structures of another generation
    // is no longer there.
    uint64_t SchemaGeneration() const { return FSchemaGeneration; }
    std::vector<TFieldDef> LoadFields(const std::string& aDbTable);

    // Cascading deletes (each in its own transaction unless one is open).
    void DeleteMap(const std::string& anId);
    void DeleteLayer(const std::string& anId);
    void DeleteStyle(const std::string& anId);
    void DeleteSemTable(const std::string& anId);
    void DeleteRefBook(const std::string& anId);

    // Physical tables (names compare through Dialect().SameNameSql).
    // The quoted SQL name of a physical table, as the engine keeps it (Dialect().EngineName).
    std::string SqlTableName(const std::string& aTableName) const;
    bool DbTableExists(const std::string& aTableName);
    // Drops a physical table unless another semantic table or reference book still uses it.
    void DropDbTableIfUnused(const std::string& aTableName);

    TMapObjectStore& Objects() { return *FObjects; }
    TMetadataStore& Metadata() { return *FMetadata; }
    TSemTableStore& SemTables() { return *FSemTables; }

    // Brings the views of the layers (schema zemis_layers of a server database, see LayerViews.h) up
    // to date with the layers and their semantic tables: views of changed layers are made again,
    // views of deleted layers dropped; aRebuild makes them all again. Runs by itself when a change
    // of layers or semantic tables is committed. Nothing where the dialect keeps no layer views, or
    // read-only.
    void RefreshLayerViews(bool aRebuild = false);

    // Next position in an ordered child list.
    int64_t NextOrder(const char* aTable, const char* aParentColumn, const std::string& aParentId);

private:
    TZemisDatabase(const std::string& aPath, TOpenMode aMode);
    void CreateSchema();
    void CheckSchema();
    void LoadIdentity();
    void DeleteLayerRows(const std::string& anId);
    void DeleteSemTableRows(const std::string& anId);
    // The views follow a change of the structure: when the outermost transaction commits, or now
    // when none is open.
    void LayerViewsChanged();

    std::string FPath;
    std::unique_ptr<TDbConnection> FConn;
    std::string FUser;
    std::string FOwnSpace, FOwnPrefix;
    int64_t FNextNumber = 0, FReservedUpTo = 0;
    std::map<std::string, std::string> FPrefixBySpace, FSpaceByPrefix;
    std::map<std::string, TLayerSchema> FLayerSchemas;
    const TLayerSchema* FLastSchema = nullptr; // in FLayerSchemas
    uint64_t FSchemaGeneration = 1;
    std::set<std::string> FKnownRows;
    std::unique_ptr<TMapObjectStore> FObjects;
    std::unique_ptr<TMetadataStore> FMetadata;
    std::unique_ptr<TSemTableStore> FSemTables;
    int FTransactionDepth = 0;
    // The outermost transaction has committed (its scope has not ended yet).
    bool FOuterCommitted = false;
    // Views wait for the outermost transaction's commit; were made at that commit.
    bool FViewsStale = false, FViewsMadeAtCommit = false;
    friend class TNestedTransaction;
};

// A transaction that joins an enclosing one of the same database.
class TNestedTransaction {
public:
    explicit TNestedTransaction(TZemisDatabase& aDb);
    ~TNestedTransaction();
    void Commit();

private:
    TZemisDatabase& FDb;
    std::unique_ptr<TDbTransaction> FTx;
};

// Identifier checks used for field names and SQL fragments.
bool IsIdentifier(const std::string& aName);
std::string CurrentUserName();

} // namespace Zemis
