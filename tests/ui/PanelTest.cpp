// The task panel with the default classifier built into a real host database, driven as a user
// would: the tree read through its item model, typing in the filter, the toolbar, clicks on the
// visibility icons, double clicks, the object search dialog and its messages.
#include "TestFolder.h"
#include "UiFixture.h"
#include "tree/DefaultClassifierHost.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/settings/ModuleStorage.h"
#include "plankat/ui/ClassifierTaskForm.h"
#include "plankat/ui/SearchObjectForm.h"
#include "plankat/ui/TaskPanel.h"
#include "plankat/support/Text.h"
#include "plankat/ui/TreeViewControl.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Plankat;
using PlankatTest::TDefaultClassifierHost;
using PlankatUiTest::SaveScreenshot;

namespace {

// The headless host's application with one difference: its task panels hold a real widget.
class TPanelHolderPanel : public IZemisTaskPanel {
public:
    // Forwards everything to the host's panel except WindowHandle, which hands out the holder
    // widget's address as the handle. The first test's check that the form's parent widget is the
    // holder rests on this handle.
    TPanelHolderPanel(ZPtr<IZemisTaskPanel> anInner, QWidget* aHolder) : FInner(std::move(anInner)), FHolder(aHolder) {}
    std::string Name() override { return FInner->Name(); }
    std::string Caption() override { return FInner->Caption(); }
    intptr_t WindowHandle() override { return reinterpret_cast<intptr_t>(FHolder); }
    bool Visible() override { return FInner->Visible(); }
    void SetVisible(bool aValue) override { FInner->SetVisible(aValue); }
    ZPtr<IZemisTaskPanel> FInner;
    QWidget* FHolder;
};

// Wraps every task panel the host creates in a TPanelHolderPanel sharing the same holder. Handle
// is 0 rather than the inner window's handle; the other members forward.
class TPanelHolderMainWindow : public IZemisMainWindow {
public:
    TPanelHolderMainWindow(ZPtr<IZemisMainWindow> anInner, QWidget* aHolder) : FInner(std::move(anInner)), FHolder(aHolder) {}
    intptr_t Handle() override { return 0; }
    ZPtr<IZemisMapWindow> MapWindow() override { return FInner->MapWindow(); }
    ZPtr<IZemisTaskPanel> CreateTaskPanel(const std::string& aName, const std::string& aCaption) override
    {
        // The holder pointer is not owned here; the fixture's FHolder outlives each panel made in
        // a test.
        return std::make_shared<TPanelHolderPanel>(FInner->CreateTaskPanel(aName, aCaption), FHolder);
    }
    ZPtr<IZemisMainWindow> FInner;
    QWidget* FHolder;
};

// Only MainWindow differs from the wrapped application: each call builds a fresh
// TPanelHolderMainWindow around the host's main window, so panels created through it get the
// holder as their window.
class TPanelHolderApp : public IZemisApplication {
public:
    TPanelHolderApp(ZPtr<IZemisApplication> anInner, QWidget* aHolder) : FInner(std::move(anInner)), FHolder(aHolder) {}
    ZPtr<IZemisDb> ActiveDb() override { return FInner->ActiveDb(); }
    ZPtr<IZemisProjectView> ActiveProjectView() override { return FInner->ActiveProjectView(); }
    ZPtr<IZemisMainWindow> MainWindow() override
    {
        return std::make_shared<TPanelHolderMainWindow>(FInner->MainWindow(), FHolder);
    }
    ZPtr<IZemisSelection> Selection() override { return FInner->Selection(); }
    ZPtr<IZemisUserProfile> UserProfile() override { return FInner->UserProfile(); }
    std::string ExePath() override { return FInner->ExePath(); }
    ZPtr<IZemisUnknown> CreateObject(int aClass, const TZemisVariant& aParam) override
    {
        return FInner->CreateObject(aClass, aParam);
    }
    void OpenWindow(const std::string& aName, const TZemisVariant& aParams) override { FInner->OpenWindow(aName, aParams); }
    ZPtr<IZemisApplication> FInner;
    QWidget* FHolder;
};

// Types the text into the widget key by key (any letters, not only ASCII ones).
void Type(QWidget* aWidget, const QString& aText)
{
    // Each character is sent as a press and a release with key code 0 and the character as the
    // event text. sendEvent delivers synchronously, so a filter reacting to the edit has already
    // run when this returns.
    for (QChar c : aText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(aWidget, &press);
        QApplication::sendEvent(aWidget, &release);
    }
}

// Runs anAction on the next modal window as soon as it shows (polling the event loop).
void OnNextModal(std::function<void(QWidget&)> anAction)
{
    // Re-arms itself every 10 ms until some modal widget is active, then calls anAction once with
    // it. The widget's type is not checked, and the polling goes on only while an event loop
    // processes timers.
    QTimer::singleShot(10, [anAction] {
        if (QWidget* w = QApplication::activeModalWidget())
            anAction(*w);
        else
            OnNextModal(anAction);
    });
}

// Accepts the next message box and returns its text through aText.
void AcceptNextMessage(QString& aText)
{
    // aText is captured by reference, so the caller's string must outlive the modal loop. A window
    // that is not a message box is closed too, and its object name goes into aText so that a
    // comparison shows what opened.
    OnNextModal([&aText](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        aText = box ? box->text() : "(not a message box: " + w.objectName() + ")";
        w.close();
    });
}

// The classifier host is built once per suite and shared, so a test that hides a layer or adds
// objects changes what later tests see. Holder, helper, storage, facade and panel are made anew
// for each test.
class PanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PlankatUiTest::EnsureWidgetApplication();
        FHost = new TDefaultClassifierHost("plankat-panel");
    }
    static void TearDownTestSuite()
    {
        delete FHost;
        FHost = nullptr;
    }
    void SetUp() override
    {
        // The holder needs its zero-margin layout and size before LinkWithZemis, because the
        // wrapped application passes its address to every panel created afterwards.
        FHolder = std::make_unique<QWidget>();
        new QVBoxLayout(FHolder.get());
        FHolder->layout()->setContentsMargins(0, 0, 0, 0);
        FHolder->resize(670, 560);
        FHelper.LinkWithZemis(std::make_shared<TPanelHolderApp>(FHost->Host->Application(), FHolder.get()));
        // Storage is initialised before the panel receives it as its module storage.
        FStorage = std::make_shared<TModuleStorage>(&FHelper, "Plankat.");
        FStorage->Initialize();
        FFacade = std::make_shared<TPlankatFacade>(&FHelper);
        FPanel = std::make_shared<TTaskPanel>(&FHelper);
        FPanel->FClassifier = FHost->Storage->FClassifier;
        FPanel->FFacade = FFacade;
        FPanel->FModuleStorage = FStorage;
        // Each callback only counts its call under its own key. The parameters callback also
        // returns FParametersOk, which the toolbar test sets to false to simulate a cancel.
        FPanel->FActions = {[this] { ++FCalls["parameters"]; return FParametersOk; }, [this] { ++FCalls["export"]; },
                            [this] { ++FCalls["import"]; }, [this] { ++FCalls["check"]; }, [this] { ++FCalls["fill"]; }};
        FPanel->Initialize();
        FPanel->ReloadClassiferTree();
        // Showing the holder and processing events gives the tree real geometry, which ImageRect
        // and the mouse clicks below depend on.
        FHolder->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The panel is uninitialised while the helper is still linked; then the helper is
        // unlinked. The holder goes with the fixture afterwards.
        FPanel->Uninitialize();
        FHelper.LinkWithZemis(nullptr);
    }

    // Dereferences TaskForm unchecked, so only valid while the panel still has its form.
    TClassifierTaskForm& Form() { return *FPanel->TaskForm(); }
    QAbstractItemModel& Rows() { return *Form().ClassifierTree->model(); }
    // The shown row whose text is aText, searched depth first.
    QModelIndex Row(const QString& aText, const QModelIndex& aParent = {})
    {
        // Walks column 0 of whatever the tree's model currently shows, so rows dropped by the
        // filter are not found. Returns the first match in pre-order, or an invalid index.
        for (int r = 0; r < Rows().rowCount(aParent); ++r) {
            QModelIndex i = Rows().index(r, 0, aParent);
            if (i.data().toString() == aText)
                return i;
            if (QModelIndex found = Row(aText, i); found.isValid())
                return found;
        }
        return {};
    }
    // A row with no font in FontRole yields a default QFont, which reads as not bold.
    bool Bold(const QModelIndex& anIndex) { return anIndex.data(Qt::FontRole).value<QFont>().bold(); }
    // Counts the host's invalidations, i.e. map repaint requests, not tree repaints.
    int Repaints() { return FHost->Host->WindowState().InvalidateCount; }
    // A point on the row's text, just right of its image.
    QPoint TextPoint(const QModelIndex& anIndex)
    {
        // For an image rectangle spanning x 20 to 35 with centre y 50 this gives the point (47,
        // 50): on the text, clear of the icon.
        QRect image = Form().ClassifierTree->ImageRect(anIndex);
        return {image.right() + 12, image.center().y()};
    }
    void ClickImage(const QModelIndex& anIndex, bool aDouble = false)
    {
        // Scrolling first makes the row's rectangle lie inside the viewport; processEvents lets
        // the view lay out before the rectangle is read.
        Form().ClassifierTree->scrollTo(anIndex);
        QApplication::processEvents();
        QPoint at = aDouble ? TextPoint(anIndex) : Form().ClassifierTree->ImageRect(anIndex).center();
        QTest::mouseClick(Form().ClassifierTree->viewport(), Qt::LeftButton, {}, at);
        // A double click is aimed at the text point, so its first press cannot toggle the icon's
        // visibility.
        if (aDouble) // the second press of a double click
            QTest::mouseDClick(Form().ClassifierTree->viewport(), Qt::LeftButton, {}, at);
    }
    // Types the text into the search dialog, presses "Найти" and returns the message then shown.
    QString Search(const QString& aText)
    {
        // The handler is armed before trigger because trigger runs the dialog modally and returns
        // only once it has closed. The message is filled by the nested handler in the message
        // box's own loop, so it is ready by the time Search returns.
        QString message;
        OnNextModal([&message, aText](QWidget& w) {
            auto& dialog = static_cast<TSearchObjectForm&>(w);
            Type(dialog.GlobalIdEdit, aText);
            AcceptNextMessage(message);
            dialog.SearchButton->click();
        });
        Form().SearchObjectToolButton->trigger();
        return message;
    }
    std::string Pref(const TMetaClass& aClass)
    {
        // Reads the per-class expanded flag from the combined user and project prefs; "" means no
        // flag was ever written.
        return FStorage->UserAndProjectPrefs()->GetStr(TClassifierTreePrefs::ExpandedKey(aClass), "");
    }

    static TDefaultClassifierHost* FHost;
    std::unique_ptr<QWidget> FHolder;
    TZemisAPIHelper FHelper;
    std::shared_ptr<TModuleStorage> FStorage;
    std::shared_ptr<TPlankatFacade> FFacade;
    std::shared_ptr<TTaskPanel> FPanel;
    std::map<std::string, int> FCalls;
    bool FParametersOk = true;
};
// Set in SetUpTestSuite and deleted in TearDownTestSuite.
TDefaultClassifierHost* PanelTest::FHost = nullptr;

