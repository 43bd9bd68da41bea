// The desktop window offscreen: what the map shows and how it moves, the legend's check boxes, a
// click selecting, the host's window calls shown, and the real add-on's macros in menu and toolbar.
#include "render/RenderFixture.h"
#include "ui/UiFixture.h"

#include "plankat/addon/VxAddonFactory.h"
#include "plankat/addon/VxCustomAddon.h"
#include "plankat/addon/VxErrors.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "zemis/addons/AddOnRunner.h"
#include "zemis/cli/AddOnHost.h"
#include "zemis/cli/Commands.h"
#include "zemis/gui/MainWindow.h"
#include "zemis/gui/MapWidget.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace ZemisRenderTest {
namespace {

const TGUID cFailingClsID = {0x5A5A5A5A, 0x1234, 0x4321, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};

// An add-on with one command, which fails; it keeps the notifications it gets.
class TFailingAddon : public TVxCustomAddon {
public:
    TFailingAddon() : TVxCustomAddon(cFailingClsID, "Сбойное", "Сбойное расширение", 0, 260) {}
    void GetMacroList(IVxMacroAttrsList* aList) override
    {
        TVxMacroAttrs m{};
        m.Command = 7;
        m.Name.Set("Fail");
        m.MenuPath.Set("Проверка\\Сбой");
        aList->Add(-1, &m);
    }
    void ExecuteMacro(int32_t, const std::string&) override { throw EPlankatAddonException("команда не выполнена"); }
    void Notify(int32_t aCode, IVxParamsList*) override { Notifies.push_back(aCode); }
    std::vector<int32_t> Notifies;
};

// Counts the shapes it is handed and the threads it runs in; the first call waits for Open().
class TGateModifier : public IZemisStyleViewModifier {
public:
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>&) override
    {
        std::unique_lock lock(FMutex);
        ++Calls;
        Threads.insert(std::this_thread::get_id());
        FEntered = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FOpen; });
    }
    bool Entered()
    {
        std::lock_guard lock(FMutex);
        return FEntered;
    }
    void Open()
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    int Calls = 0;
    std::set<std::thread::id> Threads;

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FEntered = false, FOpen = false;
};

class WindowTest : public RenderTest {
protected:
    void SetUp() override
    {
        PlankatUiTest::EnsureWidgetApplication();
        RenderTest::SetUp();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) delete w;
        Window.reset();
        Manager.Reset();
        SetVxErrorInfo(nullptr);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RenderTest::TearDown();
    }

    // The window on the database, shown; the map shows every object.
    Zemis::TMapWidget* Open(Zemis::TAddOnManager* aManager = nullptr)
    {
        Window = std::make_unique<Zemis::TMainWindow>(Host, aManager);
        Window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        return Window->Map();
    }
    // The window open with the test add-on (a TFailingAddon the test holds) started through its
    // class factory as the host starts add-ons, its macros in the menus. Null when it did not start.
    TVxPtr<IVxAddOn> OpenWithTestAddOn()
    {
        TVxPtr<IVxClassFactory> factory;
        TVxPtr<IVxAddOn> proxy;
        TVxPtr<IVxMacroAttrsList> list;
        Manager = Zemis::NewAddOnManager(Host, FPath);
        if (VxGetClassObject(cFailingClsID, IID::IClassFactory, factory.OutVoid()) != S_OK ||
            factory->CreateInstance(nullptr, IID::IVxAddOn, proxy.OutVoid()) != S_OK || proxy->Initialize(Manager.Get()) != S_OK)
            return {};
        Open(Manager.Get());
        if (proxy->GetMacroList(list.Out()) != S_OK) return {};
        Window->AddMacros(proxy.Get(), list.Get());
        return proxy;
    }
    QImage Shot()
    {
        Window->Map()->WaitForDrawing();
        return Window->Map()->grab().toImage();
    }
    // The map widget's pixel showing a world point.
    QPoint Pixel(double x, double y)
    {
        auto r = Window->Map()->ViewRect();
        double s = Window->Map()->Scale();
        return QPoint(int((x - r.X1) * s), int((r.Y2 - y) * s));
    }
    QRgb At(const QImage& anImage, double x, double y) { return anImage.pixel(Pixel(x, y)); }
    // Pixels of the selection outline's colour.
    static int Highlighted(const QImage& anImage)
    {
        int n = 0;
        for (int y = 0; y < anImage.height(); ++y)
            for (int x = 0; x < anImage.width(); ++x) {
                QRgb p = anImage.pixel(x, y);
                n += qRed(p) > 200 && qBlue(p) > 200 && qGreen(p) < 80;
            }
        return n;
    }
    template <class T> std::vector<T*> Shown()
    {
        std::vector<T*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) r.push_back(t);
        return r;
    }

    TVxPtr<Zemis::TAddOnManager> Manager; // of OpenWithTestAddOn
    std::unique_ptr<Zemis::TMainWindow> Window;
};

