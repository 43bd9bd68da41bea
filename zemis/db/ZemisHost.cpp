/*
 * Gives a plug-in a host with no real windows, built over one TZemisDatabase. Each facade object
 * is made fresh on request and holds a shared pointer to one THostState, so all of them share the
 * same database, selection, style modifier lists and headless window record. View visibility and
 * user profile values live in database tables; selection, modifiers, task panels and window
 * requests live only in memory. TZemisHost builds that state, and PaintShape runs the registered
 * style modifiers over a copy of a style's painters.
 */
#include "zemis/db/ZemisHost.h"

#include "plankat/support/Text.h"
#include "zemis/db/MapObjectStore.h"
#include "zemis/db/MapObjects.h"
#include "zemis/db/Metadata.h"
#include "zemis/db/Painters.h"
#include "zemis/db/SemDbTable.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Zemis {

using namespace Plankat;

// Shared by the host and by every object it hands out, and kept alive while any of them holds it.
// Modifiers is keyed by style id with Latin letters in upper case, the form FindStyleView and
// StyleModifiers both use.
struct THostState {
    std::shared_ptr<TZemisDatabase> Db;
    THeadlessWindowState Windows;
    std::map<std::string, std::vector<TRegisteredModifier>> Modifiers;
    // Pairs of an upper-cased object id and a shape number (-1 allowed), in selection order, with
    // each id at most once.
    std::vector<std::pair<std::string, int>> Selection;
    // Depth of open BeginUpdate calls; while it is above zero, selection changes count no
    // invalidation.
    int SelectionUpdates = 0;
    std::string ExePath;
    // When false, ActiveProjectView gives nullptr and profile scopes 2 and 3 fail, even if the
    // database holds projects.
    bool ProjectOpen = true;
};

