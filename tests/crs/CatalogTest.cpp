// The catalog, the standard transformations and the zoned provider over a small provider of this
// test: format "SHIFT", parameters "dx dy" — a system whose origin is shifted by (dx, dy).
#include "ShiftProvider.h"
#include "TestHelpers.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/StandardTransformations.h"
#include "plankat/crs/ZemisCoordinateSystemProvider.h"
#include "plankat/crs/json/JSONText.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <gtest/gtest.h>

using namespace Plankat;
using namespace ShiftTest;

namespace {

// The catalog knows only the test's shift provider and is initialised once per test, when the
// fixture is built.
struct CatalogFixture : ::testing::Test {
    CatalogFixture() : Catalog({std::make_shared<TShiftProvider>()}) { Catalog.Initialize(); }
    // Gives back the transformation, or null when the catalog refuses it, and keeps the message
    // for the checks that follow.
    TCoordinateTransformationPtr Create(const TCoordinateReferenceDef& s, const TCoordinateReferenceDef& t)
    {
        TCoordinateTransformationPtr result;
        TFunctionResult r = Catalog.TryCreateTransformation(s, t, result);
        LastMessage = r.Message;
        return r.Succeeded() ? result : nullptr;
    }
    TCoordinateSystemCatalog Catalog;
    std::string LastMessage;
};

} // namespace

TEST_F(CatalogFixture, FormatsAndPredefinedSystems)
{
    ASSERT_EQ(Catalog.SupportedFormats().Count(), 2);
    // The second of the two formats is the zoned MSK format.
    EXPECT_EQ(Catalog.SupportedFormats().Items()[1]->Name, "MSK");
    EXPECT_EQ(Catalog.SupportedFormats().Items()[1]->Caption, "Формат МСК");
    EXPECT_EQ(Catalog.PredefinedCoordinateReferences().Count(), 1);
    // Format lookup ignores case, so "msk" finds MSK, which belongs to the provider named
    // "Zemis.Zemis".
    EXPECT_EQ(Catalog.ProviderOf(Catalog.SupportedFormats().FindByName("msk").get())->Name(), "Zemis.Zemis");
    // Initialising again does not add the formats a second time.
    Catalog.Initialize();
    EXPECT_EQ(Catalog.SupportedFormats().Count(), 2) << "initialising again starts afresh";
}

TEST_F(CatalogFixture, IdenticalAxisExchangeAndComposite)
{
    // Parameters are compared without their surrounding spaces, so the two systems are the same
    // and an identical transformer is made; it leaves the success array empty.
    auto same = Create(Shift("1 2"), Shift(" 1 2 "));
    ASSERT_TRUE(same);
    EXPECT_TRUE(dynamic_cast<TIdenticalCoordinateTransformer*>(same.get()));
    TCSPointArray points{{1, 2, 0}};
    TCSBooleanArray success;
    std::string message;
    EXPECT_TRUE(same->TryTransformPoints(points, success, message));
    EXPECT_TRUE(success.empty());

    // The same shift with its axes switched only swaps X and Y, and Z is kept.
    auto exchange = Create(Shift("1 2"), Shift("1 2", true));
    ASSERT_TRUE(dynamic_cast<TInverseXYCoordinateTransformer*>(exchange.get()));
    TCSPoint p = exchange->TransformPoint({1, 2, 7});
    EXPECT_EQ(p.X, 2);
    EXPECT_EQ(p.Y, 1);
    EXPECT_EQ(p.Z, 7);

    // Source written northing first: exchange, then shift.
    auto composite = Create(Shift("100 0", true), Shift("0 0"));
    ASSERT_TRUE(dynamic_cast<TCompositeCoordinateTransformer*>(composite.get()));
    p = composite->TransformPoint({5, 7, 0});
    EXPECT_EQ(p.X, 107);
    EXPECT_EQ(p.Y, 5);
    // The inverse first takes the shift back off, giving (7,5), and then swaps the axes, giving
    // (5,7).
    TCSRect r = composite->InverseTransformRect({{107, 5, 0}, {107, 5, 0}});
    EXPECT_EQ(r.P1.X, 5) << "inverse steps run in reverse order";
    EXPECT_EQ(r.P1.Y, 7);

    // A failing step leaves the caller's points as they were.
    TCSPointArray many{{1, 1, 0}, {0, -2e6, 0}};
    EXPECT_FALSE(composite->TryTransformPoints(many, success, message));
    EXPECT_EQ(many[0].X, 1);
    EXPECT_EQ(ErrorText([&] { composite->TransformPoints({}); }), "CSPointArray array is empty");
}

