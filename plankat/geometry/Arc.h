#pragma once
// The circular-arc reading of an edge. An edge from P1 to P2 with convexity k = tan(sweep / 4) is a
// straight segment when |k| <= 1e-10 and a circular arc otherwise: positive k sweeps from the X axis
// towards the Y axis (counter-clockwise), negative k the other way; |k| < 1 is less than a half
// circle, |k| = 1 a half circle, |k| > 1 more than a half circle.
#include "plankat/geometry/GeometryTypes.h"

#include <numbers>

namespace Plankat {

constexpr double cPi = std::numbers::pi;
constexpr double c2Pi = 2 * std::numbers::pi;

inline bool IsStraightConvexity(double aConvexity) { return std::fabs(aConvexity) <= cStraightConvexity; }

// Angle of a point seen from a centre, in [0, 2π).
double AngleFromCenter(TDPoint aCenter, TDPoint aPoint);
// The point of a circle at an angle.
inline TDPoint PointOnCircle(TDPoint aCenter, double aRadius, double anAngle)
{
    return {aCenter.X + aRadius * std::cos(anAngle), aCenter.Y + aRadius * std::sin(anAngle)};
}
// Distance from a point to the segment a-b.
double DistanceToSegment(TDPoint aPoint, TDPoint a, TDPoint b);

// An edge with its arc geometry worked out. For a straight edge (or an arc on a chord of length 0,
// which has no circle) IsArc is false and Center, Radius and Sweep are 0.
struct TArc {
    TDPoint P1;
    TDPoint P2;
    double Convexity = 0.0;
    bool IsArc = false;
    TDPoint Center;
    double Radius = 0.0;
    double Sweep = 0.0;      // signed sweep from P1 to P2 around Center, radians
    double StartAngle = 0.0; // angle of P1 from Center, [0, 2π)
    double EndAngle = 0.0;   // angle of P2 from Center, [0, 2π)

    static TArc FromEdge(const TDEdge& anEdge);
    static TArc FromPoints(TDPoint aP1, TDPoint aP2, double aConvexity) { return FromEdge({aP1, aP2, aConvexity}); }
    TDEdge Edge() const { return {P1, P2, Convexity}; }

    // Both ends coincide within the tolerance.
    bool IsDegenerate(double anEpsilon) const { return SamePoint(P1, P2, anEpsilon); }
    // Greatest distance of the arc from its chord (0 for a segment).
    double Sagitta() const { return IsArc ? std::fabs(Convexity) * Distance(P1, P2) / 2 : 0.0; }

    // Whether an angle (any value) is reached by the sweep; a tolerance in radians widens both ends.
    // Raises "arc: delta = 0" for an arc without sweep.
    bool AngleInSweep(double anAngle, double anAngleTolerance = 0.0) const;
    TDPoint PointAtAngle(double anAngle) const { return PointOnCircle(Center, Radius, anAngle); }
    // The point reached after a fraction t in [0, 1] of the edge.
    TDPoint PointAt(double t) const;

    // Bounds including the extreme points of the circle that lie within the sweep.
    TDRect Bounds() const;
    // Chord length for a segment, |sweep|·r for an arc.
    double Length() const;
    // This edge's contribution to the signed area of a ring: the chord term (X2 - X1)(Y2 + Y1)/2 less
    // the signed circular segment. Counter-clockwise rings come out negative.
    double SignedAreaTerm() const;
    // Whether a point lies on the edge within the tolerance.
    bool ContainsPoint(TDPoint aPoint, double anEpsilon) const;
    double DistanceTo(TDPoint aPoint) const;
};

} // namespace Plankat
