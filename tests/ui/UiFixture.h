#pragma once
// The one widget application of a test program, and screenshots of windows into the build tree.
#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace PlankatUiTest {

// Qt allows one application object per process; every test of widgets calls this first.
inline void EnsureWidgetApplication()
{
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv); // lives until the process ends
}

// Lets the widget lay itself out and paint, then saves it as <build>/screenshots/<name>.png.
// Returns the file written ("" when the build folder is unknown).
inline std::string SaveScreenshot(QWidget& aWidget, const std::string& aName)
{
    const char* build = std::getenv("PLANKAT_BUILD_DIR");
    if (!build)
        return "";
    QDir dir(QString::fromUtf8(build));
    dir.mkpath("screenshots");
    if (!aWidget.isVisible())
        aWidget.show();
    QApplication::processEvents();
    const QString file = dir.filePath("screenshots/" + QString::fromUtf8(aName.c_str()) + ".png");
    aWidget.grab().save(file);
    return file.toStdString();
}

} // namespace PlankatUiTest
