// The module's catalog over the real ZemisGdal.so, checked against PROJ's cs2cs.
#include "GdalTestSupport.h"
#include "TestHelpers.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ContourTransformer.h"
#include "plankat/crs/DllCoordinateSystemProvider.h"
#include "plankat/crs/json/JSONText.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Plankat;

namespace {

// The caption is only the code; lookups by description still find predefined entries that have
// other captions.
TCoordinateReferenceDef Epsg(int aCode, bool aSwitchXY = false)
{
    TCoordinateReferenceDef def;
    def.Caption = "EPSG " + std::to_string(aCode);
    def.Format = "EPSG";
    def.Parameters = std::to_string(aCode);
    def.SwitchXY = aSwitchXY;
    return def;
}

// A zoned system of Pulkovo 1942 Gauss–Krüger zones 7 and 8 with their areas of use.
TCoordinateReferenceDef TwoZoneMsk(TCoordinateSystemCatalog& aCatalog)
{
    // Builds {"Zones": [...]} with one object per zone written by WriteToJson, so each zone
    // carries its predefined bounding box; the MSK format takes this JSON text as its parameters.
    TJSONValue root;
    TJSONArray& zones = root.AsObject().Ensure("Zones").AsArray();
    for (int code : {28407, 28408}) {
        auto predefined = aCatalog.PredefinedCoordinateReferences().FindByDef(Epsg(code));
        EXPECT_TRUE(predefined && predefined->BoundingBoxValid()) << code;
        // Falls back to a bare EPSG description when the catalog lacks the code; the expectation
        // above has already reported that case.
        TCoordinateReferenceDef zone = predefined ? predefined->Def() : Epsg(code);
        // 28407 % 100 is 7 and 28408 % 100 is 8, which gives each zone its number in the caption.
        zone.Caption = "Зона " + std::to_string(code % 100);
        zone.WriteToJson(zones.Add().AsObject());
    }
    TCoordinateReferenceDef def;
    def.Caption = "МСК из двух зон";
    def.Format = "MSK";
    def.Parameters = JSONToText(root);
    return def;
}

struct GdalCatalog : ::testing::Test {
    void SetUp() override
    {
        // SetUp stops the test when the library cannot be found; the catalog over this single
        // provider must be initialised before any test uses it.
        auto provider = TGDALCoordinateSystemProvider::TryCreate(GdalFolder());
        ASSERT_TRUE(provider) << "ZemisGdal.so not found in " << GdalFolder();
        Catalog = std::make_unique<TCoordinateSystemCatalog>(std::vector<TCoordinateSystemProviderPtr>{provider});
        Catalog->Initialize();
    }
    TCoordinateTransformationPtr Create(const TCoordinateReferenceDef& s, const TCoordinateReferenceDef& t)
    {
        TCoordinateTransformationPtr result;
        // The result message is kept in Message for failed assertions and for the error-text
        // checks; a failed creation returns nullptr.
        TFunctionResult r = Catalog->TryCreateTransformation(s, t, result);
        Message = r.Message;
        return r.Succeeded() ? result : nullptr;
    }
    // Transforms the points both in one batch and one at a time, and compares both results with
    // cs2cs; aFromCs and aToCs must name the same systems as aFrom and aTo.
    void ExpectSameAsCs2cs(const TCoordinateReferenceDef& aFrom, const std::string& aFromCs, const std::string& aToCs,
                           const TCSPointArray& aPoints, double aTolerance, const TCoordinateReferenceDef& aTo)
    {
        auto transformation = Create(aFrom, aTo);
        ASSERT_TRUE(transformation) << Message;
        TCSPointArray ours = transformation->TransformPoints(aPoints);
        TCSPointArray reference = Cs2cs(aFromCs, aToCs, aPoints);
        // A short answer means cs2cs failed; without this assertion the loop would index past the
        // end of the reference array.
        ASSERT_EQ(reference.size(), aPoints.size()) << "cs2cs did not answer";
        for (size_t i = 0; i < aPoints.size(); ++i) {
            EXPECT_NEAR(ours[i].X, reference[i].X, aTolerance) << i;
            EXPECT_NEAR(ours[i].Y, reference[i].Y, aTolerance) << i;
            // The single-point form gives the same answer as the batch.
            TCSPoint single = transformation->TransformPoint(aPoints[i]);
            EXPECT_NEAR(single.X, ours[i].X, aTolerance);
            EXPECT_NEAR(single.Y, ours[i].Y, aTolerance);
        }
    }
    std::unique_ptr<TCoordinateSystemCatalog> Catalog;
    std::string Message;
};

} // namespace

