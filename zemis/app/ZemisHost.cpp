/*
 * Implements a headless host over one database: a shared THostState holds the database, the window
 * state a GUI would show, the modifiers registered per style, the selection and whether a project
 * is open. TApplicationImpl is the root that TZemisHost hands out, and each accessor returns a new
 * thin wrapper over that same state. Changes to the state go through
 * THeadlessWindowState::Changed, which counts redraws and tells any listener. Visibility and the
 * user profile are kept in database tables through cached statements. Each statement is bound,
 * stepped, read into a local value and then reset, so it can be reused.
 */
#include "zemis/app/ZemisHost.h"

#include "plankat/support/Text.h"
#include "zemis/db/MapObjectStore.h"
#include "zemis/db/DbRoot.h"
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

// State shared by the host and every wrapper it hands out. Wrappers hold it by shared_ptr, so it
// lives as long as any of them does.
struct THostState {
    std::shared_ptr<TZemisDatabase> Db;
    THeadlessWindowState Windows;
    // Modifiers keyed by upper-cased style id, each list kept sorted by Order.
    std::map<std::string, std::vector<TRegisteredModifier>> Modifiers;
    // Selected objects as (upper-cased id, shape number), in selection order; shape -1 is accepted
    // by Select.
    std::vector<std::pair<std::string, int>> Selection;
    // Nesting depth of BeginUpdate; while above zero, selection events are held back.
    int SelectionUpdates = 0;
    std::string ExePath;
    // Tells whether the first project of the database counts as open; true until SetProjectOpen
    // changes it.
    bool ProjectOpen = true;
};

namespace {

using TStatePtr = std::shared_ptr<THostState>;

// Reads the executable's folder from /proc/self/exe. When that link cannot be read, the current
// directory is used instead. Either way the result ends with "/", matching what SetExePath
// produces.
std::string DefaultExePath()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string dir = ec ? std::filesystem::current_path().string() : p.parent_path().string();
    return dir + "/";
}

// ---- project view ----

class TContextCardImpl : public IZeContextCard {
public:
    // A plain name holder made by CreateObject(zocContextCard); it has no tie to the host state.
    std::string Name() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }

private:
    std::string FName;
};

bool ViewVisible(TZemisDatabase& aDb, const std::string& aProject, const std::string& anId)
{
    // A missing view_states row means the object was never hidden, so it reads as visible.
    auto& s = aDb.Conn().Cached("SELECT visible FROM view_states WHERE project_id = ? AND object_id = ?");
    s.Bind(1, aProject).Bind(2, anId);
    // The value is read into r before Reset readies the cached statement for its next use.
    bool r = s.Step() ? s.Int(0) != 0 : true;
    s.Reset();
    return r;
}

void SetViewVisible(TZemisDatabase& aDb, const std::string& aProject, const std::string& anId, bool aVisible)
{
    // Upsert keyed by (project, object): the first call inserts a row, later calls only overwrite
    // visible.
    aDb.Conn()
        .Cached("INSERT INTO view_states(project_id, object_id, visible) VALUES(?, ?, ?) "
                "ON CONFLICT(project_id, object_id) DO UPDATE SET visible = excluded.visible")
        .Bind(1, aProject).Bind(2, anId).Bind(3, int64_t(aVisible)).Exec();
}

// Shared visibility logic for map, layer and style views; FId is the upper-cased id the project
// view looked up.
template <class TItf> class TViewBase : public TItf {
public:
    TViewBase(TStatePtr aState, std::string aProject, std::string anId)
        : FState(std::move(aState)), FProject(std::move(aProject)), FId(std::move(anId))
    {
    }
    bool Visible() override { return ViewVisible(*FState->Db, FProject, FId); }
    void SetVisible(bool v) override
    {
        SetViewVisible(*FState->Db, FProject, FId, v);
        // Changing visibility always asks for a redraw, even when the value did not change.
        FState->Windows.Changed(THeadlessWindowState::weRedraw);
    }

protected:
    TStatePtr FState;
    std::string FProject, FId;
};

