// The status-styles window over a host database with the default classifier built into it, and
// command 7 of the add-on that opens it.
#include "plankat/addon/PlankatAddon.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/ui/LongOperationForm.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/QueryPasswordForm.h"
#include "plankat/ui/SaveStyleStatusForm.h"
#include "plankat/ui/VerificationForm.h"
#include "ui/ModalDriver.h"
#include "ui/HostDbFixture.h"
#include "ui/UiFixture.h"
#include "zemis/addons/AddOnManager.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Plankat;
using namespace PlankatUiTest;

namespace {

// Message that the save and remove buttons show until an analysis has been made.
const char* const cNotAnalysed = "Планкат|Не произведен анализ и проверка на ошибки, нажмите кнопку \"Сформировать\"";

// Fixture with a host database, and with the user's data folder redirected into the test's folder.
class StatusStylesDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The XDG_DATA_HOME set next makes the user's data folder Db.Dir()/data, which is where
        // the save dialog proposes to save.
        EnsureWidgetApplication();
        ::setenv("XDG_DATA_HOME", (Db.Dir() / "data").c_str(), 1);
    }
    // Removes the redirection, so later tests use the normal data folder.
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // Creates a shown window that deletes itself when closed; callers hold it in a QPointer, which
    // becomes null on deletion. The module's symbol list is given as Db.Dir()/СТИЛИ_ПЛАНКАТ.xml.
    TSaveStyleStatusForm* NewForm()
    {
        auto* form = new TSaveStyleStatusForm(nullptr, Db.Helper(), Db.Storage().FClassifier, Db.Storage().FClassifierStyles,
                                              (Db.Dir() / "СТИЛИ_ПЛАНКАТ.xml").string());
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return form;
    }

    THostDb Db;
};

// Returns the first visible status-styles window, or nullptr.
TSaveStyleStatusForm* OpenStatusStylesForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TSaveStyleStatusForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

} // namespace

// Save and remove each refuse before any analysis, and save opens no file dialog.
TEST_F(StatusStylesDialog, ButtonsNeedTheAnalysisFirst)
{
    QPointer<TSaveStyleStatusForm> form = NewForm();
    EXPECT_EQ(ToUtf8(form->windowTitle()), "Сохранение стилей статуса");
    TDialogDriver driver;
    bool fileDialog = false;
    // Registered only to detect an unwanted file dialog; if one opens, it is rejected.
    driver.OnceFor<QFileDialog>([&](QFileDialog* aDialog) {
        fileDialog = true;
        aDialog->reject();
    });
    form->SaveButton()->click();
    form->RemoveButton()->click();
    EXPECT_EQ(driver.Messages, (std::vector<std::string>{cNotAnalysed, cNotAnalysed}));
    EXPECT_FALSE(fileDialog);
    form->close();
}

