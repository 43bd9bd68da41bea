/*
 * Displays task runs. TRichEditLog appends each new journal line to a text edit in its type's
 * colour. TProgressBarTaskActivity steps a bar for the outermost operation and processes pending
 * events. TTaskRunPanel joins a journal, a label-and-bar activity and a TTaskExecution fed by
 * both, and BeginRun and EndRun bracket each run. TTaskRunDialog turns close and reject into stop
 * requests while a run is active.
 */
#include "plankat/ui/TaskRunPanel.h"

#include "plankat/processing/LongOperation.h"
#include "plankat/ui/LongOperationForm.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace Plankat {

QColor TRichEditLog::TypeColor(TLogMessageType aType, const QPalette& aPalette)
{
    switch (aType) {
    case lmtFatal:
    case lmtError:
        return QColor(0xFF, 0, 0);
    case lmtWarrning:
        return QColor(0x80, 0x80, 0); // olive
    default:
        return aPalette.color(QPalette::ButtonText);
    }
}

void TRichEditLog::Clear()
{
    TLinesLog::Clear();
    if (FRichEdit)
        FRichEdit->clear();
}

void TRichEditLog::DoWrite(TLogMessageType aType, const std::string& aMessage)
{
    // When the base write adds no line, nothing is shown.
    const size_t before = Lines().size();
    TLinesLog::DoWrite(aType, aMessage);
    if (Lines().size() == before || !FRichEdit)
        return;
    // The stored line, not aMessage, is displayed, so any prefix added when the line was stored
    // appears too.
    const TLine& line = Lines().back();
    QTextCursor cursor(FRichEdit->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only between lines, which avoids an empty first line.
    if (!FRichEdit->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(TypeColor(line.Type, FRichEdit->palette()));
    cursor.insertText(ToQString(line.Text), format);
    // Scrolling to the maximum keeps the newest line in view.
    FRichEdit->verticalScrollBar()->setValue(FRichEdit->verticalScrollBar()->maximum());
}

TProgressBarTaskActivity::TProgressBarTaskActivity(QProgressBar* aBar, TSteps aSteps) : FBar(aBar), FSteps(aSteps) {}

void TProgressBarTaskActivity::OperationStarted(const std::string&, int anIterationCount)
{
    // FDepth counts nested operations, and only the outermost one sets the range. An outer
    // operation with 5 iterations gives a range of 0..5, and nested operations leave it alone. A
    // count of 0 gives 0..1, not 0..0, so the bar does not turn into a busy indicator.
    const bool outermost = FDepth++ == 0;
    if (outermost && FBar) {
        FBar->setRange(0, std::max(anIterationCount, 1));
        FBar->setValue(0);
    }
    // Nested starts always process events; the outermost start does so only with psAfterEachItem.
    if (!outermost || FSteps == psAfterEachItem)
        QCoreApplication::processEvents();
}

void TProgressBarTaskActivity::OperationIterate(const std::string&)
{
    // Only iterations at depth 1 advance the bar, one step each.
    if (FDepth == 1 && FBar)
        FBar->setValue(FBar->value() + 1);
    QCoreApplication::processEvents();
}

void TProgressBarTaskActivity::OperationRunning() { QCoreApplication::processEvents(); }

void TProgressBarTaskActivity::Reset()
{
    TTerminatedTaskActivity::Reset();
    // The depth is cleared as well, so a run aborted mid-nesting does not skew the next one.
    FDepth = 0;
}

void BindProgressLabel(TProgressLabelTaskActivity& anActivity, QLabel* aLabel, QProgressBar* aBar)
{
    // The range is copied once here; later changes to Min or Max are not reflected.
    aBar->setRange(anActivity.Min(), anActivity.Max());
    QPointer<QLabel> label(aLabel);
    QPointer<QProgressBar> bar(aBar);
    // The activity is captured by raw pointer, and the callback is stored in that same activity.
    // The widgets are held by QPointer, so deleted ones are skipped.
    TProgressLabelTaskActivity* activity = &anActivity;
    anActivity.FOnProgressChanged = [activity, label, bar] {
        if (bar)
            bar->setValue(activity->Position());
        if (label)
            label->setText(ToQString(activity->LabelText()));
    };
}

// The initialisation order matters: FLog wraps FEdit, and FExecution takes FActivity and FLog, so
// these must be built first, as their declaration order ensures.
TTaskRunPanel::TTaskRunPanel(QWidget* aParent)
    : QGroupBox(ToQString("Журнал"), aParent), FEdit(new QPlainTextEdit(this)), FLabel(new QLabel(ToQString("Процесс"), this)),
      FBar(new QProgressBar(this)), FCancelButton(new QPushButton(ToQString("Отмена"), this)), FButtons(new QHBoxLayout),
      FActivity(std::make_shared<TProgressLabelTaskActivity>()), FLog(std::make_shared<TRichEditLog>(FEdit)),
      FExecution({FActivity}, {FLog})
{
    FExecution.FOptions = teoGenerateExceptionOnTerminate;
    FLog->FWriteDateTime = true;
    FEdit->setObjectName("Journal");
    FEdit->setReadOnly(true);
    FEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    FLabel->setObjectName("ProgressLabel");
    FBar->setObjectName("ProgressBar");
    FBar->setTextVisible(false);
    FCancelButton->setObjectName("CancelButton");
    BindProgressLabel(*FActivity, FLabel, FBar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FLabel);
    layout->addWidget(FBar);
    // The stretch puts Cancel at the right; buttons added later through Buttons() go after it.
    FButtons->addStretch(1);
    FButtons->addWidget(FCancelButton);
    layout->addLayout(FButtons);
    // Cancel outside a run does nothing.
    connect(FCancelButton, &QPushButton::clicked, this, [this] {
        if (FRunning)
            AskStop();
    });
}

void TTaskRunPanel::BeginRun()
{
    InstallQtProgressViews(window());
    FLog->Clear();
    FActivity->Reset();
    FLabel->setText(ToQString("Процесс"));
    FBar->setValue(FBar->minimum());
    SetProgressVisible(true);
    FRunning = true;
    ResetMessagePumpThrottle();
}

void TTaskRunPanel::EndRun()
{
    FRunning = false;
    SetProgressVisible(false);
}

void TTaskRunPanel::AskStop()
{
    // Once a stop has been requested, the question is not asked again.
    if (FActivity->Terminated())
        return;
    if (AskYesNo(this, "Остановить процесс ?", "Подтверждение"))
        FActivity->Terminate();
}

void TTaskRunPanel::SetProgressVisible(bool aVisible)
{
    FLabel->setVisible(aVisible);
    FBar->setVisible(aVisible);
}

void TTaskRunDialog::closeEvent(QCloseEvent* anEvent)
{
    // Ignoring the event keeps the window open while the run continues; the user is only asked
    // whether to stop it.
    if (FRunPanel && FRunPanel->Running()) {
        anEvent->ignore();
        FRunPanel->AskStop();
        return;
    }
    QDialog::closeEvent(anEvent);
}

// Escape also goes through reject, so during a run it asks to stop instead of closing.
void TTaskRunDialog::reject()
{
    if (FRunPanel && FRunPanel->Running())
        FRunPanel->AskStop();
    else
        QDialog::reject();
}

} // namespace Plankat
