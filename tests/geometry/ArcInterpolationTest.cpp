/*
 * Tests the conversion of arc edges of contours into straight chords, and the arc geometry around
 * it: arc parameters, the local coordinate frame, edge-against-edge intersection and
 * self-intersection of contour parts. An edge's arc comes from the convexity stored on its end
 * vertex, the tangent of a quarter of its sweep. TContourArcInterpolation.Build takes a contour
 * and a number of segments per full circle and exposes the result through Contour(). The tests
 * compare that result with the source's points, area, perimeter and containment.
 */
#include "Shapes.h"

#include "plankat/geometry/ContourArcInterpolation.h"
#include "plankat/geometry/CoordSys.h"
#include "plankat/geometry/EdgeIntersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace Plankat;
using namespace Plankat::Test;

namespace {

// An open part of one arc edge of the given sweep (degrees) on the unit circle, starting at angle 0.
TContour ArcOf(double aDegrees)
{
    // The convexity is tan(sweep/4): 90° gives tan(22.5°) ≈ 0.414 and 180° gives 1, while a
    // negative sweep gives a negative convexity.
    double sweep = aDegrees * cPi / 180;
    return MakeContour({MakePart({{1, 0, 0}, {std::cos(sweep), std::sin(sweep), std::tan(sweep / 4)}}, false)});
}

// Number of edges of the first part after interpolation with aSegments segments per full circle;
// for the single-arc open parts of ArcOf this is the number of chords.
int ChordsOf(const TContour& aContour, int aSegments = 50)
{
    TContourArcInterpolation ai;
    ai.Build(aContour, aSegments);
    return ai.Contour().Items(0).EdgeCount();
}

void ExpectAllStraightOnCircle(const TContourPart& aPart, TDPoint aCenter, double aRadius)
{
    for (int i = 0; i < aPart.VertexCount(); ++i) {
        EXPECT_EQ(aPart.Convexity(i), 0) << i;
        EXPECT_NEAR(Distance(aPart.Point(i), aCenter), aRadius, 1e-12) << i;
    }
}

} // namespace

// The chord count is segments·|sweep|/360 rounded half to even. So 90° gives 12.5 → 12, 270° gives
// 37.5 → 38, 11° gives 1.53 → 2, 10.8° gives exactly 1.5 → 2 and 10.7° gives 1.49 → 1. A sweep of
// -90° counts like 90°.
TEST(ArcInterpolation, ChordCounts)
{
    struct {
        double Degrees;
        int Chords;
    } cases[] = {{180, 25}, {90, 12}, {10, 1}, {11, 2}, {10.8, 2}, {10.7, 1}, {7.2, 1}, {270, 38}, {-90, 12}, {-180, 25}, {36, 5}};
    for (const auto& c : cases) EXPECT_EQ(ChordsOf(ArcOf(c.Degrees)), c.Chords) << c.Degrees;
    EXPECT_EQ(RoundHalfToEven(12.5), 12);
    EXPECT_EQ(RoundHalfToEven(13.5), 14);
    // A value a hair above .5 is still treated as a half, so tiny floating error in the product
    // cannot change the count.
    EXPECT_EQ(RoundHalfToEven(12.5000000000001), 12);
    EXPECT_EQ(RoundHalfToEven(12.6), 13);
    // Fewer than two segments per circle are raised to two: a half circle is then one chord.
    EXPECT_EQ(ChordsOf(ArcOf(180), 1), 1);
    // Zero segments are raised to two as well: 2·270/360 = 1.5, which rounds to 2.
    EXPECT_EQ(ChordsOf(ArcOf(270), 0), 2);
}

