#pragma once
// A part of a contour: a chain of vertices, open (a line) or closed (a ring). Vertex j (j >= 1)
// carries the convexity of the edge from vertex j-1 to vertex j; in a closed part vertex 0 carries
// the convexity of the closing edge (from the last vertex to vertex 0).
#include "plankat/geometry/Arc.h"

#include <memory>
#include <vector>

namespace Plankat {

class TContourPart {
public:
    TContourPart() = default;
    explicit TContourPart(bool aClosed) : FClosed(aClosed) {}

    // Drops all vertices, reserves room for aCapacity of them and makes the part open.
    void Clear(int aCapacity = 0);
    void SetCapacity(int aCapacity);
    int Capacity() const { return int(FVertexes.capacity()); }
    void Assign(const TContourPart& aContourPart);

    int AddVertex(TDPoint aPoint, double aConvexity = 0.0);
    int AddVertex(double anX, double anY, double aConvexity = 0.0) { return AddVertex(TDPoint{anX, anY}, aConvexity); }
    int AddContourVertex(const TDVertex& aVertex);
    // Index -1 or VertexCount appends (and gives the new last index); otherwise inserts before anIndex.
    int InsertVertex(int anIndex, TDPoint aPoint, double aConvexity = 0.0);
    void DeleteVertex(int anIndex);

    int VertexCount() const { return int(FVertexes.size()); }
    // VertexCount for a closed part, VertexCount - 1 (at least 0) for an open one.
    int EdgeCount() const;
    bool Closed() const { return FClosed; }
    void SetClosed(bool aValue) { FClosed = aValue; }

    const TDVertex& Vertex(int anIndex) const;
    void SetVertex(int anIndex, const TDVertex& aVertex);
    TDPoint Point(int anIndex) const { return Vertex(anIndex).Point(); }
    void SetPoint(int anIndex, TDPoint aPoint);
    double Convexity(int anIndex) const { return Vertex(anIndex).Convexity; }
    void SetConvexity(int anIndex, double aConvexity);
    // Edge i runs from vertex i to vertex i+1 (to vertex 0 for the closing edge of a closed part).
    TDEdge Edge(int anIndex) const;
    TArc EdgeArc(int anIndex) const { return TArc::FromEdge(Edge(anIndex)); }
    // Writes the start point to vertex i and the end point and convexity to the end vertex.
    void SetEdge(int anIndex, const TDEdge& anEdge);
    // Index of the end vertex of edge i.
    int EdgeEndIndex(int anIndex) const;
    const TDVertex& FirstVertex() const { return Vertex(0); }
    const TDVertex& LastVertex() const { return Vertex(VertexCount() - 1); }
    const std::vector<TDVertex>& Vertexes() const { return FVertexes; }

    // False for a part without vertices.
    bool GetBounds(TDRect& aBounds) const;
    // 0 outside, 1 inside, 2 on the boundary (an open part answers only 0 or 2).
    int ContainsPoint(TDPoint aPoint, double anEpsilon) const;
    double GetPerimeter() const;
    // Signed area of a closed part (counter-clockwise negative); 0 for an open part.
    double GetSignedSquare() const;
    double GetSquare() const { return std::fabs(GetSignedSquare()); }
    // Distance from the point to the part's line work; false when the part has no vertices.
    bool TryCalcDistanceFromPoint(TDPoint aPoint, double& aDistance) const;
    double DistanceFromPoint(TDPoint aPoint) const;
    bool IsSame(const TContourPart& aContourPart) const;
    // True when every coordinate is a finite number.
    bool IsFinite() const;

private:
    void CheckIndex(int anIndex) const;
    int CrossingsRightOf(TDPoint aPoint) const;
    void Grow();

    std::vector<TDVertex> FVertexes;
    bool FClosed = false;
};

using TContourPartPtr = std::shared_ptr<TContourPart>;

} // namespace Plankat
