/*
 * Implements the host's metadata objects (areas, maps, layers, styles, semantic tables, reference
 * books and projects) over rows of the metadata tables. Each object wraps a TRecord, which reads
 * the row's columns when the object is made and keeps every property write in memory until Update
 * saves the whole row through the metadata store; DropChanges reads the row again. Collections go
 * through TChildList, which asks the store for counts and ids by position on every call and opens
 * each row through an Open function, so each Item call builds a new object. Semantic tables and
 * projects also keep a shared in-memory list (field descriptions, map ids). Their collection views
 * edit that list directly, and Update writes it together with the row inside a nested transaction.
 */
#include "zemis/db/Metadata.h"

#include "plankat/support/Text.h"
#include "zemis/db/MetadataStore.h"
#include "zemis/db/Painters.h"
#include "zemis/db/SemDbTable.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>
#include <functional>
#include <map>

namespace Zemis {

using namespace Plankat;

namespace {

// One metadata table: its SQL name, a name for error messages, and the columns a TRecord loads and
// saves. The same Columns order is used for ReadRow and WriteRow.
struct TKind {
    const char* Table;
    const char* Name; // for messages
    std::vector<const char*> Columns;
};

// TRecord and TChildList keep these constants by reference. They are namespace-scope objects, so
// they outlive every object that refers to them.
const TKind kArea{"areas", "Территория", {"name"}};
const TKind kMap{"maps", "Карта", {"name", "area_id"}};
const TKind kLayer{"layers", "Слой", {"name", "map_id"}};
// WriteRow binds a string held in the painters column as a blob. The other columns are bound by
// their variant kind.
const TKind kStyle{"styles", "Стиль", {"name", "layer_id", "min_points", "max_points", "creation_start", "creation_closing", "painters"}};
const TKind kSemTable{"sem_tables", "Семантическая таблица", {"name", "layer_id", "link_type", "db_table"}};
const TKind kRefBook{"refbooks", "Справочник", {"name", "db_table"}};
const TKind kProject{"projects", "Проект", {"name", "area_id"}};

// A row of a metadata table with its pending property values.
class TRecord {
public:
    // The id is upper-cased before any lookup, so ids match stored rows whatever case the caller
    // used. The row is read at once, so opening an id with no row goes to TZemisDatabase::NotFound
    // here, before any property is read.
    TRecord(TDbPtr aDb, const TKind& aKind, const std::string& anId) : FDb(std::move(aDb)), FKind(aKind), FId(UpperCaseLatin(anId))
    {
        Load();
    }
    const std::string& Id() const { return FId; }
    TZemisDatabase& Db() { return *FDb; }
    const TDbPtr& DbPtr() { return FDb; }

    // Uses operator[], so asking for a column outside the kind's list adds an empty entry. Save
    // writes only FKind.Columns, so such entries never reach the database.
    TZemisVariant Get(const char* aColumn) { return FValues[aColumn]; }
    std::string Text(const char* aColumn) { return Get(aColumn).AsString(); }
    // Any value that is not an integer, such as a null column, reads as 0.
    int Int(const char* aColumn)
    {
        auto v = Get(aColumn);
        return v.Kind() == TZemisVariant::vkInteger ? int(v.Integer()) : 0;
    }
    void Set(const char* aColumn, TZemisVariant aValue) { FValues[aColumn] = std::move(aValue); }
    // Text that is not valid UTF-8 is refused before it becomes a pending value.
    void SetName(const std::string& aName)
    {
        if (!IsValidUtf8(aName)) throw EZemisHostError("Имя не является текстом UTF-8");
        Set("name", aName);
    }