TEST_F(WindowTest, MapShowsEverythingZoomsAboutTheCursorAndPans)
{
    Fill(zRed);
    AddSquare(0, 0, 40);
    AddSquare(60, 60, 40);
    auto* map = Open();
    auto view = map->ViewRect();
    // Everything with a small margin, proportions of the widget kept.
    EXPECT_LE(view.X1, 0);
    EXPECT_GE(view.X2, 100);
    EXPECT_LE(view.Y1, 0);
    EXPECT_GE(view.Y2, 100);
    EXPECT_NEAR((view.X2 - view.X1) / (view.Y2 - view.Y1), double(map->width()) / map->height(), 1e-9);
    QImage shot = Shot();
    EXPECT_EQ(At(shot, 20, 20), cRed);
    EXPECT_EQ(At(shot, 80, 80), cRed);
    EXPECT_EQ(At(shot, 50, 50), cWhite);

    // Two notches in at the centre of the lower square: the point under the cursor stays.
    QPoint cursor = Pixel(20, 20);
    QPointF before = map->ToWorld(cursor);
    QWheelEvent wheel(cursor, map->mapToGlobal(cursor), {}, {0, 240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    auto zoomed = map->ViewRect();
    EXPECT_NEAR((view.X2 - view.X1) / (zoomed.X2 - zoomed.X1), 1.25 * 1.25, 1e-9);
    QPointF after = map->ToWorld(cursor);
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);

    // Dragging 100 pixels right and 50 down moves the view left and up by as many world units.
    double s = map->Scale();
    QPoint from(map->width() / 2, map->height() / 2), to = from + QPoint(100, 50);
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    QTest::mouseMove(map, from + QPoint(50, 25));
    QTest::mouseMove(map, to);
    EXPECT_NEAR(map->ViewRect().X1, zoomed.X1, 1e-9) << "the view moves once the button is released";
    QTest::mouseRelease(map, Qt::LeftButton, {}, to);
    auto panned = map->ViewRect();
    EXPECT_NEAR(panned.X1, zoomed.X1 - 100 / s, 1e-6);
    EXPECT_NEAR(panned.Y2, zoomed.Y2 + 50 / s, 1e-6);
    EXPECT_NEAR(panned.X2 - panned.X1, zoomed.X2 - zoomed.X1, 1e-6);
    EXPECT_EQ(At(Shot(), 20, 20), cRed);

    // "Показать всё" brings the first view back.
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == "Показать всё") a->trigger();
    EXPECT_NEAR(map->ViewRect().X1, view.X1, 1e-6);
    EXPECT_NEAR(map->ViewRect().Y2, view.Y2, 1e-6);

    // A larger window shows more of the world at the same scale from the same top left corner; a
    // smaller one less.
    for (QSize grow : {QSize(240, 120), QSize(-300, -60)}) {
        const double scale = map->Scale();
        const auto shown = map->ViewRect();
        const QSize old = map->size();
        Window->resize(Window->size() + grow);
        for (int i = 0; i < 100 && map->size() == old; ++i) QTest::qWait(10);
        ASSERT_NE(map->size(), old);
        EXPECT_NEAR(map->Scale(), scale, scale * 1e-9);
        EXPECT_NEAR(map->ViewRect().X1, shown.X1, 1e-6);
        EXPECT_NEAR(map->ViewRect().Y2, shown.Y2, 1e-6);
        EXPECT_NEAR(map->ViewRect().X2 - map->ViewRect().X1, map->width() / scale, 1e-6);
        EXPECT_NEAR(map->ViewRect().Y2 - map->ViewRect().Y1, map->height() / scale, 1e-6);
    }
}

