// The map renderer judged by its pixels: fills, holes, arcs, hatches, symbols, visibility, and the
// style-view modifiers it hands each drawn shape to.
#include "render/RenderFixture.h"

#include <gtest/gtest.h>

namespace ZemisRenderTest {
namespace {

// Sets the brush colour of every standard painter of the shape; counts its calls and the objects
// it saw.
class TBrushModifier : public IZemisStyleViewModifier {
public:
    explicit TBrushModifier(uint32_t aColor) : FColor(aColor) {}
    // Only painters that cast to IZemisStandardPainter are recoloured; any other painter is left
    // as it is. Calls and Objects accumulate across draws.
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
    // Empties the working painter list. The test at 433 shows that such a shape is skipped
    // entirely, unlike a style that has no painters, whose shapes are outlined.
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>& aShape) override { aShape->Painters()->Clear(); }
};

// Fails after turning the brush green; with aForeign the failure is not a standard exception.
class TFailingModifier : public IZemisStyleViewModifier {
public:
    explicit TFailingModifier(bool aForeign) : FForeign(aForeign) {}
    void Modify(const ZPtr<IZeContextCard>& aCard, const ZPtr<IZemisShapeView>& aShape) override
    {
        // The brush is turned green before the throw, so a test can see that changes made before a
        // failure are still drawn.
        TBrushModifier(zGreen).Modify(aCard, aShape);
        // An int is not derived from any exception class, so it exercises the renderer's handling
        // of unknown errors.
        if (FForeign) throw 42;
        throw EZemisHostError("сбой модификатора");
    }

private:
    bool FForeign;
};

TEST_F(RenderTest, AreaIsFilledInsideItsOuterRingAndOutsideItsHoles)
{
    Fill(zRed);
    // Upper half of the world square, with a hole in the middle of it.
    AddArea({{{0, 50, 0}, {100, 50, 0}, {100, 100, 0}, {0, 100, 0}}, {{40, 65, 0}, {60, 65, 0}, {60, 85, 0}, {40, 85, 0}}});
    QImage image = Draw();
    // Pixel (60, 60) shows world (10, 90), and the checks here fit one pixel per world unit.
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
    // These points lie inside the radius of 40: (50, 87) is 37 from the centre and (25, 25) is
    // about 35.4.
    for (auto [x, y] : {std::pair{50.0, 87.0}, {50.0, 13.0}, {25.0, 25.0}, {75.0, 75.0}})
        EXPECT_EQ(At(image, x, y), cBlue) << x << " " << y;
    // These points lie outside the circle: (15, 15) is about 49.5 from the centre and (50, 95) is
    // 45.
    for (auto [x, y] : {std::pair{15.0, 15.0}, {85.0, 85.0}, {50.0, 95.0}})
        EXPECT_EQ(At(image, x, y), cWhite) << x << " " << y;
}

TEST_F(RenderTest, HatchedBrushesLeaveTheBackgroundBetweenTheirLines)
{
    for (int style : {2, 3, 4, 5, 6, 7}) {
        Fill(zRed, style);
        // The square is added once; each later pass only changes the brush style through Fill.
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
    // A binary dump of the stored painters, used to show that modifiers change only the working
    // copies drawn.
    std::string stored = Db()->StyleFromID(Style)->Painters()->ToString(pfBinary);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    auto blue = std::make_shared<TBrushModifier>(zBlue), green = std::make_shared<TBrushModifier>(zGreen);
    // Order decides which one has the last word, whatever the order of registration.
    StyleView()->RegisterModifier(card, "", 2, blue);
    StyleView()->RegisterModifier(card, "", 1, green);
    EXPECT_EQ(At(Draw(), 50, 50), cBlue);
    // Green is still called once per drawn shape; its colour is simply overwritten.
    EXPECT_EQ(green->Calls, 1);
    EXPECT_EQ(Db()->StyleFromID(Style)->Painters()->ToString(pfBinary), stored);

    StyleView()->UnregisterModifier(blue);
    EXPECT_EQ(At(Draw(), 50, 50), cGreen);
    StyleView()->UnregisterModifier(green);
    EXPECT_EQ(At(Draw(), 50, 50), cRed);
    EXPECT_EQ(Db()->StyleFromID(Style)->Painters()->ToString(pfBinary), stored);
}

TEST_F(RenderTest, AFailingModifierIsRecordedAndDrawingGoesOn)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    StyleView()->RegisterModifier(card, "", 1, std::make_shared<TFailingModifier>(false));
    StyleView()->RegisterModifier(card, "", 1, std::make_shared<TFailingModifier>(true));
    TRenderStats stats;
    // Both modifiers turned the brush green before failing, and the shape is still drawn with that
    // brush.
    EXPECT_EQ(At(Draw(&stats), 50, 50), cGreen);
    EXPECT_EQ(stats.ModifierErrors, 2);
    auto& errors = Host->WindowState().ModifierErrors;
    ASSERT_EQ(errors.size(), 2u);
    // Errors are recorded in call order. The standard exception keeps its own message, and the int
    // gets a fixed text.
    EXPECT_EQ(errors[0], "сбой модификатора");
    EXPECT_EQ(errors[1], "Модификатор отображения стиля завершился неизвестной ошибкой");
}

TEST_F(RenderTest, TextPaintersWriteTheFirstFieldOfTheLayer)
{
    // Gives the first layer of the map a semantic table with one string field, NAME, so the text
    // painter has a field to write.
    auto layer = std::dynamic_pointer_cast<IZemisVectorMap>(Db()->MapFromID(Map))->Layers()->Item(0);
    auto table = layer->SemTables()->Add();
    table->SetName("Подписи");
    table->SetSemDbTableName(Db()->SemDbTables()->MakeUniqueTableName("Подписи"));
    auto fields = table->SemDbTable();
    fields->Fields()->Add("NAME", zftString, 20, 0, 0);
    fields->Update();
    table->FieldInfos()->Add("NAME", "Название", "", "", "");
    table->Update();
    auto style = Db()->StyleFromID(Style);
    auto text = std::dynamic_pointer_cast<IZemisTextPainter>(style->Painters()->Add(ptText));
    text->Font()->SetName("DejaVu Sans");
    text->Font()->SetSize(12);
    text->Font()->SetViewScale(0);
    text->Font()->SetColor(zRed);
    style->Update();
    // A single-vertex area serves as a point.
    std::string area = AddSquare(0, 0, 100), point = AddArea({{{-25, -25, 0}}});
    // Red pixels in the image rows from y1 to y2: the area's label lies in the middle of its bounds,
    // the point's to its upper right.
    auto redPixels = [&](const QImage& anImage, int y1, int y2) {
        int n = 0;
        for (int x = 0; x < 200; ++x)
            for (int y = y1; y < y2; ++y) n += qRed(anImage.pixel(x, y)) > 200 && qGreen(anImage.pixel(x, y)) < 100;
        return n;
    };
    QImage image = Draw();
    // No NAME values are set yet, so no text is drawn.
    EXPECT_EQ(redPixels(image, 0, 200), 0);
    Db()->MapObjects()->GetObject(area)->SemData()->SetValue("Подписи", "NAME", "Парк", 0);
    Db()->MapObjects()->GetObject(point)->SemData()->SetValue("Подписи", "NAME", "Точка", 0);
    Db()->MapObjects()->UpdateChanges();
    image = Draw();
    // The area's bounds centre, world (50, 50), falls on pixel row 100, inside rows 85 to 115.
    EXPECT_GT(redPixels(image, 85, 115), 20);
    // The point, world (-25, -25), falls on pixel row 175; its label above and to the right lies
    // within rows 150 to 175.
    EXPECT_GT(redPixels(image, 150, 175), 20);
    EXPECT_EQ(redPixels(image, 0, 85) + redPixels(image, 115, 150) + redPixels(image, 175, 200), 0);
}

TEST_F(RenderTest, ShapesWhosePaintersAModifierClearsAreNotDrawn)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    StyleView()->RegisterModifier(card, "", 1, std::make_shared<TClearModifier>());
    QImage image = Draw();
    EXPECT_EQ(At(image, 50, 50), cWhite);
    // World x = 0 is the square's left edge, so this checks that no outline is drawn either.
    EXPECT_EQ(At(image, 0, 50), cWhite); // no outline either
    EXPECT_EQ(image.pixel(199, 199), cWhite);
}