    // Overwrites every column of the kind with its stored value, which discards earlier Set calls.
    // DropChanges depends on this.
    void Load()
    {
        std::vector<TZemisVariant> values;
        if (!FDb->Metadata().ReadRow(FKind.Table, FKind.Columns, FId, values)) TZemisDatabase::NotFound(FKind.Name, FId);
        for (size_t i = 0; i < FKind.Columns.size(); ++i) FValues[FKind.Columns[i]] = std::move(values[i]);
    }
    // Writes every column of the kind, not only the changed ones. If the row was deleted after
    // this object was made, the write goes to NotFound. The database is told the schema changed
    // after each successful write.
    void Save()
    {
        std::vector<TZemisVariant> values;
        for (auto c : FKind.Columns) values.push_back(FValues[c]);
        if (!FDb->Metadata().WriteRow(FKind.Table, FKind.Columns, values, FId)) TZemisDatabase::NotFound(FKind.Name, FId);
        FDb->SchemaChanged();
    }

private:
    TDbPtr FDb;
    const TKind& FKind;
    std::string FId;
    // Pending values by column name. The key is std::string, so const char* column names are
    // compared by content, not by address.
    std::map<std::string, TZemisVariant> FValues;
};

// An ordered list of child rows of one parent.
template <class TItf, class TAdded = TItf> class TChildList {
public:
    using TOpen = std::function<std::shared_ptr<TAdded>(const TDbPtr&, const std::string&)>;
    using TDelete = std::function<void(TZemisDatabase&, const std::string&)>;
    // aDelete may be left empty for a list that is never deleted from.
    TChildList(TDbPtr aDb, const TKind& aKind, const char* aParentColumn, std::string aParentId, TOpen anOpen, TDelete aDelete = {})
        : FDb(std::move(aDb)), FKind(aKind), FParentColumn(aParentColumn), FParentId(std::move(aParentId)),
          FOpen(std::move(anOpen)), FDelete(std::move(aDelete))
    {
    }
    // Nothing is cached. Each call asks the store, so rows added or deleted by other objects are
    // seen at once.
    int Count() { return FDb->Metadata().ChildCount(FKind.Table, FParentColumn, FParentId); }
    // Positions follow the store's ord order. An index below 0 or past the end throws, naming the
    // kind.
    std::string IdAt(int i)
    {
        std::string id;
        if (!FDb->Metadata().ChildAt(FKind.Table, FParentColumn, FParentId, i, id))
            throw EZemisHostError(std::string(FKind.Name) + ": индекс " + std::to_string(i) + " вне диапазона");
        return id;
    }
    // Every call opens a new object. Two Item calls with the same index give separate objects,
    // each with its own pending values.
    std::shared_ptr<TAdded> Item(int i) { return FOpen(FDb, IdAt(i)); }
    // The new row goes at the end of the list with the parent column set. The row is opened after
    // the insert, so the returned object holds the stored defaults plus anExtra.
    std::shared_ptr<TAdded> Add(const std::vector<std::pair<const char*, TZemisVariant>>& anExtra = {})
    {
        std::string id = FDb->Metadata().AddChild(FKind.Table, FParentColumn, FParentId, anExtra);
        FDb->SchemaChanged();
        return FOpen(FDb, id);
    }
    // The index is turned into an id first, so an out-of-range index throws before FDelete runs.
    // Only collections that expose Delete call this, and they are built with a delete function.
    void Delete(int i) { FDelete(*FDb, IdAt(i)); }

private:
    TDbPtr FDb;
    const TKind& FKind;
    // Null for the top-level lists (areas, projects, reference books). In that case every row of
    // the table is a child and FParentId is never bound.
    const char* FParentColumn;
    std::string FParentId;
    TOpen FOpen;
    TDelete FDelete;
};

// A host collection of the child rows of one parent, serving Count and Item. The arguments are
// those of the list; TOpened is the interface rows are opened as, where it differs from TItem.
template <class TCollection, class TItem, class TOpened = TItem> class TChildCollection : public TCollection {
public:
    // Forwards every argument to TChildList: database, kind, parent column, parent id, open
    // function and, optionally, the delete function.
    template <class... TArgs> explicit TChildCollection(TArgs&&... aListArgs) : FList(std::forward<TArgs>(aListArgs)...) {}
    int Count() override { return FList.Count(); }
    // The pointer returned by the list's Open function (typed as TOpened) becomes ZPtr<TItem>. For
    // maps, IZemisVectorMap is returned as IZemisMap.
    ZPtr<TItem> Item(int anIndex) override { return FList.Item(anIndex); }

protected:
    TChildList<TItem, TOpened> FList;
};

// A child collection that also adds and deletes rows.
template <class TCollection, class TItem> class TEditableChildCollection : public TChildCollection<TCollection, TItem> {
public:
    using TChildCollection<TCollection, TItem>::TChildCollection;
    ZPtr<TItem> Add() override { return this->FList.Add(); }
    void Delete(int anIndex) override { this->FList.Delete(anIndex); }
};

// Maps are added as vector maps.
class TMapsImpl : public TChildCollection<IZemisMaps, IZemisMap, IZemisVectorMap> {
public:
    using TChildCollection::TChildCollection;
    // The kind column is set to 1 in the same insert, so the row never exists without it. TMapImpl
    // itself does not read kind.
    ZPtr<IZemisVectorMap> AddVectorMap() override { return FList.Add({{"kind", int64_t(1)}}); }
    void Delete(int anIndex) override { FList.Delete(anIndex); }
};

using TSemTablesImpl = TEditableChildCollection<IZemisSemTables, IZemisSemTable>;
using TStylesImpl = TEditableChildCollection<IZemisStyles, IZemisStyle>;
using TLayersImpl = TEditableChildCollection<IZemisLayers, IZemisLayer>;
using TRefBooksImpl = TEditableChildCollection<IZemisRefBooks, IZemisRefBook>;
using TAreasImpl = TChildCollection<IZemisAreas, IZemisArea>;
using TProjectsImpl = TChildCollection<IZemisProjects, IZemisProject>;

// The Delete arguments are pointers to TZemisDatabase members. std::function calls them with the
// database reference and the id that TChildList::Delete passes.
ZPtr<IZemisSemTables> NewSemTables(const TDbPtr& aDb, const std::string& aLayerId)
{
    return std::make_shared<TSemTablesImpl>(aDb, kSemTable, "layer_id", aLayerId, OpenSemTable, &TZemisDatabase::DeleteSemTable);
}
ZPtr<IZemisStyles> NewStyles(const TDbPtr& aDb, const std::string& aLayerId)
{
    return std::make_shared<TStylesImpl>(aDb, kStyle, "layer_id", aLayerId, OpenStyle, &TZemisDatabase::DeleteStyle);
}
ZPtr<IZemisLayers> NewLayers(const TDbPtr& aDb, const std::string& aMapId)
{
    return std::make_shared<TLayersImpl>(aDb, kLayer, "map_id", aMapId, OpenLayer, &TZemisDatabase::DeleteLayer);
}
ZPtr<IZemisMaps> NewMaps(const TDbPtr& aDb, const std::string& anAreaId)
{
    return std::make_shared<TMapsImpl>(aDb, kMap, "area_id", anAreaId, OpenMap, &TZemisDatabase::DeleteMap);
}

// ---- semantic tables ----

using TFieldInfoState = TSemTableSchema::TFieldInfo;
using TFieldInfoList = std::vector<std::shared_ptr<TFieldInfoState>>;

// A view over one entry of the semantic table's shared field list. Setters change that shared
// entry, so every view and the owning table see the change. It is stored only when the table's
// Update runs.
class TFieldInfoImpl : public IZemisSemFieldInfo {
public:
    TFieldInfoImpl(std::shared_ptr<TFieldInfoList> aList, std::shared_ptr<TFieldInfoState> anInfo)
        : FList(std::move(aList)), FInfo(std::move(anInfo))
    {
    }
    std::string FieldName() override { return FInfo->FieldName; }
    std::string Caption() override { return FInfo->Caption; }
    void SetCaption(const std::string& v) override { FInfo->Caption = v; }
    std::string RefBookID() override { return FInfo->RefBookId; }
    // Reference book ids are kept upper case, like row ids, so they compare equal to stored ids.
    void SetRefBookID(const std::string& v) override { FInfo->RefBookId = UpperCaseLatin(v); }
    std::string RefBookKeyField() override { return FInfo->RefBookKeyField; }
    void SetRefBookKeyField(const std::string& v) override { FInfo->RefBookKeyField = v; }
    std::string RefBookDisplayFields() override { return FInfo->RefBookDisplayFields; }
    void SetRefBookDisplayFields(const std::string& v) override { FInfo->RefBookDisplayFields = v; }
    // The entry is found by pointer identity, not by field name. Once Delete has removed it from
    // the list, the result is -1.
    int Index() override
    {
        for (size_t i = 0; i < FList->size(); ++i)
            if ((*FList)[i] == FInfo) return int(i);
        return -1;
    }
    // The entry is removed and then inserted again, so v counts positions among the other entries.
    // Example: with [A, B, C], calling A.SetIndex(5) leaves [B, C]; pos = clamp(5, 0, 2) = 2,
    // giving [B, C, A]. A negative v gives position 0.
    void SetIndex(int v) override
    {
        auto it = std::find(FList->begin(), FList->end(), FInfo);
        if (it == FList->end()) throw EZemisHostError("Описание поля удалено из таблицы");
        FList->erase(it);
        size_t pos = std::clamp<size_t>(size_t(std::max(v, 0)), 0, FList->size());
        FList->insert(FList->begin() + ptrdiff_t(pos), FInfo);
    }

private:
    std::shared_ptr<TFieldInfoList> FList;
    std::shared_ptr<TFieldInfoState> FInfo;
};

// The collection over the table's shared field list. Item and FindByFieldName build a new view
// each time, and all views point at the same entries.
class TFieldInfosImpl : public IZemisSemFieldInfos {
public:
    explicit TFieldInfosImpl(std::shared_ptr<TFieldInfoList> aList) : FList(std::move(aList)) {}
    int Count() override { return int(FList->size()); }
    ZPtr<IZemisSemFieldInfo> Item(int i) override
    {
        if (i < 0 || size_t(i) >= FList->size()) throw EZemisHostError("Описание поля: индекс " + std::to_string(i) + " вне диапазона");
        return std::make_shared<TFieldInfoImpl>(FList, (*FList)[size_t(i)]);
    }
    // The field name must be an identifier and must not match an existing entry under
    // SameTextLatin. The new entry goes at the end, with its reference book id upper-cased.
    ZPtr<IZemisSemFieldInfo> Add(const std::string& aField, const std::string& aCaption, const std::string& aRefBook,
                                 const std::string& aKey, const std::string& aDisplay) override
    {
        if (!IsIdentifier(aField)) throw EZemisHostError("Недопустимое имя поля \"" + aField + "\"");
        if (FindByFieldName(aField)) throw EZemisHostError("Описание поля \"" + aField + "\" уже есть в таблице");
        auto info = std::make_shared<TFieldInfoState>(TFieldInfoState{aField, aCaption, UpperCaseLatin(aRefBook), aKey, aDisplay});
        FList->push_back(info);
        return std::make_shared<TFieldInfoImpl>(FList, info);
    }
    ZPtr<IZemisSemFieldInfo> FindByFieldName(const std::string& aField) override
    {
        for (auto& i : *FList)
            if (SameTextLatin(i->FieldName, aField)) return std::make_shared<TFieldInfoImpl>(FList, i);
        return nullptr;
    }
    // Views that still hold the removed entry then report Index -1, and their SetIndex throws.
    void Delete(int i) override
    {
        if (i < 0 || size_t(i) >= FList->size()) throw EZemisHostError("Описание поля: индекс " + std::to_string(i) + " вне диапазона");
        FList->erase(FList->begin() + i);
    }

private:
    std::shared_ptr<TFieldInfoList> FList;
};

// A semantic table row together with its field descriptions. Both are loaded when the object is
// made and saved together by Update.
class TSemTableImpl : public IZemisSemTable {
public:
    TSemTableImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kSemTable, anId) { LoadInfos(); }
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    int LinkType() override { return FRecord.Int("link_type"); }
    // Any non-negative link type is accepted. A stored value that is not an integer reads back as
    // 0.
    void SetLinkType(int v) override
    {
        if (v < 0) throw EZemisHostError("Недопустимый тип связи семантической таблицы: " + std::to_string(v));
        FRecord.Set("link_type", int64_t(v));
    }
    std::string SemDbTableName() override { return FRecord.Text("db_table"); }
    // An empty name is allowed and leaves the table with no database table. SemDbTable then
    // throws.
    void SetSemDbTableName(const std::string& v) override
    {
        if (!v.empty() && !IsValidTableName(v)) throw EZemisHostError("Недопустимое имя таблицы \"" + v + "\"");
        FRecord.Set("db_table", v);
    }
    // Every view shares FInfos, so edits made through any of them become pending changes of this
    // object.
    ZPtr<IZemisSemFieldInfos> FieldInfos() override { return std::make_shared<TFieldInfosImpl>(FInfos); }
    ZPtr<IZemisSemDbTable> SemDbTable() override
    {
        std::string name = SemDbTableName();
        if (name.empty()) throw EZemisHostError("У семантической таблицы \"" + Name() + "\" не задана таблица базы данных");
        return OpenSemDbTable(FRecord.DbPtr(), name);
    }
    // The row and the full list of field descriptions are written inside one nested transaction.
    // Save already signals a schema change inside it, and the database is told again after Commit.
    void Update() override
    {
        TNestedTransaction tx(FRecord.Db());
        FRecord.Save();
        FRecord.Db().Metadata().WriteFieldInfos(FRecord.Id(), *FInfos);
        tx.Commit();
        FRecord.Db().SchemaChanged();
    }
    // FInfos is replaced with a new list. Views from earlier FieldInfos calls keep the old list,
    // so their later edits are not part of this table.
    void DropChanges() override
    {
        FRecord.Load();
        LoadInfos();
    }

private:
    // Each stored description gets its own shared entry, so views can tell entries apart by
    // pointer.
    void LoadInfos()
    {
        FInfos = std::make_shared<TFieldInfoList>();
        for (auto& i : FRecord.Db().Metadata().FieldInfos(FRecord.Id())) FInfos->push_back(std::make_shared<TFieldInfoState>(std::move(i)));
    }
    TRecord FRecord;
    std::shared_ptr<TFieldInfoList> FInfos;
};

// ---- styles, layers, maps, areas ----

class TStyleImpl : public IZemisStyle {
public:
    TStyleImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kStyle, anId) {}
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    ZPtr<IZemisLayer> Layer() override { return OpenLayer(FRecord.DbPtr(), FRecord.Text("layer_id")); }
    int MinPoints() override { return FRecord.Int("min_points"); }
    void SetMinPoints(int v) override { SetCount("min_points", v); }
    int MaxPoints() override { return FRecord.Int("max_points"); }
    void SetMaxPoints(int v) override { SetCount("max_points", v); }
    int CreationStart() override { return FRecord.Int("creation_start"); }
    void SetCreationStart(int v) override { SetCount("creation_start", v); }
    int CreationClosing() override { return FRecord.Int("creation_closing"); }
    void SetCreationClosing(int v) override { SetCount("creation_closing", v); }
    // Decoded from the painters column on the first call: a non-empty string goes to
    // PaintersFromBytes, anything else gives NewPainters. Later calls return the same object, so
    // edits made on it build up until Update.
    ZPtr<IZemisPainters> Painters() override
    {
        if (!FPainters) {
            auto v = FRecord.Get("painters");
            FPainters = v.Kind() == TZemisVariant::vkString && !v.String().empty() ? PaintersFromBytes(v.String()) : NewPainters();
        }
        return FPainters;
    }
    // Example: min 3 with max 2 throws; max 0 passes whatever min is. Painters are re-encoded only
    // if Painters() was called. Otherwise the loaded column value is written back as it was.
    void Update() override
    {
        if (MaxPoints() != 0 && MaxPoints() < MinPoints())
            throw EZemisHostError("Стиль \"" + Name() + "\": наибольшее число точек меньше наименьшего");
        if (FPainters) FRecord.Set("painters", PaintersToBytes(FPainters));
        FRecord.Save();
    }
    // The cached painters are dropped so the next Painters() call decodes the stored value again.
    void DropChanges() override
    {
        FRecord.Load();
        FPainters.reset();
    }

private:
    // All four count parameters refuse negative values and are stored as 64-bit integers.
    void SetCount(const char* c, int v)
    {
        if (v < 0) throw EZemisHostError("Недопустимое значение параметра стиля: " + std::to_string(v));
        FRecord.Set(c, int64_t(v));
    }
    TRecord FRecord;
    ZPtr<IZemisPainters> FPainters;
};