TEST(ArcInterpolation, HalfCircleChordsLieOnTheCircle)
{
    // A straight edge runs from (0,0) to (2,0), then a half circle (convexity 1) leads back to
    // (0,0). At 50 segments the arc becomes 25 chords, which adds 24 vertices.
    TContour c = MakeContour({MakePart({{0, 0, 0}, {2, 0, 0}, {0, 0, 1}}, false)});
    TContourArcInterpolation ai;
    ai.Build(c, 50);
    const TContourPart& p = ai.Contour().Items(0);
    ASSERT_EQ(p.VertexCount(), 3 + 24);
    EXPECT_EQ(p.Point(1), (TDPoint{2, 0}));
    // The end vertex keeps its point but loses its convexity, since its edge is now the last
    // chord.
    EXPECT_EQ(p.LastVertex(), (TDVertex{0, 0, 0}));
    // The counter-clockwise half circle from (2, 0) to (0, 0) around (1, 0) runs through y > 0.
    for (int i = 2; i < p.VertexCount() - 1; ++i) {
        EXPECT_NEAR(Distance(p.Point(i), {1, 0}), 1, 1e-12);
        EXPECT_GT(p.Point(i).Y, 0);
        EXPECT_EQ(p.Convexity(i), 0);
    }
    // Each chord spans 180°/25 = 7.2°, so the first new point sits at angle π/25 from (2,0) around
    // the centre (1,0).
    EXPECT_NEAR(p.Point(2).X, 1 + std::cos(cPi / 25), 1e-12);
    EXPECT_FALSE(p.Closed());
}

TEST(ArcInterpolation, ClosingAndLastEdgesAndUnchangedContours)
{
    // The closing edge of a ring is an arc: chords follow the last vertex, vertex 0 becomes straight.
    TContour ring = MakeContour({Circle(0, 0, 1)});
    TContourArcInterpolation ai;
    // Four segments per circle split each half-circle arc of the ring into two chords, giving four
    // vertices at the quarter points.
    ai.Build(ring, 4);
    const TContourPart& p = ai.Contour().Items(0);
    ASSERT_EQ(p.VertexCount(), 4);
    EXPECT_TRUE(p.Closed());
    EXPECT_EQ(p.Point(0), (TDPoint{1, 0}));
    EXPECT_NEAR(p.Point(1).Y, 1, 1e-12);
    EXPECT_EQ(p.Point(2), (TDPoint{-1, 0}));
    EXPECT_NEAR(p.Point(3).Y, -1, 1e-12);
    ExpectAllStraightOnCircle(p, {0, 0}, 1);

    // The last edge of an open part is an arc: the last vertex becomes straight. Vertex 0 keeps its
    // value (it means nothing in an open part).
    TContour open = MakeContour({MakePart({{5, 5, 0.7}, {1, 0, 0}, {0, 1, std::tan(cPi / 8)}}, false)});
    ai.Build(open, 50);
    const TContourPart& q = ai.Contour().Items(0);
    // The quarter arc gives 50/4 = 12.5 → 12 chords. That means 11 new vertices join the 3 given
    // ones, 14 in all.
    ASSERT_EQ(q.VertexCount(), 2 + 12);
    EXPECT_EQ(q.FirstVertex(), (TDVertex{5, 5, 0.7}));
    EXPECT_EQ(q.LastVertex(), (TDVertex{0, 1, 0}));

    // Without arcs nothing changes; the source is never touched.
    TContour plain = MakeContour({Square(0, 0, 1, 1), MakePart({{0, 0, 0}, {3, 3, 0}}, false)});
    ai.Build(plain, 50);
    EXPECT_TRUE(ai.Contour().IsSame(plain));
    TContour copy(ring);
    // At 50 segments the ring becomes a regular 50-gon of radius 1. Its area is 50 triangles of
    // sin(2π/50)/2 each.
    ai.Build(ring, 50);
    EXPECT_TRUE(ring.IsSame(copy));
    EXPECT_EQ(ai.Contour().Items(0).VertexCount(), 50);
    EXPECT_NEAR(ai.Contour().GetSquare(), 50 * std::sin(c2Pi / 50) / 2, 1e-12);
}

TEST(ArcInterpolation, ConvexitiesThatAreNotNumbersBecomeChords)
{
    // NaN on vertex 0 (the closing edge of this closed part) and infinity on vertex 2 are both
    // read as straight edges. No chords are added and the part keeps its 3 vertices.
    TContour c = MakeContour({MakePart({{0, 0, std::numeric_limits<double>::quiet_NaN()}, {1, 0, 0},
                                        {1, 1, std::numeric_limits<double>::infinity()}})});
    TContourArcInterpolation ai;
    ai.Build(c, 50);
    const TContourPart& p = ai.Contour().Items(0);
    ASSERT_EQ(p.VertexCount(), 3);
    EXPECT_EQ(p.Convexity(0), 0);
    EXPECT_EQ(p.Convexity(2), 0);
    EXPECT_EQ(p.Point(2), (TDPoint{1, 1}));
}