TEST_F(WindowTest, StatusBarShowsTheCursorPositionWithAPointAndTheScale)
{
    Fill(zRed);
    AddSquare(1000.25, 2000.5, 10);
    auto* map = Open();
    QPoint p = Pixel(1005, 2005);
    QTest::mouseMove(map, p);
    // Two decimals and a point whatever the locale; the world point under the cursor.
    QRegularExpression form("^X: (-?\\d+\\.\\d\\d)   Y: (-?\\d+\\.\\d\\d)$");
    QStringList texts;
    QRegularExpressionMatch match;
    for (QLabel* label : Window->statusBar()->findChildren<QLabel*>()) {
        texts << label->text();
        if (form.match(label->text()).hasMatch()) match = form.match(label->text());
    }
    ASSERT_TRUE(match.hasMatch()) << texts.join(" | ").toStdString();
    double pixel = 1 / map->Scale();
    EXPECT_NEAR(match.captured(1).toDouble(), 1005, pixel);
    EXPECT_NEAR(match.captured(2).toDouble(), 2005, pixel);
    bool scale = false;
    for (const QString& t : texts) scale |= t.startsWith("Масштаб 1:");
    EXPECT_TRUE(scale) << texts.join(" | ").toStdString();
}

TEST_F(WindowTest, LegendCheckBoxesFollowAndSetTheViewsVisibility)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    Open();
    QTreeWidget* legend = Window->Legend();
    ASSERT_EQ(legend->topLevelItemCount(), 1);
    QTreeWidgetItem* layer = legend->topLevelItem(0)->child(0);
    ASSERT_NE(layer, nullptr);
    QTreeWidgetItem* style = layer->child(0);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(At(Shot(), 50, 50), cRed);

    layer->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(App()->ActiveProjectView()->FindLayerView(Layer)->Visible());
    EXPECT_EQ(At(Shot(), 50, 50), cWhite);
    layer->setCheckState(0, Qt::Checked);
    EXPECT_EQ(At(Shot(), 50, 50), cRed);

    // An add-on hiding a style: the box clears and the map redraws.
    StyleView()->SetVisible(false);
    EXPECT_EQ(style->checkState(0), Qt::Unchecked);
    EXPECT_EQ(At(Shot(), 50, 50), cWhite);

    // A layer an add-on adds shows at the next redraw; the boxes keep their states.
    auto added = std::dynamic_pointer_cast<IZemisVectorMap>(Db()->MapFromID(Map))->Layers()->Add();
    added->SetName("Новый слой");
    added->Update();
    App()->MainWindow()->MapWindow()->Invalidate();
    ASSERT_EQ(legend->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(legend->topLevelItem(0)->child(1)->text(0), "Новый слой");
    EXPECT_EQ(legend->topLevelItem(0)->child(0)->child(0)->checkState(0), Qt::Unchecked);
}

TEST_F(WindowTest, ClickSelectsTheObjectUnderTheCursorAndOutlinesIt)
{
    Fill(zBlue);
    std::string lower = AddSquare(0, 0, 40);
    std::string upper = AddSquare(20, 20, 40); // stored later: drawn on top where they overlap
    auto* map = Open();
    auto selection = App()->Selection();
    EXPECT_EQ(Highlighted(Shot()), 0);

    struct TCase {
        double X, Y;
        std::string Expected;
    };
    for (const TCase& c : {TCase{5, 5, lower}, TCase{30, 30, upper}, TCase{55, 55, upper}, TCase{90, 5, ""}}) {
        QTest::mouseClick(map, Qt::LeftButton, {}, Pixel(c.X, c.Y));
        if (c.Expected.empty()) {
            EXPECT_EQ(selection->Count(), 0) << c.X << " " << c.Y;
            EXPECT_EQ(Highlighted(Shot()), 0);
        } else {
            ASSERT_EQ(selection->Count(), 1) << c.X << " " << c.Y;
            EXPECT_EQ(selection->IDs(0), c.Expected);
            EXPECT_GT(Highlighted(Shot()), 100);
        }
    }
}

