#pragma once
// Progress of a long operation on a terminal: while it lives, the message pump draws the activity's
// label and rate on standard error (when that is a terminal) and Ctrl+C stops the activity. A second
// Ctrl+C ends the program at once.
#include "plankat/processing/TaskActivity.h"

#include <memory>

namespace PlankatCli {

class TTerminalProgress {
public:
    explicit TTerminalProgress(std::shared_ptr<Plankat::TProgressLabelTaskActivity> anActivity);
    ~TTerminalProgress();
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    // Erases the progress line, when one is drawn, so that a line of output can follow.
    void ClearLine();

    // True once Ctrl+C was pressed.
    static bool Interrupted();

private:
    void Draw();

    std::shared_ptr<Plankat::TProgressLabelTaskActivity> FActivity;
    bool FTerminal;
    bool FDrawn = false;
};

} // namespace PlankatCli
