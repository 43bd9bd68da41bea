#include "zemis/db/Metadata.h"

#include "plankat/support/Text.h"
#include "zemis/db/Painters.h"
#include "zemis/db/SemDbTable.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>
#include <functional>
#include <map>

namespace Zemis {

using namespace Plankat;

namespace {

struct TKind {
    const char* Table;
    const char* Name; // for messages
    std::vector<const char*> Columns;
};

const TKind kArea{"areas", "Территория", {"name"}};
const TKind kMap{"maps", "Карта", {"name", "area_id"}};
const TKind kLayer{"layers", "Слой", {"name", "map_id"}};
const TKind kStyle{"styles", "Стиль", {"name", "layer_id", "min_points", "max_points", "creation_start", "creation_closing", "painters"}};
const TKind kSemTable{"sem_tables", "Семантическая таблица", {"name", "layer_id", "link_type", "db_table"}};
const TKind kRefBook{"refbooks", "Справочник", {"name", "db_table"}};
const TKind kProject{"projects", "Проект", {"name", "area_id"}};

// A row of a metadata table with its pending property values.
class TRecord {
public:
    TRecord(TDbPtr aDb, const TKind& aKind, const std::string& anId) : FDb(std::move(aDb)), FKind(aKind), FId(UpperCaseLatin(anId))
    {
        Load();
    }
    const std::string& Id() const { return FId; }
    TZemisDatabase& Db() { return *FDb; }
    const TDbPtr& DbPtr() { return FDb; }

    TZemisVariant Get(const char* aColumn) { return FValues[aColumn]; }
    std::string Text(const char* aColumn) { return Get(aColumn).AsString(); }
    int Int(const char* aColumn)
    {
        auto v = Get(aColumn);
        return v.Kind() == TZemisVariant::vkInteger ? int(v.Integer()) : 0;
    }
    void Set(const char* aColumn, TZemisVariant aValue) { FValues[aColumn] = std::move(aValue); }
    void SetName(const std::string& aName)
    {
        if (!IsValidUtf8(aName)) throw EZemisHostError("Имя не является текстом UTF-8");
        Set("name", aName);
    }

