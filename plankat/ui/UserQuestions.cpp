/*
 * Keeps one process-wide TUserQuestions whose entries start as Qt dialogs and message helpers,
 * converting between QString and UTF-8 std::string at each edge. Code asks through
 * UserQuestions(), and a test replaces single entries and calls ResetUserQuestions() to return to
 * the dialogs.
 */
#include "plankat/ui/UserQuestions.h"

#include "plankat/support/Exceptions.h"
#include "plankat/ui/CoordinateSystemEditor.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace Plankat {

namespace {

TUserQuestions DefaultQuestions()
{
    TUserQuestions q;
    // QFileDialog gives an empty string on cancel, so this entry then returns "".
    q.ChooseFolder = [](QWidget* aParent, const QString& aTitle) {
        return ToUtf8(QFileDialog::getExistingDirectory(aParent, aTitle));
    };
    // A cancelled dialog gives an empty list and so an empty vector; paths keep the dialog's
    // order.
    q.ChooseFiles = [](QWidget* aParent, const QString& aTitle, const QString& aFilter) {
        std::vector<std::string> files;
        for (const QString& file : QFileDialog::getOpenFileNames(aParent, aTitle, QString(), aFilter))
            files.push_back(ToUtf8(file));
        return files;
    };
    q.Inform = [](QWidget* aParent, const QString& aText) { ShowInformationMessage(aParent, ToUtf8(aText)); };
    q.ShowError = [](QWidget* aParent, const QString& aText) { ShowErrorMessage(aParent, ToUtf8(aText)); };
    q.Confirm = [](QWidget* aParent, const QString& aText) { return AskYesNo(aParent, ToUtf8(aText), "Подтверждение"); };
    q.OpenFile = [](const std::string& aPath) { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(aPath))); };
    q.EditCoordinateSystem = [](QWidget* aParent, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aReference) {
        return SelectCoordinateSystem(aParent, aCatalog, aReference, {cseDisableNull});
    };
    return q;
}

} // namespace

void RequireWidgetApplication(const char* aWhat)
{
    if (!HasWidgetApplication())
        throw Exception(std::string(aWhat) + " недоступен: программа работает без окон");
}

TUserQuestions& UserQuestions()
{
    // Built on the first call; every later call returns this same object, so replaced entries stay
    // in force until a reset.
    static TUserQuestions questions = DefaultQuestions();
    return questions;
}

void ResetUserQuestions()
{
    // Assigns into the existing object, so references taken earlier from UserQuestions() see the
    // default entries again.
    UserQuestions() = DefaultQuestions();
}

} // namespace Plankat
