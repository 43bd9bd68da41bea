#pragma once
// Small builders of contour parts for the geometry tests.
#include "plankat/geometry/Contour.h"

#include <initializer_list>
#include <utility>

namespace Plankat::Test {

inline TContourPartPtr MakePart(std::initializer_list<TDVertex> aVertexes, bool aClosed = true)
{
    auto p = std::make_shared<TContourPart>();
    for (const TDVertex& v : aVertexes) p->AddContourVertex(v);
    p->SetClosed(aClosed);
    return p;
}

// Axis-parallel square ring, counter-clockwise.
inline TContourPartPtr Square(double x1, double y1, double x2, double y2)
{
    return MakePart({{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}});
}

// Circle ring of two half-circle arcs.
inline TContourPartPtr Circle(double cx, double cy, double r)
{
    return MakePart({{cx + r, cy, 1}, {cx - r, cy, 1}});
}

inline TContour MakeContour(std::initializer_list<TContourPartPtr> aParts)
{
    TContour c;
    for (const auto& p : aParts) c.Add(p);
    return c;
}

} // namespace Plankat::Test
