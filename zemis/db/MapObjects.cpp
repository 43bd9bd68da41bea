/*
 * Wraps the database's object store in the host's map object interfaces: objects, their shapes,
 * contour parts and semantic data, and object queries. Embedded wrappers (shapes, contour,
 * semantic data) hold references to the database and object pointers of the wrapper that contains
 * them, and are handed out through aliasing pointers that share its ownership. While an object's
 * geometry is read in place, wrappers read stored views and address shapes and parts by stored
 * position. The first edit or decoded read binds them: the store decodes the geometry, and the
 * position is mapped to the decoded shape or part. Each geometry edit marks the object modified in
 * the store, and queries stream stored object numbers in blocks before listing matching
 * uncommitted new objects.
 */
#include "zemis/db/MapObjects.h"

#include "plankat/support/Text.h"
#include <algorithm>
#include <set>
#include <cmath>
#include "zemis/db/MapObjectStore.h"
#include "zemis/db/ZemisDatabase.h"

namespace Zemis {

using namespace Plankat;

namespace {

using TDbPtr = std::shared_ptr<TZemisDatabase>;
using TStatePtr = std::shared_ptr<TObjectState>;

// The upper end is computed in int64_t so that a count of 0 prints "0..-1" instead of a wrapped
// size_t.
[[noreturn]] void OutOfRange(const char* aWhat, int anIndex, size_t aCount)
{
    throw EZemisHostError(std::string(aWhat) + ": индекс " + std::to_string(anIndex) + " вне диапазона (0.." +
                          std::to_string(int64_t(aCount) - 1) + ")");
}

// Position for an insert: -1 (or the count) appends.
size_t InsertPos(const char* aWhat, int anIndex, size_t aCount)
{
    // Valid positions run from 0 to aCount inclusive, so the error gets aCount + 1 and prints that
    // range: with 3 items, index 5 reports "0..3".
    if (anIndex == -1) return aCount;
    if (anIndex < 0 || size_t(anIndex) > aCount) OutOfRange(aWhat, anIndex, aCount + 1);
    return size_t(anIndex);
}

void CheckIndex(const char* aWhat, int anIndex, size_t aCount)
{
    // The negative test comes first, so a negative index is rejected before the size_t conversion
    // could turn it into a huge value.
    if (anIndex < 0 || size_t(anIndex) >= aCount) OutOfRange(aWhat, anIndex, aCount);
}

void CheckCoord(double v)
{
    // Applied to X, Y and convexity alike; NaN and infinities are rejected before anything is
    // stored.
    if (!std::isfinite(v)) throw EZemisHostError("Координата вершины не является конечным числом");
}

// The database and object a standalone wrapper keeps alive.
struct TObjectRef {
    // TObjectPart binds references to these members, so a class deriving from both must list
    // TObjectRef first, so that these members are built before those references are bound.
    TDbPtr OwnDb;
    TStatePtr OwnState;
};

// A shape or part as its wrappers know it: decoded (Data), or, while the object's geometry is read
// in place, by position among the stored shapes or parts (Stored). Binding turns the position
// into the decoded shape or part, decoding the geometry first if need be.
struct TShapeSlot {
    // Null while the shape is known only by its stored position.
    std::shared_ptr<TShapeData> Data;
    // Index among the stored shapes; read only while Data is null.
    size_t Stored = 0;
};
struct TPartSlot {
    std::shared_ptr<TPartData> Data;
    size_t Stored = 0;
    TStoredPart View; // valid while the geometry is read in place
};

// Common base: the object whose geometry is being edited. The pointers belong to the wrapper
// itself (TObjectRef) or, for a wrapper embedded in another one, to its owner; referring to them
// spares the reference counting of copies.
struct TObjectPart {
    TObjectPart(const TDbPtr& aDb, const TStatePtr& aState) : Db(aDb), State(aState) {}
    explicit TObjectPart(const TObjectRef& aRef) : TObjectPart(aRef.OwnDb, aRef.OwnState) {}
    // References, not copies: whatever holds the referenced pointers must outlive this part.
    const TDbPtr& Db;
    const TStatePtr& State;
    TMapObjectStore& Store() { return Db->Objects(); }
    // Passing true flags the geometry as changed, not only the object.
    void Changed() { Store().MarkModified(State, true); }
    std::string_view Stored() const { return State->StoredGeometry; }
    // Once a slot is bound it uses the decoded data, even though the state might still report
    // in-place geometry for other slots.
    bool InPlace(const TShapeSlot& aSlot) const { return !aSlot.Data && State->InPlace(); }
    bool InPlace(const TPartSlot& aSlot) const { return !aSlot.Data && State->InPlace(); }
    // Binding decodes the stored geometry through LoadGeometry, which records the decoded shapes
    // in stored order. A position past that list means the shape no longer exists: a wrapper for
    // stored shape 3, bound after decoding yields 2 shapes, throws.
    TShapeData& Bind(TShapeSlot& aSlot)
    {
        if (!aSlot.Data) {
            Store().LoadGeometry(*State);
            if (aSlot.Stored >= State->DecodedShapes.size()) Vanished();
            aSlot.Data = State->DecodedShapes[aSlot.Stored];
        }
        return *aSlot.Data;
    }
    // The shape is bound first so that decoding has filled DecodedParts; part positions count over
    // all stored parts of the object, so they index that list directly.
    TPartData& Bind(TShapeSlot& aShape, TPartSlot& aSlot)
    {
        Bind(aShape);
        if (!aSlot.Data) {
            if (aSlot.Stored >= State->DecodedParts.size()) Vanished();
            aSlot.Data = State->DecodedParts[aSlot.Stored];
        }
        return *aSlot.Data;
    }
    [[noreturn]] static void Vanished() { throw EZemisHostError("Геометрия объекта изменена другим пользователем"); }
};

class TContourPartImpl : public IZemisContourPart, TObjectRef, TObjectPart {
public:
    TContourPartImpl(const TDbPtr& aDb, const TStatePtr& aState, TShapeSlot aShape, TPartSlot aPart)
        : TObjectRef{aDb, aState}, TObjectPart(static_cast<const TObjectRef&>(*this)), FShape(std::move(aShape)),
          FPart(std::move(aPart))
    {
    }
    // In place the count comes from the stored view, with no decoding.
    int VertexCount() override { return int(InPlace(FPart) ? FPart.View.Count : Part().Vertices.size()); }
    void GetVertex(int i, double& x, double& y, double& c) override
    {
        TVertex v;
        if (InPlace(FPart)) {
            CheckIndex("Вершина", i, FPart.View.Count);
            v = FPart.View.Vertex(size_t(i));
        } else {
            auto& vs = Part().Vertices;
            CheckIndex("Вершина", i, vs.size());
            v = vs[size_t(i)];
        }
        x = v.X, y = v.Y, c = v.Convexity;
    }
    void SetVertex(int i, double x, double y, double c) override
    {
        // Part() binds the slot, so the first edit decodes the geometry and the change lands in
        // the decoded vertices.
        auto& vs = Part().Vertices;
        CheckIndex("Вершина", i, vs.size());
        CheckCoord(x), CheckCoord(y), CheckCoord(c);
        // All checks run before the assignment, so a failing index or coordinate leaves the part
        // unchanged.
        vs[size_t(i)] = {x, y, c};
        Edited();
    }
    void InsertVertex(int i, double x, double y, double c) override
    {
        auto& vs = Part().Vertices;
        size_t at = InsertPos("Вершина", i, vs.size());
        CheckCoord(x), CheckCoord(y), CheckCoord(c);
        vs.insert(vs.begin() + ptrdiff_t(at), TVertex{x, y, c});
        Edited();
    }
    void DeleteVertex(int i) override
    {
        auto& vs = Part().Vertices;
        CheckIndex("Вершина", i, vs.size());
        vs.erase(vs.begin() + i);
        Edited();
    }
    void Clear() override
    {
        Part().Vertices.clear();
        Edited();
    }
    bool Closed() override { return InPlace(FPart) ? FPart.View.Closed : Part().Closed; }
    void SetClosed(bool v) override
    {
        Part().Closed = v;
        Edited();
    }
    bool IsHole() override
    {
        // Stored geometry keeps the hole flags it was written with.
        if (InPlace(FPart)) return FPart.View.Hole;
        // Part() has bound the shape too, so FShape.Data is set here.
        TPartData& part = Part();
        // Hole flags are computed for the whole shape at once and kept until the next edit
        // invalidates them.
        if (!FShape.Data->HolesValid) ComputeHoles(*FShape.Data);
        return part.Hole;
    }
    bool GetBounds(double& x1, double& y1, double& x2, double& y2) override
    {
        // Binding here decodes the geometry even though this only reads; an empty part yields
        // false and leaves the outputs untouched.
        TBounds b = PartBounds(Part());
        if (b.Empty) return false;
        x1 = b.X1, y1 = b.Y1, x2 = b.X2, y2 = b.Y2;
        return true;
    }

private:
    TPartData& Part() { return Bind(FShape, FPart); }
    void Edited()
    {
        // Any vertex or closure change may change which parts are holes, so the shape's flags are
        // recomputed on the next IsHole.
        FShape.Data->HolesValid = false;
        Changed();
    }
    // A copy of the contour's slot: each part wrapper binds its own copy independently.
    TShapeSlot FShape;
    TPartSlot FPart;
};

// Embedded in the shape wrapper, whose pointers and shape it uses.
class TContourImpl : public IZemisContour, TObjectPart {
public:
    // FShape refers to the shape wrapper's slot, so binding through the contour also binds the
    // shape wrapper.
    TContourImpl(const TDbPtr& aDb, const TStatePtr& aState, TShapeSlot& aShape) : TObjectPart(aDb, aState), FShape(aShape) {}
    int Count() override
    {
        // In place the part count is read from the stored shape without decoding.
        return int(InPlace(FShape) ? StoredShape(Stored(), FShape.Stored).PartCount : Shape().Parts.size());
    }
    ZPtr<IZemisContourPart> Item(int i) override
    {
        if (InPlace(FShape)) {
            TStoredShape sh = StoredShape(Stored(), FShape.Stored);
            CheckIndex("Часть контура", i, sh.PartCount);
            // From here on every decoding records its parts in stored order, which the part
            // wrapper needs to bind.
            State->InPlaceWrappers = true;
            // The part's position counts over the whole object: if this shape's stored parts start
            // at 5, part 1 gets position 6.
            return std::make_shared<TContourPartImpl>(
                Db, State, FShape, TPartSlot{nullptr, sh.FirstPart + size_t(i), StoredPart(Stored(), sh, size_t(i))});
        }
        auto& parts = Shape().Parts;
        CheckIndex("Часть контура", i, parts.size());
        return Make(parts[size_t(i)]);
    }
    ZPtr<IZemisContourPart> Insert(int i) override
    {
        auto& parts = Shape().Parts;
        // A new empty part is inserted into the decoded shape and a wrapper bound to it is
        // returned.
        size_t at = InsertPos("Часть контура", i, parts.size());
        auto p = std::make_shared<TPartData>();
        parts.insert(parts.begin() + ptrdiff_t(at), p);
        Edited();
        return Make(p);
    }
    void Delete(int i) override
    {
        auto& parts = Shape().Parts;
        CheckIndex("Часть контура", i, parts.size());
        parts.erase(parts.begin() + i);
        Edited();
    }
    void Clear() override
    {
        Shape().Parts.clear();
        Edited();
    }
    bool GetBounds(double& x1, double& y1, double& x2, double& y2) override
    {
        TBounds b;
        // The contour's bounds are the union of its parts' bounds; false when no part has any
        // vertex bounds.
        for (auto& p : Shape().Parts) b.Add(PartBounds(*p));
        if (b.Empty) return false;
        x1 = b.X1, y1 = b.Y1, x2 = b.X2, y2 = b.Y2;
        return true;
    }

private:
    TShapeData& Shape() { return Bind(FShape); }
    void Edited()
    {
        FShape.Data->HolesValid = false;
        Changed();
    }
    ZPtr<IZemisContourPart> Make(std::shared_ptr<TPartData> p)
    {
        // A bound part wrapper; the stored position 0 is never read because Data is set.
        return std::make_shared<TContourPartImpl>(Db, State, FShape, TPartSlot{std::move(p), 0, {}});
    }
    TShapeSlot& FShape;
};

// The shape's contour lives inside the shape wrapper and is handed out sharing its ownership, so
// that walking an object's geometry costs one allocation per shape instead of two.
class TShapeImpl : public IZemisShape, TObjectRef, TObjectPart, public std::enable_shared_from_this<TShapeImpl> {
public:
    // FContour is declared after FShape, so it gets a reference to an already constructed slot and
    // to the Db and State references of TObjectPart.
    TShapeImpl(const TDbPtr& aDb, const TStatePtr& aState, TShapeSlot aShape)
        : TObjectRef{aDb, aState}, TObjectPart(static_cast<const TObjectRef&>(*this)), FShape(std::move(aShape)),
          FContour(Db, State, FShape)
    {
    }
    std::string StyleID() override
    {
        // In place the style id is a view into stored geometry, copied into a string.
        if (InPlace(FShape)) return std::string(StoredShape(Stored(), FShape.Stored).StyleId);
        return Bind(FShape).StyleId;
    }
    void SetStyleID(const std::string& anId) override
    {
        // The id is upper-cased and checked against the styles table before the shape is bound, so
        // an unknown style is reported through NotFound before anything is decoded.
        std::string id = UpperCaseLatin(anId);
        if (!Db->RowExists("styles", id)) TZemisDatabase::NotFound("Стиль", anId);
        Bind(FShape).StyleId = id;
        Changed();
    }
    // The contour shares this wrapper's ownership instead of being allocated separately.
    ZPtr<IZemisContour> Contour() override { return ZPtr<IZemisContour>(shared_from_this(), &FContour); }

private:
    TShapeSlot FShape;
    TContourImpl FContour;
};

// Embedded in the object wrapper, whose pointers it uses.
class TShapesImpl : public IZemisShapes, TObjectPart {
public:
    TShapesImpl(const TDbPtr& aDb, const TStatePtr& aState) : TObjectPart(aDb, aState) {}
    int Count() override { return int(State->InPlace() ? StoredShapeCount(Stored()) : List().size()); }
    ZPtr<IZemisShape> Item(int i) override
    {
        if (State->InPlace()) {
            CheckIndex("Фигура", i, StoredShapeCount(Stored()));
            // Later decodings must record shapes in stored order for this wrapper to bind.
            State->InPlaceWrappers = true;
            return std::make_shared<TShapeImpl>(Db, State, TShapeSlot{nullptr, size_t(i)});
        }
        auto& list = List();
        CheckIndex("Фигура", i, list.size());
        // Decoded geometry: the slot is bound at once to the listed shape.
        return std::make_shared<TShapeImpl>(Db, State, TShapeSlot{list[size_t(i)], 0});
    }
    ZPtr<IZemisShape> Insert(int i, const std::string& aStyleId) override
    {
        auto& list = List();
        size_t at = InsertPos("Фигура", i, list.size());
        std::string id = UpperCaseLatin(aStyleId);
        // The style is checked before the list changes, so a missing style leaves the shapes as
        // they were.
        if (!Db->RowExistsCached("styles", id)) TZemisDatabase::NotFound("Стиль", aStyleId);
        auto sh = std::make_shared<TShapeData>();
        sh->StyleId = id;
        list.insert(list.begin() + ptrdiff_t(at), sh);
        Changed();
        return std::make_shared<TShapeImpl>(Db, State, TShapeSlot{sh, 0});
    }
    void Delete(int i) override
    {
        auto& list = List();
        CheckIndex("Фигура", i, list.size());
        list.erase(list.begin() + i);
        Changed();
    }
    void Clear() override
    {
        // The store empties the list without reading the stored shapes, which would be discarded
        // anyway.
        Store().ClearShapes(*State);
        Changed();
    }

private:
    // Decoded (or loaded again when dropped changes took the edited shapes away).
    TShapeList& List()
    {
        // Decodes on first use; a later call after DropChanges reloads the stored shapes.
        Store().LoadGeometry(*State);
        return State->Shapes;
    }
};

// Embedded in the object wrapper, whose pointers it uses.
class TSemDataImpl : public IZemisSemData {
public:
    // References to the object wrapper's members, which must outlive this wrapper.
    TSemDataImpl(const TDbPtr& aDb, const TStatePtr& aState) : FDb(aDb), FState(aState) {}
    TZemisVariant GetValue(const std::string& t, const std::string& f, int r) override
    {
        return FDb->Objects().GetValue(*FState, t, f, r);
    }
    void SetValue(const std::string& t, const std::string& f, const TZemisVariant& v, int r) override
    {
        FDb->Objects().SetValue(FState, t, f, v, r);
    }
    std::string GetDisplayText(const std::string& t, const std::string& f, int r) override
    {
        return FDb->Objects().GetDisplayText(*FState, t, f, r);
    }

private:
    const TDbPtr& FDb;
    const TStatePtr& FState;
};

// The shapes and semantic data wrappers live inside the object wrapper and share its ownership.
class TMapObjectImpl : public IZemisMapObject, public std::enable_shared_from_this<TMapObjectImpl> {
public:
    // FShapes and FSem are declared after FDb and FState, so the references they take point at
    // members already set.
    TMapObjectImpl(const TDbPtr& aDb, TStatePtr aState) : FDb(aDb), FState(std::move(aState)), FShapes(FDb, FState), FSem(FDb, FState) {}
    std::string ID() override { return FState->Id; }
    std::string LayerID() override { return FState->LayerId; }
    // Each coordinate asks the store for the bounds again, so it reflects edits made since the
    // previous call.
    double X1() override { return Bounds().X1; }
    double Y1() override { return Bounds().Y1; }
    double X2() override { return Bounds().X2; }
    double Y2() override { return Bounds().Y2; }
    bool Modified() override { return FState->Modified; }
    // The stored shapes are read by the first call that needs them (not by Clear).
    ZPtr<IZemisShapes> Shapes() override { return ZPtr<IZemisShapes>(shared_from_this(), &FShapes); }
    ZPtr<IZemisSemData> SemData() override { return ZPtr<IZemisSemData>(shared_from_this(), &FSem); }

private:
    TBounds Bounds() { return FDb->Objects().Bounds(*FState); }
    TDbPtr FDb;
    TStatePtr FState;
    TShapesImpl FShapes;
    TSemDataImpl FSem;
};

// Streams object ids in blocks, so that commits between steps are safe and memory stays bounded;
// new objects not yet committed follow the stored ones.
class TQueryImpl : public IZemisMapObjectsQuery {
public:
    // Ids are upper-cased first so that comparisons with layer and style ids match. Pending new
    // objects are matched in memory against their decoded shapes; an ofNumbers filter takes none
    // of them. The rectangle test counts touching edges: a rectangle 0..10 meets an object
    // spanning 10..20. An empty layer list accepts any layer.
    TQueryImpl(TDbPtr aDb, TObjectFilter aFilter) : FDb(std::move(aDb)), FFilter(std::move(aFilter))
    {
        for (auto& id : FFilter.Ids) id = UpperCaseLatin(id);
        auto has = [&](const std::string& anId) {
            return std::find(FFilter.Ids.begin(), FFilter.Ids.end(), anId) != FFilter.Ids.end();
        };
        for (auto& st : FDb->Objects().PendingNew()) {
            bool match = false;
            switch (FFilter.Kind) {
            case TObjectFilter::ofLayers: match = has(st->LayerId); break;
            case TObjectFilter::ofStyles:
                for (auto& sh : st->Shapes) match = match || has(sh->StyleId);
                break;
            case TObjectFilter::ofNumbers: break;
            case TObjectFilter::ofRect: {
                TBounds b = ShapesBounds(st->Shapes);
                auto& r = FFilter.Rect;
                match = !b.Empty && b.X1 <= r.X2 && b.X2 >= r.X1 && b.Y1 <= r.Y2 && b.Y2 >= r.Y1 &&
                        (FFilter.Ids.empty() || has(st->LayerId));
                break;
            }
            }
            if (match) {
                FNew.push_back(st->Id);
                // Numbers of the listed new objects: if they are committed while the query runs,
                // the stored blocks skip them, so each comes once, at the end.
                FNewNums.insert(st->Num);
            }
        }
        // The first block is read at once, so Eof and ObjectID can answer immediately.
        Fill();
    }
    bool Eof() override
    {
        SkipDeleted();
        return FPos >= FBlock.size() && FNewPos >= FNew.size();
    }
    std::string ObjectID() override
    {
        SkipDeleted();
        // Stored objects are named by the database's own prefix and their number.
        if (FPos < FBlock.size()) return TZemisDatabase::MakeLocalId(FDb->OwnPrefix(), FBlock[FPos]);
        if (FNewPos < FNew.size()) return FNew[FNewPos];
        throw EZemisHostError("Запрос объектов: достигнут конец выборки");
    }
    void MoveNext() override
    {
        SkipDeleted();
        Advance();
    }

private:
    // Running past the last object of a block reads the next block unless the store reported the
    // end.
    void Advance()
    {
        if (FPos < FBlock.size()) {
            ++FPos;
            if (FPos >= FBlock.size() && !FDone) Fill();
        } else if (FNewPos < FNew.size()) {
            ++FNewPos;
        }
    }