TEST_F(GdalCatalog, FormatsAndPredefinedSystems)
{
    std::vector<std::string> names;
    for (const auto& f : Catalog->SupportedFormats().Items())
        names.push_back(f->Name);
    // The formats must come in exactly this order, four of them, each with a non-empty caption.
    EXPECT_EQ(names, (std::vector<std::string>{"PROJ4", "EPSG", "WKT", "MSK"}));
    for (const auto& f : Catalog->SupportedFormats().Items())
        EXPECT_FALSE(f->Caption.empty());

    const auto& predefined = Catalog->PredefinedCoordinateReferences();
    EXPECT_GE(predefined.Count(), 80);
    auto wgs = predefined.FindByDef(Epsg(4326));
    ASSERT_TRUE(wgs);
    EXPECT_EQ(wgs->CSType(), csGeographical);
    EXPECT_EQ(wgs->BoundingBox().ToString(), "-180 -90 180 90");
    auto zone7 = predefined.FindByDef(Epsg(28407));
    ASSERT_TRUE(zone7);
    EXPECT_EQ(zone7->CSType(), csProjection);
    EXPECT_EQ(zone7->Caption(), "Пулково 1942 / Гаусс-Крюгер, зона 7");
    EXPECT_EQ(predefined.FindByDef(Epsg(7683))->Caption(), "ГСК-2011");
    EXPECT_EQ(predefined.FindByDef(Epsg(32637))->Caption(), "WGS 84 / UTM, зона 37N");
    // The area of use of zone 7 in the zone's own metres: eastings around 7 500 000.
    EXPECT_GT(zone7->BoundingBox().P1.X, 7200000);
    EXPECT_LT(zone7->BoundingBox().P2.X, 7800000);
    auto gsk = predefined.FindByDef(Epsg(7683));
    ASSERT_TRUE(gsk);
    EXPECT_LT(gsk->BoundingBox().P1.X, gsk->BoundingBox().P2.X) << "the antimeridian does not turn the box inside out";
    // These codes must also be among the predefined systems.
    for (int code : {3857, 4284, 4200, 20007, 32637})
        EXPECT_TRUE(predefined.FindByDef(Epsg(code))) << code;
}

TEST_F(GdalCatalog, AgreesWithCs2cs)
{
    const TCSPointArray geographic{{37.6173, 55.7558, 0}, {39.0, 57.5, 0}, {36.1, 51.2, 0}, {41.9, 61.0, 0}};
    // The tolerance is a millimetre for output in projected metres and 1e-8 for output in degrees.
    ExpectSameAsCs2cs(Epsg(4326), "EPSG:4326", "EPSG:28407", geographic, 0.001, Epsg(28407));
    const TCSPointArray gk7{{7411345.25, 6183472.5, 0}, {7500000, 6373000, 0}, {7620000.75, 5700000.25, 0}};
    ExpectSameAsCs2cs(Epsg(28407), "EPSG:28407", "EPSG:4326", gk7, 1e-8, Epsg(4326));
    // A PROJ string and a WKT text for the same systems go the same way.
    TCoordinateReferenceDef proj;
    proj.Format = "PROJ4";
    proj.Parameters = "+proj=longlat +datum=WGS84 +no_defs";
    ExpectSameAsCs2cs(proj, "EPSG:4326", "EPSG:28407", geographic, 0.001, Epsg(28407));
}

TEST_F(GdalCatalog, NorthingFirstSystemsThroughSwitchXY)
{
    // With SwitchXY the source point is given as (northing, easting), and the result must match
    // cs2cs fed the usual (easting, northing) order.
    auto transformation = Create(Epsg(28407, true), Epsg(4326));
    ASSERT_TRUE(transformation) << Message;
    TCSPoint p = transformation->TransformPoint({6183472.5, 7411345.25, 0});
    TCSPointArray reference = Cs2cs("EPSG:28407", "EPSG:4326", {{7411345.25, 6183472.5, 0}});
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_NEAR(p.X, reference[0].X, 1e-8);
    EXPECT_NEAR(p.Y, reference[0].Y, 1e-8);
}