    void Load()
    {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < FKind.Columns.size(); ++i) sql += (i ? ", " : "") + std::string(FKind.Columns[i]);
        sql += std::string(" FROM ") + FKind.Table + " WHERE id = ?";
        auto& s = FDb->Conn().Cached(sql);
        s.Bind(1, FId);
        if (!s.Step()) {
            s.Reset();
            TZemisDatabase::NotFound(FKind.Name, FId);
        }
        for (size_t i = 0; i < FKind.Columns.size(); ++i) FValues[FKind.Columns[i]] = s.Variant(int(i));
        s.Reset();
    }
    void Save()
    {
        std::string sql = std::string("UPDATE ") + FKind.Table + " SET ";
        for (size_t i = 0; i < FKind.Columns.size(); ++i) sql += (i ? ", " : "") + std::string(FKind.Columns[i]) + " = ?";
        sql += " WHERE id = ?";
        auto& s = FDb->Conn().Cached(sql);
        int n = 1;
        for (auto c : FKind.Columns) {
            auto& v = FValues[c];
            if (v.Kind() == TZemisVariant::vkString && std::string(c) == "painters") s.BindBlob(n++, v.String());
            else s.BindVariant(n++, v);
        }
        s.Bind(n, FId);
        s.Exec();
        if (FDb->Conn().Changes() == 0) TZemisDatabase::NotFound(FKind.Name, FId);
        FDb->SchemaChanged();
    }

private:
    TDbPtr FDb;
    const TKind& FKind;
    std::string FId;
    std::map<std::string, TZemisVariant> FValues;
};

// An ordered list of child rows of one parent.
template <class TItf, class TAdded = TItf> class TChildList {
public:
    using TOpen = std::function<std::shared_ptr<TAdded>(const TDbPtr&, const std::string&)>;
    TChildList(TDbPtr aDb, const TKind& aKind, const char* aParentColumn, std::string aParentId, TOpen anOpen,
               std::function<void(TZemisDatabase&, const std::string&)> aDelete)
        : FDb(std::move(aDb)), FKind(aKind), FParentColumn(aParentColumn), FParentId(std::move(aParentId)),
          FOpen(std::move(anOpen)), FDelete(std::move(aDelete))
    {
    }
    int Count()
    {
        auto& s = FDb->Conn().Cached(Sql("SELECT COUNT(*) FROM "));
        BindParent(s);
        s.Step();
        int r = int(s.Int(0));
        s.Reset();
        return r;
    }
    std::string IdAt(int i)
    {
        auto& s = FDb->Conn().Cached(Sql("SELECT id FROM ") + " ORDER BY ord, rowid LIMIT 1 OFFSET ?");
        int n = BindParent(s);
        s.Bind(n, int64_t(i));
        if (i < 0 || !s.Step()) {
            s.Reset();
            throw EZemisHostError(std::string(FKind.Name) + ": индекс " + std::to_string(i) + " вне диапазона");
        }
        std::string id = s.Text(0);
        s.Reset();
        return id;
    }
    std::shared_ptr<TAdded> Item(int i) { return FOpen(FDb, IdAt(i)); }
    std::shared_ptr<TAdded> Add(const std::vector<std::pair<const char*, TZemisVariant>>& anExtra = {})
    {
        std::string id = FDb->NewLocalId();
        int64_t ord = FDb->NextOrder(FKind.Table, FParentColumn, FParentId);
        std::string cols = "id, ord", marks = "?, ?";
        if (FParentColumn) cols += std::string(", ") + FParentColumn, marks += ", ?";
        for (auto& e : anExtra) cols += std::string(", ") + e.first, marks += ", ?";
        auto& s = FDb->Conn().Cached(std::string("INSERT INTO ") + FKind.Table + "(" + cols + ") VALUES(" + marks + ")");
        int n = 1;
        s.Bind(1, id);
        s.Bind(2, ord);
        n = 3;
        if (FParentColumn) s.Bind(n++, FParentId);
        for (auto& e : anExtra) s.BindVariant(n++, e.second);
        s.Exec();
        FDb->SchemaChanged();
        return FOpen(FDb, id);
    }
    void Delete(int i) { FDelete(*FDb, IdAt(i)); }

private:
    std::string Sql(const char* aHead)
    {
        std::string sql = aHead + std::string(FKind.Table);
        if (FParentColumn) sql += std::string(" WHERE ") + FParentColumn + " = ?";
        return sql;
    }
    int BindParent(TSqliteStatement& s)
    {
        if (!FParentColumn) return 1;
        s.Bind(1, FParentId);
        return 2;
    }
    TDbPtr FDb;
    const TKind& FKind;
    const char* FParentColumn;
    std::string FParentId;
    TOpen FOpen;
    std::function<void(TZemisDatabase&, const std::string&)> FDelete;
};

// ---- semantic tables ----

struct TFieldInfoState {
    std::string FieldName, Caption, RefBookId, RefBookKeyField, RefBookDisplayFields;
};
using TFieldInfoList = std::vector<std::shared_ptr<TFieldInfoState>>;

class TFieldInfoImpl : public IZemisSemFieldInfo {
public:
    TFieldInfoImpl(std::shared_ptr<TFieldInfoList> aList, std::shared_ptr<TFieldInfoState> anInfo) : L(std::move(aList)), I(std::move(anInfo)) {}
    std::string FieldName() override { return I->FieldName; }
    std::string Caption() override { return I->Caption; }
    void SetCaption(const std::string& v) override { I->Caption = v; }
    std::string RefBookID() override { return I->RefBookId; }
    void SetRefBookID(const std::string& v) override { I->RefBookId = UpperCaseLatin(v); }
    std::string RefBookKeyField() override { return I->RefBookKeyField; }
    void SetRefBookKeyField(const std::string& v) override { I->RefBookKeyField = v; }
    std::string RefBookDisplayFields() override { return I->RefBookDisplayFields; }
    void SetRefBookDisplayFields(const std::string& v) override { I->RefBookDisplayFields = v; }
    int Index() override
    {
        for (size_t i = 0; i < L->size(); ++i)
            if ((*L)[i] == I) return int(i);
        return -1;
    }
    void SetIndex(int v) override
    {
        auto it = std::find(L->begin(), L->end(), I);
        if (it == L->end()) throw EZemisHostError("Описание поля удалено из таблицы");
        L->erase(it);
        size_t pos = std::clamp<size_t>(size_t(std::max(v, 0)), 0, L->size());
        L->insert(L->begin() + ptrdiff_t(pos), I);
    }

private:
    std::shared_ptr<TFieldInfoList> L;
    std::shared_ptr<TFieldInfoState> I;
};

class TFieldInfosImpl : public IZemisSemFieldInfos {
public:
    explicit TFieldInfosImpl(std::shared_ptr<TFieldInfoList> aList) : L(std::move(aList)) {}
    int Count() override { return int(L->size()); }
    ZPtr<IZemisSemFieldInfo> Item(int i) override
    {
        if (i < 0 || size_t(i) >= L->size()) throw EZemisHostError("Описание поля: индекс " + std::to_string(i) + " вне диапазона");
        return std::make_shared<TFieldInfoImpl>(L, (*L)[size_t(i)]);
    }
    ZPtr<IZemisSemFieldInfo> Add(const std::string& aField, const std::string& aCaption, const std::string& aRefBook,
                                 const std::string& aKey, const std::string& aDisplay) override
    {
        if (!IsIdentifier(aField)) throw EZemisHostError("Недопустимое имя поля \"" + aField + "\"");
        if (FindByFieldName(aField)) throw EZemisHostError("Описание поля \"" + aField + "\" уже есть в таблице");
        auto info = std::make_shared<TFieldInfoState>(TFieldInfoState{aField, aCaption, UpperCaseLatin(aRefBook), aKey, aDisplay});
        L->push_back(info);
        return std::make_shared<TFieldInfoImpl>(L, info);
    }
    ZPtr<IZemisSemFieldInfo> FindByFieldName(const std::string& aField) override
    {
        for (auto& i : *L)
            if (SameTextLatin(i->FieldName, aField)) return std::make_shared<TFieldInfoImpl>(L, i);
        return nullptr;
    }
    void Delete(int i) override
    {
        if (i < 0 || size_t(i) >= L->size()) throw EZemisHostError("Описание поля: индекс " + std::to_string(i) + " вне диапазона");
        L->erase(L->begin() + i);
    }

private:
    std::shared_ptr<TFieldInfoList> L;
};

class TSemTableImpl : public IZemisSemTable {
public:
    TSemTableImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kSemTable, anId) { LoadInfos(); }
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    int LinkType() override { return R.Int("link_type"); }
    void SetLinkType(int v) override
    {
        if (v < 0) throw EZemisHostError("Недопустимый тип связи семантической таблицы: " + std::to_string(v));
        R.Set("link_type", int64_t(v));
    }
    std::string SemDbTableName() override { return R.Text("db_table"); }
    void SetSemDbTableName(const std::string& v) override
    {
        if (!v.empty() && !IsValidTableName(v)) throw EZemisHostError("Недопустимое имя таблицы \"" + v + "\"");
        R.Set("db_table", v);
    }
    ZPtr<IZemisSemFieldInfos> FieldInfos() override { return std::make_shared<TFieldInfosImpl>(FInfos); }
    ZPtr<IZemisSemDbTable> SemDbTable() override
    {
        std::string name = SemDbTableName();
        if (name.empty()) throw EZemisHostError("У семантической таблицы \"" + Name() + "\" не задана таблица базы данных");
        return OpenSemDbTable(R.DbPtr(), name);
    }
    void Update() override
    {
        TNestedTransaction tx(R.Db());
        R.Save();
        auto& c = R.Db().Conn();
        c.Cached("DELETE FROM sem_field_infos WHERE table_id = ?").Bind(1, R.Id()).Exec();
        int ord = 0;
        for (auto& i : *FInfos)
            c.Cached("INSERT INTO sem_field_infos(table_id, ord, field_name, caption, refbook_id, refbook_key_field, "
                     "refbook_display_fields) VALUES(?, ?, ?, ?, ?, ?, ?)")
                .Bind(1, R.Id()).Bind(2, ord++).Bind(3, i->FieldName).Bind(4, i->Caption).Bind(5, i->RefBookId)
                .Bind(6, i->RefBookKeyField).Bind(7, i->RefBookDisplayFields).Exec();
        tx.Commit();
        R.Db().SchemaChanged();
    }
    void DropChanges() override
    {
        R.Load();
        LoadInfos();
    }

private:
    void LoadInfos()
    {
        FInfos = std::make_shared<TFieldInfoList>();
        auto& s = R.Db().Conn().Cached("SELECT field_name, caption, refbook_id, refbook_key_field, refbook_display_fields "
                                       "FROM sem_field_infos WHERE table_id = ? ORDER BY ord");
        s.Bind(1, R.Id());
        while (s.Step())
            FInfos->push_back(std::make_shared<TFieldInfoState>(TFieldInfoState{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4)}));
        s.Reset();
    }
    TRecord R;
    std::shared_ptr<TFieldInfoList> FInfos;
};

