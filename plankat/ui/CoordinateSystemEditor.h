#pragma once
// The dialog in which the user chooses a coordinate system from the catalog's list or writes its
// description (format, parameters, area of definition, axis exchange); and the registry of
// format-specific editors that its "Конструирование" button opens.
#include "plankat/crs/CoordinateReferenceDef.h"
#include "plankat/support/EnumSet.h"
#include "plankat/support/TreeViewModel.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;

namespace Plankat {

class TCoordinateSystemCatalog;

enum TCoordinateSystemEditorOption {
    cseDisableNull,     // the local (empty) description is neither offered nor listed
    cseNeedBounds,      // an area of definition is required
    cseDisableList,     // only the parameter page is offered
    cseDisableSwitchXY, // the axis-exchange check box is hidden
};
using TCoordinateSystemEditorOptions = TEnumSet<TCoordinateSystemEditorOption, 4>;

struct TCoordinateSystemEditorConfiguration {
    TCoordinateSystemEditorOptions Options;
    // A format left out of the format list ("" for none); compared without regard to case.
    std::string FiltredFormat;
};

// An editor for descriptions of one format. Edit changes the description in place and returns true
// when the user confirmed.
class TCoordinateSystemCustomEditor {
public:
    virtual ~TCoordinateSystemCustomEditor() = default;
    virtual bool Edit(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aCoordinateReference) = 0;
};
using TCoordinateSystemCustomEditorPtr = std::shared_ptr<TCoordinateSystemCustomEditor>;

// The process-wide registry of format editors (format names compared without regard to case;
// registering a name again replaces its editor). "MSK" has the zone editor from the start.
void RegisterCoordinateSystemEditor(const std::string& aFormat, TCoordinateSystemCustomEditorPtr anEditor);
TCoordinateSystemCustomEditorPtr FindCoordinateSystemEditor(const std::string& aFormat);

// Opens the dialog on aCoordinateReference; true with the chosen description when the user confirms.
// The wizards pass {cseDisableNull}. False without asking in a process without windows.
bool SelectCoordinateSystem(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog,
                            TCoordinateReferenceDef& aCoordinateReference, TCoordinateSystemEditorOptions anOptions);
bool EditCoordinateSystem(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aCoordinateReference,
                          const TCoordinateSystemEditorConfiguration& aConfiguration);

class TCoordinateSystemEditorForm : public QDialog {
    Q_OBJECT
public:
    TCoordinateSystemEditorForm(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog,
                                const TCoordinateReferenceDef& aCoordinateReference,
                                const TCoordinateSystemEditorConfiguration& aConfiguration);
    ~TCoordinateSystemEditorForm() override;

    // The description the dialog ends with.
    const TCoordinateReferenceDef& CoordinateReference() const { return FCoordinateReference; }
    bool IsListPageShown() const;
    void ShowListPage();
    void ShowParametersPage();

    // Parameter page, with the checks of the "ОК" button when aCheck is set (ECoordinateSystemError).
    TCoordinateReferenceDef ReadParametersPage(bool aCheck) const;
    void ShowDescription(const TCoordinateReferenceDef& aCoordinateReference);
    // The buttons' commands; errors are raised as ECoordinateSystemError.
    void TestParameters();
    void CopyToClipboard() const;
    void PasteFromClipboard();
    void Construct();

    void accept() override;

    QLineEdit* FilterEdit() const { return FFilter; }
    QTreeWidget* List() const { return FList; }
    QLineEdit* NameEdit() const { return FName; }
    QComboBox* FormatBox() const { return FFormat; }
    QPlainTextEdit* ParametersEdit() const { return FParameters; }
    QLineEdit* BoundsEdit() const { return FBounds; }
    QCheckBox* SwitchXYBox() const { return FSwitchXY; }
    QPushButton* ConstructButton() const { return FConstruct; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

private:
    QWidget* CreateListPage();
    QWidget* CreateParametersPage();
    void FillList();
    void FillFormats();
    void FormatChosen();
    // The description of a list row.
    TCoordinateReferenceDef RowDescription(int aRow) const;
    bool HasOption(TCoordinateSystemEditorOption anOption) const { return FConfiguration.Options.Contains(anOption); }

    TCoordinateSystemCatalog& FCatalog;
    TCoordinateSystemEditorConfiguration FConfiguration;
    TCoordinateReferenceDef FCoordinateReference;
    TCoordinateSystemCustomEditorPtr FCustomEditor;
    // The module's word filter; only Latin letters compare without regard to case in this list.
    TWordsFilter FFilterWords{TWordsFilter::wcLatinOnly};
    QTimer* FFilterTimer;
    QRadioButton* FListChoice = nullptr;
    QRadioButton* FParametersChoice = nullptr;
    QStackedWidget* FPages = nullptr;
    QLineEdit* FFilter = nullptr;
    QTreeWidget* FList = nullptr;
    QLineEdit* FName = nullptr;
    QComboBox* FFormat = nullptr;
    QPlainTextEdit* FParameters = nullptr;
    QLineEdit* FBounds = nullptr;
    QCheckBox* FSwitchXY = nullptr;
    QPushButton* FConstruct = nullptr;
};

} // namespace Plankat
