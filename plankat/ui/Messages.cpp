/*
 * Provides the module's message boxes and dialog helpers. ShowErrorMessage and
 * ShowInformationMessage share ShowMessage, a modal box titled cModuleTitle with a single "ОК"
 * button. AskYesNo is a warning box that takes its own title. RunGuarded turns a std::exception
 * into an error box, and CreateOkCancelButtons wires a button box to a dialog's accept and reject.
 */
#include "plankat/ui/Messages.h"

#include "plankat/ui/QtText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace Plankat {

const char* const cModuleTitle = "Планкат";

namespace {

void ShowMessage(QWidget* aParent, QMessageBox::Icon anIcon, const std::string& aMessage)
{
    // Standard buttons with Russian texts: the role is the standard one whatever the language.
    QMessageBox box(anIcon, QString::fromUtf8(cModuleTitle), ToQString(aMessage), QMessageBox::Ok, aParent);
    // Only the text changes; the button keeps its standard Ok role.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
}

} // namespace

void ShowErrorMessage(QWidget* aParent, const std::string& aMessage)
{
    ShowMessage(aParent, QMessageBox::Critical, aMessage);
}

void ShowInformationMessage(QWidget* aParent, const std::string& aMessage)
{
    ShowMessage(aParent, QMessageBox::Information, aMessage);
}

bool AskYesNo(QWidget* aParent, const std::string& aMessage, const std::string& aTitle)
{
    QMessageBox box(QMessageBox::Warning, ToQString(aTitle), ToQString(aMessage), QMessageBox::Yes | QMessageBox::No,
                    aParent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    // With No as both the default and the escape button, Enter, Esc or closing the box all answer
    // no.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Any result other than Yes, including closing the box, gives false.
    return box.exec() == QMessageBox::Yes;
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
    // Buttons with custom text still carry their roles, so the box's accepted and rejected signals
    // fire for them.
    QPushButton* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // Making OK the default lets Enter accept the dialog.
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &aDialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &aDialog, &QDialog::reject);
    return buttons;
}

} // namespace Plankat
