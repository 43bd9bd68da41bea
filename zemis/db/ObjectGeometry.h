#pragma once
// The geometry of a map object as the database keeps it: shapes with a style, contours made of
// parts, vertices with the convexity of the arc that ends at them (tan(sweep/4), 0 for a segment).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zemis {

struct TVertex {
    double X = 0, Y = 0, Convexity = 0;
};

struct TPartData {
    bool Closed = false;
    bool Hole = false;
    std::vector<TVertex> Vertices;
};

struct TShapeData {
    std::string StyleId;
    std::vector<std::shared_ptr<TPartData>> Parts;
    bool HolesValid = true;
};

using TShapeList = std::vector<std::shared_ptr<TShapeData>>;

struct TBounds {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool Empty = true;
    void Add(double anX, double anY);
    void Add(const TBounds& aOther);
};

// The circle of the edge from a to b whose end vertex has convexity c (positive: counter-clockwise):
// centre, radius, angle of a seen from the centre and the signed sweep to b, in radians. False for a
// straight edge.
struct TArc {
    double CX = 0, CY = 0, Radius = 0, Start = 0, Sweep = 0;
};
bool ArcOf(const TVertex& a, const TVertex& b, double c, TArc& anArc);

// The places strictly inside an arc where its circle reaches farthest along an axis (angles that are
// multiples of 90 degrees), in the arc's direction: the angle and its fraction of the sweep. With its
// ends they give the arc's exact bounds.
struct TArcTurns {
    struct TTurn {
        double Fraction = 0, Angle = 0;
    };
    TTurn Turns[4];
    int Count = 0;
};
TArcTurns ArcTurns(const TArc& anArc);

// The point of the arc's circle at angle t.
inline void ArcPoint(const TArc& anArc, double t, double& anX, double& anY)
{
    anX = anArc.CX + anArc.Radius * std::cos(t);
    anY = anArc.CY + anArc.Radius * std::sin(t);
}

// Bounds of a part, arcs included (exactly: their ends and turns).
TBounds PartBounds(const TPartData& aPart);
TBounds ShapesBounds(const TShapeList& aShapes);

// Is closed part a inside closed part b: decided by the first vertex of a that is not on b's
// boundary (arcs taken as their chords).
bool RingInside(const TPartData& a, const TPartData& b);

// Works out the hole flags of a shape's parts: a closed part lying inside an odd number of the
// shape's other closed parts is a hole.
void ComputeHoles(TShapeData& aShape);

// Binary form stored in the database; Decode throws EZemisHostError for damaged data.
std::string EncodeShapes(const TShapeList& aShapes);
TShapeList DecodeShapes(std::string_view aBytes);

// The stored form read in place, without decoding it. CheckShapes throws for damaged data as
// DecodeShapes does; the other readers expect checked bytes.
void CheckShapes(std::string_view aBytes);
struct TStoredShape {
    std::string_view StyleId;
    uint32_t PartCount = 0;
    size_t FirstPartAt = 0; // byte offset of the first part
    size_t FirstPart = 0;   // position of the first part among all parts, in stored order
};
struct TStoredPart {
    bool Closed = false, Hole = false;
    uint32_t Count = 0;
    const char* Vertices = nullptr;
    TVertex Vertex(size_t anIndex) const
    {
        TVertex v;
        std::memcpy(&v, Vertices + anIndex * sizeof(TVertex), sizeof(TVertex));
        return v;
    }
};
size_t StoredShapeCount(std::string_view aBytes);
TStoredShape StoredShape(std::string_view aBytes, size_t anIndex);
TStoredPart StoredPart(std::string_view aBytes, const TStoredShape& aShape, size_t anIndex);

} // namespace Zemis
