// Progress, stop requests, journals and the waiting window's caption stack.
#include "plankat/processing/LongOperation.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"

#include <gtest/gtest.h>

using namespace Plankat;

namespace {

// Tests the progress activities, the task execution that passes each call on to its activities and
// logs, the log base class and the line log, the throttled message pump, and the long-operation
// singleton with its stack of section captions. TRecordingLog turns each TLog hook call into one
// string, so a test can compare the exact begin, write and end sequence that a log received.
// TLongOperation::Instance and the message pump hook are process-wide state. The tests that set
// them put them back to null at the end, so later tests do not call into lambdas whose captured
// locals have gone.
class TRecordingLog : public TLog {
public:
    // One entry per hook call: "begin", "end", or the message type as a number, a colon and the
    // text.
    std::vector<std::string> Events;

protected:
    void DoBeginUpdate() override { Events.push_back("begin"); }
    void DoEndUpdate() override { Events.push_back("end"); }
    void DoWrite(TLogMessageType aType, const std::string& aMessage) override
    {
        // The type is written as its integer value, so the expectations further down read 3 for a
        // caption written as info, 2 for a warning and 1 for an error.
        Events.push_back(std::to_string(aType) + ":" + aMessage);
    }
};

} // namespace

TEST(ProgressActivity, NestedRates)
{
    struct TCase {
        std::vector<std::pair<int, int>> Levels; // (count, iterations done)
        double Rate;
    };
    // Iterating n times leaves a level at index n-1, and each deeper level subdivides the current
    // step of the level above. For {4, 2} and {10, 5}, the outer index 1 gives 1/4 and the inner
    // index 4 adds 4/10 of one outer step: 0.25 + 0.1 = 0.35. For {2, 5}, index 4 of 2 would be 2,
    // so the rate is capped at 1.
    const TCase cases[] = {
        {{}, 0},
        {{{4, 0}}, 0},              // started, not iterated
        {{{4, 2}}, 0.25},           // at index 1
        {{{4, 2}, {10, 5}}, 0.35},  // outer index 1, inner index 4
        {{{4, 2}, {-1, 5}}, 0.25},  // an unknown inner count adds nothing
        {{{4, 2}, {-1, 5}, {2, 2}}, 0.25}, // nor anything below it
        {{{0, 3}, {10, 5}}, 0},     // no outer count: no rate
        {{{2, 5}}, 1},              // capped
    };
    for (const auto& c : cases) {
        // A fresh activity per case, so levels from one case never nest under the next.
        TProgressTaskActivity a;
        // Each level is started after the previous level's iterations, so it opens inside that
        // level's current step.
        for (auto [count, iterations] : c.Levels) {
            a.OperationStarted("x", count);
            for (int i = 0; i < iterations; ++i)
                a.OperationIterate("");
        }
        EXPECT_DOUBLE_EQ(a.ProgressRate(), c.Rate) << a.ToString();
    }
}

TEST(ProgressActivity, CompletionMarksTheOuterLevelAndUnpairedCompletionFails)
{
    TProgressTaskActivity a;
    a.OperationStarted("outer", 4);
    a.OperationIterate("");
    a.OperationStarted("inner", 10);
    // Levels are listed outermost first, separated by commas. The inner level shows index -1
    // because it has been started but not iterated.
    EXPECT_EQ(a.ToString(), "0/4:0,-1/10:0");
    // Closing the inner level marks the outer step as done. The last field goes from 0 to 1, and
    // the rate becomes (0 + 1) / 4 = 0.25 even though the outer index is still 0.
    a.OperationCompleted();
    EXPECT_EQ(a.ToString(), "0/4:1");
    EXPECT_DOUBLE_EQ(a.ProgressRate(), 0.25);
    a.OperationCompleted();
    try {
        // Both levels are already closed, so this completion has no matching start and throws.
        a.OperationCompleted();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Несоответствие инструкций OperationStarted и OperationCompleted");
    }
    a.OperationStarted("again", 2);
    a.Terminate();
    // Reset clears both the stop flag set by Terminate and the level opened just before it.
    a.Reset();
    EXPECT_FALSE(a.Terminated());
    EXPECT_EQ(a.CurrentProgressInfo(), nullptr);
}

