// The sixteen entry points of ZemisGdal.so called directly, as any host of the library would.
#include "ZemisGdal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes a text from the library and hands it back.
std::string Take(const char* aText)
{
    // A null text yields an empty string and nothing to hand back. Any other text is copied first,
    // and then DestroyData must accept it.
    std::string result = aText ? aText : "";
    if (aText) {
        EXPECT_TRUE(DestroyData(aText));
    }
    return result;
}

nlohmann::json LastError()
{
    // With no error pending, the result is a null json, which is_object() rejects.
    std::string text = Take(GetLastError());
    return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
}

ZgHandle System(const char* aFormat, const char* aParameters)
{
    ZgHandle h = 0;
    // On failure, the test message carries the last error as JSON.
    EXPECT_TRUE(CreateCoordinateSystem("", aFormat, aParameters, &h)) << aFormat << ":" << aParameters << " "
                                                                      << LastError().dump();
    return h;
}

nlohmann::json Info(ZgHandle aSystem)
{
    const char* text = nullptr;
    EXPECT_TRUE(GetCoordinateSystemInfo(aSystem, &text));
    return nlohmann::json::parse(Take(text));
}

struct Library : ::testing::Test {
    // Each test runs between its own InitializeModule and FinalizeModule.
    void SetUp() override { ASSERT_TRUE(InitializeModule("")); }
    void TearDown() override { EXPECT_TRUE(FinalizeModule()); }
};

} // namespace

