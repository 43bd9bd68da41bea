#pragma once
// A database whose project shows one map with one layer and one style, the objects drawn with a
// plain fill, and the renderer run over the world square (-50, -50)..(150, 150) at one pixel per unit.
#include "db/DbFixture.h"
#include "zemis/render/MapRenderer.h"

#include <QGuiApplication>

#include <array>

namespace ZemisRenderTest {

using namespace Plankat;
using Zemis::TBounds;
using Zemis::TRenderStats;

const QRgb cWhite = qRgb(255, 255, 255), cRed = qRgb(255, 0, 0), cBlue = qRgb(0, 0, 255), cGreen = qRgb(0, 255, 0);

// Zemis colours are 0x00BBGGRR.
const uint32_t zRed = 0x0000FF, zBlue = 0xFF0000, zGreen = 0x00FF00;

inline TBounds Rect(double x1, double y1, double x2, double y2)
{
    TBounds b;
    b.Add(x1, y1);
    b.Add(x2, y2);
    return b;
}

// The one application object of the test program (Qt allows one per process).
inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "test_render";
    static char* argv[] = {name, nullptr};
    // A test of widgets has made its QApplication already.
    if (!QCoreApplication::instance())
        static QGuiApplication app(argc, argv);
}

class RenderTest : public ZemisTest::TDbTest {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        TDbTest::SetUp();
        auto map = Area()->Maps()->AddVectorMap();
        map->Update();
        Map = map->ID();
        auto layer = map->Layers()->Add();
        layer->Update();
        Layer = layer->ID();
        auto style = layer->Styles()->Add();
        style->Update();
        Style = style->ID();
        auto project = Db()->Projects()->Item(0);
        project->Contents()->Add(Map);
        project->Update();
    }

    // One standard painter: the brush, no outline.
    void Fill(uint32_t aColor, int aBrushStyle = 0)
    {
        auto style = Db()->StyleFromID(Style);
        style->Painters()->Clear();
        auto p = std::dynamic_pointer_cast<IZemisStandardPainter>(style->Painters()->Add(ptStandard));
        p->Pen()->SetStyle(5);
        p->Brush()->SetColor(aColor);
        p->Brush()->SetStyle(aBrushStyle);
        style->Update();
    }

    // An object with one shape of closed rings, given as (x, y, convexity) lists.
    std::string AddArea(const std::vector<std::vector<std::array<double, 3>>>& aRings)
    {
        auto obj = Db()->MapObjects()->AddObject(Layer);
        auto contour = obj->Shapes()->Insert(-1, Style)->Contour();
        for (auto& ring : aRings) {
            auto part = contour->Insert(-1);
            for (auto& v : ring) part->InsertVertex(-1, v[0], v[1], v[2]);
            part->SetClosed(ring.size() > 1);
        }
        Db()->MapObjects()->UpdateChanges();
        return obj->ID();
    }
    std::string AddSquare(double x, double y, double aSize)
    {
        return AddArea({{{x, y, 0}, {x + aSize, y, 0}, {x + aSize, y + aSize, 0}, {x, y + aSize, 0}}});
    }

    // Draws the world rectangle (-50, -50)..(150, 150) into 200 x 200 pixels: one pixel per unit.
    QImage Draw(TRenderStats* aStats = nullptr, TBounds aRect = Rect(-50, -50, 150, 150))
    {
        QImage image(200, 200, QImage::Format_RGB32);
        Zemis::TMapRenderer renderer(Host);
        TRenderStats stats = renderer.Render(image, aRect);
        if (aStats) *aStats = stats;
        return image;
    }
    // The pixel showing a world point of Draw's rectangle.
    static QRgb At(const QImage& anImage, double x, double y) { return anImage.pixel(int(x + 50), int(150 - y)); }

    ZPtr<IZemisStyleView> StyleView() { return App()->ActiveProjectView()->FindStyleView(Style); }

    std::string Map, Layer, Style;
};

} // namespace ZemisRenderTest
