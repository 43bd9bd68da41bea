#include "zemis/db/SemDbTable.h"

#include "plankat/support/Text.h"
#include "zemis/db/FieldValues.h"
#include "zemis/db/SqlFragment.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>

namespace Zemis {

using namespace Plankat;

namespace {

using TDbPtr = std::shared_ptr<TZemisDatabase>;

struct TFieldState {
    TFieldDef Def;
    bool Stored = false;
};

struct TIndexState {
    std::string Name, Fields;
    int Flags = 0;
};

struct TTableState {
    std::string Name, StoredName;
    std::vector<std::shared_ptr<TFieldState>> Fields;
    std::vector<std::string> DroppedFields;
    std::vector<std::shared_ptr<TIndexState>> Indexes;
    bool IndexesChanged = false;

    int PositionOf(const TFieldState* f) const
    {
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i].get() == f) return int(i);
        return -1;
    }
};

template <class T> void MoveTo(std::vector<std::shared_ptr<T>>& aList, const T* anItem, int aPos)
{
    auto it = std::find_if(aList.begin(), aList.end(), [&](auto& p) { return p.get() == anItem; });
    if (it == aList.end()) throw EZemisHostError("Элемент удалён из списка");
    auto item = *it;
    aList.erase(it);
    size_t pos = std::clamp<size_t>(size_t(std::max(aPos, 0)), 0, aList.size());
    aList.insert(aList.begin() + ptrdiff_t(pos), item);
}

void LoadTable(TZemisDatabase& aDb, TTableState& t, std::string aName)
{
    t = TTableState();
    t.Name = t.StoredName = aName;
    auto& c = aDb.Conn();
    auto& n = c.Cached("SELECT name FROM db_tables WHERE name = ?");
    n.Bind(1, aName);
    if (n.Step()) t.Name = t.StoredName = n.Text(0);
    n.Reset();
    for (auto& f : aDb.LoadFields(t.Name)) t.Fields.push_back(std::make_shared<TFieldState>(TFieldState{f, true}));
    auto& s = c.Cached("SELECT name, fields, flags FROM db_indexes WHERE table_name = ? ORDER BY ord");
    s.Bind(1, t.Name);
    while (s.Step()) t.Indexes.push_back(std::make_shared<TIndexState>(TIndexState{s.Text(0), s.Text(1), int(s.Int(2))}));
    s.Reset();
}

class TFieldImpl : public IZemisSemDbField {
public:
    TFieldImpl(std::shared_ptr<TTableState> t, std::shared_ptr<TFieldState> f) : T(std::move(t)), F(std::move(f)) {}
    std::string Name() override { return F->Def.Name; }
    int DataType() override { return F->Def.DataType; }
    void SetDataType(int v) override
    {
        if (v != 0 && !IsKnownFieldType(v)) throw EZemisHostError("Неизвестный тип данных поля: " + std::to_string(v));
        F->Def.DataType = v;
    }
    int DataSize() override { return F->Def.DataSize; }
    void SetDataSize(int v) override
    {
        if (v < 0) throw EZemisHostError("Размер поля не может быть отрицательным");
        F->Def.DataSize = v;
    }
    int Flags() override { return F->Def.Flags; }
    void SetFlags(int v) override { F->Def.Flags = v; }
    int Precision() override { return F->Def.Precision; }
    void SetPrecision(int v) override { F->Def.Precision = v; }
    int Index() override { return T->PositionOf(F.get()); }
    void SetIndex(int v) override { MoveTo(T->Fields, F.get(), v); }

private:
    std::shared_ptr<TTableState> T;
    std::shared_ptr<TFieldState> F;
};