TEST_F(StatusStylesDialog, AnalyseListsFindingsSavesAndRefusesToStripErrors)
{
    QPointer<TSaveStyleStatusForm> form = NewForm();
    TDialogDriver driver;
    form->AnalyseButton()->click();
    const TStatusStylesAnalysis& analysis = form->Analysis();
    ASSERT_TRUE(analysis.Done());
    ASSERT_EQ(driver.Messages.size(), 1u);
    // The message gives the style, error and warning counts taken from the analysis itself.
    EXPECT_EQ(driver.Messages[0], "Планкат|Произведена проверка, сформирован список стилей.\nСтилей: " +
                                      std::to_string(analysis.StylesCount()) + "\nОшибок: " +
                                      std::to_string(analysis.ErrorCount()) + "\nПредупреждений: " +
                                      std::to_string(analysis.WarningCount()));

    // One row per finding: id, style, type word, message.
    QTreeWidget* list = form->ReportList();
    ASSERT_EQ(list->topLevelItemCount(), analysis.ErrorCount() + analysis.WarningCount());
    ASSERT_GT(list->topLevelItemCount(), 0);
    // The first row must match the first log entry of the first finding.
    const TStyleErrors& first = analysis.Findings().front();
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(ToUtf8(row->text(0)), first.FStyleId);
    EXPECT_EQ(ToUtf8(row->text(1)), first.FStyleName);
    EXPECT_EQ(ToUtf8(row->text(2)), StyleErrorTypeWord(first.FLog[0].Type));
    EXPECT_EQ(ToUtf8(row->text(3)), first.FLog[0].Message);
    SaveScreenshot(*form, "status_styles");

    // The selected row's message in the status bar and, by "Копировать строку", on the clipboard.
    list->setCurrentItem(row);
    EXPECT_EQ(form->StatusBar()->currentMessage(), row->text(3));
    EXPECT_EQ(ToUtf8(form->CopyRowAction()->text()), "Копировать строку");
    form->CopyRowAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row->text(3));
    form->CopyLogButton()->click();
    // The log button copies the whole analysis log rather than a single row.
    EXPECT_EQ(ToUtf8(QGuiApplication::clipboard()->text()), analysis.LogText());

    // A row with an id opens the host's explorer on it.
    emit list->itemDoubleClicked(row, 0);
    auto& windows = Db.Host().WindowState().OpenedWindows;
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.back().Name, "ExplorerWindow");

    // "Сохранить ...": the proposed name, then a file of the test's folder.
    const std::filesystem::path saved = Db.Dir() / "saved.xml";
    std::string proposed;
    std::string proposedFolder;
    driver.OnceFor<QFileDialog>([&](QFileDialog* aDialog) {
        // The name field is found by its object name "fileNameEdit". The proposed name and folder
        // are read before the test's path is typed in.
        proposed = ToUtf8(aDialog->findChild<QLineEdit*>("fileNameEdit")->text());
        proposedFolder = ToUtf8(aDialog->directory().absolutePath());
        aDialog->findChild<QLineEdit*>("fileNameEdit")->setText(ToQString(saved.string()));
        // accept is invoked by name, so the dialog closes as if the user had confirmed.
        QMetaObject::invokeMethod(aDialog, "accept");
    });
    form->SaveButton()->click();
    EXPECT_EQ(proposed, "СТИЛИ_ПЛАНКАТ.xml");
    // In the user's data folder, not beside the module's symbol list of the same name.
    EXPECT_EQ(std::filesystem::path(proposedFolder), Db.Dir() / "data" / "Plankat");
    EXPECT_TRUE(std::filesystem::exists(saved)) << proposed;
    // Saving adds no message, so the count is still the one from the analysis.
    EXPECT_EQ(driver.Messages.size(), 1u) << driver.Messages.back();

    // Stripping the status painters is refused while the analysis lists errors.
    form->RemoveButton()->click();
    ASSERT_EQ(driver.Messages.size(), 2u);
    // Which message comes depends on whether the analysis found errors in this database.
    if (analysis.ErrorCount() > 0)
        EXPECT_EQ(driver.Messages[1], "Планкат|Статусные стили содержат ошибки, для продолжения исправьте их");
    else
        EXPECT_EQ(driver.Messages[1], "Планкат|Удалены вспомогательные стили статусов");
    form->close();
}