// Styles and SemTables build a new collection on each call, read live from the database by this
// layer's id.
class TLayerImpl : public IZemisLayer {
public:
    TLayerImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kLayer, anId) {}
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    ZPtr<IZemisMap> Map() override { return OpenMap(FRecord.DbPtr(), FRecord.Text("map_id")); }
    ZPtr<IZemisStyles> Styles() override { return NewStyles(FRecord.DbPtr(), FRecord.Id()); }
    ZPtr<IZemisSemTables> SemTables() override { return NewSemTables(FRecord.DbPtr(), FRecord.Id()); }
    void Update() override { FRecord.Save(); }
    void DropChanges() override { FRecord.Load(); }

private:
    TRecord FRecord;
};

// Every map row is opened as a vector map, whatever its kind column holds.
class TMapImpl : public IZemisVectorMap {
public:
    TMapImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kMap, anId) {}
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    ZPtr<IZemisArea> Area() override { return OpenArea(FRecord.DbPtr(), FRecord.Text("area_id")); }
    void Update() override { FRecord.Save(); }
    void DropChanges() override { FRecord.Load(); }
    ZPtr<IZemisLayers> Layers() override { return NewLayers(FRecord.DbPtr(), FRecord.Id()); }

private:
    TRecord FRecord;
};

