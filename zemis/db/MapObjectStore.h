#pragma once
// Map objects of one database: a cache of loaded objects, the set of pending (uncommitted)
// changes, semantic rows, and the commit that writes them in one transaction.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/ObjectGeometry.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemis {

class TZemisDatabase;
struct TSemTableSchema;
struct TFieldDef;

// One semantic row of an object (link type 0: the row of the object).
struct TSemRow {
    bool Loaded = false;
    std::map<std::string, Plankat::TZemisVariant> Values; // by field name, Latin upper case
    std::set<std::string> Dirty;
};

struct TObjectState {
    int64_t Num = 0;
    std::string Id;
    std::string LayerId;
    TBounds StoredBounds;
    bool IsNew = false;
    bool Modified = false;
    bool GeometryLoaded = false;
    bool GeometryDirty = false;
    TShapeList Shapes;
    std::map<std::string, TSemRow> Sem; // by semantic table id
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

    // Streaming helpers for queries: the next object numbers after aAfter, at most aLimit.
    std::vector<int64_t> NextByLayers(const std::vector<std::string>& aLayerIds, int64_t aAfter, int aLimit);
    std::vector<int64_t> NextByStyles(const std::vector<std::string>& aStyleIds, int64_t aAfter, int aLimit);
    // New, not yet committed objects in a snapshot (for queries).
    std::vector<std::shared_ptr<TObjectState>> PendingNew() const;
    bool IsDeleted(int64_t aNum) const { return FDeleted.count(aNum) > 0; }

private:
    std::shared_ptr<TObjectState> Load(int64_t aNum);
    struct TFieldRef {
        const TSemTableSchema* Table;
        const TFieldDef* Field;
    };
    TFieldRef Resolve(TObjectState& aState, const std::string& aTable, const std::string& aField, int aRecord);
    TSemRow& Row(TObjectState& aState, const TSemTableSchema& aTable);
    void WriteObject(TObjectState& aState);

    TZemisDatabase& FDb;
    std::unordered_map<int64_t, std::weak_ptr<TObjectState>> FCache;
    std::map<int64_t, std::shared_ptr<TObjectState>> FPending;
    std::map<int64_t, std::string> FDeleted; // number -> layer id
};

} // namespace Zemis
