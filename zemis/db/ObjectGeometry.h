#pragma once
// The geometry of a map object as the database keeps it: shapes with a style, contours made of
// parts, vertices with the convexity of the arc that ends at them (tan(sweep/4), 0 for a segment).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zemis {

struct TVertex {
    double X = 0, Y = 0, C = 0;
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

// Bounds of a part, arcs included.
TBounds PartBounds(const TPartData& aPart);
TBounds ShapesBounds(const TShapeList& aShapes);

// Works out the hole flags of a shape's parts: a closed part lying inside an odd number of the
// shape's other closed parts is a hole.
void ComputeHoles(TShapeData& aShape);

// Binary form stored in the database; Decode throws EZemisHostError for damaged data.
std::string EncodeShapes(const TShapeList& aShapes);
TShapeList DecodeShapes(std::string_view aBytes);

} // namespace Zemis