namespace {

using TStatePtr = std::shared_ptr<THostState>;

// Directory of the running executable, read through the /proc/self/exe link, or the current
// directory when that link cannot be read; always ends with '/'.
std::string DefaultExePath()
{
    // The error_code overload reports a missing link in ec instead of throwing.
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string dir = ec ? std::filesystem::current_path().string() : p.parent_path().string();
    return dir + "/";
}

// ---- database ----

class TAccessControlImpl : public IZemisAccessControl {
public:
    explicit TAccessControlImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    bool HasRights(int aRights) override
    {
        // 1 read and 4 edit belong to every user; everything else to administrators.
        if (FDb->IsAdministrator()) return true;
        // Clearing bits 1 and 4 leaves any other requested right; for example 5 and 0 give true,
        // while 2 or 6 give false to a non-administrator.
        return (aRights & ~5) == 0;
    }

private:
    TDbPtr FDb;
};

// A thin facade: every accessor makes a new wrapper, and the Exists checks query the metadata
// table directly through the uncached RowExists.
class TDbImpl : public IZemisDb {
public:
    explicit TDbImpl(TDbPtr aDb) : FDb(std::move(aDb)) {}
    ZPtr<IZemisMapObjects> MapObjects() override { return NewMapObjects(FDb); }
    std::string GlobalIDToLocalID(const std::string& aSpace, int64_t aNumber) override { return FDb->GlobalIDToLocalID(aSpace, aNumber); }
    void LocalIDToGlobalID(const std::string& anId, std::string& aSpace, int64_t& aNumber) override
    {
        FDb->LocalIDToGlobalID(anId, aSpace, aNumber);
    }
    ZPtr<IZemisAccessControl> AC() override { return std::make_shared<TAccessControlImpl>(FDb); }
    // Drops only the object store's cache; the metadata structure cache is left alone.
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

// ---- project view ----

class TContextCardImpl : public IZeContextCard {
public:
    std::string Name() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }

private:
    std::string FName;
};

// A missing view_states row counts as visible. The cached statement is reset after the read so the
// next call can bind it again.
bool ViewVisible(TZemisDatabase& aDb, const std::string& aProject, const std::string& anId)
{
    auto& s = aDb.Conn().Cached("SELECT visible FROM view_states WHERE project_id = ? AND object_id = ?");
    s.Bind(1, aProject).Bind(2, anId);
    bool r = s.Step() ? s.Int(0) != 0 : true;
    s.Reset();
    return r;
}

// Upsert keyed on (project_id, object_id), so each object keeps at most one row per project; ON
// CONFLICT needs a unique constraint on exactly those columns.
void SetViewVisible(TZemisDatabase& aDb, const std::string& aProject, const std::string& anId, bool aVisible)
{
    aDb.Conn()
        .Cached("INSERT INTO view_states(project_id, object_id, visible) VALUES(?, ?, ?) "
                "ON CONFLICT(project_id, object_id) DO UPDATE SET visible = excluded.visible")
        .Bind(1, aProject).Bind(2, anId).Bind(3, int64_t(aVisible)).Exec();
}

// Shared code of map, layer and style views: visibility is stored per project and id, and
// SetVisible counts one invalidation so the headless window records a repaint.
template <class TItf> class TViewBase : public TItf {
public:
    TViewBase(TStatePtr aState, std::string aProject, std::string anId) : S(std::move(aState)), P(std::move(aProject)), Id(std::move(anId)) {}
    bool Visible() override { return ViewVisible(*S->Db, P, Id); }
    void SetVisible(bool v) override
    {
        SetViewVisible(*S->Db, P, Id, v);
        ++S->Windows.InvalidateCount;
    }

protected:
    TStatePtr S;
    std::string P, Id;
};

class TMapViewImpl : public TViewBase<IZemisMapView> {
public:
    using TViewBase::TViewBase;
    std::string MapID() override { return Id; }
};

class TLayerViewImpl : public TViewBase<IZemisLayerView> {
public:
    using TViewBase::TViewBase;
    std::string LayerID() override { return Id; }
};

class TStyleViewImpl : public TViewBase<IZemisStyleView> {
public:
    using TViewBase::TViewBase;
    std::string StyleID() override { return Id; }
    // Keeps the list ordered by Order: a new modifier goes before the first one with a greater
    // order, so equal orders keep registration order. For example, adding order 3 to orders 1, 3,
    // 5 inserts it between 3 and 5. A null modifier, or one already registered for this style,
    // throws.
    void RegisterModifier(const ZPtr<IZeContextCard>& aContext, const std::string& aSchema, int anOrder,
                          const ZPtr<IZemisStyleViewModifier>& aModifier) override
    {
        if (!aModifier) throw EZemisHostError("Не задан модификатор отображения стиля");
        auto& list = S->Modifiers[Id];
        for (auto& m : list)
            if (m.Modifier == aModifier) throw EZemisHostError("Модификатор уже зарегистрирован для стиля \"" + Id + "\"");
        auto at = std::find_if(list.begin(), list.end(), [&](auto& m) { return m.Order > anOrder; });
        list.insert(at, TRegisteredModifier{aContext, aSchema, anOrder, aModifier});
    }
    // Removing a modifier that is not registered does nothing.
    void UnregisterModifier(const ZPtr<IZemisStyleViewModifier>& aModifier) override
    {
        auto& list = S->Modifiers[Id];
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& m) { return m.Modifier == aModifier; }), list.end());
    }
    // operator[] creates an empty list for a style that has none, so the count is 0 rather than an
    // error.
    int ModifierCount() override { return int(S->Modifiers[Id].size()); }
    ZPtr<IZemisStyleViewModifier> Modifier(int i) override
    {
        auto& list = S->Modifiers[Id];
        if (i < 0 || size_t(i) >= list.size()) throw EZemisHostError("Модификатор: индекс " + std::to_string(i) + " вне диапазона");
        return list[size_t(i)].Modifier;
    }
};

// What a modifier sees of the shape being painted; P is the clone that PaintShape returns, so
// modifiers change the result and not the stored style.
class TShapeViewImpl : public IZemisShapeView {
public:
    TShapeViewImpl(ZPtr<IZemisMapObject> anObject, std::string aStyle, int anIndex, ZPtr<IZemisPainters> aPainters)
        : O(std::move(anObject)), S(std::move(aStyle)), I(anIndex), P(std::move(aPainters))
    {
    }
    std::string ObjectID() override { return O->ID(); }
    std::string StyleID() override { return S; }
    int ShapeIndex() override { return I; }
    ZPtr<IZemisPainters> Painters() override { return P; }
    ZPtr<IZemisSemData> SemData() override { return O->SemData(); }

private:
    ZPtr<IZemisMapObject> O;
    std::string S;
    int I;
    ZPtr<IZemisPainters> P;
};

