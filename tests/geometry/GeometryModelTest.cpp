/*
 * Tests the basic geometry records and the contour model. This covers rectangles, arcs built from
 * two points and a convexity, and contour parts with their vertex storage, bounds, containment,
 * perimeter, area and distance. It also covers contours made of several parts. ContainsPoint
 * answers 0 outside, 1 inside and 2 on the boundary within the tolerance. Edge i of a part runs
 * from vertex i to the next one and takes that next vertex's convexity; in a closed part the last
 * edge runs back to vertex 0.
 */
#include "Shapes.h"

#include "plankat/geometry/Contour.h"

#include <gtest/gtest.h>

using namespace Plankat;
using namespace Plankat::Test;

namespace {

// The convexity of a quarter circle: the sweep is four times the arctangent of the convexity, here
// 4·π/8 = π/2.
const double cQuarter = std::tan(cPi / 8);

void ExpectPoint(TDPoint aActual, TDPoint anExpected, double aTol = 1e-12)
{
    EXPECT_NEAR(aActual.X, anExpected.X, aTol);
    EXPECT_NEAR(aActual.Y, anExpected.Y, aTol);
}

void ExpectRect(const TDRect& r, double x1, double y1, double x2, double y2, double aTol = 1e-12)
{
    EXPECT_NEAR(r.X1, x1, aTol);
    EXPECT_NEAR(r.Y1, y1, aTol);
    EXPECT_NEAR(r.X2, x2, aTol);
    EXPECT_NEAR(r.Y2, y2, aTol);
}

} // namespace

// FromCoords orders the corners, so (5,7,1,2) becomes (1,2)-(5,7). Uniting with an empty rectangle
// changes nothing.
TEST(GeometryRecords, RectangleUnionAndCorners)
{
    TDRect r;
    EXPECT_TRUE(r.IsEmpty());
    TDRect b = TDRect::FromCoords(5, 7, 1, 2);
    ExpectRect(b, 1, 2, 5, 7);
    r.Unite(b);
    EXPECT_EQ(r, b);
    r.Unite(TDRect{});
    EXPECT_EQ(r, b);
    r.Unite(TDRect::FromCoords(-1, 3, 2, 9));
    ExpectRect(r, -1, 2, 5, 9);
    EXPECT_TRUE(r.Contains(b));
    EXPECT_FALSE(b.Contains(r));
    EXPECT_TRUE(b.Intersects(TDRect::FromCoords(5, 7, 8, 8))); // touching corners meet
    // An empty rectangle meets no rectangle.
    EXPECT_FALSE(b.Intersects(TDRect{}));
}