class TAreaImpl : public IZemisArea {
public:
    TAreaImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kArea, anId) {}
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    ZPtr<IZemisMaps> Maps() override { return NewMaps(FRecord.DbPtr(), FRecord.Id()); }
    void Update() override { FRecord.Save(); }

private:
    TRecord FRecord;
};

// ---- reference books ----

class TRefBookImpl : public IZemisRefBook {
public:
    TRefBookImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kRefBook, anId) {}
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    std::string SemDbTableName() override { return FRecord.Text("db_table"); }
    // The same rule as for semantic tables: an empty name clears the table, and any other name
    // must pass IsValidTableName.
    void SetSemDbTableName(const std::string& v) override
    {
        if (!v.empty() && !IsValidTableName(v)) throw EZemisHostError("Недопустимое имя таблицы \"" + v + "\"");
        FRecord.Set("db_table", v);
    }
    ZPtr<IZemisSemDbTable> SemDbTable() override
    {
        std::string name = SemDbTableName();
        if (name.empty()) throw EZemisHostError("У справочника \"" + Name() + "\" не задана таблица базы данных");
        return OpenSemDbTable(FRecord.DbPtr(), name);
    }
    void Update() override { FRecord.Save(); }
    void DropChanges() override { FRecord.Load(); }

private:
    TRecord FRecord;
};