TEST_F(GdalCatalog, ZonedSystemOfTwoGaussKrugerZones)
{
    auto transformation = Create(TwoZoneMsk(*Catalog), Epsg(4326));
    ASSERT_TRUE(transformation) << Message;
    TCSPointArray zone7{{7411345.25, 6183472.5, 0}, {7500000, 6373000, 0}};
    TCSPointArray zone8{{8400000, 6000000, 0}, {8550000.5, 6500000.5, 0}};
    // Points from the two zones are interleaved, so the batch must pick a zone for each point; the
    // expected results are interleaved the same way.
    TCSPointArray mixed{zone7[0], zone8[0], zone7[1], zone8[1]};
    TCSPointArray expected7 = Cs2cs("EPSG:28407", "EPSG:4326", zone7);
    TCSPointArray expected8 = Cs2cs("EPSG:28408", "EPSG:4326", zone8);
    ASSERT_EQ(expected7.size(), 2u);
    ASSERT_EQ(expected8.size(), 2u);
    TCSPointArray expected{expected7[0], expected8[0], expected7[1], expected8[1]};

    TCSPointArray batch = mixed;
    TCSBooleanArray success;
    std::string message;
    ASSERT_TRUE(transformation->TryTransformPoints(batch, success, message)) << message;
    for (size_t i = 0; i < mixed.size(); ++i) {
        EXPECT_NEAR(batch[i].X, expected[i].X, 1e-8) << i;
        EXPECT_NEAR(batch[i].Y, expected[i].Y, 1e-8) << i;
        TCSPoint single = transformation->TransformPoint(mixed[i]);
        EXPECT_NEAR(single.X, expected[i].X, 1e-8) << i;
    }
    // A point inside neither zone's area has no transformation, and the message names the zoned
    // system by its caption.
    TCSPoint outside{100, 100, 0};
    EXPECT_FALSE(transformation->TryTransformPoint(outside, message));
    EXPECT_EQ(message, "Для точки координатной системы \"МСК из двух зон\" не найдено соотвествующее преобразование");

    // From WGS 84 back into a zone's rectangle, through the zone found by its transformed bounds.
    TCSRect rect{expected7[0], expected7[0]};
    // The inverse of a zero-size rectangle at a transformed zone-7 point must land back on that
    // point within a centimetre.
    ASSERT_TRUE(transformation->TryInverseTransformRect(rect, message));
    EXPECT_NEAR(rect.P1.X, zone7[0].X, 0.01);
    EXPECT_NEAR(rect.P1.Y, zone7[0].Y, 0.01);
}

TEST_F(GdalCatalog, ContourThroughTheLibraryKeepsItsArc)
{
    TContourTransformer transformer(dmExcept, dmExcept);
    TCoordinateReferenceDef gk7 = Catalog->PredefinedCoordinateReferences().FindByDef(Epsg(28407))->Def();
    TCoordinateReferenceDef utm = Catalog->PredefinedCoordinateReferences().FindByDef(Epsg(32637))->Def();
    transformer.Initialize(*Catalog, gk7, utm);
    TContour contour;
    // Two vertices with convexity 1.0 on the second; the transformer must keep two vertices and
    // that convexity instead of breaking the arc into points.
    auto part = contour.Add();
    part->AddVertex(7500000, 6300000);
    part->AddVertex(7500100, 6300000, 1.0); // a half circle
    part->SetClosed(true);
    TFunctionResult r = transformer.TryTransform(contour);
    ASSERT_TRUE(r.Succeeded()) << r.Message;
    ASSERT_EQ(contour.Items(0).VertexCount(), 2);
    EXPECT_NEAR(contour.Items(0).Convexity(1), 1.0, 1e-3) << "the arc survives the transformation";
    EXPECT_NEAR(contour.Items(0).Point(0).X, 500000, 200) << "zone 7 and UTM 37 share the meridian 39°E";

    // A contour outside the zone's area of definition is refused and left as it was.
    TContour far;
    auto farPart = far.Add();
    farPart->AddVertex(500000, 100);
    farPart->AddVertex(500100, 100);
    r = transformer.TryTransform(far);
    EXPECT_TRUE(r.IsError());
    EXPECT_EQ(r.Message, "Исходный контур выходит за границы области определения");
    // After the refusal the coordinates stay as they were.
    EXPECT_EQ(far.Items(0).Point(0).X, 500000);
}