class TSemTablesImpl : public IZemisSemTables {
public:
    TSemTablesImpl(const TDbPtr& aDb, const std::string& aLayerId)
        : L(aDb, kSemTable, "layer_id", aLayerId, OpenSemTable, [](TZemisDatabase& d, const std::string& id) { d.DeleteSemTable(id); })
    {
    }
    int Count() override { return L.Count(); }
    ZPtr<IZemisSemTable> Item(int i) override { return L.Item(i); }
    ZPtr<IZemisSemTable> Add() override { return L.Add(); }
    void Delete(int i) override { L.Delete(i); }

private:
    TChildList<IZemisSemTable> L;
};

// ---- styles, layers, maps, areas ----

class TStyleImpl : public IZemisStyle {
public:
    TStyleImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kStyle, anId) {}
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    ZPtr<IZemisLayer> Layer() override { return OpenLayer(R.DbPtr(), R.Text("layer_id")); }
    int MinPoints() override { return R.Int("min_points"); }
    void SetMinPoints(int v) override { SetCount("min_points", v); }
    int MaxPoints() override { return R.Int("max_points"); }
    void SetMaxPoints(int v) override { SetCount("max_points", v); }
    int CreationStart() override { return R.Int("creation_start"); }
    void SetCreationStart(int v) override { SetCount("creation_start", v); }
    int CreationClosing() override { return R.Int("creation_closing"); }
    void SetCreationClosing(int v) override { SetCount("creation_closing", v); }
    ZPtr<IZemisPainters> Painters() override
    {
        if (!FPainters) {
            auto v = R.Get("painters");
            FPainters = v.Kind() == TZemisVariant::vkString && !v.String().empty() ? PaintersFromBytes(v.String()) : NewPainters();
        }
        return FPainters;
    }
    void Update() override
    {
        if (MaxPoints() != 0 && MaxPoints() < MinPoints())
            throw EZemisHostError("Стиль \"" + Name() + "\": наибольшее число точек меньше наименьшего");
        if (FPainters) R.Set("painters", PaintersToBytes(FPainters));
        R.Save();
    }
    void DropChanges() override
    {
        R.Load();
        FPainters.reset();
    }

