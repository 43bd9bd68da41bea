// zemis render: the active project view drawn into a PNG file, with the registered add-ons running
// so that their style-view modifiers apply.
#include "zemis/cli/Commands.h"

#include "zemis/addons/AddOnRunner.h"
#include "zemis/cli/AddOnHost.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/render/MapRenderer.h"

#include "plankat/support/CommandLine.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Numbers.h"

#include <QBuffer>
#include <QGuiApplication>

#include <iostream>
#include <memory>
#include <sstream>

namespace Zemis {

using namespace Plankat;

namespace {

// The upper limit for each side given with --size; RenderArgs refuses anything larger.
const int cMaxSide = 20000;

const char* const cUsage = "usage: zemis render --db FILE --out PNG [--bbox \"X1 Y1 X2 Y2\"] [--size WxH]\n"
                           "  (default bbox: the extent of the database's objects; default size: 1024x768)\n";

// When HasBox is false, Box is ignored and Render uses DefaultBox instead.
struct TRenderArgs {
    std::string Db, Out;
    bool HasBox = false;
    TBounds Box;
    int Width = 1024, Height = 768;
};

TOptionSpec RenderOptions()
{
    TOptionSpec r;
    r.Values = {"--db", "--out", "--bbox", "--size"};
    r.Help = false;
    r.Positional = false;
    r.RepeatsReplace = true;
    r.NeedsValue = "%s needs a value";
    r.Unknown = "unknown argument \"%s\"";
    return r;
}

// Raises EUsageError for values out of form.
TRenderArgs RenderArgs(const TCommandLine& aLine)
{
    TRenderArgs r;
    r.Db = aLine.Value("--db");
    r.Out = aLine.Value("--out");
    if (aLine.Values.count("--bbox")) {
        const std::string text = aLine.Value("--bbox");
        TBoxNumbers box;
        if (ParseBoxText(text, box) != TBoxTextResult::Parsed)
            throw EUsageError("--bbox needs four numbers: \"X1 Y1 X2 Y2\"");
        // A box with equal X or equal Y values is refused; for example "0 0 0 10" has no width.
        if (box.X1 == box.X2 || box.Y1 == box.Y2)
            throw EUsageError("--bbox \"" + text + "\" has no width or no height");
        r.Box.Add(box.X1, box.Y1);
        r.Box.Add(box.X2, box.Y2);
        r.HasBox = true;
    }
    if (aLine.Values.count("--size")) {
        const std::string text = aLine.Value("--size");
        // The text is split at the first lowercase 'x'. "800x600" gives 800 by 600, while
        // "800X600" is refused. Each side must lie from 1 to cMaxSide.
        auto x = text.find('x');
        if (x == std::string::npos || !TryDecimalStrToInt(text.substr(0, x), r.Width) ||
            !TryDecimalStrToInt(text.substr(x + 1), r.Height) || r.Width < 1 || r.Height < 1 || r.Width > cMaxSide ||
            r.Height > cMaxSide)
            throw EUsageError("--size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(cMaxSide) +
                              ", not \"" + text + "\"");
    }
    // Checked last, so a malformed --bbox or --size is reported before a missing --db or --out.
    if (r.Db.empty() || r.Out.empty()) throw EUsageError("--db and --out are required");
    return r;
}

// The objects' extent with a small margin.
TBounds DefaultBox(TZemisDatabase& aDb)
{
    TBounds b = StoredExtentWithMargin(aDb);
    // An empty extent cannot be drawn, so the user is told to give --bbox.
    if (b.Empty) throw Exception("В базе данных нет объектов: задайте область отрисовки (--bbox)");
    return b;
}

int Render(const TRenderArgs& a)
{
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QGuiApplication> gui;
    // Static because QGuiApplication keeps a reference to argc and the argv array for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "zemis";
    static char* argv[] = {name, nullptr};
    // A new application is made only when none exists, and it is destroyed when Render returns.
    if (!QCoreApplication::instance()) gui = std::make_unique<QGuiApplication>(argc, argv);

    // Drawing changes nothing: the database is read only.
    auto host = TZemisHost::Open(a.Db, TOpenMode::ReadOnly);
    TBounds box = a.HasBox ? a.Box : DefaultBox(*host->Database());
    QImage image(a.Width, a.Height, QImage::Format_ARGB32_Premultiplied);
    // An image too large to allocate is null, so this reports it instead of drawing into nothing.
    if (image.isNull())
        throw Exception("Недостаточно памяти для изображения " + std::to_string(a.Width) + "x" + std::to_string(a.Height));
    TRenderStats stats;

    TVxPtr<TAddOnManager> manager = NewAddOnManager(host, a.Db);
    manager->SetDialogs(nullptr, [](const std::string& aText) { std::cerr << "  message: " << aText << "\n"; });
    TAddOnRunOptions options;
    // Drawing runs inside WhileLoaded, so the add-ons are loaded and their modifiers apply. stats
    // is captured by reference for the summary line.
    options.WhileLoaded = [&]() { stats = TMapRenderer(host).Render(image, box); };
    // What the add-ons say goes to the error stream; their failures do not stop the drawing.
    std::ostringstream log;
    auto printLog = [&]() {
        // The log is printed unless it holds only the "no active add-ons" line.
        if (log.str() != "no active add-ons\n") std::cerr << log.str();
    };
    try {
        RunAddOns(TRegistry(), manager.Get(), options, log);
    } catch (...) {
        printLog();
        throw;
    }
    printLog();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a failed encoding leaves the output file untouched.
    if (!image.save(&buffer, "PNG")) throw Exception("Не удалось записать изображение PNG");
    WriteFileReplacing(a.Out, std::string_view(png.constData(), size_t(png.size())));
    // Modifier errors collected during drawing are reported after the file is written.
    for (auto& e : host->WindowState().ModifierErrors) std::cerr << "modifier error: " << e << "\n";
    std::cout << "rendered " << stats.Objects << " objects, " << stats.Shapes << " shapes into " << a.Out << " (" << a.Width
              << "x" << a.Height << ", " << FloatToStr(box.X1) << " " << FloatToStr(box.Y1) << " " << FloatToStr(box.X2) << " "
              << FloatToStr(box.Y2) << ")\n";
    return 0;
}

} // namespace

int RunRenderCommand(const std::vector<std::string>& anArgs)
{
    TCommandInfo info;
    info.Name = "zemis render";
    info.Usage = cUsage;
    info.Options = RenderOptions();
    return RunCommand(info, anArgs, [](const TCommandLine& aLine) { return Render(RenderArgs(aLine)); });
}

} // namespace Zemis
