// The import dialog driven as a user would: adding and removing files, the transformation texts, a
// run with its journals, a stop between files and the kept size and column widths; and the window
// that ends an import with problems.
#include "ui/WizardTestBase.h"

#include "plankat/classifier/MetaClasses.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/ui/FinallyMessageForm.h"
#include "plankat/ui/ImportForm.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Plankat;
using namespace PlankatUiTest;

namespace {

// Fixture for the import dialog. FShowFinalMessage is replaced with a recorder, so the closing
// message and the journal path end up in FFinalMessage and FFinalLog for the assertions. The form
// is destroyed before the base TearDown.
class ImportFormTest : public TWizardTest {
protected:
    void SetUp() override
    {
        TWizardTest::SetUp();
        FForm = std::make_unique<TImportForm>();
        FForm->Init(FHelper, *FStorage->FClassifier);
        FForm->FShowFinalMessage = [this](QWidget*, const std::string& aMessage, const std::string& aPath) {
            FFinalMessage = aMessage;
            FFinalLog = aPath;
        };
    }
    void TearDown() override
    {
        FForm.reset();
        TWizardTest::TearDown();
    }
    // The file list's column 0 holds the row number, column 1 the path and column 2 the per-file
    // status, as the tests read them.
    QTreeWidget* Files() { return Child<QTreeWidget>(*FForm, "lvFiles"); }
    // Collects the texts of one column over the top-level items in row order.
    QStringList Column(int aColumn)
    {
        QStringList texts;
        for (int i = 0; i < Files()->topLevelItemCount(); ++i)
            texts << Files()->topLevelItem(i)->text(aColumn);
        return texts;
    }
    // FFilesAnswer is set before AddButton is clicked, so it is the list of files the add step
    // receives.
    void AddFiles(const std::vector<std::string>& aFiles)
    {
        FFilesAnswer = aFiles;
        Click(*FForm, "AddButton");
    }
    // A copy of a sample under another name.
    std::string Copy(const std::string& aSample, const std::string& aName)
    {
        // copy_file throws by default when the target already exists, so each name can be used
        // only once per test.
        const auto path = FFiles.Dir() / aName;
        std::filesystem::copy_file(SamplePath(aSample), path);
        return path.string();
    }
    size_t ObjectCount()
    {
        // Counts map objects in every layer of every section that has a non-empty link id, by
        // stepping each layer query to Eof. Layers without a link are skipped.
        size_t count = 0;
        for (const auto& section : Classes().FClassses)
            for (const auto& layer : section->FSubClasses)
                if (layer->FZemisLink && !layer->FZemisLink->FId.empty())
                    for (auto q = FHelper.ActiveDb()->MapObjects()->QueryByLayers({layer->FZemisLink->FId}); !q->Eof(); q->MoveNext())
                        ++count;
        return count;
    }

    std::unique_ptr<TImportForm> FForm;
    std::string FFinalMessage, FFinalLog;
};

TEST_F(ImportFormTest, FilesAreAddedByExtensionInAnyCaseAndRemovedWithoutRenumbering)
{
    FForm->show();
    // Next stays disabled while the list is empty.
    EXPECT_FALSE(Child<QWidget>(*FForm, "NextButton")->isEnabled());
    // Only ".gml" files are taken, whatever the case of the extension, so "b.xml" is skipped and
    // the other three are numbered 1 to 3.
    AddFiles({"/data/a.GML", "/data/b.xml", "/data/c.gml", "/data/d.gml"});
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(1), (QStringList{"/data/a.GML", "/data/c.gml", "/data/d.gml"}));
    EXPECT_TRUE(Child<QWidget>(*FForm, "NextButton")->isEnabled());
    SaveScreenshot(*FForm, "import_files");

    // The Delete key removes the selection and selects the row now at its first position.
    Files()->topLevelItem(1)->setSelected(true);
    Files()->setFocus();
    QTest::keyClick(Files(), Qt::Key_Delete);
    EXPECT_EQ(Column(0), (QStringList{"1", "3"}));
    EXPECT_EQ(Files()->selectedItems().value(0), Files()->topLevelItem(1));
    // RemoveButton removes that selected row ("3"), leaving "1".
    Click(*FForm, "RemoveButton");
    EXPECT_EQ(Column(0), QStringList{"1"});
    Files()->topLevelItem(0)->setSelected(true);
    Click(*FForm, "RemoveButton");
    // Removing the last file disables Next again.
    EXPECT_FALSE(Child<QWidget>(*FForm, "NextButton")->isEnabled());
}

