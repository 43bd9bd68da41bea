#include "plankat/ui/Messages.h"

#include "plankat/ui/QtText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace Plankat {

namespace {

void ShowMessage(QWidget* aParent, QMessageBox::Icon anIcon, const char* aTitle, const std::string& aMessage)
{
    QMessageBox box(anIcon, QString::fromUtf8(aTitle), ToQString(aMessage), QMessageBox::NoButton, aParent);
    box.setDefaultButton(box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole));
    box.exec();
}

} // namespace

void ShowErrorMessage(QWidget* aParent, const std::string& aMessage)
{
    ShowMessage(aParent, QMessageBox::Critical, "Ошибка", aMessage);
}

void ShowInformationMessage(QWidget* aParent, const std::string& aMessage)
{
    ShowMessage(aParent, QMessageBox::Information, "Информация", aMessage);
}

bool AskYesNo(QWidget* aParent, const std::string& aMessage, const std::string& aTitle)
{
    QMessageBox box(QMessageBox::Warning, ToQString(aTitle), ToQString(aMessage), QMessageBox::NoButton, aParent);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool RunGuarded(QWidget* aParent, const std::function<void()>& anAction)
{
    try {
        anAction();
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(aParent, e.what());
    }
    return false;
}

QDialogButtonBox* CreateOkCancelButtons(QDialog& aDialog)
{
    auto* buttons = new QDialogButtonBox(&aDialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &aDialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &aDialog, &QDialog::reject);
    return buttons;
}

} // namespace Plankat
