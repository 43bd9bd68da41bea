/*
 * Works out the circle behind a convexity-coded edge and answers bounds, length, area, distance
 * and containment queries on it. FromEdge alone fills the circle fields, and every method falls
 * back to segment geometry when IsArc is false.
 */
#include "plankat/geometry/Arc.h"

namespace Plankat {

double AngleFromCenter(TDPoint aCenter, TDPoint aPoint)
{
    double a = std::atan2(aPoint.Y - aCenter.Y, aPoint.X - aCenter.X);
    // A tiny negative angle plus 2π can round to exactly 2π; the next line folds that back so the
    // result stays in [0, 2π).
    if (a < 0) a += c2Pi;
    if (a >= c2Pi) a -= c2Pi;
    return a;
}

double DistanceToSegment(TDPoint aPoint, TDPoint a, TDPoint b)
{
    TDPoint d = b - a;
    double len2 = Dot(d, d);
    // A zero-length segment falls back to its single point instead of dividing by zero.
    if (len2 == 0) return Distance(aPoint, a);
    double t = std::clamp(Dot(aPoint - a, d) / len2, 0.0, 1.0);
    return Distance(aPoint, a + d * t);
}

TArc TArc::FromEdge(const TDEdge& anEdge)
{
    TArc r;
    r.P1 = anEdge.P1;
    r.P2 = anEdge.P2;
    r.Convexity = anEdge.Convexity;
    double k = anEdge.Convexity;
    double c = Distance(r.P1, r.P2);
    if (IsStraightConvexity(k) || c == 0 || !std::isfinite(k)) return r;
    double d = c / 2;
    // The centre lies h along the chord's left normal v, measured from the chord midpoint.
    TDPoint u = (r.P2 - r.P1) * (1 / c);
    TDPoint v{-u.Y, u.X};
    double h;
    if (std::fabs(k) <= 0.01) {
        // Near-straight arcs: the angular form keeps the far-away centre accurate.
        double b = 2 * std::atan(-k);
        double e = b > 0 ? b - cPi / 2 : b + cPi / 2;
        h = d * std::tan(e);
        r.Radius = d / std::fabs(std::cos(e));
    } else {
        // For k = 1 (a half circle), h = 0 and Radius = d, so the centre is the chord midpoint.
        h = d * (1 - k * k) / (2 * k);
        r.Radius = d * (1 + k * k) / (2 * std::fabs(k));
    }
    r.IsArc = true;
    r.Center = r.P1 + u * d + v * h;
    r.Sweep = 4 * std::atan(k);
    r.StartAngle = AngleFromCenter(r.Center, r.P1);
    r.EndAngle = AngleFromCenter(r.Center, r.P2);
    return r;
}

bool TArc::AngleInSweep(double anAngle, double anAngleTolerance) const
{
    if (Sweep == 0) throw EGeometryError("arc: delta = 0");
    // t is the offset from StartAngle in the sweep's direction, in [0, 2π). For example, start
    // 6.1, sweep +0.4 and angle 0.1 give t ≈ 0.28, which is inside.
    double t = Sweep > 0 ? anAngle - StartAngle : StartAngle - anAngle;
    t = std::fmod(t, c2Pi);
    if (t < 0) t += c2Pi;
    return t <= std::fabs(Sweep) + anAngleTolerance || t >= c2Pi - anAngleTolerance;
}

TDPoint TArc::PointAt(double t) const
{
    if (!IsArc) return P1 + (P2 - P1) * t;
    return PointAtAngle(StartAngle + Sweep * t);
}

TDRect TArc::Bounds() const
{
    TDRect r = TDRect::FromPoints(P1, P2);
    if (!IsArc) return r;
    for (int q = 0; q < 4; ++q) {
        double a = q * cPi / 2;
        if (AngleInSweep(a)) r.Include(PointAtAngle(a));
    }
    return r;
}

double TArc::Length() const
{
    return IsArc ? std::fabs(Sweep) * Radius : Distance(P1, P2);
}

double TArc::SignedAreaTerm() const
{
    double s = (P2.X - P1.X) * (P2.Y + P1.Y) / 2;
    if (IsArc) {
        double a = Sweep / 2;
        // This equals R²(Sweep − sin Sweep)/2, the circular segment area, signed like Sweep.
        s -= (a - std::sin(a) * std::cos(a)) * Radius * Radius;
    }
    return s;
}

bool TArc::ContainsPoint(TDPoint aPoint, double anEpsilon) const
{
    if (SamePoint(aPoint, P1, anEpsilon) || SamePoint(aPoint, P2, anEpsilon)) return true;
    if (!IsArc) return DistanceToSegment(aPoint, P1, P2) <= anEpsilon;
    double dist = Distance(aPoint, Center);
    if (std::fabs(dist - Radius) > anEpsilon) return false;
    // Dividing by Radius turns the distance tolerance into an angle.
    return AngleInSweep(AngleFromCenter(Center, aPoint), anEpsilon / Radius);
}

double TArc::DistanceTo(TDPoint aPoint) const
{
    if (!IsArc) return DistanceToSegment(aPoint, P1, P2);
    double dist = Distance(aPoint, Center);
    // dist > 0 is required because the angle seen from the centre is undefined there; outside the
    // sweep, the nearest point is an endpoint.
    if (dist > 0 && AngleInSweep(AngleFromCenter(Center, aPoint))) return std::fabs(dist - Radius);
    return std::min(Distance(aPoint, P1), Distance(aPoint, P2));
}

} // namespace Plankat
