/*
 * Dialog for the two scale denominators and the style switch. Init fills the widgets, and
 * ApplyToParams reads them back through TModuleParameters::ApplyTexts into a temporary object,
 * copying the values over only if reading succeeds. Cancel is wired to reject in the constructor,
 * but OK is not connected there. ExecuteParametersDialog wires OK so that applying runs under
 * RunGuarded and the dialog is accepted only on success.
 */
#include "plankat/ui/ParametersForm.h"

#include "plankat/settings/ModuleParameters.h"
#include "plankat/support/Numbers.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace Plankat {

TParametersForm::TParametersForm(QWidget* aParent)
    : QDialog(aParent), FViewScaleEdit(new QLineEdit(this)), FSymbolViewScaledEdit(new QLineEdit(this)),
      FEnableStylesCheckBox(new QCheckBox(ToQString("Включить функцию переопределения стилей"), this)),
      FOkButton(new QPushButton(ToQString("ОК"), this)), FCancelButton(new QPushButton(ToQString("Отмена"), this))
{
    // Object names let each widget be looked up by name.
    setObjectName("ParametersForm");
    setWindowTitle(ToQString("Параметры"));
    FViewScaleEdit->setObjectName("ViewScaleEdit");
    FSymbolViewScaledEdit->setObjectName("SymbolViewScaledEdit");
    FEnableStylesCheckBox->setObjectName("EnableStylesCheckBox");
    FOkButton->setObjectName("OkButton");
    FCancelButton->setObjectName("CancelButton");
    // Digits only.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    FViewScaleEdit->setValidator(digits);
    FSymbolViewScaledEdit->setValidator(digits);

    auto* page = new QGroupBox(ToQString("Параметры"), this);
    auto* form = new QFormLayout(page);
    form->addRow(ToQString("Масштаб для стилей 1:"), FViewScaleEdit);
    form->addRow(ToQString("Масштаб для символов 1:"), FSymbolViewScaledEdit);
    form->addRow(FEnableStylesCheckBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addLayout(buttons);
    // A fixed border: 411 × 213, or what the rows need when the font is larger.
    setSizeGripEnabled(false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The hint is taken after the layout is complete, so it covers the rows; if they need 450
    // pixels of width, the width becomes 450 instead of 411.
    const QSize needed = minimumSizeHint();
    setFixedSize(std::max(411, needed.width()), std::max(213, needed.height()));
    // Enter presses OK.
    FOkButton->setDefault(true);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TParametersForm::Init(const TModuleParameters& aParameters)
{
    FViewScaleEdit->setText(ToQString(IntToStr(aParameters.FStylesViewScale)));
    FSymbolViewScaledEdit->setText(ToQString(IntToStr(aParameters.FSymbolStylesViewScale)));
    FEnableStylesCheckBox->setChecked(aParameters.FEnableStyles);
}

void TParametersForm::ApplyToParams(TModuleParameters& aParameters) const
{
    // All or nothing: a text that is no integer leaves every parameter as it was.
    TModuleParameters read;
    // The temporary is filled first, so if ApplyTexts raises, none of the three assignments below
    // happen and aParameters stays unchanged.
    read.ApplyTexts(ToUtf8(FViewScaleEdit->text()), ToUtf8(FSymbolViewScaledEdit->text()), FEnableStylesCheckBox->isChecked());
    aParameters.FStylesViewScale = read.FStylesViewScale;
    aParameters.FSymbolStylesViewScale = read.FSymbolStylesViewScale;
    aParameters.FEnableStyles = read.FEnableStyles;
}

bool ExecuteParametersDialog(QWidget* aParent, TModuleParameters& aParameters)
{
    // Without a widget application no window is shown and the parameters are left untouched.
    if (!HasWidgetApplication())
        return false;
    TParametersForm form(aParent);
    form.Init(aParameters);
    // Capturing form and aParameters by reference is valid because exec blocks inside this scope
    // until the dialog closes.
    QObject::connect(form.OkButton(), &QPushButton::clicked, &form, [&] {
        if (RunGuarded(&form, [&] { form.ApplyToParams(aParameters); }))
            form.accept();
    });
    // The result is Accepted only through form.accept in the OK handler, that is, after the
    // parameters have been applied.
    return form.exec() == QDialog::Accepted;
}

} // namespace Plankat
