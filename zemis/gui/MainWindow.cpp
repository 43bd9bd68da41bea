/*
 * Builds the desktop main window around a host: the map widget in the centre, a legend tree of the
 * active project view docked on the left, docks for the host's task panels on the right, and menus
 * and toolbars for add-on macros. The host's window state is the channel between them: the
 * constructor installs a listener there so host events reach HostChanged, and the destructor
 * removes it and clears every window handle it gave out. Macro runs and add-on notifications hold
 * map drawing while add-on code runs; afterwards the legend is refreshed and any errors reported
 * since the run began go into one non-modal dialog. Legend check boxes write visibility back to
 * the project view, and a flag keeps the legend's own refills from being taken as user edits.
 */
#include "zemis/gui/MainWindow.h"

#include "zemis/addons/AddOnLibrary.h"
#include "zemis/gui/MapWidget.h"
#include "zemis/gui/ObjectWindows.h"

#include "plankat/support/Numbers.h"

#include <QAction>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QHeaderView>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace Zemis {

using namespace Plankat;

namespace {

// Turns the map scale (pixels per world unit) into a scale denominator in ShowScale: at 1 pixel
// per unit, 1 / 1 / (0.0254 / 96) ≈ 3780.
const double cMetresPerPixel = 0.0254 / 96; // a screen pixel at 96 dots per inch
const char cErrorSource[] = "Zemis";
const int32_t cObjectsChanged = 4; // the notification telling add-ons that map objects changed

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// The kinds double as tree depths: maps are top level, layers sit under maps and styles under
// layers, so UpdateLegend indexes its parents and next arrays by kind.
enum TLegendKind { lkMap, lkLayer, lkStyle };
// Each legend item carries its object's id and kind in these roles, so LegendItemChanged finds the
// matching view without relying on displayed names.
const int cIdRole = Qt::UserRole, cKindRole = Qt::UserRole + 1;

// The submenu of the menu bar at the path, made when missing.
QMenu* MenuAt(QMenuBar* aBar, const QStringList& aPath)
{
    // Walks the path title by title from the menu bar down; at each level it reuses a submenu with
    // exactly that title (the last one if several match), otherwise appends a new one. For example
    // {"Tools", "Export"} finds or makes "Tools" on the bar, then "Export" inside it. An empty
    // path returns null.
    QMenu* menu = nullptr;
    for (const QString& title : aPath) {
        const QList<QAction*> actions = menu ? menu->actions() : aBar->actions();
        QMenu* found = nullptr;
        for (QAction* a : actions)
            if (a->menu() && a->menu()->title() == title) found = a->menu();
        if (!found) found = menu ? menu->addMenu(title) : aBar->addMenu(title);
        menu = found;
    }
    return menu;
}

} // namespace

