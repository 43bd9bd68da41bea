/*
 * Throttles message pumping to one run per 500 ms, fans activity events out to groups, and turns
 * nested operations into a progress rate. TProgressTaskActivity keeps a stack of TProgressInfo
 * levels. OperationStarted pushes a level, OperationIterate advances the innermost one, and
 * OperationCompleted pops it and marks the parent's current item done, so starts and completions
 * must pair. TProgressLabelTaskActivity adds a label, rebuilt lazily from the iteration caption
 * and counter, and a position scaled between FMin and FMax. It reports each change through
 * FOnProgressChanged.
 */
#include "plankat/processing/TaskActivity.h"

#include "plankat/processing/LongOperation.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Plankat {

namespace {

struct TPumpState {
    TMessagePumpHook Hook;
    bool HasLast = false;
    std::chrono::steady_clock::time_point Last;
};

TPumpState& PumpState()
{
    // A single process-wide state, shared by every caller, including TLongOperation.
    static TPumpState state;
    return state;
}

} // namespace

void SetMessagePumpHook(TMessagePumpHook aHook) { PumpState().Hook = std::move(aHook); }

void ResetMessagePumpThrottle() { PumpState().HasLast = false; }

bool PumpMessages()
{
    auto& s = PumpState();
    auto now = std::chrono::steady_clock::now();
    // A call within 500 ms of the last accepted one does nothing and returns false. The first
    // call, or the first after ResetMessagePumpThrottle, always runs.
    if (s.HasLast && now - s.Last < std::chrono::milliseconds(500))
        return false;
    s.HasLast = true;
    s.Last = now;
    // The waiting window is repainted before the installed hook runs.
    TLongOperation::Instance().Refresh();
    if (s.Hook)
        s.Hook();
    return true;
}

std::shared_ptr<TTaskActivity> TTaskActivity::Ensure(std::shared_ptr<TTaskActivity> aTaskActivity)
{
    return aTaskActivity ? aTaskActivity : std::make_shared<TNullTaskActivity>();
}

void TTaskActivityGroup::OperationStarted(const std::string& aCaption, int anIterationCount)
{
    for (auto& item : FItems)
        item->OperationStarted(aCaption, anIterationCount);
}

void TTaskActivityGroup::OperationIterate(const std::string& aCaption)
{
    for (auto& item : FItems)
        item->OperationIterate(aCaption);
}

void TTaskActivityGroup::UpdateCaption(const std::string& aCaption)
{
    for (auto& item : FItems)
        item->UpdateCaption(aCaption);
}

void TTaskActivityGroup::OperationRunning()
{
    for (auto& item : FItems)
        item->OperationRunning();
}

void TTaskActivityGroup::OperationCompleted()
{
    for (auto& item : FItems)
        item->OperationCompleted();
}

bool TTaskActivityGroup::Terminated()
{
    // Any member asking to stop stops the whole group, and an empty group never stops.
    return std::any_of(FItems.begin(), FItems.end(), [](const TTaskActivityPtr& a) { return a->Terminated(); });
}

bool TProgressInfo::TryGetRate(double& aRate) const
{
    // A level with no known count has no rate, and ProgressRate stops at such a level.
    if (FCount <= 0)
        return false;
    if (FCurrentIndex < 0)
        aRate = 0;
    else
        aRate = std::min(1.0, (FCurrentIndex + (FCompleted ? 1 : 0)) / double(FCount));
    return true;
}

std::string TProgressInfo::ToString() const
{
    // E.g. "1/4:1" for index 1 of 4 with the item completed.
    return std::to_string(FCurrentIndex) + "/" + std::to_string(FCount) + ":" + (FCompleted ? "1" : "0");
}

void TProgressTaskActivity::OperationStarted(const std::string& aCaption, int anIterationCount)
{
    FItems.push_back(TProgressInfo{anIterationCount, -1, false});
}

void TProgressTaskActivity::OperationIterate(const std::string& aCaption)
{
    if (!FItems.empty())
        FItems.back().MoveNext();
}