TEST_F(CatalogFixture, RefusedTransformations)
{
    TCoordinateReferenceDef unknown;
    unknown.Format = "XYZ";
    unknown.Parameters = "1";
    // An unknown format is refused on either side, and the message names it as format:parameters.
    EXPECT_FALSE(Create(unknown, Shift("0 0")));
    EXPECT_EQ(LastMessage, "Неподдерживаемый формат системы координат: XYZ:1");
    EXPECT_FALSE(Create(Shift("0 0"), unknown));
    EXPECT_EQ(LastMessage, "Неподдерживаемый формат системы координат: XYZ:1");
    EXPECT_FALSE(Create(Shift("0 0"), Shift("bad")));
    EXPECT_EQ(LastMessage.rfind("Ошибка создания преобразования СК из \"SHIFT:0 0\" в \"SHIFT:bad\".\r\nОшибка: "
                                "Преобразование не поддерживается или не существует", 0), 0u);
    // Into a zoned system is not supported.
    EXPECT_FALSE(Create(Shift("0 0"), Zoned({{"0 0", "0 0 10 10"}})));
    EXPECT_NE(LastMessage.find("Не возможно построить преобразования из \"shift 0 0\" в \"МСК-тест\""), std::string::npos);

    // Parameter checks: a missing format, an unknown format, parameters the provider rejects, and
    // a zoned system with a bad zone each raise an error, while a valid zoned system passes
    // without one.
    EXPECT_EQ(ErrorText([&] { Catalog.TestCoordinateSystem("", "x"); }),
              "Параметры системы координат заданы неверно. Не задан формат описанния СК");
    EXPECT_EQ(ErrorText([&] { Catalog.TestCoordinateSystem("XYZ", "x"); }),
              "Параметры системы координат заданы неверно. Не известный формат: XYZ");
    EXPECT_EQ(ErrorText([&] { Catalog.TestCoordinateSystem("SHIFT", "x"); }),
              "Координатная система заданная следующими параметрами \"SHIFT:x\" не поддерживается.\r\nОшибка: bad shift");
    EXPECT_EQ(ErrorText([&] { Catalog.TestCoordinateSystem(Zoned({{"x", "0 0 1 1"}})); }).rfind(
                  "Координатная система заданная следующими параметрами \"MSK:", 0), 0u);
    EXPECT_EQ(ErrorText([&] { Catalog.TestCoordinateSystem(Zoned({{"1 1", "0 0 1 1"}})); }), "");
}

