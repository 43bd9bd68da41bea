// The long-operation window and the journal panel of the checking dialogs, driven offscreen.
#include "plankat/processing/LongOperation.h"
#include "plankat/ui/LongOperationForm.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TaskRunPanel.h"
#include "ui/ModalDriver.h"
#include "ui/UiFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Plankat;
using namespace PlankatUiTest;

namespace {

// Returns the first visible long-operation window among the top-level widgets, or nullptr. A
// hidden form that still exists does not count.
TLongOperationForm* OpenLongOperationForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TLongOperationForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

// Colour of a journal line, taken from the first text fragment of its block; the whole line is
// assumed to share that fragment's format.
QColor BlockColor(const QTextBlock& aBlock) { return aBlock.begin().fragment().charFormat().foreground().color(); }

} // namespace

// Nested sections share one window whose caption follows the innermost open section. The window
// goes away together with the outer section.
TEST(LongOperationWindow, ShowsTheInnermostCaptionAndGoesWithTheOuterSection)
{
    EnsureWidgetApplication();
    // Installs the Qt views for long operations, so that opening a section shows a window.
    InstallQtProgressViews(nullptr);
    {
        TLongOperationSection outer("Построение классификатора Земис по Планкат", true);
        TLongOperationForm* form = OpenLongOperationForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(ToUtf8(form->windowTitle()), "Подождите...");
        EXPECT_EQ(ToUtf8(form->OperationName()->text()), "Построение классификатора Земис по Планкат");
        EXPECT_TRUE(form->TerminateButton()->isVisible());
        EXPECT_EQ(ToUtf8(form->TerminateButton()->text()), "Отмена");
        auto* busy = form->findChild<QProgressBar*>("Animate");
        ASSERT_NE(busy, nullptr);
        EXPECT_EQ(busy->minimum(), busy->maximum()); // a busy indicator, not a measure
        {
            TLongOperationSection inner("Загрузка стилей", false);
            // The inner section reuses the outer window rather than opening another one.
            EXPECT_EQ(OpenLongOperationForm(), form);
            EXPECT_EQ(ToUtf8(form->OperationName()->text()), "Загрузка стилей");
            SaveScreenshot(*form, "long_operation");
        }
        // When the inner section ends, the caption returns to the outer section's caption.
        EXPECT_EQ(ToUtf8(form->OperationName()->text()), "Построение классификатора Земис по Планкат");
    }
    // The window is gone once pending events have run after the outer section ended.
    QApplication::processEvents();
    EXPECT_EQ(OpenLongOperationForm(), nullptr);

    // A section that cannot be stopped has no stop button.
    TLongOperationSection plain("Поиск объекта", false);
    // This section lives until the test returns, so its window stays open for these checks.
    ASSERT_NE(OpenLongOperationForm(), nullptr);
    EXPECT_FALSE(OpenLongOperationForm()->TerminateButton()->isVisible());
}

// The stop button asks for confirmation, and only "Yes" marks the shared operation as terminated.
TEST(LongOperationWindow, StopAsksFirstAndNoKeepsTheOperationRunning)
{
    EnsureWidgetApplication();
    InstallQtProgressViews(nullptr);
    TDialogDriver driver;
    TLongOperationSection section("Операция", true);
    TLongOperationForm* form = OpenLongOperationForm();
    ASSERT_NE(form, nullptr);

    // One answer is queued for each question the click is expected to raise.
    driver.FAnswers = {QMessageBox::No};
    form->TerminateButton()->click();
    EXPECT_FALSE(TLongOperation::Instance().Terminated());
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0], "Предупреждение|Операция будет прервана. Завершить?");

    driver.FAnswers = {QMessageBox::Yes};
    form->TerminateButton()->click();
    EXPECT_TRUE(TLongOperation::Instance().Terminated());
    // Once stopped, the button asks nothing more.
    form->TerminateButton()->click();
    // The third click showed no message, so the count is still two.
    EXPECT_EQ(driver.Messages.size(), 2u);
}

