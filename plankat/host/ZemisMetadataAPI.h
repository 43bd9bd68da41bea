/*
 * Declares the host's metadata as abstract interfaces reached from IZemisDb: areas hold maps, a
 * vector map holds layers, a layer holds styles and semantic tables, and semantic tables and
 * reference books each sit over a physical table. Collections share one shape: Count with a
 * 0-based Item, plus Add, Delete or Find where the host offers them. Many objects pair Update with
 * DropChanges, applying or forgetting edits made through their setters, as stated for physical
 * tables. IZemisDb also reaches each kind by local id through an Exists and FromID pair.
 */
#pragma once
// The database and its metadata: semantic fields and tables, physical tables, reference books,
// styles, layers, maps, areas, projects and access control.
#include "plankat/host/ZemisGeometryAPI.h"
#include "plankat/host/ZemisPaintersAPI.h"

namespace Plankat {

// A semantic field's description: a caption for users and an optional reference-book link made of
// the three RefBook properties, the same three that Add takes last.
class IZemisSemFieldInfo : public virtual IZemisUnknown {
public:
    virtual std::string FieldName() = 0;
    virtual std::string Caption() = 0;
    virtual void SetCaption(const std::string& aValue) = 0;
    virtual std::string RefBookID() = 0;
    virtual void SetRefBookID(const std::string& aValue) = 0;
    virtual std::string RefBookKeyField() = 0;
    virtual void SetRefBookKeyField(const std::string& aValue) = 0;
    // Field names joined by ",".
    virtual std::string RefBookDisplayFields() = 0;
    virtual void SetRefBookDisplayFields(const std::string& aValue) = 0;
    virtual int Index() = 0;
    virtual void SetIndex(int aValue) = 0;
};

class IZemisSemFieldInfos : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemFieldInfo> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemFieldInfo> Add(const std::string& aFieldName, const std::string& aCaption,
                                         const std::string& aRefBookId, const std::string& aRefBookKeyField,
                                         const std::string& aRefBookDisplayFields) = 0;
    // nullptr when no info has that name; Item instead takes a 0-based index below Count().
    virtual ZPtr<IZemisSemFieldInfo> FindByFieldName(const std::string& aFieldName) = 0;
    virtual void Delete(int anIndex) = 0;
};

// Field data types of physical tables.
enum TZemisFieldType { zftUnknown = 0, zftBoolean = 5, zftString = 10, zftInteger = 22, zftFloat = 30, zftDate = 40 };
// Field flags: 1 required. Index flags: 1 primary, 2 unique.

class IZemisSemDbField : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual int DataType() = 0;
    // Field setters, like other structure edits, reach the database only when the owning table
    // runs Update, and DropChanges undoes them.
    virtual void SetDataType(int aValue) = 0;
    virtual int DataSize() = 0;
    virtual void SetDataSize(int aValue) = 0;
    virtual int Flags() = 0;
    virtual void SetFlags(int aValue) = 0;
    virtual int Precision() = 0;
    virtual void SetPrecision(int aValue) = 0;
    virtual int Index() = 0;
    virtual void SetIndex(int aValue) = 0;
};

class IZemisSemDbFields : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemDbField> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemDbField> Find(const std::string& aName) = 0;
    // The new field follows the same rule as the setters: it exists in the table only after
    // Update.
    virtual ZPtr<IZemisSemDbField> Add(const std::string& aName, int aDataType, int aDataSize, int aFlags,
                                       int aPrecision) = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisSemDbIndex : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual std::string Fields() = 0; // joined by ","
    virtual int Flags() = 0;
};

class IZemisSemDbIndexes : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemDbIndex> Item(int anIndex) = 0;
    // aFields uses the form Fields returns, field names joined by ",", as in "A,B".
    virtual ZPtr<IZemisSemDbIndex> Add(const std::string& aName, const std::string& aFields, int aFlags) = 0;
    virtual void Delete(int anIndex) = 0;
};

// A physical table of the database. Structure changes apply on Update.
class IZemisSemDbTable : public virtual IZemisUnknown {
public:
    virtual std::string TableName() = 0;
    virtual void SetTableName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisSemDbFields> Fields() = 0;
    virtual ZPtr<IZemisSemDbIndexes> Indexes() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
    // A 64-bit count, unlike the int counts of the collections, so a large table does not overflow
    // it.
    virtual int64_t RecordCount() = 0;
    // Parameterised data statements: names are checked to be identifiers, values travel only as
    // parameters ("?" placeholders in the condition and the value list).
    virtual void DeleteData(const std::string& aCondition, const std::vector<TZemisVariant>& aParams) = 0;
    virtual void InsertData(const std::string& aFields, const std::string& aValues,
                            const std::vector<TZemisVariant>& aParams) = 0;
};

class IZemisSemDbTables : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemDbTable> Item(int anIndex) = 0;
    // nullptr when no physical table has the name.
    virtual ZPtr<IZemisSemDbTable> Find(const std::string& aTableName) = 0;
    // A name not used by any physical table: the given one, or it followed by a number.
    virtual std::string MakeUniqueTableName(const std::string& aName) = 0;
};

// A semantic table is metadata over a physical table: it names that table through SemDbTableName,
// sets the link type, and describes fields through FieldInfos.
class IZemisSemTable : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual int LinkType() = 0; // 0 one-to-one
    virtual void SetLinkType(int aValue) = 0;
    // Changing the name changes which physical table SemDbTable returns; a name with no table yet
    // yields a new one that still needs its own Update.
    virtual std::string SemDbTableName() = 0;
    virtual void SetSemDbTableName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisSemFieldInfos> FieldInfos() = 0;
    // The physical table named by SemDbTableName (a new, unsaved one when it does not exist yet).
    virtual ZPtr<IZemisSemDbTable> SemDbTable() = 0;
    // Applies the semantic table's own edits; the physical table from SemDbTable keeps separate
    // Update and DropChanges.
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisSemTables : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemTable> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemTable> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

