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
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <cmath>
#include <exception>

namespace Zemis {

using namespace Plankat;

namespace {

const double cMetresPerPixel = 0.0254 / 96; // a screen pixel at 96 dots per inch
const char cErrorSource[] = "Zemis";

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

enum TLegendKind { lkMap, lkLayer, lkStyle };
const int cIdRole = Qt::UserRole, cKindRole = Qt::UserRole + 1;

// The submenu of the menu bar at the path, made when missing.
QMenu* MenuAt(QMenuBar* aBar, const QStringList& aPath)
{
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
    FCoordinates->setMinimumWidth(FCoordinates->fontMetrics().horizontalAdvance("X: -00000000.00   Y: -00000000.00"));
    statusBar()->addPermanentWidget(FCoordinates);
    statusBar()->addPermanentWidget(FScale);
    FMap->CursorMoved = [this](double x, double y) {
        FCoordinates->setText(Q("X: " + FormatFixed(x, 2) + "   Y: " + FormatFixed(y, 2)));
    };
    FMap->ViewChanged = [this]() { ShowScale(); };

    QMenu* view = menuBar()->addMenu("Вид");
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
    legendDock->setWidget(FLegend);
    addDockWidget(Qt::LeftDockWidgetArea, legendDock);
    resizeDocks({legendDock}, {340}, Qt::Horizontal);
    view->addAction(legendDock->toggleViewAction());
    connect(FLegend, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* anItem, int) { LegendItemChanged(anItem); });
    FillLegend();

