// zemis window: the desktop window on a database, with the registered add-ons running in it.
#include "zemis/cli/Commands.h"

#include "zemis/addons/AddOnRunner.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/cli/AddOnHost.h"
#include "zemis/gui/MainWindow.h"
#include "zemis/gui/MapWidget.h"

#include "plankat/support/CommandLine.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"

#include <QApplication>
#include <QBuffer>

#include <iostream>
#include <memory>
#include <sstream>

namespace Zemis {

using namespace Plankat;

namespace {

const char* const cUsage =
    "usage: zemis window --db FILE [--grab PNG]\n"
    "  (--grab: draw the window once into PNG and quit; QT_QPA_PLATFORM=offscreen needs no display)\n";

// Check order matters: --db is checked first, then the display, and only then is QApplication
// constructed.
int Window(const TCommandLine& aLine)
{
    const std::string db = aLine.Value("--db");
    const std::string grab = aLine.Value("--grab");
    if (db.empty())
        throw EUsageError("--db is required");
    // With no platform set and no display variable, the command stops here with an error that
    // points to "zemis render".
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw Exception("Нет дисплея (DISPLAY и WAYLAND_DISPLAY не заданы): нарисуйте карту в файл командой zemis render");
    // Static because QApplication keeps a reference to argc and the argv array while it lives.
    static int argc = 1;
    static char name[] = "zemis";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    // Opened in the default mode, unlike render, because the window and its add-ons can write.
    auto host = TZemisHost::Open(db);
    TVxPtr<TAddOnManager> manager = NewAddOnManager(host, db);
    TMainWindow window(host, manager.Get());
    TAddOnRunOptions options;
    // Each add-on's macros are added to the window when it starts.
    options.Started = [&](IVxAddOn* anAddOn, IVxMacroAttrsList* aMacros) { window.AddMacros(anAddOn, aMacros); };
    options.WhileLoaded = [&]() {
        window.show();
        // Without --grab, exec blocks until the window is closed. With --grab, one event pass and
        // a wait for drawing come before the capture.
        if (grab.empty()) {
            QApplication::exec();
            return;
        }
        QApplication::processEvents();
        window.Map()->WaitForDrawing();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The grab is encoded in memory first, so a failed encoding leaves the output file
        // untouched.
        if (!window.grab().save(&buffer, "PNG")) throw Exception("Не удалось записать изображение PNG");
        WriteFileReplacing(grab, std::string_view(png.constData(), size_t(png.size())));
        std::cout << "window drawn into " << grab << "\n";
    };
    std::ostringstream log;
    int failures = 0;
    try {
        failures = RunAddOns(TRegistry(), manager.Get(), options, log);
    } catch (...) {
        std::cerr << log.str();
        throw;
    }
    // The log is printed only when an add-on failed, and any failure makes the exit code 1.
    if (failures) std::cerr << log.str();
    return failures == 0 ? 0 : 1;
}

} // namespace

int RunWindowCommand(const std::vector<std::string>& anArgs)
{
    TCommandInfo info;
    info.Name = "zemis window";
    info.Usage = cUsage;
    info.Options.Values = {"--db", "--grab"};
    info.Options.Help = false;
    info.Options.Positional = false;
    info.Options.RepeatsReplace = true;
    // A missing value and an unknown word both use the same message.
    info.Options.NeedsValue = info.Options.Unknown = "unexpected argument \"%s\"";
    return RunCommand(info, anArgs, Window);
}

} // namespace Zemis