TMainWindow::TMainWindow(std::shared_ptr<TZemisHost> aHost, TAddOnManager* aManager, QWidget* aParent)
    : QMainWindow(aParent), FHost(std::move(aHost)), FManager(aManager)
{
    setWindowTitle(Q("Zemis — " + FHost->DatabasePath()));
    FMap = new TMapWidget(FHost, this);
    setCentralWidget(FMap);

    FCoordinates = new QLabel(this);
    FScale = new QLabel(this);
    // The minimum width is measured on the widest expected text so the permanent label does not
    // change width as the cursor moves.
    FCoordinates->setMinimumWidth(FCoordinates->fontMetrics().horizontalAdvance("X: -00000000.00   Y: -00000000.00"));
    statusBar()->addPermanentWidget(FCoordinates);
    statusBar()->addPermanentWidget(FScale);
    // The map reports through these callbacks: coordinates with two decimals, a new scale text on
    // every view change, messages shown for 15 seconds, and created objects passed on to the
    // add-ons with the objects-changed code.
    FMap->CursorMoved = [this](double x, double y) {
        FCoordinates->setText(Q("X: " + FormatFixed(x, 2) + "   Y: " + FormatFixed(y, 2)));
    };
    FMap->ViewChanged = [this]() { ShowScale(); };
    FMap->Message = [this](const QString& aText) { statusBar()->showMessage(aText, 15000); };
    FMap->ObjectCreated = [this](const std::string&) { NotifyAddOns(cObjectsChanged); };

    // Kept so SyncTaskPanels can add the show/hide actions of task panel docks to this menu.
    QMenu* view = FViewMenu = menuBar()->addMenu("Вид");
    QAction* all = view->addAction("Показать всё");
    all->setToolTip("Показать все объекты базы данных");
    connect(all, &QAction::triggered, this, [this]() { FMap->ShowAll(); });
    QToolBar* tools = addToolBar("Вид");
    tools->setObjectName("ZemisView");
    tools->addAction(all);

    auto* legendDock = new QDockWidget("Легенда", this);
    legendDock->setObjectName("ZemisLegend");
    FLegend = new QTreeWidget(legendDock);
    FLegend->setHeaderHidden(true);
    // Long names are scrolled to, never cut.
    FLegend->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FLegend->header()->setStretchLastSection(false);
    legendDock->setWidget(FLegend);
    addDockWidget(Qt::LeftDockWidgetArea, legendDock);
    // Gives the legend dock an initial width of 340 pixels.
    resizeDocks({legendDock}, {340}, Qt::Horizontal);
    view->addAction(legendDock->toggleViewAction());
    // itemChanged also fires when UpdateLegend sets check states; LegendItemChanged drops those
    // through FFillingLegend.
    connect(FLegend, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* anItem, int) { LegendItemChanged(anItem); });
    UpdateLegend();

    // The password prompt writes whatever was entered into aText and returns whether the dialog
    // was accepted; messages are shown as information boxes owned by this window.
    if (FManager)
        FManager->SetDialogs(
            [this](const std::string& aCaption, std::string& aText) {
                bool ok = false;
                QString text = QInputDialog::getText(this, "Пароль", Q(aCaption), QLineEdit::Password, {}, &ok);
                aText = text.toStdString();
                return ok;
            },
            [this](const std::string& aText) { QMessageBox::information(this, "Сообщение", Q(aText)); });
    // Host events arrive through this listener; the handle is the QWidget address, so code holding
    // only the window state can cast it back to a QWidget.
    FHost->WindowState().Listener = [this](THeadlessWindowState::TEvent anEvent) { HostChanged(anEvent); };
    FHost->WindowState().MainWindow = reinterpret_cast<intptr_t>(static_cast<QWidget*>(this));
    // Creates docks for task panels the host registered before this window existed.
    SyncTaskPanels();
    resize(1200, 800);
}

TMainWindow::~TMainWindow()
{
    // Undoes everything the constructor and SyncTaskPanels put into the shared state, so no host
    // event, panel handle or manager dialog reaches this window or its docks after it is gone.
    auto& w = FHost->WindowState();
    w.Listener = nullptr;
    w.MainWindow = 0;
    for (auto& panel : w.TaskPanels) panel->Window = 0;
    if (FManager) FManager->SetDialogs(nullptr, nullptr);
}

