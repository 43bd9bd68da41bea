#pragma once
// The export wizard: the user ticks sections, layers and classes of the classifier, chooses the
// transformation and a folder, and watches the export run with its journal. The tree is the
// classifier tree model (its filter, captions, expansion and ticks), the run itself is TGmlExportRun,
// and the affine steps are kept in the user profile by TAffineStepsPrefs between showings.
#include "plankat/settings/AffineStepsPrefs.h"

#include <QDialog>

#include <memory>

class QCloseEvent;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace Plankat {

class TClassifier;
class TClassiferWordFilter;
class TClassifierTreeViewModel;
class TCoordinateSystemCatalog;
class TTerminatedTaskActivity;
class TTransformationPage;
class TClassifierTreeView;
class TTreeViewControl;
class TZemisAPIHelper;

// Shows the export wizard modally over aParent. Without a widget application it raises Exception.
void ExecuteExportForm(QWidget* aParent, TZemisAPIHelper& aHelper, const TClassifier& aClassifier);

class TExportForm : public QDialog {
    Q_OBJECT
public:
    enum TExportStatus { esStoped = 0, esActive = 1, esDone = 2 };

    explicit TExportForm(QWidget* aParent = nullptr);
    ~TExportForm() override;

    // Fills the tree, the catalog and the saved affine steps. Raises when the catalog cannot be set
    // up or the saved steps are damaged; the form must not be shown then.
    void Init(TZemisAPIHelper& aHelper, const TClassifier& aClassifier);

    TExportStatus Status() const { return FStatus; }

    // The user profile keys of the saved affine steps.
    static constexpr const char* cTransformDataCountKey = TAffineStepsPrefs::cTransformDataCountKey;
    static constexpr const char* cTransformDataLineKey = TAffineStepsPrefs::cTransformDataLineKey;

    // The tree's model (the wizard's classifier tree).
    TClassifierTreeViewModel& TreeModel() const { return *FTreeModel; }

protected:
    void reject() override;

private:
    void BuildTreePage(QWidget* aPage);
    void BuildProgressPage(QWidget* aPage);
    void NextClick();
    void PrevClick();
    void CloseClick();
    bool AskStop();
    void UpdateButtons();
    void RunExport();
    void LoadAffine();
    bool SaveAffine();

    TZemisAPIHelper* FHelper = nullptr;
    const TClassifier* FClassifier = nullptr;
    std::unique_ptr<TCoordinateSystemCatalog> FCatalog;
    std::shared_ptr<TTerminatedTaskActivity> FActivity;
    TExportStatus FStatus = esStoped;

    std::unique_ptr<TClassifierTreeViewModel> FTreeModel;
    std::shared_ptr<TClassiferWordFilter> FTreeFilter;

    QStackedWidget* FPages;
    TClassifierTreeView* FTree;
    TTreeViewControl* FTreeControl;
    QLineEdit* FFilterEdit;
    QComboBox* FDocTypeBox;
    TTransformationPage* FTransformationPage;
    QProgressBar* FProgressBar;
    QPlainTextEdit* FLogsMemo;
    QPushButton* FCloseButton;
    QPushButton* FNextButton;
    QPushButton* FPrevButton;
};

} // namespace Plankat