class TFieldsImpl : public IZemisSemDbFields {
public:
    explicit TFieldsImpl(std::shared_ptr<TTableState> t) : T(std::move(t)) {}
    int Count() override { return int(T->Fields.size()); }
    ZPtr<IZemisSemDbField> Item(int i) override
    {
        if (i < 0 || size_t(i) >= T->Fields.size()) throw EZemisHostError("Поле: индекс " + std::to_string(i) + " вне диапазона");
        return std::make_shared<TFieldImpl>(T, T->Fields[size_t(i)]);
    }
    ZPtr<IZemisSemDbField> Find(const std::string& aName) override
    {
        for (auto& f : T->Fields)
            if (SameTextLatin(f->Def.Name, aName)) return std::make_shared<TFieldImpl>(T, f);
        return nullptr;
    }
    ZPtr<IZemisSemDbField> Add(const std::string& aName, int aType, int aSize, int aFlags, int aPrecision) override
    {
        if (!IsIdentifier(aName) || SameTextLatin(aName, "_rowid"))
            throw EZemisHostError("Недопустимое имя поля \"" + aName + "\"");
        if (Find(aName)) throw EZemisHostError("Поле \"" + aName + "\" уже есть в таблице \"" + T->Name + "\"");
        if (aType != 0 && !IsKnownFieldType(aType)) throw EZemisHostError("Неизвестный тип данных поля: " + std::to_string(aType));
        if (aSize < 0) throw EZemisHostError("Размер поля не может быть отрицательным");
        auto f = std::make_shared<TFieldState>(TFieldState{{aName, aType, aSize, aFlags, aPrecision}, false});
        T->Fields.push_back(f);
        return std::make_shared<TFieldImpl>(T, f);
    }
    void Delete(int i) override
    {
        if (i < 0 || size_t(i) >= T->Fields.size()) throw EZemisHostError("Поле: индекс " + std::to_string(i) + " вне диапазона");
        if (T->Fields[size_t(i)]->Stored) T->DroppedFields.push_back(T->Fields[size_t(i)]->Def.Name);
        T->Fields.erase(T->Fields.begin() + i);
    }

private:
    std::shared_ptr<TTableState> T;
};

class TIndexImpl : public IZemisSemDbIndex {
public:
    explicit TIndexImpl(std::shared_ptr<TIndexState> i) : I(std::move(i)) {}
    std::string Name() override { return I->Name; }
    std::string Fields() override { return I->Fields; }
    int Flags() override { return I->Flags; }

private:
    std::shared_ptr<TIndexState> I;
};

class TIndexesImpl : public IZemisSemDbIndexes {
public:
    explicit TIndexesImpl(std::shared_ptr<TTableState> t) : T(std::move(t)) {}
    int Count() override { return int(T->Indexes.size()); }
    ZPtr<IZemisSemDbIndex> Item(int i) override
    {
        if (i < 0 || size_t(i) >= T->Indexes.size()) throw EZemisHostError("Индекс: номер " + std::to_string(i) + " вне диапазона");
        return std::make_shared<TIndexImpl>(T->Indexes[size_t(i)]);
    }
    ZPtr<IZemisSemDbIndex> Add(const std::string& aName, const std::string& aFields, int aFlags) override
    {
        if (!aName.empty() && !IsIdentifier(aName)) throw EZemisHostError("Недопустимое имя индекса \"" + aName + "\"");
        for (auto& i : T->Indexes)
            if (SameTextLatin(i->Name, aName)) throw EZemisHostError("Индекс \"" + aName + "\" уже есть в таблице");
        auto names = Split(aFields, ',');
        if (names.empty()) throw EZemisHostError("Индекс без полей");
        std::string joined;
        for (auto& n : names) {
            std::string t = Trim(n);
            if (!IsIdentifier(t)) throw EZemisHostError("Недопустимое имя поля \"" + t + "\" в индексе");
            joined += (joined.empty() ? "" : ",") + t;
        }
        auto ix = std::make_shared<TIndexState>(TIndexState{aName, joined, aFlags});
        T->Indexes.push_back(ix);
        T->IndexesChanged = true;
        return std::make_shared<TIndexImpl>(ix);
    }
    void Delete(int i) override
    {
        if (i < 0 || size_t(i) >= T->Indexes.size()) throw EZemisHostError("Индекс: номер " + std::to_string(i) + " вне диапазона");
        T->Indexes.erase(T->Indexes.begin() + i);
        T->IndexesChanged = true;
    }

private:
    std::shared_ptr<TTableState> T;
};