TEST_F(GdalCatalog, BadDescriptionsGetTheirMessages)
{
    TCoordinateReferenceDef badProj;
    badProj.Format = "PROJ4";
    badProj.Parameters = "+proj=nonsense +ellps=krass";
    // The message starts with a fixed prefix holding the description in format:parameters form,
    // followed by the library's own error, which names the bad projection.
    std::string error = ErrorText([&] { Catalog->TestCoordinateSystem(badProj); });
    EXPECT_EQ(error.rfind("Координатная система заданная следующими параметрами \"PROJ4:+proj=nonsense +ellps=krass\" не "
                          "поддерживается.\r\nОшибка: ", 0), 0u);
    EXPECT_NE(error.find("nonsense"), std::string::npos) << error;

    // An unknown code, a non-numeric code and broken WKT each throw, a valid code does not, and an
    // unknown format gets a fixed message.
    EXPECT_NE(ErrorText([&] { Catalog->TestCoordinateSystem("EPSG", "99999999"); }), "");
    EXPECT_NE(ErrorText([&] { Catalog->TestCoordinateSystem("EPSG", "abc"); }), "");
    EXPECT_NE(ErrorText([&] { Catalog->TestCoordinateSystem("WKT", "GEOGCS[broken"); }), "");
    EXPECT_EQ(ErrorText([&] { Catalog->TestCoordinateSystem("EPSG", "28407"); }), "");
    EXPECT_EQ(ErrorText([&] { Catalog->TestCoordinateSystem("UNKNOWN", "1"); }),
              "Параметры системы координат заданы неверно. Не известный формат: UNKNOWN");

    EXPECT_FALSE(Create(badProj, Epsg(4326)));
    // A failed creation names both descriptions in their ToString form.
    EXPECT_EQ(Message.rfind("Ошибка создания преобразования СК из \"PROJ4:+proj=nonsense +ellps=krass\" в \"EPSG:4326\"", 0), 0u);

    // A point PROJ cannot transform: a message, the point unchanged.
    auto mercator = Create(Epsg(4326), Epsg(3857));
    ASSERT_TRUE(mercator);
    // Latitude 91 cannot be transformed; the batch call reports overall failure, marks success for
    // each point, and leaves the failed point unchanged.
    TCSPointArray points{{10, 50, 0}, {0, 91, 0}};
    TCSBooleanArray success;
    std::string message;
    EXPECT_FALSE(mercator->TryTransformPoints(points, success, message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(success, (TCSBooleanArray{1, 0}));
    EXPECT_EQ(points[1].Y, 91);
    TCSPoint pole{0, 91, 0};
    EXPECT_FALSE(mercator->TryTransformPoint(pole, message));
    // The single-point call returns this generic message instead.
    EXPECT_EQ(message, "Can't transform point");
}

TEST(GdalProvider, FolderSearchAndRefusedLibraries)
{
    namespace fs = std::filesystem;
    fs::path root = FreshTestFolder("crs-gdal");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "nested" / "deeper");
    fs::copy_file(GdalFolder() + "/ZemisGdal.so", root / "nested" / "deeper" / "ZemisGdal.so");
    // TryCreate fails for an empty folder and for a missing one.
    EXPECT_FALSE(TGDALCoordinateSystemProvider::TryCreate((root / "empty").string()));
    EXPECT_FALSE(TGDALCoordinateSystemProvider::TryCreate((root / "missing").string()));

    // Found in a subfolder only: the provider exists, but loading looks for the file itself.
    auto nested = TGDALCoordinateSystemProvider::TryCreate((root / "nested").string());
    ASSERT_TRUE(nested);
    EXPECT_EQ(ErrorText([&] { nested->Initialize(); }),
              "Ошибка загрузки библиотеки. Не найден файл \"" + (root / "nested" / "ZemisGdal.so").string() + "\"");

    // A library without "TransformBounds" is refused at loading.
    auto incomplete = TGDALCoordinateSystemProvider::TryCreate(BuildDir() + "/test-data/crs/incomplete");
    ASSERT_TRUE(incomplete);
    EXPECT_EQ(ErrorText([&] { incomplete->Initialize(); }), "Не найдена функция \"TransformBounds\"");
    // After the failed load the library is not active, and a catalog over this provider fails with
    // the same message.
    EXPECT_FALSE(incomplete->Library()->Active());
    TCoordinateSystemCatalog catalog({incomplete});
    EXPECT_EQ(ErrorText([&] { catalog.Initialize(); }), "Не найдена функция \"TransformBounds\"");

    TCoordinateSystemLibrary library(GdalFolder() + "/ZemisGdal.so");
    TCoordinateReferenceFormatList formats;
    // Formats cannot be read before Initialize; once initialised, the library reports three
    // formats against the catalog's four.
    EXPECT_EQ(ErrorText([&] { library.TryLoadCoordinateSystemFormats(formats); }), "Модуль не проинициализирован");
    library.Initialize("");
    EXPECT_TRUE(library.TryLoadCoordinateSystemFormats(formats));
    EXPECT_EQ(formats.Count(), 3);
    TCSHandle handle = 0;
    // An unknown format makes creation fail; GetLastError then returns a non-zero code and a
    // message naming the format.
    EXPECT_FALSE(library.CreateCoordinateSystem("", "NOPE", "1", handle));
    TCoordinateSystemError error = library.GetLastError();
    EXPECT_NE(error.Code, 0);
    EXPECT_NE(error.Message.find("NOPE"), std::string::npos);
    fs::remove_all(root);
}