// ---- projects ----

class TContentsImpl : public IZemisProjectContents {
public:
    // A view over the project's shared list of map ids. It keeps the database so Add can check
    // that a map exists.
    explicit TContentsImpl(std::shared_ptr<std::vector<std::string>> aMaps, TDbPtr aDb)
        : FMaps(std::move(aMaps)), FDb(std::move(aDb))
    {
    }
    int Count() override { return int(FMaps->size()); }
    std::string Item(int i) override
    {
        if (i < 0 || size_t(i) >= FMaps->size()) throw EZemisHostError("Содержание проекта: индекс " + std::to_string(i) + " вне диапазона");
        return (*FMaps)[size_t(i)];
    }
    // Compares the upper-cased id exactly with the stored ids, which are kept upper case.
    bool Contains(const std::string& anId) override
    {
        return std::find(FMaps->begin(), FMaps->end(), UpperCaseLatin(anId)) != FMaps->end();
    }
    // A map with no row goes to NotFound, which is given the id as the caller wrote it. An id
    // already present is not added again, so each map appears once.
    void Add(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        if (!FDb->RowExists("maps", id)) TZemisDatabase::NotFound("Карта", anId);
        if (!Contains(id)) FMaps->push_back(id);
    }
    // Removing an id that is not in the list does nothing.
    void Remove(const std::string& anId) override
    {
        auto it = std::find(FMaps->begin(), FMaps->end(), UpperCaseLatin(anId));
        if (it != FMaps->end()) FMaps->erase(it);
    }

private:
    std::shared_ptr<std::vector<std::string>> FMaps;
    TDbPtr FDb;
};

