#pragma once
// What differs between the storage engines of a Zemis database, in one object per engine
// (TSqliteDialect, TPgDialect): how a database is made, checked and opened, how object numbers are
// reserved, the forms of names, column types and statements, where object bounds are kept and
// whether object rows carry versions. Callers reach the dialect from the connection and write
// what is common once; nothing outside the dialects asks which engine it runs on.
//
// A dialect holds no state: one instance per engine serves every connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zemis {

class TDbConnection;
class TZemisDatabase;

// The statements of the object store that differ between engines, as plain data so that the
// store's loops read them without calls.
struct TObjectSql {
    // Object rows carry a version: a stored object is written only while its version is the one
    // read, and its version grows with every committed change.
    bool Versioned = false;
    // Object rows also keep the shapes as a PostGIS geometry (geom), written from EWKB.
    bool GeomColumn = false;
    // The bounds of rectangle queries are the objects' own x1..y2 columns; otherwise a table of
    // their own (num, x1, x2, y1, y2) that the store writes.
    bool BoundsInObjects = false;
    // An object row read by number (parameter: num): layer_id, x1, y1, x2, y2[, version].
    const char* Row = nullptr;
    // The head of an object query over objects aliased o: num, layer_id, x1, y1, x2, y2, geometry[,
    // version]; ColumnCount of them.
    const char* Columns = nullptr;
    int ColumnCount = 0;
    // A new object's row: num, layer_id, x1, y1, x2, y2, geometry[, geom].
    const char* Insert = nullptr;
    // A stored object's row written again: the same parameters[, the version read as the ninth].
    const char* Rewrite = nullptr;
    // A stored object deleted: num[, the version read].
    const char* Delete = nullptr;
    // Versioned: a change of a stored object written without its row counted (num, the version
    // read); null otherwise.
    const char* StepVersion = nullptr;
    // The table rectangle queries read as b (num, x1, x2, y1, y2, and layer_id when
    // BoundsInObjects), and the condition that b meets a rectangle whose parameters are bound
    // first, as x2, x1, y2, y1.
    const char* BoundsTable = nullptr;
    const char* BoundsMeet = nullptr;
    // The bounds table's writes (null when BoundsInObjects): num, x1, x2, y1, y2 of a new object or
    // of a stored one, and the delete of a stored object's bounds (num).
    const char* InsertBounds = nullptr;
    const char* ReplaceBounds = nullptr;
    const char* DeleteBounds = nullptr;
};

class TSqlDialect {
public:
    virtual ~TSqlDialect() = default;

    // ---- making and opening a database (aName: the name it is opened by)

    // Checks the name of a database about to be made, and of one about to be opened.
    virtual void CheckNewName(const std::string& aName) const = 0;
    virtual void CheckExistingName(const std::string& aName) const = 0;
    // Removes what a creation that failed left behind.
    virtual void RemoveFailed(const std::string& aName) const noexcept = 0;
    // Settings of a new database's connection, before its schema is made.
    virtual void PrepareNew(TDbConnection& aConn) const = 0;
    // Makes the schema, in the transaction open on aConn: the tables common to the engines (aCommonDdl,
    // written for SQLite), the engine's own ones and the stamps.
    virtual void CreateSchema(TDbConnection& aConn, std::string_view aCommonDdl, int64_t anApplicationId, int aVersion) const = 0;
    // The stamps of an existing database: 0 where one is missing.
    virtual void ReadStamps(TDbConnection& aConn, int64_t& anApplicationId, int64_t& aVersion) const = 0;
    // Settings and checks of a database whose stamps are right.
    virtual void PrepareOpened(TDbConnection& aConn, const std::string& aName) const = 0;
    // Settings of a database opened for writing, once its identity is read.
    virtual void PrepareWritable(TDbConnection& aConn) const = 0;

    // Messages about a database (aName as messages show it): not a Zemis database; not one or
    // damaged; of another schema version.
    virtual std::string NotZemisMessage(const std::string& aName) const = 0;
    virtual std::string DamagedMessage(const std::string& aName) const = 0;
    virtual std::string VersionMessage(int64_t aVersion, const std::string& aName, int aSupported) const = 0;

    // Reserves the next block of aBlock object numbers of the database's own space so that no other
    // connection gets any of them; returns its first number. Throws when the numbers up to aMax are
    // used up.
    virtual int64_t ReserveNumbers(TZemisDatabase& aDb, int64_t aBlock, int64_t aMax) const = 0;

    // ---- forms of SQL

    // Data definition written for SQLite in the form the engine takes (column types, blob
    // literals, table options, collations).
    virtual std::string EngineDdl(std::string_view aSqliteDdl) const = 0;
    // The condition that a column equals a parameter with Latin letters compared
    // case-insensitively and all others exactly, as physical table names compare.
    virtual std::string SameNameSql(std::string_view aColumn, std::string_view aParam = "?") const = 0;
    // The longest table or index name the engine keeps, in bytes.
    virtual size_t MaxNameBytes() const = 0;
    // The name the engine keeps for a table or index of that name: a name longer than the engine
    // keeps is cut and made unique by a hash of the whole.
    std::string EngineName(const std::string& aName) const;
    // The column that orders rows of the same position as they were made.
    virtual const char* CreationOrderColumn() const = 0;
    // The row number column of a physical table: rows inserted without one get the next number.
    virtual const char* RowIdColumnDdl() const = 0;
    // A query of the names of a physical table's own indexes (ix$…); parameter: the table's engine
    // name.
    virtual const char* TableIndexesSql() const = 0;

    // ---- objects and layer views

    virtual const TObjectSql& ObjectSql() const = 0;
    // The database keeps a view of each layer for other programs (see LayerViews.h).
    virtual bool HasLayerViews() const = 0;

protected:
    [[noreturn]] static void NumbersExhausted();
};

} // namespace Zemis