TEST_F(WindowTest, WithoutAnOpenProjectTheMapSaysWhyItIsEmpty)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    Host->SetProjectOpen(false);
    auto* map = Open();
    EXPECT_EQ(Window->Legend()->topLevelItemCount(), 0);
    QImage shot = Shot();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20); // the reason, written on the map
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
    EXPECT_EQ(App()->Selection()->Count(), 0);
}

TEST_F(WindowTest, HostWindowCallsShowInTheWindow)
{
    Fill(zRed);
    std::string object = AddSquare(0, 0, 100);
    auto* map = Open();
    auto mainWindow = App()->MainWindow();

    // Framing: the rectangle is shown whole and centred.
    mainWindow->MapWindow()->Navigator()->FitWorldBounds(10, 20, 30, 30, 2);
    auto view = map->ViewRect();
    EXPECT_NEAR((view.X1 + view.X2) / 2, 20, 1e-6);
    EXPECT_NEAR((view.Y1 + view.Y2) / 2, 25, 1e-6);
    EXPECT_TRUE(view.X1 <= 10 && view.X2 >= 30 && view.Y1 <= 20 && view.Y2 >= 30);
    EXPECT_NEAR((view.X2 - view.X1) / (view.Y2 - view.Y1), double(map->width()) / map->height(), 1e-9);
    double x1, y1, x2, y2;
    mainWindow->MapWindow()->Navigator()->GetWorldBounds(x1, y1, x2, y2);
    EXPECT_EQ(x1, view.X1);
    EXPECT_EQ(y2, view.Y2);

    // Object creation in a style is announced with the style's name.
    auto style = Db()->StyleFromID(Style);
    style->SetName("Здание");
    style->Update();
    mainWindow->MapWindow()->StartObjectCreation(Style, 1);
    EXPECT_TRUE(Window->statusBar()->currentMessage().contains("«Здание»")) << Window->statusBar()->currentMessage().toStdString();

    // The object windows; a name that does not exist gets the error dialog.
    App()->OpenWindow("MapObjectWindow", object);
    App()->OpenWindow("ExplorerWindow", Style);
    auto dialogs = Shown<QDialog>();
    QStringList titles;
    for (auto* d : dialogs) titles << d->windowTitle();
    EXPECT_TRUE(titles.contains(QString::fromStdString("Объект " + object))) << titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.contains(QString::fromStdString("Стиль " + Style))) << titles.join(" | ").toStdString();
    for (auto* d : dialogs) {
        auto* tree = d->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        auto rows = tree->findItems("Идентификатор", Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->text(1), QString::fromStdString(d->windowTitle().startsWith("Объект") ? object : Style));
    }
    for (auto* d : dialogs) d->close();
    App()->OpenWindow("ExplorerWindow", "NO-SUCH-ID");
    auto errors = Shown<QMessageBox>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0]->text().contains("NO-SUCH-ID")) << errors[0]->text().toStdString();
}

