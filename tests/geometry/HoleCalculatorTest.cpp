#include "Shapes.h"

#include "plankat/geometry/HoleCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace Plankat;
using namespace Plankat::Test;

namespace {

std::vector<bool> Holes(std::initializer_list<TContourPartPtr> aParts) { return MakeContour(aParts).CalcHoles(); }

} // namespace

TEST(HoleCalculator, NestingCases)
{
    using V = std::vector<bool>;
    EXPECT_EQ(Holes({Square(0, 0, 10, 10)}), V{false});
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Square(20, 0, 30, 10)}), (V{false, false}));
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Square(2, 2, 8, 8)}), (V{false, true}));
    EXPECT_EQ(Holes({Square(2, 2, 8, 8), Square(0, 0, 10, 10)}), (V{true, false}));
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Square(2, 2, 8, 8), Square(4, 4, 6, 6)}), (V{false, true, false}));
    // Two islands, each with a lake, and a fourth level inside one of the islands' lakes.
    EXPECT_EQ(Holes({Square(0, 0, 100, 100), Square(10, 10, 40, 40), Square(15, 15, 35, 35),
                     Square(20, 20, 30, 30), Square(60, 60, 90, 90)}),
              (V{false, true, false, true, true}));
    // Rings with arcs: a circle in a square, a square in a circle.
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Circle(5, 5, 4.9)}), (V{false, true}));
    EXPECT_EQ(Holes({Circle(5, 5, 5), Square(3, 3, 7, 7)}), (V{false, true}));
    EXPECT_EQ(Holes({Circle(0, 0, 5), Circle(0, 0, 4), Circle(20, 0, 4)}), (V{false, true, false}));
}

TEST(HoleCalculator, TouchingAndSharedBoundaries)
{
    using V = std::vector<bool>;
    // A diamond touching the outer ring at one vertex is still a hole.
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), MakePart({{0, 5, 0}, {5, 2, 0}, {8, 5, 0}, {5, 8, 0}})}), (V{false, true}));
    // Side by side along a vertical edge and stacked along a horizontal one: no holes.
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Square(10, 0, 20, 10)}), (V{false, false}));
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Square(0, 10, 10, 20)}), (V{false, false}));
    // A hole sharing two edges with its outer ring: decided by the tentative answer.
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), Square(0, 0, 5, 5)}), (V{false, true}));
    // A hole sharing the whole bottom edge of its outer ring: every line enters both rings at once, and
    // the answer comes from where a line leaves a ring alone.
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), MakePart({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}})}), (V{false, true}));
}

TEST(HoleCalculator, ScanLineTangentToAnArcAndLargeCoordinates)
{
    using V = std::vector<bool>;
    // The only scan line for the small square (x = 10) touches the inward half circle of the ring
    // around it at (10, 5), below the square; the touch enters and leaves that ring at once and must
    // not flip the parity.
    auto bulgedIn = MakePart({{5, 0, -1}, {12, 0, 0}, {12, 10, 0}, {5, 10, 0}});
    EXPECT_EQ(Holes({Square(0, -5, 20, 20), bulgedIn, Square(9.5, 8.5, 10.5, 9.5)}), (V{false, true, false}));
    // Map coordinates of a Gauss-Kruger zone.
    const double x = 7.5e6, y = 5.4e6;
    EXPECT_EQ(Holes({Square(x, y, x + 100, y + 100), Square(x + 10, y + 10, x + 20, y + 20), Circle(x + 50, y + 50, 0.5),
                     Square(x + 49.9, y + 49.9, x + 50.1, y + 50.1)}),
              (V{false, true, true, false}));
}

TEST(HoleCalculator, OpenAndTinyPartsAreNeverHolesAndDoNotCount)
{
    using V = std::vector<bool>;
    auto openSquare = MakePart({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, false);
    EXPECT_EQ(Holes({openSquare, Square(2, 2, 8, 8)}), (V{false, false}));
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), MakePart({{1, 1, 0}, {9, 1, 0}}, false)}), (V{false, false}));
    auto tiny = MakePart({{5, 5, 0}, {5 + 5e-9, 5, 0}, {5 + 5e-9, 5 + 5e-9, 0}});
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), tiny}), (V{false, false}));
    // A tiny ring does not make the ring around it a hole either.
    EXPECT_EQ(Holes({tiny, Square(0, 0, 10, 10), Square(4, 4, 6, 6)}), (V{false, false, true}));
    auto single = MakePart({{5, 5, 0}});
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), single, TContourPartPtr(std::make_shared<TContourPart>())}),
              (V{false, false, false}));
}

TEST(HoleCalculator, ToleranceAndReuse)
{
    THoleCalculator calc(0); // raised to 1e-8
    EXPECT_EQ(calc.Epsilon(), 1e-8);
    calc.Clear(1e-3);
    EXPECT_EQ(calc.Epsilon(), 1e-3);
    TContour c = MakeContour({Square(0, 0, 10, 10), Square(2, 2, 8, 8)});
    EXPECT_EQ(calc.Process(c), (std::vector<bool>{false, true}));
    EXPECT_TRUE(calc.Holes(1));
    TContour d = MakeContour({Square(0, 0, 1, 1), Square(5, 5, 6, 6), Square(5.2, 5.2, 5.8, 5.8)});
    EXPECT_EQ(calc.Process(d), (std::vector<bool>{false, false, true}));
}

// ---- Randomized comparison with a plain reference ----

