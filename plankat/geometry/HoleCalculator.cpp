#include "plankat/geometry/HoleCalculator.h"

#include <algorithm>

namespace Plankat {

namespace {
constexpr int cItemsPerNode = 32;

TDRect EdgeRect(TQTreeItem anItem, void*) { return static_cast<const TContourEdge*>(anItem)->FBounds; }
} // namespace

void TDPointWithDataArray::SortByX()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& a, const TItem& b) { return a.Point.X < b.Point.X; });
}

void TDPointWithDataArray::SortByY()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& a, const TItem& b) { return a.Point.Y < b.Point.Y; });
}

THoleCalculator::THoleCalculator(double anEpsilon) { Clear(anEpsilon); }

void THoleCalculator::Clear()
{
    FContour = nullptr;
    FContourBounds = {};
    FPartIndex.Build({});
    FContourInfo.clear();
    FEdges.clear();
    FPoints.Clear();
    FLinePoints.Clear();
    FXs.clear();
    FGapTree.clear();
    FGapLeaves = 0;
    FHoles.clear();
}

void THoleCalculator::Clear(double anEpsilon)
{
    Clear();
    FEpsilon = std::isfinite(anEpsilon) ? std::max(anEpsilon, cMinGeometryEpsilon) : cMinGeometryEpsilon;
}

std::vector<bool> THoleCalculator::Process(const TContour& aContour)
{
    std::vector<bool> holes;
    Process(aContour, holes);
    return holes;
}

void THoleCalculator::Process(const TContour& aContour, std::vector<bool>& aHoles)
{
    Clear(FEpsilon);
    FContour = &aContour;
    FHoles.assign(size_t(aContour.Count()), false);
    if (aContour.Count() > 1 && aContour.GetBounds(FContourBounds)) {
        Collect();
        for (const TContourPartInfo& part : FContourInfo) FHoles[size_t(part.FIndex)] = CalcHole(part);
    }
    aHoles = FHoles;
}

void THoleCalculator::Collect()
{
    const TContour& c = *FContour;
    for (int i = 0; i < c.Count(); ++i) {
        const TContourPart& part = c.Items(i);
        TDRect bounds;
        if (!part.Closed() || !part.IsFinite() || !part.GetBounds(bounds)) continue;
        int first = int(FEdges.size());
        int info = int(FContourInfo.size());
        for (int e = 0, n = part.EdgeCount(); e < n; ++e) {
            TArc arc = part.EdgeArc(e);
            if (arc.IsDegenerate(FEpsilon)) continue;
            FEdges.push_back({arc, arc.Bounds(), info});
        }
        if (int(FEdges.size()) == first) continue;
        TContourPartInfo pi;
        pi.FBounds = bounds;
        pi.FIndex = i;
        pi.FFirstEdge = first;
        pi.FEdgeCount = int(FEdges.size()) - first;
        FContourInfo.push_back(std::move(pi));
    }

    FPoints.Reserve(FEdges.size() + 2 * FContourInfo.size());
    for (const TContourEdge& e : FEdges) FPoints.Add(e.FArc.P1, 0);
    for (const TContourPartInfo& pi : FContourInfo) {
        FPoints.Add({pi.FBounds.X1, pi.FBounds.Y1}, 0);
        FPoints.Add({pi.FBounds.X2, pi.FBounds.Y2}, 0);
    }
    FPoints.SortByX();
    BuildGapIndex();

    std::vector<TDRect> ringBounds;
    ringBounds.reserve(FContourInfo.size());
    for (const TContourPartInfo& pi : FContourInfo) ringBounds.push_back(pi.FBounds);
    FPartIndex.Build(ringBounds);
    for (TContourPartInfo& pi : FContourInfo) {
        if (pi.FEdgeCount <= cItemsPerNode) continue;
        pi.FEdgeTree = std::make_unique<TQTree>(EdgeRect, nullptr, cItemsPerNode, pi.FBounds);
        for (int e = 0; e < pi.FEdgeCount; ++e) pi.FEdgeTree->Add(&FEdges[size_t(pi.FFirstEdge + e)]);
    }
}