TEST_F(WindowTest, TaskPanelIsADockWhoseContentWidgetTakesTheAddOnsForm)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    auto mainWindow = App()->MainWindow();
    EXPECT_EQ(mainWindow->Handle(), 0) << "no window shows the host yet";
    Open();
    EXPECT_EQ(mainWindow->Handle(), reinterpret_cast<intptr_t>(static_cast<QWidget*>(Window.get())));

    // The handle is there when CreateTaskPanel returns: a widget with a layout without margins in
    // a shown dock with the caption.
    auto panel = mainWindow->CreateTaskPanel("PlankatPanel", "Классификатор");
    auto* content = reinterpret_cast<QWidget*>(panel->WindowHandle());
    ASSERT_NE(content, nullptr);
    auto* dock = qobject_cast<QDockWidget*>(content->parentWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->widget(), content);
    EXPECT_EQ(dock->windowTitle(), "Классификатор");
    auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins());

    // The add-on's form, added as it does, is shown in the dock.
    auto* form = new QTreeWidget(content);
    form->setHeaderLabel("Классы");
    new QTreeWidgetItem(form, {"Здания и сооружения"});
    layout->addWidget(form);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_GT(form->width(), 200);
    Window->Map()->WaitForDrawing();
    PlankatUiTest::SaveScreenshot(*Window, "zemis-window-task-panel");

    // The same name again: the same dock, the new caption.
    EXPECT_EQ(mainWindow->CreateTaskPanel("PlankatPanel", "Классификатор ОКН")->WindowHandle(), panel->WindowHandle());
    EXPECT_EQ(dock->windowTitle(), "Классификатор ОКН");

    // Visible follows the dock both ways: the add-on hiding it, the user closing it.
    panel->SetVisible(false);
    EXPECT_FALSE(dock->isVisible());
    panel->SetVisible(true);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(form->isVisible());
    dock->close();
    EXPECT_FALSE(panel->Visible());
    dock->toggleViewAction()->trigger();
    EXPECT_TRUE(panel->Visible());

    // Without the window the host has no widgets to hand out.
    Window.reset();
    EXPECT_EQ(panel->WindowHandle(), 0);
    EXPECT_EQ(mainWindow->Handle(), 0);
}