TEST(ArcModel, ZeroSweepArcIsAnError)
{
    TArc a = TArc::FromPoints({0, 0}, {1, 0}, 0.5);
    // Forcing a zero sweep onto an otherwise valid arc makes AngleInSweep throw EGeometryError
    // with this message.
    a.Sweep = 0;
    try {
        a.AngleInSweep(0);
        FAIL() << "no error";
    } catch (const EGeometryError& e) {
        EXPECT_STREQ(e.what(), "arc: delta = 0");
    }
}

TEST(CoordSys, FrameAndInvalidParameters)
{
    // The origin is (10,10) and the axis points toward (10,20), along +Y. The point (12,15) is 5
    // along the axis and 2 to its right, giving local (5,-2); ToWorld maps it back.
    TCoordSys cs({10, 10}, {10, 20});
    TDPoint local = cs.ToLocal({12, 15});
    EXPECT_NEAR(local.X, 5, 1e-12);
    EXPECT_NEAR(local.Y, -2, 1e-12);
    TDPoint back = cs.ToWorld(local);
    EXPECT_NEAR(back.X, 12, 1e-12);
    EXPECT_NEAR(back.Y, 15, 1e-12);
    // Even an axis only about 1.4e-12 long is normalised to a usable direction; only identical
    // points are refused.
    TCoordSys tiny({1, 1}, {1 + 1e-12, 1 + 1e-12});
    EXPECT_NEAR(tiny.AxisCos(), std::sqrt(0.5), 1e-9);
    try {
        TCoordSys bad({1, 1}, {1, 1});
        FAIL() << "no error";
    } catch (const EGeometryError& e) {
        EXPECT_STREQ(e.what(), "Invalid params (TCoordSys.Init)");
    }
}

