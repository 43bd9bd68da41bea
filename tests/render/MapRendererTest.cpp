// The map renderer judged by its pixels: fills, holes, arcs, hatches, symbols, visibility, and the
// style-view modifiers it hands each drawn shape to.
#include "db/DbFixture.h"
#include "zemis/render/MapRenderer.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using namespace Plankat;
using Zemis::TBounds;
using Zemis::TRenderStats;

const QRgb cWhite = qRgb(255, 255, 255), cRed = qRgb(255, 0, 0), cBlue = qRgb(0, 0, 255), cGreen = qRgb(0, 255, 0);

// Zemis colours are 0x00BBGGRR.
const uint32_t zRed = 0x0000FF, zBlue = 0xFF0000, zGreen = 0x00FF00;

TBounds Rect(double x1, double y1, double x2, double y2)
{
    TBounds b;
    b.Add(x1, y1);
    b.Add(x2, y2);
    return b;
}

// Sets the brush colour of every standard painter of the shape; counts its calls and the objects
// it saw.
class TBrushModifier : public IZemisStyleViewModifier {
public:
    explicit TBrushModifier(uint32_t aColor) : FColor(aColor) {}
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>& aShape) override
    {
        ++Calls;
        Objects.push_back(aShape->ObjectID());
        auto painters = aShape->Painters();
        for (int i = 0; i < painters->Count(); ++i)
            if (auto p = std::dynamic_pointer_cast<IZemisStandardPainter>(painters->Item(i))) p->Brush()->SetColor(FColor);
    }
    int Calls = 0;
    std::vector<std::string> Objects;

private:
    uint32_t FColor;
};

class TClearModifier : public IZemisStyleViewModifier {
public:
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>& aShape) override { aShape->Painters()->Clear(); }
};

class RenderTest : public ZemisTest::TDbTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_render";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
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

TEST_F(RenderTest, AreaIsFilledInsideItsOuterRingAndOutsideItsHoles)
{
    Fill(zRed);
    // Upper half of the world square, with a hole in the middle of it.
    AddArea({{{0, 50, 0}, {100, 50, 0}, {100, 100, 0}, {0, 100, 0}}, {{40, 65, 0}, {60, 65, 0}, {60, 85, 0}, {40, 85, 0}}});
    QImage image = Draw();
    EXPECT_EQ(image.pixel(60, 60), cRed);   // world (10, 90): y grows upwards
    EXPECT_EQ(At(image, 10, 90), cRed);
    EXPECT_EQ(At(image, 90, 55), cRed);
    EXPECT_EQ(At(image, 50, 75), cWhite);   // the hole
    EXPECT_EQ(At(image, 50, 25), cWhite);   // below the area
    EXPECT_EQ(At(image, -25, 75), cWhite);  // beside it
}

TEST_F(RenderTest, ArcEdgesAreDrawnAsArcs)
{
    Fill(zBlue);
    // A circle of radius 40 round (50, 50): two half-circle arcs (convexity tan(180°/4) = 1).
    AddArea({{{10, 50, 1}, {90, 50, 1}}});
    QImage image = Draw();
    for (auto [x, y] : {std::pair{50.0, 87.0}, {50.0, 13.0}, {25.0, 25.0}, {75.0, 75.0}})
        EXPECT_EQ(At(image, x, y), cBlue) << x << " " << y;
    for (auto [x, y] : {std::pair{15.0, 15.0}, {85.0, 85.0}, {50.0, 95.0}})
        EXPECT_EQ(At(image, x, y), cWhite) << x << " " << y;
}

TEST_F(RenderTest, HatchedBrushesLeaveTheBackgroundBetweenTheirLines)
{
    for (int style : {2, 3, 4, 5, 6, 7}) {
        Fill(zRed, style);
        if (style == 2) AddSquare(0, 0, 100);
        QImage image = Draw();
        int red = 0, white = 0;
        for (int x = 10; x < 90; ++x)
            for (int y = 10; y < 90; ++y) (At(image, x, y) == cWhite ? white : red) += 1;
        EXPECT_GT(red, 200) << style;
        EXPECT_GT(white, 200) << style;
        EXPECT_EQ(At(image, -25, -25), cWhite) << style;
    }
}

TEST_F(RenderTest, ModifiersChangeTheWorkingPaintersOnly)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    std::string stored = Db()->StyleFromID(Style)->Painters()->ToString(pfBinary);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    auto blue = std::make_shared<TBrushModifier>(zBlue), green = std::make_shared<TBrushModifier>(zGreen);
    // Order decides which one has the last word, whatever the order of registration.
    StyleView()->RegisterModifier(card, "", 2, blue);
    StyleView()->RegisterModifier(card, "", 1, green);
    EXPECT_EQ(At(Draw(), 50, 50), cBlue);
    EXPECT_EQ(green->Calls, 1);
    EXPECT_EQ(Db()->StyleFromID(Style)->Painters()->ToString(pfBinary), stored);

    StyleView()->UnregisterModifier(blue);
    EXPECT_EQ(At(Draw(), 50, 50), cGreen);
    StyleView()->UnregisterModifier(green);
    EXPECT_EQ(At(Draw(), 50, 50), cRed);
    EXPECT_EQ(Db()->StyleFromID(Style)->Painters()->ToString(pfBinary), stored);
}

