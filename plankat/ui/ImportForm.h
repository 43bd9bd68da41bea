#pragma once
// The import dialog: a list of GML files, the transformation, and the run of TGmlImportRun file by
// file with its journals; the run's progress and stop go through TProgressBarTaskActivity. Its size, position and column widths are kept in the user profile.
#include "plankat/crs/ImpExpTransformation.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace Plankat {

class TClassifier;
class TCoordinateSystemCatalog;
class TProgressBarTaskActivity;
class TTransformationPage;
class TZemisAPIHelper;

// Shows the import dialog modally over aParent. Without a widget application it raises Exception;
// it raises what TImportForm::Init raises.
void ExecuteImportForm(QWidget* aParent, TZemisAPIHelper& aHelper, const TClassifier& aClassifier);

class TImportForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportForm(QWidget* aParent = nullptr);
    ~TImportForm() override;

    // Raises when the catalog cannot be set up.
    void Init(TZemisAPIHelper& aHelper, const TClassifier& aClassifier);

    // Appends the files whose extension is ".gml" in any letter case; others are ignored.
    void AddFiles(const std::vector<std::string>& aFiles);
    // A run is in progress.
    bool Processed() const { return FProcessed; }

    // Shows the end of a run with problems; ExecuteFinallyMessageForm unless replaced.
    std::function<void(QWidget* aParent, const std::string& aMessage, const std::string& aLogFilePath)> FShowFinalMessage;

    // Profile keys and their defaults, in the order of the columns, then width, height, top, left.
    struct TStoredValue {
        const char* Key;
        int Default;
    };
    static const TStoredValue cStoredValues[7];

protected:
    void showEvent(QShowEvent* anEvent) override;
    // Every request to close: keeps the layout; during a run asks for a stop and stays open.
    void done(int aResult) override;

private:
    void RemoveSelected();
    void NextClick();
    void PrevClick();
    void UpdateButtons();
    void RunImport();
    void RestoreLayout();
    void StoreLayout();

    TZemisAPIHelper* FHelper = nullptr;
    const TClassifier* FClassifier = nullptr;
    std::unique_ptr<TCoordinateSystemCatalog> FCatalog;
    TCommonTransformation FCommonTransformation;
    bool FProcessed = false;
    // The run's progress on the bar; closing the dialog during a run stops it after the current file.
    std::shared_ptr<TProgressBarTaskActivity> FActivity;

    QStackedWidget* FPages;
    QTreeWidget* FFiles;
    QPushButton* FAddButton;
    QPushButton* FRemoveButton;
    TTransformationPage* FTransformationPage;
    QProgressBar* FProgressBar;
    QPushButton* FPrevButton;
    QPushButton* FNextButton;
    QPushButton* FCloseButton;
};

} // namespace Plankat
