// The data-check window and the system-field filling dialog over a host database with the default
// classifier built into it and a few objects, driven offscreen.
#include "plankat/classifier/ZemisLink.h"
#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/ui/AutoFillForm.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TaskRunPanel.h"
#include "plankat/ui/VerificationForm.h"
#include "ui/ModalDriver.h"
#include "ui/HostDbFixture.h"
#include "ui/UiFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Plankat;
using namespace PlankatUiTest;

namespace {

// Fixture that gives each test a host database, the first classifier class having a point style,
// and three objects of that class. Class, Layer and Style stay empty until SetUp finds such a
// class.
class ProcessingDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        // The first point class of the classifier; its objects get one point and no field values,
        // so each has findings.
        for (const auto& section : Db.Storage().FClassifier->FClassses.FClassses)
            for (const auto& sub : section->FSubClasses)
                for (const auto& c : sub->FSubClasses)
                    for (const auto& s : c->FStyleClasses)
                        if (!Class && s->BaseGeometryType() == gtPoint) {
                            // Only the first match is kept: the !Class test stops later point
                            // styles from replacing it. The layer and style ids come from the same
                            // sub-section and style that matched.
                            Class = c;
                            Layer = sub->FZemisLink->FId;
                            Style = s->FZemisLink->FId;
                        }
        // Without a point class the objects below cannot be built, so the test ends here.
        ASSERT_TRUE(Class);
        auto objects = Db.Helper().ActiveDb()->MapObjects();
        // The three positions differ, so the first object's point (5000, 7000) can later be
        // recognised at the centre of the map view.
        for (auto [x, y] : {std::pair{5000.0, 7000.0}, {100.0, 200.0}, {-300.0, 40.0}}) {
            auto object = objects->AddObject(Layer);
            // Each object gets one shape of the found style, holding one contour with a single
            // vertex at (x, y, 0).
            object->Shapes()->Insert(-1, Style)->Contour()->Insert(-1)->InsertVertex(-1, x, y, 0);
            Ids.push_back(object->ID());
        }
        // The additions are written by one call after the loop, so the tests see all three
        // objects.
        objects->UpdateChanges();
    }

    // Finds the run journal by its object name "Journal" and returns its text as UTF-8, so tests
    // can search it as a std::string.
    std::string Journal(TTaskRunPanel* aPanel) { return ToUtf8(aPanel->findChild<QPlainTextEdit*>("Journal")->toPlainText()); }

    THostDb Db;
    TMetaClassPtr Class;
    std::string Layer, Style;
    // Object ids in the order of the positions above; Ids[0] is the object at (5000, 7000).
    std::vector<std::string> Ids;
};

} // namespace

