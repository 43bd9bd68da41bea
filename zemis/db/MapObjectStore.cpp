/*
 * Keeps the map objects with the database's own numbers as shared TObjectState records, and writes
 * their edits back in one transaction. Get, Add and ReadBlock hand out states. FPending holds
 * strong references to edited and new objects, FDeleted holds the numbers to delete with their
 * layer and version read, and FCache holds weak references, so every holder of a number shares one
 * state while it is in use. Geometry and semantic rows are read lazily: block reads keep the
 * geometry as its stored blob and the semantic rows packed until they are edited. UpdateChanges
 * writes deletions, then pending objects, commits, and only after that clears their flags;
 * DropChanges discards the edits instead.
 */
#include "zemis/db/MapObjectStore.h"

#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "zemis/db/FieldValues.h"
#include "zemis/db/PackedRow.h"
#include "zemis/db/DbConnection.h"
#include "zemis/db/Ewkb.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>

namespace Zemis {

using Plankat::EZemisHostError;
using Plankat::TZemisVariant;

namespace {

// The value of field anIndex of a row, packed or not.
TZemisVariant RowValue(const TSemRow& aRow, size_t anIndex)
{
    // A packed row keeps values in their stored form, so each read converts just one field through
    // FromStored, using the definition from the row's own layout; a packed row is never converted
    // whole only to be read.
    if (!aRow.IsPacked) return aRow.Values[anIndex];
    return FromStored(PackedValue(aRow.Packed, anIndex), (*aRow.Layout)[anIndex]);
}

// Turns a packed row into one with Values, before the row is changed.
void Unpack(TSemRow& aRow)
{
    if (!aRow.IsPacked) return;
    size_t n = aRow.Layout->size();
    std::vector<TZemisVariant> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i) values.push_back(RowValue(aRow, i));
    aRow.Values = std::move(values);
    aRow.IsPacked = false;
    aRow.Packed = std::string();
}

// Brings a row to the table's current structure (fields matched by name).
void Adapt(TSemRow& aRow, const TSemTableSchema& aTable)
{
    // The same Layout pointer means the row already matches. Otherwise values move by field name.
    // Example: a row laid out as [A, B], adapted to fields [B, C], becomes [old B, null]; B keeps
    // its dirty flag, and A is dropped with its value.
    if (aRow.Layout == aTable.Layout) return;
    Unpack(aRow);
    size_t n = aTable.Fields.size();
    std::vector<TZemisVariant> values(n);
    std::string dirty(n, '\0');
    // A row never laid out (null Layout) becomes all nulls with no dirty fields.
    if (aRow.Layout)
        for (size_t i = 0; i < aRow.Layout->size() && i < aRow.Values.size(); ++i) {
            int k = aTable.FindField((*aRow.Layout)[i].Name);
            if (k < 0) continue;
            values[size_t(k)] = std::move(aRow.Values[i]);
            dirty[size_t(k)] = aRow.Dirty[i];
        }
    aRow.Values = std::move(values);
    aRow.Dirty = std::move(dirty);
    aRow.Layout = aTable.Layout;
}

// Comma-separated bind markers: Placeholders(3) gives "?, ?, ?" and Placeholders(0) gives an empty
// string.
std::string Placeholders(size_t n)
{
    std::string r;
    for (size_t i = 0; i < n; ++i) r += i ? ", ?" : "?";
    return r;
}

} // namespace

// FSql holds the dialect's object statements and flags (versions, bounds in the objects rows,
// PostGIS column), taken once here and used by every read and write below.
TMapObjectStore::TMapObjectStore(TZemisDatabase& aDb) : FDb(aDb), FSql(aDb.Dialect().ObjectSql()) {}

bool TMapObjectStore::Exists(const std::string& anId)
{
    int64_t num = 0;
    // Ids that are not the database's own, and numbers deleted but not yet written, count as
    // absent. Pending states and live cached states answer without a query.
    if (!FDb.OwnNumber(anId, num) || FDeleted.count(num)) return false;
    if (FPending.count(num)) return true;
    if (auto it = FCache.find(num); it != FCache.end() && !it->second.expired()) return true;
    // For anything else, only the stored row decides, for example an object dropped from the cache
    // once nobody held it.
    auto& s = FDb.Conn().Cached("SELECT 1 FROM objects WHERE num = ?");
    s.Bind(1, num);
    bool r = s.Step();
    s.Reset();
    return r;
}

std::shared_ptr<TObjectState> TMapObjectStore::Load(int64_t aNum)
{
    // Columns of FSql.Row as read here: layer id at 0, bounds at 1 to 4 (a null at 1 means no
    // bounds), and the version at 5 where objects carry versions. Geometry is left to
    // LoadGeometry.
    auto& s = FDb.Conn().Cached(FSql.Row);
    s.Bind(1, aNum);
    if (!s.Step()) {
        s.Reset();
        return nullptr;
    }
    auto st = std::make_shared<TObjectState>();
    st->Num = aNum;
    st->Id = TZemisDatabase::MakeLocalId(FDb.OwnPrefix(), aNum);
    st->LayerId = s.Text(0);
    if (!s.IsNull(1)) {
        st->StoredBounds.Add(s.Float(1), s.Float(2));
        st->StoredBounds.Add(s.Float(3), s.Float(4));
    }
    if (FSql.Versioned) st->Version = s.Int(5);
    s.Reset();
    return st;
}