TEST_F(RenderTest, ShapesWhosePaintersAModifierClearsAreNotDrawn)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    StyleView()->RegisterModifier(card, "", 1, std::make_shared<TClearModifier>());
    QImage image = Draw();
    EXPECT_EQ(At(image, 50, 50), cWhite);
    EXPECT_EQ(image.pixel(199, 199), cWhite);
}

TEST_F(RenderTest, ObjectsOutsideTheRectangleAreNotRead)
{
    Fill(zRed);
    std::string inside = AddSquare(0, 0, 10);
    AddSquare(1000, 1000, 10);
    AddSquare(-500, 0, 10);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    auto counter = std::make_shared<TBrushModifier>(zRed);
    StyleView()->RegisterModifier(card, "", 1, counter);
    TRenderStats stats;
    Draw(&stats);
    EXPECT_EQ(stats.Objects, 1);
    EXPECT_EQ(counter->Objects, std::vector<std::string>{inside});
}

TEST_F(RenderTest, HiddenMapsLayersAndStylesAreNotDrawn)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    auto view = App()->ActiveProjectView();
    std::vector<std::function<void(bool)>> switches = {
        [&](bool v) { view->FindMapView(Map)->SetVisible(v); },
        [&](bool v) { view->FindLayerView(Layer)->SetVisible(v); },
        [&](bool v) { view->FindStyleView(Style)->SetVisible(v); },
    };
    for (size_t i = 0; i < switches.size(); ++i) {
        switches[i](false);
        EXPECT_EQ(At(Draw(), 50, 50), cWhite) << i;
        switches[i](true);
        EXPECT_EQ(At(Draw(), 50, 50), cRed) << i;
    }
}

TEST_F(RenderTest, SymbolPaintersDrawTheirVisibleFiguresOnThePoint)
{
    auto style = Db()->StyleFromID(Style);
    auto symbol = std::dynamic_pointer_cast<IZemisSymbolPainter>(style->Painters()->Add(ptSymbol));
    symbol->SetPictureZoomScale(0); // sizes fixed on screen: 96 dots per inch
    auto figures = symbol->Picture()->Figures();
    // A ring 10 mm across (about 38 pixels) with a 1 mm black pen, and a red cross 4 mm across.
    auto ring = figures->Add(fkRing);
    for (auto [set, v] : {std::pair{&IZemisPictureFigure::SetLeft, -0.005}, {&IZemisPictureFigure::SetTop, -0.005},
                          {&IZemisPictureFigure::SetWidth, 0.01}, {&IZemisPictureFigure::SetHeight, 0.01}})
        ((*ring).*set)(v);
    ring->Pen()->SetWidth(1);
    ring->Brush()->SetStyle(1);
    auto cross = figures->Add(fkCross);
    cross->SetLeft(-0.002), cross->SetTop(-0.002), cross->SetWidth(0.004), cross->SetHeight(0.004);
    cross->Pen()->SetColor(zRed);
    cross->Pen()->SetWidth(0.5);
    style->Update();
    AddArea({{{50, 50, 0}}});

    double r = 5 * 96 / 25.4;
    QImage image = Draw();
    EXPECT_EQ(At(image, 50, 50), cRed);
    EXPECT_EQ(qGray(At(image, 50 + r, 50)), 0);
    EXPECT_EQ(qGray(At(image, 50, 50 - r)), 0);
    EXPECT_EQ(At(image, 50 + r / 2, 50 + r / 2 + 3), cWhite); // inside the ring, off the cross
    EXPECT_EQ(At(image, 50 + r + 4, 50), cWhite);

    cross->SetVisible(false);
    style->Update();
    image = Draw();
    EXPECT_EQ(At(image, 50, 50), cWhite);
    EXPECT_EQ(qGray(At(image, 50 + r, 50)), 0);
}

TEST_F(RenderTest, BadRequestsAreRefused)
{
    QImage image(10, 10, QImage::Format_RGB32), none;
    Zemis::TMapRenderer renderer(Host);
    EXPECT_THROW(renderer.Render(image, Rect(0, 0, 0, 10)), EZemisHostError);
    EXPECT_THROW(renderer.Render(image, Rect(0, 0, NAN, 10)), EZemisHostError);
    EXPECT_THROW(renderer.Render(image, TBounds()), EZemisHostError);
    EXPECT_THROW(renderer.Render(none, Rect(0, 0, 10, 10)), EZemisHostError);
    Host->SetProjectOpen(false);
    EXPECT_THROW(renderer.Render(image, Rect(0, 0, 10, 10)), EZemisHostError);
}

TEST_F(RenderTest, StoredExtentCoversEveryObject)
{
    EXPECT_TRUE(Zemis::StoredExtent(*Host->Database()).Empty);
    Fill(zRed);
    AddSquare(-10, 5, 10);
    AddSquare(100, 200, 50);
    TBounds b = Zemis::StoredExtent(*Host->Database());
    EXPECT_EQ(std::vector<double>({b.X1, b.Y1, b.X2, b.Y2}), std::vector<double>({-10, 5, 150, 250}));
}

} // namespace