    if (FManager)
        FManager->SetDialogs(
            [this](const std::string& aCaption, std::string& aText) {
                bool ok = false;
                QString text = QInputDialog::getText(this, "Пароль", Q(aCaption), QLineEdit::Password, {}, &ok);
                aText = text.toStdString();
                return ok;
            },
            [this](const std::string& aText) { QMessageBox::information(this, "Сообщение", Q(aText)); });
    FHost->WindowState().Listener = [this](THeadlessWindowState::TEvent anEvent) { HostChanged(anEvent); };
    SyncTaskPanels();
    resize(1200, 800);
}

TMainWindow::~TMainWindow()
{
    FHost->WindowState().Listener = nullptr;
    if (FManager) FManager->SetDialogs(nullptr, nullptr);
}

void TMainWindow::AddMacros(IVxAddOn* anAddOn, IVxMacroAttrsList* aMacros)
{
    int32_t count = 0;
    if (!aMacros || Failed(aMacros->GetCount(&count))) return;
    for (int32_t i = 0; i < count; ++i) {
        TVxMacroAttrs m{};
        if (Failed(aMacros->GetItem(i, &m))) continue;
        QStringList path = Q(m.MenuPath.Get()).split('\\', Qt::SkipEmptyParts);
        QString caption = path.isEmpty() ? Q(m.Name.Get()) : path.takeLast();
        QMenu* menu = path.isEmpty() ? nullptr : MenuAt(menuBar(), path);
        if (m.Command == 0 || caption == "-") {
            if (menu) menu->addSeparator();
            continue;
        }
        auto* action = new QAction(caption, this);
        action->setObjectName(Q(m.Name.Get()));
        if (!m.Hint.Get().empty()) action->setToolTip(Q(m.Hint.Get()));
        int32_t command = m.Command;
        connect(action, &QAction::triggered, this, [this, anAddOn, command]() { RunMacro(anAddOn, command); });
        if (menu) menu->addAction(action);
        if (!m.ToolbarName.Get().empty()) {
            QString group = Q(m.ToolbarGroup.Get());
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
    size_t before = FManager ? FManager->ReportedErrors().size() : 0;
    HRESULT result = E_FAIL;
    std::string failure;
    try {
        result = anAddOn->ExecuteMacro(aCommand, nullptr);
    } catch (const std::exception& e) {
        failure = e.what();
    }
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

void TMainWindow::ShowError(const std::string& aText, const std::string& aSource)
{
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
        SyncLegend();
        FMap->Redraw();
        break;
    case THeadlessWindowState::weSelection:
        FMap->update();
        break;
    case THeadlessWindowState::weViewMoved:
        FMap->ShowRect(FMap->ViewRect());
        break;
    case THeadlessWindowState::weTaskPanel:
        SyncTaskPanels();
        break;
    case THeadlessWindowState::weWindowOpened:
        OpenLastWindow();
        break;
    case THeadlessWindowState::weObjectCreation: {
        std::string style = w.ObjectCreations.back().StyleId;
        try {
            style = FHost->Application()->ActiveDb()->StyleFromID(style)->Name();
        } catch (const std::exception&) {
        }
        statusBar()->showMessage(Q("Создание объекта в стиле «" + style + "»"), 5000);
        break;
    }
    }
}

void TMainWindow::FillLegend()
{
    FFillingLegend = true;
    FLegend->clear();
    try {
        auto app = FHost->Application();
        auto view = app->ActiveProjectView();
        auto db = app->ActiveDb();
        auto contents = view ? view->Project()->Contents() : nullptr;
        for (int m = 0; contents && m < contents->Count(); ++m) {
            auto map = db->MapFromID(contents->Item(m));
            auto add = [](auto* aParent, const std::string& aName, const std::string& anId, TLegendKind aKind) {
                QString text = Q(aName.empty() ? anId : aName);
                auto* item = new QTreeWidgetItem(aParent, {text});
                item->setToolTip(0, text); // long names do not fit the dock
                item->setData(0, cIdRole, Q(anId));
                item->setData(0, cKindRole, int(aKind));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                return item;
            };
            auto* mapItem = add(FLegend, map->Name(), map->ID(), lkMap);
            auto vector = std::dynamic_pointer_cast<IZemisVectorMap>(map);
            for (int l = 0; vector && l < vector->Layers()->Count(); ++l) {
                auto layer = vector->Layers()->Item(l);
                auto* layerItem = add(mapItem, layer->Name(), layer->ID(), lkLayer);
                auto styles = layer->Styles();
                for (int s = 0; s < styles->Count(); ++s) add(layerItem, styles->Item(s)->Name(), styles->Item(s)->ID(), lkStyle);
            }
        }
    } catch (const std::exception& e) {
        ShowError(e.what(), cErrorSource);
    }
    FLegend->expandToDepth(0);
    FFillingLegend = false;
    SyncLegend();
}

void TMainWindow::SyncLegend()
{
    auto view = FHost->Application()->ActiveProjectView();
    if (!view) return;
    bool was = FFillingLegend;
    FFillingLegend = true;
    std::function<void(QTreeWidgetItem*)> sync = [&](QTreeWidgetItem* anItem) {
        std::string id = anItem->data(0, cIdRole).toString().toStdString();
        bool visible = true;
        switch (anItem->data(0, cKindRole).toInt()) {
        case lkMap: visible = view->FindMapView(id) && view->FindMapView(id)->Visible(); break;
        case lkLayer: visible = view->FindLayerView(id) && view->FindLayerView(id)->Visible(); break;
        default: visible = view->FindStyleView(id) && view->FindStyleView(id)->Visible(); break;
        }
        anItem->setCheckState(0, visible ? Qt::Checked : Qt::Unchecked);
        for (int i = 0; i < anItem->childCount(); ++i) sync(anItem->child(i));
    };
    try {
        for (int i = 0; i < FLegend->topLevelItemCount(); ++i) sync(FLegend->topLevelItem(i));
    } catch (const std::exception& e) {
        ShowError(e.what(), cErrorSource);
    }
    FFillingLegend = was;
}

void TMainWindow::LegendItemChanged(QTreeWidgetItem* anItem)
{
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
        SyncLegend();
    }
}

void TMainWindow::SyncTaskPanels()
{
    for (auto& panel : FHost->WindowState().TaskPanels) {
        QString name = Q("TaskPanel:" + panel->Name);
        auto* dock = findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly);
        if (!dock) {
            dock = new QDockWidget(this);
            dock->setObjectName(name);
            dock->setWidget(new QWidget(dock));
            dock->setMinimumWidth(240);
            addDockWidget(Qt::RightDockWidgetArea, dock);
        }
        dock->setWindowTitle(Q(panel->Caption));
        dock->setVisible(panel->Visible);
    }
}

void TMainWindow::OpenLastWindow()
{
    auto& request = FHost->WindowState().OpenedWindows.back();
    try {
        NewHostWindow(*FHost->Application(), request.Name, request.Params.AsString(), this)->show();
    } catch (const std::exception& e) {
        ShowError(e.what(), cErrorSource);
    }
}

void TMainWindow::ShowScale()
{
    double denominator = 1 / FMap->Scale() / cMetresPerPixel;
    FScale->setText(Q("Масштаб 1:" + (std::isfinite(denominator) ? FormatFixed(denominator, 0) : std::string("?"))));
}

} // namespace Zemis