const QString kRoad = "АВТОМОБИЛЬНЫЕ ДОРОГИ";
const QString kSchool = "Дошкольная образовательная организация [602010101]";

TEST_F(PanelTest, ShowsTheClassifierWithSectionsAndSubsectionsInBold)
{
    ASSERT_NE(FPanel->TaskForm(), nullptr);
    EXPECT_EQ(Form().parentWidget(), FHolder.get());
    // With no filter, the tree has one top-level row per class in the classifier's top list.
    EXPECT_EQ(Rows().rowCount(), int(FHost->Classifier().FClassses.FClassses.Count()));
    QModelIndex road = Row(kRoad), school = Row(kSchool);
    ASSERT_TRUE(road.isValid() && school.isValid());
    EXPECT_TRUE(Bold(road));
    EXPECT_TRUE(Bold(road.parent()));
    EXPECT_FALSE(Bold(school));
    EXPECT_EQ(Rows().rowCount(school), 2); // one row per geometry style
    EXPECT_FALSE(school.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(Form().ClassifierTree->currentIndex(), Rows().index(0, 0)); // the first node selected
    EXPECT_EQ(Form().FilterEdit->placeholderText(), "Фильтр");
    for (QAction* a : {Form().ExistingStatusToolButton, Form().PlannedForPlacementToolButton,
                       Form().PlannedForReconstructionToolButton, Form().PlannedToBeEliminatedToolButton})
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();

    // One layer hidden in the host for the picture.
    Form().ClassifierTree->scrollTo(Row("Автомобильные дороги местного значения [602030303]"));
    // Hides the roads layer in the shared host for the screenshot. The second click at the end
    // shows it again so later tests start with it visible.
    ClickImage(Row(kRoad));
    EXPECT_EQ(Row(kRoad).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              Form().TreeViewControl().FImages[cTreeImageHidden].cacheKey());
    SaveScreenshot(*FHolder, "panel");
    ClickImage(Row(kRoad));
}

TEST_F(PanelTest, TypingInTheFilterNarrowsTheTreeAndBoldsTheMatches)
{
    // Typed key by key, so the filter runs as it would for a user, synchronously after each
    // character.
    Type(Form().FilterEdit, "дошкол");
    QModelIndex school = Row(kSchool);
    ASSERT_TRUE(school.isValid());
    EXPECT_TRUE(Bold(school));
    EXPECT_FALSE(Bold(school.parent())); // only the filter's rule while a filter is typed
    EXPECT_EQ(Rows().rowCount(), 1);
    EXPECT_TRUE(Form().ClassifierTree->isExpanded(school.parent()));
    EXPECT_EQ(Rows().rowCount(school), 2);
    EXPECT_TRUE(Bold(Rows().index(0, 0, school))); // the styles with their class
    SaveScreenshot(*FHolder, "panel_filtered");

    // Appending to the filter narrows it further, so the school row disappears.
    Type(Form().FilterEdit, " 601");
    EXPECT_FALSE(Row(kSchool).isValid());
    // Clearing the edit restores every top-level row and the non-filter bold rule for sections.
    Form().FilterEdit->clear();
    EXPECT_EQ(Rows().rowCount(), int(FHost->Classifier().FClassses.FClassses.Count()));
    EXPECT_TRUE(Bold(Row(kRoad)));
}

TEST_F(PanelTest, StatusTogglesDriveTheFacadeAndRepaintTheMap)
{
    const std::pair<QAction*, TDataObjectStatus> toggles[] = {
        {Form().ExistingStatusToolButton, dosExisting},
        {Form().PlannedForPlacementToolButton, dosPlannedForPlacement},
        {Form().PlannedForReconstructionToolButton, dosPlannedForReconstruction},
        {Form().PlannedToBeEliminatedToolButton, dosPlannedToBeEliminated},
    };
    // Each action is switched off and back on. Every trigger requests exactly one map repaint, and
    // the filter returns to all statuses, so each iteration starts from the same state.
    for (auto [action, status] : toggles) {
        int before = Repaints();
        action->trigger();
        EXPECT_FALSE(FFacade->ObjectStatusFilter().Contains(status));
        EXPECT_EQ(Repaints(), before + 1);
        action->trigger();
        EXPECT_TRUE(FFacade->ObjectStatusFilter().Contains(status));
        EXPECT_EQ(FFacade->ObjectStatusFilter(), TDataObjectStatuses::All());
        EXPECT_EQ(Repaints(), before + 2);
    }
}

TEST_F(PanelTest, ToolbarButtonsCallTheirActions)
{
    const std::pair<QAction*, const char*> buttons[] = {
        {Form().ExportToolButton, "export"}, {Form().ImportToolButton, "import"},
        {Form().DataCheckToolButton, "check"}, {Form().AutoFillObjectsToolButton, "fill"},
        {Form().EditParametersToolButton, "parameters"},
    };
    // Each of the five callbacks runs once per trigger, and no other key appears in FCalls.
    for (auto [action, name] : buttons) {
        action->trigger();
        EXPECT_EQ(FCalls[name], 1) << name;
    }
    EXPECT_EQ(FCalls.size(), 5u);
    // The map is repainted after the parameters were confirmed, not after a cancel.
    int before = Repaints();
    // A confirmed parameters edit adds one repaint. The cancel that follows adds none, so the
    // count stays at before + 1.
    Form().EditParametersToolButton->trigger();
    EXPECT_EQ(Repaints(), before + 1);
    FParametersOk = false;
    Form().EditParametersToolButton->trigger();
    EXPECT_EQ(Repaints(), before + 1);
}

TEST_F(PanelTest, ClickingTheIconSwitchesVisibilityAndDoubleClickStartsDrawing)
{
    QModelIndex road = Row(kRoad);
    TMetaClassViewNode* node = dynamic_cast<TMetaClassViewNode*>(Form().TreeViewControl().NodeOf(road));
    ASSERT_NE(node, nullptr);
    // The host's layer view is looked up through the class's host link id, so visibility is
    // checked in the host rather than in the tree.
    auto layerView = FHost->Helper.App()->ActiveProjectView()->FindLayerView(node->FMetaClass->FZemisLink->FId);
    ClickImage(road);
    EXPECT_FALSE(layerView->Visible());
    EXPECT_EQ(node->ImageIndex(), cTreeImageHidden);
    ClickImage(road);
    EXPECT_TRUE(layerView->Visible());
    // A click beside the icon, on the text, changes nothing.
    QTest::mouseClick(Form().ClassifierTree->viewport(), Qt::LeftButton, {}, TextPoint(road));
    EXPECT_TRUE(layerView->Visible());

    // Cleared because the host, and this record of started drawings, is shared across the suite.
    auto& creations = FHost->Host->WindowState().ObjectCreations;
    creations.clear();
    // A section row has no style link, so a double click on it starts no drawing.
    ClickImage(Row(kRoad).parent(), true); // a section: no style
    EXPECT_TRUE(creations.empty());
    QModelIndex federal = Row("Автомобильные дороги федерального значения [602030301]");
    auto* federalNode = dynamic_cast<TMetaClassViewNode*>(Form().TreeViewControl().NodeOf(federal));
    ASSERT_TRUE(federalNode && IsAssignedWithObject(federalNode->StyleLink()));
    ClickImage(federal, true);
    ASSERT_EQ(creations.size(), 1u);
    auto federalClass = FHost->Class("Автомобильные дороги федерального значения");
    // The drawing is started with the id of the class's first style class, upper-cased in its
    // Latin letters, and flag 1.
    EXPECT_EQ(creations[0].StyleId, UpperCaseLatin(federalClass->FStyleClasses[0]->FZemisLink->FId));
    EXPECT_EQ(creations[0].Flags, 1);
}

TEST_F(PanelTest, ExpandedNodesAreRememberedAcrossAReload)
{
    TMetaClassPtr road = FHost->Class("Автомобильные дороги");
    // Collapsing through the view writes "0" at once, as the user's click would; a reload then
    // restores the collapsed state.
    Form().ClassifierTree->collapse(Row(kRoad)); // as the user's click on the arrow does
    EXPECT_EQ(Pref(*road), "0");
    FPanel->ReloadClassiferTree();
    EXPECT_FALSE(Form().ClassifierTree->isExpanded(Row(kRoad)));
    EXPECT_EQ(Pref(*road), "0");
    Form().ClassifierTree->expand(Row(kRoad));
    EXPECT_EQ(Pref(*road), "1");
    FPanel->ReloadClassiferTree();
    EXPECT_TRUE(Form().ClassifierTree->isExpanded(Row(kRoad)));
    // A reload writes no flag of its own.
    TMetaClassPtr school = FHost->Class("Дошкольная образовательная организация");
    // A class never expanded or collapsed by the user keeps no flag, even after two reloads.
    EXPECT_EQ(Pref(*school), "");
}

TEST_F(PanelTest, ManyRepaintRequestsRepaintOnceAndNoneWhileHidden)
{
    // Fifty requests made without processing events coalesce into one TreeInvalidated emission.
    // While the form is hidden, a request emits nothing.
    QSignalSpy repaints(&Form(), &TClassifierTaskForm::TreeInvalidated);
    for (int i = 0; i < 50; ++i)
        FPanel->InvalidateTreeView();
    EXPECT_EQ(repaints.count(), 0);
    QApplication::processEvents();
    EXPECT_EQ(repaints.count(), 1);

    Form().hide();
    FPanel->InvalidateTreeView();
    QApplication::processEvents();
    EXPECT_EQ(repaints.count(), 1);
}

TEST_F(PanelTest, SearchDialogFindsTheObjectTypedInLowerCase)
{
    auto federal = FHost->Class("Автомобильные дороги федерального значения");
    // The selection is cleared so that after the search it holds only the found object.
    const std::string id = FHost->AddObject(*federal, "ABCDEF01-2345-6789-ABCD-EF0123456789", 3000, 4000);
    auto selection = FHost->Helper.App()->Selection();
    selection->DeselectAll();

    // Cancel: no scan, no message.
    OnNextModal([](QWidget& w) { static_cast<TSearchObjectForm&>(w).CloseButton->click(); });
    Form().SearchObjectToolButton->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QString message;
    // With the panel's window at the screen's corner, a dialog centred on the panel would fail the
    // centring check.
    FHolder->move(0, 0); // away from the screen's centre
    OnNextModal([&message](QWidget& w) {
        auto& dialog = static_cast<TSearchObjectForm&>(w);
        EXPECT_EQ(dialog.windowTitle(), "Поиск объекта");
        // Centred on the screen, wherever the panel's window is.
        const QPoint screenCentre = dialog.screen()->availableGeometry().center();
        const QPoint centre = dialog.geometry().center();
        // Allows 8 pixels in total along x and y for window-frame and rounding differences.
        EXPECT_LE((centre - screenCentre).manhattanLength(), 8) << centre.x() << "," << centre.y() << " on a screen centred at "
                                                                  << screenCentre.x() << "," << screenCentre.y();
        Type(dialog.GlobalIdEdit, "abcdef01-2345-6789-abcd-ef0123456789");
        SaveScreenshot(dialog, "search_dialog");
        // Armed before Return is pressed, because the message box opens inside the key handling
        // and blocks until it is answered.
        AcceptNextMessage(message);
        QTest::keyClick(dialog.GlobalIdEdit, Qt::Key_Return); // the default button
    });
    Form().SearchObjectToolButton->trigger();
    // The text uses CRLF line breaks and names the base map's caption, the layer and the object
    // id.
    EXPECT_EQ(message.toStdString(), "Найденный объект выделен на карте\r\n\r\nКарта: " +
                                         federal->Base()->Base()->FCaption +
                                         "\r\nСлой: Автомобильные дороги\r\nID объекта: " + id);
    ASSERT_EQ(selection->Count(), 1);
    EXPECT_EQ(selection->IDs(0), id);

    EXPECT_EQ(Search("00000000-0000-0000-0000-000000000000"), "Объект не найден");

    // Found but without a shape to frame: the error box, and the panel goes on.
    const std::string undrawn = FHost->AddObject(*federal, "FEDCBA98-7654-3210-FEDC-BA9876543210", 0, 0, false);
    EXPECT_EQ(Search("fedcba98-7654-3210-fedc-ba9876543210").toStdString(),
              "Ошибка позиционирования объекта [" + undrawn + "]: объект удален.");
    // The panel's form stays open after the error.
    EXPECT_TRUE(Form().isVisible());
}

TEST_F(PanelTest, ClosedFormLeavesThePanelIgnoringRequests)
{
    // QPointer detects the form's deletion, which closing the form only schedules.
    QPointer<TClassifierTaskForm> form = FPanel->TaskForm();
    form->close();
    QApplication::processEvents(); // the deferred delete
    // processEvents called outside an event loop does not run DeferredDelete events; sending them
    // explicitly makes the deletion happen here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(FPanel->TaskForm(), nullptr);
    EXPECT_EQ(FPanel->ZemisTaskPanel(), nullptr);
    // With no form and no host panel, these calls must return without touching the deleted form.
    FPanel->ReloadClassiferTree();
    FPanel->InvalidateTreeView();
    FPanel->ToggleVisible();
}

// A host without windows: the host panel exists and toggles, there is no form.
TEST(PanelWithoutWindowsTest, InitialisesTogglesAndShutsDownWithoutAForm)
{
    // This host is not wrapped, so its panels carry no holder widget and the panel creates no
    // form.
    PlankatUiTest::EnsureWidgetApplication();
    auto folder = FreshTestFolder("plankat-panel-headless");
    auto host = Zemis::TZemisHost::Create((folder / "db.zdb").string());
    TZemisAPIHelper helper;
    helper.LinkWithZemis(host->Application());
    TTaskPanel panel(&helper);
    panel.Initialize();
    EXPECT_EQ(panel.TaskForm(), nullptr);
    auto& panels = host->WindowState().TaskPanels;
    // Initialize creates exactly one host panel, visible from the start.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->Name, "Plankat.TaskPanel");
    EXPECT_EQ(panels[0]->Caption, "Планкат");
    EXPECT_TRUE(panels[0]->Visible);
    // ToggleVisible flips the host panel's visibility each time.
    panel.ToggleVisible();
    EXPECT_FALSE(panels[0]->Visible);
    panel.ToggleVisible();
    EXPECT_TRUE(panels[0]->Visible);
    panel.ReloadClassiferTree();
    panel.InvalidateTreeView();
    panel.Uninitialize();
    // After Uninitialize the panel no longer holds the host panel, so the toggle leaves it
    // visible.
    panel.ToggleVisible(); // no host panel any more: nothing happens
    EXPECT_TRUE(panels[0]->Visible);
    helper.LinkWithZemis(nullptr);
    // The host is destroyed before the folder is removed, so the database file is no longer in use
    // when it is deleted.
    host.reset();
    std::filesystem::remove_all(folder);
}

} // namespace