// Like a semantic table, a reference book names a physical table that holds its records, and
// SemDbTable gives that table.
class IZemisRefBook : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual std::string SemDbTableName() = 0;
    virtual void SetSemDbTableName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisSemDbTable> SemDbTable() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisRefBooks : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisRefBook> Item(int anIndex) = 0;
    virtual ZPtr<IZemisRefBook> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

// Declared ahead because IZemisStyle::Layer returns it; IZemisMap and IZemisArea are declared
// ahead below for the same reason.
class IZemisLayer;

// A style belongs to one layer and holds its painters; shapes and object queries refer to it by
// its local id.
class IZemisStyle : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisLayer> Layer() = 0;
    virtual int MinPoints() = 0;
    virtual void SetMinPoints(int aValue) = 0;
    virtual int MaxPoints() = 0; // 0 = no limit
    virtual void SetMaxPoints(int aValue) = 0;
    virtual int CreationStart() = 0; // 0 point, 1 line
    virtual void SetCreationStart(int aValue) = 0;
    virtual int CreationClosing() = 0; // 0 none, 1 line
    virtual void SetCreationClosing(int aValue) = 0;
    virtual ZPtr<IZemisPainters> Painters() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisStyles : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisStyle> Item(int anIndex) = 0;
    virtual ZPtr<IZemisStyle> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisMap;

// A layer sits in one map and owns its styles and semantic tables; map objects name their layer by
// local id through LayerID and AddObject.
class IZemisLayer : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisMap> Map() = 0;
    virtual ZPtr<IZemisStyles> Styles() = 0;
    virtual ZPtr<IZemisSemTables> SemTables() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisLayers : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisLayer> Item(int anIndex) = 0;
    virtual ZPtr<IZemisLayer> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisArea;

// Every map has this base; only IZemisVectorMap gives layers, so a map from Item or MapFromID
// needs std::dynamic_pointer_cast, which yields nullptr for another kind of map.
class IZemisMap : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisArea> Area() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisVectorMap : public virtual IZemisMap {
public:
    virtual ZPtr<IZemisLayers> Layers() = 0;
};

class IZemisMaps : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisMap> Item(int anIndex) = 0;
    // Returns the vector interface directly, so no cast is needed for a map made here.
    virtual ZPtr<IZemisVectorMap> AddVectorMap() = 0;
    virtual void Delete(int anIndex) = 0;
};

// An area groups maps; it has Update but no DropChanges, and IZemisAreas offers no Add or Delete,
// so areas are only read and renamed.
class IZemisArea : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisMaps> Maps() = 0;
    virtual void Update() = 0;
};

class IZemisAreas : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisArea> Item(int anIndex) = 0;
};

// The maps shown by a project, by map id.
class IZemisProjectContents : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    // Entries are map ids, not map objects; IZemisDb::MapFromID turns one into a map.
    virtual std::string Item(int anIndex) = 0;
    virtual bool Contains(const std::string& aMapId) = 0;
    virtual void Add(const std::string& aMapId) = 0;
    virtual void Remove(const std::string& aMapId) = 0;
};

// A project sits in an area and shows the maps listed in Contents.
class IZemisProject : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisArea> Area() = 0;
    virtual ZPtr<IZemisProjectContents> Contents() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisProjects : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisProject> Item(int anIndex) = 0;
};

class IZemisAccessControl : public virtual IZemisUnknown {
public:
    // Right 2: database administration.
    virtual bool HasRights(int aRights) = 0;
};

// The root of the metadata: collections for areas, projects, reference books and physical tables,
// the map objects, and direct lookup by local id.
class IZemisDb : public virtual IZemisUnknown {
public:
    virtual ZPtr<IZemisMapObjects> MapObjects() = 0;
    // Converts a global id, a space name with a 64-bit number, into the host's local id;
    // LocalIDToGlobalID goes the other way.
    virtual std::string GlobalIDToLocalID(const std::string& aSpace, int64_t aNumber) = 0;
    virtual void LocalIDToGlobalID(const std::string& aLocalId, std::string& aSpace, int64_t& aNumber) = 0;
    virtual ZPtr<IZemisAccessControl> AC() = 0;
    // Forgets cached map objects (pending changes are kept).
    virtual void DropCache() = 0;

    virtual ZPtr<IZemisAreas> Areas() = 0;
    virtual ZPtr<IZemisProjects> Projects() = 0;
    virtual ZPtr<IZemisRefBooks> RefBooks() = 0;
    virtual ZPtr<IZemisSemDbTables> SemDbTables() = 0;

    // Each kind has a pair: the Exists form answers without raising, while FromID raises
    // EZemisHostError for an unknown id, so an id that may be stale is tested first.
    virtual bool AreaExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisArea> AreaFromID(const std::string& anId) = 0;
    virtual bool MapExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisMap> MapFromID(const std::string& anId) = 0;
    virtual bool LayerExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisLayer> LayerFromID(const std::string& anId) = 0;
    virtual bool StyleExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisStyle> StyleFromID(const std::string& anId) = 0;
    virtual bool SemTableExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisSemTable> SemTableFromID(const std::string& anId) = 0;
    virtual bool RefBookExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisRefBook> RefBookFromID(const std::string& anId) = 0;
};

} // namespace Plankat
