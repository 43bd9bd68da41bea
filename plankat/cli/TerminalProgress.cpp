/*
 * Draws a text progress bar on standard error from the message pump and turns Ctrl+C into stopping
 * the activity. The constructor installs a SIGINT handler that only sets a flag, saving the
 * previous action, and hooks the message pump. Each pump call terminates the activity once the
 * flag is set, and redraws the bar when standard error is a terminal. The destructor unhooks the
 * pump, restores the saved action and erases the line. The flag and the saved action are
 * file-level, so every instance shares them.
 */
#include "TerminalProgress.h"

#include "plankat/support/Text.h"

#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace PlankatCli {

using namespace Plankat;

namespace {

// Volatile sig_atomic_t, so that the handler may write it and the pump hook may read it.
volatile std::sig_atomic_t gInterrupted = 0;
struct sigaction gPrevious;

void OnInterrupt(int)
{
    if (gInterrupted) {
        // The second Ctrl+C: the default action.
        std::signal(SIGINT, SIG_DFL);
        // Restoring SIG_DFL before raising makes the process end as it would with no handler
        // installed.
        std::raise(SIGINT);
        return;
    }
    gInterrupted = 1;
}

} // namespace

TTerminalProgress::TTerminalProgress(std::shared_ptr<TProgressLabelTaskActivity> anActivity)
    : FActivity(std::move(anActivity)), FTerminal(isatty(STDERR_FILENO) == 1)
{
    // Cleared so that a Ctrl+C from an earlier progress does not stop the new activity.
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &gPrevious);
    SetMessagePumpHook([this] {
        if (gInterrupted)
            FActivity->Terminate();
        if (FTerminal)
            Draw();
    });
    ResetMessagePumpThrottle();
}

TTerminalProgress::~TTerminalProgress()
{
    // Unhooked first, because the hook captures this and must not run after the object is gone.
    SetMessagePumpHook(nullptr);
    sigaction(SIGINT, &gPrevious, nullptr);
    ClearLine();
}

void TTerminalProgress::ClearLine()
{
    // Nothing is written when no bar was drawn, for example when standard error is not a terminal.
    if (FDrawn)
        std::fputs("\r\033[K", stderr);
    FDrawn = false;
}

bool TTerminalProgress::Interrupted() { return gInterrupted != 0; }

void TTerminalProgress::Draw()
{
    constexpr int cWidth = 30;
    int range = FActivity->Max() - FActivity->Min();
    double rate = range > 0 ? double(FActivity->Position() - FActivity->Min()) / range : 0;
    // With Min 0, Max 200 and Position 50, rate is 0.25, so filled is int(7.5) = 7 marks and the
    // text shows 25%.
    int filled = int(rate * cWidth);
    // "\r\033[K" returns to the line start and clears it, so each draw overwrites the previous
    // bar.
    std::string bar = "\r\033[K[" + std::string(size_t(filled), '#') + std::string(size_t(cWidth - filled), '.') + "] " +
                      Format("%3d%% ", {int(rate * 100)}) + Utf8Left(FActivity->LabelText(), 60);
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
    FDrawn = true;
}

} // namespace PlankatCli