void THoleCalculator::BuildGapIndex()
{
    FXs.clear();
    for (int i = 0; i < FPoints.Count(); ++i)
        if (FXs.empty() || FPoints[i].Point.X != FXs.back()) FXs.push_back(FPoints[i].Point.X);
    size_t gaps = FXs.size() > 1 ? FXs.size() - 1 : 0;
    FGapLeaves = 1;
    while (FGapLeaves < gaps) FGapLeaves *= 2;
    FGapTree.assign(2 * FGapLeaves, -1);
    for (size_t j = 0; j < gaps; ++j) FGapTree[FGapLeaves + j] = int(j);
    auto better = [this](int a, int b) {
        if (a < 0) return b;
        if (b < 0) return a;
        double ga = FXs[size_t(a) + 1] - FXs[size_t(a)], gb = FXs[size_t(b) + 1] - FXs[size_t(b)];
        return gb > ga ? b : a; // ties keep the lower index
    };
    for (size_t n = FGapLeaves - 1; n >= 1; --n) FGapTree[n] = better(FGapTree[2 * n], FGapTree[2 * n + 1]);
}

// The widest gap among gaps aFirst..aLast (gap j lies between FXs[j] and FXs[j+1]); ties keep the first.
int THoleCalculator::WidestGap(int aFirst, int aLast) const
{
    auto gap = [this](int j) { return FXs[size_t(j) + 1] - FXs[size_t(j)]; };
    int best = -1;
    auto consider = [&](int j) {
        if (j < 0) return;
        if (best < 0 || gap(j) > gap(best) || (gap(j) == gap(best) && j < best)) best = j;
    };
    for (size_t lo = size_t(aFirst) + FGapLeaves, hi = size_t(aLast) + FGapLeaves + 1; lo < hi; lo >>= 1, hi >>= 1) {
        if (lo & 1) consider(FGapTree[lo++]);
        if (hi & 1) consider(FGapTree[--hi]);
    }
    return best;
}

bool THoleCalculator::CalcHole(const TContourPartInfo& aPart)
{
    // Candidate X values: those of the sorted points within the part's X range, widened by the tolerance.
    int a = int(std::lower_bound(FXs.begin(), FXs.end(), aPart.FBounds.X1 - FEpsilon) - FXs.begin());
    int b = int(std::upper_bound(FXs.begin(), FXs.end(), aPart.FBounds.X2 + FEpsilon) - FXs.begin()) - 1;
    if (b - a < 1) return false;
    auto gap = [this](int j) { return FXs[size_t(j) + 1] - FXs[size_t(j)]; };

    bool hasTentative = false, tentative = false;
    std::vector<int> order; // further gaps, widest first, filled when the first line gives no answer
    size_t next = 0;
    for (int line = 0;; ++line) {
        int j;
        if (line == 0) {
            j = WidestGap(a, b - 1);
        } else {
            if (order.empty()) {
                for (int k = a; k < b; ++k) order.push_back(k);
                std::stable_sort(order.begin(), order.end(), [&](int p, int q) { return gap(p) > gap(q); });
                next = 1; // the widest one was taken by the first line
            }
            j = next < order.size() ? order[next++] : -1;
        }
        if (j < 0 || gap(j) <= 2 * FEpsilon) break;
        IntersectLine((FXs[size_t(j)] + FXs[size_t(j) + 1]) / 2, aPart);
        bool hole = false;
        TWalkResult r = Walk(hole);
        if (r == wrFinal) return hole;
        if (r == wrTentative && !hasTentative) {
            hasTentative = true;
            tentative = hole;
        }
    }
    return hasTentative && tentative;
}