private:
    void SetCount(const char* c, int v)
    {
        if (v < 0) throw EZemisHostError("Недопустимое значение параметра стиля: " + std::to_string(v));
        R.Set(c, int64_t(v));
    }
    TRecord R;
    ZPtr<IZemisPainters> FPainters;
};

class TStylesImpl : public IZemisStyles {
public:
    TStylesImpl(const TDbPtr& aDb, const std::string& aLayerId)
        : L(aDb, kStyle, "layer_id", aLayerId, OpenStyle, [](TZemisDatabase& d, const std::string& id) { d.DeleteStyle(id); })
    {
    }
    int Count() override { return L.Count(); }
    ZPtr<IZemisStyle> Item(int i) override { return L.Item(i); }
    ZPtr<IZemisStyle> Add() override { return L.Add(); }
    void Delete(int i) override { L.Delete(i); }

private:
    TChildList<IZemisStyle> L;
};

class TLayerImpl : public IZemisLayer {
public:
    TLayerImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kLayer, anId) {}
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    ZPtr<IZemisMap> Map() override { return OpenMap(R.DbPtr(), R.Text("map_id")); }
    ZPtr<IZemisStyles> Styles() override { return std::make_shared<TStylesImpl>(R.DbPtr(), R.Id()); }
    ZPtr<IZemisSemTables> SemTables() override { return std::make_shared<TSemTablesImpl>(R.DbPtr(), R.Id()); }
    void Update() override { R.Save(); }
    void DropChanges() override { R.Load(); }

private:
    TRecord R;
};