class TMapViewImpl : public TViewBase<IZemisMapView> {
public:
    using TViewBase::TViewBase;
    std::string MapID() override { return FId; }
};

class TLayerViewImpl : public TViewBase<IZemisLayerView> {
public:
    using TViewBase::TViewBase;
    std::string LayerID() override { return FId; }
};

class TStyleViewImpl : public TViewBase<IZemisStyleView> {
public:
    using TViewBase::TViewBase;
    std::string StyleID() override { return FId; }
    void RegisterModifier(const ZPtr<IZeContextCard>& aContext, const std::string& aSchema, int anOrder,
                          const ZPtr<IZemisStyleViewModifier>& aModifier) override
    {
        // A null modifier and one already in this style's list are both refused; duplicates are
        // found by pointer equality.
        if (!aModifier) throw EZemisHostError("Не задан модификатор отображения стиля");
        // operator[] creates an empty list for a style on first use, here and in the other
        // members.
        auto& list = FState->Modifiers[FId];
        for (auto& m : list)
            if (m.Modifier == aModifier) throw EZemisHostError("Модификатор уже зарегистрирован для стиля \"" + FId + "\"");
        // Inserts before the first entry with a greater Order, so equal orders keep registration
        // order. Example: orders [1,2,2,5] plus a new 2 give [1,2,2,2,5], with the new one fourth.
        auto at = std::find_if(list.begin(), list.end(), [&](auto& m) { return m.Order > anOrder; });
        list.insert(at, TRegisteredModifier{aContext, aSchema, anOrder, aModifier});
        // Sent before returning so a window drawing with copied modifiers can drop them.
        FState->Windows.Changed(THeadlessWindowState::weModifiers);
    }
    void UnregisterModifier(const ZPtr<IZemisStyleViewModifier>& aModifier) override
    {
        auto& list = FState->Modifiers[FId];
        // Removes every entry holding this pointer. An unknown modifier is not an error, and the
        // event is still sent.
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& m) { return m.Modifier == aModifier; }), list.end());
        FState->Windows.Changed(THeadlessWindowState::weModifiers);
    }
    int ModifierCount() override { return int(FState->Modifiers[FId].size()); }
    ZPtr<IZemisStyleViewModifier> Modifier(int i) override
    {
        auto& list = FState->Modifiers[FId];
        if (i < 0 || size_t(i) >= list.size()) throw EZemisHostError("Модификатор: индекс " + std::to_string(i) + " вне диапазона");
        return list[size_t(i)].Modifier;
    }
};

// Handed to modifiers for one shape. SemData is read through the object on each call, while
// Painters is the working copy the modifiers change.
class TShapeViewImpl : public IZemisShapeView {
public:
    TShapeViewImpl(ZPtr<IZemisMapObject> anObject, std::string aStyle, int anIndex, ZPtr<IZemisPainters> aPainters)
        : FObject(std::move(anObject)), FStyle(std::move(aStyle)), FIndex(anIndex), FPainters(std::move(aPainters))
    {
    }
    std::string ObjectID() override { return FObject->ID(); }
    std::string StyleID() override { return FStyle; }
    int ShapeIndex() override { return FIndex; }
    ZPtr<IZemisPainters> Painters() override { return FPainters; }
    ZPtr<IZemisSemData> SemData() override { return FObject->SemData(); }

private:
    ZPtr<IZemisMapObject> FObject;
    std::string FStyle;
    int FIndex;
    ZPtr<IZemisPainters> FPainters;
};

