// The real host window offscreen with the real module loaded through its entry points: the panel
// docked, the build run from the menu, the sample documents imported through the import dialog, the
// tree filtered, objects hidden by status on the map, an object found by GLOBALID, export and
// re-import; screenshots of the host, the object window and the explorer window.
#include "TestFolder.h"
#include "ui/ModalDriver.h"
#include "ui/UiFixture.h"

#include "plankat/support/Text.h"
#include "zemis/addons/AddOnRunner.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/cli/AddOnHost.h"
#include "zemis/cli/Commands.h"
#include "zemis/gui/MainWindow.h"
#include "zemis/gui/MapWidget.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace Plankat;
using namespace PlankatUiTest;
namespace fs = std::filesystem;

// The module's widgets come from its own library: they are found by class and object name.
bool IsA(QWidget* aWidget, const char* aClass) { return QString(aWidget->metaObject()->className()) == aClass; }

// When the button is absent, the failure names it, but the null pointer is still returned to the
// caller.
QPushButton* Button(QWidget* aWindow, const char* aName)
{
    auto* button = aWindow->findChild<QPushButton*>(aName);
    EXPECT_NE(button, nullptr) << aName;
    return button;
}

// Answers the next file dialog with the files (several in one folder) or a folder.
void AnswerFileDialog(TDialogDriver& aDriver, const QStringList& aPaths)
{
    // The handler serves only the next QFileDialog. In directory mode the first path is typed into
    // the name box. Otherwise the dialog moves to the first file's folder and receives every name
    // quoted and space-joined, for example "a.gml" "b.gml", so all files must share that folder.
    aDriver.OnceFor<QFileDialog>([aPaths](QFileDialog* aDialog) {
        if (aDialog->fileMode() == QFileDialog::Directory) {
            aDialog->findChild<QLineEdit*>("fileNameEdit")->setText(aPaths[0]);
        } else {
            aDialog->setDirectory(QFileInfo(aPaths[0]).absolutePath());
            QStringList quoted;
            for (const QString& p : aPaths) quoted << '"' + QFileInfo(p).fileName() + '"';
            aDialog->findChild<QLineEdit*>("fileNameEdit")->setText(quoted.join(' '));
        }
        static_cast<QDialog*>(aDialog)->accept(); // QFileDialog::accept, which checks the answer
    });
}

// Types the password into the next password dialog and confirms it; keeps the dialog's caption.
void AnswerPassword(TDialogDriver& aDriver, const QString& aPassword, std::string* aCaption)
{
    // The module's dialog is matched by class name. The caption pointer is captured by value and
    // written when the dialog appears; the button labelled "ОК" confirms it.
    aDriver.Once([](QWidget* w) { return IsA(w, "Plankat::TQueryPasswordForm"); }, [=](QWidget* aDialog) {
        *aCaption = aDialog->windowTitle().toStdString();
        auto* edit = aDialog->findChild<QLineEdit*>();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        TypeText(edit, aPassword);
        for (auto* b : aDialog->findChildren<QPushButton*>())
            if (b->text() == "ОК") b->click();
    });
}

// Entries of a menu and its submenus: commands and separators.
int MenuEntries(QMenu* aMenu)
{
    int n = 0;
    // A submenu counts as its own entries, not as one entry. For example, two commands and a
    // submenu of three give 5.
    for (QAction* a : aMenu->actions()) n += a->menu() ? MenuEntries(a->menu()) : 1;
    return n;
}

// Every row's text of a tree, depth first.
void Rows(const QAbstractItemModel& aModel, const QModelIndex& aParent, QStringList& aRows)
{
    // Children are visited straight after their parent, so rows come out depth first.
    for (int i = 0; i < aModel.rowCount(aParent); ++i) {
        QModelIndex index = aModel.index(i, 0, aParent);
        aRows << index.data().toString();
        Rows(aModel, index, aRows);
    }
}

class HostWithModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A widget application must exist before any window is made.
        EnsureWidgetApplication();
        FDir = FreshTestFolder("zemis-host-module");
        FPath = (FDir / "demo.zdb").string();
        ASSERT_EQ(Zemis::RunDbCommand({"create", FPath}), 0);
        Host = Zemis::TZemisHost::Open(FPath);
    }
    void TearDown() override
    {
        // The window is destroyed before the host it was built with. Widgets whose deletion was
        // deferred are then destroyed before the folder holding the database is removed.
        Window.reset();
        Host.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(FDir);
    }

    // Stored objects of every layer of every map.
    int64_t ObjectCount()
    {
        int64_t n = 0;
        // Only the first area's maps are counted, and only vector maps, layer by layer.
        auto maps = Host->Application()->ActiveDb()->Areas()->Item(0)->Maps();
        for (int m = 0; m < maps->Count(); ++m)
            if (auto map = std::dynamic_pointer_cast<IZemisVectorMap>(maps->Item(m)))
                for (int l = 0; l < map->Layers()->Count(); ++l) n += Host->StoredObjectCount(map->Layers()->Item(l)->ID());
        return n;
    }
    QImage Shot()
    {
        // Pending events and drawing finish first, so the grabbed image shows the completed map.
        QApplication::processEvents();
        Window->Map()->WaitForDrawing();
        return Window->Map()->grab().toImage();
    }
    static int Differing(const QImage& a, const QImage& b)
    {
        // Both images are expected to be the same size; the loop follows a's dimensions.
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    // Pixels drawn over the white background.
    static int Ink(const QImage& anImage)
    {
        QImage white(anImage.size(), anImage.format());
        white.fill(Qt::white);
        return Differing(anImage, white);
    }
    // Imports the files through the panel's import dialog: added, the default transformation, run.
    void ImportThroughTheDialog(QWidget* aForm, const QStringList& aFiles, TDialogDriver& aDriver)
    {
        // The handlers are registered before the trigger below, which opens the dialog. Inside the
        // dialog, the file answer is queued before AddButton opens the file dialog.
        aDriver.Once([](QWidget* w) { return IsA(w, "Plankat::TImportForm"); }, [&](QWidget* aDialog) {
            AnswerFileDialog(aDriver, aFiles);
            Button(aDialog, "AddButton")->click();
            auto* list = aDialog->findChild<QTreeWidget*>("lvFiles");
            EXPECT_EQ(list->topLevelItemCount(), aFiles.size());
            Button(aDialog, "NextButton")->click();
            Button(aDialog, "NextButton")->click(); // "Импорт"
            Button(aDialog, "PrevButton")->click();
            // PrevButton returns to the file list, where column 2 holds each file's result.
            for (int i = 0; i < list->topLevelItemCount(); ++i) EXPECT_EQ(list->topLevelItem(i)->text(2), "Импортирован") << i;
            SaveScreenshot(*aDialog, "host_import");
            Button(aDialog, "CloseButton")->click();
        });
        // A run with problems shows its closing window: closed, and the test fails.
        aDriver.Once([](QWidget* w) { return IsA(w, "Plankat::TFinallyMessageForm"); }, [](QWidget* aWindow) {
            ADD_FAILURE() << "the import reported problems";
            aWindow->close();
        });
        // Cleared so the check below sees only this import's messages, each written as
        // caption|text.
        aDriver.Messages.clear();
        aForm->findChild<QAction*>("ImportToolButton")->trigger();
        EXPECT_EQ(aDriver.Messages, std::vector<std::string>{"Планкат|Импорт завершен"});
    }

    fs::path FDir;
    std::string FPath;
    std::shared_ptr<Zemis::TZemisHost> Host;
    std::unique_ptr<Zemis::TMainWindow> Window;
};

} // namespace