std::shared_ptr<TObjectState> TMapObjectStore::Get(const std::string& anId)
{
    int64_t num = 0;
    // The lookup order matters. A pending state is the edited one, and a cached state is still
    // held by someone. Only otherwise is the row loaded and remembered, so two callers asking for
    // the same id get the same state.
    if (FDb.OwnNumber(anId, num) && !FDeleted.count(num)) {
        if (auto it = FPending.find(num); it != FPending.end()) return it->second;
        if (auto it = FCache.find(num); it != FCache.end())
            if (auto st = it->second.lock()) return st;
        if (auto st = Load(num)) {
            Remember(st);
            return st;
        }
    }
    // Foreign ids, deleted objects and numbers with no stored row all end here.
    throw EZemisHostError("Объект с идентификатором \"" + anId + "\" не найден в базе данных");
}

std::shared_ptr<TObjectState> TMapObjectStore::Add(const std::string& aLayerId)
{
    // Layer ids are kept in Latin upper case, the form that is checked against layers and stored
    // with the object.
    std::string layer = Plankat::UpperCaseLatin(aLayerId);
    if (!FDb.RowExistsCached("layers", layer)) TZemisDatabase::NotFound("Слой", aLayerId);
    auto st = std::make_shared<TObjectState>();
    // A new object has no stored geometry, so it counts as loaded. Marking it modified with
    // aGeometry true puts it in FPending and makes WriteObject insert its geometry row.
    st->Num = FDb.NewNumber();
    st->Id = TZemisDatabase::MakeLocalId(FDb.OwnPrefix(), st->Num);
    st->LayerId = layer;
    st->IsNew = true;
    st->GeometryLoaded = true;
    MarkModified(st, true);
    return st;
}

void TMapObjectStore::Delete(const std::string& anId)
{
    // Get throws for unknown or already deleted ids. A new object was never stored, so it only
    // leaves FPending. A stored one is recorded with its layer (to clear its semantic tables) and
    // the version read (for the conflict check) until UpdateChanges. Gone makes later MarkModified
    // calls throw.
    auto st = Get(anId);
    FPending.erase(st->Num);
    FCache.erase(st->Num);
    if (!st->IsNew) FDeleted[st->Num] = {st->LayerId, st->Version};
    st->Modified = false;
    st->Gone = true;
}

void TMapObjectStore::MarkModified(const std::shared_ptr<TObjectState>& aState, bool aGeometry)
{
    if (aState->Gone) throw EZemisHostError("Объект \"" + aState->Id + "\" удалён");
    if (aGeometry) aState->GeometryDirty = true;
    // A modified object is pending already (every vertex of a new shape comes here).
    if (aState->Modified) return;
    aState->Modified = true;
    // FPending keeps the state alive with a strong reference until it is written or dropped, even
    // if every caller lets it go.
    FPending[aState->Num] = aState;
}

void TMapObjectStore::LoadGeometry(TObjectState& aState)
{
    if (aState.GeometryLoaded) return;
    // Geometry kept from a block read is decoded from the kept blob, and the blob is freed.
    // Otherwise the blob is fetched by number; a missing row decodes from an empty blob.
    if (aState.HasStoredGeometry) {
        aState.Shapes = DecodeShapes(aState.StoredGeometry);
        aState.HasStoredGeometry = false;
        aState.StoredGeometry = std::string();
    } else {
        auto& s = FDb.Conn().Cached("SELECT geometry FROM objects WHERE num = ?");
        s.Bind(1, aState.Num);
        std::string blob = s.Step() ? s.Blob(0) : std::string();
        s.Reset();
        aState.Shapes = DecodeShapes(blob);
    }
    aState.GeometryLoaded = true;
    // The decoded shapes and all their parts, in shape order, are recorded once, so wrappers
    // handed out before decoding can find theirs.
    if (aState.InPlaceWrappers) {
        aState.DecodedShapes = aState.Shapes;
        aState.DecodedParts.clear();
        for (auto& sh : aState.Shapes) aState.DecodedParts.insert(aState.DecodedParts.end(), sh->Parts.begin(), sh->Parts.end());
    }
}

void TMapObjectStore::ClearShapes(TObjectState& aState)
{
    // Wrappers made while the geometry was read in place look for their shapes among the decoded ones.
    if (aState.InPlaceWrappers) LoadGeometry(aState);
    else if (!aState.GeometryLoaded) {
        aState.HasStoredGeometry = false;
        aState.StoredGeometry = std::string();
        aState.GeometryLoaded = true;
    }
    aState.Shapes.clear();
}

TBounds TMapObjectStore::Bounds(TObjectState& aState)
{
    // Until the geometry changes, the bounds read with the row are current and no decoding is
    // needed. After a change they come from the shapes.
    if (!aState.GeometryDirty) return aState.StoredBounds;
    return ShapesBounds(aState.Shapes);
}

TMapObjectStore::TFieldRef TMapObjectStore::Resolve(TObjectState& aState, const std::string& aTable,
                                                   const std::string& aField, int aRecord)
{
    // Values are read field after field, object after object: the same few names come again.
    size_t slot = size_t((TSemTableSchema::NameKey(aField) * 0x9E3779B97F4A7C15ull) >> 58) % FResolved.size();
    TResolved& known = FResolved[slot];
    if (aRecord == 0 && known.Generation == FDb.SchemaGeneration() && known.Field == aField && known.Table == aTable &&
        known.LayerId == aState.LayerId)
        return known.Ref;
    TFieldRef ref = Find(aState, aTable, aField, aRecord);
    known = {FDb.SchemaGeneration(), aState.LayerId, aTable, aField, ref};
    return ref;
}