class TProjectViewImpl : public IZemisProjectView {
public:
    TProjectViewImpl(TStatePtr aState, std::string aProject) : FState(std::move(aState)), FProject(std::move(aProject)) {}
    // Opens the project anew on every call; no project object is cached.
    ZPtr<IZemisProject> Project() override { return OpenProject(FState->Db, FProject); }
    ZPtr<IZemisMapView> FindMapView(const std::string& anId) override
    {
        // Ids are upper-cased in the same way as the keys of Modifiers and Selection.
        std::string id = UpperCaseLatin(anId);
        if (!Shown(id)) return nullptr;
        return std::make_shared<TMapViewImpl>(FState, FProject, id);
    }
    ZPtr<IZemisLayerView> FindLayerView(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        // A layer is found only when its map is in this project's contents.
        if (!Shown(Parent("layers", "map_id", id))) return nullptr;
        return std::make_shared<TLayerViewImpl>(FState, FProject, id);
    }
    ZPtr<IZemisStyleView> FindStyleView(const std::string& anId) override
    {
        std::string id = UpperCaseLatin(anId);
        // A style is found by going style to layer to map, then checking that map against the
        // project's contents. An unknown style or layer gives an empty id, which goes on into the
        // next lookup.
        if (!Shown(Parent("layers", "map_id", Parent("styles", "layer_id", id)))) return nullptr;
        return std::make_shared<TStyleViewImpl>(FState, FProject, id);
    }

private:
    std::string Parent(const char* aTable, const char* aColumn, const std::string& anId)
    {
        // Builds one cached statement text per table and column pair. Only the fixed names passed
        // by this class reach it.
        auto& s = FState->Db->Conn().Cached(std::string("SELECT ") + aColumn + " FROM " + aTable + " WHERE id = ?");
        s.Bind(1, anId);
        std::string r = s.Step() ? s.Text(0) : "";
        s.Reset();
        return r;
    }
    bool Shown(const std::string& aMapId)
    {
        // True when the project lists the map; visibility is not checked here.
        auto& s = FState->Db->Conn().Cached("SELECT 1 FROM project_contents WHERE project_id = ? AND map_id = ?");
        s.Bind(1, FProject).Bind(2, aMapId);
        bool r = s.Step();
        s.Reset();
        return r;
    }
    TStatePtr FState;
    std::string FProject;
};

// ---- user profile ----

class TUserProfileImpl : public IZemisUserProfile {
public:
    explicit TUserProfileImpl(TStatePtr aState) : FState(std::move(aState)) {}
    // Returns aDefault when no row matches; Address still validates scope and key first.
    std::string Get(int aScope, const std::string& anObject, const std::string& aKey, const std::string& aDefault) override
    {
        auto& s = Select(aScope, anObject, aKey, "SELECT value");
        std::string r = s.Step() ? s.Text(0) : aDefault;
        s.Reset();
        return r;
    }
    void Put(int aScope, const std::string& anObject, const std::string& aKey, const std::string& aValue) override
    {
        // The scope and key are checked before the value, so a bad scope is reported ahead of
        // invalid UTF-8.
        auto k = Address(aScope, aKey);
        if (!IsValidUtf8(aValue)) throw EZemisHostError("Значение параметра \"" + aKey + "\" не является текстом UTF-8");
        FState->Db->Conn()
            .Cached("INSERT INTO profile(scope, user_name, project_id, object_id, key, value) VALUES(?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT(scope, user_name, project_id, object_id, key) DO UPDATE SET value = excluded.value")
            .Bind(1, aScope).Bind(2, k.first).Bind(3, k.second).Bind(4, anObject).Bind(5, aKey).Bind(6, aValue).Exec();
    }
    // Uses the same lookup as Get but only asks whether a row exists.
    bool Exists(int aScope, const std::string& anObject, const std::string& aKey) override
    {
        auto& s = Select(aScope, anObject, aKey, "SELECT 1");
        bool r = s.Step();
        s.Reset();
        return r;
    }
    // Deleting a key that does not exist runs without error.
    void Delete(int aScope, const std::string& anObject, const std::string& aKey) override
    {
        auto k = Address(aScope, aKey);
        FState->Db->Conn()
            .Cached("DELETE FROM profile WHERE scope = ? AND user_name = ? AND project_id = ? AND object_id = ? AND key = ?")
            .Bind(1, aScope).Bind(2, k.first).Bind(3, k.second).Bind(4, anObject).Bind(5, aKey).Exec();
    }

private:
    // (user, project) of a scope: 0 global, 1 user, 2 project, 3 user and project.
    std::pair<std::string, std::string> Address(int aScope, const std::string& aKey)
    {
        // Scopes outside 0..3 and empty keys are refused by every profile call.
        if (aScope < 0 || aScope > 3) throw EZemisHostError("Неизвестная область параметров: " + std::to_string(aScope));
        if (aKey.empty()) throw EZemisHostError("Не задано имя параметра");
        // Scopes 1 and 3 are tied to the current database user; the others store an empty user
        // name.
        std::string user = (aScope == 1 || aScope == 3) ? FState->Db->CurrentUser() : "";
        std::string project;
        // Project scopes need an open project and use the first project's id. With ProjectOpen
        // false or no projects, the call fails.
        if (aScope >= 2) {
            auto projects = NewProjects(FState->Db);
            if (!FState->ProjectOpen || projects->Count() == 0) throw EZemisHostError("Нет открытого проекта");
            project = projects->Item(0)->ID();
        }
        return {user, project};
    }
    // Returns the cached statement still bound. The caller must Step it and then Reset it before
    // the next use.
    TDbStatement& Select(int aScope, const std::string& anObject, const std::string& aKey, const char* aWhat)
    {
        auto k = Address(aScope, aKey);
        auto& s = FState->Db->Conn().Cached(
            std::string(aWhat) + " FROM profile WHERE scope = ? AND user_name = ? AND project_id = ? AND object_id = ? AND key = ?");
        s.Bind(1, aScope).Bind(2, k.first).Bind(3, k.second).Bind(4, anObject).Bind(5, aKey);
        return s;
    }
    TStatePtr FState;
};