TEST_F(RenderTest, ShapesOfAStyleWithoutPaintersAreOutlined)
{
    ASSERT_EQ(Db()->StyleFromID(Style)->Painters()->Count(), 0);
    AddSquare(0, 0, 100);
    QImage image = Draw();
    EXPECT_EQ(At(image, 50, 50), cWhite);
    // The left edge runs along x = 0: the pixels on either side of it are darkened.
    EXPECT_LT(std::min(qGray(image.pixel(49, 100)), qGray(image.pixel(50, 100))), 200);
    EXPECT_EQ(At(image, -10, 50), cWhite);
}

TEST_F(RenderTest, ObjectsOutsideTheRectangleAreNotRead)
{
    Fill(zRed);
    std::string inside = AddSquare(0, 0, 10);
    AddSquare(1000, 1000, 10);
    AddSquare(-500, 0, 10);
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, {}));
    // It recolours to the same red as the fill, so the image is unchanged and the modifier only
    // records the objects it is given.
    auto counter = std::make_shared<TBrushModifier>(zRed);
    StyleView()->RegisterModifier(card, "", 1, counter);
    TRenderStats stats;
    Draw(&stats);
    EXPECT_EQ(stats.Objects, 1);
    // The squares at (1000, 1000) and (-500, 0) lie outside the drawn rectangle and never reach a
    // modifier.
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
    // Each switch on its own hides the square, and turning it back on restores it before the next
    // switch is tried.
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
    // Figure bounds are in metres: -5 mm to +5 mm on each axis, which gives a 10 mm ring centred
    // on the point.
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

    // The ring radius: 5 mm at 96 dots per inch is about 18.9 pixels. At one pixel per world unit,
    // this is also its offset in world units.
    double r = 5 * 96 / 25.4;
    QImage image = Draw();
    EXPECT_EQ(At(image, 50, 50), cRed);
    EXPECT_EQ(qGray(At(image, 50 + r, 50)), 0);
    EXPECT_EQ(qGray(At(image, 50, 50 - r)), 0);
    // About (59.4, 62.4): inside the ring of 18.9, and outside the cross, which reaches only about
    // 7.6 pixels from the centre.
    EXPECT_EQ(At(image, 50 + r / 2, 50 + r / 2 + 3), cWhite); // inside the ring, off the cross
    EXPECT_EQ(At(image, 50 + r + 4, 50), cWhite);

    cross->SetVisible(false);
    style->Update();
    image = Draw();
    EXPECT_EQ(At(image, 50, 50), cWhite);
    EXPECT_EQ(qGray(At(image, 50 + r, 50)), 0);

    // At a zoom scale of 1 : 2000 the ring is 20 units of the world across, whatever the view.
    symbol = std::dynamic_pointer_cast<IZemisSymbolPainter>(style->Painters()->Item(0));
    symbol->SetPictureZoomScale(1.0 / 2000);
    style->Update();
    image = Draw();
    // 0.01 m × 2000 = 20 units across, a radius of 10, so world (60, 50) lies on the ring, while
    // the old radius of 18.9 is now empty.
    EXPECT_LT(qGray(At(image, 60, 50)), 64);
    EXPECT_EQ(At(image, 50 + r, 50), cWhite);
}