// The module's own symbol list is not overwritten even when the user picks it explicitly, and the
// proposed default goes to another folder.
TEST_F(StatusStylesDialog, SavingNeverOverwritesTheModulesFiles)
{
    // The module's symbol list beside the "module" (the test's folder given to the window).
    const std::filesystem::path symbols = Db.Dir() / "СТИЛИ_ПЛАНКАТ.xml";
    const std::string symbolList = "<?xml version=\"1.0\"?><СИМВОЛЫ><Подраздел/></СИМВОЛЫ>";
    auto readSymbols = [&] {
        std::ifstream in(symbols, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The symbol list is written before the window opens, so the later reads compare against
    // exactly these bytes.
    std::ofstream(symbols, std::ios::binary) << symbolList;

    QPointer<TSaveStyleStatusForm> form = NewForm();
    TDialogDriver driver;
    form->AnalyseButton()->click();
    // Picked by the user and the overwrite confirmed: refused all the same.
    driver.OnceFor<QFileDialog>([&](QFileDialog* aDialog) {
        aDialog->findChild<QLineEdit*>("fileNameEdit")->setText(ToQString(symbols.string()));
        QMetaObject::invokeMethod(aDialog, "accept");
    });
    form->SaveButton()->click();
    EXPECT_EQ(driver.Messages.back(), "Планкат|Файл \"" + symbols.string() +
                                          "\" находится в папке модуля и не может быть перезаписан. "
                                          "Сохраните стили статуса в другую папку");
    // The file's content is unchanged, byte for byte.
    EXPECT_EQ(readSymbols(), symbolList);

    // Accepted as proposed: saved in the user's data folder.
    driver.OnceFor<QFileDialog>([&](QFileDialog* aDialog) { QMetaObject::invokeMethod(aDialog, "accept"); });
    form->SaveButton()->click();
    // With no name typed, the accepted default lands in data/Plankat under the redirected folder,
    // and the symbol list is still untouched.
    EXPECT_TRUE(std::filesystem::exists(Db.Dir() / "data" / "Plankat" / "СТИЛИ_ПЛАНКАТ.xml"));
    EXPECT_EQ(readSymbols(), symbolList);
    form->close();
}

// Command 7 asks for the maintenance password once per window and reuses a window that is already
// open. Uninitialize frees any open windows.
TEST_F(StatusStylesDialog, CommandSevenAsksOnceBringsTheWindowForwardAndStoppingFreesIt)
{
    TPlankatAddon addon;
    auto manager = TVxPtr<Zemis::TAddOnManager>::Attach(Zemis::TAddOnManager::New(Db.Host().Application(), nullptr, ""));
    addon.Initialize(manager.Get());
    addon.AdminPassword().SetPassword(TAdminPasswordKind::apkMaintenance, "Пароль-7");

    int asked = 0;
    TDialogDriver driver;
    // Queues one answer for the next password dialog and counts how many dialogs asked.
    auto answer = [&](const char* aPassword) {
        driver.Once([](QWidget* w) { return qobject_cast<TQueryPasswordForm*>(w) != nullptr; },
                    [&asked, aPassword](QWidget* w) {
                        auto* form = qobject_cast<TQueryPasswordForm*>(w);
                        ++asked;
                        TypeText(form->PasswordEdit(), ToQString(aPassword));
                        form->OkButton()->click();
                    });
    };
    answer("неверный");
    // A wrong password throws and opens no window.
    EXPECT_THROW(addon.ExecuteMacro(7, ""), EPlankatAddonException);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(OpenStatusStylesForm(), nullptr);

    answer("Пароль-7");
    addon.ExecuteMacro(7, "");
    EXPECT_EQ(asked, 2);
    TSaveStyleStatusForm* form = OpenStatusStylesForm();
    ASSERT_NE(form, nullptr);
    // While a window is open, the command asks nothing and keeps the same window.
    addon.ExecuteMacro(7, ""); // no second question, the same window
    QApplication::processEvents();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(OpenStatusStylesForm(), form);

    // Closed by the user, it is asked for again; the add-on frees an open one when it stops.
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenStatusStylesForm(), nullptr);
    answer("Пароль-7");
    addon.ExecuteMacro(7, "");
    EXPECT_EQ(asked, 3);
    QPointer<TSaveStyleStatusForm> again = OpenStatusStylesForm();
    ASSERT_FALSE(again.isNull());
    // Stopping frees the module's open windows, whose code goes with the module.
    TObjectVerificationProcessor processor(&addon.APIHelper());
    ExecuteVerificationDialog(nullptr, addon.APIHelper(), processor);
    QPointer<TVerificationForm> check = OpenVerificationForm();
    ASSERT_FALSE(check.isNull());
    addon.Uninitialize();
    // Both QPointers are null, so both windows were deleted.
    EXPECT_TRUE(again.isNull());
    EXPECT_TRUE(check.isNull());
}

// Command 3 asks for the build password and shows a waiting window without a stop button while the
// build runs.
TEST_F(StatusStylesDialog, CommandThreeShowsTheWaitingWindowDuringTheBuild)
{
    TPlankatAddon addon;
    auto manager = TVxPtr<Zemis::TAddOnManager>::Attach(Zemis::TAddOnManager::New(Db.Host().Application(), nullptr, ""));
    addon.Initialize(manager.Get());
    addon.AdminPassword().SetPassword(TAdminPasswordKind::apkBuild, "Пароль-3");
    TDialogDriver driver;
    driver.OnceFor<TQueryPasswordForm>([](TQueryPasswordForm* aForm) {
        TypeText(aForm->PasswordEdit(), ToQString("Пароль-3"));
        aForm->OkButton()->click();
    });

    // What the waiting window showed each time it was painted: its caption and whether it offered a stop.
    struct TShown : QObject {
        std::vector<std::pair<std::string, bool>> Windows;
        // Records the caption and the stop button's visibility relative to the form itself.
        // Returns false so that painting continues.
        bool eventFilter(QObject* anObject, QEvent* anEvent) override
        {
            if (auto* form = qobject_cast<TLongOperationForm*>(anObject); form && anEvent->type() == QEvent::Paint)
                Windows.emplace_back(ToUtf8(form->OperationName()->text()), form->TerminateButton()->isVisibleTo(form));
            return false;
        }
    } shown;
    // The filter is installed on the application, so it sees the paint events of every widget
    // while the command runs.
    qApp->installEventFilter(&shown);
    addon.ExecuteMacro(3, "");
    qApp->removeEventFilter(&shown);
    // Pending events run here, so a window closed at the end of the build is gone before the
    // check.
    QApplication::processEvents();

    ASSERT_FALSE(shown.Windows.empty());
    // The last painted state shows the build caption and no stop button.
    EXPECT_EQ(shown.Windows.back().first, "Построение классификатора Земис по Планкат");
    EXPECT_FALSE(shown.Windows.back().second);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TLongOperationForm*>(w) && w->isVisible()) << "the window stays after the build";
    ASSERT_FALSE(manager->ShownMessages().empty());
    // The build ends with the manager's confirmation message.
    EXPECT_EQ(manager->ShownMessages().back(), "Классификатор Земис обновлен в соотвествии с классификатором Планкат");
    addon.Uninitialize();
}