TMapObjectStore::TFieldRef TMapObjectStore::Find(TObjectState& aState, const std::string& aTable,
                                                const std::string& aField, int aRecord)
{
    // Link types and record numbers other than 0 are rejected. A field is looked up by name first,
    // then by the caption of a field info matched with SameTextLatin.
    const TLayerSchema& layer = FDb.LayerSchema(aState.LayerId);
    const TSemTableSchema* table = layer.FindTable(aTable);
    if (!table) throw EZemisHostError("Семантическая таблица \"" + aTable + "\" не найдена в слое объекта");
    if (table->LinkType != 0)
        throw EZemisHostError("Семантическая таблица \"" + aTable + "\": тип связи " +
                              std::to_string(table->LinkType) + " не поддерживается");
    if (aRecord != 0)
        throw EZemisHostError("Запись " + std::to_string(aRecord) + " семантической таблицы \"" + aTable +
                              "\" не существует");
    int field = table->FindField(aField);
    if (field < 0)
        for (auto& info : table->Infos)
            if (Plankat::SameTextLatin(info.Caption, aField)) {
                field = table->FindField(info.FieldName);
                break;
            }
    if (field < 0)
        throw EZemisHostError("Поле \"" + aField + "\" не найдено в семантической таблице \"" + aTable + "\"");
    // The returned pointers point into the layer schema that FDb holds.
    return {table, &table->Fields[size_t(field)], size_t(field)};
}

TSemRow& TMapObjectStore::Row(TObjectState& aState, const TSemTableSchema& aTable)
{
    // The row is adapted before use and read from the table at most once (Loaded). New objects,
    // tables with no fields and tables without a database table stay all null.
    TSemRow& row = aState.SemRow(aTable.Id);
    Adapt(row, aTable);
    if (row.Loaded) return row;
    row.Loaded = true;
    if (aState.IsNew || aTable.Fields.empty() || !aTable.DbTableExists) return row;
    auto& s = SemStatement(aTable, TSemUse::ReadRow, {});
    s.Bind(1, aState.Num);
    // Fields already marked dirty are not overwritten by the stored values. With no stored row,
    // the fields stay null.
    if (s.Step())
        for (size_t i = 0; i < aTable.Fields.size(); ++i)
            if (!row.Dirty[i]) row.Values[i] = FromStored(s.Variant(int(i)), aTable.Fields[i]);
    s.Reset();
    return row;
}

TZemisVariant TMapObjectStore::GetValue(TObjectState& aState, const std::string& aTable, const std::string& aField,
                                        int aRecord)
{
    auto ref = Resolve(aState, aTable, aField, aRecord);
    // Reading goes through RowValue without unpacking, so a packed row stays packed.
    return RowValue(Row(aState, *ref.Table), ref.Index);
}

void TMapObjectStore::SetValue(const std::shared_ptr<TObjectState>& aState, const std::string& aTable,
                               const std::string& aField, const TZemisVariant& aValue, int aRecord)
{
    auto ref = Resolve(*aState, aTable, aField, aRecord);
    TZemisVariant v = ConvertForField(aValue, *ref.Field);
    TSemRow& row = Row(*aState, *ref.Table);
    // A stored value set again unchanged needs no write (an import updating its own objects); a
    // null may stand for a row never stored, so it is written.
    if (!aState->IsNew && !v.IsNull() && !row.Dirty[ref.Index] && RowValue(row, ref.Index) == v) {
        // The object still becomes pending, so a versioned object has its version stepped when it
        // is written.
        MarkModified(aState, false);
        return;
    }
    // The row is unpacked so that Values holds every field; the field is then flagged for
    // WriteSemRows.
    Unpack(row);
    row.Values[ref.Index] = std::move(v);
    row.Dirty[ref.Index] = 1;
    MarkModified(aState, false);
}

std::string TMapObjectStore::GetDisplayText(TObjectState& aState, const std::string& aTable, const std::string& aField,
                                            int aRecord)
{
    auto ref = Resolve(aState, aTable, aField, aRecord);
    // Resolve above supplies the field definition; GetValue resolves again and hits the slot just
    // filled.
    TZemisVariant v = GetValue(aState, aTable, aField, aRecord);
    if (v.IsNull()) return {};
    // Only the first field info that names this field with a reference book is used, because each
    // path through its body returns or breaks. Any failure falls back to the plain value below: an
    // unknown book, a missing table, key or display fields, a value not convertible to the key's
    // type, or no row with the key.
    for (auto& info : ref.Table->Infos) {
        if (!Plankat::SameTextLatin(info.FieldName, ref.Field->Name) || info.RefBookId.empty()) continue;
        // A reference-book field shows the book's display fields of the row with this key.
        auto& b = FDb.Conn().Cached("SELECT db_table FROM refbooks WHERE id = ?");
        b.Bind(1, Plankat::UpperCaseLatin(info.RefBookId));
        std::string table = b.Step() ? b.Text(0) : "";
        b.Reset();
        if (table.empty() || !FDb.DbTableExists(table)) break;
        auto fields = FDb.LoadFields(table);
        auto find = [&](const std::string& n) -> const TFieldDef* {
            for (auto& f : fields)
                if (Plankat::SameTextLatin(f.Name, Plankat::Trim(n))) return &f;
            return nullptr;
        };
        const TFieldDef* key = find(info.RefBookKeyField);
        std::vector<const TFieldDef*> shown;
        // Display fields come as a comma-separated list, and unknown names are skipped. Example:
        // "NAME, CODE" with a row holding Oak and 12 gives "Oak 12"; empty parts add no space.
        for (auto& n : Plankat::Split(info.RefBookDisplayFields, ','))
            if (auto f = find(n)) shown.push_back(f);
        if (!key || shown.empty()) break;
        std::string sql = "SELECT ";
        for (size_t i = 0; i < shown.size(); ++i) sql += (i ? ", " : "") + QuoteIdent(shown[i]->Name);
        sql += " FROM " + FDb.SqlTableName(table) + " WHERE " + QuoteIdent(key->Name) + " = ? LIMIT 1";
        auto& s = FDb.Conn().Cached(sql);
        TZemisVariant keyValue;
        try {
            keyValue = ConvertForField(v, *key);
        } catch (const EZemisHostError&) {
            break;
        }
        s.BindVariant(1, keyValue);
        std::string text;
        bool found = s.Step();
        if (found)
            for (size_t i = 0; i < shown.size(); ++i) {
                std::string part = FromStored(s.Variant(int(i)), *shown[i]).AsString();
                if (!part.empty()) text += (text.empty() ? "" : " ") + part;
            }
        s.Reset();
        if (found) return text;
        break;
    }
    // Floats go through FloatToStr; every other kind uses its own string form.
    if (v.Kind() == TZemisVariant::vkFloat) return Plankat::FloatToStr(v.Float());
    return v.AsString();
}

