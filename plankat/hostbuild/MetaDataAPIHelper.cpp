/*
 * Finds or creates host maps, layers, styles, semantic tables and reference books in the active
 * database, and keeps the physical tables and field infos of tables and books in line with a
 * TZemisTableDef. Lookups go by the identifier made local through the API helper, except semantic
 * tables, which are matched by caption within the layer. New objects are named and saved at once.
 * The anonymous-namespace helpers create or reconcile fields, indexes and infos, and the callers
 * then save the physical table before the object that owns it.
 */
#include "plankat/hostbuild/MetaDataAPIHelper.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {

// The primary flag is the only field flag passed on; 1 marks a primary field.
int FieldFlags(const TZemisTableFieldDef& aField) { return aField.Primary ? 1 : 0; }

std::string JoinNames(const std::vector<std::string>& aNames)
{
    std::string r;
    // Joins with commas and no spaces: {"A","B"} gives "A,B", and an empty list gives an empty
    // string.
    for (const auto& n : aNames)
        r += (r.empty() ? "" : ",") + n;
    return r;
}

void AddField(IZemisSemDbFields& aFields, const TZemisTableFieldDef& aField)
{
    aFields.Add(aField.Name, aField.DataType, aField.DataTypeSize, FieldFlags(aField), 0);
}

// A new physical table: the described fields it lacks and one primary index over the primary fields.
void CreateDbTable(IZemisSemDbTable& aTable, const std::string& aTableName, const TZemisTableDef& aDef)
{
    aTable.SetTableName(aTableName);
    auto fields = aTable.Fields();
    std::vector<std::string> primary;
    for (const auto& f : aDef.Fields) {
        // Fields the table already has are left untouched here but still count toward the primary
        // index.
        if (!fields->Find(f.Name))
            AddField(*fields, f);
        if (f.Primary)
            primary.push_back(f.Name);
    }
    if (!primary.empty())
        aTable.Indexes()->Add("", JoinNames(primary), 1);
}

// The described fields get their types, sizes and flags (missing ones are added) and follow, in
// description order, the fields before the first described one.
void UpdateDbTable(IZemisSemDbTable& aTable, const TZemisTableDef& aDef)
{
    auto fields = aTable.Fields();
    for (const auto& f : aDef.Fields) {
        if (auto field = fields->Find(f.Name)) {
            field->SetDataType(f.DataType);
            field->SetDataSize(f.DataTypeSize);
            field->SetFlags(FieldFlags(f));
            // The precision is reset to 0 for every described field that already exists.
            field->SetPrecision(0);
        } else
            AddField(*fields, f);
    }
    // Finds the position of the first existing field that is described, and the described fields
    // are then numbered on from there. For example, fields X, B, Y, A with the description A, B
    // give base 1, so A gets index 1 and B gets index 2.
    int base = -1;
    for (int i = 0, n = fields->Count(); i < n && base < 0; ++i) {
        std::string name = fields->Item(i)->Name();
        for (const auto& f : aDef.Fields)
            if (SameTextLatin(f.Name, name)) {
                base = i;
                break;
            }
    }
    // Only reached with an empty description, since every described field exists by this point.
    if (base < 0)
        return;
    int index = base;
    for (const auto& f : aDef.Fields)
        fields->Find(f.Name)->SetIndex(index++);
}

void AddFieldInfo(IZemisSemFieldInfos& anInfos, const TZemisTableFieldDef& aField)
{
    anInfos.Add(aField.Name, aField.Caption, aField.RefBookId, aField.RefBookKeyField, JoinNames(aField.RefBookDisplayFields));
}

// The described infos get their captions and book references (missing ones are added) and follow,
// in description order, a leading "ID" or "SIMID" info.
void UpdateFieldInfos(IZemisSemFieldInfos& anInfos, const TZemisTableDef& aDef)
{
    for (const auto& f : aDef.Fields) {
        if (auto info = anInfos.FindByFieldName(f.Name)) {
            info->SetCaption(f.Caption);
            info->SetRefBookID(f.RefBookId);
            info->SetRefBookKeyField(f.RefBookKeyField);
            info->SetRefBookDisplayFields(JoinNames(f.RefBookDisplayFields));
        } else
            AddFieldInfo(anInfos, f);
    }
    // Infos are numbered from 0, or from 1 when the first info is an ID or SIMID key, which then
    // keeps its first position.
    int index = 0;
    if (anInfos.Count() > 0) {
        std::string first = anInfos.Item(0)->FieldName();
        if (SameTextLatin(first, "ID") || SameTextLatin(first, "SIMID"))
            index = 1;
    }
    for (const auto& f : aDef.Fields)
        anInfos.FindByFieldName(f.Name)->SetIndex(index++);
}

// Host objects arrive as IZemisUnknown; a failed cast raises EIntfCastError instead of yielding
// null.
template <class T> ZPtr<T> As(const ZPtr<IZemisUnknown>& anObject)
{
    auto r = std::dynamic_pointer_cast<T>(anObject);
    if (!r)
        throw EIntfCastError();
    return r;
}

} // namespace

void MapClassifierDataType(const std::string& aDataType, int& aHostType, int& aSize)
{
    struct TRow {
        const char* Word;
        int Type, Size;
    };
    // Text types get fixed sizes (UUID 36, string 256), while numeric types have size 0.
    static const TRow kRows[] = {{"UUID", zftString, 36}, {"string", zftString, 256}, {"integer", zftInteger, 0}, {"double", zftFloat, 0}};
    for (const auto& r : kRows)
        if (SameTextLatin(aDataType, r.Word)) {
            aHostType = r.Type;
            aSize = r.Size;
            return;
        }
    aHostType = zftUnknown;
    aSize = 0;
}