TEST_F(ImportFormTest, TransformationTextsFollowTheSourceSystem)
{
    FForm->show();
    AddFiles({"/data/a.gml"});
    Click(*FForm, "NextButton");
    EXPECT_EQ(Text(*FForm, "NextButton"), "Импорт");
    Child<QComboBox>(*FForm, "TransformationTypeComboBox")->setCurrentIndex(1);
    EXPECT_TRUE(Memo(*FForm).startsWith("Параметры исходной СК, совпадают с параметрами СК базы данных, данные будут "
                                        "импортированы без трансформации.\n\nИсходная система координат:\n"));
    // An EPSG source definition makes the memo switch to the text for an import with
    // transformation.
    FCsAnswer.Caption = "WGS 84 / UTM zone 37N";
    FCsAnswer.Format = "EPSG";
    FCsAnswer.Parameters = "32637";
    Click(*FForm, "CsEditButton");
    EXPECT_TRUE(Memo(*FForm).startsWith("Данные будут импортированы с трансформацией по следующими параметрам:\n\n"
                                        "Исходная система координат:\n"));
    SaveScreenshot(*FForm, "import_transform");
    // An empty definition is expected to produce the text for an undefined source.
    FCsAnswer = TCoordinateReferenceDef{};
    Click(*FForm, "CsEditButton");
    EXPECT_EQ(Memo(*FForm), "Исходная система координат не определена, данные будут импортированы без трансформации");
    Click(*FForm, "PrevButton");
    EXPECT_EQ(Text(*FForm, "NextButton"), "Далее >");
}

TEST_F(ImportFormTest, ARunImportsEveryFileAndShowsTheJournalOfProblems)
{
    // A Street member with an empty CLASSID, which the journal is expected to report as an object
    // without ClassId.
    const std::string broken = FFiles.Write("broken.gml", GmlTest::Collection(GmlTest::Member("Street", "<CLASSID></CLASSID>")));
    FForm->show();
    AddFiles({SamplePath("Health"), broken, SamplePath("Street")});
    Click(*FForm, "NextButton");
    bool shot = false;
    // Queued before the run starts, this check fires during the run: both navigation buttons are
    // disabled and the progress bar is at least 1.
    QTimer::singleShot(0, FForm.get(), [&] {
        EXPECT_FALSE(Child<QWidget>(*FForm, "NextButton")->isEnabled());
        EXPECT_FALSE(Child<QWidget>(*FForm, "PrevButton")->isEnabled());
        EXPECT_GE(Child<QProgressBar>(*FForm, "ProgressBar")->value(), 1);
        SaveScreenshot(*FForm, "import_progress");
        shot = true;
    });
    Click(*FForm, "NextButton");
    EXPECT_TRUE(shot);
    // The expected total is 11 objects from Health plus 16 from Street. The broken file adds none.
    EXPECT_EQ(ObjectCount(), 11u + 16u);
    EXPECT_EQ(Column(2), (QStringList{"Импортирован", "Замечаний: 1", "Импортирован"}));
    // The message lines are joined with "\r\n" and end with the recorded journal path.
    EXPECT_EQ(FFinalMessage, "Импорт завершен\r\nПри импорте возникли ошибки или замечания.\r\nЖурнал ошибок сохранен в файле:\r\n" + FFinalLog);
    const auto journals = FFiles.Dir() / "data" / "ImportGml";
    EXPECT_EQ(std::filesystem::path(FFinalLog).parent_path(), journals);
    std::ifstream errors(FFinalLog);
    std::string text((std::istreambuf_iterator<char>(errors)), {});
    // The journal is expected to hold a line with the file path, a tab and the message for the
    // empty ClassId.
    EXPECT_NE(text.find(broken + "\tУ объекта \"\" не задан ClassId. Объект не импортирован"), std::string::npos) << text;
    // After the run the progress bar is reset to 0 and Next is enabled again.
    EXPECT_EQ(Child<QProgressBar>(*FForm, "ProgressBar")->value(), 0);
    EXPECT_TRUE(Child<QWidget>(*FForm, "NextButton")->isEnabled());

    // Without problems the run ends with a plain message; an existing object is updated, not doubled.
    FForm->FShowFinalMessage = nullptr;
    Click(*FForm, "PrevButton");
    Files()->selectAll();
    Click(*FForm, "RemoveButton");
    AddFiles({SamplePath("Health")});
    Click(*FForm, "NextButton");
    Click(*FForm, "NextButton");
    EXPECT_EQ(FInformed, QStringList{"Импорт завершен"});
    // Importing Health again leaves the count at 27, so existing objects are updated rather than
    // added twice.
    EXPECT_EQ(ObjectCount(), 11u + 16u);
}