// A view exists only for a map listed in this project's project_contents. Layers and styles are
// traced to their map through layers.map_id and styles.layer_id, and ids are upper-cased before
// every lookup.
class TProjectViewImpl : public IZemisProjectView {
public:
    TProjectViewImpl(TStatePtr aState, std::string aProject) : S(std::move(aState)), P(std::move(aProject)) {}
    ZPtr<IZemisProject> Project() override { return OpenProject(S->Db, P); }
    ZPtr<IZemisMapView> FindMapView(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        if (!Shown(id)) return nullptr;
        return std::make_shared<TMapViewImpl>(S, P, id);
    }
    ZPtr<IZemisLayerView> FindLayerView(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        if (!Shown(Parent("layers", "map_id", id))) return nullptr;
        return std::make_shared<TLayerViewImpl>(S, P, id);
    }
    ZPtr<IZemisStyleView> FindStyleView(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        if (!Shown(Parent("layers", "map_id", Parent("styles", "layer_id", id)))) return nullptr;
        return std::make_shared<TStyleViewImpl>(S, P, id);
    }

private:
    // Value of aColumn in the row with this id, or an empty string when there is no such row.
    // Table and column names are pasted into the SQL text, and each distinct text gets its own
    // cached statement.
    std::string Parent(const char* aTable, const char* aColumn, const std::string& anId)
    {
        auto& s = S->Db->Conn().Cached(std::string("SELECT ") + aColumn + " FROM " + aTable + " WHERE id = ?");
        s.Bind(1, anId);
        std::string r = s.Step() ? s.Text(0) : "";
        s.Reset();
        return r;
    }
    bool Shown(const std::string& aMapId)
    {
        auto& s = S->Db->Conn().Cached("SELECT 1 FROM project_contents WHERE project_id = ? AND map_id = ?");
        s.Bind(1, P).Bind(2, aMapId);
        bool r = s.Step();
        s.Reset();
        return r;
    }
    TStatePtr S;
    std::string P;
};

// ---- user profile ----

class TUserProfileImpl : public IZemisUserProfile {
public:
    explicit TUserProfileImpl(TStatePtr aState) : S(std::move(aState)) {}
    std::string Get(int aScope, const std::string& anObject, const std::string& aKey, const std::string& aDefault) override
    {
        // aDefault is returned when no row matches.
        auto& s = Select(aScope, anObject, aKey, "SELECT value");
        std::string r = s.Step() ? s.Text(0) : aDefault;
        s.Reset();
        return r;
    }
    void Put(int aScope, const std::string& anObject, const std::string& aKey, const std::string& aValue) override
    {
        // The address is built before the value is checked, so a bad scope, empty key or missing
        // project is reported first.
        auto k = Address(aScope, aKey);
        if (!IsValidUtf8(aValue)) throw EZemisHostError("Значение параметра \"" + aKey + "\" не является текстом UTF-8");
        S->Db->Conn()
            .Cached("INSERT INTO profile(scope, user_name, project_id, object_id, key, value) VALUES(?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT(scope, user_name, project_id, object_id, key) DO UPDATE SET value = excluded.value")
            .Bind(1, aScope).Bind(2, k.first).Bind(3, k.second).Bind(4, anObject).Bind(5, aKey).Bind(6, aValue).Exec();
    }
    bool Exists(int aScope, const std::string& anObject, const std::string& aKey) override
    {
        auto& s = Select(aScope, anObject, aKey, "SELECT 1");
        bool r = s.Step();
        s.Reset();
        return r;
    }
    void Delete(int aScope, const std::string& anObject, const std::string& aKey) override
    {
        auto k = Address(aScope, aKey);
        S->Db->Conn()
            .Cached("DELETE FROM profile WHERE scope = ? AND user_name = ? AND project_id = ? AND object_id = ? AND key = ?")
            .Bind(1, aScope).Bind(2, k.first).Bind(3, k.second).Bind(4, anObject).Bind(5, aKey).Exec();
    }

private:
    // (user, project) of a scope: 0 global, 1 user, 2 project, 3 user and project.
    std::pair<std::string, std::string> Address(int aScope, const std::string& aKey)
    {
        if (aScope < 0 || aScope > 3) throw EZemisHostError("Неизвестная область параметров: " + std::to_string(aScope));
        if (aKey.empty()) throw EZemisHostError("Не задано имя параметра");
        std::string user = (aScope == 1 || aScope == 3) ? S->Db->CurrentUser() : "";
        std::string project;
        if (aScope >= 2) {
            auto projects = NewProjects(S->Db);
            if (!S->ProjectOpen || projects->Count() == 0) throw EZemisHostError("Нет открытого проекта");
            project = projects->Item(0)->ID();
        }
        return {user, project};
    }
    // Returns the cached statement bound but not stepped; the caller must Step and then Reset it.
    // aWhat supplies the select list.
    TSqliteStatement& Select(int aScope, const std::string& anObject, const std::string& aKey, const char* aWhat)
    {
        auto k = Address(aScope, aKey);
        auto& s = S->Db->Conn().Cached(std::string(aWhat) +
                                       " FROM profile WHERE scope = ? AND user_name = ? AND project_id = ? AND object_id = ? AND key = ?");
        s.Bind(1, aScope).Bind(2, k.first).Bind(3, k.second).Bind(4, anObject).Bind(5, aKey);
        return s;
    }
    TStatePtr S;
};