void TMainWindow::AddMacros(IVxAddOn* anAddOn, IVxMacroAttrsList* aMacros)
{
    int32_t count = 0;
    if (!aMacros || Failed(aMacros->GetCount(&count))) return;
    for (int32_t i = 0; i < count; ++i) {
        TVxMacroAttrs m{};
        if (Failed(aMacros->GetItem(i, &m))) continue;
        // A backslash path splits into menus and caption: "Tools\\Export\\To file" goes into Tools
        // > Export with caption "To file". With no path the caption is the macro's Name and no
        // menu gets the action; it then shows only if it is put on a toolbar.
        QStringList path = Q(m.MenuPath.Get()).split('\\', Qt::SkipEmptyParts);
        QString caption = path.isEmpty() ? Q(m.Name.Get()) : path.takeLast();
        QMenu* menu = path.isEmpty() ? nullptr : MenuAt(menuBar(), path);
        // The add-on is listed once, as soon as any of its items could be read, even when every
        // item is a separator; NotifyAddOns reaches every add-on in this list.
        if (std::find(FAddOns.begin(), FAddOns.end(), anAddOn) == FAddOns.end()) FAddOns.push_back(anAddOn);
        if (m.Command == 0 || caption == "-") {
            if (menu) menu->addSeparator();
            continue;
        }
        auto* action = new QAction(caption, this);
        action->setObjectName(Q(m.Name.Get()));
        if (!m.Hint.Get().empty()) action->setToolTip(Q(m.Hint.Get()));
        // The command is copied out of the item, which is reused on the next iteration, for the
        // lambda to keep.
        int32_t command = m.Command;
        connect(action, &QAction::triggered, this, [this, anAddOn, command]() { RunMacro(anAddOn, command); });
        if (menu) menu->addAction(action);
        if (!m.ToolbarName.Get().empty()) {
            QString group = Q(m.ToolbarGroup.Get());
            // Toolbars are looked up by the item's group as object name among this window's direct
            // children, so macros with the same group share one toolbar; ToolbarName only decides
            // whether the action goes on a toolbar at all.
            auto* bar = findChild<QToolBar*>(group, Qt::FindDirectChildrenOnly);
            if (!bar) {
                bar = addToolBar(group);
                bar->setObjectName(group);
            }
            bar->addAction(action);
        }
    }
}

