#pragma once
// How two edges (segments or circular arcs) meet, and the self-intersection test of a contour part.
#include "plankat/geometry/ContourPart.h"

namespace Plankat {

enum TEdgeIntersectionKind {
    eikNone,      // the edges do not meet
    eikOnePoint,  // one common point (a crossing, or a touch at an end point)
    eikTwoPoints, // two common points
    eikTangent,   // the edges touch inside both of them without crossing
    eikOverlap    // the edges share a stretch
};

struct TEdgeIntersection {
    TEdgeIntersectionKind Kind = eikNone;
    int Count = 0;     // points given in Points (for an overlap: the ends of the common stretch, when known)
    TDPoint Points[2];
};

// Classifies how two edges meet; points coincide when both coordinate differences are within the
// tolerance (at least 1e-8). Where an end point of one edge lies on the other, that end point is
// reported instead of the computed crossing.
TEdgeIntersection IntersectEdges(const TDEdge& anEdgeA, const TDEdge& anEdgeB, double anEpsilon);

// True when the part intersects itself: two edges share a stretch, touch without crossing, meet
// twice, or two edges that do not follow each other meet at all (a figure-eight ring, a ring touching
// itself), or a coordinate is not a finite number. Consecutive edges meeting only at their common
// vertex are fine, and so are the last and first edges of an open part that ends where it starts (a
// loop kept as a line); edges shorter than the tolerance are skipped.
bool IsContourPartSelfIntersected(const TContourPart& aPart, double anEpsilon = 1e-8);

} // namespace Plankat