TEST_F(RenderTest, BadRequestsAreRefused)
{
    QImage image(10, 10, QImage::Format_RGB32), none;
    Zemis::TMapRenderer renderer(Host);
    // A degenerate rectangle, a NaN coordinate, default bounds, a null image and a closed project
    // each make Render throw.
    EXPECT_THROW(renderer.Render(image, Rect(0, 0, 0, 10)), EZemisHostError);
    EXPECT_THROW(renderer.Render(image, Rect(0, 0, NAN, 10)), EZemisHostError);
    EXPECT_THROW(renderer.Render(image, TBounds()), EZemisHostError);
    EXPECT_THROW(renderer.Render(none, Rect(0, 0, 10, 10)), EZemisHostError);
    Host->SetProjectOpen(false);
    EXPECT_THROW(renderer.Render(image, Rect(0, 0, 10, 10)), EZemisHostError);
}

TEST_F(RenderTest, StoredExtentCoversEveryObject)
{
    // With no objects, the extent is marked empty rather than given zero bounds.
    EXPECT_TRUE(Zemis::StoredExtent(*Host->Database()).Empty);
    Fill(zRed);
    AddSquare(-10, 5, 10);
    AddSquare(100, 200, 50);
    TBounds b = Zemis::StoredExtent(*Host->Database());
    // The squares span x from -10 to 0 and y from 5 to 15, and x from 100 to 150 and y from 200 to
    // 250. Their union is (-10, 5) to (150, 250).
    EXPECT_EQ(std::vector<double>({b.X1, b.Y1, b.X2, b.Y2}), std::vector<double>({-10, 5, 150, 250}));
}

} // namespace
} // namespace ZemisRenderTest