TDbStatement& TMapObjectStore::Statement(TDbStatement*& aSlot, const char* aSql)
{
    // Each slot keeps its statement after the first use. Later uses reset it first, so a statement
    // left mid-step is ready again.
    if (!aSlot) return *(aSlot = &FDb.Conn().Cached(aSql));
    aSlot->Reset();
    return *aSlot;
}

TDbStatement& TMapObjectStore::SemStatement(const TSemTableSchema& aTable, TSemUse aUse, const std::string& aFields)
{
    uint64_t generation = FDb.SchemaGeneration();
    // A statement is reused only for the same use, schema generation, dirty-field mask and table.
    for (auto& k : FSemStatements)
        if (k.Use == aUse && k.Generation == generation && k.Fields == aFields && k.DbTable == aTable.DbTable) {
            k.Statement->Reset();
            return *k.Statement;
        }
    std::string sql, table = FDb.SqlTableName(aTable.DbTable);
    if (aUse == TSemUse::ReadRow) {
        sql = "SELECT ";
        for (size_t i = 0; i < aTable.Fields.size(); ++i) sql += (i ? ", " : "") + QuoteIdent(aTable.Fields[i].Name);
        sql += " FROM " + table + " WHERE \"_rowid\" = ?";
    } else {
        // The columns are _rowid, then the fields flagged in aFields in field order, which is the
        // order WriteSemRows binds them. Example: flags 0, 1, 1 for fields A, B, C give columns
        // (_rowid, B, C) with VALUES(?, ?, ?); UpsertRow adds SET B = excluded.B, C = excluded.C.
        std::string cols = "\"_rowid\"", sets;
        size_t count = 0;
        for (size_t i = 0; i < aTable.Fields.size(); ++i) {
            if (!aFields[i]) continue;
            const std::string name = QuoteIdent(aTable.Fields[i].Name);
            cols += ", " + name;
            sets += (sets.empty() ? "" : ", ") + name + " = excluded." + name;
            ++count;
        }
        sql = "INSERT INTO " + table + "(" + cols + ") VALUES(" + Placeholders(count + 1) + ")";
        if (aUse == TSemUse::UpsertRow) sql += " ON CONFLICT(\"_rowid\") DO UPDATE SET " + sets;
    }
    // The list keeps the field sets in use; entries of an older structure go with it.
    if (FSemStatements.size() >= 64) FSemStatements.clear();
    auto& s = FDb.Conn().Cached(sql);
    // The list saves building the SQL text again for a repeated field set.
    FSemStatements.push_back({generation, aTable.DbTable, aFields, aUse, &s});
    return s;
}

void TMapObjectStore::WriteObject(TObjectState& st)
{
    // Geometry is written only for new or reshaped objects, and WriteGeometry may still find it
    // unchanged. A stored object whose row was not rewritten has its version stepped on its own,
    // so a versioned edit of semantic values alone still goes through the conflict check.
    bool rowWritten = (st.GeometryDirty || st.IsNew) && WriteGeometry(st);
    if (!rowWritten && !st.IsNew && FSql.Versioned) StepVersion(st);
    WriteSemRows(st);
}

void TMapObjectStore::Conflict(const std::string& anId) const
{
    throw EZemisHostError("Объект \"" + anId +
                          "\" изменён или удалён другим пользователем после того, как был прочитан. Изменения не сохранены");
}

void TMapObjectStore::StepVersion(TObjectState& st)
{
    // The statement is bound with the number and the version read. Any changed-row count other
    // than one is treated as a conflict.
    Statement(FWrite.StepVersion, FSql.StepVersion).Bind(1, st.Num).Bind(2, st.Version).Exec();
    if (FDb.Conn().Changes() != 1) Conflict(st.Id);
}

