#pragma once
// The Zemis desktop main window over a host: the map window in the middle, the legend of the
// active project view and the add-ons' task panels docked, menus and toolbars of the add-ons'
// macros, the cursor's world coordinates and the scale in the status bar. It is the host's window:
// the host's window calls (redraw, framing, selection, task panels, object windows) show here.
#include "plankat/addon/vx/VxComPtr.h"
#include "plankat/addon/vx/VxInterfaces.h"
#include "zemis/addons/AddOnManager.h"
#include "zemis/app/ZemisHost.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zemis {

class TMapWidget;

class TMainWindow : public QMainWindow {
public:
    // aManager (may be null, held while the window lives) is the add-on manager the add-ons were
    // initialised with: its reported errors make the text of the error dialog, its dialogs are this
    // window's.
    TMainWindow(std::shared_ptr<TZemisHost> aHost, TAddOnManager* aManager, QWidget* aParent = nullptr);
    ~TMainWindow() override;

    // Adds the macros of a running add-on to the menus and toolbars; a click runs ExecuteMacro.
    // The add-on must outlive this window; it is notified (code 4) of objects created on the map.
    void AddMacros(Plankat::IVxAddOn* anAddOn, Plankat::IVxMacroAttrsList* aMacros);
    // The host's error dialog (not modal).
    void ShowError(const std::string& aText, const std::string& aSource);

    TMapWidget* Map() const { return FMap; }
    QTreeWidget* Legend() const { return FLegend; }

private:
    void RunMacro(Plankat::IVxAddOn* anAddOn, int32_t aCommand);
    // Tells every add-on whose macros the window shows (drawing held meanwhile).
    void NotifyAddOns(int32_t aCode);
    void HostChanged(THeadlessWindowState::TEvent anEvent);
    // Rebuilds the legend when the project's maps, layers or styles changed; sets its check boxes.
    void UpdateLegend();
    void LegendItemChanged(QTreeWidgetItem* anItem);
    void SyncTaskPanels();
    void OpenLastWindow();
    void ShowScale();

    std::shared_ptr<TZemisHost> FHost;
    Plankat::TVxPtr<TAddOnManager> FManager;
    TMapWidget* FMap;
    QTreeWidget* FLegend;
    QMenu* FViewMenu;
    std::vector<Plankat::IVxAddOn*> FAddOns; // those whose macros were added
    QLabel* FCoordinates;
    QLabel* FScale;
    struct TLegendEntry {
        int Kind;
        std::string Id, Name;
        bool Visible;
    };
    std::vector<TLegendEntry> FLegendEntries; // what the legend shows
    bool FFillingLegend = false;
};

} // namespace Zemis