ZPtr<IZemisDb> TZemisMetaDataAPIHelper::Db() const { return FApiHelper->ActiveDb(); }

std::string TZemisMetaDataAPIHelper::LocalId(const std::string& anId) const { return FApiHelper->ToLocalId(anId); }

ZPtr<IZemisVectorMap> TZemisMetaDataAPIHelper::GetOrAddVectorMap(const std::string& anOwnerId, const TZemisMetaObjectDef& aDef)
{
    auto db = Db();
    std::string id = LocalId(aDef.Id);
    // An empty or unknown id leads to a new object; an existing one is returned without being
    // renamed.
    if (!id.empty() && db->MapExists(id))
        return As<IZemisVectorMap>(db->MapFromID(id));
    // The owner id names an area, and the new map is saved before it is returned.
    auto map = db->AreaFromID(LocalId(anOwnerId))->Maps()->AddVectorMap();
    map->SetName(aDef.Caption);
    map->Update();
    return map;
}

ZPtr<IZemisLayer> TZemisMetaDataAPIHelper::GetOrAddLayer(const std::string& anOwnerId, const TZemisMetaObjectDef& aDef)
{
    auto db = Db();
    std::string id = LocalId(aDef.Id);
    if (!id.empty() && db->LayerExists(id))
        return db->LayerFromID(id);
    // The owner must be a vector map; any other kind of map raises EIntfCastError.
    auto layer = As<IZemisVectorMap>(db->MapFromID(LocalId(anOwnerId)))->Layers()->Add();
    layer->SetName(aDef.Caption);
    layer->Update();
    return layer;
}

ZPtr<IZemisStyle> TZemisMetaDataAPIHelper::GetOrAddStyle(const std::string& anOwnerId, const TZemisMetaObjectDef& aDef)
{
    auto db = Db();
    std::string id = LocalId(aDef.Id);
    if (!id.empty() && db->StyleExists(id))
        return db->StyleFromID(id);
    auto style = db->LayerFromID(LocalId(anOwnerId))->Styles()->Add();
    style->SetName(aDef.Caption);
    style->Update();
    return style;
}

ZPtr<IZemisSemTable> TZemisMetaDataAPIHelper::GetOrAddSemTable(const std::string& aLayerId, const TZemisTableDef& aDef,
                                                              bool anUpdateTableDef)
{
    auto db = Db();
    auto layer = db->LayerFromID(LocalId(aLayerId));
    auto tables = layer->SemTables();
    for (int i = 0, n = tables->Count(); i < n; ++i) {
        auto table = tables->Item(i);
        // Tables are matched by caption and the first match wins; aDef.Id plays no part.
        if (!SameTextLatin(table->Name(), aDef.Caption))
            continue;
        if (anUpdateTableDef) {
            auto dbTable = table->SemDbTable();
            UpdateDbTable(*dbTable, aDef);
            UpdateFieldInfos(*table->FieldInfos(), aDef);
            // The physical table is saved before the semantic table that refers to it; creation
            // and GetOrAddRefBook keep the same order.
            dbTable->Update();
            table->Update();
        }
        return table;
    }
    // The name falls back to the trimmed layer name, then to "SemTable", and is then made unique
    // among the database's physical tables.
    std::string name = Trim(aDef.Name);
    if (name.empty())
        name = Trim(layer->Name());
    if (name.empty())
        name = "SemTable";
    name = db->SemDbTables()->MakeUniqueTableName(name);
    auto table = tables->Add();
    table->SetName(aDef.Caption);
    table->SetLinkType(0);
    table->SetSemDbTableName(name);
    auto dbTable = table->SemDbTable();
    // The physical table takes the name chosen above, which no other table uses.
    CreateDbTable(*dbTable, name, aDef);
    auto infos = table->FieldInfos();
    for (const auto& f : aDef.Fields)
        AddFieldInfo(*infos, f);
    dbTable->Update();
    table->Update();
    return table;
}

ZPtr<IZemisRefBook> TZemisMetaDataAPIHelper::GetOrAddRefBook(const TZemisTableDef& aDef, bool anUpdateTableDef)
{
    auto db = Db();
    std::string id = LocalId(aDef.Id);
    if (!id.empty() && db->RefBookExists(id)) {
        auto book = db->RefBookFromID(id);
        if (anUpdateTableDef) {
            auto dbTable = book->SemDbTable();
            UpdateDbTable(*dbTable, aDef);
            dbTable->Update();
            book->Update();
        }
        return book;
    }
    auto book = db->RefBooks()->Add();
    book->SetName(aDef.Caption);
    // Unlike a semantic table, a new book's physical table takes aDef.Name as given, neither
    // trimmed nor made unique.
    book->SetSemDbTableName(aDef.Name);
    auto dbTable = book->SemDbTable();
    CreateDbTable(*dbTable, aDef.Name, aDef);
    dbTable->Update();
    book->Update();
    return book;
}

void TZemisMetaDataAPIHelper::ClearAllMapsFor(const std::string& anOwnerId)
{
    auto maps = Db()->AreaFromID(LocalId(anOwnerId))->Maps();
    // Deleting from the end keeps the remaining indexes valid while the count shrinks.
    for (int i = maps->Count() - 1; i >= 0; --i)
        maps->Delete(i);
}

void TZemisMetaDataAPIHelper::ClearAllRefBooks()
{
    auto books = Db()->RefBooks();
    for (int i = books->Count() - 1; i >= 0; --i)
        books->Delete(i);
}

} // namespace Plankat