TEST(ProgressLabelActivity, LabelAndPosition)
{
    // The positions checked below (a rate of 0.25 gives 50, a rate of 0.5 gives 100) agree with a
    // range from 0 to 200.
    TProgressLabelTaskActivity a(0, 200);
    int changes = 0;
    a.FOnProgressChanged = [&] { ++changes; };
    a.OperationStarted("Проверка", 4);
    EXPECT_EQ(a.LabelText(), "Проверка");
    a.OperationIterate("Класс \"А\"");
    // A non-empty iteration caption replaces the operation name and is followed by the 1-based
    // step and the count.
    EXPECT_EQ(a.LabelText(), "Класс \"А\". 1 / 4");
    a.OperationIterate("");
    // An empty caption falls back to the operation name.
    EXPECT_EQ(a.LabelText(), "Проверка. 2 / 4");
    a.OperationStarted("Слой", -1);
    for (int i = 0; i < 3; ++i)
        a.OperationIterate("");
    // With an unknown count, only the number of iterations done is shown.
    EXPECT_EQ(a.LabelText(), "Слой. 3");
    // The outer level is at index 1 of 4 and the unknown inner count adds nothing, so 0.25 × 200 =
    // 50.
    EXPECT_EQ(a.Position(), 50);
    // An empty caption leaves the label as it was.
    a.UpdateCaption("");
    EXPECT_EQ(a.LabelText(), "Слой. 3");
    int before = changes;
    std::string shown;
    a.FOnProgressChanged = [&] {
        ++changes;
        shown = a.LabelText();
    };
    // The handler reads the label inside the callback, so the test checks that the new text is
    // already in place when it fires.
    a.UpdateCaption("Запись");
    EXPECT_EQ(changes, before + 1) << "a bound label must be told to redraw";
    EXPECT_EQ(shown, "Запись");
    a.OperationCompleted();
    // Closing the inner level marks outer step 1 as done: 2/4 × 200 = 100.
    EXPECT_EQ(a.Position(), 100);
    a.OperationCompleted();
    EXPECT_EQ(a.LabelText(), "");
    EXPECT_EQ(changes, 2 + 1 + 3 + 1 + 1 + 1 + 1);
}

TEST(TaskExecution, StopRaisesOnlyWhenAskedTo)
{
    auto progress = std::make_shared<TProgressTaskActivity>();
    auto other = std::make_shared<TTerminatedTaskActivity>();
    // TTaskExecution is built from a list of activities and a list of logs. Terminated reports
    // true once any one of its activities has been stopped.
    TTaskExecution run({progress, other}, {});
    run.OperationStarted("x", 2);
    other->Terminate();
    EXPECT_TRUE(run.Terminated());
    EXPECT_NO_THROW(run.OperationIterate()); // option off: the walkers look at Terminated themselves
    // With the option set, each of the four progress calls below throws instead of returning.
    run.FOptions = teoGenerateExceptionOnTerminate;
    const std::function<void()> checked[] = {
        [&] { run.OperationStarted("y", 1); }, [&] { run.OperationIterate("z"); },
        [&] { run.UpdateCaption("c"); },       [&] { run.OperationRunning(); },
    };
    for (const auto& call : checked) {
        try {
            call();
            ADD_FAILURE() << "no stop";
        } catch (const EExecutionTerminated& e) {
            EXPECT_STREQ(e.what(), "Процесс остановлен");
        }
    }
    // Completion and the journal still work after a stop.
    EXPECT_NO_THROW(run.OperationCompleted());
    EXPECT_NO_THROW(run.LogError("e"));
    // A single completion empties the stack, so the start of "y" that threw did not open a level;
    // only "x" was open.
    EXPECT_EQ(progress->Depth(), 0u);
}

TEST(TaskExecution, MessagesGoToEveryLogAndCaptionsOnlyWithActivityToLog)
{
    auto a = std::make_shared<TRecordingLog>(), b = std::make_shared<TRecordingLog>();
    TTaskExecution run({}, {a, b});
    // Before teoActivityToLog is set, starting an operation writes nothing to the logs.
    run.OperationStarted("silent", 1);
    run.FOptions = teoActivityToLog;
    run.OperationStarted("Шаг %d", {2}, 1);
    run.OperationIterate("");
    run.LogWarning(Exception("предупреждение"));
    run.LogError("Ошибка %s", {"x"});
    // Every message is wrapped in its own begin/end pair. The operation caption is formatted with
    // its argument and logged as info. The bare iteration adds no entry.
    const std::vector<std::string> expected = {"begin", "3:Шаг 2", "end", "begin", "2:предупреждение", "end",
                                               "begin", "1:Ошибка x", "end"};
    EXPECT_EQ(a->Events, expected);
    EXPECT_EQ(b->Events, expected);
}

TEST(Log, UpdatePairing)
{
    TRecordingLog log;
    // Nested calls are counted: only the outermost BeginUpdate and the matching last EndUpdate
    // reach the hooks, giving one begin and one end.
    log.BeginUpdate();
    log.BeginUpdate();
    log.WriteInfo("a");
    log.EndUpdate();
    log.EndUpdate();
    EXPECT_EQ(log.Events, (std::vector<std::string>{"begin", "3:a", "end"}));
    try {
        // The count is already back at zero, so this extra EndUpdate breaks the pairing and
        // throws.
        log.EndUpdate();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ошибка использования журнала. Нарушена парность вызова функций BeginUpdate/EndUpdate");
    }
    // A null log is replaced by a non-null log, and it is the same one on every call.
    EXPECT_NE(TLog::EnsureNotNull(nullptr), nullptr);
    EXPECT_EQ(TLog::EnsureNotNull(nullptr), TLog::EnsureNotNull(nullptr));
}

