#include "plankat/ui/QueryPasswordForm.h"

#include "plankat/ui/QtText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Plankat {

TQueryPasswordForm::TQueryPasswordForm(QWidget* aParent, const std::string& aCaption)
    : QDialog(aParent),
      FNotice(new QLabel(ToQString("ВНИМАНИЕ! Для выполнения данной операции необходимо знание пароля. "
                                   "Введите пароль и нажмите кнопку \"OK\""),
                         this)),
      FPasswordEdit(new QLineEdit(this)), FOkButton(new QPushButton(ToQString("ОК"), this)),
      FCancelButton(new QPushButton(ToQString("Отмена"), this))
{
    setObjectName("QueryPasswordForm");
    setWindowTitle(ToQString(aCaption.empty() ? "Запрос пароля" : aCaption));
    FNotice->setObjectName("Notice");
    FNotice->setWordWrap(true);
    FNotice->setMinimumWidth(380);
    FPasswordEdit->setObjectName("PasswordEdit");
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    FOkButton->setObjectName("OkButton");
    FOkButton->setDefault(true);
    FCancelButton->setObjectName("CancelButton");

    auto* field = new QFormLayout;
    field->addRow(ToQString("Пароль:"), FPasswordEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FNotice);
    layout->addLayout(field);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FPasswordEdit->setFocus();
}

std::string TQueryPasswordForm::Password() const { return ToUtf8(FPasswordEdit->text()); }

bool ExecutePasswordDialog(QWidget* aParent, const std::string& aCaption, std::string& aText)
{
    if (!HasWidgetApplication())
        return false; // nobody to ask: refused
    TQueryPasswordForm form(aParent, aCaption);
    if (form.exec() != QDialog::Accepted)
        return false;
    aText = form.Password();
    return true;
}

} // namespace Plankat
