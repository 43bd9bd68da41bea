// Times CalcHoles on grids of squares each holding a smaller square, with a few large rings around
// groups of cells, next to a plain even-odd reference on the same contours; then times the arc
// approximation of a contour with 100 000 arc edges next to a plain copy of the result, and the
// self-intersection test of the approximated ring.
#include "plankat/geometry/ContourArcInterpolation.h"
#include "plankat/geometry/EdgeIntersection.h"
#include "plankat/geometry/HoleCalculator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace Plankat;

namespace {

double Seconds(const std::function<void()>& aWork, int aRepeats = 1)
{
    double best = 1e300;
    for (int r = 0; r < aRepeats; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        aWork();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void AddSquare(TContour& aContour, double x1, double y1, double x2, double y2)
{
    auto p = aContour.Add();
    p->Clear(4);
    p->SetClosed(true);
    p->AddVertex({x1, y1});
    p->AddVertex({x2, y1});
    p->AddVertex({x2, y2});
    p->AddVertex({x1, y2});
}

// aPairs cells of 10 x 10 units on a square grid, each with an outer and an inner square, and up to
// four large rings, each around a block of cells in the gaps between cells.
TContour GridContour(int aPairs, int& anExpectedHoles)
{
    int side = 1;
    while (side * side < aPairs) ++side;
    TContour c;
    c.SetCapacity(2 * aPairs + 4);
    for (int n = 0; n < aPairs; ++n) {
        double x = 10.0 * (n % side), y = 10.0 * (n / side);
        AddSquare(c, x + 1, y + 1, x + 9, y + 9);
        AddSquare(c, x + 3, y + 3, x + 7, y + 7);
    }
    // Each cell holds exactly one hole: its inner square, or its outer square inside a large ring.
    anExpectedHoles = aPairs;
    int block = std::max(1, side / 3);
    int rows = (aPairs + side - 1) / side;
    for (int g = 0; g < 4 && aPairs >= 4; ++g) {
        int i0 = (g % 2) * (side - block), j0 = (g / 2) * std::max(0, rows - 1 - block);
        int i1 = std::min(side, i0 + block) - 1, j1 = std::min(rows - 1, j0 + block - 1);
        if (g > 0 && i0 == 0 && j0 == 0) break;
        AddSquare(c, i0 * 10 + 0.5, j0 * 10 + 0.5, (i1 + 1) * 10 - 0.5, (j1 + 1) * 10 - 0.5);
    }
    return c;
}

// The plain reference: a ring is a hole when a point just inside it lies in an odd number of others.
std::vector<bool> BruteForceHoles(const TContour& aContour)
{
    int n = aContour.Count();
    std::vector<TDRect> bounds(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) aContour.Items(i).GetBounds(bounds[size_t(i)]);
    std::vector<bool> holes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TDPoint a = aContour.Items(i).Point(0), b = aContour.Items(i).Point(1);
        TDPoint p{(a.X + b.X) / 2, (a.Y + b.Y) / 2 + 1e-4}; // just inside a counter-clockwise square
        int inside = 0;
        for (int j = 0; j < n; ++j)
            if (j != i && bounds[size_t(j)].ContainsPoint(p) && aContour.Items(j).ContainsPoint(p, 1e-8) == 1) ++inside;
        holes[size_t(i)] = inside % 2 == 1;
    }
    return holes;
}

void HoleBench()
{
    std::printf("CalcHoles on a grid of squares with inner squares and large rings around cell blocks\n");
    std::printf("%10s %8s %12s %14s %16s %18s\n", "pairs", "rings", "CalcHoles ms", "us per ring", "reference ms", "reference us/ring");
    double perRing1000 = 0, perRing100000 = 0;
    for (int pairs : {10, 100, 1000, 10000, 100000}) {
        int expected = 0;
        TContour c = GridContour(pairs, expected);
        std::vector<bool> holes;
        int repeats = pairs <= 1000 ? 5 : 1;
        double t = Seconds([&] { holes = c.CalcHoles(); }, repeats);
        double perRing = t * 1e6 / c.Count();
        if (pairs == 1000) perRing1000 = perRing;
        if (pairs == 100000) perRing100000 = perRing;
        char ref[64] = "-", refPer[64] = "-";
        bool same = std::count(holes.begin(), holes.end(), true) == expected;
        if (pairs <= 10000) {
            std::vector<bool> reference;
            double tr = Seconds([&] { reference = BruteForceHoles(c); });
            same = same && reference == holes;
            std::snprintf(ref, sizeof ref, "%.2f", tr * 1e3);
            std::snprintf(refPer, sizeof refPer, "%.3f", tr * 1e6 / c.Count());
        }
        std::printf("%10d %8d %12.2f %14.3f %16s %18s%s\n", pairs, c.Count(), t * 1e3, perRing, ref, refPer,
                    same ? "" : "  MISMATCH with the reference");
    }
    std::printf("time per ring at 100 000 pairs / at 1 000 pairs: %.2f\n\n", perRing100000 / perRing1000);
}

void ArcBench()
{
    // A closed part of 100 000 arc edges: a wavy ring around the unit circle scaled up.
    const int n = 100000;
    TContour c;
    auto p = c.Add();
    p->Clear(n);
    p->SetClosed(true);
    for (int i = 0; i < n; ++i) {
        double a = c2Pi * i / n;
        double r = 1e5 + (i % 2 ? 5 : -5);
        p->AddVertex({r * std::cos(a), r * std::sin(a)}, i % 2 ? 0.4 : -0.4);
    }
    TContourArcInterpolation ai;
    double t = Seconds([&] { ai.Build(c, 50); }, 3);
    TContour copy;
    double tc = Seconds([&] { copy.Assign(&ai.Contour()); }, 3);
    std::printf("Arc approximation, %d arc edges, 50 segments per circle\n", n);
    std::printf("  Build: %.2f ms (%.1f ns per arc edge), %d vertices out\n", t * 1e3, t * 1e9 / n,
                ai.Contour().Items(0).VertexCount());
    std::printf("  peer, plain copy of the approximated contour: %.2f ms\n", tc * 1e3);
    bool crossed = true;
    const TContourPart& ring = ai.Contour().Items(0);
    double ts = Seconds([&] { crossed = IsContourPartSelfIntersected(ring); });
    std::printf("Self-intersection test of the approximated ring (%d edges): %.2f ms (%.1f ns per edge)%s\n",
                ring.EdgeCount(), ts * 1e3, ts * 1e9 / ring.EdgeCount(), crossed ? "  WRONG: reported crossing" : "");
}

} // namespace

int main()
{
    HoleBench();
    ArcBench();
    return 0;
}
