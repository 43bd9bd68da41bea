// Object shapes as PostGIS geometries: the bytes decoded back to their structure.
#include "zemis/db/Ewkb.h"

#include "TestDatabase.h"
#include "plankat/support/Numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace ZemisTest {

using namespace Zemis;

namespace {

// Reads little-endian WKB back as WKT; fails the test on anything else.
struct TWkbReader {
    // Bytes is the encoded geometry and Pos the read cursor, which moves forward with every value
    // read.
    std::string_view Bytes;
    size_t Pos = 0;
    std::vector<std::pair<double, double>> Points; // every point read, in order

    uint32_t U32()
    {
        EXPECT_LE(Pos + 4, Bytes.size());
        uint32_t v = 0;
        // Little-endian: byte i is shifted left by 8*i. For example, bytes 03 00 00 00 give 3. The
        // loop stops at the end of the buffer, so a short buffer is reported by the EXPECT above
        // rather than read past.
        for (int i = 0; i < 4 && Pos < Bytes.size(); ++i) v |= uint32_t(static_cast<unsigned char>(Bytes[Pos++])) << (8 * i);
        return v;
    }
    double Double()
    {
        EXPECT_LE(Pos + 8, Bytes.size());
        uint64_t v = 0;
        for (int i = 0; i < 8 && Pos < Bytes.size(); ++i) v |= uint64_t(static_cast<unsigned char>(Bytes[Pos++])) << (8 * i);
        // The 64 bits assembled above are reinterpreted as the double they encode.
        return std::bit_cast<double>(v);
    }
    std::string Point()
    {
        double x = Double(), y = Double();
        Points.push_back({x, y});
        // Both coordinates are formatted with FormatGeneral(…, 12), the same form the expected WKT
        // strings use.
        return Plankat::FormatGeneral(x, 12) + " " + Plankat::FormatGeneral(y, 12);
    }
    std::string PointList()
    {
        std::string r = "(";
        // A count comes first, then that many points, written out as "(x y,x y,…)".
        for (uint32_t i = 0, n = U32(); i < n; ++i) r += (i ? "," : "") + Point();
        return r + ")";
    }
    std::string Geometry(bool aTagged = true)
    {
        EXPECT_EQ(Bytes[Pos++], 1) << "little-endian";
        // Only plain type codes 1 to 7 are accepted, so a type word with any extra flag bit set
        // fails the test.
        uint32_t type = U32();
        static const char* names[] = {"", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON",
                                      "GEOMETRYCOLLECTION"};
        if (type < 1 || type > 7) {
            ADD_FAILURE() << "type " << type;
            return "?";
        }
        std::string body;
        if (type == 1) body = "(" + Point() + ")";
        else if (type == 2) body = PointList();
        else {
            body = "(";
            for (uint32_t i = 0, n = U32(); i < n; ++i) {
                body += i ? "," : "";
                // A polygon is a count of rings, each written as its own point list.
                if (type == 3) body += PointList();
                else {
                    // Members of a MULTI* are written bare, as in WKT.
                    std::string member = Geometry(type == 7);
                    body += member;
                }
            }
            body += ")";
        }
        return aTagged ? names[type] + body : body;
    }
};

std::string Wkt(const TShapeList& aShapes, std::vector<std::pair<double, double>>* aPoints = nullptr)
{
    std::string bytes = ShapesToEwkb(aShapes);
    // Shapes with nothing to encode give empty bytes, and therefore an empty WKT string.
    if (bytes.empty()) return "";
    TWkbReader r;
    r.Bytes = bytes;
    std::string wkt = r.Geometry();
    // Every byte must be used up by the decoding, so trailing data shows as a failure.
    EXPECT_EQ(r.Pos, bytes.size()) << "bytes left over";
    if (aPoints) *aPoints = r.Points;
    return wkt;
}

struct TPartSpec {
    bool Closed;
    std::vector<TVertex> Vertices;
};

// Shapes of parts; hole flags worked out as the store does.
TShapeList Shapes(const std::vector<std::vector<TPartSpec>>& aShapes)
{
    // Each inner vector becomes one shape. Every part starts with its second flag false and
    // HolesValid cleared, so no hole information comes from the caller.
    TShapeList r;
    for (auto& parts : aShapes) {
        auto sh = std::make_shared<TShapeData>();
        for (auto& p : parts) sh->Parts.push_back(std::make_shared<TPartData>(TPartData{p.Closed, false, p.Vertices}));
        sh->HolesValid = false;
        r.push_back(sh);
    }
    return r;
}

// Four corners, counter-clockwise, without repeating the first. The expected polygons show the
// encoder closing the ring itself.
TPartSpec Square(double x, double y, double side) { return {true, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}}; }

} // namespace