class TProjectImpl : public IZemisProject {
public:
    TProjectImpl(const TDbPtr& aDb, const std::string& anId) : FRecord(aDb, kProject, anId) { LoadContents(); }
    std::string ID() override { return FRecord.Id(); }
    std::string Name() override { return FRecord.Text("name"); }
    void SetName(const std::string& v) override { FRecord.SetName(v); }
    // An empty area_id gives null instead of an attempt to open an area with no id.
    ZPtr<IZemisArea> Area() override
    {
        std::string area = FRecord.Text("area_id");
        return area.empty() ? nullptr : OpenArea(FRecord.DbPtr(), area);
    }
    ZPtr<IZemisProjectContents> Contents() override { return std::make_shared<TContentsImpl>(FMaps, FRecord.DbPtr()); }
    // The row and the map list are written inside one nested transaction. WriteProjectMaps leaves
    // out maps deleted since they were added.
    void Update() override
    {
        TNestedTransaction tx(FRecord.Db());
        FRecord.Save();
        FRecord.Db().Metadata().WriteProjectMaps(FRecord.Id(), *FMaps);
        tx.Commit();
    }
    // FMaps is replaced. Views from earlier Contents calls keep the old list, and their edits no
    // longer reach this project.
    void DropChanges() override
    {
        FRecord.Load();
        LoadContents();
    }

private:
    void LoadContents()
    {
        FMaps = std::make_shared<std::vector<std::string>>(FRecord.Db().Metadata().ProjectMaps(FRecord.Id()));
    }
    TRecord FRecord;
    std::shared_ptr<std::vector<std::string>> FMaps;
};

} // namespace

