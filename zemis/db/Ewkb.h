#pragma once
// The shapes of a map object as one PostGIS geometry: 2-D extended WKB (little-endian, SRID 0),
// which PostGIS takes as geometry input when written as hexadecimal text.
//
// Each part becomes one simple geometry: a single vertex a point, an open part a line string, a
// closed part a polygon whose interior rings are the holes of the same shape lying inside it (a
// hole goes to the smallest such part; a hole inside none stands as a polygon of its own). A closed
// part of fewer than three distinct points is written as the line string of its points. Rings end
// with their first point. One simple geometry is written as it is; several of one kind as
// MULTIPOINT, MULTILINESTRING or MULTIPOLYGON; several kinds as a GEOMETRYCOLLECTION.
//
// Arcs are replaced by chords of at most 1 degree of sweep each, so a chord strays from its arc by
// at most R * (1 - cos 0.5 degree), about 0.004 % of the radius; an arc's ends are its vertices
// exactly, and so are its turns (where it reaches farthest along an axis), so the geometry's box
// holds the bounds the object is stored with.
#include "zemis/db/ObjectGeometry.h"

#include <string>
#include <vector>

namespace Zemis {

struct TPoint2 {
    double X = 0, Y = 0;
    bool operator==(const TPoint2&) const = default;
};

// The points of a part with arcs replaced by chords; a closed part's last point repeats its first.
std::vector<TPoint2> LinearPoints(const TPartData& aPart);

// The geometry as extended WKB bytes; empty when the shapes have no vertex at all (no geometry).
std::string ShapesToEwkb(const TShapeList& aShapes);
// The same as upper-case hexadecimal text (empty for no geometry).
std::string ShapesToEwkbHex(const TShapeList& aShapes);

// Bytes as upper-case hexadecimal text, two digits a byte.
std::string HexText(std::string_view aBytes);

} // namespace Zemis