void THoleCalculator::IntersectLine(double anX, const TContourPartInfo& aPart)
{
    // A ring whose bounds miss the part's band lies wholly below it (it crosses the line an even
    // number of times, which leaves every parity as it is) or wholly above it (the walk decides before
    // reaching it); only the rings meeting the band are intersected.
    FLinePoints.Clear();
    const double w = 2 * FEpsilon;
    TDRect band{anX - w, aPart.FBounds.Y1 - w, anX + w, aPart.FBounds.Y2 + w};
    FPartIndex.ForEachIntersecting(band, [&](int aRing) {
        const TContourPartInfo& ring = FContourInfo[size_t(aRing)];
        int own = &ring == &aPart ? 1 : 0;
        if (ring.FEdgeTree) {
            TDRect strip{anX - w, ring.FBounds.Y1, anX + w, ring.FBounds.Y2};
            ring.FEdgeTree->ForEachItemIntersecting(strip, [&](TQTreeItem anEdge, const TDRect&) {
                AddEdgeCrossings(*static_cast<const TContourEdge*>(anEdge), anX, own);
            });
            return;
        }
        for (int e = 0; e < ring.FEdgeCount; ++e) {
            const TContourEdge& edge = FEdges[size_t(ring.FFirstEdge + e)];
            if (edge.FBounds.X1 <= anX + w && edge.FBounds.X2 >= anX - w) AddEdgeCrossings(edge, anX, own);
        }
    });
    FLinePoints.SortByY();
}

void THoleCalculator::AddEdgeCrossings(const TContourEdge& anEdge, double anX, int anOwn)
{
    const TArc& a = anEdge.FArc;
    if (!a.IsArc) {
        // An edge along the line gives nothing.
        if (a.P1.X == a.P2.X || anX < std::min(a.P1.X, a.P2.X) || anX > std::max(a.P1.X, a.P2.X)) return;
        double t = (anX - a.P1.X) / (a.P2.X - a.P1.X);
        FLinePoints.Add({anX, a.P1.Y + t * (a.P2.Y - a.P1.Y)}, anOwn);
        return;
    }
    double dx = anX - a.Center.X;
    if (std::fabs(dx) > a.Radius) return;
    double dy = std::sqrt(std::max(0.0, a.Radius * a.Radius - dx * dx));
    if (dy == 0) {
        // A touching arc enters and leaves at once: its point is counted twice to keep the parity.
        if (a.AngleInSweep(AngleFromCenter(a.Center, {anX, a.Center.Y})))
            for (int k = 0; k < 2; ++k) FLinePoints.Add({anX, a.Center.Y}, anOwn);
        return;
    }
    for (double s : {-dy, dy}) {
        TDPoint p{anX, a.Center.Y + s};
        if (a.AngleInSweep(std::atan2(s, dx))) FLinePoints.Add(p, anOwn);
    }
}

THoleCalculator::TWalkResult THoleCalculator::Walk(bool& aHole) const
{
    const int n = FLinePoints.Count();
    int own = 0, total = 0;
    TWalkResult result = wrNone;
    for (int i = 0; i < n;) {
        TDPoint first = FLinePoints[i].Point;
        bool hasOwn = false, hasOther = false;
        const int ownBefore = own, totalBefore = total;
        for (; i < n && SamePoint(FLinePoints[i].Point, first, FEpsilon); ++i) {
            if (FLinePoints[i].Data) {
                own ^= 1;
                hasOwn = true;
            } else {
                hasOther = true;
            }
            total ^= 1;
        }
        if (hasOwn && !hasOther && ownBefore == 1 && own == 0) {
            // Just left the part where no other ring passes: the point just below is inside the part
            // and lies inside the other rings crossed below it (totalBefore less the own entry).
            aHole = totalBefore == 0;
            return wrFinal;
        }
        if (i == n) break;
        if (!hasOwn || own == 0) continue;
        // Just entered the part: it is a hole when the point just inside lies inside an odd number of
        // other rings, that is when the total parity (own crossing included) is even.
        bool hole = total == 0;
        if (!hasOther) {
            aHole = hole;
            return wrFinal;
        }
        if (result == wrNone) {
            result = wrTentative;
            aHole = hole;
        }
    }
    return result;
}

} // namespace Plankat
