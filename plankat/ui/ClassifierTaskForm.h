#pragma once
// The task panel's form: the toolbar of everyday operations, the filter box and the classifier tree.
#include "plankat/classifier/MetaClassStyles.h"
#include "plankat/tree/ClassifierTreeViewModel.h"
#include "plankat/settings/UserPrefs.h"
#include "plankat/ui/TreeViewControl.h"

#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QStackedWidget;
class QStatusBar;
class QToolBar;

namespace Plankat {

class TAutoFillObjectsProcessor;
class TDelayedEvent;
class TObjectVerificationProcessor;
class TPlankatFacade;
class TTreeViewControl;
class TZemisAPIHelper;

// The windows the toolbar opens, set by whoever assembles the module; an unset action does nothing.
struct TTaskFormActions {
    std::function<bool()> OnEditParameters; // true when the user confirmed the parameters
    std::function<void()> OnExport;
    std::function<void()> OnImport;
    std::function<void()> OnDataCheck;
    std::function<void()> OnAutoFill;
};

class TClassifierTaskForm : public QWidget {
    Q_OBJECT
public:
    explicit TClassifierTaskForm(QWidget* aParent = nullptr);
    ~TClassifierTaskForm() override;

    // Set before InitializeForm.
    TZemisAPIHelper* FApiHelper = nullptr;
    std::shared_ptr<TClassifier> FClassifier;
    std::shared_ptr<TPlankatFacade> FFacade;
    std::shared_ptr<TAutoFillObjectsProcessor> FFillObjectsProcessor;
    std::shared_ptr<TObjectVerificationProcessor> FVerifyObjectsProcessor;
    TUserPrefsPtr FPrefs;
    TTaskFormActions FActions;

    // Hands the tree model the helper and the classifier, and the tree prefs the preference scope.
    void InitializeForm();
    // Drops the references InitializeForm handed on.
    void FinalizeForm();
    // Rebuilds the tree (writing no expanded flags meanwhile), selects the first node.
    void ReloadTree();
    void InvalidateTreeView();
    // Repaints once from the event loop, however often it is asked before.
    void AsyncInvalidateTreeView();
    // Asks for a GLOBALID, finds, selects and frames the object, tells the user.
    void SearchObject();

    TClassifierTreeViewModel& TreeViewModel() { return *FTreeViewModel; }
    TTreeViewControl& TreeViewControl() { return *FTreeViewControl; }

    QStatusBar* StatusBar;
    QStackedWidget* PageControl;
    QToolBar* ToolBar;
    QLineEdit* FilterEdit;
    TClassifierTreeView* ClassifierTree;
    QAction* EditParametersToolButton;
    QAction* ExistingStatusToolButton;
    QAction* PlannedForPlacementToolButton;
    QAction* PlannedForReconstructionToolButton;
    QAction* PlannedToBeEliminatedToolButton;
    QAction* ExportToolButton;
    QAction* ImportToolButton;
    QAction* DataCheckToolButton;
    QAction* AutoFillObjectsToolButton;
    QAction* SearchObjectToolButton;

signals:
    // After each repaint of the whole tree.
    void TreeInvalidated();

private:
    QAction* AddStatusButton(const char* aName, const char* aCaption, int anImage, TDataObjectStatus aStatus);
    QAction* AddButton(const char* aName, const char* aCaption, int anImage, std::function<void()> aClick);
    // Runs a handler; a failure is shown in the standard error box and the panel stays usable.
    void Guarded(const std::function<void()>& aHandler);
    void StatusToggled(TDataObjectStatus aStatus, bool aDown);
    void EditParameters();
    void NodeImageClicked(const QModelIndex& anIndex);
    void NodeDoubleClicked(const QModelIndex& anIndex);
    bool IsBold(const TTreeViewNode& aNode) const;

    std::shared_ptr<TClassifierTreePrefs> FTreeViewPrefs;
    std::unique_ptr<TClassifierTreeViewModel> FTreeViewModel;
    TTreeViewControl* FTreeViewControl; // owned by the form as a QObject
    std::shared_ptr<TGroupTreeViewFilter> FTreeViewFilter;
    std::shared_ptr<TClassiferWordFilter> FTextFilter;
    TDelayedEvent* FAsyncTreeInvalidateEvent; // owned by the form as a QObject
    bool FSuspendChangePrefs = false;
};

} // namespace Plankat
