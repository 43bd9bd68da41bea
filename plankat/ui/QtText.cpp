/*
 * Reports whether the process's Qt application object is a widget application.
 */
#include "plankat/ui/QtText.h"

#include <QApplication>

namespace Plankat {

bool HasWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace Plankat