TEST(Ewkb, EachKindOfPartAndTheirCombinations)
{
    const TPartSpec point{false, {{1, 2}}}, line{false, {{0, 0}, {1, 0}, {1, 1}}};
    // A closed part with one vertex becomes a point, and with two vertices a line. Rings inside
    // another ring of the same shape become holes, in either listing order. A ring inside a hole
    // starts a new polygon.
    struct {
        const char* Name;
        std::vector<std::vector<TPartSpec>> Shapes;
        std::string Wkt;
        bool Valid = true; // as a server sees it
    } cases[] = {
        {"nothing", {}, ""},
        {"shape without parts", {{}}, ""},
        {"part without vertices", {{{false, {}}}}, ""},
        {"point", {{point}}, "POINT(1 2)"},
        {"closed single vertex", {{{true, {{3, 4}}}}}, "POINT(3 4)"},
        {"line", {{line}}, "LINESTRING(0 0,1 0,1 1)"},
        {"polygon, ring closed", {{Square(0, 0, 4)}}, "POLYGON((0 0,4 0,4 4,0 4,0 0))"},
        {"closed part of two vertices", {{{true, {{0, 0}, {1, 0}}}}}, "LINESTRING(0 0,1 0)"},
        {"polygon with hole", {{Square(0, 0, 10), Square(2, 2, 2)}},
         "POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"hole listed before its outer part", {{Square(2, 2, 2), Square(0, 0, 10)}},
         "POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"island in a hole", {{Square(0, 0, 10), Square(2, 2, 6), Square(4, 4, 1)}},
         "MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0),(2 2,8 2,8 8,2 8,2 2)),((4 4,5 4,5 5,4 5,4 4)))"},
        {"holes go to their own outer parts", {{Square(0, 0, 10), Square(20, 0, 10), Square(21, 1, 1), Square(1, 1, 1)}},
         "MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0),(1 1,2 1,2 2,1 2,1 1)),((20 0,30 0,30 10,20 10,20 0),(21 1,22 1,22 2,21 2,21 1)))"},
        {"a square inside another shape is no hole", {{Square(0, 0, 10)}, {Square(2, 2, 2)}},
         "MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((2 2,4 2,4 4,2 4,2 2)))", false},
        {"points of several shapes", {{point}, {{false, {{5, 6}}}}}, "MULTIPOINT((1 2),(5 6))"},
        {"lines of one shape", {{line, {false, {{7, 7}, {8, 8}}}}}, "MULTILINESTRING((0 0,1 0,1 1),(7 7,8 8))"},
        {"mixed kinds", {{point, line}, {Square(0, 0, 1)}},
         "GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(0 0,1 0,1 1),POLYGON((0 0,1 0,1 1,0 1,0 0)))"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Wkt(Shapes(c.Shapes)), c.Wkt) << c.Name;
        std::string hex = ShapesToEwkbHex(Shapes(c.Shapes));
        // The hex text is two uppercase digits per byte.
        EXPECT_EQ(hex.size(), 2 * ShapesToEwkb(Shapes(c.Shapes)).size()) << c.Name;
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << c.Name;
    }
    // Pins the complete hex text of the one-point shape, so any change in the header or number
    // layout shows up.
    EXPECT_EQ(ShapesToEwkbHex(Shapes({{point}})), "0101000000000000000000F03F0000000000000040");

    // A PostGIS server reads the same geometries from the hex text.
    if (!TestsOnServer() || PgTestServer().empty()) return;
    auto server = OpenPgConnection(PgTestServer(), TOpenMode::ReadOnly);
    // The server parses the hex text itself through the cast. An SRID of 0 means the geometry
    // carries no spatial reference.
    auto q = server->Prepare("SELECT ST_AsText(g), ST_IsValid(g), ST_SRID(g) FROM (SELECT CAST(? AS geometry) AS g) s");
    for (auto& c : cases) {
        std::string hex = ShapesToEwkbHex(Shapes(c.Shapes));
        // Cases that encode to nothing have no geometry to send.
        if (hex.empty()) continue;
        q->Reset();
        q->Bind(1, hex);
        ASSERT_TRUE(q->Step()) << c.Name;
        EXPECT_EQ(q->Text(0), c.Wkt) << c.Name;
        // Only the square placed in a separate shape overlapping the first is expected to be
        // invalid on the server.
        EXPECT_EQ(q->Int(1) != 0, c.Valid) << c.Name;
        EXPECT_EQ(q->Int(2), 0) << c.Name;
    }
}

