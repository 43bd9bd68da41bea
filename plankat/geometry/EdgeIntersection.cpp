#include "plankat/geometry/EdgeIntersection.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace Plankat {

namespace {

struct TPoints {
    TDPoint P[6];
    int N = 0;
    // Adds the point unless it coincides with one already there.
    void Merge(TDPoint aPoint, double aTolerance)
    {
        for (int i = 0; i < N; ++i)
            if (SamePoint(P[i], aPoint, aTolerance)) return;
        if (N < 6) P[N++] = aPoint;
    }
};

// An arc whose bulge is within the tolerance is handled as its chord.
TArc Flatten(const TArc& anArc, double anEpsilon)
{
    if (anArc.IsArc && anArc.Sagitta() <= anEpsilon) return TArc::FromPoints(anArc.P1, anArc.P2, 0);
    return anArc;
}

TEdgeIntersection Make(TEdgeIntersectionKind aKind, const TPoints& aPoints)
{
    TEdgeIntersection r;
    r.Kind = aKind;
    r.Count = std::min(aPoints.N, 2);
    for (int i = 0; i < r.Count; ++i) r.Points[i] = aPoints.P[i];
    return r;
}

// End points of either edge lying on the other edge.
TPoints TouchingEnds(const TArc& a, const TArc& b, double anEpsilon)
{
    TPoints e;
    for (TDPoint p : {a.P1, a.P2})
        if (b.ContainsPoint(p, anEpsilon)) e.Merge(p, anEpsilon);
    for (TDPoint p : {b.P1, b.P2})
        if (a.ContainsPoint(p, anEpsilon)) e.Merge(p, anEpsilon);
    return e;
}

TEdgeIntersection SegmentSegment(const TArc& a, const TArc& b, const TPoints& anEnds, double anEpsilon)
{
    TDPoint dA = a.P2 - a.P1, dB = b.P2 - b.P1;
    double lenA = Length(dA), lenB = Length(dB);
    auto offLine = [](TDPoint p, TDPoint o, TDPoint d, double len) { return std::fabs(Cross(d, p - o)) / len; };
    bool collinear = (offLine(b.P1, a.P1, dA, lenA) <= anEpsilon && offLine(b.P2, a.P1, dA, lenA) <= anEpsilon) ||
                     (offLine(a.P1, b.P1, dB, lenB) <= anEpsilon && offLine(a.P2, b.P1, dB, lenB) <= anEpsilon);
    if (collinear) {
        TDPoint u = dA * (1 / lenA);
        double t1 = Dot(b.P1 - a.P1, u), t2 = Dot(b.P2 - a.P1, u);
        double lo = std::max(0.0, std::min(t1, t2)), hi = std::min(lenA, std::max(t1, t2));
        if (hi - lo > anEpsilon) {
            TPoints s;
            s.Merge(a.P1 + u * lo, 0);
            s.Merge(a.P1 + u * hi, 0);
            return Make(eikOverlap, s);
        }
        if (hi - lo < -anEpsilon) return {};
    }
    // Two straight edges meet at most once unless they share a stretch: where end points touch the
    // other edge, they are the common point (two distinct ones mean a common stretch).
    if (anEnds.N >= 2) return Make(eikOverlap, anEnds);
    if (anEnds.N == 1) return Make(eikOnePoint, anEnds);
    double den = Cross(dA, dB);
    if (den == 0) return {};
    double t = Cross(b.P1 - a.P1, dB) / den;
    TDPoint p = a.P1 + dA * t;
    if (!a.ContainsPoint(p, anEpsilon) || !b.ContainsPoint(p, anEpsilon)) return {};
    TPoints s;
    s.Merge(p, 0);
    return Make(eikOnePoint, s);
}

// Candidate points where the carrier line or circle of a meets the circle of b. aTangent is set when
// the carriers touch.
TPoints CarrierPoints(const TArc& a, const TArc& b, double anEpsilon, bool& aTangent)
{
    TPoints r;
    aTangent = false;
    if (!a.IsArc) {
        TDPoint u = (a.P2 - a.P1) * (1 / Distance(a.P1, a.P2));
        TDPoint f = a.P1 + u * Dot(b.Center - a.P1, u);
        double dist = Distance(f, b.Center);
        if (dist > b.Radius + anEpsilon) return r;
        if (dist >= b.Radius - anEpsilon) {
            aTangent = true;
            r.Merge(f, 0);
            return r;
        }
        double h = std::sqrt(b.Radius * b.Radius - dist * dist);
        r.Merge(f - u * h, 0);
        r.Merge(f + u * h, 0);
        return r;
    }
    TDPoint dc = b.Center - a.Center;
    double d = Length(dc);
    double r1 = a.Radius, r2 = b.Radius;
    if (d <= anEpsilon || d > r1 + r2 + anEpsilon || d < std::fabs(r1 - r2) - anEpsilon) return r;
    TDPoint u = dc * (1 / d);
    double along = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    if (std::fabs(d - (r1 + r2)) <= anEpsilon || std::fabs(d - std::fabs(r1 - r2)) <= anEpsilon) {
        aTangent = true;
        r.Merge(a.Center + u * (along >= 0 ? r1 : -r1), 0);
        return r;
    }
    double h = std::sqrt(std::max(0.0, r1 * r1 - along * along));
    TDPoint v{-u.Y, u.X};
    r.Merge(a.Center + u * along - v * h, 0);
    r.Merge(a.Center + u * along + v * h, 0);
    return r;
}

// Two arcs of one circle, compared by the stretches of the circle they cover.
TEdgeIntersection SameCircle(const TArc& a, const TArc& b, const TPoints& anEnds, double anEpsilon)
{
    auto ccwStart = [](const TArc& x) { return x.Sweep > 0 ? x.StartAngle : x.EndAngle; };
    double la = std::fabs(a.Sweep), lb = std::fabs(b.Sweep);
    double t = std::fmod(ccwStart(b) - ccwStart(a), c2Pi);
    if (t < 0) t += c2Pi;
    double common = 0;
    for (double s : {t, t - c2Pi}) common += std::max(0.0, std::min(la, s + lb) - std::max(0.0, s));
    if (common * a.Radius > anEpsilon) return Make(eikOverlap, {});
    if (anEnds.N == 0) return {};
    return Make(anEnds.N == 1 ? eikOnePoint : eikTwoPoints, anEnds);
}

TEdgeIntersection Classify(const TArc& a, const TArc& b, double anEpsilon)
{
    bool degA = a.IsDegenerate(anEpsilon), degB = b.IsDegenerate(anEpsilon);
    TPoints one;
    if (degA && degB) {
        if (!SamePoint(a.P1, b.P1, anEpsilon)) return {};
        one.Merge(a.P1, 0);
        return Make(eikOnePoint, one);
    }
    if (degA || degB) {
        const TArc& point = degA ? a : b;
        const TArc& edge = degA ? b : a;
        if (!edge.ContainsPoint(point.P1, anEpsilon)) return {};
        one.Merge(point.P1, 0);
        return Make(eikOnePoint, one);
    }
    TPoints ends = TouchingEnds(a, b, anEpsilon);
    if (!a.IsArc && !b.IsArc) return SegmentSegment(a, b, ends, anEpsilon);
    const TArc& first = a.IsArc ? b : a; // a segment comes first
    const TArc& second = a.IsArc ? a : b;
    if (first.IsArc && Distance(first.Center, second.Center) <= anEpsilon &&
        std::fabs(first.Radius - second.Radius) <= anEpsilon)
        return SameCircle(first, second, ends, anEpsilon);

    bool tangent = false;
    TPoints carrier = CarrierPoints(first, second, anEpsilon, tangent);
    // Computed points are snapped to touching end points within a tolerance that allows for the
    // rounding of the circle arithmetic.
    double snap = std::max(anEpsilon, 1e-12 * (first.Radius + second.Radius));
    TPoints all = ends;
    bool interiorTouch = false;
    for (int i = 0; i < carrier.N; ++i) {
        TDPoint p = carrier.P[i];
        if (!first.ContainsPoint(p, snap) || !second.ContainsPoint(p, snap)) continue;
        int before = all.N;
        all.Merge(p, snap);
        if (tangent && all.N > before) interiorTouch = true;
    }
    if (all.N == 0) return {};
    if (all.N == 1) return Make(interiorTouch ? eikTangent : eikOnePoint, all);
    return Make(eikTwoPoints, all);
}

} // namespace