void TMainWindow::RunMacro(IVxAddOn* anAddOn, int32_t aCommand)
{
    // Only errors reported from here on belong to this command; earlier ones are skipped by
    // starting at this count.
    size_t before = FManager ? FManager->ReportedErrors().size() : 0;
    HRESULT result = E_FAIL;
    std::string failure;
    // Holding stops any drawing thread, so the add-on can change the database while nothing reads
    // it; the release redraws if a redraw was asked for meanwhile.
    FMap->HoldDrawing();
    try {
        result = anAddOn->ExecuteMacro(aCommand, nullptr);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    FMap->ReleaseDrawing();
    // A command may have built or removed maps: the legend and the map show the database as it is.
    UpdateLegend();
    FMap->Redraw();
    // Text comes first from errors the manager got during the run, joined by newlines, with the
    // first one's source; else, for a failed result without exception, from the manager's last
    // error; else the exception text; else the command number with the result's text. If a thrown
    // exception left result at E_FAIL, the exception text is used and the last error is not asked
    // for. With no source the dialog names "Zemis".
    std::string text, source;
    if (FManager) {
        auto& errors = FManager->ReportedErrors();
        for (size_t i = before; i < errors.size(); ++i) {
            text += (text.empty() ? "" : "\n") + errors[i].Message;
            if (source.empty()) source = errors[i].Source;
        }
        if (text.empty() && Failed(result) && failure.empty()) {
            TVxString message, from;
            if (Succeeded(FManager->GetLastError(&message, &from))) text = message.Get(), source = from.Get();
        }
    }
    if (text.empty() && !failure.empty()) text = failure;
    if (text.empty() && Failed(result)) text = "Команда " + std::to_string(aCommand) + ": " + HResultText(result);
    if (!text.empty()) ShowError(text, source.empty() ? cErrorSource : source);
}

void TMainWindow::NotifyAddOns(int32_t aCode)
{
    FMap->HoldDrawing();
    for (IVxAddOn* addOn : FAddOns) {
        try {
            addOn->Notify(aCode, nullptr);
        } catch (const std::exception&) {
            // A notification asks nothing back; an add-on failing it changes nothing here.
        }
    }
    FMap->ReleaseDrawing();
}

void TMainWindow::ShowError(const std::string& aText, const std::string& aSource)
{
    // open() returns at once and WA_DeleteOnClose frees the box when it is closed, so several
    // errors can be on screen together.
    auto* box = new QMessageBox(QMessageBox::Critical, "Ошибка", Q(aText), QMessageBox::Ok, this);
    box->setInformativeText(Q("Источник: " + aSource));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TMainWindow::HostChanged(THeadlessWindowState::TEvent anEvent)
{
    auto& w = FHost->WindowState();
    switch (anEvent) {
    case THeadlessWindowState::weRedraw:
        UpdateLegend();
        FMap->Redraw();
        break;
    case THeadlessWindowState::weSelection:
        // The selection is drawn on each paint rather than into the drawing, so a repaint is
        // enough.
        FMap->update();
        break;
    case THeadlessWindowState::weViewMoved:
        // The host wrote new view corners into the window state; ShowRect fits them to the
        // widget's aspect and redraws.
        FMap->ShowRect(FMap->ViewRect());
        break;
    case THeadlessWindowState::weModifiers:
        FMap->ModifiersChanged();
        break;
    case THeadlessWindowState::weTaskPanel:
        SyncTaskPanels();
        break;
    case THeadlessWindowState::weWindowOpened:
        OpenLastWindow();
        break;
    case THeadlessWindowState::weObjectCreation:
        try {
            // The newest creation request is the last in the list; a failure to start it, for
            // example an unknown style, is shown in the dialog.
            FMap->StartCreation(w.ObjectCreations.back().StyleId, w.ObjectCreations.back().Flags);
        } catch (const std::exception& e) {
            ShowError(e.what(), cErrorSource);
        }
        break;
    }
}

void TMainWindow::UpdateLegend()
{
    // The project's maps, their layers and styles, in drawing order, with their views' visibility.
    std::vector<TLegendEntry> entries;
    // If reading the project fails the dialog shows the error and the legend keeps its previous
    // items and entries.
    try {
        auto app = FHost->Application();
        auto view = app->ActiveProjectView();
        auto db = app->ActiveDb();
        auto contents = view ? view->Project()->Contents() : nullptr;
        for (int m = 0; contents && m < contents->Count(); ++m) {
            auto map = db->MapFromID(contents->Item(m));
            auto mapView = view->FindMapView(map->ID());
            entries.push_back({lkMap, map->ID(), map->Name(), mapView && mapView->Visible()});
            auto vector = std::dynamic_pointer_cast<IZemisVectorMap>(map);
            for (int l = 0; vector && l < vector->Layers()->Count(); ++l) {
                auto layer = vector->Layers()->Item(l);
                auto layerView = view->FindLayerView(layer->ID());
                entries.push_back({lkLayer, layer->ID(), layer->Name(), layerView && layerView->Visible()});
                auto styles = layer->Styles();
                for (int i = 0; i < styles->Count(); ++i) {
                    auto style = styles->Item(i);
                    auto styleView = view->FindStyleView(style->ID());
                    entries.push_back({lkStyle, style->ID(), style->Name(), styleView && styleView->Visible()});
                }
            }
        }
    } catch (const std::exception& e) {
        ShowError(e.what(), cErrorSource);
        return;
    }
    auto sameItem = [](const TLegendEntry& a, const TLegendEntry& b) { return a.Kind == b.Kind && a.Id == b.Id && a.Name == b.Name; };
    // Items are rebuilt only when kind, id or name differ anywhere in order; visibility is left
    // out of the comparison, so a changed check only updates existing items.
    bool rebuild = !std::equal(entries.begin(), entries.end(), FLegendEntries.begin(), FLegendEntries.end(), sameItem);
    FFillingLegend = true;
    if (rebuild) FLegend->clear();
    // Items in the same order as the entries: maps at the top level, layers and styles below.
    QTreeWidgetItem* parents[2] = {nullptr, nullptr};
    int next[3] = {0, 0, 0};
    for (const TLegendEntry& e : entries) {
        QTreeWidgetItem* item;
        QTreeWidgetItem* parent = e.Kind == lkMap ? nullptr : parents[e.Kind - 1];
        if (rebuild) {
            // Items without a name show their id.
            QString text = Q(e.Name.empty() ? e.Id : e.Name);
            item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(FLegend, {text});
            item->setToolTip(0, text); // long names do not fit the dock
            item->setData(0, cIdRole, Q(e.Id));
            item->setData(0, cKindRole, e.Kind);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        } else {
            int index = next[e.Kind]++;
            item = parent ? parent->child(index) : FLegend->topLevelItem(index);
        }
        item->setCheckState(0, e.Visible ? Qt::Checked : Qt::Unchecked);
        if (e.Kind != lkStyle) {
            parents[e.Kind] = item;
            next[e.Kind + 1] = 0;
        }
    }
    // Expands the maps so layers show; styles stay folded.
    if (rebuild) FLegend->expandToDepth(0);
    FLegendEntries = std::move(entries);
    FFillingLegend = false;
}

void TMainWindow::LegendItemChanged(QTreeWidgetItem* anItem)
{
    // Check changes made while UpdateLegend fills the tree are not user edits.
    if (FFillingLegend) return;
    std::string id = anItem->data(0, cIdRole).toString().toStdString();
    bool visible = anItem->checkState(0) == Qt::Checked;
    try {
        auto view = FHost->Application()->ActiveProjectView();
        if (!view) return;
        switch (anItem->data(0, cKindRole).toInt()) {
        case lkMap: view->FindMapView(id)->SetVisible(visible); break;
        case lkLayer: view->FindLayerView(id)->SetVisible(visible); break;
        default: view->FindStyleView(id)->SetVisible(visible); break;
        }
    } catch (const std::exception& e) {
        ShowError(e.what(), cErrorSource);
        // After a failure the legend is refilled from the project view, so the check box returns
        // to the view's actual visibility.
        UpdateLegend();
    }
}

void TMainWindow::SyncTaskPanels()
{
    // Docks are matched by the object name "TaskPanel:" plus the panel's Name, so each name gets
    // one dock, made on first sight; later calls only update its title and visibility.
    for (auto& panel : FHost->WindowState().TaskPanels) {
        QString name = Q("TaskPanel:" + panel->Name);
        auto* dock = findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly);
        if (!dock) {
            dock = new QDockWidget(this);
            dock->setObjectName(name);
            // The add-on puts its form into this widget's layout.
            auto* content = new QWidget(dock);
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            dock->setWidget(content);
            dock->setMinimumWidth(240);
            addDockWidget(Qt::RightDockWidgetArea, dock);
            // Wide enough for a panel's toolbar and the first levels of a tree.
            resizeDocks({dock}, {360}, Qt::Horizontal);
            FViewMenu->addAction(dock->toggleViewAction());
            // The panel's handle is the dock's content widget, not the dock.
            panel->Window = reinterpret_cast<intptr_t>(content);
            // The user closing the dock or opening it from the menu; a hidden tab does not count.
            std::weak_ptr<THeadlessWindowState::TTaskPanel> weak = panel;
            connect(dock->toggleViewAction(), &QAction::toggled, this, [weak](bool aShown) {
                if (auto p = weak.lock()) p->Visible = aShown;
            });
        }
        dock->setWindowTitle(Q(panel->Caption));
        dock->setVisible(panel->Visible);
    }
}

void TMainWindow::OpenLastWindow()
{
    // The request just added by the host is the last in the list.
    auto& request = FHost->WindowState().OpenedWindows.back();
    try {
        NewHostWindow(*FHost->Application(), request.Name, request.Params.AsString(), this)->show();
    } catch (const std::exception& e) {
        ShowError(e.what(), cErrorSource);
    }
}

void TMainWindow::ShowScale()
{
    // One over the scale is world units per pixel; dividing by a pixel's size in metres gives
    // world units per metre of screen. At 0.5 pixel per unit: 2 / 0.000264583 ≈ 7559, shown as
    // "1:7559". A quotient that is not finite shows "?".
    double denominator = 1 / FMap->Scale() / cMetresPerPixel;
    FScale->setText(Q("Масштаб 1:" + (std::isfinite(denominator) ? FormatFixed(denominator, 0) : std::string("?"))));
}

} // namespace Zemis