TEST_F(WindowTest, ObjectCreationFollowsTheStylesPointRulesAndTellsTheAddOns)
{
    Fill(zRed);
    TFailingAddon addon;
    TVxPtr<IVxAddOn> proxy = OpenWithTestAddOn();
    ASSERT_TRUE(proxy);
    auto* map = Window->Map();
    Window->Map()->ShowRect(Rect(0, 0, 100, 100));
    auto objects = Db()->MapObjects();

    enum TEnd { eAuto, eEnter, eDoubleClick, eEscape };
    struct TCase {
        const char* Name;
        int MinPoints, MaxPoints, Start, Closing;
        std::vector<QPointF> Clicks;
        TEnd End;
        int Vertices; // of the object made; 0: none made
        bool Closed;
    };
    const std::vector<TCase> cases = {
        {"point: the first click makes it", 1, 1, 0, 0, {{50, 50}}, eAuto, 1, false},
        {"line ended by a double click", 2, 0, 1, 0, {{10, 10}, {30, 10}, {30, 40}}, eDoubleClick, 3, false},
        {"line of at most two points", 2, 2, 1, 0, {{10, 60}, {40, 60}}, eAuto, 2, false},
        {"area closed by Enter", 3, 0, 1, 1, {{60, 10}, {90, 10}, {90, 40}, {60, 40}}, eEnter, 4, true},
        {"Esc leaves nothing", 3, 0, 1, 1, {{60, 60}, {90, 60}}, eEscape, 0, false},
        {"too few points: Enter is refused, Esc ends", 3, 0, 1, 1, {{60, 60}, {90, 60}}, eEnter, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto style = Db()->StyleFromID(Style);
        style->SetMinPoints(c.MinPoints);
        style->SetMaxPoints(c.MaxPoints);
        style->SetCreationStart(c.Start);
        style->SetCreationClosing(c.Closing);
        style->Update();
        App()->Selection()->DeselectAll();
        addon.Notifies.clear();
        App()->MainWindow()->MapWindow()->StartObjectCreation(Style, 1);
        ASSERT_TRUE(map->Creating());
        for (size_t i = 0; i < c.Clicks.size(); ++i) {
            QPoint at = Pixel(c.Clicks[i].x(), c.Clicks[i].y());
            if (c.End == eDoubleClick && i + 1 == c.Clicks.size())
                QTest::mouseDClick(map, Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(map, Qt::LeftButton, {}, at);
        }
        if (c.End == eEnter || c.End == eEscape) QTest::keyClick(map, c.End == eEnter ? Qt::Key_Return : Qt::Key_Escape);
        if (c.Vertices == 0) {
            if (c.End == eEnter) {
                EXPECT_TRUE(map->Creating());
                EXPECT_TRUE(Window->statusBar()->currentMessage().contains("не меньше: 3")) << Window->statusBar()->currentMessage().toStdString();
                EXPECT_EQ(map->CreationPoints().size(), c.Clicks.size());
                QTest::keyClick(map, Qt::Key_Escape);
            }
            EXPECT_FALSE(map->Creating());
            EXPECT_EQ(App()->Selection()->Count(), 0);
            EXPECT_TRUE(addon.Notifies.empty());
            continue;
        }
        EXPECT_FALSE(map->Creating());
        // Stored, selected, drawn, and the add-ons told.
        ASSERT_EQ(App()->Selection()->Count(), 1);
        std::string id = App()->Selection()->IDs(0);
        auto object = objects->GetObject(id);
        EXPECT_FALSE(object->Modified());
        ASSERT_EQ(object->Shapes()->Count(), 1);
        EXPECT_EQ(object->Shapes()->Item(0)->StyleID(), Style);
        auto part = object->Shapes()->Item(0)->Contour()->Item(0);
        ASSERT_EQ(part->VertexCount(), c.Vertices);
        EXPECT_EQ(part->Closed(), c.Closed);
        double x, y, convexity;
        part->GetVertex(0, x, y, convexity);
        double pixel = 1 / map->Scale();
        EXPECT_NEAR(x, c.Clicks[0].x(), pixel);
        EXPECT_NEAR(y, c.Clicks[0].y(), pixel);
        EXPECT_EQ(addon.Notifies, std::vector<int32_t>{4});
        if (c.Closed) {
            QPointF centre;
            for (QPointF p : c.Clicks) centre += p / double(c.Clicks.size());
            EXPECT_EQ(At(Shot(), centre.x(), centre.y()), cRed);
        }
    }
    int stored = 0;
    for (auto q = objects->QueryByLayers({Layer}); !q->Eof(); q->MoveNext()) ++stored;
    EXPECT_EQ(stored, 4);

    // Creation mode on the screen: the points placed and the edge to the cursor.
    App()->MainWindow()->MapWindow()->StartObjectCreation(Style, 1);
    for (QPointF p : {QPointF(20, 70), QPointF(45, 90), QPointF(45, 70)}) QTest::mouseClick(map, Qt::LeftButton, {}, Pixel(p.x(), p.y()));
    QTest::mouseMove(map, Pixel(25, 85));
    Window->Map()->WaitForDrawing();
    PlankatUiTest::SaveScreenshot(*Window, "zemis-window-creating");
    QTest::keyClick(map, Qt::Key_Escape);
    EXPECT_EQ(proxy->Uninitialize(), S_OK);
}

TEST_F(WindowTest, MapIsDrawnInAnotherThreadAndANewerViewCancelsTheDrawing)
{
    Fill(zRed);
    const int count = 30;
    for (int i = 0; i < count; ++i) AddSquare((i % 6) * 20, (i / 6) * 20, 10);
    auto modifier = std::make_shared<TGateModifier>();
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    StyleView()->RegisterModifier(card, "", 1, modifier);
    auto* map = Open();
    for (int i = 0; i < 500 && !modifier->Entered(); ++i) QTest::qWait(20);
    ASSERT_TRUE(modifier->Entered());
    // The drawing waits in the modifier; the window goes on: it paints and its view moves.
    EXPECT_FALSE(modifier->Threads.count(std::this_thread::get_id()));
    map->grab();
    auto before = map->ViewRect();
    QPoint centre(map->width() / 2, map->height() / 2);
    QWheelEvent wheel(centre, map->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    EXPECT_GT(map->ViewRect().X2 - map->ViewRect().X1, before.X2 - before.X1);
    // The outdated drawing stops after its first shape; the new one draws every object.
    modifier->Open();
    map->WaitForDrawing();
    EXPECT_EQ(modifier->Calls, 1 + count);
    EXPECT_EQ(At(Shot(), 5, 5), cRed);

    // While drawing is held (an add-on runs) nothing is drawn; it is drawn after the release.
    map->HoldDrawing();
    map->Redraw();
    map->WaitForDrawing();
    EXPECT_EQ(modifier->Calls, 1 + count);
    map->ReleaseDrawing();
    map->WaitForDrawing();
    EXPECT_EQ(modifier->Calls, 1 + 2 * count);

    // A modifier's errors are kept in the host's window state, as the drawing goes on.
    class TFailing : public IZemisStyleViewModifier {
        void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>&) override { throw Exception("сбой модификатора"); }
    };
    auto failing = std::make_shared<TFailing>();
    StyleView()->RegisterModifier(card, "", 2, failing);
    map->WaitForDrawing();
    auto& errors = Host->WindowState().ModifierErrors;
    EXPECT_EQ(errors.size(), size_t(count));
    EXPECT_EQ(errors.back(), "сбой модификатора");
    StyleView()->UnregisterModifier(failing);

    // Unregistered, the modifier is let go at once: its add-on may be unloaded next.
    StyleView()->UnregisterModifier(modifier);
    std::weak_ptr<TGateModifier> held = modifier;
    modifier.reset();
    EXPECT_TRUE(held.expired());
}

TEST_F(WindowTest, MenusAndToolbarHoldTheMacrosOfTheRegisteredAddOn)
{
    std::string library = std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/lib/libplankat.so";
    ASSERT_EQ(Zemis::RunAddonCommand({"register", library}), 0);
    auto manager = Zemis::NewAddOnManager(Host, FPath);
    Open(manager.Get());
    int macroLists = 0;
    Zemis::TAddOnRunOptions options;
    options.Started = [&](IVxAddOn* anAddOn, IVxMacroAttrsList* aMacros) {
        ++macroLists;
        Window->AddMacros(anAddOn, aMacros);
    };
    options.WhileLoaded = [&]() {
        QMenu* menu = nullptr;
        for (QAction* a : Window->menuBar()->actions())
            if (a->text() == "Классификатор") menu = a->menu();
        ASSERT_NE(menu, nullptr);
        // Every entry of the macro list: commands and separators, the settings in their submenu.
        int entries = 0;
        std::function<void(QMenu*)> count = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    count(a->menu());
                else
                    ++entries;
            }
        };
        count(menu);
        EXPECT_EQ(entries, 7);
        QStringList top;
        for (QAction* a : menu->actions()) top << a->text();
        EXPECT_TRUE(top.contains("Дерево показать/скрыть") && top.contains("Настройки")) << top.join(" | ").toStdString();
        auto* toolbar = Window->findChild<QToolBar*>("PlankatToolbar");
        ASSERT_NE(toolbar, nullptr);
        QStringList buttons;
        for (QAction* a : toolbar->actions()) buttons << a->text();
        EXPECT_TRUE(buttons.contains("Дерево показать/скрыть")) << buttons.join(" | ").toStdString();
    };
    std::ostringstream log;
    EXPECT_EQ(Zemis::RunAddOns(Plankat::TRegistry(), manager.Get(), options, log), 0) << log.str();
    EXPECT_EQ(macroLists, 1) << log.str();
}

TEST_F(WindowTest, AFailedCommandShowsTheErrorDialogWithItsSource)
{
    TFailingAddon addon;
    TVxPtr<IVxAddOn> proxy = OpenWithTestAddOn();
    ASSERT_TRUE(proxy);

    QAction* fail = Window->findChild<QAction*>("Fail");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(fail->text(), "Сбой");
    EXPECT_TRUE(Shown<QMessageBox>().empty());
    fail->trigger();
    auto errors = Shown<QMessageBox>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->text(), "команда не выполнена");
    EXPECT_EQ(errors[0]->informativeText(), "Источник: Сбойное расширение");
    EXPECT_EQ(proxy->Uninitialize(), S_OK);
}

} // namespace
} // namespace ZemisRenderTest