TEdgeIntersection IntersectEdges(const TDEdge& anEdgeA, const TDEdge& anEdgeB, double anEpsilon)
{
    const double eps = std::max(anEpsilon, cMinGeometryEpsilon);
    // Work relative to the first point: map coordinates are large, the edges are small.
    TDPoint o = anEdgeA.P1;
    TArc a = Flatten(TArc::FromPoints(anEdgeA.P1 - o, anEdgeA.P2 - o, anEdgeA.Convexity), eps);
    TArc b = Flatten(TArc::FromPoints(anEdgeB.P1 - o, anEdgeB.P2 - o, anEdgeB.Convexity), eps);
    TEdgeIntersection r = Classify(a, b, eps);
    for (int i = 0; i < r.Count; ++i) r.Points[i] = r.Points[i] + o;
    return r;
}

bool IsContourPartSelfIntersected(const TContourPart& aPart, double anEpsilon)
{
    const double eps = std::max(anEpsilon, cMinGeometryEpsilon);
    if (!aPart.IsFinite()) return true; // coordinates that are not numbers are never valid geometry
    std::vector<TDEdge> edges;
    std::vector<TDRect> bounds;
    for (int i = 0, n = aPart.EdgeCount(); i < n; ++i) {
        TArc a = aPart.EdgeArc(i);
        if (a.IsDegenerate(eps)) continue;
        edges.push_back(a.Edge());
        bounds.push_back(a.Bounds().Inflated(eps, eps));
    }
    const int m = int(edges.size());
    // An open part that ends where it starts is a loop kept as a line: its first and last edges meet
    // at that vertex as the edges of a ring do.
    const bool loop = aPart.Closed() || (m > 2 && SamePoint(edges.front().P1, edges.back().P2, eps));
    auto adjacent = [&](int p, int q) { return q - p == 1 || (loop && m > 2 && p == 0 && q == m - 1); };

    // Sweep along the longer side of the part over the edges sorted by their lower bound on that
    // axis: only edges whose bounds overlap are compared.
    TDRect all;
    for (const TDRect& b : bounds) all.Unite(b);
    const bool alongX = all.Width() >= all.Height();
    auto lower = [&](int p) { return alongX ? bounds[size_t(p)].X1 : bounds[size_t(p)].Y1; };
    auto upper = [&](int p) { return alongX ? bounds[size_t(p)].X2 : bounds[size_t(p)].Y2; };
    std::vector<int> order(static_cast<size_t>(m));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int p, int q) { return lower(p) < lower(q); });
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const TDRect& bi = bounds[size_t(order[oi])];
        const double end = upper(order[oi]);
        for (size_t oj = oi + 1; oj < order.size() && lower(order[oj]) <= end; ++oj) {
            if (!bi.Intersects(bounds[size_t(order[oj])])) continue;
            int p = std::min(order[oi], order[oj]), q = std::max(order[oi], order[oj]);
            TEdgeIntersection r = IntersectEdges(edges[size_t(p)], edges[size_t(q)], eps);
            switch (r.Kind) {
            case eikNone: break;
            case eikOnePoint:
                if (!adjacent(p, q)) return true;
                break;
            case eikTwoPoints:
                // A ring of two edges meets itself at both of its vertices.
                if (aPart.Closed() && m == 2 && r.Count == 2) break;
                return true;
            case eikTangent:
            case eikOverlap: return true;
            }
        }
    }
    return false;
}

} // namespace Plankat
