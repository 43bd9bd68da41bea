#pragma once
// Plain geometry records shared by the contour model: points, vertices with the convexity of the
// edge that ends at them, edges and axis-parallel rectangles. All coordinates are in map units.
#include "plankat/support/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plankat {

// An error of the geometry helpers (invalid arguments of a geometric construction).
class EGeometryError : public Exception {
public:
    using Exception::Exception;
};

// |convexity| at or below this is a straight segment.
constexpr double cStraightConvexity = 1e-10;
// The smallest tolerance used by intersection and containment tests.
constexpr double cMinGeometryEpsilon = 1e-8;

struct TDPoint {
    double X = 0.0;
    double Y = 0.0;
    friend bool operator==(const TDPoint&, const TDPoint&) = default;
};

inline TDPoint operator+(TDPoint a, TDPoint b) { return {a.X + b.X, a.Y + b.Y}; }
inline TDPoint operator-(TDPoint a, TDPoint b) { return {a.X - b.X, a.Y - b.Y}; }
inline TDPoint operator*(TDPoint a, double k) { return {a.X * k, a.Y * k}; }
inline double Dot(TDPoint a, TDPoint b) { return a.X * b.X + a.Y * b.Y; }
inline double Cross(TDPoint a, TDPoint b) { return a.X * b.Y - a.Y * b.X; }
inline double Length(TDPoint a) { return std::hypot(a.X, a.Y); }
inline double Distance(TDPoint a, TDPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }
// Two points coincide when both coordinate differences are within the tolerance.
inline bool SamePoint(TDPoint a, TDPoint b, double anEpsilon)
{
    return std::fabs(a.X - b.X) <= anEpsilon && std::fabs(a.Y - b.Y) <= anEpsilon;
}

// A vertex of a contour part: its point and the convexity of the edge that ends at it.
struct TDVertex {
    double X = 0.0;
    double Y = 0.0;
    double Convexity = 0.0;
    TDPoint Point() const { return {X, Y}; }
    friend bool operator==(const TDVertex&, const TDVertex&) = default;
};

// An edge from P1 to P2; Convexity = tan(sweep / 4), 0 for a straight segment.
struct TDEdge {
    TDPoint P1;
    TDPoint P2;
    double Convexity = 0.0;
    friend bool operator==(const TDEdge&, const TDEdge&) = default;
};

// An axis-parallel rectangle. A default-constructed rectangle is empty (not yet set); uniting an
// empty rectangle with another gives the other.
struct TDRect {
    double X1 = std::numeric_limits<double>::infinity();
    double Y1 = std::numeric_limits<double>::infinity();
    double X2 = -std::numeric_limits<double>::infinity();
    double Y2 = -std::numeric_limits<double>::infinity();

    static TDRect Empty() { return {}; }
    // The rectangle spanned by two corners, each pair ordered so that minimum <= maximum.
    static TDRect FromPoints(TDPoint a, TDPoint b)
    {
        return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }
    static TDRect FromCoords(double x1, double y1, double x2, double y2)
    {
        return FromPoints({x1, y1}, {x2, y2});
    }

    bool IsEmpty() const { return !(X1 <= X2 && Y1 <= Y2); }
    double Width() const { return IsEmpty() ? 0.0 : X2 - X1; }
    double Height() const { return IsEmpty() ? 0.0 : Y2 - Y1; }
    TDPoint Center() const { return {(X1 + X2) / 2, (Y1 + Y2) / 2}; }

    void Include(TDPoint p)
    {
        X1 = std::min(X1, p.X); Y1 = std::min(Y1, p.Y);
        X2 = std::max(X2, p.X); Y2 = std::max(Y2, p.Y);
    }
    void Unite(const TDRect& r)
    {
        if (r.IsEmpty()) return;
        X1 = std::min(X1, r.X1); Y1 = std::min(Y1, r.Y1);
        X2 = std::max(X2, r.X2); Y2 = std::max(Y2, r.Y2);
    }
    static TDRect Union(TDRect a, const TDRect& b) { a.Unite(b); return a; }
    TDRect Inflated(double dx, double dy) const
    {
        return IsEmpty() ? *this : TDRect{X1 - dx, Y1 - dy, X2 + dx, Y2 + dy};
    }

    // Closed-interval tests: touching rectangles intersect, a rectangle contains itself.
    bool Contains(const TDRect& r) const
    {
        return !IsEmpty() && !r.IsEmpty() && X1 <= r.X1 && r.X2 <= X2 && Y1 <= r.Y1 && r.Y2 <= Y2;
    }
    bool ContainsPoint(TDPoint p) const { return X1 <= p.X && p.X <= X2 && Y1 <= p.Y && p.Y <= Y2; }
    bool Intersects(const TDRect& r) const
    {
        return !IsEmpty() && !r.IsEmpty() && X1 <= r.X2 && r.X1 <= X2 && Y1 <= r.Y2 && r.Y1 <= Y2;
    }
    friend bool operator==(const TDRect& a, const TDRect& b)
    {
        return (a.IsEmpty() && b.IsEmpty()) || (a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2);
    }
};

} // namespace Plankat
