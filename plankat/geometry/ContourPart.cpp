/*
 * Stores a part's vertices in a vector with explicit doubling growth and derives edges from them.
 * Edge i ends at EdgeEndIndex(i) and takes that vertex's convexity, wrapping to vertex 0 on a
 * closed part. Bounds, perimeter, area and distance build a TArc per edge through EdgeArc and
 * combine the results. Point containment first tests the boundary edge by edge, then counts
 * crossings of a rightward ray, splitting arcs into y-monotone pieces so each piece meets the ray
 * at most once.
 */
#include "plankat/geometry/ContourPart.h"

#include "plankat/support/Text.h"

namespace Plankat {

void TContourPart::CheckIndex(int anIndex) const
{
    if (anIndex < 0 || anIndex >= VertexCount())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
}

// Called only when the vector is full; an empty vector gets room for 4.
void TContourPart::Grow()
{
    // Contiguous storage growing by doubling.
    FVertexes.reserve(std::max<size_t>(4, FVertexes.capacity() * 2));
}

void TContourPart::Clear(int aCapacity)
{
    FVertexes.clear();
    // Clearing also reopens the part, so a ring rebuilt after Clear needs SetClosed(true) again.
    FClosed = false;
    SetCapacity(aCapacity);
}

void TContourPart::SetCapacity(int aCapacity)
{
    // Only grows; a smaller request leaves the storage as it is.
    if (aCapacity > 0 && size_t(aCapacity) > FVertexes.capacity()) FVertexes.reserve(size_t(aCapacity));
}

void TContourPart::Assign(const TContourPart& aContourPart)
{
    if (&aContourPart == this) return;
    FVertexes = aContourPart.FVertexes;
    FClosed = aContourPart.FClosed;
}

int TContourPart::AddVertex(TDPoint aPoint, double aConvexity)
{
    return AddContourVertex({aPoint.X, aPoint.Y, aConvexity});
}

int TContourPart::AddContourVertex(const TDVertex& aVertex)
{
    if (FVertexes.size() == FVertexes.capacity()) Grow();
    FVertexes.push_back(aVertex);
    return VertexCount() - 1;
}

int TContourPart::InsertVertex(int anIndex, TDPoint aPoint, double aConvexity)
{
    // Appending takes this path so that index VertexCount, which CheckIndex would reject, is
    // accepted.
    if (anIndex == -1 || anIndex == VertexCount()) return AddVertex(aPoint, aConvexity);
    CheckIndex(anIndex);
    if (FVertexes.size() == FVertexes.capacity()) Grow();
    FVertexes.insert(FVertexes.begin() + anIndex, TDVertex{aPoint.X, aPoint.Y, aConvexity});
    return anIndex;
}

void TContourPart::DeleteVertex(int anIndex)
{
    CheckIndex(anIndex);
    FVertexes.erase(FVertexes.begin() + anIndex);
}

int TContourPart::EdgeCount() const
{
    int n = VertexCount();
    // A closed part of one vertex has one edge, from vertex 0 back to itself.
    return FClosed ? n : std::max(0, n - 1);
}

const TDVertex& TContourPart::Vertex(int anIndex) const
{
    CheckIndex(anIndex);
    return FVertexes[size_t(anIndex)];
}

void TContourPart::SetVertex(int anIndex, const TDVertex& aVertex)
{
    CheckIndex(anIndex);
    FVertexes[size_t(anIndex)] = aVertex;
}

void TContourPart::SetPoint(int anIndex, TDPoint aPoint)
{
    CheckIndex(anIndex);
    FVertexes[size_t(anIndex)].X = aPoint.X;
    FVertexes[size_t(anIndex)].Y = aPoint.Y;
}

void TContourPart::SetConvexity(int anIndex, double aConvexity)
{
    CheckIndex(anIndex);
    FVertexes[size_t(anIndex)].Convexity = aConvexity;
}

int TContourPart::EdgeEndIndex(int anIndex) const
{
    // Checked against EdgeCount, so the last vertex of an open part starts no edge; with 4
    // vertices, closed edge 3 ends at vertex 0.
    if (anIndex < 0 || anIndex >= EdgeCount())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
    return anIndex + 1 == VertexCount() ? 0 : anIndex + 1;
}

TDEdge TContourPart::Edge(int anIndex) const
{
    int e = EdgeEndIndex(anIndex);
    const TDVertex& v2 = FVertexes[size_t(e)];
    return {FVertexes[size_t(anIndex)].Point(), v2.Point(), v2.Convexity};
}

void TContourPart::SetEdge(int anIndex, const TDEdge& anEdge)
{
    int e = EdgeEndIndex(anIndex);
    SetPoint(anIndex, anEdge.P1);
    // The end vertex is replaced whole, convexity included; the start vertex keeps the convexity
    // of the edge before it.
    FVertexes[size_t(e)] = {anEdge.P2.X, anEdge.P2.Y, anEdge.Convexity};
}

bool TContourPart::GetBounds(TDRect& aBounds) const
{
    if (FVertexes.empty()) return false;
    // Seeding with vertex 0 gives a part without edges a point-sized box.
    TDRect r = TDRect::FromPoints(FVertexes[0].Point(), FVertexes[0].Point());
    for (int i = 0, n = EdgeCount(); i < n; ++i) r.Unite(EdgeArc(i).Bounds());
    aBounds = r;
    return true;
}

int TContourPart::ContainsPoint(TDPoint aPoint, double anEpsilon) const
{
    const double tol = std::max(anEpsilon, cMinGeometryEpsilon);
    if (EdgeCount() == 0) return !FVertexes.empty() && SamePoint(aPoint, Point(0), tol) ? 2 : 0;
    bool hasEdges = false;
    for (int i = 0, n = EdgeCount(); i < n; ++i) {
        TArc a = EdgeArc(i);
        if (a.IsDegenerate(tol)) continue;
        hasEdges = true;
        // Horizontal segments never count as ray crossings, so a point on one is caught here by a
        // box test along it.
        if (!a.IsArc && std::fabs(a.P1.Y - a.P2.Y) <= tol && std::fabs(aPoint.Y - a.P1.Y) <= tol &&
            aPoint.X >= std::min(a.P1.X, a.P2.X) - tol && aPoint.X <= std::max(a.P1.X, a.P2.X) + tol)
            return 2;
        if (a.ContainsPoint(aPoint, tol)) return 2;
    }
    // Every edge was degenerate, so the point is compared with each vertex instead.
    if (!hasEdges) {
        for (const TDVertex& v : FVertexes)
            if (SamePoint(aPoint, v.Point(), tol)) return 2;
        return 0;
    }
    // An open part has no interior, so off the boundary it is always outside.
    if (!FClosed) return 0;
    return CrossingsRightOf(aPoint) % 2 == 1 ? 1 : 0;
}

namespace {

// Crossings of the horizontal ray to the right of P by the y-monotone piece Q1-Q2 that lies on the
// side aSide (+1 right, -1 left) of its circle, or is a segment when aCircle is null. A point whose Y
// equals P.Y counts as below the ray: a vertex on the ray is counted once where the ring crosses it
// and not at all (or twice) where it turns back, and a touching arc counts nothing.
int PieceCrossing(TDPoint aPoint, TDPoint aQ1, TDPoint aQ2, const TArc* aCircle, double aSide)
{
    // Both ends on the same side of the ray means no crossing, and an end with Y equal to P.Y
    // counts as below. With P.Y = 5 and Q1.Y = 5, Q2.Y = 7 is a crossing, while Q2.Y = 3 is not.
    if ((aQ1.Y > aPoint.Y) == (aQ2.Y > aPoint.Y)) return 0;
    double x;
    if (!aCircle) {
        // The two Y values differ here, so the division is by a nonzero number.
        x = aQ1.X + (aPoint.Y - aQ1.Y) * (aQ2.X - aQ1.X) / (aQ2.Y - aQ1.Y);
    } else {
        double dy = aPoint.Y - aCircle->Center.Y;
        // max(0) keeps rounding from taking the square root of a small negative number.
        x = aCircle->Center.X + aSide * std::sqrt(std::max(0.0, aCircle->Radius * aCircle->Radius - dy * dy));
    }
    return x > aPoint.X ? 1 : 0;
}

} // namespace

int TContourPart::CrossingsRightOf(TDPoint aPoint) const
{
    // A fixed tolerance, independent of the caller's epsilon.
    const double tol = cMinGeometryEpsilon;
    int count = 0;
    for (int i = 0, n = EdgeCount(); i < n; ++i) {
        TArc a = EdgeArc(i);
        if (a.IsDegenerate(tol)) continue;
        if (!a.IsArc) {
            count += PieceCrossing(aPoint, a.P1, a.P2, nullptr, 0);
            continue;
        }
        // Split the arc at the top and bottom of its circle into y-monotone pieces.
        double offsets[4];
        TDPoint points[4];
        int m = 0;
        offsets[m] = 0;
        points[m++] = a.P1;
        double sweep = std::fabs(a.Sweep);
        double extremes[2][2];
        int ne = 0;
        for (double ang : {cPi / 2, 3 * cPi / 2}) {
            double t = a.Sweep > 0 ? ang - a.StartAngle : a.StartAngle - ang;
            t = std::fmod(t, c2Pi);
            if (t < 0) t += c2Pi;
            // Extremes at an endpoint or outside the sweep split nothing.
            if (t > 0 && t < sweep) extremes[ne][0] = t, extremes[ne++][1] = ang;
        }
        // Pieces must run in sweep order, so the extremes are sorted by offset.
        if (ne == 2 && extremes[1][0] < extremes[0][0]) std::swap(extremes[0], extremes[1]);
        for (int j = 0; j < ne; ++j) {
            offsets[m] = extremes[j][0];
            points[m++] = {a.Center.X, a.Center.Y + (extremes[j][1] < cPi ? a.Radius : -a.Radius)};
        }
        offsets[m] = sweep;
        points[m++] = a.P2;
        double dir = a.Sweep > 0 ? 1 : -1;
        for (int j = 0; j + 1 < m; ++j) {
            // The mid-angle of a piece tells which half of the circle it lies on. For example, a
            // counter-clockwise piece from the top (π/2) to the bottom has mid-angle π and cosine
            // −1, so it is on the left side.
            double mid = a.StartAngle + dir * (offsets[j] + offsets[j + 1]) / 2;
            count += PieceCrossing(aPoint, points[j], points[j + 1], &a, std::cos(mid) >= 0 ? 1 : -1);
        }
    }
    return count;
}

double TContourPart::GetPerimeter() const
{
    double s = 0;
    for (int i = 0, n = EdgeCount(); i < n; ++i) s += EdgeArc(i).Length();
    return s;
}

double TContourPart::GetSignedSquare() const
{
    if (!FClosed) return 0;
    double s = 0;
    for (int i = 0, n = EdgeCount(); i < n; ++i) s += EdgeArc(i).SignedAreaTerm();
    return s;
}

bool TContourPart::TryCalcDistanceFromPoint(TDPoint aPoint, double& aDistance) const
{
    if (FVertexes.empty()) return false;
    // Seeding with vertex 0 covers a part with vertices but no edges.
    double best = Distance(aPoint, Point(0));
    for (int i = 0, n = EdgeCount(); i < n; ++i) best = std::min(best, EdgeArc(i).DistanceTo(aPoint));
    aDistance = best;
    return true;
}

double TContourPart::DistanceFromPoint(TDPoint aPoint) const
{
    double d;
    return TryCalcDistanceFromPoint(aPoint, d) ? d : -1.0;
}

bool TContourPart::IsFinite() const
{
    for (const TDVertex& v : FVertexes)
        if (!std::isfinite(v.X) || !std::isfinite(v.Y)) return false;
    return true;
}

bool TContourPart::IsSame(const TContourPart& aContourPart) const
{
    // The comparison is order-sensitive and element by element, so the same ring started at
    // another vertex does not count as the same.
    return FClosed == aContourPart.FClosed && FVertexes == aContourPart.FVertexes;
}

} // namespace Plankat