// Runs the check over the three objects, each of which has findings, and then drives the results
// page and its row actions.
TEST_F(ProcessingDialogs, VerificationListsEveryFaultyObjectAndActsOnIt)
{
    TObjectVerificationProcessor processor(&Db.Helper());
    processor.FClassifier = Db.Storage().FClassifier.get();
    // The call returns while the window stays open, so the form is then looked up among the open
    // windows.
    ExecuteVerificationDialog(nullptr, Db.Helper(), processor);
    TVerificationForm* form = OpenVerificationForm();
    ASSERT_NE(form, nullptr);
    ExecuteVerificationDialog(nullptr, Db.Helper(), processor); // one window at a time
    EXPECT_EQ(OpenVerificationForm(), form);
    EXPECT_EQ(ToUtf8(form->windowTitle()), "Проверка коррекстности данных");
    EXPECT_EQ(form->CurrentPage(), TVerificationForm::pgParameters);
    EXPECT_FALSE(form->ResultsButton()->isEnabled());
    SaveScreenshot(*form, "verification");

    // The driver records each message box as "title|text" and answers it, so the run's closing
    // message does not block the test.
    TDialogDriver driver;
    form->RunButton()->click();
    EXPECT_EQ(driver.Messages, std::vector<std::string>{"Планкат|Операция завершена"});
    EXPECT_EQ(form->CurrentPage(), TVerificationForm::pgResults);
    EXPECT_TRUE(form->ResultsButton()->isEnabled());
    EXPECT_FALSE(form->RunPanel()->CancelButton()->isVisible());
    // Both counts equal the three objects built in SetUp, since none of them has field values.
    EXPECT_EQ(form->CheckedCount()->text(), "3");
    EXPECT_EQ(form->FaultyCount()->text(), "3");
    const std::string journal = Journal(form->RunPanel());
    const std::string last = "Процесс завершен";
    // The journal must end with the completion line. The size check keeps substr from starting
    // before the text.
    ASSERT_GT(journal.size(), last.size());
    EXPECT_EQ(journal.substr(journal.size() - last.size()), last);

    QTreeWidget* list = form->ResultList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Row 0 is compared with the processor's first object log: the class caption, the number of
    // findings, and the findings joined by ", ".
    const TVerifyObjectLog& first = processor.Logs().GetObjectLog(0);
    EXPECT_EQ(ToUtf8(list->topLevelItem(0)->text(0)), Class->FCaption);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString::number(first.FLog.size()));
    EXPECT_EQ(ToUtf8(list->topLevelItem(0)->text(2)), first.LogToString(", "));
    EXPECT_NE(first.LogToString(", ").find("Не верно задан идентификатор объекта, поле"), std::string::npos);
    SaveScreenshot(*form, "verification_results");

    // The actions need a row.
    EXPECT_FALSE(form->ShowOnMapAction()->isEnabled());
    // Each row keeps its object id under Qt::UserRole. The loop selects the row of the first
    // object, whose point is at (5000, 7000).
    const std::string target = Ids[0]; // at (5000, 7000)
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (ToUtf8(list->topLevelItem(i)->data(0, Qt::UserRole).toString()) == target)
            list->setCurrentItem(list->topLevelItem(i));
    ASSERT_TRUE(form->ShowOnMapAction()->isEnabled());
    form->ShowOnMapAction()->trigger();
    auto& view = Db.Host().WindowState();
    // Showing on the map centres the host's view on the object: the midpoint of the view bounds
    // equals the vertex.
    EXPECT_DOUBLE_EQ((view.ViewX1 + view.ViewX2) / 2, 5000);
    EXPECT_DOUBLE_EQ((view.ViewY1 + view.ViewY2) / 2, 7000);
    auto selection = Db.Helper().App()->Selection();
    // Showing on the map leaves the selection empty; the selection is made only by the properties
    // action.
    EXPECT_EQ(selection->Count(), 0);

    // Opening the properties selects exactly the row's object and opens the host's object window.
    form->OpenPropertiesAction()->trigger();
    ASSERT_EQ(selection->Count(), 1);
    EXPECT_EQ(selection->IDs(0), target);
    ASSERT_FALSE(view.OpenedWindows.empty());
    EXPECT_EQ(view.OpenedWindows.back().Name, "MapObjectWindow");

    // The selection is cleared first, to prove that the double-click selects the object again by
    // itself.
    selection->DeselectAll();
    emit list->itemDoubleClicked(list->currentItem(), 0);
    ASSERT_EQ(selection->Count(), 1);
    EXPECT_EQ(selection->IDs(0), target);

    // "<< Журнал" and back; "Закрыть" frees the window.
    form->JournalButton()->click();
    EXPECT_EQ(form->CurrentPage(), TVerificationForm::pgJournal);
    // Closing the form and letting its deletion run leaves no verification window open.
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenVerificationForm(), nullptr);
}