// ---- selection and windows ----

class TSelectionImpl : public IZemisSelection {
public:
    explicit TSelectionImpl(TStatePtr aState) : FState(std::move(aState)) {}
    // Selection state is shared, so every TSelectionImpl sees the same list and the same update
    // depth.
    int Count() override { return int(FState->Selection.size()); }
    std::string IDs(int i) override
    {
        if (i < 0 || size_t(i) >= FState->Selection.size()) throw EZemisHostError("Выделение: индекс " + std::to_string(i) + " вне диапазона");
        return FState->Selection[size_t(i)].first;
    }
    void Select(const std::string& anId, int aShape) override
    {
        // Existence is checked with the id as given, and the list entry is stored upper-cased.
        if (!FState->Db->Objects().Exists(anId)) throw EZemisHostError("Объект с идентификатором \"" + anId + "\" не найден в базе данных");
        if (aShape < -1) throw EZemisHostError("Недопустимый номер фигуры: " + std::to_string(aShape));
        std::string id = UpperCaseLatin(anId);
        // An object already selected only gets its shape number replaced; it is not added twice.
        for (auto& s : FState->Selection)
            if (s.first == id) {
                s.second = aShape;
                return;
            }
        FState->Selection.emplace_back(id, aShape);
        Changed();
    }
    void SelectAlone(const std::string& anId, int aShape) override
    {
        // The check comes before the clear, so an unknown id leaves the old selection intact.
        // After the clear, Select always appends the id and sends the change.
        if (!FState->Db->Objects().Exists(anId)) throw EZemisHostError("Объект с идентификатором \"" + anId + "\" не найден в базе данных");
        FState->Selection.clear();
        Select(anId, aShape);
    }
    void DeselectAll() override
    {
        FState->Selection.clear();
        Changed();
    }
    void BeginUpdate() override { ++FState->SelectionUpdates; }
    // Calls nest: only the EndUpdate that brings the depth back to zero sends one selection event.
    // It sends it even if nothing changed in between.
    void EndUpdate() override
    {
        if (FState->SelectionUpdates == 0) throw EZemisHostError("EndUpdate без BeginUpdate");
        if (--FState->SelectionUpdates == 0) Changed();
    }

private:
    void Changed()
    {
        if (FState->SelectionUpdates == 0) FState->Windows.Changed(THeadlessWindowState::weSelection);
    }
    TStatePtr FState;
};