TEST(EdgeIntersection, Classification)
{
    // q = tan(π/8) is the convexity of a quarter circle. The third TDEdge value is the edge's
    // convexity, where 1 is a half circle.
    const double q = std::tan(cPi / 8);
    struct {
        const char* Name;
        TDEdge A, B;
        TEdgeIntersectionKind Kind;
    } cases[] = {
        {"crossing segments", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, eikOnePoint},
        {"disjoint segments", {{0, 0}, {1, 1}}, {{5, 0}, {6, 0}}, eikNone},
        {"parallel segments", {{0, 0}, {10, 0}}, {{0, 1}, {10, 1}}, eikNone},
        {"collinear apart", {{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, eikNone},
        {"collinear end to end", {{0, 0}, {1, 0}}, {{1, 0}, {3, 0}}, eikOnePoint},
        {"collinear overlap", {{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, eikOverlap},
        {"end on the other", {{0, 0}, {10, 0}}, {{5, 0}, {5, 5}}, eikOnePoint},
        {"segment through a circle", {{-2, 0}, {2, 0}}, {{0, -1}, {0, 1}, 1}, eikOnePoint},
        {"segment crossing an arc twice", {{-2, 0.5}, {2, 0.5}}, {{1, 0}, {-1, 0}, 1}, eikTwoPoints},
        {"segment tangent to an arc", {{-2, 1}, {2, 1}}, {{1, 0}, {-1, 0}, 1}, eikTangent},
        {"chord of an arc", {{1, 0}, {-1, 0}}, {{1, 0}, {-1, 0}, 1}, eikTwoPoints},
        {"tangent continuation", {{1, -5}, {1, 0}}, {{1, 0}, {0, 1}, q}, eikOnePoint},
        {"arcs crossing twice", {{1, 0}, {-1, 0}, 1}, {{1, 1.5}, {-1, 1.5}, -1}, eikTwoPoints},
        {"arcs touching outside", {{0, 0}, {2, 0}, -1}, {{4, 0}, {2, 0}, 1}, eikOnePoint},
        {"arcs tangent inside", {{0, 0}, {2, 0}, -1}, {{2, std::sqrt(3.0) - 1}, {0, std::sqrt(3.0) - 1}, std::tan(cPi / 12)}, eikTangent},
        {"same circle overlap", {{1, 0}, {-1, 0}, 1}, {{0, 1}, {0, -1}, 1}, eikOverlap},
        {"same circle end to end", {{1, 0}, {0, 1}, q}, {{0, 1}, {-1, 0}, q}, eikOnePoint},
        {"same circle apart", {{1, 0}, {0, 1}, q}, {{-1, 0}, {0, -1}, q}, eikNone},
        {"same circle both ends", {{1, 0}, {-1, 0}, 1}, {{-1, 0}, {1, 0}, 1}, eikTwoPoints},
        {"point on a segment", {{5, 0}, {5, 0}}, {{0, 0}, {10, 0}}, eikOnePoint},
        {"points apart", {{5, 0}, {5, 0}}, {{6, 0}, {6, 0}}, eikNone},
        {"same points", {{5, 0}, {5, 0}}, {{5, 0}, {5, 1e-9}}, eikOnePoint},
    };
    // Every case is checked in both orders, since the kind must not depend on which edge comes
    // first.
    for (const auto& c : cases) {
        TEdgeIntersection r = IntersectEdges(c.A, c.B, 1e-8);
        EXPECT_EQ(r.Kind, c.Kind) << c.Name;
        TEdgeIntersection s = IntersectEdges(c.B, c.A, 1e-8);
        EXPECT_EQ(s.Kind, c.Kind) << c.Name << " (swapped)";
    }
    TEdgeIntersection cross = IntersectEdges({{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, 1e-8);
    ASSERT_EQ(cross.Count, 1);
    EXPECT_NEAR(cross.Points[0].X, 5, 1e-12);
    // End-point adjustment: the end point itself is reported, also at large map coordinates.
    TEdgeIntersection end = IntersectEdges({{7.5e6, 5.4e6}, {7.5e6 + 100, 5.4e6}}, {{7.5e6 + 50, 5.4e6}, {7.5e6 + 60, 5.4e6 + 10}, 0.3}, 1e-8);
    ASSERT_EQ(end.Kind, eikOnePoint);
    EXPECT_EQ(end.Points[0], (TDPoint{7.5e6 + 50, 5.4e6}));
}

TEST(EdgeIntersection, RandomPairsReportPointsOnBothEdgesWhicheverComesFirst)
{
    // The fixed seed 3 makes the 3000 pairs the same on every run. On every third iteration both
    // edges are straight; the others get convexities in about (-1.67, 1.67).
    std::mt19937 rnd(3);
    std::uniform_real_distribution<double> u(0, 10);
    int met = 0;
    for (int i = 0; i < 3000; ++i) {
        auto edge = [&] {
            double k = i % 3 == 0 ? 0 : (u(rnd) - 5) / 3;
            return TDEdge{{u(rnd), u(rnd)}, {u(rnd), u(rnd)}, k};
        };
        TDEdge a = edge(), b = edge();
        TEdgeIntersection r = IntersectEdges(a, b, 1e-8);
        EXPECT_EQ(IntersectEdges(b, a, 1e-8).Kind, r.Kind) << i;
        if (r.Kind == eikOnePoint || r.Kind == eikTwoPoints) ++met;
        // Overlaps are left out of the on-edge check below; only their kind is compared.
        if (r.Kind == eikOverlap) continue;
        for (int j = 0; j < r.Count; ++j) {
            EXPECT_TRUE(TArc::FromEdge(a).ContainsPoint(r.Points[j], 1e-7)) << i;
            EXPECT_TRUE(TArc::FromEdge(b).ContainsPoint(r.Points[j], 1e-7)) << i;
        }
    }
    // Guards that the random sample actually exercises meeting edges rather than passing on
    // disjoint pairs alone.
    EXPECT_GT(met, 500);
}

TEST(EdgeIntersection, PartSelfIntersection)
{
    const double q = std::tan(cPi / 8);
    struct {
        const char* Name;
        TContourPartPtr Part;
        bool Fails;
    } cases[] = {
        {"square", Square(0, 0, 10, 10), false},
        {"circle of two arcs", Circle(0, 0, 1), false},
        {"rounded rectangle with tangent arcs",
         MakePart({{1, 0, q}, {9, 0, 0}, {10, 1, q}, {10, 9, 0}, {9, 10, q}, {1, 10, 0}, {0, 9, q}, {0, 1, 0}}), false},
        {"repeated vertex", MakePart({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), false},
        {"open zigzag", MakePart({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, false), false},
        {"edge running back along another", MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 5, 0}, {0, 10, 0}}), true},
        {"spike back along the previous edge", MakePart({{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {5, 5, 0}}), true},
        {"figure eight", MakePart({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}), true},
        {"ring touching itself at a vertex",
         MakePart({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 0}}), true},
        {"open line crossing itself", MakePart({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, false), true},
        {"loop kept as a line (ends where it starts)",
         MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, false), false},
        {"loop kept as a line, ending with an arc",
         MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0.3}}, false), false},
        {"figure eight kept as a line", MakePart({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}}, false), true},
        {"line ending on its own start edge", MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 0, 0}}, false), true},
        {"arc bulging across another edge", MakePart({{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, 0}}), false},
        {"arc bulging across another edge (bulged)", MakePart({{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, -0.5}}), true},
        {"arc touching the opposite edge", MakePart({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, -1}}), true},
        {"two-edge ring on one segment", MakePart({{0, 0, 0}, {10, 0, 0}}), true},
        {"coordinate that is not a number", MakePart({{0, 0, 0}, {10, std::numeric_limits<double>::quiet_NaN(), 0}, {0, 10, 0}}), true},
    };
    // Fails means the part counts as self-intersected. Touching itself at a vertex, running back
    // along itself, or a NaN coordinate all count. Repeated vertices do not count, and neither
    // does an open line that merely ends at its own start.
    for (const auto& c : cases) EXPECT_EQ(IsContourPartSelfIntersected(*c.Part), c.Fails) << c.Name;
}