bool TMapObjectStore::WriteGeometry(TObjectState& st)
{
    LoadGeometry(st);
    std::string geometry = EncodeShapes(st.Shapes);
    if (!st.IsNew) {
        // Shapes stored again unchanged (an import updating its own objects) need no writes.
        auto& old = Statement(FWrite.StoredObject, "SELECT layer_id, geometry FROM objects WHERE num = ?");
        old.Bind(1, st.Num);
        bool same = old.Step() && old.BlobView(0) == st.LayerId && old.BlobView(1) == geometry;
        old.Reset();
        if (same) return false;
    }
    TBounds b = ShapesBounds(st.Shapes);
    // A new object has no rows yet: plain inserts; a stored one replaces its rows (where objects
    // carry versions, only while its version is the one read: parameter 9).
    bool checked = !st.IsNew && FSql.Versioned;
    auto& w = st.IsNew ? Statement(FWrite.InsertObject, FSql.Insert) : Statement(FWrite.UpsertObject, FSql.Rewrite);
    // Parameters: 1 the number, 2 the layer, 3 to 6 the bounds x1, y1, x2, y2 (nulls when the
    // shapes have no bounds), 7 the encoded shapes.
    w.Bind(1, st.Num).Bind(2, st.LayerId);
    if (b.Empty) w.BindNull(3).BindNull(4).BindNull(5).BindNull(6);
    else w.Bind(3, b.X1).Bind(4, b.Y1).Bind(5, b.X2).Bind(6, b.Y2);
    w.BindBlob(7, geometry);
    if (FSql.GeomColumn) {
        // The PostGIS geometry (parameter 8) is sent as bytes: the server reads it in its binary
        // form, with no hexadecimal text.
        std::string geom = ShapesToEwkb(st.Shapes);
        // An empty EWKB is stored as a null geometry.
        if (geom.empty()) w.BindNull(8);
        else w.BindBlob(8, geom);
    }
    if (checked) w.Bind(9, st.Version);
    w.Exec();
    // Where versions are checked, a rewrite that matched no row throws before the bounds and
    // styles are touched.
    if (checked && FDb.Conn().Changes() != 1) Conflict(st.Id);
    // Bounds kept in the objects rows were written with the row.
    if (!FSql.BoundsInObjects) {
        // Bounds in their own table are bound in x1, x2, y1, y2 order, unlike the objects row. An
        // object that lost its bounds has its bounds row deleted.
        if (!b.Empty)
            Statement(st.IsNew ? FWrite.InsertBounds : FWrite.ReplaceBounds, st.IsNew ? FSql.InsertBounds : FSql.ReplaceBounds)
                .Bind(1, st.Num).Bind(2, b.X1).Bind(3, b.X2).Bind(4, b.Y1).Bind(5, b.Y2).Exec();
        else if (!st.IsNew)
            Statement(FWrite.DeleteBounds, FSql.DeleteBounds).Bind(1, st.Num).Exec();
    }
    // Styles are rewritten whole: the old links are deleted, then each distinct style id is
    // inserted once. FStyles points at the shapes' ids and is sorted by value so that duplicates
    // sit together; styles A, B, A insert A and B.
    if (!st.IsNew) Statement(FWrite.DeleteStyles, "DELETE FROM object_styles WHERE num = ?").Bind(1, st.Num).Exec();
    FStyles.clear();
    for (auto& sh : st.Shapes) FStyles.push_back(&sh->StyleId);
    std::sort(FStyles.begin(), FStyles.end(), [](auto a, auto b) { return *a < *b; });
    for (size_t i = 0; i < FStyles.size(); ++i)
        if (i == 0 || *FStyles[i] != *FStyles[i - 1])
            Statement(FWrite.InsertStyle, "INSERT INTO object_styles(style_id, num) VALUES(?, ?)")
                .Bind(1, *FStyles[i]).Bind(2, st.Num).Exec();
    // True tells WriteObject that the row was rewritten, so no separate version step is needed.
    return true;
}

void TMapObjectStore::WriteSemRows(TObjectState& st)
{
    if (st.Sem.empty()) return;
    const TLayerSchema& layer = FDb.LayerSchema(st.LayerId);
    for (auto& [tableId, row] : st.Sem) {
        // Rows with no dirty field are skipped at once. The test is repeated after Adapt, which
        // drops dirty fields the table no longer has.
        if (row.Dirty.find('\1') == std::string::npos) continue;
        const TSemTableSchema* table = nullptr;
        for (auto& t : layer.SemTables)
            if (t.Id == tableId) table = &t;
        // Tables that are gone from the layer, or have no database table, are skipped, and their
        // values are never written.
        if (!table || !table->DbTableExists) continue;
        Adapt(row, *table);
        Unpack(row);
        if (row.Dirty.find('\1') == std::string::npos) continue;
        // New objects insert and stored ones upsert, since a stored object's row may not exist
        // yet. Parameter 1 is the number, followed by the dirty values in field order, matching
        // SemStatement's columns.
        auto& s = SemStatement(*table, st.IsNew ? TSemUse::InsertRow : TSemUse::UpsertRow, row.Dirty);
        s.Bind(1, st.Num);
        int k = 2;
        for (size_t i = 0; i < table->Fields.size(); ++i)
            if (row.Dirty[i]) s.BindVariant(k++, row.Values[i]);
        s.Exec();
    }
}

