// zemis render: the active project view drawn into a PNG file, with the registered add-ons running
// so that their style-view modifiers apply.
#include "zemis/cli/Commands.h"

#include "zemis/addons/AddOnRunner.h"
#include "zemis/cli/AddOnHost.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/render/MapRenderer.h"

#include "plankat/crs/CSTypes.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <QBuffer>
#include <QGuiApplication>

#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace Zemis {

using namespace Plankat;

namespace {

const int cMaxSide = 20000;

void Usage()
{
    std::cerr << "usage: zemis render --db FILE --out PNG [--bbox \"X1 Y1 X2 Y2\"] [--size WxH]\n"
                 "  (default bbox: the extent of the database's objects; default size: 1024x768)\n";
}

struct TRenderArgs {
    std::string Db, Out;
    bool HasBox = false;
    TBounds Box;
    int Width = 1024, Height = 768;
};

// Throws std::invalid_argument for anything but the options above.
TRenderArgs ParseRenderArgs(const std::vector<std::string>& anArgs)
{
    TRenderArgs r;
    for (size_t i = 0; i < anArgs.size(); ++i) {
        const std::string& a = anArgs[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= anArgs.size()) throw std::invalid_argument(a + " needs a value");
            return anArgs[++i];
        };
        if (a == "--db")
            r.Db = value();
        else if (a == "--out")
            r.Out = value();
        else if (a == "--bbox") {
            const std::string& text = value();
            int words = 0;
            for (const std::string& word : Split(text, ' '))
                words += Trim(word).empty() ? 0 : 1;
            TCSRect box;
            if (words != 4 || !box.TryParse(text)) throw std::invalid_argument("--bbox needs four numbers: \"X1 Y1 X2 Y2\"");
            if (!(box.P2.X > box.P1.X) || !(box.P2.Y > box.P1.Y))
                throw std::invalid_argument("--bbox \"" + text + "\" has no width or no height");
            r.Box.Add(box.P1.X, box.P1.Y);
            r.Box.Add(box.P2.X, box.P2.Y);
            r.HasBox = true;
        } else if (a == "--size") {
            const std::string& text = value();
            auto x = text.find('x');
            if (x == std::string::npos || !TryDecimalStrToInt(text.substr(0, x), r.Width) ||
                !TryDecimalStrToInt(text.substr(x + 1), r.Height) || r.Width < 1 || r.Height < 1 || r.Width > cMaxSide ||
                r.Height > cMaxSide)
                throw std::invalid_argument("--size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(cMaxSide) +
                                            ", not \"" + text + "\"");
        } else
            throw std::invalid_argument("unknown argument \"" + a + "\"");
    }
    if (r.Db.empty() || r.Out.empty()) throw std::invalid_argument("--db and --out are required");
    return r;
}

// The objects' extent with a small margin.
TBounds DefaultBox(TZemisDatabase& aDb)
{
    TBounds b = StoredExtentWithMargin(aDb);
    if (b.Empty) throw Exception("В базе данных нет объектов: задайте область отрисовки (--bbox)");
    return b;
}

} // namespace

int RunRenderCommand(const std::vector<std::string>& anArgs)
{
    TRenderArgs a;
    try {
        a = ParseRenderArgs(anArgs);
    } catch (const std::invalid_argument& e) {
        std::cerr << "zemis render: " << e.what() << "\n";
        Usage();
        return 2;
    }
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QGuiApplication> gui;
    static int argc = 1;
    static char name[] = "zemis";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) gui = std::make_unique<QGuiApplication>(argc, argv);

    // Drawing changes nothing: the database is read only.
    auto host = TZemisHost::Open(a.Db, TOpenMode::ReadOnly);
    TBounds box = a.HasBox ? a.Box : DefaultBox(*host->Database());
    QImage image(a.Width, a.Height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw Exception("Недостаточно памяти для изображения " + std::to_string(a.Width) + "x" + std::to_string(a.Height));
    TRenderStats stats;

    TVxPtr<TAddOnManager> manager = NewAddOnManager(host, a.Db);
    manager->SetDialogs(nullptr, [](const std::string& aText) { std::cerr << "  message: " << aText << "\n"; });
    TAddOnRunOptions options;
    options.WhileLoaded = [&]() { stats = TMapRenderer(host).Render(image, box); };
    // What the add-ons say goes to the error stream; their failures do not stop the drawing.
    std::ostringstream log;
    auto printLog = [&]() {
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
    if (!image.save(&buffer, "PNG")) throw Exception("Не удалось записать изображение PNG");
    WriteFileReplacing(a.Out, std::string_view(png.constData(), size_t(png.size())));
    for (auto& e : host->WindowState().ModifierErrors) std::cerr << "modifier error: " << e << "\n";
    std::cout << "rendered " << stats.Objects << " objects, " << stats.Shapes << " shapes into " << a.Out << " (" << a.Width
              << "x" << a.Height << ", " << FloatToStr(box.X1) << " " << FloatToStr(box.Y1) << " " << FloatToStr(box.X2) << " "
              << FloatToStr(box.Y2) << ")\n";
    return 0;
}

} // namespace Zemis