TEST(ArcModel, QuarterCirclesAndHalfCircle)
{
    // Counter-clockwise quarter around the origin.
    TArc ccw = TArc::FromPoints({1, 0}, {0, 1}, cQuarter);
    ASSERT_TRUE(ccw.IsArc);
    ExpectPoint(ccw.Center, {0, 0});
    EXPECT_NEAR(ccw.Radius, 1, 1e-12);
    EXPECT_NEAR(ccw.Sweep, cPi / 2, 1e-12);
    ExpectRect(ccw.Bounds(), 0, 0, 1, 1);
    EXPECT_NEAR(ccw.Length(), cPi / 2, 1e-12);
    // Halfway along the sweep the point is at 45°, which is (√0.5, √0.5).
    ExpectPoint(ccw.PointAt(0.5), {std::sqrt(0.5), std::sqrt(0.5)});

    // Clockwise quarter around (1, 1).
    TArc cw = TArc::FromPoints({1, 0}, {0, 1}, -cQuarter);
    // The same chord with a negative convexity turns the other way, around (1,1), and passes
    // through (1-√0.5, 1-√0.5) at its middle.
    ExpectPoint(cw.Center, {1, 1});
    EXPECT_NEAR(cw.Radius, 1, 1e-12);
    EXPECT_NEAR(cw.Sweep, -cPi / 2, 1e-12);
    ExpectRect(cw.Bounds(), 0, 0, 1, 1);
    ExpectPoint(cw.PointAt(0.5), {1 - std::sqrt(0.5), 1 - std::sqrt(0.5)});

    // Half circle: reaches beyond the chord on the side away from the origin.
    TArc half = TArc::FromPoints({1, 0}, {0, 1}, 1);
    // Convexity 1 is a sweep of π. The centre is at the chord midpoint and the radius is half the
    // chord, √2/2, so the arc reaches 0.5+√0.5 in both x and y.
    ExpectPoint(half.Center, {0.5, 0.5});
    EXPECT_NEAR(half.Radius, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(half.Sweep, cPi, 1e-12);
    double far = 0.5 + std::sqrt(0.5);
    ExpectRect(half.Bounds(), 0, 0, far, far);

    // More than a half circle: three quarters the long way round.
    TArc big = TArc::FromPoints({1, 0}, {0, 1}, -1 / cQuarter);
    // The convexity -1/tan(π/8) = -tan(3π/8) gives a sweep of 4·(-3π/8) = -3π/2. The arc runs
    // clockwise from (1,0) through (0,-1) and (-1,0) to (0,1), so its bounds are the whole
    // circle's.
    ExpectPoint(big.Center, {0, 0});
    EXPECT_NEAR(big.Sweep, -1.5 * cPi, 1e-12);
    ExpectRect(big.Bounds(), -1, -1, 1, 1);
}

TEST(ArcModel, SmallConvexityUsesAngularFormConsistently)
{
    // Small convexities of both signs, down to 1e-6, must still yield a centre equidistant from
    // both ends.
    for (double k : {0.0099, -0.0099, 0.005, 1e-6, -1e-6}) {
        TArc a = TArc::FromPoints({100, 200}, {103, 204}, k);
        ASSERT_TRUE(a.IsArc);
        EXPECT_NEAR(Distance(a.Center, a.P1), a.Radius, 1e-9 * a.Radius) << k;
        EXPECT_NEAR(Distance(a.Center, a.P2), a.Radius, 1e-9 * a.Radius) << k;
        // The chord (100,200)-(103,204) is 5 long, so R = 2.5·(1+k²)/(2|k|); for k = 0.005 that is
        // about 250.
        EXPECT_NEAR(a.Radius, 2.5 * (1 + k * k) / (2 * std::fabs(k)), 1e-9 * a.Radius) << k;
        // The bulge is on the right-hand side of the chord for positive convexity (sweep is positive).
        TDPoint mid = a.PointAt(0.5);
        EXPECT_EQ(Cross(a.P2 - a.P1, mid - a.P1) < 0, k > 0) << k;
        // The sagitta is the distance from the chord midpoint to the arc midpoint.
        EXPECT_NEAR(Distance(mid, (a.P1 + a.P2) * 0.5), a.Sagitta(), 1e-9) << k;
    }
    // At 1e-10 the edge is treated as straight.
    EXPECT_FALSE(TArc::FromPoints({0, 0}, {1, 0}, 1e-10).IsArc);
    EXPECT_FALSE(TArc::FromPoints({1, 1}, {1, 1}, 0.5).IsArc); // no chord, no circle
}

TEST(ContourPart, VertexStorageAndEdges)
{
    TContourPart p;
    // Clear with a count reserves at least that much storage. A single vertex has no edge while
    // the part is open.
    p.Clear(1000);
    EXPECT_GE(p.Capacity(), 1000);
    EXPECT_EQ(p.EdgeCount(), 0);
    EXPECT_EQ(p.AddVertex({0, 0}), 0);
    EXPECT_EQ(p.EdgeCount(), 0);
    p.SetClosed(true);
    EXPECT_EQ(p.EdgeCount(), 1); // one degenerate edge
    p.SetClosed(false);
    EXPECT_EQ(p.AddVertex({10, 0}), 1);
    // Index -1 appends and returns the new index; inserting at the vertex count (3) also appends.
    EXPECT_EQ(p.InsertVertex(-1, {10, 10}, 0.5), 2);
    EXPECT_EQ(p.InsertVertex(3, {0, 10}), 3);
    // Inserting at 1 shifts the rest, giving (0,0), (5,-1), (10,0), (10,10 with 0.5), (0,10). Edge
    // 2 therefore runs (10,0)→(10,10) with vertex 3's convexity.
    EXPECT_EQ(p.InsertVertex(1, {5, -1}), 1);
    EXPECT_EQ(p.VertexCount(), 5);
    EXPECT_EQ(p.EdgeCount(), 4);
    EXPECT_EQ(p.Edge(2), (TDEdge{{10, 0}, {10, 10}, 0.5}));
    p.SetClosed(true);
    EXPECT_EQ(p.Edge(4), (TDEdge{{0, 10}, {0, 0}, 0}));
    // SetEdge on the closing edge 4 writes its start into vertex 4 and its end and convexity into
    // vertex 0.
    p.SetEdge(4, {{0, 11}, {0, -1}, 0.25});
    EXPECT_EQ(p.Vertex(4), (TDVertex{0, 11, 0}));
    EXPECT_EQ(p.FirstVertex(), (TDVertex{0, -1, 0.25}));
    // Removing (5,-1) leaves 4 vertices, so index 4 is now out of range.
    p.DeleteVertex(1);
    EXPECT_EQ(p.Point(1), (TDPoint{10, 0}));
    EXPECT_THROW(p.Vertex(4), EListError);
    EXPECT_THROW(p.Edge(-1), EListError);
    EXPECT_THROW(p.DeleteVertex(7), EListError);
    // Inserting beyond the vertex count throws, unlike -1 or the count itself.
    EXPECT_THROW(p.InsertVertex(9, {0, 0}), EListError);

    // Storage grows by doubling.
    TContourPart q;
    int last = 0, grows = 0;
    // With doubling, 1000 appends need about log2(1000) ≈ 10 growths, where growing by one would
    // need 1000.
    for (int i = 0; i < 1000; ++i) {
        q.AddVertex({double(i), 0});
        if (q.Capacity() != last) ++grows, last = q.Capacity();
    }
    EXPECT_LE(grows, 10);
}

TEST(ContourPart, BoundsIncludeArcExtremes)
{
    TContourPart empty;
    TDRect r;
    EXPECT_FALSE(empty.GetBounds(r));
    auto p = Circle(5, 5, 2);
    // The bounds are the full circle's extremes, 5±2 on both axes.
    ASSERT_TRUE(p->GetBounds(r));
    ExpectRect(r, 3, 3, 7, 7);
}

// One containment check: a point and the answer ContainsPoint is expected to give for it.
struct TContainsCase {
    const char* Name;
    TDPoint P;
    int Expected;
};

TEST(ContourPart, ContainsPointSquareAndDiamond)
{
    auto square = Square(0, 0, 10, 10);
    // A point 1e-9 outside an edge still counts as on it at tolerance 1e-8. A point on the
    // extension of the bottom edge, whose ray runs along that edge, is outside.
    for (const TContainsCase& c : std::initializer_list<TContainsCase>{
             {"centre", {5, 5}, 1}, {"bottom edge", {5, 0}, 2}, {"right edge", {10, 5}, 2},
             {"top edge within tolerance", {5, 10 + 1e-9}, 2}, {"corner", {0, 0}, 2},
             {"right of it", {15, 5}, 0}, {"left of it", {-5, 5}, 0},
             {"ray along the bottom edge", {-5, 0}, 0}, {"below", {5, -1}, 0}})
        EXPECT_EQ(square->ContainsPoint(c.P, 1e-8), c.Expected) << c.Name;

    // Rays through vertices where the ring crosses the ray.
    auto diamond = MakePart({{5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}});
    // At y=5 the horizontal ray passes through a side vertex, (0,5) or (10,5). That vertex must
    // count as a single crossing for the inner points to come out inside and the outer one
    // outside.
    EXPECT_EQ(diamond->ContainsPoint({2, 5}, 1e-8), 1);
    EXPECT_EQ(diamond->ContainsPoint({8, 5}, 1e-8), 1);
    EXPECT_EQ(diamond->ContainsPoint({-2, 5}, 1e-8), 0);
    EXPECT_EQ(diamond->ContainsPoint({5, 10}, 1e-8), 2);
}

TEST(ContourPart, ContainsPointSpikesTouchingTheRay)
{
    // A notch from the top whose tip touches the ray, and a spike from the bottom touching it.
    auto notch = MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0}, {5, 4, 0}, {4, 10, 0}, {0, 10, 0}});
    // The notch tip (5,4) lies on the ray of both (2,4) and (-2,4); touching the ray without
    // crossing it must not flip the parity.
    EXPECT_EQ(notch->ContainsPoint({2, 4}, 1e-8), 1);
    EXPECT_EQ(notch->ContainsPoint({-2, 4}, 1e-8), 0);
    EXPECT_EQ(notch->ContainsPoint({5, 6}, 1e-8), 0); // inside the notch
    auto spike = MakePart({{0, 0, 0}, {4, 0, 0}, {5, 5, 0}, {6, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(spike->ContainsPoint({2, 5}, 1e-8), 1);
    EXPECT_EQ(spike->ContainsPoint({-2, 5}, 1e-8), 0);
    // (5,5) is the tip of the spike itself, so it is on the boundary.
    EXPECT_EQ(spike->ContainsPoint({5, 5}, 1e-8), 2);
    // A horizontal stretch on the ray, entered from below and left upwards: one crossing.
    auto step = MakePart({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {12, 4, 0}, {12, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(step->ContainsPoint({2, 4}, 1e-8), 1);
    // (11,4) lies on the horizontal stretch itself, so it is on the boundary.
    EXPECT_EQ(step->ContainsPoint({11, 4}, 1e-8), 2);
}

TEST(ContourPart, ContainsPointWithArcs)
{
    // Rays tangent to the circle at the top or bottom, or running through both vertices on the x
    // axis, must not change the parity.
    auto circle = Circle(0, 0, 1);
    for (const TContainsCase& c : std::initializer_list<TContainsCase>{
             {"centre", {0, 0}, 1}, {"near the right", {0.9, 0}, 1}, {"near the top", {0, 0.99}, 1},
             {"above", {0, 1.01}, 0}, {"vertex", {1, 0}, 2}, {"on the arc", {0, 1}, 2},
             {"on the arc at 45°", {std::sqrt(0.5), std::sqrt(0.5)}, 2},
             {"ray tangent at the top", {-2, 1}, 0}, {"ray tangent at the bottom", {-2, -1}, 0},
             {"ray through both vertices", {-2, 0}, 0}, {"inside off-axis", {0.5, 0.5}, 1}})
        EXPECT_EQ(circle->ContainsPoint(c.P, 1e-8), c.Expected) << c.Name;

    // A square whose top edge bulges out as a half circle, and one whose top bulges in.
    auto bulgeOut = MakePart({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}});
    // The top edge from (2,2) to (0,2) with convexity 1 is a half circle of radius 1 around (1,2),
    // reaching y=3.
    EXPECT_EQ(bulgeOut->ContainsPoint({1, 2.9}, 1e-8), 1);
    EXPECT_EQ(bulgeOut->ContainsPoint({1, 3.1}, 1e-8), 0);
    EXPECT_EQ(bulgeOut->ContainsPoint({-1, 2.5}, 1e-8), 0);
    auto bulgeIn = MakePart({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, -1}});
    // With convexity -1 the half circle dips down to y=1. The point (0.1,1.5) is √(0.81+0.25) ≈
    // 1.03 from (1,2), so it lies outside the dent and inside the part.
    EXPECT_EQ(bulgeIn->ContainsPoint({1, 1.5}, 1e-8), 0);
    EXPECT_EQ(bulgeIn->ContainsPoint({1, 0.9}, 1e-8), 1);
    EXPECT_EQ(bulgeIn->ContainsPoint({0.1, 1.5}, 1e-8), 1);
}

TEST(ContourPart, ContainsPointDegenerateParts)
{
    TContourPart empty;
    EXPECT_EQ(empty.ContainsPoint({0, 0}, 1e-8), 0);
    auto single = MakePart({{3, 4, 0}});
    // A single closed vertex has only its point as boundary and no interior.
    EXPECT_EQ(single->ContainsPoint({3, 4}, 1e-8), 2);
    EXPECT_EQ(single->ContainsPoint({3, 4.1}, 1e-8), 0);
    auto openSingle = MakePart({{3, 4, 0}}, false);
    EXPECT_EQ(openSingle->ContainsPoint({3, 4}, 1e-8), 2);
    // Repeated vertices (degenerate edges) change nothing.
    auto repeated = MakePart({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0.5}, {0, 10, 0}});
    // The edge ending at (10,10) with 0.5 runs between identical points, so its convexity has no
    // effect either.
    EXPECT_EQ(repeated->ContainsPoint({5, 5}, 1e-8), 1);
    EXPECT_EQ(repeated->ContainsPoint({5, 0}, 1e-8), 2);
    // An open part only has a boundary.
    auto line = MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, false);
    EXPECT_EQ(line->ContainsPoint({5, 5}, 1e-8), 0);
    // (10,5) lies on an edge, but (0,5) would lie only on the closing edge, which an open part
    // lacks.
    EXPECT_EQ(line->ContainsPoint({10, 5}, 1e-8), 2);
    EXPECT_EQ(line->ContainsPoint({0, 5}, 1e-8), 0);
}

TEST(Contour, ContainsPointEvenOddOverParts)
{
    TContour c = MakeContour({Square(0, 0, 10, 10), Square(2, 2, 8, 8)});
    // Parts combine even-odd: inside the outer square and outside the hole gives 1, inside both
    // gives 0, and the hole's edge gives 2.
    EXPECT_EQ(c.ContainsPoint({1, 1}, 1e-8), 1);
    EXPECT_EQ(c.ContainsPoint({5, 5}, 1e-8), 0);
    EXPECT_EQ(c.ContainsPoint({2, 5}, 1e-8), 2);
    EXPECT_EQ(c.ContainsPoint({20, 5}, 1e-8), 0);
}

TEST(ContourPart, PerimeterAreaDistance)
{
    auto sq = Square(0, 0, 10, 10);
    EXPECT_DOUBLE_EQ(sq->GetPerimeter(), 40);
    EXPECT_DOUBLE_EQ(sq->GetSquare(), 100);
    EXPECT_LT(sq->GetSignedSquare(), 0); // counter-clockwise
    EXPECT_DOUBLE_EQ(sq->DistanceFromPoint({15, 5}), 5);
    // Inside the square the distance is to the nearest edge, the bottom at y=0, so 4.
    EXPECT_DOUBLE_EQ(sq->DistanceFromPoint({5, 4}), 4);
    // For radius 2 the area is π·4 and the perimeter 2π·2 = 4π; (1,6) is 5 from the centre, so 3
    // from the circle.
    EXPECT_NEAR(Circle(1, 1, 2)->GetSquare(), 4 * cPi, 1e-12);
    EXPECT_NEAR(Circle(1, 1, 2)->GetPerimeter(), 4 * cPi, 1e-12);
    EXPECT_NEAR(Circle(1, 1, 2)->DistanceFromPoint({1, 6}), 3, 1e-12);

    auto bulgeOut = MakePart({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}});
    // The 2×2 square plus a half disc of radius 1 gives an area of 4 + π/2. The perimeter is three
    // straight sides (6) plus π.
    EXPECT_NEAR(bulgeOut->GetSquare(), 4 + cPi / 2, 1e-12);
    EXPECT_NEAR(bulgeOut->GetPerimeter(), 6 + cPi, 1e-12);
    auto bulgeIn = MakePart({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, -1}});
    EXPECT_NEAR(bulgeIn->GetSquare(), 4 - cPi / 2, 1e-12);
    // Clockwise with a bulge: the same area.
    auto cwOut = MakePart({{0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 0}});
    // Vertex 1's convexity belongs to the edge (0,2)→(2,2), which ends there.
    cwOut->SetConvexity(1, -1); // top edge bulging up, clockwise
    EXPECT_NEAR(cwOut->GetSquare(), 4 + cPi / 2, 1e-12);

    auto open = MakePart({{0, 0, 0}, {3, 4, 0}}, false);
    EXPECT_EQ(open->GetSquare(), 0);
    // An open part has no area; its one edge (0,0)-(3,4) is 5 long.
    EXPECT_EQ(open->GetPerimeter(), 5);
    TContourPart empty;
    double d;
    EXPECT_FALSE(empty.TryCalcDistanceFromPoint({0, 0}, d));
    // With no edges there is no distance: the Try form returns false and the plain form returns
    // -1.
    EXPECT_EQ(empty.DistanceFromPoint({0, 0}), -1);
    EXPECT_EQ(TContour().DistanceFromPoint({0, 0}), -1);
}