TEST(Log, LinesFilterAndOverflow)
{
    TLinesLog log;
    log.FMaxLogLineCount = 3;
    // Trace messages are filtered out and take no line.
    log.WriteTrace("hidden");
    for (int i = 0; i < 6; ++i)
        log.WriteInfo("m%d", {i});
    // The limit is 3: lines m0 to m2 are kept, then one overflow line is added, and m3 to m5 are
    // dropped.
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(log.Lines()[2].Text, "m2");
    EXPECT_EQ(log.Lines()[3].Text, cLogOverflowMessage);
    EXPECT_EQ(log.Lines()[3].Type, lmtError);
    log.Clear();
    log.FWriteDateTime = true;
    log.WriteWarning("w");
    ASSERT_EQ(log.Lines().size(), 1u);
    // The time prefix "hh:nn:ss " is 9 characters, plus "w", which makes 10.
    EXPECT_EQ(log.Lines()[0].Text.size(), 10u); // "hh:nn:ss w"
    log.WriteInfo("");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1].Text, "") << "an empty line stays bare";
}

TEST(MessagePump, ThrottledToHalfASecond)
{
    int pumps = 0;
    SetMessagePumpHook([&] { ++pumps; });
    ResetMessagePumpThrottle();
    // After a reset the first pump goes through; a second one within half a second is refused.
    EXPECT_TRUE(PumpMessages());
    EXPECT_FALSE(PumpMessages());
    TProgressTaskActivity a;
    // OperationRunning pumps through the same throttle, so right after the pump at 202 it adds
    // nothing until the throttle is reset again.
    a.OperationRunning();
    EXPECT_EQ(pumps, 1);
    ResetMessagePumpThrottle();
    a.OperationRunning();
    EXPECT_EQ(pumps, 2);
    // The hook captures the local counter, so it must be removed before the counter goes out of
    // scope.
    SetMessagePumpHook(nullptr);
}

namespace {
// Shared with every view the factory creates and kept outside them, so the recorded events survive
// each view being destroyed. Answer is what ConfirmCancel returns.
struct TViewEvents {
    std::vector<std::string> Events;
    bool Answer = false;
};
class TRecordingView : public ILongOperationView {
public:
    explicit TRecordingView(TViewEvents& anEvents) : FEvents(anEvents) {}
    void Show(bool aCanTerminate) override { FEvents.Events.push_back(aCanTerminate ? "show+stop" : "show"); }
    void SetCaption(const std::string& aCaption) override { FEvents.Events.push_back("caption " + aCaption); }
    void Repaint() override {}
    void Close() override { FEvents.Events.push_back("close"); }
    bool ConfirmCancel() override
    {
        FEvents.Events.push_back("ask");
        return FEvents.Answer;
    }
    TViewEvents& FEvents;
};
} // namespace

TEST(LongOperation, NestedSectionsAndStop)
{
    TViewEvents events;
    auto& op = TLongOperation::Instance();
    // The singleton keeps this factory after the test, so the factory is cleared at the end.
    op.SetViewFactory([&] { return std::make_unique<TRecordingView>(events); });
    {
        // The first section opens the view; a true second argument shows it with a stop button.
        // Each section then pushes its caption, and leaving it restores the one below.
        TLongOperationSection outer("Построение", true);
        {
            TLongOperationSection inner("Слой", false);
            EXPECT_EQ(op.Caption(), "Слой");
            // Answer is false, so the click asks the question and does not stop.
            op.TerminateClicked(); // asked, answered No
            EXPECT_FALSE(op.Terminated());
        }
        EXPECT_EQ(op.Caption(), "Построение");
        EXPECT_TRUE(op.Active());
        events.Answer = true;
        op.TerminateClicked();
        EXPECT_TRUE(op.Terminated());
        // Once stopped, a further click does not ask again: the event list records only two asks.
        op.TerminateClicked(); // ignored once stopped
    }
    // Leaving the last section closes the view.
    EXPECT_FALSE(op.Active());
    EXPECT_EQ(events.Events, (std::vector<std::string>{"show+stop", "caption Построение", "caption Слой", "ask",
                                                       "caption Построение", "ask", "close"}));
    events.Events.clear();
    {
        // With looNoConfirmCancel, a click stops at once without an "ask" event.
        TLongOperationSection again("Поиск", true, looNoConfirmCancel);
        EXPECT_FALSE(op.Terminated()); // a new first section clears the flag
        op.TerminateClicked();
        EXPECT_TRUE(op.Terminated());
    }
    EXPECT_EQ(events.Events, (std::vector<std::string>{"show+stop", "caption Поиск", "close"}));
    op.SetViewFactory(nullptr);
}