class TSemDbTableImpl : public IZemisSemDbTable {
public:
    TSemDbTableImpl(TDbPtr aDb, const std::string& aName) : FDb(std::move(aDb)), T(std::make_shared<TTableState>())
    {
        if (FDb->DbTableExists(aName)) LoadTable(*FDb, *T, aName);
        else T->Name = aName;
    }
    std::string TableName() override { return T->Name; }
    void SetTableName(const std::string& aValue) override
    {
        std::string v = Trim(aValue);
        if (v.empty() && !T->Name.empty()) return; // an empty name keeps the current one
        if (!IsValidTableName(v)) throw EZemisHostError("Недопустимое имя таблицы \"" + aValue + "\"");
        T->Name = v;
    }
    ZPtr<IZemisSemDbFields> Fields() override { return std::make_shared<TFieldsImpl>(T); }
    ZPtr<IZemisSemDbIndexes> Indexes() override { return std::make_shared<TIndexesImpl>(T); }
    void Update() override;
    void DropChanges() override
    {
        if (!T->StoredName.empty()) LoadTable(*FDb, *T, T->StoredName);
        else *T = TTableState{T->Name, "", {}, {}, {}, false};
    }
    int64_t RecordCount() override
    {
        RequireStored();
        auto& s = FDb->Conn().Cached("SELECT COUNT(*) FROM " + TZemisDatabase::SqlTableName(T->StoredName));
        s.Step();
        int64_t r = s.Int(0);
        s.Reset();
        return r;
    }
    void DeleteData(const std::string& aCondition, const std::vector<TZemisVariant>& aParams) override;
    void InsertData(const std::string& aFields, const std::string& aValues, const std::vector<TZemisVariant>& aParams) override;

private:
    void RequireStored()
    {
        if (T->StoredName.empty()) throw EZemisHostError("Таблица \"" + T->Name + "\" ещё не сохранена в базе данных");
    }
    std::vector<TFieldDef> StoredFields() { return FDb->LoadFields(T->StoredName); }
    TDbPtr FDb;
    std::shared_ptr<TTableState> T;
};

