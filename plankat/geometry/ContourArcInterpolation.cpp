#include "plankat/geometry/ContourArcInterpolation.h"

namespace Plankat {

double RoundHalfToEven(double aValue)
{
    double f = std::floor(aValue);
    double frac = aValue - f;
    if (std::fabs(frac - 0.5) <= 1e-9) return std::fmod(f, 2.0) == 0 ? f : f + 1;
    return std::floor(aValue + 0.5);
}

int TContourArcInterpolation::ChordCount(double aSweep) const
{
    double n = RoundHalfToEven(std::fabs(aSweep) / FSegmentAngle);
    return std::isfinite(n) ? int(std::min(n, 1e6)) : 1;
}

void TContourArcInterpolation::Build(const TContour& aContour, int aCircleSegmentCount)
{
    FCircleSegmentCount = std::max(2, aCircleSegmentCount);
    FSegmentAngle = c2Pi / FCircleSegmentCount;
    TContour result;
    result.SetCapacity(aContour.Count());
    for (int i = 0; i < aContour.Count(); ++i) ApproximatePart(aContour.Items(i), *result.Add());
    FContour = std::move(result);
}

void TContourArcInterpolation::AddChordPoints(const TArc& anArc, TContourPart& aTarget) const
{
    if (!anArc.IsArc) return; // an arc on a chord of length 0 has no circle
    int n = ChordCount(anArc.Sweep);
    if (n < 2) return;
    double step = anArc.Sweep / n;
    for (int k = 1; k < n; ++k) aTarget.AddVertex(anArc.PointAtAngle(anArc.StartAngle + k * step), 0.0);
}

// The part is rebuilt in one pass (appending is linear where inserting into the source would not be):
// each vertex that ends an arc gets convexity 0 and is preceded by the arc's inner chord points.
void TContourArcInterpolation::ApproximatePart(const TContourPart& aSource, TContourPart& aTarget) const
{
    const int n = aSource.VertexCount();
    const auto& v = aSource.Vertexes();
    int extra = 0;
    for (int i = 0, e = aSource.EdgeCount(); i < e; ++i) {
        double k = v[size_t(aSource.EdgeEndIndex(i))].Convexity;
        if (!IsStraightConvexity(k) && std::isfinite(k)) extra += std::max(0, ChordCount(4 * std::atan(k)) - 1);
    }
    aTarget.Clear(n + extra);
    aTarget.SetClosed(aSource.Closed());
    if (n == 0) return;
    auto endOfArc = [&](int aVertex) { return !IsStraightConvexity(v[size_t(aVertex)].Convexity); };
    TDVertex first = v[0];
    if (aSource.Closed() && endOfArc(0)) first.Convexity = 0;
    aTarget.AddContourVertex(first);
    for (int j = 1; j < n; ++j) {
        TDVertex vj = v[size_t(j)];
        if (endOfArc(j)) {
            AddChordPoints(aSource.EdgeArc(j - 1), aTarget);
            vj.Convexity = 0;
        }
        aTarget.AddContourVertex(vj);
    }
    if (aSource.Closed() && endOfArc(0)) AddChordPoints(aSource.EdgeArc(n - 1), aTarget);
}

} // namespace Plankat
