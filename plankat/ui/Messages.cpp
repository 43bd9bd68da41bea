#include "plankat/ui/Messages.h"

#include "plankat/ui/QtText.h"

#include <QMessageBox>

namespace Plankat {

const char* const cModuleTitle = "Планкат";

void ShowInformation(QWidget* aParent, const std::string& aText)
{
    QMessageBox::information(aParent, ToQString(cModuleTitle), ToQString(aText));
}

void ShowError(QWidget* aParent, const std::string& aText)
{
    QMessageBox::critical(aParent, ToQString(cModuleTitle), ToQString(aText));
}

bool AskYesNo(QWidget* aParent, const std::string& aTitle, const std::string& aText)
{
    return QMessageBox::question(aParent, ToQString(aTitle), ToQString(aText), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace Plankat