// Three runs. Answering "No" to the stop question lets all three objects be checked. Answering
// "Yes", by the button or by closing the window, stops the run before any object is checked.
TEST_F(ProcessingDialogs, VerificationCancelAsksAndYesStopsTheRun)
{
    TObjectVerificationProcessor processor(&Db.Helper());
    processor.FClassifier = Db.Storage().FClassifier.get();
    // Closing the window during a run asks the same question instead of closing it.
    const struct {
        QMessageBox::StandardButton Answer;
        bool ByClose;
        const char* Checked;
        bool Stopped;
    } cases[] = {{QMessageBox::No, false, "3", false}, {QMessageBox::Yes, false, "0", true}, {QMessageBox::Yes, true, "0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Stopped) + (c.ByClose ? " by closing" : ""));
        // Each case builds a fresh form over the same processor. The form is shown so that its
        // cancel button can become visible.
        TVerificationForm form(nullptr, Db.Helper(), processor);
        form.show();
        TDialogDriver driver;
        // The first answer goes to the stop question and the second (Ok) to the closing message.
        driver.FAnswers = {c.Answer, QMessageBox::Ok};
        bool running = false;
        // The first progress call lets pending events run: the user presses "Отмена" then.
        QTimer::singleShot(0, [&] {
            // Records whether the run was really under way, with its cancel button shown, when the
            // click came.
            running = form.RunPanel()->Running() && form.RunPanel()->CancelButton()->isVisible();
            if (c.ByClose)
                form.close();
            else
                form.RunPanel()->CancelButton()->click();
        });
        // The click returns only after the run has ended, so the checks below see its final state.
        form.RunButton()->click();
        EXPECT_TRUE(running);
        ASSERT_EQ(driver.Messages.size(), 2u);
        EXPECT_EQ(driver.Messages[0], "Подтверждение|Остановить процесс ?");
        EXPECT_EQ(driver.Messages[1], "Планкат|Операция завершена");
        EXPECT_EQ(form.CheckedCount()->text(), c.Checked);
        EXPECT_EQ(Journal(form.RunPanel()).find("Операция прервана пользователем") != std::string::npos, c.Stopped);
        EXPECT_EQ(form.CurrentPage(), TVerificationForm::pgResults);
        // Even a close request made during the run leaves the window open on the results page.
        EXPECT_TRUE(form.isVisible());
    }
}

// All four boxes are checked by default. Three runs over the same objects then show what the boxes
// change.
TEST_F(ProcessingDialogs, AutoFillFillsWhatTheBoxesAllow)
{
    TAutoFillObjectsProcessor processor(&Db.Helper());
    processor.FClassifier = Db.Storage().FClassifier.get();
    {
        // The form is built directly here only to read its defaults, and it is destroyed at the
        // end of the block.
        TAutoFillForm form(nullptr, processor);
        EXPECT_EQ(ToUtf8(form.windowTitle()), "Заполнение системных полей");
        for (QCheckBox* box : {form.FillEmptyGlobalIDCheckBox(), form.FillFailedGlobalIDCheckBox(),
                               form.FillEmptyClassIDCheckBox(), form.FillFailedClassIDCheckBox()})
            EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(ToUtf8(form.FillFailedClassIDCheckBox()->text()),
                  "Заполнять поле новым значением если оно не соотвествует CLASSID класса");
        SaveScreenshot(form, "autofill");
    }

    // Boxes cleared → nothing to change; all boxes → the three objects; again → nothing left.
    const struct {
        bool Boxes;
        int Modified;
    } runs[] = {{false, 0}, {true, 3}, {true, 0}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Modified);
        TDialogDriver driver;
        std::string journal, cancelText;
        // The driver hands the modal form to this callback once. The callback sets the boxes,
        // runs, reads the journal and closes the form, so ExecuteAutoFillDialog can return.
        driver.OnceFor<TAutoFillForm>([&](TAutoFillForm* aForm) {
            for (QCheckBox* box : {aForm->FillEmptyGlobalIDCheckBox(), aForm->FillFailedGlobalIDCheckBox(),
                                   aForm->FillEmptyClassIDCheckBox(), aForm->FillFailedClassIDCheckBox()})
                box->setChecked(r.Boxes);
            aForm->RunButton()->click();
            journal = Journal(aForm->RunPanel());
            // The cancel button's text is read before the click, because after a run the same
            // button closes the dialog.
            cancelText = ToUtf8(aForm->RunPanel()->CancelButton()->text());
            aForm->RunPanel()->CancelButton()->click(); // now "Закрыть"
        });
        ExecuteAutoFillDialog(nullptr, Db.Helper(), processor);
        EXPECT_EQ(driver.Messages, std::vector<std::string>{"Планкат|Операция завершена"});
        EXPECT_EQ(cancelText, "Закрыть");
        EXPECT_NE(journal.find("Запуск процесса заполнения полей объектов"), std::string::npos);
        // The completion line must come before the summary of modified objects.
        const size_t done = journal.find("Процесс завершен");
        const size_t modified = journal.find("Модифицировано объектов: " + std::to_string(r.Modified));
        ASSERT_NE(done, std::string::npos);
        ASSERT_NE(modified, std::string::npos) << journal;
        EXPECT_LT(done, modified);
        // A bare empty line parts the summary from the run's timestamped messages.
        const size_t processed = journal.find("Обработано объектов");
        ASSERT_NE(processed, std::string::npos);
        // Each journal line starts with a 9-character "hh:mm:ss " time. So 11 characters before
        // the summary text are two line feeds: one ending the previous line and one ending the
        // empty line. The bound keeps the subtraction from wrapping.
        ASSERT_GE(processed, 11u);
        EXPECT_EQ(journal.substr(processed - 11, 2), "\n\n") << journal;
        // The processor keeps the count of its last run. The third run's 0 shows that the second
        // run left nothing to fill.
        EXPECT_EQ(processor.FModifiedObjects, r.Modified);
    }
}