class TNavigatorImpl : public IZemisMapNavigator {
public:
    explicit TNavigatorImpl(TStatePtr aState) : FState(std::move(aState)) {}
    // Modes: 0 centres the rectangle at the current view size, 1 also zooms out when the rectangle
    // does not fit, and 2 always fits it with a 10% margin.
    void FitWorldBounds(double x1, double y1, double x2, double y2, int aMode) override
    {
        if (aMode < 0 || aMode > 2) throw EZemisHostError("Неизвестный режим позиционирования карты: " + std::to_string(aMode));
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            throw EZemisHostError("Границы не являются конечными числами");
        // Corners may come in either order; they are normalised first.
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        auto& w = FState->Windows;
        double vw = w.ViewX2 - w.ViewX1, vh = w.ViewY2 - w.ViewY1;
        double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        bool fits = (x2 - x1) <= vw && (y2 - y1) <= vh;
        // Example: view 0..1000 on both axes and rectangle (100,100)-(300,200) in mode 2 give
        // rw=220, rh=110, k=0.22. The view becomes 220 by 220 around (200,150), that is x 90..310
        // and y 40..260.
        if (aMode == 2 || (aMode == 1 && !fits)) {
            // Scale so that the rectangle with a margin fills the view, keeping the view's proportions.
            double rw = std::max((x2 - x1) * 1.1, 1e-9), rh = std::max((y2 - y1) * 1.1, 1e-9);
            // The larger ratio wins, so the whole rectangle fits and the view keeps its
            // proportions.
            double k = std::max(rw / vw, rh / vh);
            vw *= k, vh *= k;
        }
        w.ViewX1 = cx - vw / 2, w.ViewX2 = cx + vw / 2, w.ViewY1 = cy - vh / 2, w.ViewY2 = cy + vh / 2;
        w.Changed(THeadlessWindowState::weViewMoved);
    }
    void GetWorldBounds(double& x1, double& y1, double& x2, double& y2) override
    {
        auto& w = FState->Windows;
        x1 = w.ViewX1, y1 = w.ViewY1, x2 = w.ViewX2, y2 = w.ViewY2;
    }

private:
    TStatePtr FState;
};

class TMapWindowImpl : public IZemisMapWindow {
public:
    explicit TMapWindowImpl(TStatePtr aState) : FState(std::move(aState)) {}
    void Invalidate() override { FState->Windows.Changed(THeadlessWindowState::weRedraw); }
    void StartObjectCreation(const std::string& aStyleId, int aFlags) override
    {
        // A style missing from the styles table goes to NotFound before anything is recorded.
        if (!FState->Db->RowExists("styles", aStyleId)) TZemisDatabase::NotFound("Стиль", aStyleId);
        // Only records the request under the upper-cased style id; the creation itself is left to
        // whichever window listens.
        FState->Windows.ObjectCreations.push_back({UpperCaseLatin(aStyleId), aFlags});
        FState->Windows.Changed(THeadlessWindowState::weObjectCreation);
    }
    // Each call returns a new navigator, but all of them move the same view rectangle.
    ZPtr<IZemisMapNavigator> Navigator() override { return std::make_shared<TNavigatorImpl>(FState); }

private:
    TStatePtr FState;
};

class TTaskPanelImpl : public IZemisTaskPanel {
public:
    // The panel record is shared with the window state, so changes made here show in TaskPanels.
    TTaskPanelImpl(TStatePtr aState, std::shared_ptr<THeadlessWindowState::TTaskPanel> aPanel)
        : FState(std::move(aState)), FPanel(std::move(aPanel))
    {
    }
    std::string Name() override { return FPanel->Name; }
    std::string Caption() override { return FPanel->Caption; }
    intptr_t WindowHandle() override { return FPanel->Window; }
    bool Visible() override { return FPanel->Visible; }
    void SetVisible(bool v) override
    {
        FPanel->Visible = v;
        FState->Windows.Changed(THeadlessWindowState::weTaskPanel);
    }

private:
    TStatePtr FState;
    std::shared_ptr<THeadlessWindowState::TTaskPanel> FPanel;
};