// Running only pumps messages, so the 500 ms throttle applies.
void TProgressTaskActivity::OperationRunning() { PumpMessages(); }

void TProgressTaskActivity::OperationCompleted()
{
    if (FItems.empty())
        throw Exception("Несоответствие инструкций OperationStarted и OperationCompleted");
    // The finished level is one item of its parent, so the parent's current item is marked
    // completed.
    FItems.pop_back();
    if (!FItems.empty())
        FItems.back().FCompleted = true;
}

void TProgressTaskActivity::Reset()
{
    TTerminatedTaskActivity::Reset();
    FItems.clear();
}

double TProgressTaskActivity::ProgressRate() const
{
    double rate = 0;
    // Without levels, or when the outer count is unknown, the rate is 0.
    if (FItems.empty() || !FItems.front().TryGetRate(rate))
        return 0;
    // Each deeper level fills the share of one item of the level above. E.g. outer index 1 of 4,
    // not completed, gives 0.25 with weight 0.25. Inner 4 of 10 adds 0.4 × 0.25 = 0.1, for a total
    // of 0.35, and the next weight becomes 0.025.
    double weight = 1.0 / FItems.front().FCount;
    for (size_t i = 1; i < FItems.size(); ++i) {
        double levelRate = 0;
        if (!FItems[i].TryGetRate(levelRate))
            break;
        rate = std::min(1.0, rate + levelRate * weight);
        weight /= FItems[i].FCount;
    }
    return rate;
}

std::string TProgressTaskActivity::ToString() const
{
    std::string r;
    for (size_t i = 0; i < FItems.size(); ++i)
        r += (i ? "," : "") + FItems[i].ToString();
    return r;
}

void TProgressLabelTaskActivity::OperationStarted(const std::string& aCaption, int anIterationCount)
{
    TProgressTaskActivity::OperationStarted(aCaption, anIterationCount);
    FCaption = aCaption;
    FLabelText = aCaption;
    FLabelValid = true;
    ProgressChanged();
}

void TProgressLabelTaskActivity::OperationIterate(const std::string& aCaption)
{
    TProgressTaskActivity::OperationIterate(aCaption);
    if (CurrentProgressInfo()) {
        // An empty iteration caption falls back to the operation's caption. The label text is
        // rebuilt only when it is read.
        FIterationCaption = aCaption.empty() ? FCaption : aCaption;
        FLabelValid = false;
    }
    ProgressChanged();
}

const std::string& TProgressLabelTaskActivity::LabelText() const
{
    if (!FLabelValid) {
        const TProgressInfo* info = CurrentProgressInfo();
        // The counter is 1-based: index 4 of 10 reads "5 / 10", and with no known count it reads
        // only "5".
        std::string counter = info->FCount > 0 ? Format("%d / %d", {info->FCurrentIndex + 1, info->FCount})
                                               : Format("%d", {info->FCurrentIndex + 1});
        FLabelText = FIterationCaption + ". " + counter;
        FLabelValid = true;
    }
    return FLabelText;
}

void TProgressLabelTaskActivity::UpdateCaption(const std::string& aCaption)
{
    if (aCaption.empty())
        return;
    FLabelText = aCaption;
    FLabelValid = true;
    // A bound label is redrawn only when it is told of the change.
    if (FOnProgressChanged)
        FOnProgressChanged();
}

void TProgressLabelTaskActivity::OperationCompleted()
{
    TProgressTaskActivity::OperationCompleted();
    // When the outermost operation ends, the label is emptied.
    if (FItems.empty()) {
        FLabelText.clear();
        FLabelValid = true;
    }
    ProgressChanged();
}

void TProgressLabelTaskActivity::ProgressChanged()
{
    // An empty or inverted range pins the position to FMin. E.g. FMin 0, FMax 100 and rate 0.35
    // give 35, clamped to FMax.
    if (FMin >= FMax)
        FPosition = FMin;
    else
        FPosition = std::min(FMax, FMin + int(std::lround(ProgressRate() * (FMax - FMin))));
    if (FOnProgressChanged)
        FOnProgressChanged();
    PumpMessages();
}

} // namespace Plankat