    // Objects deleted after their block was read are passed over.
    void SkipDeleted()
    {
        // Passing a deleted stored object may read the next block; new objects are checked only
        // once the stored ones are exhausted, and those no longer in the store are skipped.
        auto& store = FDb->Objects();
        while (FPos < FBlock.size() && store.IsDeleted(FBlock[FPos])) Advance();
        while (FPos >= FBlock.size() && FNewPos < FNew.size() && !store.Exists(FNew[FNewPos])) ++FNewPos;
    }
    void Fill()
    {
        const int cBlock = 128;
        FBlock.clear();
        FPos = 0;
        // The spatial index is scanned once per query; later blocks only take slices of the
        // numbers found.
        if (FFilter.Kind == TObjectFilter::ofRect && !FRectRead) {
            FRectNumbers = FDb->Objects().NumbersInRect(FFilter);
            FRectRead = true;
        }
        // A block may come back empty, for example when all its objects are listed new objects, so
        // reading continues until something is found or the end is reached.
        while (FBlock.empty() && !FDone) {
            // The block's objects are held here so that fetching them again costs no database read;
            // the previous block is released only after the next one is read. Both lists keep
            // their storage.
            if (FRectRead) {
                // A rectangle's objects come by number, in slices of the list found at the start.
                size_t n = std::min(FRectNumbers.size() - FRectPos, size_t(cBlock));
                // With 300 numbers the slices hold 128, 128 and 44, and the third sets FDone.
                FSlice.Numbers.assign(FRectNumbers.begin() + ptrdiff_t(FRectPos), FRectNumbers.begin() + ptrdiff_t(FRectPos + n));
                FRectPos += n;
                bool sliceDone;
                // Numbers are given outright, so the start is 0 and the store's own end flag is
                // ignored; the end comes from the slice position.
                FDb->Objects().ReadBlock(FSlice, 0, cBlock, FLast, sliceDone, FNext);
                FDone = FRectPos >= FRectNumbers.size();
            } else {
                // Continues after the last number read by the previous block.
                FDb->Objects().ReadBlock(FFilter, FLast, cBlock, FLast, FDone, FNext);
            }
            // After the swap FNext holds the previous block's states, released here once the new
            // block is held.
            FStates.swap(FNext);
            FNext.clear();
            for (auto& st : FStates)
                if (!FNewNums.count(st->Num)) FBlock.push_back(st->Num);
        }
    }
    TDbPtr FDb;
    TObjectFilter FFilter;
    std::vector<int64_t> FBlock;
    std::vector<TStatePtr> FStates, FNext;
    size_t FPos = 0;
    int64_t FLast = 0;
    bool FDone = false;
    std::vector<std::string> FNew;
    std::set<int64_t> FNewNums; // new objects committed while the query runs come once, at the end
    std::vector<int64_t> FRectNumbers;
    size_t FRectPos = 0;
    bool FRectRead = false;
    TObjectFilter FSlice{TObjectFilter::ofNumbers, {}, {}, {}};
    size_t FNewPos = 0;
};

class TMapObjectsImpl : public IZemisMapObjects, public IZemisSpatialObjects {
public:
    explicit TMapObjectsImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    bool IsObjectExists(const std::string& anId) override { return FDb->Objects().Exists(anId); }
    ZPtr<IZemisMapObject> GetObject(const std::string& anId) override
    {
        return std::make_shared<TMapObjectImpl>(FDb, FDb->Objects().Get(anId));
    }
    ZPtr<IZemisMapObject> AddObject(const std::string& aLayerId) override
    {
        return std::make_shared<TMapObjectImpl>(FDb, FDb->Objects().Add(aLayerId));
    }
    void DeleteObject(const std::string& anId) override { FDb->Objects().Delete(anId); }
    void UpdateChanges() override { FDb->Objects().UpdateChanges(); }
    void DropChanges() override { FDb->Objects().DropChanges(); }
    ZPtr<IZemisMapObjectsQuery> QueryByLayers(const std::vector<std::string>& anIds) override
    {
        return std::make_shared<TQueryImpl>(FDb, TObjectFilter{TObjectFilter::ofLayers, anIds, {}, {}});
    }
    ZPtr<IZemisMapObjectsQuery> QueryByStyle(const std::vector<std::string>& anIds, int aFlags) override
    {
        return std::make_shared<TQueryImpl>(FDb, TObjectFilter{TObjectFilter::ofStyles, anIds, {}, {}});
    }
    ZPtr<IZemisMapObjectsQuery> QueryByRect(double x1, double y1, double x2, double y2, const std::vector<std::string>& aLayerIds) override
    {
        // Non-finite bounds are rejected before a query is built.
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            throw EZemisHostError("Границы области не являются конечными числами");
        TObjectFilter f{TObjectFilter::ofRect, aLayerIds, {}, {}};
        // Both corners are added to empty bounds, so the rectangle covers them whichever way round
        // they are given.
        f.Rect.Add(x1, y1);
        f.Rect.Add(x2, y2);
        return std::make_shared<TQueryImpl>(FDb, std::move(f));
    }

private:
    TDbPtr FDb;
};

} // namespace

std::shared_ptr<IZemisMapObjects> NewMapObjects(const std::shared_ptr<TZemisDatabase>& aDb)
{
    return std::make_shared<TMapObjectsImpl>(aDb);
}

std::shared_ptr<IZemisMapObjectsQuery> QueryByRect(IZemisMapObjects& anObjects, double anX1, double anY1, double anX2,
                                                   double anY2, const std::vector<std::string>& aLayerIds)
{
    // Rectangle queries need the spatial interface; objects that lack it get an error instead of a
    // query.
    auto spatial = dynamic_cast<IZemisSpatialObjects*>(&anObjects);
    if (!spatial)
        throw EZemisHostError("Выборка объектов по области не поддерживается");
    return spatial->QueryByRect(anX1, anY1, anX2, anY2, aLayerIds);
}

} // namespace Zemis