TEST_F(CatalogFixture, ZoneSelectionUsesTheLastZoneFirst)
{
    // Zone 0 covers x 0..100 with a shift of 1000, and zone 1 covers x 100..200 with a shift of
    // 2000.
    auto transformation = Create(Zoned({{"1000 0", "0 0 100 100"}, {"2000 0", "100 0 200 100"}}), Shift("0 0"));
    ASSERT_TRUE(transformation) << LastMessage;
    auto* msk = dynamic_cast<TMSKCoordinateTransformation*>(transformation.get());
    ASSERT_TRUE(msk);
    // x=150 misses zone 0 and falls in zone 1: 150+2000 = 2150.
    EXPECT_EQ(transformation->TransformPoint({150, 50, 0}).X, 2150) << "the second zone after the first failed";
    EXPECT_EQ(msk->LastZone(), 1);
    // x=100 lies in both zones; the last zone used is tried first, so the answer is 1.
    EXPECT_EQ(msk->FindZone({100, 10, 0}), 1) << "a point on the shared edge stays in the last used zone";
    EXPECT_EQ(transformation->TransformPoint({50, 50, 0}).X, 1050);
    EXPECT_EQ(msk->LastZone(), 0);

    std::string message;
    TCSPoint outside{500, 500, 0};
    // A point outside every zone fails with a message, and its coordinates are kept.
    EXPECT_FALSE(transformation->TryTransformPoint(outside, message));
    EXPECT_EQ(message, "Для точки координатной системы \"МСК-тест\" не найдено соотвествующее преобразование");
    EXPECT_EQ(outside.X, 500);

    // Batches: one batch per zone; a point outside every zone ends the loop.
    TShiftTransformation::Batches = 0;
    // Zones for these points: 0, 1, 0, none and then 30. Points in the same zone share one batch,
    // so there are two batches, and the loop stops at -5, which leaves 30 untouched.
    TCSPointArray points{{10, 0, 0}, {110, 0, 0}, {20, 0, 0}, {-5, 0, 0}, {30, 0, 0}};
    TCSBooleanArray success;
    EXPECT_FALSE(transformation->TryTransformPoints(points, success, message));
    EXPECT_EQ(TShiftTransformation::Batches, 2);
    EXPECT_EQ(points[0].X, 1010);
    EXPECT_EQ(points[1].X, 2110);
    EXPECT_EQ(points[2].X, 1020);
    EXPECT_EQ(points[3].X, -5);
    EXPECT_EQ(points[4].X, 30) << "points after the one without a zone are left alone";
    EXPECT_EQ(success, (TCSBooleanArray{1, 1, 1, 0, 0}));

    // Each corner goes back through its own zone: 1010 becomes 10 and 2150 becomes 150.
    TCSRect rect = transformation->InverseTransformRect({{1010, 10, 0}, {2150, 20, 0}});
    EXPECT_EQ(rect.P1.X, 10);
    EXPECT_EQ(rect.P2.X, 150);
}

TEST_F(CatalogFixture, ZonedSystemsNeedBoundsAndZones)
{
    // A zone with empty bounds is refused, and so is a zoned system with no zones.
    EXPECT_FALSE(Create(Zoned({{"0 0", "0 0 1 1"}, {"5 5", ""}}), Shift("0 0")));
    EXPECT_NE(LastMessage.find("Не заданы границы зоны \"shift 5 5\" для координатной системы \"МСК-тест\""), std::string::npos);
    EXPECT_FALSE(Create(Zoned({}), Shift("0 0")));
    TCoordinateReferenceDef broken = Zoned({});
    // Unparsable zone JSON is refused with the parser's message.
    broken.Parameters = "{\"Zones\": 5";
    EXPECT_FALSE(Create(broken, Shift("0 0")));
    EXPECT_NE(LastMessage.find("Can't JSON parse text"), std::string::npos);
}

TEST(ZemisCoordinateReference, ParametersFollowTheZones)
{
    // A zoned definition gives an MSK reference with one zone per entry.
    auto reference = TZemisCoordinateReference::CreateFrom(Zoned({{"1 2", "0 0 1 1"}}));
    auto* msk = dynamic_cast<TMSKCoordinateReference*>(reference.get());
    ASSERT_TRUE(msk);
    ASSERT_EQ(msk->Zones().Count(), 1);
    EXPECT_EQ(msk->Zones().Items()[0]->Parameters(), "1 2");
    // A zone added later shows up in the parameters written to JSON, and Clone copies both zones.
    msk->Zones().Add(std::make_shared<TCoordinateReference>(Shift("3 4")));
    TJSONObject o;
    msk->WriteToJson(o);
    EXPECT_NE(o.GetValue("Parameters").AsString().find("\"3 4\""), std::string::npos);
    auto copy = msk->Clone();
    EXPECT_EQ(dynamic_cast<TMSKCoordinateReference&>(*copy).Zones().Count(), 2);
    TCoordinateReferenceDef other = Shift("0 0");
    // A definition that is not zoned raises the critical error.
    EXPECT_THROW(TZemisCoordinateReference::CreateFrom(other), ECriticalCoordinateSystemError);
}