// ---- selection and windows ----

class TSelectionImpl : public IZemisSelection {
public:
    explicit TSelectionImpl(TStatePtr aState) : S(std::move(aState)) {}
    int Count() override { return int(S->Selection.size()); }
    std::string IDs(int i) override
    {
        if (i < 0 || size_t(i) >= S->Selection.size()) throw EZemisHostError("Выделение: индекс " + std::to_string(i) + " вне диапазона");
        return S->Selection[size_t(i)].first;
    }
    // Existence is checked with the id as given, and the id is stored upper-cased. For an id
    // already selected, only its shape number is replaced and Changed is not called; for example,
    // selecting "a1" with shape 2 while "A1" is selected with -1 leaves one entry ("A1", 2) and
    // counts no invalidation.
    void Select(const std::string& anId, int aShape) override
    {
        if (!S->Db->Objects().Exists(anId)) throw EZemisHostError("Объект с идентификатором \"" + anId + "\" не найден в базе данных");
        if (aShape < -1) throw EZemisHostError("Недопустимый номер фигуры: " + std::to_string(aShape));
        std::string id = UpperCaseLatin(anId);
        for (auto& s : S->Selection)
            if (s.first == id) {
                s.second = aShape;
                return;
            }
        S->Selection.emplace_back(id, aShape);
        Changed();
    }
    // The existence check comes before clearing, so a bad id leaves the selection as it was; after
    // the clear, Select always appends and calls Changed.
    void SelectAlone(const std::string& anId, int aShape) override
    {
        if (!S->Db->Objects().Exists(anId)) throw EZemisHostError("Объект с идентификатором \"" + anId + "\" не найден в базе данных");
        S->Selection.clear();
        Select(anId, aShape);
    }
    void DeselectAll() override
    {
        S->Selection.clear();
        Changed();
    }
    // Calls may nest; only the EndUpdate that brings the depth back to 0 counts one invalidation.
    void BeginUpdate() override { ++S->SelectionUpdates; }
    void EndUpdate() override
    {
        if (S->SelectionUpdates == 0) throw EZemisHostError("EndUpdate без BeginUpdate");
        if (--S->SelectionUpdates == 0) Changed();
    }

private:
    void Changed()
    {
        if (S->SelectionUpdates == 0) ++S->Windows.InvalidateCount;
    }
    TStatePtr S;
};

class TNavigatorImpl : public IZemisMapNavigator {
public:
    explicit TNavigatorImpl(TStatePtr aState) : S(std::move(aState)) {}
    // Mode 0 centres the view on the rectangle and keeps its size; mode 1 also scales when the
    // rectangle does not fit; mode 2 always scales. Corners may come in any order. Example: a 100
    // by 50 view and the rectangle 0..300 by 0..60 in mode 1 give rw 330, rh 66 and k = max(3.3,
    // 1.32) = 3.3, so the view becomes 330 by 165 centred on (150, 30).
    void FitWorldBounds(double x1, double y1, double x2, double y2, int aMode) override
    {
        if (aMode < 0 || aMode > 2) throw EZemisHostError("Неизвестный режим позиционирования карты: " + std::to_string(aMode));
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            throw EZemisHostError("Границы не являются конечными числами");
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        auto& w = S->Windows;
        double vw = w.ViewX2 - w.ViewX1, vh = w.ViewY2 - w.ViewY1;
        double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        bool fits = (x2 - x1) <= vw && (y2 - y1) <= vh;
        if (aMode == 2 || (aMode == 1 && !fits)) {
            // Scale so that the rectangle with a margin fills the view, keeping the view's proportions.
            double rw = std::max((x2 - x1) * 1.1, 1e-9), rh = std::max((y2 - y1) * 1.1, 1e-9);
            double k = std::max(rw / vw, rh / vh);
            vw *= k, vh *= k;
        }
        w.ViewX1 = cx - vw / 2, w.ViewX2 = cx + vw / 2, w.ViewY1 = cy - vh / 2, w.ViewY2 = cy + vh / 2;
        ++w.InvalidateCount;
    }
    void GetWorldBounds(double& x1, double& y1, double& x2, double& y2) override
    {
        auto& w = S->Windows;
        x1 = w.ViewX1, y1 = w.ViewY1, x2 = w.ViewX2, y2 = w.ViewY2;
    }

private:
    TStatePtr S;
};

