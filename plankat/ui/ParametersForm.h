#pragma once
// The module parameters dialog: the two scale denominators and the status-style switch.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Plankat {

class TModuleParameters;

class TParametersForm : public QDialog {
    Q_OBJECT
public:
    explicit TParametersForm(QWidget* aParent = nullptr);

    // The parameters into the edits and the check box.
    void Init(const TModuleParameters& aParameters);
    // The edits and the check box back; text that is no integer raises EConvertError and changes nothing.
    void ApplyToParams(TModuleParameters& aParameters) const;

    QLineEdit* ViewScaleEdit() const { return FViewScaleEdit; }
    QLineEdit* SymbolViewScaledEdit() const { return FSymbolViewScaledEdit; }
    QCheckBox* EnableStylesCheckBox() const { return FEnableStylesCheckBox; }
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

private:
    QLineEdit* FViewScaleEdit;
    QLineEdit* FSymbolViewScaledEdit;
    QCheckBox* FEnableStylesCheckBox;
    QPushButton* FOkButton;
    QPushButton* FCancelButton;
};

// Shows the dialog modally; on "ОК" applies what was typed and returns true. Text that is no integer
// is shown as an error and the dialog stays open. Without a widget application: false.
bool ExecuteParametersDialog(QWidget* aParent, TModuleParameters& aParameters);

} // namespace Plankat
