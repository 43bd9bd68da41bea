// The export wizard driven as a user would over a database holding the sample objects: the pages,
// the coordinate-system texts, the folder question, the files of a run and the saved affine steps.
#include "ui/WizardTestBase.h"

#include "plankat/classifier/MetaClass.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/gml/export/GmlExportRun.h"
#include "plankat/support/Exceptions.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/ui/ExportForm.h"
#include "plankat/ui/TransformControl.h"
#include "plankat/ui/TreeViewControl.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Plankat;
using namespace PlankatUiTest;

namespace {

// Fixture for the export wizard. The base SetUp runs first because FHelper, FStorage and
// ImportSamples come from it. The "Health" and "Street" samples are imported before the form
// exists, and Init is then given the helper and the storage's classifier. TearDown destroys the
// form before the base fixture tears down what Init was given.
class ExportFormTest : public TWizardTest {
protected:
    void SetUp() override
    {
        TWizardTest::SetUp();
        ImportSamples({"Health", "Street"});
        FForm = std::make_unique<TExportForm>();
        FForm->Init(FHelper, *FStorage->FClassifier);
    }
    void TearDown() override
    {
        FForm.reset();
        TWizardTest::TearDown();
    }
    // Page index is the current index of the stacked widget "PageControl". The tests below treat 0
    // as the classifier tree, 1 as the transformation page and 2 as the run page.
    int Page() { return Child<QStackedWidget>(*FForm, "PageControl")->currentIndex(); }
    QTreeView* Tree() { return Child<QTreeView>(*FForm, "ClassifierTree"); }
    // The rows of the tree showing the layer of the sample (none while the filter hides it).
    QModelIndexList LayerRows(const std::string& aSample)
    {
        // A temporary TGmlExportRun resolves the sample to its layer class. The layer's caption is
        // then matched exactly against the display text of rows at every depth. The count -1 asks
        // for all hits, and MatchWrap from row 0 makes the search cover the whole tree.
        const TMetaClass* layer = TGmlExportRun(&FHelper, Classes()).FindLayer(aSample);
        QAbstractItemModel* rows = Tree()->model();
        return rows->match(rows->index(0, 0), Qt::DisplayRole, ToQString(layer->FCaption), -1,
                           Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    }
    QModelIndex LayerItem(const std::string& aSample)
    {
        const QModelIndexList rows = LayerRows(aSample);
        // Exactly one row is expected. If there is none, QList::value returns a default, invalid
        // QModelIndex rather than failing.
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }
    // A layer counts as hidden when no row with its caption is left in the model, which is what
    // the filter does to non-matching nodes.
    bool IsHidden(const std::string& aSample) { return LayerRows(aSample).isEmpty(); }
    static Qt::CheckState CheckState(const QModelIndex& aRow) { return aRow.data(Qt::CheckStateRole).value<Qt::CheckState>(); }
    // A row with no font data gives a default QFont, which is not bold.
    static bool IsBold(const QModelIndex& aRow) { return aRow.data(Qt::FontRole).value<QFont>().bold(); }
    void SetCheckState(const QModelIndex& aRow, Qt::CheckState aState)
    {
        // Ticks through the model's setData with CheckStateRole, not through a mouse click on the
        // check box.
        Tree()->model()->setData(aRow, aState, Qt::CheckStateRole);
    }
    // Ticks the layer of the sample and goes to the transformation page.
    void ToTransformationPage(const std::string& aSample)
    {
        // LayerItem runs before Next, so the layer is ticked when the wizard decides whether it
        // may leave the tree.
        SetCheckState(LayerItem(aSample), Qt::Checked);
        Click(*FForm, "NextButton");
        // ASSERT_EQ in a void helper only returns from the helper. A caller that goes on after a
        // failed switch keeps running its own steps.
        ASSERT_EQ(Page(), 1);
    }
    std::vector<std::string> FilesIn(const std::filesystem::path& aFolder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(aFolder))
            names.push_back(entry.path().filename().string());
        // Names are sorted because directory_iterator gives entries in no particular order, so the
        // expected list can be written in a fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TExportForm> FForm;
};

TEST_F(ExportFormTest, NextWithNothingTickedSaysSoAndStaysOnTheTree)
{
    FForm->show();
    EXPECT_FALSE(Child<QWidget>(*FForm, "PrevButton")->isVisible());
    auto* docTypes = Child<QComboBox>(*FForm, "DocTypeComboBox");
    // The document type combo is expected to hold 26 entries, with the preselected one starting
    // with the quoted code and caption.
    EXPECT_EQ(docTypes->count(), 26);
    EXPECT_TRUE(docTypes->currentText().startsWith("[10501010000] Проект схемы"));
    Click(*FForm, "NextButton");
    // Next with nothing ticked should produce exactly this one information message and leave the
    // wizard on page 0.
    EXPECT_EQ(FInformed, QStringList{"Выберите хотя бы один элемент в классификаторе"});
    EXPECT_EQ(Page(), 0);

    // Select all ticks every node; "Убрать выбранное" takes them all off again.
    Click(*FForm, "SelectAllButton");
    EXPECT_EQ(CheckState(LayerItem("Street")), Qt::Checked);
    Click(*FForm, "UnselectAllButton");
    EXPECT_EQ(CheckState(LayerItem("Street")), Qt::Unchecked);

    // The filter keeps matching nodes with their ancestors; sections and layers are bold only without it.
    EXPECT_TRUE(IsBold(LayerItem("Street")));
    // The filter text mixes letter case, and the test expects the Street layer to stay visible, so
    // matching should not depend on case.
    Child<QLineEdit>(*FForm, "FilterEdit")->setText("улично-ДОРОЖНАЯ сеть");
    EXPECT_FALSE(IsHidden("Street"));
    // A valid parent shows that the filtered layer keeps its section above it.
    EXPECT_TRUE(LayerItem("Street").parent().isValid());
    EXPECT_TRUE(IsHidden("Health"));
    EXPECT_FALSE(IsBold(LayerItem("Street")));
    SaveScreenshot(*FForm, "export_page_1_filtered");
    Child<QLineEdit>(*FForm, "FilterEdit")->clear();
    EXPECT_FALSE(IsHidden("Health"));
    // The index is taken again after the filter is cleared, because clearing can rebuild the rows
    // and an earlier QModelIndex is not persistent.
    const QModelIndex street = LayerItem("Street");
    SetCheckState(street, Qt::Checked);
    // A section with one of its layers ticked is partly ticked.
    EXPECT_EQ(CheckState(street.parent()), Qt::PartiallyChecked);
    // The section is expanded and the row scrolled into view so that the ticked layer appears in
    // the screenshot.
    Tree()->setExpanded(street.parent(), true);
    Tree()->scrollTo(street);
    SaveScreenshot(*FForm, "export_page_1");
}

// As in the panel, a node's image shows and toggles its layer's visibility in the map view; the
// click neither ticks the node nor moves the wizard on.
TEST_F(ExportFormTest, AClickOnANodeImageTogglesItsLayerInTheMapView)
{
    FForm->show();
    const TMetaClass* layer = TGmlExportRun(&FHelper, Classes()).FindLayer("Street");
    // The layer's view is found in the active project view by the link id of the Street layer. The
    // ASSERT ends the test if the map has no view for it.
    auto view = FHelper.App()->ActiveProjectView()->FindLayerView(layer->FZemisLink->FId);
    ASSERT_TRUE(view);
    const bool before = view->Visible();
    auto* tree = qobject_cast<TClassifierTreeView*>(Tree());
    ASSERT_NE(tree, nullptr);
    const QModelIndex street = LayerItem("Street");
    tree->setExpanded(street.parent(), true);
    tree->scrollTo(street);
    // Pending events are processed after expanding and scrolling, so the row geometry is settled
    // before clicking at ImageRect's centre.
    QApplication::processEvents();
    const QIcon shown = qvariant_cast<QIcon>(street.data(Qt::DecorationRole));
    ASSERT_FALSE(shown.isNull());
    // Two clicks on the image. The first expects the visibility to flip, and the second expects it
    // back at its starting value. The icon's cacheKey equals the original only when the visibility
    // is back to where it started, so the drawn image tracks the visibility.
    for (bool expected : {!before, before}) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->ImageRect(street).center());
        EXPECT_EQ(view->Visible(), expected);
        EXPECT_EQ(qvariant_cast<QIcon>(street.data(Qt::DecorationRole)).cacheKey() == shown.cacheKey(), expected == before);
    }
    // The image clicks must not tick the row or change the page.
    EXPECT_EQ(CheckState(street), Qt::Unchecked);
    EXPECT_EQ(Page(), 0);
}