class TLayersImpl : public IZemisLayers {
public:
    TLayersImpl(const TDbPtr& aDb, const std::string& aMapId)
        : L(aDb, kLayer, "map_id", aMapId, OpenLayer, [](TZemisDatabase& d, const std::string& id) { d.DeleteLayer(id); })
    {
    }
    int Count() override { return L.Count(); }
    ZPtr<IZemisLayer> Item(int i) override { return L.Item(i); }
    ZPtr<IZemisLayer> Add() override { return L.Add(); }
    void Delete(int i) override { L.Delete(i); }

private:
    TChildList<IZemisLayer> L;
};

class TMapImpl : public IZemisVectorMap {
public:
    TMapImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kMap, anId) {}
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    ZPtr<IZemisArea> Area() override { return OpenArea(R.DbPtr(), R.Text("area_id")); }
    void Update() override { R.Save(); }
    void DropChanges() override { R.Load(); }
    ZPtr<IZemisLayers> Layers() override { return std::make_shared<TLayersImpl>(R.DbPtr(), R.Id()); }

private:
    TRecord R;
};

class TMapsImpl : public IZemisMaps {
public:
    TMapsImpl(const TDbPtr& aDb, const std::string& anAreaId)
        : L(aDb, kMap, "area_id", anAreaId, OpenMap, [](TZemisDatabase& d, const std::string& id) { d.DeleteMap(id); })
    {
    }
    int Count() override { return L.Count(); }
    ZPtr<IZemisMap> Item(int i) override { return L.Item(i); }
    ZPtr<IZemisVectorMap> AddVectorMap() override { return L.Add({{"kind", int64_t(1)}}); }
    void Delete(int i) override { L.Delete(i); }

private:
    TChildList<IZemisMap, IZemisVectorMap> L;
};

class TAreaImpl : public IZemisArea {
public:
    TAreaImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kArea, anId) {}
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    ZPtr<IZemisMaps> Maps() override { return std::make_shared<TMapsImpl>(R.DbPtr(), R.Id()); }
    void Update() override { R.Save(); }

private:
    TRecord R;
};

// ---- reference books ----

class TRefBookImpl : public IZemisRefBook {
public:
    TRefBookImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kRefBook, anId) {}
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    std::string SemDbTableName() override { return R.Text("db_table"); }
    void SetSemDbTableName(const std::string& v) override
    {
        if (!v.empty() && !IsValidTableName(v)) throw EZemisHostError("Недопустимое имя таблицы \"" + v + "\"");
        R.Set("db_table", v);
    }
    ZPtr<IZemisSemDbTable> SemDbTable() override
    {
        std::string name = SemDbTableName();
        if (name.empty()) throw EZemisHostError("У справочника \"" + Name() + "\" не задана таблица базы данных");
        return OpenSemDbTable(R.DbPtr(), name);
    }
    void Update() override { R.Save(); }
    void DropChanges() override { R.Load(); }

private:
    TRecord R;
};

class TRefBooksImpl : public IZemisRefBooks {
public:
    explicit TRefBooksImpl(const TDbPtr& aDb)
        : L(aDb, kRefBook, nullptr, "", OpenRefBook, [](TZemisDatabase& d, const std::string& id) { d.DeleteRefBook(id); })
    {
    }
    int Count() override { return L.Count(); }
    ZPtr<IZemisRefBook> Item(int i) override { return L.Item(i); }
    ZPtr<IZemisRefBook> Add() override { return L.Add(); }
    void Delete(int i) override { L.Delete(i); }

private:
    TChildList<IZemisRefBook> L;
};

// ---- projects ----

class TContentsImpl : public IZemisProjectContents {
public:
    explicit TContentsImpl(std::shared_ptr<std::vector<std::string>> aMaps, TDbPtr aDb) : M(std::move(aMaps)), FDb(std::move(aDb)) {}
    int Count() override { return int(M->size()); }
    std::string Item(int i) override
    {
        if (i < 0 || size_t(i) >= M->size()) throw EZemisHostError("Содержание проекта: индекс " + std::to_string(i) + " вне диапазона");
        return (*M)[size_t(i)];
    }
    bool Contains(const std::string& anId) override
    {
        return std::find(M->begin(), M->end(), UpperCaseLatin(anId)) != M->end();
    }
    void Add(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        if (!FDb->RowExists("maps", id)) TZemisDatabase::NotFound("Карта", anId);
        if (!Contains(id)) M->push_back(id);
    }
    void Remove(const std::string& anId) override
    {
        auto it = std::find(M->begin(), M->end(), UpperCaseLatin(anId));
        if (it != M->end()) M->erase(it);
    }

private:
    std::shared_ptr<std::vector<std::string>> M;
    TDbPtr FDb;
};