void TSemDbTableImpl::Update()
{
    auto& c = FDb->Conn();
    if (!IsValidTableName(T->Name)) throw EZemisHostError("Недопустимое имя таблицы \"" + T->Name + "\"");
    bool renamed = !T->StoredName.empty() && !SameTextLatin(T->StoredName, T->Name);
    if ((T->StoredName.empty() || renamed) && FDb->DbTableExists(T->Name))
        throw EZemisHostError("Таблица \"" + T->Name + "\" уже есть в базе данных");
    for (auto& i : T->Indexes)
        for (auto& n : Split(i->Fields, ','))
            if (std::none_of(T->Fields.begin(), T->Fields.end(), [&](auto& f) { return SameTextLatin(f->Def.Name, n); }))
                throw EZemisHostError("Поле \"" + n + "\" индекса не найдено в таблице \"" + T->Name + "\"");
    std::string sqlName = TZemisDatabase::SqlTableName(T->Name);
    TNestedTransaction tx(*FDb);
    // Indexes are dropped first and created again after the columns are in place.
    auto& oldIx = c.Cached("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND name LIKE 'ix$%'");
    oldIx.Bind(1, "sem$" + UpperCaseLatin(T->StoredName.empty() ? T->Name : T->StoredName));
    std::vector<std::string> drop;
    while (oldIx.Step()) drop.push_back(oldIx.Text(0));
    oldIx.Reset();
    for (auto& d : drop) c.Exec("DROP INDEX " + QuoteIdent(d));
    if (T->StoredName.empty()) {
        std::string sql = "CREATE TABLE " + sqlName + "(\"_rowid\" INTEGER PRIMARY KEY";
        for (auto& f : T->Fields) sql += ", " + QuoteIdent(f->Def.Name) + " " + SqlColumnType(f->Def.DataType);
        c.Exec(sql + ")");
        c.Cached("INSERT INTO db_tables(name) VALUES(?)").Bind(1, T->Name).Exec();
    } else {
        if (renamed) {
            c.Exec("ALTER TABLE " + TZemisDatabase::SqlTableName(T->StoredName) + " RENAME TO " + sqlName);
            c.Cached("UPDATE db_tables SET name = ? WHERE name = ?").Bind(1, T->Name).Bind(2, T->StoredName).Exec();
            c.Cached("UPDATE sem_tables SET db_table = ? WHERE db_table = ? COLLATE NOCASE").Bind(1, T->Name).Bind(2, T->StoredName).Exec();
            c.Cached("UPDATE refbooks SET db_table = ? WHERE db_table = ? COLLATE NOCASE").Bind(1, T->Name).Bind(2, T->StoredName).Exec();
        } else if (T->StoredName != T->Name) {
            c.Cached("UPDATE db_tables SET name = ? WHERE name = ?").Bind(1, T->Name).Bind(2, T->StoredName).Exec();
        }
        for (auto& d : T->DroppedFields) c.Exec("ALTER TABLE " + sqlName + " DROP COLUMN " + QuoteIdent(d));
        for (auto& f : T->Fields)
            if (!f->Stored)
                c.Exec("ALTER TABLE " + sqlName + " ADD COLUMN " + QuoteIdent(f->Def.Name) + " " + SqlColumnType(f->Def.DataType));
    }
    c.Cached("DELETE FROM db_fields WHERE table_name = ?").Bind(1, T->Name).Exec();
    int ord = 0;
    for (auto& f : T->Fields)
        c.Cached("INSERT INTO db_fields(table_name, ord, name, data_type, data_size, flags, precision) VALUES(?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, T->Name).Bind(2, ord++).Bind(3, f->Def.Name).Bind(4, f->Def.DataType).Bind(5, f->Def.DataSize)
            .Bind(6, f->Def.Flags).Bind(7, f->Def.Precision).Exec();
    c.Cached("DELETE FROM db_indexes WHERE table_name = ?").Bind(1, T->Name).Exec();
    ord = 0;
    for (auto& i : T->Indexes) {
        std::string cols;
        for (auto& n : Split(i->Fields, ',')) cols += (cols.empty() ? "" : ", ") + QuoteIdent(Trim(n));
        std::string name = "ix$" + UpperCaseLatin(T->Name) + "$" + (i->Name.empty() ? std::to_string(ord) : i->Name);
        bool unique = (i->Flags & 3) != 0;
        c.Exec(std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + QuoteIdent(name) + " ON " + sqlName + "(" + cols + ")");
        c.Cached("INSERT INTO db_indexes(table_name, ord, name, fields, flags) VALUES(?, ?, ?, ?, ?)")
            .Bind(1, T->Name).Bind(2, ord++).Bind(3, i->Name).Bind(4, i->Fields).Bind(5, i->Flags).Exec();
    }
    tx.Commit();
    FDb->SchemaChanged();
    for (auto& f : T->Fields) f->Stored = true;
    T->DroppedFields.clear();
    T->StoredName = T->Name;
    T->IndexesChanged = false;
}

void TSemDbTableImpl::DeleteData(const std::string& aCondition, const std::vector<TZemisVariant>& aParams)
{
    RequireStored();
    auto fields = StoredFields();
    std::string where = RebuildCondition(aCondition, fields, aParams.size());
    std::string sql = "DELETE FROM " + TZemisDatabase::SqlTableName(T->StoredName) + (where.empty() ? "" : " WHERE " + where);
    TSqliteStatement s(FDb->Conn(), sql);
    for (size_t i = 0; i < aParams.size(); ++i) s.BindVariant(int(i + 1), aParams[i]);
    s.Exec();
}

void TSemDbTableImpl::InsertData(const std::string& aFields, const std::string& aValues, const std::vector<TZemisVariant>& aParams)
{
    RequireStored();
    auto fields = StoredFields();
    std::vector<const TFieldDef*> targets;
    for (auto& n : Split(aFields, ',')) {
        std::string name = Trim(n);
        if (!IsIdentifier(name)) throw EZemisHostError("Недопустимое имя поля \"" + name + "\"");
        auto it = std::find_if(fields.begin(), fields.end(), [&](auto& f) { return SameTextLatin(f.Name, name); });
        if (it == fields.end()) throw EZemisHostError("Поле \"" + name + "\" не найдено в таблице \"" + T->Name + "\"");
        targets.push_back(&*it);
    }
    auto values = Split(aValues, ',');
    if (values.size() != targets.size())
        throw EZemisHostError("Число значений не совпадает с числом полей");
    for (auto& v : values)
        if (Trim(v) != "?") throw EZemisHostError("Значения передаются только параметрами (\"?\")");
    if (aParams.size() != targets.size())
        throw EZemisHostError("Число параметров (" + std::to_string(aParams.size()) + ") не совпадает с числом полей (" +
                              std::to_string(targets.size()) + ")");
    std::string cols, marks;
    for (auto f : targets) {
        cols += (cols.empty() ? "" : ", ") + QuoteIdent(f->Name);
        marks += marks.empty() ? "?" : ", ?";
    }
    auto& s = FDb->Conn().Cached("INSERT INTO " + TZemisDatabase::SqlTableName(T->StoredName) + "(" + cols + ") VALUES(" + marks + ")");
    for (size_t i = 0; i < targets.size(); ++i) s.BindVariant(int(i + 1), ConvertForField(aParams[i], *targets[i]));
    s.Exec();
}

class TSemDbTablesImpl : public IZemisSemDbTables {
public:
    explicit TSemDbTablesImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    int Count() override
    {
        auto& s = FDb->Conn().Cached("SELECT COUNT(*) FROM db_tables");
        s.Step();
        int r = int(s.Int(0));
        s.Reset();
        return r;
    }
    ZPtr<IZemisSemDbTable> Item(int i) override
    {
        auto& s = FDb->Conn().Cached("SELECT name FROM db_tables ORDER BY name LIMIT 1 OFFSET ?");
        s.Bind(1, int64_t(i));
        if (i < 0 || !s.Step()) {
            s.Reset();
            throw EZemisHostError("Таблица: индекс " + std::to_string(i) + " вне диапазона");
        }
        std::string name = s.Text(0);
        s.Reset();
        return std::make_shared<TSemDbTableImpl>(FDb, name);
    }
    ZPtr<IZemisSemDbTable> Find(const std::string& aName) override
    {
        if (!FDb->DbTableExists(aName)) return nullptr;
        return std::make_shared<TSemDbTableImpl>(FDb, aName);
    }
    std::string MakeUniqueTableName(const std::string& aName) override
    {
        std::string base;
        for (char ch : Trim(aName)) {
            unsigned char u = static_cast<unsigned char>(ch);
            base += (u < 0x80 && !std::isalnum(u) && ch != '_') ? '_' : ch;
        }
        if (base.empty()) base = "SemTable";
        if (std::isdigit(static_cast<unsigned char>(base[0]))) base = "_" + base;
        if (!IsValidUtf8(base)) base = "SemTable";
        std::string name = base;
        for (int n = 1; Used(name); ++n) name = base + std::to_string(n);
        return name;
    }

private:
    bool Used(const std::string& aName)
    {
        if (FDb->DbTableExists(aName)) return true;
        auto& s = FDb->Conn().Cached("SELECT 1 FROM sem_tables WHERE db_table = ?1 COLLATE NOCASE UNION ALL "
                                     "SELECT 1 FROM refbooks WHERE db_table = ?1 COLLATE NOCASE");
        s.Bind(1, aName);
        bool r = s.Step();
        s.Reset();
        return r;
    }
    TDbPtr FDb;
};

} // namespace

bool IsValidTableName(const std::string& aName)
{
    if (aName.empty() || aName.size() > 128 || !IsValidUtf8(aName)) return false;
    for (char c : aName)
        if (static_cast<unsigned char>(c) < ' ') return false;
    return Trim(aName) == aName;
}

std::shared_ptr<IZemisSemDbTable> OpenSemDbTable(const std::shared_ptr<TZemisDatabase>& aDb, const std::string& aTableName)
{
    return std::make_shared<TSemDbTableImpl>(aDb, aTableName);
}

std::shared_ptr<IZemisSemDbTables> NewSemDbTables(const std::shared_ptr<TZemisDatabase>& aDb)
{
    return std::make_shared<TSemDbTablesImpl>(aDb);
}

} // namespace Zemis