class TMainWindowImpl : public IZemisMainWindow {
public:
    explicit TMainWindowImpl(TStatePtr aState) : FState(std::move(aState)) {}
    intptr_t Handle() override { return FState->Windows.MainWindow; }
    ZPtr<IZemisMapWindow> MapWindow() override { return std::make_shared<TMapWindowImpl>(FState); }
    ZPtr<IZemisTaskPanel> CreateTaskPanel(const std::string& aName, const std::string& aCaption) override
    {
        if (aName.empty()) throw EZemisHostError("Не задано имя панели задач");
        // Names are matched exactly. Reusing a name updates the caption and returns a wrapper over
        // the existing panel; it does not add a second one.
        for (auto& p : FState->Windows.TaskPanels)
            if (p->Name == aName) {
                p->Caption = aCaption;
                FState->Windows.Changed(THeadlessWindowState::weTaskPanel);
                return std::make_shared<TTaskPanelImpl>(FState, p);
            }
        // New panels start visible, with no window handle.
        auto p = std::make_shared<THeadlessWindowState::TTaskPanel>(THeadlessWindowState::TTaskPanel{aName, aCaption, true});
        FState->Windows.TaskPanels.push_back(p);
        FState->Windows.Changed(THeadlessWindowState::weTaskPanel);
        return std::make_shared<TTaskPanelImpl>(FState, p);
    }

private:
    TStatePtr FState;
};

class TApplicationImpl : public IZemisApplication {
public:
    explicit TApplicationImpl(TStatePtr aState) : FState(std::move(aState)) {}
    ZPtr<IZemisDb> ActiveDb() override { return NewDb(FState->Db); }
    ZPtr<IZemisProjectView> ActiveProjectView() override
    {
        // Returns null when the project is closed or the database has no project. Otherwise it
        // returns a view of the first project, the same one the profile uses.
        if (!FState->ProjectOpen) return nullptr;
        auto projects = NewProjects(FState->Db);
        if (projects->Count() == 0) return nullptr;
        return std::make_shared<TProjectViewImpl>(FState, projects->Item(0)->ID());
    }
    ZPtr<IZemisMainWindow> MainWindow() override { return std::make_shared<TMainWindowImpl>(FState); }
    ZPtr<IZemisSelection> Selection() override { return std::make_shared<TSelectionImpl>(FState); }
    ZPtr<IZemisUserProfile> UserProfile() override { return std::make_shared<TUserProfileImpl>(FState); }
    std::string ExePath() override { return FState->ExePath; }
    // aParam is not used by either supported class.
    ZPtr<IZemisUnknown> CreateObject(int aClass, const TZemisVariant& aParam) override
    {
        switch (aClass) {
        case zocContextCard: return std::make_shared<TContextCardImpl>();
        case zocPainters: return NewPainters();
        default: throw EZemisHostError("Неизвестный класс объекта: " + std::to_string(aClass));
        }
    }
    void OpenWindow(const std::string& aName, const TZemisVariant& aParams) override
    {
        // Only these two window names are accepted. The request is recorded, with its parameters,
        // for a listener to act on.
        if (aName != "MapObjectWindow" && aName != "ExplorerWindow") throw EZemisHostError("Неизвестное окно \"" + aName + "\"");
        FState->Windows.OpenedWindows.push_back({aName, aParams});
        FState->Windows.Changed(THeadlessWindowState::weWindowOpened);
    }

private:
    TStatePtr FState;
};

} // namespace

// The application root is created once and shares FState, so it outlives the host object as long
// as someone holds it.
TZemisHost::TZemisHost(std::shared_ptr<TZemisDatabase> aDb) : FState(std::make_shared<THostState>())
{
    FState->Db = std::move(aDb);
    FState->ExePath = DefaultExePath();
    FApplication = std::make_shared<TApplicationImpl>(FState);
}

TZemisHost::~TZemisHost() = default;

