#pragma once
// The module's message boxes in Russian, and the guard every window handler runs its work in:
// an exception becomes an error box over the window instead of leaving the event loop.
#include <functional>
#include <string>

class QWidget;

namespace Plankat {

void ShowErrorMessage(QWidget* aParent, const std::string& aMessage);
void ShowInformationMessage(QWidget* aParent, const std::string& aMessage);
// "Да"/"Нет" question; "Нет" is the default button. True for "Да".
bool AskYesNo(QWidget* aParent, const std::string& aMessage, const std::string& aTitle);

// Runs anAction; an exception is shown with ShowErrorMessage. False when one was raised.
bool RunGuarded(QWidget* aParent, const std::function<void()>& anAction);

} // namespace Plankat
