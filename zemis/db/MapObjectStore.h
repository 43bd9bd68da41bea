#pragma once
// Map objects of one database: a cache of loaded objects, the set of pending (uncommitted)
// changes, semantic rows, and the commit that writes them in one transaction.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/ObjectGeometry.h"
#include "zemis/db/ZemisDatabase.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemis {

class TZemisDatabase;
class TDbStatement;
struct TSemTableSchema;

// One semantic row of an object (link type 0: the row of the object): values by field position
// in the table structure it was read with.
struct TSemRow {
    bool Loaded = false;
    std::shared_ptr<const std::vector<TFieldDef>> Layout;
    std::vector<Plankat::TZemisVariant> Values;
    std::string Dirty; // one flag per field ('\0' or '\1'); short rows need no allocation
    // A row read in a block keeps its stored values packed (see PackedRow.h) until it is changed;
    // Values is empty meanwhile.
    bool IsPacked = false;
    std::string Packed;
};

// Which objects a query streams: of layers, with a shape in styles, with bounds meeting a
// rectangle (optionally of some layers), or given by number.
struct TObjectFilter {
    enum TKind { ofLayers, ofStyles, ofRect, ofNumbers } Kind = ofLayers;
    std::vector<std::string> Ids; // upper case
    TBounds Rect;
    std::vector<int64_t> Numbers; // ascending
};

struct TObjectState {
    int64_t Num = 0;
    std::string Id;
    std::string LayerId;
    TBounds StoredBounds;
    // The stored row's version as read, for the check that no other session changed the object
    // since (server databases; 0 where the engine keeps no versions).
    int64_t Version = 0;
    bool IsNew = false;
    bool Modified = false;
    bool Gone = false; // deleted, or a new object whose changes were dropped: no longer editable
    bool GeometryLoaded = false;
    bool GeometryDirty = false;
    TShapeList Shapes;
    // Geometry read by a query is kept as stored and read in place by the wrappers until an edit
    // (or a change to the shape list) decodes it into Shapes.
    std::string StoredGeometry;
    bool HasStoredGeometry = false;
    bool InPlace() const { return !GeometryLoaded && HasStoredGeometry; }
    // Wrappers made while the geometry was read in place know their shape and part by stored
    // position; once some exist, every decoding records its shapes and parts in stored order
    // here, so that such a wrapper finds the decoded shape or part it stands for.
    bool InPlaceWrappers = false;
    TShapeList DecodedShapes;
    std::vector<std::shared_ptr<TPartData>> DecodedParts;
    std::vector<std::pair<std::string, TSemRow>> Sem; // by semantic table id
    TSemRow& SemRow(const std::string& aTableId)
    {
        for (auto& [id, row] : Sem)
            if (id == aTableId) return row;
        return Sem.emplace_back(aTableId, TSemRow()).second;
    }
};

class TMapObjectStore {
public:
    explicit TMapObjectStore(TZemisDatabase& aDb);

    bool Exists(const std::string& anId);
    std::shared_ptr<TObjectState> Get(const std::string& anId);
    std::shared_ptr<TObjectState> Add(const std::string& aLayerId);
    void Delete(const std::string& anId);

    void MarkModified(const std::shared_ptr<TObjectState>& aState, bool aGeometry);
    void LoadGeometry(TObjectState& aState);
    // Empties the shape list; the stored shapes are not read for it.
    void ClearShapes(TObjectState& aState);
    TBounds Bounds(TObjectState& aState);

    Plankat::TZemisVariant GetValue(TObjectState& aState, const std::string& aTable, const std::string& aField, int aRecord);
    void SetValue(const std::shared_ptr<TObjectState>& aState, const std::string& aTable, const std::string& aField,
                  const Plankat::TZemisVariant& aValue, int aRecord);
    std::string GetDisplayText(TObjectState& aState, const std::string& aTable, const std::string& aField, int aRecord);

    void UpdateChanges();
    void DropChanges();
    void DropCache();
    bool HasPendingChanges() const { return !FPending.empty() || !FDeleted.empty(); }
    // Forgets pending changes and cached objects of a layer that is being deleted.
    void ForgetLayer(const std::string& aLayerId);