class TProjectImpl : public IZemisProject {
public:
    TProjectImpl(const TDbPtr& aDb, const std::string& anId) : R(aDb, kProject, anId) { LoadContents(); }
    std::string ID() override { return R.Id(); }
    std::string Name() override { return R.Text("name"); }
    void SetName(const std::string& v) override { R.SetName(v); }
    ZPtr<IZemisArea> Area() override
    {
        std::string area = R.Text("area_id");
        return area.empty() ? nullptr : OpenArea(R.DbPtr(), area);
    }
    ZPtr<IZemisProjectContents> Contents() override { return std::make_shared<TContentsImpl>(FMaps, R.DbPtr()); }
    void Update() override
    {
        TNestedTransaction tx(R.Db());
        R.Save();
        auto& c = R.Db().Conn();
        c.Cached("DELETE FROM project_contents WHERE project_id = ?").Bind(1, R.Id()).Exec();
        int ord = 0;
        for (auto& m : *FMaps)
            if (R.Db().RowExists("maps", m))
                c.Cached("INSERT INTO project_contents(project_id, map_id, ord) VALUES(?, ?, ?)").Bind(1, R.Id()).Bind(2, m).Bind(3, ord++).Exec();
        tx.Commit();
    }
    void DropChanges() override
    {
        R.Load();
        LoadContents();
    }

private:
    void LoadContents()
    {
        FMaps = std::make_shared<std::vector<std::string>>();
        auto& s = R.Db().Conn().Cached("SELECT map_id FROM project_contents WHERE project_id = ? ORDER BY ord");
        s.Bind(1, R.Id());
        while (s.Step()) FMaps->push_back(s.Text(0));
        s.Reset();
    }
    TRecord R;
    std::shared_ptr<std::vector<std::string>> FMaps;
};

class TAreasImpl : public IZemisAreas {
public:
    explicit TAreasImpl(const TDbPtr& aDb) : L(aDb, kArea, nullptr, "", OpenArea, [](TZemisDatabase&, const std::string&) {}) {}
    int Count() override { return L.Count(); }
    ZPtr<IZemisArea> Item(int i) override { return L.Item(i); }

private:
    TChildList<IZemisArea> L;
};

class TProjectsImpl : public IZemisProjects {
public:
    explicit TProjectsImpl(const TDbPtr& aDb) : L(aDb, kProject, nullptr, "", OpenProject, [](TZemisDatabase&, const std::string&) {}) {}
    int Count() override { return L.Count(); }
    ZPtr<IZemisProject> Item(int i) override { return L.Item(i); }

private:
    TChildList<IZemisProject> L;
};

} // namespace

std::shared_ptr<IZemisArea> OpenArea(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TAreaImpl>(aDb, anId); }
std::shared_ptr<IZemisVectorMap> OpenMap(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TMapImpl>(aDb, anId); }
std::shared_ptr<IZemisLayer> OpenLayer(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TLayerImpl>(aDb, anId); }
std::shared_ptr<IZemisStyle> OpenStyle(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TStyleImpl>(aDb, anId); }
std::shared_ptr<IZemisSemTable> OpenSemTable(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TSemTableImpl>(aDb, anId); }
std::shared_ptr<IZemisRefBook> OpenRefBook(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TRefBookImpl>(aDb, anId); }
std::shared_ptr<IZemisProject> OpenProject(const TDbPtr& aDb, const std::string& anId) { return std::make_shared<TProjectImpl>(aDb, anId); }

std::shared_ptr<IZemisAreas> NewAreas(const TDbPtr& aDb) { return std::make_shared<TAreasImpl>(aDb); }
std::shared_ptr<IZemisProjects> NewProjects(const TDbPtr& aDb) { return std::make_shared<TProjectsImpl>(aDb); }
std::shared_ptr<IZemisRefBooks> NewRefBooks(const TDbPtr& aDb) { return std::make_shared<TRefBooksImpl>(aDb); }

} // namespace Zemis
