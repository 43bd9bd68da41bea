#pragma once
// The journal page part that the module's checking and filling dialogs share: the coloured journal
// with timestamps, the progress label and bar, and the execution that feeds them.
#include "plankat/processing/TaskExecution.h"

#include <QDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Plankat {

// A journal shown in a read-only text edit: the lines kept by TLinesLog, each in the colour of its
// type (errors red, warnings olive, the rest the button-text colour); the view follows the last line.
class TRichEditLog : public TLinesLog {
public:
    explicit TRichEditLog(QPlainTextEdit* anEdit) : FRichEdit(anEdit) {}
    void Clear() override;
    static QColor TypeColor(TLogMessageType aType, const QPalette& aPalette);

protected:
    void DoWrite(TLogMessageType aType, const std::string& aMessage) override;

private:
    QPointer<QPlainTextEdit> FRichEdit;
};

// A run's progress on a bar, one step per iteration of its outermost operation; the window stays
// responsive meanwhile (pending events are processed at each start, step and OperationRunning), and
// Terminate asks the run to stop. The export wizard and the import dialog show their runs with it.
class TProgressBarTaskActivity : public TTerminatedTaskActivity {
public:
    // How the run iterates its outermost operation: after each item, so the window responds from the
    // start; or before each item, so the first step follows the start at once and events wait for it.
    enum TSteps { psAfterEachItem, psBeforeEachItem };

    explicit TProgressBarTaskActivity(QProgressBar* aBar, TSteps aSteps = psAfterEachItem);
    void OperationStarted(const std::string& aCaption, int anIterationCount) override;
    void OperationIterate(const std::string& aCaption) override;
    void OperationRunning() override;
    void OperationCompleted() override { --FDepth; }
    void Reset() override;

private:
    QPointer<QProgressBar> FBar;
    TSteps FSteps;
    int FDepth = 0;
};

// Shows an activity's label text and position in a label and a bar whenever its progress changes.
void BindProgressLabel(TProgressLabelTaskActivity& anActivity, QLabel* aLabel, QProgressBar* aBar);

// Group "Журнал": the journal (with timestamps), the progress label ("Процесс") and bar, and a row of
// buttons starting with "Отмена"; the execution stops on its activity with
// {teoGenerateExceptionOnTerminate}.
class TTaskRunPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TTaskRunPanel(QWidget* aParent = nullptr);

    TTaskExecution& Execution() { return FExecution; }
    TRichEditLog& Log() { return *FLog; }
    TProgressLabelTaskActivity& Activity() { return *FActivity; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QHBoxLayout* Buttons() const { return FButtons; }
    bool Running() const { return FRunning; }

    // A new run: the journal emptied, the stop flag and levels cleared, progress shown.
    void BeginRun();
    // The run ended however it ended: progress hidden.
    void EndRun();
    // "Отмена" during a run: unless already stopped, asks "Остановить процесс ?" and stops on Yes.
    void AskStop();
    void SetProgressVisible(bool aVisible);

private:
    QPlainTextEdit* FEdit;
    QLabel* FLabel;
    QProgressBar* FBar;
    QPushButton* FCancelButton;
    QHBoxLayout* FButtons;
    std::shared_ptr<TProgressLabelTaskActivity> FActivity;
    std::shared_ptr<TRichEditLog> FLog;
    TTaskExecution FExecution;
    bool FRunning = false;
};

// A dialog that runs an operation in its TTaskRunPanel: while the run goes on, closing it (the
// window's close box, Escape) only asks to stop the run.
class TTaskRunDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    TTaskRunPanel* RunPanel() const { return FRunPanel; }

protected:
    void closeEvent(QCloseEvent* anEvent) override;
    void reject() override;

    TTaskRunPanel* FRunPanel = nullptr; // made by the derived dialog
};

} // namespace Plankat