// With FClassifier unset, both dialogs report the error, end their run and remain usable.
TEST_F(ProcessingDialogs, AnErrorThatEndsTheRunIsShownAndTheDialogsStayUsable)
{
    // No classifier loaded: the walk refuses to start.
    const std::string error = "Планкат|Классификатор не загружен";
    {
        // FClassifier is left unset here, unlike in the other tests.
        TObjectVerificationProcessor processor(&Db.Helper());
        TVerificationForm form(nullptr, Db.Helper(), processor);
        form.show();
        TDialogDriver driver;
        form.RunButton()->click();
        EXPECT_EQ(driver.Messages, std::vector<std::string>{error});
        // A failed run stays on the journal page instead of moving to the results page. The
        // results and run buttons stay enabled and no faulty object is counted.
        EXPECT_EQ(form.CurrentPage(), TVerificationForm::pgJournal);
        EXPECT_TRUE(form.ResultsButton()->isEnabled());
        EXPECT_TRUE(form.RunButton()->isEnabled());
        EXPECT_EQ(form.FaultyCount()->text(), "0");
        EXPECT_NE(Journal(form.RunPanel()).find("Процесс завершен"), std::string::npos);
    }
    {
        TAutoFillObjectsProcessor processor(&Db.Helper());
        TDialogDriver driver;
        std::string journal;
        bool closed = false;
        driver.OnceFor<TAutoFillForm>([&](TAutoFillForm* aForm) {
            aForm->RunButton()->click();
            journal = Journal(aForm->RunPanel());
            // The run's button closes the dialog after a failed run too.
            aForm->RunPanel()->CancelButton()->click();
            closed = !aForm->isVisible();
        });
        ExecuteAutoFillDialog(nullptr, Db.Helper(), processor);
        EXPECT_TRUE(closed);
        EXPECT_EQ(driver.Messages, std::vector<std::string>{error});
        EXPECT_NE(journal.find("Процесс завершен"), std::string::npos);
        // A failed run writes no summary line.
        EXPECT_EQ(journal.find("Обработано объектов"), std::string::npos);
    }
}
