/*
 * Lets a caller edit a semantic database table's definition (its fields and indexes) in memory,
 * store it, and read, insert and delete its rows. A table object owns one shared state, and the
 * field, index and list wrappers it hands out all point at that same state, so changes made
 * through any of them are pending edits of one table. Update() checks the edits, writes them
 * through the database's semantic table store inside a nested transaction, and only then marks
 * them as stored; DropChanges() rereads the stored definition. Row operations act on the stored
 * table, so a new table needs an Update() first. The table list also makes up unused table names.
 */
#include "zemis/db/SemDbTable.h"

#include "plankat/support/Text.h"
#include "zemis/db/FieldValues.h"
#include "zemis/db/SemTableStore.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>

namespace Zemis {

using namespace Plankat;

namespace {

using TDbPtr = std::shared_ptr<TZemisDatabase>;

// Longest physical table name, in bytes.
constexpr size_t cMaxTableName = 128;

using TFieldState = TSemFieldState;
using TIndexState = TSemIndexState;
using TTableState = TSemDbTableState;

// Moves anItem, found by address, to position aPos of the list as it is without the item, clamped
// into range. With three items, aPos 7 puts it last (position 2), and a negative aPos puts it
// first. Throws when the item is no longer in the list, for example after a Delete through another
// wrapper of the same table.
template <class T> void MoveTo(std::vector<std::shared_ptr<T>>& aList, const T* anItem, int aPos)
{
    auto it = std::find_if(aList.begin(), aList.end(), [&](auto& p) { return p.get() == anItem; });
    if (it == aList.end()) throw EZemisHostError("Элемент удалён из списка");
    auto item = *it;
    aList.erase(it);
    size_t pos = std::clamp<size_t>(size_t(std::max(aPos, 0)), 0, aList.size());
    aList.insert(aList.begin() + ptrdiff_t(pos), item);
}


// One field of the table's pending definition. It also holds the table state so that Index() and
// SetIndex() see the current field order.
class TFieldImpl : public IZemisSemDbField {
public:
    TFieldImpl(std::shared_ptr<TTableState> t, std::shared_ptr<TFieldState> f) : FTable(std::move(t)), FField(std::move(f)) {}
    std::string Name() override { return FField->Def.Name; }
    int DataType() override { return FField->Def.DataType; }
    void SetDataType(int v) override
    {
        // Besides the known types, 0 is accepted, the same rule Add() applies.
        if (v != 0 && !IsKnownFieldType(v)) throw EZemisHostError("Неизвестный тип данных поля: " + std::to_string(v));
        FField->Def.DataType = v;
    }
    int DataSize() override { return FField->Def.DataSize; }
    void SetDataSize(int v) override
    {
        if (v < 0) throw EZemisHostError("Размер поля не может быть отрицательным");
        FField->Def.DataSize = v;
    }
    int Flags() override { return FField->Def.Flags; }
    void SetFlags(int v) override { FField->Def.Flags = v; }
    int Precision() override { return FField->Def.Precision; }
    void SetPrecision(int v) override { FField->Def.Precision = v; }
    // The field's position in the table's field list, which SetIndex() and deletions of other
    // fields change.
    int Index() override { return FTable->PositionOf(FField.get()); }
    void SetIndex(int v) override { MoveTo(FTable->Fields, FField.get(), v); }

private:
    std::shared_ptr<TTableState> FTable;
    std::shared_ptr<TFieldState> FField;
};

class TFieldsImpl : public IZemisSemDbFields {
public:
    explicit TFieldsImpl(std::shared_ptr<TTableState> t) : FTable(std::move(t)) {}
    int Count() override { return int(FTable->Fields.size()); }
    ZPtr<IZemisSemDbField> Item(int i) override
    {
        if (i < 0 || size_t(i) >= FTable->Fields.size()) throw EZemisHostError("Поле: индекс " + std::to_string(i) + " вне диапазона");
        return std::make_shared<TFieldImpl>(FTable, FTable->Fields[size_t(i)]);
    }
    ZPtr<IZemisSemDbField> Find(const std::string& aName) override
    {
        for (auto& f : FTable->Fields)
            if (SameTextLatin(f->Def.Name, aName)) return std::make_shared<TFieldImpl>(FTable, f);
        return nullptr;
    }
    ZPtr<IZemisSemDbField> Add(const std::string& aName, int aType, int aSize, int aFlags, int aPrecision) override
    {
        // "_rowid" is refused in any Latin letter case, as is any name that is not an identifier.
        if (!IsIdentifier(aName) || SameTextLatin(aName, "_rowid"))
            throw EZemisHostError("Недопустимое имя поля \"" + aName + "\"");
        if (Find(aName)) throw EZemisHostError("Поле \"" + aName + "\" уже есть в таблице \"" + FTable->Name + "\"");
        if (aType != 0 && !IsKnownFieldType(aType)) throw EZemisHostError("Неизвестный тип данных поля: " + std::to_string(aType));
        if (aSize < 0) throw EZemisHostError("Размер поля не может быть отрицательным");
        // A new field is not yet stored, so deleting it before Update() leaves nothing to drop.
        auto f = std::make_shared<TFieldState>(TFieldState{{aName, aType, aSize, aFlags, aPrecision}, false});
        FTable->Fields.push_back(f);
        return std::make_shared<TFieldImpl>(FTable, f);
    }
    void Delete(int i) override
    {
        if (i < 0 || size_t(i) >= FTable->Fields.size()) throw EZemisHostError("Поле: индекс " + std::to_string(i) + " вне диапазона");
        // Only a field that is already stored is remembered for dropping at the next Update(); an
        // unsaved field just vanishes.
        if (FTable->Fields[size_t(i)]->Stored) FTable->DroppedFields.push_back(FTable->Fields[size_t(i)]->Def.Name);
        FTable->Fields.erase(FTable->Fields.begin() + i);
    }

private:
    std::shared_ptr<TTableState> FTable;
};

class TIndexImpl : public IZemisSemDbIndex {
public:
    explicit TIndexImpl(std::shared_ptr<TIndexState> i) : FIndex(std::move(i)) {}
    std::string Name() override { return FIndex->Name; }
    std::string Fields() override { return FIndex->Fields; }
    int Flags() override { return FIndex->Flags; }

private:
    std::shared_ptr<TIndexState> FIndex;
};

class TIndexesImpl : public IZemisSemDbIndexes {
public:
    explicit TIndexesImpl(std::shared_ptr<TTableState> t) : FTable(std::move(t)) {}
    int Count() override { return int(FTable->Indexes.size()); }
    ZPtr<IZemisSemDbIndex> Item(int i) override
    {
        if (i < 0 || size_t(i) >= FTable->Indexes.size()) throw EZemisHostError("Индекс: номер " + std::to_string(i) + " вне диапазона");
        return std::make_shared<TIndexImpl>(FTable->Indexes[size_t(i)]);
    }
    ZPtr<IZemisSemDbIndex> Add(const std::string& aName, const std::string& aFields, int aFlags) override
    {
        // An empty name is allowed; a given one must be an identifier, and no index may share it
        // under Latin case-insensitive comparison.
        if (!aName.empty() && !IsIdentifier(aName)) throw EZemisHostError("Недопустимое имя индекса \"" + aName + "\"");
        for (auto& i : FTable->Indexes)
            if (SameTextLatin(i->Name, aName)) throw EZemisHostError("Индекс \"" + aName + "\" уже есть в таблице");
        auto names = Split(aFields, ',');
        if (names.empty()) throw EZemisHostError("Индекс без полей");
        std::string joined;
        // The field list is kept trimmed and comma-joined, so " a , b" is stored as "a,b". Whether
        // these fields exist is checked only at Update().
        for (auto& n : names) {
            std::string t = Trim(n);
            if (!IsIdentifier(t)) throw EZemisHostError("Недопустимое имя поля \"" + t + "\" в индексе");
            joined += (joined.empty() ? "" : ",") + t;
        }
        auto ix = std::make_shared<TIndexState>(TIndexState{aName, joined, aFlags});
        FTable->Indexes.push_back(ix);
        // IndexesChanged marks the indexes for rewriting by the store; Update() clears it.
        FTable->IndexesChanged = true;
        return std::make_shared<TIndexImpl>(ix);
    }
    void Delete(int i) override
    {
        if (i < 0 || size_t(i) >= FTable->Indexes.size()) throw EZemisHostError("Индекс: номер " + std::to_string(i) + " вне диапазона");
        FTable->Indexes.erase(FTable->Indexes.begin() + i);
        FTable->IndexesChanged = true;
    }

private:
    std::shared_ptr<TTableState> FTable;
};

class TSemDbTableImpl : public IZemisSemDbTable {
public:
    // An existing table loads its stored definition. Otherwise only the name is set, the stored
    // name stays empty, and row operations refuse until Update().
    TSemDbTableImpl(TDbPtr aDb, const std::string& aName) : FDb(std::move(aDb)), FTable(std::make_shared<TTableState>())
    {
        if (FDb->DbTableExists(aName)) *FTable = FDb->SemTables().Read(aName);
        else FTable->Name = aName;
    }
    std::string TableName() override { return FTable->Name; }
    void SetTableName(const std::string& aValue) override
    {
        std::string v = Trim(aValue);
        if (v.empty() && !FTable->Name.empty()) return; // an empty name keeps the current one
        // A blank name on a table that has no name yet fails this check and throws.
        if (!IsValidTableName(v)) throw EZemisHostError("Недопустимое имя таблицы \"" + aValue + "\"");
        FTable->Name = v;
    }
    ZPtr<IZemisSemDbFields> Fields() override { return std::make_shared<TFieldsImpl>(FTable); }
    ZPtr<IZemisSemDbIndexes> Indexes() override { return std::make_shared<TIndexesImpl>(FTable); }
    void Update() override;
    void DropChanges() override
    {
        // A stored table rereads its definition, discarding field, index and name edits; an
        // unsaved one starts over from a fresh state under its current name.
        if (!FTable->StoredName.empty()) *FTable = FDb->SemTables().Read(FTable->StoredName);
        else *FTable = TTableState{FTable->Name, "", {}, {}, {}, false};
    }
    int64_t RecordCount() override
    {
        RequireStored();
        return FDb->SemTables().RecordCount(FTable->StoredName);
    }
    void DeleteData(const std::string& aCondition, const std::vector<TZemisVariant>& aParams) override;
    void InsertData(const std::string& aFields, const std::string& aValues, const std::vector<TZemisVariant>& aParams) override;

private:
    void RequireStored()
    {
        if (FTable->StoredName.empty()) throw EZemisHostError("Таблица \"" + FTable->Name + "\" ещё не сохранена в базе данных");
    }
    // Fields as stored in the database, not the pending edits, so inserts are matched against the
    // real columns.
    std::vector<TFieldDef> StoredFields() { return FDb->LoadFields(FTable->StoredName); }
    TDbPtr FDb;
    std::shared_ptr<TTableState> FTable;
};

void TSemDbTableImpl::Update()
{
    if (!IsValidTableName(FTable->Name)) throw EZemisHostError("Недопустимое имя таблицы \"" + FTable->Name + "\"");
    // A rename means a name that differs beyond Latin letter case. Only a new or renamed table
    // must not clash with an existing table.
    bool renamed = !FTable->StoredName.empty() && !SameTextLatin(FTable->StoredName, FTable->Name);
    if ((FTable->StoredName.empty() || renamed) && FDb->DbTableExists(FTable->Name))
        throw EZemisHostError("Таблица \"" + FTable->Name + "\" уже есть в базе данных");
    // Every index field must still be among the pending fields, so deleting a field that an index
    // uses makes Update() throw.
    for (auto& i : FTable->Indexes)
        for (auto& n : Split(i->Fields, ','))
            if (std::none_of(FTable->Fields.begin(), FTable->Fields.end(), [&](auto& f) { return SameTextLatin(f->Def.Name, n); }))
                throw EZemisHostError("Поле \"" + n + "\" индекса не найдено в таблице \"" + FTable->Name + "\"");
    // The store write runs in a nested transaction. If it throws, the bookkeeping below is
    // skipped, so the Stored flags and DroppedFields survive for a retry.
    TNestedTransaction tx(*FDb);
    FDb->SemTables().Write(*FTable);
    tx.Commit();
    FDb->SchemaChanged();
    // From here the state matches the database: every field counts as stored, nothing waits to be
    // dropped, and the stored name follows the current name.
    for (auto& f : FTable->Fields) f->Stored = true;
    FTable->DroppedFields.clear();
    FTable->StoredName = FTable->Name;
    FTable->IndexesChanged = false;
}

void TSemDbTableImpl::DeleteData(const std::string& aCondition, const std::vector<TZemisVariant>& aParams)
{
    // Needs a stored table; aCondition and aParams reach the store as given.
    RequireStored();
    FDb->SemTables().DeleteRows(FTable->StoredName, aCondition, aParams);
}

void TSemDbTableImpl::InsertData(const std::string& aFields, const std::string& aValues, const std::vector<TZemisVariant>& aParams)
{
    RequireStored();
    auto fields = StoredFields();
    std::vector<const TFieldDef*> targets;
    // Each listed name is matched against the stored fields in Latin case-insensitive fashion. A
    // name that is unknown, or belongs to a field not yet stored, throws.
    for (auto& n : Split(aFields, ',')) {
        std::string name = Trim(n);
        if (!IsIdentifier(name)) throw EZemisHostError("Недопустимое имя поля \"" + name + "\"");
        auto it = std::find_if(fields.begin(), fields.end(), [&](auto& f) { return SameTextLatin(f.Name, name); });
        if (it == fields.end()) throw EZemisHostError("Поле \"" + name + "\" не найдено в таблице \"" + FTable->Name + "\"");
        targets.push_back(&*it);
    }
    // Values must be a matching list of bare "?" placeholders with one parameter each. Fields "a,
    // b", values "?, ?" and two parameters pass; a literal value throws.
    auto values = Split(aValues, ',');
    if (values.size() != targets.size())
        throw EZemisHostError("Число значений не совпадает с числом полей");
    for (auto& v : values)
        if (Trim(v) != "?") throw EZemisHostError("Значения передаются только параметрами (\"?\")");
    if (aParams.size() != targets.size())
        throw EZemisHostError("Число параметров (" + std::to_string(aParams.size()) + ") не совпадает с числом полей (" +
                              std::to_string(targets.size()) + ")");
    FDb->SemTables().InsertRow(FTable->StoredName, targets, aParams);
}

// Each Item() or Find() builds a new table object with its own state, so edits made through two
// objects for the same table do not see each other.
class TSemDbTablesImpl : public IZemisSemDbTables {
public:
    explicit TSemDbTablesImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    int Count() override { return FDb->SemTables().Count(); }
    ZPtr<IZemisSemDbTable> Item(int i) override
    {
        std::string name;
        if (!FDb->SemTables().NameAt(i, name)) throw EZemisHostError("Таблица: индекс " + std::to_string(i) + " вне диапазона");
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
        // ASCII characters other than letters, digits and '_' become '_', and other bytes are
        // kept, so "My table-2" gives "My_table_2".
        for (char ch : Trim(aName)) {
            unsigned char u = static_cast<unsigned char>(ch);
            base += (u < 0x80 && !std::isalnum(u) && ch != '_') ? '_' : ch;
        }
        if (base.empty()) base = "SemTable";
        // A leading digit gets a '_' in front. A result that is not valid UTF-8 falls back to
        // "SemTable".
        if (std::isdigit(static_cast<unsigned char>(base[0]))) base = "_" + base;
        if (!IsValidUtf8(base)) base = "SemTable";
        // Long names are cut (at a character boundary) so that the name with its number stays valid.
        auto fit = [&](size_t aMax) {
            if (base.size() <= aMax) return base;
            size_t n = aMax;
            while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) --n;
            return base.substr(0, n);
        };
        std::string name = fit(cMaxTableName);
        // Numbers are tried from 1, each appended to the cut base rather than to the previous try:
        // with "Plan" taken this gives "Plan1", then "Plan2". A 128-byte base loses one byte to
        // make room for "1" and two for "10".
        for (int n = 1; Used(name); ++n) {
            std::string number = std::to_string(n);
            name = fit(cMaxTableName - number.size()) + number;
        }
        return name;
    }

private:
    // A name counts as used when the table exists or the store still refers to it.
    bool Used(const std::string& aName)
    {
        return FDb->DbTableExists(aName) || FDb->SemTables().Referenced(aName);
    }
    TDbPtr FDb;
};

} // namespace

bool IsValidTableName(const std::string& aName)
{
    // A name is valid when it is non-empty, at most 128 bytes, valid UTF-8, free of control
    // characters below space, and unchanged by Trim().
    if (aName.empty() || aName.size() > cMaxTableName || !IsValidUtf8(aName)) return false;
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