    // Streaming helper for queries: the next stored objects after number aAfter (at most aLimit
    // rows; all the given numbers for ofNumbers) that pass the filter, loaded with their geometry and semantic rows in a few range
    // reads, into aBlock (cleared first; its capacity is reused). aLast is the last number read;
    // aDone when no more.
    void ReadBlock(const TObjectFilter& aFilter, int64_t aAfter, int aLimit, int64_t& aLast, bool& aDone,
                   std::vector<std::shared_ptr<TObjectState>>& aBlock);
    // Numbers of the stored objects whose bounds meet the filter's rectangle (of its layers when
    // it names some), ascending: one pass over the spatial index, so that a rectangle query reads
    // its objects by number (ofNumbers) instead of scanning the index for every block.
    std::vector<int64_t> NumbersInRect(const TObjectFilter& aFilter);
    // New, not yet committed objects in a snapshot (for queries).
    std::vector<std::shared_ptr<TObjectState>> PendingNew() const;
    bool IsDeleted(int64_t aNum) const { return FDeleted.count(aNum) > 0; }

private:
    std::shared_ptr<TObjectState> Load(int64_t aNum);
    std::shared_ptr<TObjectState> FromRow(TDbStatement& aRow, bool& aFresh);
    // Reads the semantic rows of the objects in FFresh (emptied).
    void PrefetchSem();
    void PrefetchLayerSem(const std::string& aLayerId, const std::vector<TObjectState*>& aStates);
    // Fills the semantic rows of a fresh object from the tables of FJoined, read in its row.
    void SemFromRow(const TDbStatement& aRow, TObjectState& aState);
    struct TFieldRef {
        const TSemTableSchema* Table;
        const TFieldDef* Field;
        size_t Index;
    };
    TFieldRef Resolve(TObjectState& aState, const std::string& aTable, const std::string& aField, int aRecord);
    TFieldRef Find(TObjectState& aState, const std::string& aTable, const std::string& aField, int aRecord);
    // Fields found before, in slots chosen by the field name; an entry holds for the structure
    // generation it was found in (0: empty).
    struct TResolved {
        uint64_t Generation = 0;
        std::string LayerId, Table, Field;
        TFieldRef Ref{};
    };
    std::array<TResolved, 64> FResolved;
    TSemRow& Row(TObjectState& aState, const TSemTableSchema& aTable);
    void WriteObject(TObjectState& aState);
    // Writes the object's row, bounds and styles; false when the stored shapes were the same and
    // nothing was written.
    bool WriteGeometry(TObjectState& aState);
    // Versioned objects: counts a change of a stored object written without its row, checking that
    // no other session changed it since it was read.
    void StepVersion(TObjectState& aState);
    [[noreturn]] void Conflict(const std::string& anId) const;
    void WriteSemRows(TObjectState& aState);
    // A statement of the write path, prepared once and then reused, reset. The connection keeps its
    // statements until the database (which owns this store) closes it.
    TDbStatement& Statement(TDbStatement*& aSlot, const char* aSql);
    // A statement of a semantic table, prepared once per structure: the read of one row (all fields),
    // or the write of the fields flagged in aFields, a plain insert for a new object and an upsert
    // for a stored one. Reset.
    enum class TSemUse { ReadRow, InsertRow, UpsertRow };
    TDbStatement& SemStatement(const TSemTableSchema& aTable, TSemUse aUse, const std::string& aFields);
    // Caches an object; forgotten entries are pruned as the cache grows.
    void Remember(const std::shared_ptr<TObjectState>& aState);

    TZemisDatabase& FDb;
    // The engine's object statements (its dialect's).
    const TObjectSql& FSql;
    std::unordered_map<int64_t, std::weak_ptr<TObjectState>> FCache;
    size_t FPruneAt = 20000;
    std::map<int64_t, std::shared_ptr<TObjectState>> FPending;
    struct TDeletedObject {
        std::string LayerId;
        int64_t Version = 0;
    };
    std::map<int64_t, TDeletedObject> FDeleted; // by number
    // Scratch lists of block reads, kept so that their storage is reused from block to block.
    std::vector<TObjectState*> FFresh, FLayerStates;
    std::vector<TSemRow*> FRows;
    // Semantic tables whose rows the current block read joins to the objects.
    std::vector<const TSemTableSchema*> FJoined;
    // Statements of the write path.
    struct TWriteStatements {
        TDbStatement *InsertObject = nullptr, *UpsertObject = nullptr, *StoredObject = nullptr, *StepVersion = nullptr;
        TDbStatement *InsertBounds = nullptr, *ReplaceBounds = nullptr, *DeleteBounds = nullptr;
        TDbStatement *InsertStyle = nullptr, *DeleteStyles = nullptr;
    } FWrite;
    struct TSemStatement {
        uint64_t Generation;
        std::string DbTable, Fields;
        TSemUse Use;
        TDbStatement* Statement;
    };
    std::vector<TSemStatement> FSemStatements;
    std::vector<const std::string*> FStyles; // scratch list of a written object's styles
};

} // namespace Zemis