TEST_F(ImportFormTest, CloseDuringARunStopsItAfterTheCurrentFile)
{
    FForm->show();
    AddFiles({SamplePath("Health"), SamplePath("Street"), SamplePath("Road")});
    Click(*FForm, "NextButton");
    // The close click is queued to fire during the run. The test expects only the first file to be
    // finished, a stop error, and the dialog still visible with Processed false.
    QTimer::singleShot(0, FForm.get(), [&] { Click(*FForm, "CloseButton"); });
    Click(*FForm, "NextButton");
    EXPECT_EQ(FErrors, QStringList{"Процесс остановлен"});
    EXPECT_EQ(Column(2), (QStringList{"Импортирован", "", ""}));
    EXPECT_EQ(ObjectCount(), 11u);
    EXPECT_TRUE(FForm->isVisible()) << "a stop request does not close the dialog";
    EXPECT_FALSE(FForm->Processed());
}

TEST_F(ImportFormTest, SizeAndColumnWidthsAreKeptBetweenShowings)
{
    FForm->show();
    // The default size is 600x600 and the path column starts at 300.
    EXPECT_EQ(FForm->size(), QSize(600, 600)) << "the stored default is below the least size";
    EXPECT_EQ(Files()->header()->sectionSize(0), 30);
    EXPECT_EQ(Files()->header()->sectionSize(1), 300);
    FForm->resize(720, 640);
    Files()->header()->resizeSection(1, 410);
    Click(*FForm, "CloseButton");
    EXPECT_FALSE(FForm->isVisible());
    auto profile = FHelper.App()->UserProfile();
    // Closing is expected to store the path column width of 410 in the profile. A new form then
    // restores both the size and that width.
    EXPECT_EQ(profile->Get(1, "", "ImportGml.PathColumnWidth", ""), "410");

    TImportForm again;
    again.Init(FHelper, *FStorage->FClassifier);
    again.show();
    EXPECT_EQ(again.size(), QSize(720, 640));
    EXPECT_EQ(Child<QTreeWidget>(again, "lvFiles")->header()->sectionSize(1), 410);
    again.close();

    // A place off every screen brings the dialog back onto the screen.
    profile->Put(1, "", "ImportGml.ImportFormLeft", "-9000");
    TImportForm lost;
    lost.Init(FHelper, *FStorage->FClassifier);
    lost.show();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableVirtualGeometry().intersects(lost.geometry()));
}

TEST_F(ImportFormTest, TheEntryShowsTheDialogModallyUntilItIsClosed)
{
    bool shown = false;
    // Fires inside the modal loop of ExecuteImportForm, checks the dialog's title, and closes it
    // so the entry returns.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shown = modal->windowTitle() == "Импорт GML файлов";
        Click(*modal, "CloseButton");
    });
    ExecuteImportForm(nullptr, FHelper, *FStorage->FClassifier);
    EXPECT_TRUE(shown);
}

TEST(FinallyMessageForm, ShowsTheMessageAndOpensTheJournal)
{
    // This test has no fixture, so it sets up the widget application itself and replaces OpenFile
    // with a recorder.
    EnsureWidgetApplication();
    std::vector<std::string> opened;
    UserQuestions().OpenFile = [&](const std::string& aPath) { opened.push_back(aPath); };
    TFinallyMessageForm form;
    // The window title is expected to be the message's first line. Three "\n" in the memo means
    // four lines of message text.
    form.Init("Импорт завершен\r\nПри импорте возникли ошибки или замечания.\r\nЖурнал ошибок сохранен в файле:\r\n"
              "/home/user/.local/share/ImportGml/ImportGMLErrorsLog_13_12_2026 06_30_00.txt",
              "/home/user/.local/share/ImportGml/ImportGMLErrorsLog_13_12_2026 06_30_00.txt");
    EXPECT_EQ(form.windowTitle(), "Импорт завершен");
    EXPECT_EQ(form.findChild<QPlainTextEdit*>("MessageMemo")->toPlainText().count('\n'), 3);
    // The log button is expected to pass exactly the given journal path to OpenFile.
    form.findChild<QAbstractButton*>("LogButton")->click();
    EXPECT_EQ(opened, std::vector<std::string>{"/home/user/.local/share/ImportGml/ImportGMLErrorsLog_13_12_2026 06_30_00.txt"});
    SaveScreenshot(form, "finally_message");
    form.findChild<QAbstractButton*>("CloseButton")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Restores the user question hooks replaced at the start of the test.
    ResetUserQuestions();
}

} // namespace
