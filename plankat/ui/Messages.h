#pragma once
// The standard message boxes of the module's windows: information, errors, and Yes/No questions.
#include <QWidget>

#include <exception>
#include <string>

namespace Plankat {

// The title of the module's information and error boxes.
extern const char* const cModuleTitle; // "Планкат"

void ShowInformation(QWidget* aParent, const std::string& aText);
void ShowError(QWidget* aParent, const std::string& aText);
// Yes/No question with No as the default button; true for Yes.
bool AskYesNo(QWidget* aParent, const std::string& aTitle, const std::string& aText);

// Runs anAction; an exception it raises is shown as an error box (the window stays usable).
// True when it ran to the end.
template <class F>
bool RunShowingErrors(QWidget* aParent, F&& anAction)
{
    try {
        anAction();
        return true;
    } catch (const std::exception& e) {
        ShowError(aParent, e.what());
    }
    return false;
}

} // namespace Plankat