class TMapWindowImpl : public IZemisMapWindow {
public:
    explicit TMapWindowImpl(TStatePtr aState) : S(std::move(aState)) {}
    void Invalidate() override { ++S->Windows.InvalidateCount; }
    // Only records the request in the window state, after checking that the style exists; the
    // style id is stored upper-cased.
    void StartObjectCreation(const std::string& aStyleId, int aFlags) override
    {
        if (!S->Db->RowExists("styles", aStyleId)) TZemisDatabase::NotFound("Стиль", aStyleId);
        S->Windows.ObjectCreations.push_back({UpperCaseLatin(aStyleId), aFlags});
    }
    ZPtr<IZemisMapNavigator> Navigator() override { return std::make_shared<TNavigatorImpl>(S); }

private:
    TStatePtr S;
};

// Wraps a panel record that WindowState also holds, so visibility changes are visible to the host;
// there is no real window, so the handle is 0.
class TTaskPanelImpl : public IZemisTaskPanel {
public:
    explicit TTaskPanelImpl(std::shared_ptr<THeadlessWindowState::TTaskPanel> aPanel) : P(std::move(aPanel)) {}
    std::string Name() override { return P->Name; }
    std::string Caption() override { return P->Caption; }
    intptr_t WindowHandle() override { return 0; }
    bool Visible() override { return P->Visible; }
    void SetVisible(bool v) override { P->Visible = v; }

private:
    std::shared_ptr<THeadlessWindowState::TTaskPanel> P;
};

class TMainWindowImpl : public IZemisMainWindow {
public:
    explicit TMainWindowImpl(TStatePtr aState) : S(std::move(aState)) {}
    intptr_t Handle() override { return 0; }
    ZPtr<IZemisMapWindow> MapWindow() override { return std::make_shared<TMapWindowImpl>(S); }
    // A name already created gives a wrapper of the same record with its caption replaced; new
    // panels start visible. An empty name throws.
    ZPtr<IZemisTaskPanel> CreateTaskPanel(const std::string& aName, const std::string& aCaption) override
    {
        if (aName.empty()) throw EZemisHostError("Не задано имя панели задач");
        for (auto& p : S->Windows.TaskPanels)
            if (p->Name == aName) {
                p->Caption = aCaption;
                return std::make_shared<TTaskPanelImpl>(p);
            }
        auto p = std::make_shared<THeadlessWindowState::TTaskPanel>(THeadlessWindowState::TTaskPanel{aName, aCaption, true});
        S->Windows.TaskPanels.push_back(p);
        return std::make_shared<TTaskPanelImpl>(p);
    }

private:
    TStatePtr S;
};

class TApplicationImpl : public IZemisApplication {
public:
    explicit TApplicationImpl(TStatePtr aState) : S(std::move(aState)) {}
    ZPtr<IZemisDb> ActiveDb() override { return std::make_shared<TDbImpl>(S->Db); }
    // The first project of the database stands for the open project; nullptr when none exists or
    // ProjectOpen is false.
    ZPtr<IZemisProjectView> ActiveProjectView() override
    {
        if (!S->ProjectOpen) return nullptr;
        auto projects = NewProjects(S->Db);
        if (projects->Count() == 0) return nullptr;
        return std::make_shared<TProjectViewImpl>(S, projects->Item(0)->ID());
    }
    ZPtr<IZemisMainWindow> MainWindow() override { return std::make_shared<TMainWindowImpl>(S); }
    ZPtr<IZemisSelection> Selection() override { return std::make_shared<TSelectionImpl>(S); }
    ZPtr<IZemisUserProfile> UserProfile() override { return std::make_shared<TUserProfileImpl>(S); }
    std::string ExePath() override { return S->ExePath; }
    ZPtr<IZemisUnknown> CreateObject(int aClass, const TZemisVariant& aParam) override
    {
        switch (aClass) {
        case zocContextCard: return std::make_shared<TContextCardImpl>();
        case zocPainters: return NewPainters();
        default: throw EZemisHostError("Неизвестный класс объекта: " + std::to_string(aClass));
        }
    }
    // Only these two window names are accepted, and opening one only appends a record to the
    // window state.
    void OpenWindow(const std::string& aName, const TZemisVariant& aParams) override
    {
        if (aName != "MapObjectWindow" && aName != "ExplorerWindow") throw EZemisHostError("Неизвестное окно \"" + aName + "\"");
        S->Windows.OpenedWindows.push_back({aName, aParams});
    }

private:
    TStatePtr S;
};

} // namespace

