#pragma once
// The data-check window: starts the verification of every classifier object, shows its journal and
// lists the objects with findings, from which an object is framed, selected or opened in the host.
#include "plankat/ui/TaskRunPanel.h"

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Plankat {

class TObjectVerificationProcessor;
class TZemisAPIHelper;

class TVerificationForm : public TTaskRunDialog {
    Q_OBJECT
public:
    enum TPage { pgParameters = 0, pgJournal = 1, pgResults = 2 };

    // The helper and the processor must outlive the window.
    TVerificationForm(QWidget* aParent, TZemisAPIHelper& aHelper, TObjectVerificationProcessor& aProcessor);

    // "Запуск": one run, its journal, then the findings.
    void Run();
    // The processor's findings of its last run into the list and the summary.
    void FillResults();

    int CurrentPage() const;
    QPushButton* RunButton() const { return FRunButton; }
    QPushButton* ResultsButton() const { return FResultsButton; }
    QPushButton* JournalButton() const { return FJournalButton; }
    QTreeWidget* ResultList() const { return FResultList; }
    QLabel* CheckedCount() const { return FCheckedCount; }
    QLabel* FaultyCount() const { return FFaultyCount; }
    QAction* ShowOnMapAction() const { return FShowOnMap; }
    QAction* OpenPropertiesAction() const { return FOpenProperties; }

private:
    // The object id of the selected row ("" when none).
    std::string SelectedId() const;
    void UpdateActions();
    void ShowOnMap();
    void OpenProperties();
    void SelectObject(QTreeWidgetItem* anItem);

    TZemisAPIHelper& FHelper;
    TObjectVerificationProcessor& FProcessor;
    QStackedWidget* FPages;
    QPushButton* FRunButton;
    QPushButton* FResultsButton;
    QPushButton* FJournalButton;
    QTreeWidget* FResultList;
    QLabel* FCheckedCount;
    QLabel* FFaultyCount;
    QAction* FShowOnMap;
    QAction* FOpenProperties;
};

// Opens the window without waiting for it (one at a time: an open one is brought forward);
// nothing without a widget application.
void ExecuteVerificationDialog(QWidget* aParent, TZemisAPIHelper& aHelper, TObjectVerificationProcessor& aProcessor);
// The open window, or nullptr.
TVerificationForm* OpenVerificationForm();
// Frees the open window (before the module is unloaded: its code goes with the module).
void CloseVerificationDialog();

} // namespace Plankat
