#pragma once
// The standard dialogs the module's windows ask the user through. Each entry can be replaced, so a
// test answers the questions itself and never opens a native dialog.
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace Plankat {

struct TCoordinateReferenceDef;
class TCoordinateSystemCatalog;

struct TUserQuestions {
    // A folder; "" when the user cancels.
    std::function<std::string(QWidget* aParent, const QString& aTitle)> ChooseFolder;
    // Files to open (several allowed) with a filter such as "GML файлы (*.gml)"; empty when cancelled.
    std::function<std::vector<std::string>(QWidget* aParent, const QString& aTitle, const QString& aFilter)> ChooseFiles;
    std::function<void(QWidget* aParent, const QString& aText)> Inform;
    std::function<void(QWidget* aParent, const QString& aText)> ShowError;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget* aParent, const QString& aText)> Confirm;
    // Opens the file with the desktop's program for it.
    std::function<void(const std::string& aPath)> OpenFile;
    // Lets the user choose a coordinate system; true and aReference changed when confirmed.
    std::function<bool(QWidget* aParent, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aReference)>
        EditCoordinateSystem;
};

// Raises Exception "<aWhat> недоступен: программа работает без окон" in a process without a widget
// application, where no window may be made.
void RequireWidgetApplication(const char* aWhat);

// The process-wide set, initially the Qt dialogs.
TUserQuestions& UserQuestions();
void ResetUserQuestions();

} // namespace Plankat
