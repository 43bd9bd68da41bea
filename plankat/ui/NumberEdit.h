#pragma once
// Line editors that check their text as the user types: an invalid editor shows an error mark whose
// hint is the message. TNumberEdit holds one floating-point number; its text is read with "." or ","
// as the decimal separator and written with the user's.
#include "plankat/support/Numbers.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace Plankat {

class TCheckedLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit TCheckedLineEdit(QWidget* aParent = nullptr);
    QLineEdit* Editor() const { return FEdit; }
    // The check of the current text; the message is empty for a valid text.
    bool IsValid() const { return FErrorMessage.empty(); }
    const std::string& ErrorMessage() const { return FErrorMessage; }
    // The error mark (visible only while the text is invalid).
    QLabel* ErrorMark() const { return FErrorMark; }

signals:
    // The user changed the text (not emitted when a value is set from code).
    void Edited();

protected:
    // Checks aText; on failure sets anError and returns false.
    virtual bool CheckText(const std::string& aText, std::string& anError) const = 0;
    // Sets the text from code and checks it.
    void SetText(const std::string& aText);
    // Checks the current text again (after a change of the rules).
    void Recheck();

private:
    QLineEdit* FEdit;
    QLabel* FErrorMark;
    std::string FErrorMessage;
};

class TNumberEdit : public TCheckedLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* aParent = nullptr);
    // Significant digits shown (14 unless set).
    void SetPrecision(int aPrecision);
    void SetAllowNegative(bool anAllow);
    // A zero refused with "Число не должно быть равно нулю" (a scaling factor of zero would collapse
    // every coordinate onto one line).
    void SetAllowZero(bool anAllow);
    void SetMinValue(std::optional<double> aValue);
    void SetMaxValue(std::optional<double> aValue);

    void SetValue(double aValue);
    // The value of a valid text; otherwise false with the editor's message.
    bool TryGetValue(double& aValue, std::string& anError) const;
    // Raises EConvertError with the editor's message for an invalid text.
    double Value() const;

protected:
    bool CheckText(const std::string& aText, std::string& anError) const override;

private:
    std::string ValueText(double aValue) const { return NumberToEditText(aValue, FPrecision); }
    int FPrecision = 14;
    bool FAllowNegative = true;
    bool FAllowZero = true;
    std::optional<double> FMinValue, FMaxValue;
};

} // namespace Plankat