void TMapObjectStore::UpdateChanges()
{
    if (!HasPendingChanges()) return;
    auto& c = FDb.Conn();
    {
        TNestedTransaction tx(FDb);
        // Deletions go first, inside the same transaction as the writes. Each objects row is
        // deleted (checked against its version where versions exist), along with the object's rows
        // in every existing semantic table of its layer.
        for (auto& [num, gone] : FDeleted) {
            auto& d = c.Cached(FSql.Delete);
            d.Bind(1, num);
            if (FSql.Versioned) {
                d.Bind(2, gone.Version).Exec();
                if (c.Changes() != 1) Conflict(TZemisDatabase::MakeLocalId(FDb.OwnPrefix(), num));
            } else
                d.Exec();
            for (auto& t : FDb.LayerSchema(gone.LayerId).SemTables)
                if (FDb.DbTableExists(t.DbTable))
                    c.Cached("DELETE FROM " + FDb.SqlTableName(t.DbTable) + " WHERE \"_rowid\" = ?").Bind(1, num).Exec();
        }
        // A Conflict thrown here skips Commit and leaves FPending and FDeleted as they were, so
        // the edits stay pending.
        for (auto& [num, st] : FPending) WriteObject(*st);
        tx.Commit();
    }
    // Committed: the objects are now plain cached objects.
    for (auto& [num, st] : FPending) {
        // The in-memory state now follows the stored row: version 1 for an insert and one more for
        // a stored object, bounds from the written shapes, and no dirty fields.
        if (FSql.Versioned) st->Version = st->IsNew ? 1 : st->Version + 1;
        if (st->GeometryDirty) st->StoredBounds = ShapesBounds(st->Shapes);
        st->IsNew = st->Modified = st->GeometryDirty = false;
        for (auto& [t, row] : st->Sem) std::fill(row.Dirty.begin(), row.Dirty.end(), '\0');
        // Remember keeps only a weak reference; clearing FPending below drops the strong one.
        Remember(st);
    }
    FPending.clear();
    FDeleted.clear();
}

void TMapObjectStore::DropChanges()
{
    for (auto& [num, st] : FPending) {
        // Whoever still holds the object sees it as stored; a new object is gone.
        st->Gone = st->IsNew;
        st->Modified = st->GeometryDirty = false;
        // Stored objects read their geometry and semantic values again on next use, and leaving
        // FCache makes the next Get load a new state. A new object is left Gone and empty.
        st->GeometryLoaded = st->IsNew;
        st->Shapes.clear();
        st->DecodedShapes.clear();
        st->DecodedParts.clear();
        st->Sem.clear();
        FCache.erase(num);
    }
    FPending.clear();
    FDeleted.clear();
}

void TMapObjectStore::Remember(const std::shared_ptr<TObjectState>& aState)
{
    FCache[aState->Num] = aState;
    // Pruning starts only past FPruneAt, and the next threshold is twice the number of states that
    // stayed, at least 20000. Example: 30000 states still held after pruning set it to 60000, so a
    // cache full of live states is not swept on every add.
    if (FCache.size() > FPruneAt) {
        DropCache();
        FPruneAt = std::max<size_t>(20000, 2 * FCache.size());
    }
}

void TMapObjectStore::DropCache()
{
    // Objects nobody holds are forgotten; objects still in use stay, so that every holder of an
    // object keeps seeing (and changing) the same one.
    for (auto it = FCache.begin(); it != FCache.end();) it = it->second.expired() ? FCache.erase(it) : std::next(it);
}

void TMapObjectStore::ForgetLayer(const std::string& aLayerId)
{
    // Every held state of the layer, cached or pending, is marked Gone so its holders can no
    // longer change it. Its pending edits and deletions are dropped, and the whole cache is
    // forgotten.
    for (auto& [num, weak] : FCache)
        if (auto st = weak.lock(); st && st->LayerId == aLayerId) st->Gone = true;
    for (auto& [num, st] : FPending)
        if (st->LayerId == aLayerId) st->Gone = true;
    for (auto it = FPending.begin(); it != FPending.end();)
        it = it->second->LayerId == aLayerId ? FPending.erase(it) : std::next(it);
    for (auto it = FDeleted.begin(); it != FDeleted.end();)
        it = it->second.LayerId == aLayerId ? FDeleted.erase(it) : std::next(it);
    FCache.clear();
}

std::shared_ptr<TObjectState> TMapObjectStore::FromRow(TDbStatement& s, bool& aFresh)
{
    // Columns: num, layer_id, x1, y1, x2, y2, geometry[, version].
    int64_t num = s.Int(0);
    aFresh = false;
    // An existing state wins over the row just read, so pending edits and shared holders are kept.
    // aFresh stays false, so no semantic rows are read over it.
    if (auto it = FPending.find(num); it != FPending.end()) return it->second;
    if (auto it = FCache.find(num); it != FCache.end())
        if (auto st = it->second.lock()) return st;
    auto st = std::make_shared<TObjectState>();
    st->Num = num;
    st->Id = TZemisDatabase::MakeLocalId(FDb.OwnPrefix(), num);
    st->LayerId = s.Text(1);
    if (!s.IsNull(2)) {
        st->StoredBounds.Add(s.Float(2), s.Float(3));
        st->StoredBounds.Add(s.Float(4), s.Float(5));
    }
    // Checked now, so that damaged data fails the read as before; decoded only when edited.
    std::string_view geometry = s.BlobView(6);
    CheckShapes(geometry);
    // Only new states keep the raw blob; HasStoredGeometry lets LoadGeometry decode it without a
    // query.
    st->StoredGeometry.assign(geometry);
    st->HasStoredGeometry = true;
    if (FSql.Versioned) st->Version = s.Int(7);
    Remember(st);
    aFresh = true;
    return st;
}

void TMapObjectStore::PrefetchSem()
{
    // FFresh is in number order and so is each layer's share of it.
    while (!FFresh.empty()) {
        const std::string layerId = FFresh.front()->LayerId;
        FLayerStates.clear();
        size_t keep = 0;
        for (auto st : FFresh) {
            if (st->LayerId == layerId) FLayerStates.push_back(st);
            else FFresh[keep++] = st;
        }
        FFresh.resize(keep);
        PrefetchLayerSem(layerId, FLayerStates);
    }
}