TEST_F(ExportFormTest, TransformationTextsFollowTheTargetSystem)
{
    FForm->show();
    ToTransformationPage("Street");
    // On the transformation page Next is relabelled to the export caption and Prev becomes
    // visible.
    EXPECT_EQ(Text(*FForm, "NextButton"), "Экспорт");
    EXPECT_TRUE(Child<QWidget>(*FForm, "PrevButton")->isVisible());
    // A translation by (-500000, 0) followed by a scaling of 0.5 is set on the control only so the
    // screenshot shows steps. No assertion reads them back.
    TTransformData steps;
    steps.Add(std::make_unique<TTransformTranslationItem>(-500000, 0));
    steps.Add(std::make_unique<TTransformScalingItem>(0.5, 0.5));
    Child<TTransformControl>(*FForm, "Transform")->SetData(steps);
    SaveScreenshot(*FForm, "export_page_2");

    // Index 1 of the transformation type shows the coordinate system sheet. With no target chosen,
    // the memo says the target matches the database system.
    Child<QComboBox>(*FForm, "TransformationTypeComboBox")->setCurrentIndex(1);
    EXPECT_TRUE(Child<QWidget>(*FForm, "SCTransformationTabSheet")->isVisible());
    EXPECT_TRUE(Memo(*FForm).startsWith("Параметры целевой СК, совпадают с параметрами СК базы данных, данные будут "
                                        "экспортированы без трансформации.\n\nСистема координат базы данных:\n"))
        << Memo(*FForm).toStdString();
    EXPECT_EQ(Child<QLineEdit>(*FForm, "CsEdit")->text(), "WGS 84");

    // FCsAnswer is filled before CsEditButton is clicked. The test then expects CsEdit to show
    // this caption and the memo to switch to the transformation text.
    FCsAnswer = TCoordinateReferenceDef{};
    FCsAnswer.Caption = "Pulkovo 1942 / Gauss-Kruger zone 4";
    FCsAnswer.Format = "EPSG";
    FCsAnswer.Parameters = "28404";
    Click(*FForm, "CsEditButton");
    const QString other = Memo(*FForm);
    EXPECT_TRUE(other.startsWith("Данные будут экспортированы со следующими параметрами трансформации:\n\n"
                                 "Система координат базы данных:\n"));
    EXPECT_NE(other.indexOf("\n\nЦелевая система координат:\n"), -1) << other.toStdString();
    EXPECT_EQ(Child<QLineEdit>(*FForm, "CsEdit")->text(), "Pulkovo 1942 / Gauss-Kruger zone 4");
    // The memo is expected to stay the same after CSResetButton.
    Click(*FForm, "CSResetButton");
    EXPECT_EQ(Memo(*FForm), other);
    SaveScreenshot(*FForm, "export_page_3");

    // A default-constructed definition given to CsEditButton is expected to produce the text for
    // an undefined target.
    FCsAnswer = TCoordinateReferenceDef{};
    Click(*FForm, "CsEditButton");
    EXPECT_EQ(Memo(*FForm), "Целевая система координат не определена, данные будут экспортированы без трансформации");

    // Going back to the tree restores Next's original label.
    Click(*FForm, "PrevButton");
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Text(*FForm, "NextButton"), "Далее >");
}