// Containment and area of rings with arcs agree with those of a fine chord approximation.
TEST(ArcInterpolation, RingsWithArcsAgreeWithTheirChords)
{
    std::mt19937 rnd(99);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 30; ++round) {
        // A star-shaped ring around (50, 50) with random arcs (bulging in or out).
        int n = 3 + round % 6;
        std::vector<TDVertex> vs;
        for (int i = 0; i < n; ++i) {
            double a = c2Pi * (i + 0.4 * u(rnd)) / n, r = 20 + 20 * u(rnd);
            // Each round places n = 3 to 8 vertices at jittered angles, never past the next step,
            // and radii of 20 to 40 around (50,50). About 70% of the vertices get a convexity in
            // (-0.32, 0.48); the rest stay straight.
            vs.push_back({50 + r * std::cos(a), 50 + r * std::sin(a), u(rnd) < 0.7 ? (u(rnd) - 0.4) * 0.8 : 0});
        }
        if (round % 2) std::reverse(vs.begin(), vs.end()); // clockwise
        auto ring = std::make_shared<TContourPart>(true);
        for (const TDVertex& v : vs) ring->AddContourVertex(v);
        TContour c;
        c.Add(ring);
        TContourArcInterpolation ai;
        // 3600 segments per full circle is a chord every 0.1°, close enough for area and perimeter
        // to agree within 2e-4 relative.
        ai.Build(c, 3600);
        const TContourPart& chords = ai.Contour().Items(0);
        EXPECT_NEAR(ring->GetSquare(), chords.GetSquare(), 2e-4 * ring->GetSquare()) << round;
        EXPECT_NEAR(ring->GetPerimeter(), chords.GetPerimeter(), 2e-4 * ring->GetPerimeter()) << round;
        for (int k = 0; k < 200; ++k) {
            TDPoint p{u(rnd) * 100, u(rnd) * 100};
            // Every twentieth point is moved to the height of a vertex, so the containment ray
            // runs through that vertex.
            if (k % 20 == 0) p.Y = ring->Point(k / 20 % n).Y; // rays through vertices
            // Points within 0.05 of the chords are skipped, since there the arcs and their chords
            // can disagree about containment.
            if (chords.DistanceFromPoint(p) < 0.05) continue;
            EXPECT_EQ(ring->ContainsPoint(p, 1e-8), chords.ContainsPoint(p, 1e-8)) << round << " " << p.X << " " << p.Y;
        }
    }
}