// Journal lines get a time prefix and a colour by message type. Trace messages do not reach the
// panel.
TEST(JournalPanel, LinesCarryTimeAndTypeColour)
{
    EnsureWidgetApplication();
    TTaskRunPanel panel;
    panel.resize(560, 320);
    auto* edit = panel.findChild<QPlainTextEdit*>("Journal");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(ToUtf8(panel.title()), "Журнал");

    TTaskExecution& run = panel.Execution();
    run.LogInformation("Запуск процесса заполнения полей объектов");
    run.LogWarning("Операция прервана пользователем");
    run.LogError("Для класса \"Опора\" не найдено поле \"GLOBALID\"");
    run.Log().WriteTrace("не показывается");
    // The trace message is not shown, so three lines remain.
    ASSERT_EQ(edit->blockCount(), 3);

    // Each line begins with "hh:mm:ss ", nine characters, which is why the message text is read
    // from position 9.
    const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d ");
    const struct {
        const char* Text;
        QColor Colour;
    } expected[] = {{"Запуск процесса заполнения полей объектов", edit->palette().color(QPalette::ButtonText)},
                    {"Операция прервана пользователем", QColor(0x80, 0x80, 0x00)},
                    {"Для класса \"Опора\" не найдено поле \"GLOBALID\"", QColor(0xFF, 0x00, 0x00)}};
    // Information lines use the palette's button text colour, warnings (0x80, 0x80, 0x00) and
    // errors (0xFF, 0x00, 0x00).
    QTextBlock block = edit->document()->begin();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Text);
        QString text = block.text();
        EXPECT_TRUE(time.match(text).hasMatch()) << ToUtf8(text);
        EXPECT_EQ(ToUtf8(text.mid(9)), e.Text);
        EXPECT_EQ(BlockColor(block), e.Colour);
        block = block.next();
    }
    SaveScreenshot(panel, "journal");

    panel.BeginRun(); // a new run starts with an empty journal
    EXPECT_EQ(edit->toPlainText(), QString());
    // BeginRun clears both the visible text and the stored log lines.
    EXPECT_EQ(panel.Log().Lines().size(), 0u);
}

// Writes 5003 lines. The first 5000 are shown, and the remaining three give way to one red notice,
// for 5001 blocks in all.
TEST(JournalPanel, StopsAtFiveThousandLinesWithOneRedNotice)
{
    EnsureWidgetApplication();
    TTaskRunPanel panel;
    auto* edit = panel.findChild<QPlainTextEdit*>("Journal");
    for (int i = 1; i <= 5003; ++i)
        panel.Execution().LogInformation("Строка %d", {i});
    ASSERT_EQ(edit->blockCount(), 5001);
    // Block numbers count from zero, so block 4999 is the 5000th line, the last one kept.
    EXPECT_TRUE(edit->document()->findBlockByNumber(4999).text().endsWith("Строка 5000"));
    QTextBlock last = edit->document()->lastBlock();
    EXPECT_EQ(ToUtf8(last.text()), "Превышено количество записей в журнале ... Смотрите полный журнал ошибок");
    EXPECT_EQ(BlockColor(last), QColor(0xFF, 0x00, 0x00));
    // The view follows the last line.
    EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
}

// The label shows the innermost operation and its step, while the bar shows the outer progress.
TEST(JournalPanel, ProgressLabelAndBarFollowTheActivity)
{
    EnsureWidgetApplication();
    TTaskRunPanel panel;
    auto* label = panel.findChild<QLabel*>("ProgressLabel");
    auto* bar = panel.findChild<QProgressBar*>("ProgressBar");
    ASSERT_TRUE(label && bar);
    EXPECT_EQ(ToUtf8(label->text()), "Процесс");

    TTaskExecution& run = panel.Execution();
    run.OperationStarted("Проверка данных", 4);
    EXPECT_EQ(ToUtf8(label->text()), "Проверка данных");
    run.OperationIterate("Слой \"Опоры\"");
    run.OperationIterate();
    // After two iterations of four, the label names step 2 / 4 while the bar shows 25, one step
    // done.
    EXPECT_EQ(ToUtf8(label->text()), "Проверка данных. 2 / 4");
    EXPECT_EQ(bar->value(), 25);
    // A count of -1 gives no total, so the label shows only the step number.
    run.OperationStarted("Объекты", -1);
    run.OperationIterate();
    run.OperationIterate();
    EXPECT_EQ(ToUtf8(label->text()), "Объекты. 2");
    run.OperationCompleted();
    // Completing the inner operation moves the outer bar to 50, two of four steps.
    EXPECT_EQ(bar->value(), 50); // the second outer iteration counts as done
    run.OperationCompleted();
    // Once the outer operation completes, the label is empty rather than back to "Процесс".
    EXPECT_EQ(label->text(), QString());
}
