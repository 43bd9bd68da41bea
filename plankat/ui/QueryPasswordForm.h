#pragma once
// The administrator password dialog: the notice, the masked field "Пароль:", "ОК" and "Отмена".
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Plankat {

class TQueryPasswordForm : public QDialog {
    Q_OBJECT
public:
    // An empty caption gives "Запрос пароля".
    TQueryPasswordForm(QWidget* aParent, const std::string& aCaption);

    QLabel* Notice() const { return FNotice; }
    QLineEdit* PasswordEdit() const { return FPasswordEdit; }
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }
    std::string Password() const;

private:
    QLabel* FNotice;
    QLineEdit* FPasswordEdit;
    QPushButton* FOkButton;
    QPushButton* FCancelButton;
};

// Asks for the password modally; false when cancelled. The text is UTF-8 (the shape of the add-on's
// password query). Without a widget application: false.
bool ExecutePasswordDialog(QWidget* aParent, const std::string& aCaption, std::string& aText);

} // namespace Plankat
