#pragma once
// Progress of long operations: activities that receive nested operation starts, iterations and
// completions, and the throttled pump that keeps the host responsive while they run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Plankat {

// The hook that lets the host process its pending events (a UI installs its event loop, a terminal
// tool its progress drawing and interrupt check). Replaces the previous hook; an empty one uninstalls.
using TMessagePumpHook = std::function<void()>;
void SetMessagePumpHook(TMessagePumpHook aHook);
// Runs the hook at most once per half second; true when it ran. Also refreshes the long-operation
// window when one is shown.
bool PumpMessages();
// Lets the next PumpMessages run at once (for a new run, or a test).
void ResetMessagePumpThrottle();

// Receives the progress of an operation; every operation does nothing at this level.
class TTaskActivity {
public:
    virtual ~TTaskActivity() = default;
    // A nested operation begins; anIterationCount of -1 or 0 means unknown.
    virtual void OperationStarted(const std::string& aCaption, int anIterationCount) {}
    // One iteration of the innermost operation; the caption may be empty.
    virtual void OperationIterate(const std::string& aCaption) {}
    virtual void UpdateCaption(const std::string& aCaption) {}
    // The operation is alive without iterating.
    virtual void OperationRunning() {}
    // The innermost operation ends.
    virtual void OperationCompleted() {}
    virtual bool Terminated() { return false; }

    // The activity, or a new one that does nothing.
    static std::shared_ptr<TTaskActivity> Ensure(std::shared_ptr<TTaskActivity> aTaskActivity);
};
using TTaskActivityPtr = std::shared_ptr<TTaskActivity>;

class TNullTaskActivity : public TTaskActivity {};

// Forwards every operation to each item in order; terminated when any item is.
class TTaskActivityGroup : public TTaskActivity {
public:
    explicit TTaskActivityGroup(std::vector<TTaskActivityPtr> anItems = {}) : FItems(std::move(anItems)) {}
    std::vector<TTaskActivityPtr> FItems;

    void OperationStarted(const std::string& aCaption, int anIterationCount) override;
    void OperationIterate(const std::string& aCaption) override;
    void UpdateCaption(const std::string& aCaption) override;
    void OperationRunning() override;
    void OperationCompleted() override;
    bool Terminated() override;
};

// An activity with a stop flag that a Cancel button sets.
class TTerminatedTaskActivity : public TTaskActivity {
public:
    bool Terminated() override { return FTerminated; }
    virtual void Reset() { FTerminated = false; }
    virtual void Terminate() { FTerminated = true; }

protected:
    bool FTerminated = false;
};

// One level of nested progress.
struct TProgressInfo {
    int FCount = 0;          // expected iterations; 0 or less when unknown
    int FCurrentIndex = -1;  // -1 before the first iteration
    bool FCompleted = false; // the level's current child operation has completed

    void MoveNext()
    {
        ++FCurrentIndex;
        FCompleted = false;
    }
    // False when the count is unknown; otherwise the share done, at most 1.
    bool TryGetRate(double& aRate) const;
    // "index/count:completed", e.g. "1/4:0".
    std::string ToString() const;
};

// Keeps a stack of nested levels and works out the overall rate of progress.
class TProgressTaskActivity : public TTerminatedTaskActivity {
public:
    void OperationStarted(const std::string& aCaption, int anIterationCount) override;
    void OperationIterate(const std::string& aCaption) override;
    void OperationRunning() override;
    // Raises "Несоответствие инструкций OperationStarted и OperationCompleted" with no level open.
    void OperationCompleted() override;
    // Clears the flag and the levels.
    void Reset() override;

    // The innermost level, or nullptr.
    const TProgressInfo* CurrentProgressInfo() const { return FItems.empty() ? nullptr : &FItems.back(); }
    size_t Depth() const { return FItems.size(); }
    // 0..1: the outermost level's rate plus each deeper counted level's rate weighted by the share of
    // one iteration of the levels above; deeper levels stop counting at the first unknown count.
    double ProgressRate() const;
    // The levels' strings joined by ",".
    std::string ToString() const;

protected:
    std::vector<TProgressInfo> FItems;
};

// The text and position a progress label and bar show, kept as plain values that a window or a
// terminal draws whenever FOnProgressChanged fires.
class TProgressLabelTaskActivity : public TProgressTaskActivity {
public:
    TProgressLabelTaskActivity(int aMin = 0, int aMax = 100) : FMin(aMin), FMax(aMax), FPosition(aMin) {}

    void OperationStarted(const std::string& aCaption, int anIterationCount) override;
    void OperationIterate(const std::string& aCaption) override;
    void UpdateCaption(const std::string& aCaption) override;
    void OperationCompleted() override;

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    const std::string& LabelText() const;

    std::function<void()> FOnProgressChanged;

private:
    void ProgressChanged();

    int FMin, FMax, FPosition;
    std::string FCaption; // caption of the current operation
    // The label is put together when it is read: iterations only note what it shows.
    std::string FIterationCaption;
    mutable std::string FLabelText;
    mutable bool FLabelValid = true;
};

} // namespace Plankat