// The application object shares FState with the host, so everything the plug-in does through it
// can be read back through the host's accessors.
TZemisHost::TZemisHost(std::shared_ptr<TZemisDatabase> aDb) : FState(std::make_shared<THostState>())
{
    FState->Db = std::move(aDb);
    FState->ExePath = DefaultExePath();
    FApplication = std::make_shared<TApplicationImpl>(FState);
}

TZemisHost::~TZemisHost() = default;

// Errors from creating or opening the database propagate, and then no host is built.
std::shared_ptr<TZemisHost> TZemisHost::Create(const std::string& aPath)
{
    return std::shared_ptr<TZemisHost>(new TZemisHost(TZemisDatabase::Create(aPath)));
}

std::shared_ptr<TZemisHost> TZemisHost::Open(const std::string& aPath, TOpenMode aMode)
{
    return std::shared_ptr<TZemisHost>(new TZemisHost(TZemisDatabase::Open(aPath, aMode)));
}

std::shared_ptr<IZemisApplication> TZemisHost::Application() { return FApplication; }
const std::string& TZemisHost::DatabasePath() const { return FState->Db->Path(); }
std::shared_ptr<TZemisDatabase> TZemisHost::Database() const { return FState->Db; }

bool TZemisHost::GetDatabaseProperty(const std::string& aName, std::string& aBytes) { return FState->Db->GetProperty(aName, aBytes); }
void TZemisHost::SetDatabaseProperty(const std::string& aName, const std::string& aBytes) { FState->Db->SetProperty(aName, aBytes); }

// Counts rows in the objects table directly by the upper-cased layer id, without checking that the
// layer exists; an unknown layer gives 0.
int64_t TZemisHost::StoredObjectCount(const std::string& aLayerId) const
{
    auto& s = FState->Db->Conn().Cached("SELECT COUNT(*) FROM objects WHERE layer_id = ?");
    s.Bind(1, UpperCaseLatin(aLayerId));
    s.Step();
    int64_t r = s.Int(0);
    s.Reset();
    return r;
}

THeadlessWindowState& TZemisHost::WindowState() { return FState->Windows; }

void TZemisHost::SetExePath(const std::string& aPath)
{
    // Appends '/' unless the path is empty or already ends with one; for example "/opt/app"
    // becomes "/opt/app/".
    FState->ExePath = aPath.empty() || aPath.back() == '/' ? aPath : aPath + "/";
}

void TZemisHost::SetProjectOpen(bool anOpen) { FState->ProjectOpen = anOpen; }

// Returns a copy, so a modifier that registers or unregisters during PaintShape does not disturb
// the loop over the list.
std::vector<TRegisteredModifier> TZemisHost::StyleModifiers(const std::string& aStyleId) const
{
    auto it = FState->Modifiers.find(UpperCaseLatin(aStyleId));
    return it == FState->Modifiers.end() ? std::vector<TRegisteredModifier>() : it->second;
}

// Loads the object, its shape and the shape's style, then clones the style's painters and runs
// each registered modifier in Order. An exception from a modifier is recorded in ModifierErrors
// and the rest still run; errors from loading the object, shape or style propagate. The clone is
// returned with every modifier's changes applied.
std::shared_ptr<IZemisPainters> TZemisHost::PaintShape(const std::string& anObjectId, int aShapeIndex)
{
    auto obj = NewMapObjects(FState->Db)->GetObject(anObjectId);
    auto shape = obj->Shapes()->Item(aShapeIndex);
    std::string style = shape->StyleID();
    auto painters = OpenStyle(FState->Db, style)->Painters()->Clone();
    auto view = std::make_shared<TShapeViewImpl>(obj, style, aShapeIndex, painters);
    for (auto& m : StyleModifiers(style)) {
        try {
            m.Modifier->Modify(m.Context, view);
        } catch (const std::exception& e) {
            FState->Windows.ModifierErrors.push_back(e.what());
        }
    }
    return painters;
}

} // namespace Zemis