// Each Open function loads the row at once through TRecord, so an unknown id fails here, not on
// first use.
std::shared_ptr<IZemisArea> OpenArea(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TAreaImpl>(aDb, anId); }
std::shared_ptr<IZemisVectorMap> OpenMap(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TMapImpl>(aDb, anId); }
std::shared_ptr<IZemisLayer> OpenLayer(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TLayerImpl>(aDb, anId); }
std::shared_ptr<IZemisStyle> OpenStyle(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TStyleImpl>(aDb, anId); }
std::shared_ptr<IZemisSemTable> OpenSemTable(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TSemTableImpl>(aDb, anId); }
std::shared_ptr<IZemisRefBook> OpenRefBook(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TRefBookImpl>(aDb, anId); }
std::shared_ptr<IZemisProject> OpenProject(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TProjectImpl>(aDb, anId); }

// A null parent column makes the list cover every row of the table, and the empty parent id is
// never bound. Areas and projects get no delete function, while reference books do.
std::shared_ptr<IZemisAreas> NewAreas(const TDbPtr& aDb) { return std::make_shared<TAreasImpl>(aDb, kArea, nullptr, "", OpenArea); }
std::shared_ptr<IZemisProjects> NewProjects(const TDbPtr& aDb)
{
    return std::make_shared<TProjectsImpl>(aDb, kProject, nullptr, "", OpenProject);
}
std::shared_ptr<IZemisRefBooks> NewRefBooks(const TDbPtr& aDb)
{
    return std::make_shared<TRefBooksImpl>(aDb, kRefBook, nullptr, "", OpenRefBook, &TZemisDatabase::DeleteRefBook);
}

} // namespace Zemis