TEST(Contour, PartsCopiesAndAreaWithHoles)
{
    TContour c;
    EXPECT_TRUE(c.IsEmpty());
    auto outer = c.Add();
    outer->Assign(*Square(0, 0, 10, 10));
    c.Add(Square(2, 2, 4, 4));
    // Inserting at 0 moves the outer square to index 1.
    c.Insert(0, Square(20, 20, 21, 21));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(&c.Items(1), outer.get());
    // The area is 1 for the far square plus 100 for the outer one, minus 4 for the hole inside it.
    // Perimeters of all parts add up: 4 + 40 + 8.
    EXPECT_NEAR(c.GetSquare(), 1 + 100 - 4, 1e-12);
    EXPECT_NEAR(c.GetPerimeter(), 4 + 40 + 8, 1e-12);
    TDRect r;
    ASSERT_TRUE(c.GetBounds(r));
    ExpectRect(r, 0, 0, 21, 21);
    // (20,15) is 5 below the small square at (20,20)-(21,21), which is nearer than the outer
    // square's edge at x=10.
    EXPECT_NEAR(c.DistanceFromPoint({20, 15}), 5, 1e-12);

    TContour copy(c);
    EXPECT_TRUE(copy.IsSame(c));
    copy.Items(0).SetPoint(0, {-1, -1}); // a deep copy
    EXPECT_FALSE(copy.IsSame(c));
    // Assigning a contour to itself keeps its parts.
    copy.Assign(&copy);
    EXPECT_EQ(copy.Count(), 3);
    copy.AddFrom(c);
    EXPECT_EQ(copy.Count(), 6);
    // Remove answers -1 for a part the contour does not hold: copy has its own deep copies, not
    // outer itself. In c, outer is at index 1.
    EXPECT_EQ(copy.Remove(outer.get()), -1);
    EXPECT_EQ(c.Remove(outer.get()), 1);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_THROW(c.Items(5), EListError);
    EXPECT_THROW(c.Delete(-1), EListError);
    TContour none;
    EXPECT_FALSE(none.GetBounds(r));
    // A contour whose only part is empty has no bounds either.
    none.Add();
    EXPECT_FALSE(none.GetBounds(r));
}