void TMapObjectStore::PrefetchLayerSem(const std::string& aLayerId, const std::vector<TObjectState*>& aStates)
{
    // Rows are matched to the states by binary search on the number.
    auto less = [](const TObjectState* a, int64_t n) { return a->Num < n; };
    // Only tables of link type 0 that have a database table and fields are read, with one range
    // query per table.
    for (auto& table : FDb.LayerSchema(aLayerId).SemTables) {
        if (table.LinkType != 0 || !table.DbTableExists || table.Fields.empty()) continue;
        FRows.clear(); // of aStates, by position
        for (auto st : aStates) {
            TSemRow& row = st->SemRow(table.Id);
            // A row that already exists is adapted and keeps its form; a new row gets the table's
            // layout.
            if (row.Layout) Adapt(row, table);
            else {
                // A fresh row: packed, all null until its stored row is read below.
                row.Layout = table.Layout;
                row.Dirty.assign(table.Fields.size(), '\0');
                row.IsPacked = true;
            }
            row.Loaded = true;
            FRows.push_back(&row);
        }
        std::string sql = "SELECT \"_rowid\"";
        for (auto& f : table.Fields) sql += ", " + QuoteIdent(f.Name);
        // The range runs from the first state's number to the last, so rows of in-between objects
        // that are not in the block also come back; the search skips them.
        sql += " FROM " + FDb.SqlTableName(table.DbTable) + " WHERE \"_rowid\" BETWEEN ? AND ?";
        auto& s = FDb.Conn().Cached(sql);
        s.Bind(1, aStates.front()->Num);
        s.Bind(2, aStates.back()->Num);
        while (s.Step()) {
            int64_t num = s.Int(0);
            auto it = std::lower_bound(aStates.begin(), aStates.end(), num, less);
            if (it == aStates.end() || (*it)->Num != num) continue;
            TSemRow& row = *FRows[size_t(it - aStates.begin())];
            // Packed rows take the columns as stored; unpacked rows convert each value.
            if (row.IsPacked) PackColumns(s, 1, table.Fields.size(), row.Packed);
            else
                for (size_t i = 0; i < table.Fields.size(); ++i) row.Values[i] = FromStored(s.Variant(int(i + 1)), table.Fields[i]);
        }
        s.Reset();
    }
}

void TMapObjectStore::SemFromRow(const TDbStatement& aRow, TObjectState& aState)
{
    // A fresh object has no rows yet; each joined table's columns follow the object's columns.
    int first = FSql.ColumnCount;
    for (auto table : FJoined) {
        TSemRow& row = aState.SemRow(table->Id);
        row.Layout = table->Layout;
        row.Dirty.assign(table->Fields.size(), '\0');
        row.IsPacked = true;
        row.Loaded = true;
        // An object without a stored row reads as all nulls, the same as the packed nulls.
        PackColumns(aRow, first, table->Fields.size(), row.Packed);
        first += int(table->Fields.size());
    }
}

namespace {

// Style queries with at most this many styles read each style's next block by its own key range (a
// compound statement has at most 500 parts).
constexpr size_t cMaxMergedStyles = 200;

} // namespace