TEST_F(HostWithModule, PanelBuildImportFilterStatusSearchExportReimport)
{
    const std::string library = std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/lib/libplankat.so";
    const fs::path samples = fs::path(std::getenv("PLANKAT_SOURCE_DIR")) / "data" / "samples";
    // The library is registered before the manager is created and the window is built around it.
    ASSERT_EQ(Zemis::RunAddonCommand({"register", library}), 0);
    auto manager = Zemis::NewAddOnManager(Host, FPath);
    Window = std::make_unique<Zemis::TMainWindow>(Host, manager.Get());

    Zemis::TAddOnRunOptions options;
    IVxAddOn* addOn = nullptr;
    // The module's pointer is kept for the direct ExecuteMacro call below, and its macros are
    // added to the window's menus.
    options.Started = [&](IVxAddOn* anAddOn, IVxMacroAttrsList* aMacros) {
        addOn = anAddOn;
        Window->AddMacros(anAddOn, aMacros);
    };
    // Every check runs while the module is loaded. An ASSERT in this lambda ends only the lambda.
    options.WhileLoaded = [&]() {
        Window->resize(1280, 800);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        auto app = Host->Application();

        // The panel is docked with the module's form; the menu holds the module's 7 macros.
        QDockWidget* dock = nullptr;
        // The panel is found by its title; if several docks share it, the last one wins.
        for (auto* d : Window->findChildren<QDockWidget*>())
            if (d->windowTitle() == "Планкат") dock = d;
        ASSERT_NE(dock, nullptr);
        QWidget* form = dock->findChild<QWidget*>("ClassifierTaskForm");
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(IsA(form, "Plankat::TClassifierTaskForm"));
        EXPECT_TRUE(form->isVisible());
        QMenu* menu = nullptr;
        for (QAction* a : Window->menuBar()->actions())
            if (a->text() == "Классификатор") menu = a->menu();
        ASSERT_NE(menu, nullptr);
        // The count of 7 includes separators and the entries of submenus.
        EXPECT_EQ(MenuEntries(menu), 7);

        // The build from the menu: the password asked, the closing message answered.
        TDialogDriver driver;
        std::string passwordCaption;
        // The answer is queued before the trigger, because the dialog appears during it.
        AnswerPassword(driver, "plankat-build", &passwordCaption);
        QAction* build = Window->findChild<QAction*>("TamrelBuildDbClassifier");
        ASSERT_NE(build, nullptr);
        build->trigger();
        EXPECT_EQ(passwordCaption, "Построение/обновление классификатора Земис");
        ASSERT_EQ(driver.Messages.size(), 1u);
        // Only the caption of the build's closing message is fixed; its text is not.
        EXPECT_EQ(driver.Messages[0].rfind("Сообщение|", 0), 0u) << driver.Messages[0];
        // The build creates maps but stores no objects.
        EXPECT_GT(app->ActiveDb()->Areas()->Item(0)->Maps()->Count(), 0);
        EXPECT_EQ(ObjectCount(), 0);
        // The symbol images, as the maintenance command (not in the menu) loads them.
        AnswerPassword(driver, "plankat-maintenance", &passwordCaption);
        Window->Map()->HoldDrawing();
        // Drawing is held for the whole macro run and released afterwards.
        EXPECT_EQ(addOn->ExecuteMacro(6, nullptr), S_OK);
        Window->Map()->ReleaseDrawing();
        EXPECT_EQ(passwordCaption, "Загрузка изображений для символьных методов");
        ASSERT_EQ(driver.Messages.size(), 2u);
        EXPECT_EQ(driver.Messages[1], "Сообщение|Загружены изображения для символьных методов");
        auto* legend = Window->findChild<QDockWidget*>("ZemisLegend")->findChild<QTreeWidget*>();
        EXPECT_GT(legend->topLevelItemCount(), 5) << "the built maps in the legend";

        // The sample documents through the import dialog.
        QStringList files;
        for (const auto& entry : fs::directory_iterator(samples))
            if (entry.path().extension() == ".gml") files << QString::fromStdString(entry.path().string());
        // The list is sorted so the files are added in a fixed order.
        files.sort();
        ImportThroughTheDialog(form, files, driver);
        const int64_t imported = ObjectCount();
        EXPECT_GT(imported, 20);
        // Every "Показать всё" action is triggered before the map is compared.
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text() == "Показать всё") a->trigger();

        // The filter box narrows the tree.
        auto* tree = form->findChild<QTreeView*>("ClassifierTree");
        QStringList all, filtered;
        Rows(*tree->model(), {}, all);
        TypeText(form->findChild<QLineEdit*>("FilterEdit"), "образовательная");
        // The filter may apply later, so the rows are read again until the tree has shrunk.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            filtered.clear();
            Rows(*tree->model(), {}, filtered);
            return filtered.size() < all.size();
        }));
        EXPECT_FALSE(filtered.filter("образовательная", Qt::CaseInsensitive).isEmpty()) << filtered.join(" | ").toStdString();
        Shot();
        SaveScreenshot(*Window, "host_filtered");
        form->findChild<QLineEdit*>("FilterEdit")->clear();

        // Existing objects hidden: their pixels go; shown again, the map is as before.
        const QImage before = Shot();
        SaveScreenshot(*Window, "host_panel_map");
        QAction* existing = form->findChild<QAction*>("ExistingStatusToolButton");
        // Existing objects start shown. The first trigger hides them and the second shows them
        // again.
        ASSERT_TRUE(existing->isChecked());
        existing->trigger();
        const QImage hidden = Shot();
        EXPECT_GT(Differing(before, hidden), 100);
        // Hiding must remove ink, not just change colours: more than 100 fewer non-white pixels.
        EXPECT_LT(Ink(hidden), Ink(before) - 100) << "objects gone, nothing drawn instead";
        SaveScreenshot(*Window, "host_existing_hidden");
        existing->trigger();
        EXPECT_EQ(Differing(before, Shot()), 0);

        // Search by a GLOBALID typed in lower case: selected and framed.
        std::ifstream in(samples / "Education.gml");
        std::stringstream text;
        text << in.rdbuf();
        // Only the first GLOBALID in the file is used. It is lowercased to check that the search
        // ignores letter case.
        auto match = QRegularExpression("<GLOBALID>\\s*([0-9A-F-]{36})\\s*</GLOBALID>").match(QString::fromStdString(text.str()));
        ASSERT_TRUE(match.hasMatch());
        const QString globalId = match.captured(1).toLower();
        driver.Once([](QWidget* w) { return IsA(w, "Plankat::TSearchObjectForm"); }, [&](QWidget* aDialog) {
            TypeText(aDialog->findChild<QLineEdit*>("GlobalIdEdit"), globalId);
            Button(aDialog, "SearchButton")->click();
        });
        form->findChild<QAction*>("SearchObjectToolButton")->trigger();
        // On failure the last dialog message tells why nothing was selected.
        ASSERT_EQ(app->Selection()->Count(), 1) << driver.Messages.back();
        const std::string found = app->Selection()->IDs(0);
        auto object = app->ActiveDb()->MapObjects()->GetObject(found);
        const auto view = Window->Map()->ViewRect();
        EXPECT_TRUE(object->X1() >= view.X1 && object->X2() <= view.X2 && object->Y1() >= view.Y1 && object->Y2() <= view.Y2);
        // pixel is the map size of one screen pixel, so the centre may be off by at most two
        // pixels.
        const double pixel = 1 / Window->Map()->Scale();
        EXPECT_NEAR((view.X1 + view.X2) / 2, (object->X1() + object->X2()) / 2, 2 * pixel) << "centred";
        EXPECT_NEAR((view.Y1 + view.Y2) / 2, (object->Y1() + object->Y2()) / 2, 2 * pixel);
        Shot();
        SaveScreenshot(*Window, "host_found");

        // The object window and the explorer window of its layer.
        auto shownWindow = [&](const char* aName, const std::string& anId, const std::string& aShot) {
            auto beforeOpen = QApplication::topLevelWidgets();
            app->OpenWindow(aName, TZemisVariant(anId));
            QWidget* opened = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!beforeOpen.contains(w) && w->isVisible()) opened = w;
            ASSERT_NE(opened, nullptr) << aName;
            SaveScreenshot(*opened, aShot);
            opened->close();
        };
        shownWindow("MapObjectWindow", found, "host_object_window");
        shownWindow("ExplorerWindow", object->LayerID(), "host_explorer_window");

        // Everything exported through the wizard and imported again: the same objects, updated.
        const fs::path exported = FDir / "export";
        fs::create_directories(exported);
        driver.Once([](QWidget* w) { return IsA(w, "Plankat::TExportForm"); }, [&](QWidget* aDialog) {
            Button(aDialog, "SelectAllButton")->click();
            Button(aDialog, "NextButton")->click();
            // The folder answer is queued before the second NextButton click.
            AnswerFileDialog(driver, {QString::fromStdString(exported.string())});
            Button(aDialog, "NextButton")->click(); // "Экспорт"
            EXPECT_EQ(Button(aDialog, "NextButton")->text(), "Завершен");
            SaveScreenshot(*aDialog, "host_export");
            Button(aDialog, "CloseButton")->click();
        });
        form->findChild<QAction*>("ExportToolButton")->trigger();
        QStringList written;
        // The files are searched recursively, so files written in subfolders are found too.
        for (const auto& entry : fs::recursive_directory_iterator(exported))
            if (entry.path().extension() == ".gml") written << QString::fromStdString(entry.path().string());
        ASSERT_FALSE(written.isEmpty());
        ImportThroughTheDialog(form, written, driver);
        // Reimporting the export updates the stored objects, so the count is unchanged.
        EXPECT_EQ(ObjectCount(), imported);
        for (const std::string& m : driver.Messages) EXPECT_EQ(m.find("Ошибка"), std::string::npos) << m;
        // The streamed message, including front(), is evaluated only when the expectation fails,
        // that is, when the list is not empty.
        EXPECT_TRUE(Host->WindowState().ModifierErrors.empty()) << Host->WindowState().ModifierErrors.front();
        EXPECT_TRUE(manager->ReportedErrors().empty()) << manager->ReportedErrors().front().Message;
    };
    std::ostringstream log;
    // RunAddOns loads the module, calls Started and then WhileLoaded, and must return 0. The log
    // is shown if it does not.
    EXPECT_EQ(Zemis::RunAddOns(Plankat::TRegistry(), manager.Get(), options, log), 0) << log.str();
}
