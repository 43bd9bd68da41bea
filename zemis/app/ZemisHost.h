#pragma once
// The headless Zemis host over one database file: the automation root IZemisApplication, the
// host-side calls of the add-on manager, and the window state that a GUI would show.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/DbConnection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zemis {

class TZemisDatabase;

// What the host's windows would show; kept honestly by the headless host so callers can observe it.
struct THeadlessWindowState {
    double ViewX1 = 0, ViewY1 = 0, ViewX2 = 1000, ViewY2 = 1000; // world rectangle shown by the map window
    int InvalidateCount = 0;
    struct TTaskPanel {
        std::string Name, Caption;
        bool Visible = true;
        // The address of the QWidget holding the panel's content, set by a desktop window while it
        // shows the panel; 0 in a host without windows.
        intptr_t Window = 0;
    };
    // The address of the desktop main window's QWidget while one shows this state; 0 otherwise.
    intptr_t MainWindow = 0;
    std::vector<std::shared_ptr<TTaskPanel>> TaskPanels;
    struct TWindowRequest {
        std::string Name;
        Plankat::TZemisVariant Params;
    };
    std::vector<TWindowRequest> OpenedWindows;
    struct TCreationRequest {
        std::string StyleId;
        int Flags = 0;
    };
    std::vector<TCreationRequest> ObjectCreations;
    // Errors that style-view modifiers reported while shapes were drawn (drawing went on).
    std::vector<std::string> ModifierErrors;

    // What changed, told to the window that shows this state (a desktop window sets Listener).
    // weModifiers: a style-view modifier was registered or unregistered; the listener is told
    // before the call returns, so a window drawing with copies of the modifiers (OpenReader) lets
    // go of them before their owner may go away.
    enum TEvent { weRedraw, weSelection, weViewMoved, weTaskPanel, weWindowOpened, weObjectCreation, weModifiers };
    std::function<void(TEvent)> Listener;
    void Changed(TEvent anEvent)
    {
        if (anEvent == weRedraw || anEvent == weSelection || anEvent == weViewMoved) ++InvalidateCount;
        if (Listener) Listener(anEvent);
    }
};

struct TRegisteredModifier {
    std::shared_ptr<Plankat::IZeContextCard> Context;
    std::string Schema;
    int Order = 1;
    std::shared_ptr<Plankat::IZemisStyleViewModifier> Modifier;
};

struct THostState;

class TZemisHost {
public:
    // A new database file (fails when it exists) / an existing one. Opened ReadOnly, the host reads
    // the database and leaves it and its folder exactly as they were; anything that would write fails.
    static std::shared_ptr<TZemisHost> Create(const std::string& aPath);
    static std::shared_ptr<TZemisHost> Open(const std::string& aPath, TOpenMode aMode = TOpenMode::ReadWrite);
    ~TZemisHost();

    std::shared_ptr<Plankat::IZemisApplication> Application();
    const std::string& DatabasePath() const;
    std::shared_ptr<TZemisDatabase> Database() const;

    // Database properties as the add-on manager hands them to add-ons (bytes by name).
    bool GetDatabaseProperty(const std::string& aName, std::string& aBytes);
    void SetDatabaseProperty(const std::string& aName, const std::string& aBytes);

    // Stored objects of a layer, counted without reading them.
    int64_t StoredObjectCount(const std::string& aLayerId) const;

    THeadlessWindowState& WindowState();
    // A second host over the same database file with its own read-only connection, for drawing in
    // another thread (a connection is used by one thread at a time). It has no modifiers until
    // CopyDrawingState.
    std::shared_ptr<TZemisHost> OpenReader() const;
    // Takes the drawing state of aHost: the modifiers registered on style views and whether the
    // project is open; forgets the structures read before, so metadata changed since is read anew.
    // Neither host may be in use by another thread meanwhile.
    void CopyDrawingState(const TZemisHost& aHost);
    // The host program's folder (default: the folder of the running executable).
    void SetExePath(const std::string& aPath);
    // Opens the first project of the database (the default) or closes it.
    void SetProjectOpen(bool anOpen);
    // Modifiers registered on a style's view, in drawing order.
    std::vector<TRegisteredModifier> StyleModifiers(const std::string& aStyleId) const;
    // Draws one shape of an object as the map window does: a copy of its style's painters,
    // handed to the modifiers registered on the style's view in their order. Returns the painters
    // that would be painted (empty when a modifier hides the shape).
    std::shared_ptr<Plankat::IZemisPainters> PaintShape(const std::string& anObjectId, int aShapeIndex);
    // Hands a shape about to be drawn to the modifiers in their order. A modifier's error is kept
    // in ModifierErrors and the next modifier still runs. Returns the number of errors.
    int ApplyModifiers(const std::vector<TRegisteredModifier>& aModifiers,
                       const std::shared_ptr<Plankat::IZemisShapeView>& aShape);
    // The shape view handed to modifiers: the object's semantic values and the working painters.
    static std::shared_ptr<Plankat::IZemisShapeView> NewShapeView(std::shared_ptr<Plankat::IZemisMapObject> anObject,
                                                                  std::string aStyleId, int aShapeIndex,
                                                                  std::shared_ptr<Plankat::IZemisPainters> aPainters);

private:
    explicit TZemisHost(std::shared_ptr<TZemisDatabase> aDb);
    std::shared_ptr<THostState> FState;
    std::shared_ptr<Plankat::IZemisApplication> FApplication;
};

} // namespace Zemis