TEST_F(ExportFormTest, CancellingTheFolderLeavesTheWizardOnTheTransformationPage)
{
    // The form is never shown here; ticking and switching pages work on the hidden widget.
    ToTransformationPage("Street");
    // With an empty folder answer, Next is expected to stay on page 1 with the export label and
    // status esStoped.
    FFolderAnswer = "";
    Click(*FForm, "NextButton");
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(Text(*FForm, "NextButton"), "Экспорт");
    EXPECT_EQ(FForm->Status(), TExportForm::esStoped);
}

TEST_F(ExportFormTest, ALayerOfTwoGeometryKindsGivesTwoFilesAndTheJournal)
{
    FForm->show();
    // The Health layer holds two geometry kinds, so one file per kind is expected: the caption
    // plus "_Area.gml" and the caption plus "_Point.gml".
    ToTransformationPage("Health");
    const auto out = FFiles.Dir() / "out";
    std::filesystem::create_directories(out);
    FFolderAnswer = out.string();
    Click(*FForm, "NextButton");
    EXPECT_EQ(Page(), 2);
    // Page 2 and esDone are checked right after Click returns, so the whole run has to finish
    // inside the button press.
    EXPECT_EQ(FForm->Status(), TExportForm::esDone);
    EXPECT_EQ(Text(*FForm, "NextButton"), "Завершен");
    const std::string layer = TGmlExportRun(&FHelper, Classes()).FindLayer("Health")->FCaption;
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{layer + "_Area.gml", layer + "_Point.gml"}));
    const QString log = Child<QPlainTextEdit>(*FForm, "LogsMemo")->toPlainText();
    // The journal is expected to start with the quoted output path and end with a total of 11
    // objects and the success line.
    EXPECT_TRUE(log.startsWith(ToQString("Путь к экспортируемым файлам: \"" + out.string() + "\"\n"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Всего экспортировано объектов: 11\nЭкспорт успешно завершен.")) << log.toStdString();
    auto* bar = Child<QProgressBar>(*FForm, "ProgressBar");
    // A finished run leaves the progress bar at its maximum.
    EXPECT_EQ(bar->value(), bar->maximum());
    SaveScreenshot(*FForm, "export_progress");

    // Back on the transformation page the export runs again into a fresh journal.
    Click(*FForm, "PrevButton");
    EXPECT_EQ(Text(*FForm, "NextButton"), "Экспорт");
}

TEST_F(ExportFormTest, AConfirmedStopEndsTheRunAndNoFurtherLayerIsWritten)
{
    FForm->show();
    // Street is ticked here and Health inside ToTransformationPage, so two layers go into the run.
    SetCheckState(LayerItem("Street"), Qt::Checked);
    ToTransformationPage("Health");
    const auto out = FFiles.Dir() / "out";
    std::filesystem::create_directories(out);
    FFolderAnswer = out.string();
    // The stop button is pressed while the run keeps the window responsive; first answered No.
    FConfirmAnswer = false;
    // This shot is queued before the run starts, so it fires inside the event loop the run keeps
    // going. A declined stop leaves the status at esActive; the second press, now answered Yes,
    // stops the run. Passing FForm.get() as the context drops the shot if the form is gone.
    QTimer::singleShot(0, FForm.get(), [&] {
        EXPECT_EQ(Text(*FForm, "NextButton"), "Остановить");
        Click(*FForm, "NextButton");
        EXPECT_EQ(FForm->Status(), TExportForm::esActive);
        FConfirmAnswer = true;
        Click(*FForm, "NextButton");
    });
    // This click starts the run and returns only when the run has ended.
    Click(*FForm, "NextButton");
    // Both presses ask the same question, so FAsked holds two equal entries.
    EXPECT_EQ(FAsked, QStringList(2, "Вы уверены, что хотите остановить процесс экспорта?"));
    EXPECT_EQ(FForm->Status(), TExportForm::esStoped);
    EXPECT_EQ(Text(*FForm, "NextButton"), "Остановлен");
    // The output folder is still empty, so the stop came before any layer file was written.
    EXPECT_TRUE(std::filesystem::is_empty(out));
    const QString log = Child<QPlainTextEdit>(*FForm, "LogsMemo")->toPlainText();
    EXPECT_TRUE(log.endsWith("Процесс остановлен\nВсего экспортировано объектов: 0")) << log.toStdString();
}

TEST_F(ExportFormTest, AffineStepsAreKeptInTheUserProfile)
{
    ToTransformationPage("Street");
    TTransformData steps;
    steps.Add(std::make_unique<TTransformTranslationItem>(10, 20));
    steps.Add(std::make_unique<TTransformRotationItem>(0.5));
    Child<TTransformControl>(*FForm, "Transform")->SetData(steps);
    // Closing is expected to save the steps into the user profile: a count of "2" and one line per
    // step in the form "T(10 20)" and "R(0.5)".
    Click(*FForm, "CloseButton");
    auto profile = FHelper.App()->UserProfile();
    EXPECT_EQ(profile->Get(1, "", TExportForm::cTransformDataCountKey, ""), "2");
    EXPECT_EQ(profile->Get(1, "", "Plankat.ExportForm.TransformData.0", ""), "T(10 20)");
    EXPECT_EQ(profile->Get(1, "", "Plankat.ExportForm.TransformData.1", ""), "R(0.5)");

    // Empty lines are passed over when the steps are read back.
    profile->Put(1, "", TExportForm::cTransformDataCountKey, "3");
    profile->Put(1, "", "Plankat.ExportForm.TransformData.1", "");
    profile->Put(1, "", "Plankat.ExportForm.TransformData.2", "S(2 3)");
    // The profile is read by Init, so a second form built after the changes sees them.
    TExportForm again;
    again.Init(FHelper, *FStorage->FClassifier);
    EXPECT_EQ(Child<TTransformControl>(again, "Transform")->Data().SaveToStrings(),
              (std::vector<std::string>{"T(10 20)", "S(2 3)"}));

    // A damaged count makes the wizard refuse to open.
    profile->Put(1, "", TExportForm::cTransformDataCountKey, "zwei");
    TExportForm damaged;
    EXPECT_THROW(damaged.Init(FHelper, *FStorage->FClassifier), EConvertError);
}

TEST_F(ExportFormTest, TheEntryShowsTheWizardModallyUntilItIsClosed)
{
    bool shown = false;
    // Queued before ExecuteExportForm, this shot fires inside the modal loop. The active modal
    // widget is expected to be the wizard titled "Экспорт", and clicking its close button ends the
    // loop so the entry returns.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shown = modal->windowTitle() == "Экспорт";
        Click(*modal, "CloseButton");
    });
    ExecuteExportForm(nullptr, FHelper, *FStorage->FClassifier);
    EXPECT_TRUE(shown);
}

} // namespace
