/*
 * Drives the single waiting window. Begin and End keep a stack of the captions that were showing,
 * so each End restores the caption of the enclosing section, and the last End closes and drops the
 * view. The view is made once per window by the installed factory, and every step works without
 * one. Begin and SetCaption repaint and pump messages, and the pump's throttle lives in
 * TaskActivity.cpp.
 */
#include "plankat/processing/LongOperation.h"

#include "plankat/processing/TaskActivity.h"

namespace Plankat {

TLongOperation& TLongOperation::Instance()
{
    static TLongOperation instance;
    return instance;
}

void TLongOperation::SetViewFactory(std::function<std::unique_ptr<ILongOperationView>()> aFactory)
{
    FViewFactory = std::move(aFactory);
}

void TLongOperation::Begin(const std::string& aCaption, bool aCanTerminate, TLongOperationOptions anOptions)
{
    if (!FWindowOpen) {
        FWindowOpen = true;
        FView = FViewFactory ? FViewFactory() : nullptr;
        FCanTerminate = aCanTerminate;
    }
    // The options of the latest Begin govern the stop button, and End leaves them as they are.
    FOptions = anOptions;
    // Saves the caption shown so far. E.g. Begin("A") then Begin("B") stacks the empty caption and
    // then "A", so the first End shows "A" again.
    FCaptions.push_back(FCaption);
    if (FCaptions.size() == 1) {
        FCaption.clear();
        FTerminated = false;
        if (FView)
            FView->Show(FCanTerminate);
    }
    FCaption = aCaption;
    if (FView) {
        FView->SetCaption(FCaption);
        FView->Repaint();
    }
    // A window just opened is drawn at once, however recently messages were last pumped.
    if (FCaptions.size() == 1)
        ResetMessagePumpThrottle();
    PumpMessages();
}

void TLongOperation::End()
{
    if (FCaptions.empty())
        return;
    std::string previous = FCaptions.back();
    FCaptions.pop_back();
    if (!FCaptions.empty()) {
        FCaption = previous;
        if (FView)
            FView->SetCaption(FCaption);
        return;
    }
    FCaption.clear();
    if (FView)
        FView->Close();
    FView.reset();
    FWindowOpen = false;
}

void TLongOperation::SetCaption(const std::string& aCaption)
{
    if (FCaptions.empty())
        return;
    FCaption = aCaption;
    if (FView) {
        FView->SetCaption(FCaption);
        FView->Repaint();
    }
    PumpMessages();
}

void TLongOperation::TerminateClicked()
{
    if (FTerminated || !FCanTerminate)
        return;
    if (FOptions & looNoConfirmCancel)
        FTerminated = true;
    else
        FTerminated = FView && FView->ConfirmCancel();
}

void TLongOperation::Refresh()
{
    if (FView && !FCaptions.empty())
        FView->Repaint();
}

} // namespace Plankat
