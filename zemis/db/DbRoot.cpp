/*
 * Wraps one shared TZemisDatabase in the host's IZemisDb interface. TDbImpl holds the database
 * pointer and forwards every call to it. The collection and object accessors build a new wrapper
 * around the same pointer on each call. The Exists checks ask RowExists for an id in the named
 * table. Access control is a separate small object that shares the pointer and asks the database
 * about administrator status each time rights are checked.
 */
#include "zemis/db/DbRoot.h"

#include "zemis/db/MapObjectStore.h"
#include "zemis/db/MapObjects.h"
#include "zemis/db/Metadata.h"
#include "zemis/db/SemDbTable.h"
#include "zemis/db/ZemisDatabase.h"

namespace Zemis {

using namespace Plankat;

namespace {

class TAccessControlImpl : public IZemisAccessControl {
public:
    explicit TAccessControlImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    bool HasRights(int aRights) override
    {
        // 1 read and 4 edit belong to every user; everything else to administrators.
        if (FDb->IsAdministrator()) return true;
        // Non-administrators pass only when no bit other than 1 or 4 is asked for: 5 gives 5 & ~5
        // = 0 and passes, while 6 leaves bit 2 and fails; asking for 0 passes.
        return (aRights & ~5) == 0;
    }

private:
    TDbPtr FDb;
};

class TDbImpl : public IZemisDb {
public:
    explicit TDbImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    ZPtr<IZemisMapObjects> MapObjects() override { return NewMapObjects(FDb); }
    std::string GlobalIDToLocalID(const std::string& aSpace, int64_t aNumber) override { return FDb->GlobalIDToLocalID(aSpace, aNumber); }
    void LocalIDToGlobalID(const std::string& anId, std::string& aSpace, int64_t& aNumber) override
    {
        FDb->LocalIDToGlobalID(anId, aSpace, aNumber);
    }
    // A new access-control object is made on each call, sharing this wrapper's database.
    ZPtr<IZemisAccessControl> AC() override { return std::make_shared<TAccessControlImpl>(FDb); }
    void DropCache() override { FDb->Objects().DropCache(); }
    ZPtr<IZemisAreas> Areas() override { return NewAreas(FDb); }
    ZPtr<IZemisProjects> Projects() override { return NewProjects(FDb); }
    ZPtr<IZemisRefBooks> RefBooks() override { return NewRefBooks(FDb); }
    ZPtr<IZemisSemDbTables> SemDbTables() override { return NewSemDbTables(FDb); }
    bool AreaExists(const std::string& anId) override { return FDb->RowExists("areas", anId); }
    ZPtr<IZemisArea> AreaFromID(const std::string& anId) override { return OpenArea(FDb, anId); }
    bool MapExists(const std::string& anId) override { return FDb->RowExists("maps", anId); }
    ZPtr<IZemisMap> MapFromID(const std::string& anId) override { return OpenMap(FDb, anId); }
    bool LayerExists(const std::string& anId) override { return FDb->RowExists("layers", anId); }
    ZPtr<IZemisLayer> LayerFromID(const std::string& anId) override { return OpenLayer(FDb, anId); }
    bool StyleExists(const std::string& anId) override { return FDb->RowExists("styles", anId); }
    ZPtr<IZemisStyle> StyleFromID(const std::string& anId) override { return OpenStyle(FDb, anId); }
    bool SemTableExists(const std::string& anId) override { return FDb->RowExists("sem_tables", anId); }
    ZPtr<IZemisSemTable> SemTableFromID(const std::string& anId) override { return OpenSemTable(FDb, anId); }
    bool RefBookExists(const std::string& anId) override { return FDb->RowExists("refbooks", anId); }
    ZPtr<IZemisRefBook> RefBookFromID(const std::string& anId) override { return OpenRefBook(FDb, anId); }

private:
    TDbPtr FDb;
};

} // namespace

// The returned wrapper holds its own copy of the database pointer.
std::shared_ptr<IZemisDb> NewDb(const std::shared_ptr<TZemisDatabase>& aDb) { return std::make_shared<TDbImpl>(aDb); }

} // namespace Zemis