std::shared_ptr<TZemisHost> TZemisHost::Create(const std::string& aPath)
{
    // Built with new because the constructor is private, which make_shared cannot reach.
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

int64_t TZemisHost::StoredObjectCount(const std::string& aLayerId) const
{
    // COUNT(*) always yields one row, so the single Step gives 0 for an unknown layer.
    auto& s = FState->Db->Conn().Cached("SELECT COUNT(*) FROM objects WHERE layer_id = ?");
    // Layer ids are upper-cased as they are elsewhere in this host.
    s.Bind(1, UpperCaseLatin(aLayerId));
    s.Step();
    int64_t r = s.Int(0);
    s.Reset();
    return r;
}

THeadlessWindowState& TZemisHost::WindowState() { return FState->Windows; }

std::shared_ptr<TZemisHost> TZemisHost::OpenReader() const
{
    // The reader gets a fresh THostState, so its selection, windows and modifiers start empty;
    // only ExePath is copied over.
    auto reader = Open(DatabasePath(), TOpenMode::ReadOnly);
    reader->FState->ExePath = FState->ExePath;
    return reader;
}

void TZemisHost::CopyDrawingState(const TZemisHost& aHost)
{
    // Copies the lists, but the entries still point at the same modifier and context objects as
    // aHost.
    FState->Modifiers = aHost.FState->Modifiers;
    FState->ProjectOpen = aHost.FState->ProjectOpen;
    // Drops the metadata and cached objects read earlier, so the next drawing reads the current
    // database.
    FState->Db->SchemaChanged();
    FState->Db->Objects().DropCache();
}

void TZemisHost::SetExePath(const std::string& aPath)
{
    // A trailing "/" is added when missing, so "/opt/z" becomes "/opt/z/", while an empty path
    // stays empty.
    FState->ExePath = aPath.empty() || aPath.back() == '/' ? aPath : aPath + "/";
}

void TZemisHost::SetProjectOpen(bool anOpen) { FState->ProjectOpen = anOpen; }

std::vector<TRegisteredModifier> TZemisHost::StyleModifiers(const std::string& aStyleId) const
{
    auto it = FState->Modifiers.find(UpperCaseLatin(aStyleId));
    return it == FState->Modifiers.end() ? std::vector<TRegisteredModifier>() : it->second;
}

std::shared_ptr<IZemisPainters> TZemisHost::PaintShape(const std::string& anObjectId, int aShapeIndex)
{
    // Goes from object to shape to the shape's style, then to that style's painters.
    auto obj = NewMapObjects(FState->Db)->GetObject(anObjectId);
    auto shape = obj->Shapes()->Item(aShapeIndex);
    std::string style = shape->StyleID();
    // Works on a clone, so the modifiers never change the style's own painters.
    auto painters = OpenStyle(FState->Db, style)->Painters()->Clone();
    // Errors from modifiers go to ModifierErrors and are not thrown; the painters are returned
    // either way.
    ApplyModifiers(StyleModifiers(style), NewShapeView(obj, style, aShapeIndex, painters));
    return painters;
}

int TZemisHost::ApplyModifiers(const std::vector<TRegisteredModifier>& aModifiers, const std::shared_ptr<IZemisShapeView>& aShape)
{
    int errors = 0;
    // Each modifier runs in list order, in its own try block, so one that throws does not stop the
    // ones after it.
    for (auto& m : aModifiers) {
        try {
            m.Modifier->Modify(m.Context, aShape);
        } catch (const std::exception& e) {
            FState->Windows.ModifierErrors.push_back(e.what());
            ++errors;
        } catch (...) {
            // Non-standard exceptions carry no text, so a fixed message is recorded for them.
            FState->Windows.ModifierErrors.push_back("Модификатор отображения стиля завершился неизвестной ошибкой");
            ++errors;
        }
    }
    return errors;
}

std::shared_ptr<IZemisShapeView> TZemisHost::NewShapeView(std::shared_ptr<IZemisMapObject> anObject, std::string aStyleId,
                                                          int aShapeIndex, std::shared_ptr<IZemisPainters> aPainters)
{
    return std::make_shared<TShapeViewImpl>(std::move(anObject), std::move(aStyleId), aShapeIndex, std::move(aPainters));
}

} // namespace Zemis
