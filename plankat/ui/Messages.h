#pragma once
// The module's message boxes in Russian, the guard every window handler runs its work in (an
// exception becomes an error box over the window instead of leaving the event loop), and the
// "ОК"/"Отмена" buttons of its dialogs.
#include <functional>
#include <string>

class QDialog;
class QDialogButtonBox;
class QWidget;

namespace Plankat {

// The title of the module's information and error boxes.
extern const char* const cModuleTitle; // "Планкат"

void ShowErrorMessage(QWidget* aParent, const std::string& aMessage);
void ShowInformationMessage(QWidget* aParent, const std::string& aMessage);
// "Да"/"Нет" question; "Нет" is the default button. True for "Да".
bool AskYesNo(QWidget* aParent, const std::string& aMessage, const std::string& aTitle);

// Runs anAction; an exception is shown with ShowErrorMessage. False when one was raised.
bool RunGuarded(QWidget* aParent, const std::function<void()>& anAction);

// "ОК" (the default button) and "Отмена", wired to the dialog's accept and reject; the caller places them.
QDialogButtonBox* CreateOkCancelButtons(QDialog& aDialog);

} // namespace Plankat