TEST_F(Library, FormatsAndPredefinedSystems)
{
    const char* text = nullptr;
    ASSERT_TRUE(GetSupportedCoordinateSystemFormats(&text));
    auto formats = nlohmann::json::parse(Take(text));
    // Exactly three formats are expected, in this order.
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0]["Name"], "PROJ4");
    EXPECT_EQ(formats[1]["Name"], "EPSG");
    EXPECT_EQ(formats[2]["Name"], "WKT");
    for (const auto& f : formats) {
        EXPECT_FALSE(f["Caption"].get<std::string>().empty());
        EXPECT_FALSE(f["Description"].get<std::string>().empty());
    }

    ASSERT_TRUE(GetPredefinedCoordinateSystems(&text));
    auto systems = nlohmann::json::parse(Take(text));
    std::vector<std::string> codes;
    for (const auto& s : systems) {
        EXPECT_EQ(s["Format"], "EPSG");
        EXPECT_TRUE(s.contains("BBox")) << s.dump();
        codes.push_back(s["Parameters"]);
    }
    // The predefined list must contain each of these codes and may hold others.
    for (const char* code : {"4326", "3857", "4284", "28404", "28432", "4200", "20004", "20032", "7683", "32634", "32660"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

TEST_F(Library, SystemsOfEachFormat)
{
    ZgHandle proj = System("PROJ4", "+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass "
                                    "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs");
    // The lower-case format name is accepted, and Info echoes it back unchanged, as it does the
    // parameter text with its "EPSG:" prefix.
    ZgHandle epsg = System("epsg", "EPSG:28407");
    ZgHandle wkt = System("WKT", "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                 "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    EXPECT_EQ(Info(proj)["Type"], "Projected");
    auto info = Info(epsg);
    EXPECT_EQ(info["Type"], "Projected");
    EXPECT_EQ(info["Format"], "epsg");
    EXPECT_EQ(info["Parameters"], "EPSG:28407");
    EXPECT_NE(info["Caption"].get<std::string>().find("Gauss-Kruger zone 7"), std::string::npos);
    EXPECT_EQ(Info(wkt)["Type"], "Geographic");
    EXPECT_EQ(Info(wkt)["Caption"], "WGS 84");

    ZgBool same = 0;
    EXPECT_TRUE(IsCoordinateSystemSame(epsg, epsg, &same));
    EXPECT_EQ(same, 1);
    EXPECT_TRUE(IsCoordinateSystemSame(epsg, wkt, &same));
    EXPECT_EQ(same, 0);

    // The PROJ string and the EPSG code describe the same zone: the same points.
    ZgHandle wgs = System("EPSG", "4326");
    ZgHandle t1 = 0, t2 = 0;
    ASSERT_TRUE(CreateCoordinateTransformer(proj, wgs, "", &t1));
    ASSERT_TRUE(CreateCoordinateTransformer(epsg, wgs, "", &t2));
    // Both transformers receive the same projected point. Their results must agree within 1e-7 and
    // come back with longitude first.
    double x1 = 7411345.25, y1 = 6183472.5, z1 = 0, x2 = x1, y2 = y1, z2 = 0;
    ASSERT_TRUE(TransformPoint(t1, &x1, &y1, &z1));
    ASSERT_TRUE(TransformPoint(t2, &x2, &y2, &z2));
    EXPECT_NEAR(x1, x2, 1e-7);
    EXPECT_NEAR(y1, y2, 1e-7);
    EXPECT_NEAR(x1, 37.586, 0.01) << "east first";
    EXPECT_NEAR(y1, 55.766, 0.01);

    // A box of ±0.01 degrees around the point, transformed back into the zone, must still contain
    // the original easting. Transforming it forward again gives a bottom edge below y1.
    ZgRect rect{{x1 - 0.01, y1 - 0.01, 0}, {x1 + 0.01, y1 + 0.01, 0}};
    ASSERT_TRUE(InverseTransformBounds(t2, &rect));
    EXPECT_LT(rect.P1.X, 7411345.25);
    EXPECT_GT(rect.P2.X, 7411345.25);
    ASSERT_TRUE(TransformBounds(t2, &rect));
    EXPECT_LT(rect.P1.Y, y1);

    for (ZgHandle t : {t1, t2})
        EXPECT_TRUE(DestroyCoordinateTransformer(t));
    for (ZgHandle s : {proj, epsg, wkt, wgs})
        EXPECT_TRUE(DestroyCoordinateSystem(s));
}

TEST_F(Library, ErrorsComeBackThroughGetLastError)
{
    struct Case {
        const char* format;
        const char* parameters;
        const char* fragment;
    };
    const Case cases[] = {
        {"GEOJSON", "x", "GEOJSON"},
        {"PROJ4", "+proj=nonsense", "nonsense"},
        {"PROJ4", "+proj=longlat +ellps=nowhere", ""},
        {"PROJ4", "", ""},
        {"EPSG", "12a", "12a"},
        {"EPSG", "999999", "999999"},
        {"EPSG", "1024", ""}, // a conversion, not a coordinate system
        {"WKT", "PROJCS[", ""},
    };
    for (const Case& c : cases) {
        // h starts at 123 so the check shows that the library resets it to 0 on failure.
        ZgHandle h = 123;
        EXPECT_FALSE(CreateCoordinateSystem("", c.format, c.parameters, &h)) << c.format << ":" << c.parameters;
        EXPECT_EQ(h, 0u);
        auto error = LastError();
        ASSERT_TRUE(error.is_object()) << c.parameters;
        EXPECT_NE(error["Code"], 0);
        std::string message = error["Message"];
        EXPECT_FALSE(message.empty());
        // An empty fragment matches any message, since find("") returns 0.
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
    // A successful call clears the error.
    ZgHandle wgs = System("EPSG", "4326");
    // After a success, GetLastError returns null, not an empty text.
    EXPECT_EQ(GetLastError(), nullptr);

    // Handles that are not the library's are refused, never followed.
    EXPECT_FALSE(DestroyCoordinateSystem(0));
    EXPECT_FALSE(DestroyCoordinateSystem(wgs + 8));
    EXPECT_FALSE(DestroyCoordinateTransformer(wgs));
    double x = 0, y = 0, z = 0;
    EXPECT_FALSE(TransformPoint(wgs, &x, &y, &z));
    // The code read here comes from the TransformPoint call just before it.
    EXPECT_EQ(LastError()["Code"], 4);
    EXPECT_FALSE(CreateCoordinateSystem("", "EPSG", "4326", nullptr));
    EXPECT_FALSE(GetCoordinateSystemInfo(wgs, nullptr));
    ZgHandle t = 0;
    EXPECT_FALSE(CreateCoordinateTransformer(wgs, 42, "", &t));
    EXPECT_TRUE(DestroyCoordinateSystem(wgs));
    EXPECT_FALSE(DestroyCoordinateSystem(wgs)) << "twice is refused";
}

TEST_F(Library, BatchFailuresKeepTheirInput)
{
    ZgHandle wgs = System("EPSG", "4326"), mercator = System("EPSG", "3857");
    ZgHandle t = 0;
    ASSERT_TRUE(CreateCoordinateTransformer(wgs, mercator, "", &t));
    std::vector<ZgPoint> points{{10, 50, 0}, {0, 91, 0}, {-20, -30, 0}};
    // 9 is neither success value, so an entry left unwritten would show.
    std::vector<ZgBool> success(points.size(), 9);
    // Latitude 91 lies beyond the pole. The call returns false but converts the other points, so
    // 10° east becomes 1113194.9 m while point 1 keeps its input.
    EXPECT_FALSE(TransformPoints(t, int32_t(points.size()), points.data(), success.data()));
    EXPECT_EQ(success, (std::vector<ZgBool>{1, 0, 1}));
    EXPECT_NEAR(points[0].X, 1113194.9, 0.1);
    EXPECT_EQ(points[1].Y, 91);
    EXPECT_NEAR(points[2].X, -2226389.8, 0.1);
    auto error = LastError();
    // The message counts the failed points, here "1 из 3".
    EXPECT_NE(error["Message"].get<std::string>().find("1 из 3"), std::string::npos) << error.dump();
    // Zero points with null arrays succeeds, and a null success array is allowed. A negative count
    // is refused.
    EXPECT_TRUE(TransformPoints(t, 0, nullptr, nullptr));
    EXPECT_FALSE(TransformPoints(t, -1, points.data(), nullptr));
    DestroyCoordinateTransformer(t);
    DestroyCoordinateSystem(wgs);
    DestroyCoordinateSystem(mercator);
}

TEST_F(Library, ThreadsWorkOnTheirOwnAndSharedHandles)
{
    ZgHandle wgs = System("EPSG", "4326"), gk = System("EPSG", "28407");
    ZgHandle shared = 0;
    ASSERT_TRUE(CreateCoordinateTransformer(gk, wgs, "", &shared));
    std::vector<ZgPoint> input;
    // 2000 points across the zone, stepping 100 m in x and 500 m in y.
    for (int i = 0; i < 2000; ++i)
        input.push_back({7300000.0 + i * 100, 5800000.0 + i * 500, 0});
    std::vector<ZgPoint> expected = input;
    // The reference results are computed once, before any thread starts.
    ASSERT_TRUE(TransformPoints(shared, int32_t(expected.size()), expected.data(), nullptr));

    // Each thread writes only its own slot, so no counter is shared. -1 marks a thread that could
    // not create its transformer.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&, n] {
            ZgHandle own = 0;
            if (!CreateCoordinateTransformer(gk, wgs, "", &own)) {
                mismatches[size_t(n)] = -1;
                return;
            }
            for (int round = 0; round < 5; ++round)
                for (ZgHandle t : {own, shared}) {
                    std::vector<ZgPoint> points = input;
                    if (!TransformPoints(t, int32_t(points.size()), points.data(), nullptr))
                        ++mismatches[size_t(n)];
                    for (size_t i = 0; i < points.size(); ++i)
                        if (std::fabs(points[i].X - expected[i].X) > 1e-9 || std::fabs(points[i].Y - expected[i].Y) > 1e-9)
                            ++mismatches[size_t(n)];
                }
            DestroyCoordinateTransformer(own);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0}));
    DestroyCoordinateTransformer(shared);
    DestroyCoordinateSystem(wgs);
    DestroyCoordinateSystem(gk);
}