TEST(Ewkb, ArcsBecomeChordsOfAtMostOneDegree)
{
    // A half circle counter-clockwise from (1, 0) through (0, 1) to (-1, 0): convexity tan(180°/4) = 1.
    std::vector<std::pair<double, double>> pts;
    // The third value on the second vertex is the convexity of the arc that ends there. 180° at no
    // more than 1° per chord gives 180 chords, hence 181 points.
    EXPECT_EQ(Wkt(Shapes({{{false, {{1, 0}, {-1, 0, 1}}}}}), &pts).substr(0, 11), "LINESTRING(");
    ASSERT_EQ(pts.size(), 181u);
    EXPECT_EQ(pts.front(), std::make_pair(1.0, 0.0));
    EXPECT_EQ(pts.back(), std::make_pair(-1.0, 0.0));
    for (auto& [x, y] : pts) {
        EXPECT_NEAR(std::hypot(x, y), 1, 1e-12);
        EXPECT_GE(y, -1e-12);
    }
    // Clockwise (negative convexity) goes the other way round.
    Wkt(Shapes({{{false, {{1, 0}, {-1, 0, -1}}}}}), &pts);
    // Point 90 is the arc's midpoint: (0, 1) when the arc runs counter-clockwise, and (0, -1)
    // here.
    EXPECT_NEAR(pts[90].second, -1, 1e-12);

    // A circle of two half arcs is a polygon; its area is within the chord error of pi.
    Wkt(Shapes({{{true, {{1, 0, 1}, {-1, 0, 1}}}}}), &pts);
    ASSERT_EQ(pts.size(), 361u);
    EXPECT_EQ(pts.front(), pts.back());
    double area2 = 0;
    // Shoelace sum, which is twice the area. 360 chords give (360/2)·sin(2π/360) ≈ π·(1 − 5.1e-5),
    // inside the allowed 1e-4 relative error.
    for (size_t i = 1; i < pts.size(); ++i) area2 += pts[i - 1].first * pts[i].second - pts[i].first * pts[i - 1].second;
    EXPECT_NEAR(area2 / 2, M_PI, M_PI * 1e-4);

    // A small arc gets at least one inner point per degree: 90° → 89 inner points.
    Wkt(Shapes({{{false, {{1, 0}, {0, 1, std::tan(M_PI / 8)}}}}}), &pts);
    EXPECT_EQ(pts.size(), 91u);
}

TEST(Ewkb, ArcTurnsAreVerticesSoTheBoxIsTheObjectsBounds)
{
    // Arcs of a circle of radius 2 about (3, 4), from angle a0 sweeping s (degrees).
    struct TCase {
        double From, Sweep;
    } cases[] = {{75.3, 30}, {-10.4, 200.7}, {100.2, -250.3}, {0, 90}, {45.5, 358.9}, {170, 5}, {-89.9999, 0.0001}};
    for (auto& c : cases) {
        double a0 = c.From * M_PI / 180, a1 = (c.From + c.Sweep) * M_PI / 180;
        TPartData part;
        part.Vertices = {{3 + 2 * std::cos(a0), 4 + 2 * std::sin(a0)},
                         {3 + 2 * std::cos(a1), 4 + 2 * std::sin(a1), std::tan(c.Sweep * M_PI / 180 / 4)}};
        TBounds box, arc;
        for (auto& p : LinearPoints(part)) box.Add(p.X, p.Y);
        // The 200001 samples give the reference box. At the largest sweep the step is about 3.1e-5
        // rad, which can miss an extreme by at most about 2.5e-10, well inside 1e-9.
        for (int i = 0; i <= 200000; ++i) {
            double t = a0 + (a1 - a0) * i / 200000;
            arc.Add(3 + 2 * std::cos(t), 4 + 2 * std::sin(t));
        }
        // The bounds are the arc's own box; the chords' box holds them.
        TBounds bounds = PartBounds(part);
        EXPECT_NEAR(bounds.X1, arc.X1, 1e-9) << c.From << " " << c.Sweep;
        EXPECT_NEAR(bounds.Y1, arc.Y1, 1e-9) << c.From << " " << c.Sweep;
        EXPECT_NEAR(bounds.X2, arc.X2, 1e-9) << c.From << " " << c.Sweep;
        EXPECT_NEAR(bounds.Y2, arc.Y2, 1e-9) << c.From << " " << c.Sweep;
        // Every chord point lies on the arc, so the chord box cannot be larger than the arc's
        // bounds. These checks pass only if the points where the arc turns at an axis direction
        // are among the chord points.
        EXPECT_LE(box.X1, bounds.X1) << c.From << " " << c.Sweep;
        EXPECT_LE(box.Y1, bounds.Y1) << c.From << " " << c.Sweep;
        EXPECT_GE(box.X2, bounds.X2) << c.From << " " << c.Sweep;
        EXPECT_GE(box.Y2, bounds.Y2) << c.From << " " << c.Sweep;
    }
}

} // namespace ZemisTest