namespace {

struct TRing {
    TContourPartPtr Part;
    int Depth;
};

// A ring inside the box centred at c with half-size h: vertices on the circle of radius 0.9h, some
// edges arcs (outward up to the circle itself, or slightly inward). Everything inside the disc of
// radius 0.35h around c stays clear of the ring.
TContourPartPtr RandomRing(std::mt19937& aRnd, TDPoint c, double h)
{
    std::uniform_real_distribution<double> u(0, 1);
    int n = 4 + int(aRnd() % 6);
    double phase = u(aRnd) * c2Pi;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(phase + (i + 0.3 * (u(aRnd) - 0.5)) * c2Pi / n);
    bool ccw = aRnd() % 2 == 0;
    if (!ccw) std::reverse(angles.begin(), angles.end());
    auto part = std::make_shared<TContourPart>();
    part->SetClosed(true);
    const double r = 0.9 * h;
    for (int i = 0; i < n; ++i) {
        double a = angles[size_t(i)];
        double prev = angles[size_t((i + n - 1) % n)];
        double delta = a - prev; // signed sweep along the circle from the previous vertex
        while (delta > cPi) delta -= c2Pi;
        while (delta < -cPi) delta += c2Pi;
        double k = 0;
        switch (aRnd() % 4) {
        case 0: k = std::tan(delta / 4); break;                 // on the circle
        case 1: k = std::tan(delta / 4) * u(aRnd); break;       // between chord and circle
        case 2: k = -0.1 * std::tan(delta / 4) * u(aRnd); break; // slightly inward
        default: break;                                         // straight
        }
        part->AddVertex(PointOnCircle(c, r, a), k);
    }
    return part;
}

void Populate(std::mt19937& aRnd, TDPoint c, double h, int aDepth, std::vector<TRing>& aRings)
{
    aRings.push_back({RandomRing(aRnd, c, h), aDepth});
    if (aDepth >= 4 || aRnd() % 3 == 0) return;
    // Children in a grid inside the square of half-size 0.24h (within the clear disc).
    int m = 1 + int(aRnd() % 3);
    double cell = 0.48 * h / m;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            if (aRnd() % 4 == 0) continue;
            TDPoint cc{c.X - 0.24 * h + (i + 0.5) * cell, c.Y - 0.24 * h + (j + 0.5) * cell};
            Populate(aRnd, cc, cell / 2, aDepth + 1, aRings);
        }
}

// A point just inside the ring: the middle of its first edge moved a little towards the centre.
TDPoint PointJustInside(const TContourPart& aPart, TDPoint aCenter)
{
    TDPoint mid = aPart.EdgeArc(0).PointAt(0.5);
    TDPoint toCenter = aCenter - mid;
    return mid + toCenter * 1e-4;
}

} // namespace

TEST(HoleCalculator, RandomNestedRingsMatchBruteForce)
{
    std::mt19937 rnd(20261212);
    int total = 0, holeCount = 0, maxDepth = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<TRing> rings;
        std::vector<TDPoint> centres;
        int grid = 1 + round % 4;
        for (int i = 0; i < grid; ++i)
            for (int j = 0; j < grid; ++j) Populate(rnd, {1000.0 * i + 500, 1000.0 * j + 500 + 7000 * round}, 500, 0, rings);
        std::shuffle(rings.begin(), rings.end(), rnd);
        TContour contour;
        for (const TRing& r : rings) contour.Add(r.Part);
        // An open part across everything must not change anything.
        contour.Add(MakePart({{-10, 7000.0 * round}, {5000, 7000.0 * round + 4000}}, false));

        std::vector<TDRect> bounds(rings.size());
        for (size_t i = 0; i < rings.size(); ++i) rings[i].Part->GetBounds(bounds[i]);
        std::vector<bool> holes = contour.CalcHoles();
        ASSERT_EQ(holes.size(), rings.size() + 1);
        total += int(rings.size());
        EXPECT_FALSE(holes.back());
        for (size_t i = 0; i < rings.size(); ++i) {
            // Brute force: the point just inside lies in an odd number of the other rings.
            TDPoint p = PointJustInside(*rings[i].Part, bounds[i].Center());
            int inside = 0;
            for (size_t j = 0; j < rings.size(); ++j)
                if (j != i && bounds[j].ContainsPoint(p) && rings[j].Part->ContainsPoint(p, 1e-8) == 1) ++inside;
            maxDepth = std::max(maxDepth, rings[i].Depth);
            holeCount += holes[i];
            bool reference = inside % 2 == 1;
            ASSERT_EQ(reference, rings[i].Depth % 2 == 1) << "round " << round << " ring " << i;
            EXPECT_EQ(holes[i], reference) << "round " << round << " ring " << i << " depth " << rings[i].Depth;
        }
    }
    // The data really holds many rings, deep nesting and holes.
    EXPECT_GT(total, 300);
    EXPECT_GE(maxDepth, 3);
    EXPECT_GT(holeCount, total / 5);
}

TEST(HoleCalculator, CoordinatesThatAreNotNumbersAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto broken = MakePart({{1, 1, 0}, {nan, 1, 0}, {9, 9, 0}, {1, 9, 0}});
    EXPECT_EQ(Holes({Square(0, 0, 10, 10), broken, Square(2, 2, 8, 8)}), (std::vector<bool>{false, false, true}));
    EXPECT_NE(broken->ContainsPoint({5, 5}, 1e-8), 2);
    EXPECT_EQ(Square(0, 0, 10, 10)->ContainsPoint({nan, 5}, 1e-8), 0);
}