void TMapObjectStore::ReadBlock(const TObjectFilter& aFilter, int64_t aAfter, int aLimit, int64_t& aLast, bool& aDone,
                                std::vector<std::shared_ptr<TObjectState>>& aBlock)
{
    aBlock.clear();
    FFresh.clear();
    aDone = true;
    auto& anIds = aFilter.Ids;
    // There is nothing to read for an empty number list, or for any filter other than a rectangle
    // with no ids; a rectangle may have none. aDone stays true.
    if (aFilter.Kind == TObjectFilter::ofNumbers ? aFilter.Numbers.empty() : anIds.empty() && aFilter.Kind != TObjectFilter::ofRect)
        return;
    // The objects of one layer come with their semantic rows joined in: one statement instead of
    // two. Other queries read the rows of their fresh objects afterwards (PrefetchSem).
    FJoined.clear();
    // Joining needs a single layer, whose tables are known. Only tables of link type 0 with a
    // database table and fields take part.
    if (aFilter.Kind == TObjectFilter::ofLayers && anIds.size() == 1)
        for (auto& table : FDb.LayerSchema(anIds[0]).SemTables)
            if (table.LinkType == 0 && table.DbTableExists && !table.Fields.empty()) FJoined.push_back(&table);
    // Each joined table gets the alias t0, t1 and so on; the LEFT JOIN keeps objects that have no
    // semantic row.
    std::string cols = FSql.Columns;
    std::string joins;
    for (size_t t = 0; t < FJoined.size(); ++t) {
        std::string alias = "t" + std::to_string(t);
        for (auto& f : FJoined[t]->Fields) cols += ", " + alias + "." + QuoteIdent(f.Name);
        joins += " LEFT JOIN " + FDb.SqlTableName(FJoined[t]->DbTable) + " " + alias + " ON " + alias +
                 ".\"_rowid\" = o.num";
    }
    cols += " FROM objects o" + joins + " WHERE ";
    std::string sql;
    switch (aFilter.Kind) {
    case TObjectFilter::ofStyles:
        if (anIds.size() <= cMaxMergedStyles) {
            // The next block of each style by its key range, merged: a block costs the same however
            // far into the query it lies (one ordered range over all styles would sort every later
            // row for every block).
            std::string merged;
            // Each style's subquery returns up to aLimit numbers after aAfter. UNION merges them
            // and drops an object listed under two styles, and the outer limit keeps the first
            // aLimit. The parameters per style are id, aAfter and aLimit, followed by the outer
            // limit.
            for (size_t k = 0; k < anIds.size(); ++k)
                merged += std::string(k ? " UNION " : "") +
                          "SELECT num FROM (SELECT num FROM object_styles WHERE style_id = ? AND num > ? ORDER BY num LIMIT ?) s" +
                          std::to_string(k);
            sql = cols + "o.num IN (SELECT num FROM (" + merged + ") m ORDER BY num LIMIT ?) ORDER BY o.num";
        } else
            sql = cols + "o.num IN (SELECT DISTINCT num FROM object_styles WHERE style_id IN (" + Placeholders(anIds.size()) +
                  ") AND num > ? ORDER BY num LIMIT ?) ORDER BY o.num";
        break;
    case TObjectFilter::ofLayers:
        sql = cols + "o.layer_id IN (" + Placeholders(anIds.size()) + ") AND o.num > ? ORDER BY o.num LIMIT ?";
        break;
    case TObjectFilter::ofRect:
        sql = cols + "o.num IN (SELECT b.num FROM " + FSql.BoundsTable + " b WHERE " + FSql.BoundsMeet + " AND b.num > ?)" +
              (anIds.empty() ? std::string() : " AND o.layer_id IN (" + Placeholders(anIds.size()) + ")") + " ORDER BY o.num LIMIT ?";
        break;
    case TObjectFilter::ofNumbers:
        sql = cols + "o.num IN (" + Placeholders(aFilter.Numbers.size()) + ") ORDER BY o.num LIMIT ?";
        break;
    }
    auto& s = FDb.Conn().Cached(sql);
    int i = 1;
    // The bind order must follow each SQL text. For a rectangle it is the four coordinates of
    // FSql.BoundsMeet as X2, X1, Y2, Y1, then aAfter, then the layer ids. The final limit is
    // always bound last.
    if (aFilter.Kind == TObjectFilter::ofRect) {
        s.Bind(i++, aFilter.Rect.X2);
        s.Bind(i++, aFilter.Rect.X1);
        s.Bind(i++, aFilter.Rect.Y2);
        s.Bind(i++, aFilter.Rect.Y1);
        s.Bind(i++, aAfter);
        for (auto& id : anIds) s.Bind(i++, id);
    } else if (aFilter.Kind == TObjectFilter::ofStyles && anIds.size() <= cMaxMergedStyles) {
        for (auto& id : anIds) {
            s.Bind(i++, id);
            s.Bind(i++, aAfter);
            s.Bind(i++, int64_t(aLimit));
        }
    } else if (aFilter.Kind == TObjectFilter::ofNumbers) {
        for (int64_t num : aFilter.Numbers) s.Bind(i++, num);
        // A number list is read in one block. With the limit set to count + 1, the rows can never
        // reach it, so aDone ends true. Example: 3 numbers give limit 4 and at most 3 rows.
        aLimit = int(aFilter.Numbers.size()) + 1;
    } else {
        for (auto& id : anIds) s.Bind(i++, id);
        s.Bind(i++, aAfter);
    }
    s.Bind(i, int64_t(aLimit));
    int rows = 0;
    while (s.Step()) {
        ++rows;
        // aLast advances over every row, deleted ones included, so the next block starts after
        // them; rows counts them too, for aDone.
        aLast = s.Int(0);
        if (FDeleted.count(aLast)) continue;
        bool isFresh = false;
        auto st = FromRow(s, isFresh);
        // Semantic rows are filled only for states made from this row, either from the joined
        // columns now or in PrefetchSem afterwards.
        if (isFresh) {
            if (FJoined.empty()) FFresh.push_back(st.get());
            else SemFromRow(s, *st);
        }
        aBlock.push_back(std::move(st));
    }
    s.Reset();
    // A full block means more rows may follow; a short block ends the query.
    aDone = rows < aLimit;
    PrefetchSem();
}

std::vector<int64_t> TMapObjectStore::NumbersInRect(const TObjectFilter& aFilter)
{
    auto& ids = aFilter.Ids;
    // Bounds kept in the objects rows need no join for the layers.
    std::string layer = FSql.BoundsInObjects ? "b" : "o";
    std::string sql = "SELECT b.num FROM " + std::string(FSql.BoundsTable) + " b" +
                      (ids.empty() || FSql.BoundsInObjects ? "" : " JOIN objects o ON o.num = b.num") + " WHERE " + FSql.BoundsMeet +
                      (ids.empty() ? std::string() : " AND " + layer + ".layer_id IN (" + Placeholders(ids.size()) + ")");
    auto& s = FDb.Conn().Cached(sql);
    s.Bind(1, aFilter.Rect.X2).Bind(2, aFilter.Rect.X1).Bind(3, aFilter.Rect.Y2).Bind(4, aFilter.Rect.Y1);
    int i = 5;
    for (auto& id : ids) s.Bind(i++, id);
    std::vector<int64_t> r;
    while (s.Step()) r.push_back(s.Int(0));
    s.Reset();
    // The statement has no ORDER BY, so the numbers are sorted here.
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<std::shared_ptr<TObjectState>> TMapObjectStore::PendingNew() const
{
    std::vector<std::shared_ptr<TObjectState>> r;
    // Only new pending objects are returned; no query of stored rows can find them yet.
    for (auto& [num, st] : FPending)
        if (st->IsNew) r.push_back(st);
    return r;
}

} // namespace Zemis
