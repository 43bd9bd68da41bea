/*
 * Line editors that check their text as it changes. TCheckedLineEdit wraps a QLineEdit and an
 * error mark, and every change of text, whether typed or set through SetText, goes through
 * Recheck. Recheck asks the subclass's CheckText and stores the message, and IsValid depends only
 * on whether that message is empty. TNumberEdit's CheckText parses the text and applies the sign,
 * zero, minimum and maximum rules in that order. Each rule setter rechecks, so the mark follows
 * rule changes.
 */
#include "plankat/ui/NumberEdit.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/ui/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace Plankat {

TCheckedLineEdit::TCheckedLineEdit(QWidget* aParent) : QWidget(aParent), FEdit(new QLineEdit(this)), FErrorMark(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FEdit, 1);
    // The mark is six pixels shorter than the editor's preferred height, so it fits within the
    // row.
    const int size = FEdit->sizeHint().height() - 6;
    FErrorMark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size));
    FErrorMark->setFixedSize(size, size);
    // The mark keeps its room while hidden so the editor does not jump.
    QSizePolicy policy = FErrorMark->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    FErrorMark->setSizePolicy(policy);
    FErrorMark->hide();
    layout->addWidget(FErrorMark);
    // Focusing the composite widget moves focus into the line edit.
    setFocusProxy(FEdit);
    // textEdited fires only for user edits, never for setText, so Edited reports only the user's
    // changes. Recheck runs first so handlers already see the new validity.
    connect(FEdit, &QLineEdit::textEdited, this, [this] {
        Recheck();
        emit Edited();
    });
}

void TCheckedLineEdit::SetText(const std::string& aText)
{
    FEdit->setText(ToQString(aText));
    Recheck();
}

void TCheckedLineEdit::Recheck()
{
    std::string error;
    // A passing check clears anything CheckText may have written; a failing check without a
    // message gets the default one.
    if (CheckText(ToUtf8(FEdit->text()), error))
        error.clear();
    else if (error.empty())
        error = "Введенное значение не является числом";
    FErrorMessage = error;
    FErrorMark->setToolTip(ToQString(error));
    FEdit->setToolTip(ToQString(error));
    FErrorMark->setVisible(!error.empty());
}

// Starts with the text of 0 and checks it under the default rules.
TNumberEdit::TNumberEdit(QWidget* aParent) : TCheckedLineEdit(aParent) { SetValue(0); }

void TNumberEdit::SetPrecision(int aPrecision)
{
    FPrecision = aPrecision;
    Recheck();
}

void TNumberEdit::SetAllowNegative(bool anAllow)
{
    FAllowNegative = anAllow;
    Recheck();
}

void TNumberEdit::SetAllowZero(bool anAllow)
{
    FAllowZero = anAllow;
    Recheck();
}

void TNumberEdit::SetMinValue(std::optional<double> aValue)
{
    FMinValue = aValue;
    Recheck();
}

void TNumberEdit::SetMaxValue(std::optional<double> aValue)
{
    FMaxValue = aValue;
    Recheck();
}

void TNumberEdit::SetValue(double aValue)
{
    SetText(ValueText(aValue));
}

bool TNumberEdit::CheckText(const std::string& aText, std::string& anError) const
{
    // Trimming first means surrounding spaces are accepted, and the message quotes the trimmed
    // text.
    const std::string text = Trim(aText);
    double value = 0;
    if (!TryEditTextToNumber(text, value)) {
        anError = "Введенное значение не является числом";
        return false;
    }
    if (!FAllowNegative && value < 0) {
        anError = "Число должно быть больше или равно нулю";
        return false;
    }
    if (!FAllowZero && value == 0) {
        anError = "Число не должно быть равно нулю";
        return false;
    }
    // Fills the placeholders of a bound message. For example, with a minimum of 1 and typed "
    // 0.5", the message quotes "0.5" and the minimum as ValueText formats it; an unset bound
    // becomes an empty string.
    auto substitute = [&](std::string aMessage) {
        aMessage = ReplaceAll(aMessage, "%TEXTVALUE%", text);
        aMessage = ReplaceAll(aMessage, "%MINVALUE%", FMinValue ? ValueText(*FMinValue) : std::string());
        aMessage = ReplaceAll(aMessage, "%MAXVALUE%", FMaxValue ? ValueText(*FMaxValue) : std::string());
        return ReplaceAll(aMessage, "%VALUE%", ValueText(value));
    };
    // Both bounds are inclusive: a value equal to the minimum or the maximum passes.
    if (FMinValue && value < *FMinValue) {
        anError = substitute("Введенное число \"%TEXTVALUE%\" меньше допустимого значения \"%MINVALUE%\"");
        return false;
    }
    if (FMaxValue && value > *FMaxValue) {
        anError = substitute("Введенное число \"%TEXTVALUE%\" больше допустимого значения \"%MAXVALUE%\"");
        return false;
    }
    return true;
}

bool TNumberEdit::TryGetValue(double& aValue, std::string& anError) const
{
    // Relies on the result Recheck stored rather than checking the text again.
    if (!IsValid()) {
        anError = ErrorMessage();
        return false;
    }
    return TryEditTextToNumber(ToUtf8(Editor()->text()), aValue);
}

double TNumberEdit::Value() const
{
    double value = 0;
    std::string error;
    if (!TryGetValue(value, error))
        throw EConvertError(error);
    return value;
}

} // namespace Plankat
