#pragma once
// Replaces every arc edge of a contour by a chain of chords.
#include "plankat/geometry/Contour.h"

#include <memory>

namespace Plankat {

class IZemisContour;

class TContourArcInterpolation {
public:
    TContourArcInterpolation() = default;

    // Fills Contour() with a copy of aContour in which every arc edge of sweep θ is replaced by
    // round(|θ| / (2π / aCircleSegmentCount)) chords (ties to even; fewer than 2 keeps the chord).
    // The segment count is raised to 2 when smaller.
    void Build(const TContour& aContour, int aCircleSegmentCount);
    const TContour& Contour() const { return FContour; }
    int CircleSegmentCount() const { return FCircleSegmentCount; }

    // Reads the host contour, approximates it and writes the result back into the same host contour.
    static void BuildZemisContour(IZemisContour& aContour, int aCircleSegmentCount);

    // Number of chords for an arc of the given sweep.
    int ChordCount(double aSweep) const;

private:
    void ApproximatePart(const TContourPart& aSource, TContourPart& aTarget) const;
    void AddChordPoints(const TArc& anArc, TContourPart& aTarget) const;

    TContour FContour;
    int FCircleSegmentCount = 2;
    double FSegmentAngle = cPi;
};

// Rounds to the nearest integer, ties to even; values within 1e-9 of a half count as the half, so an
// arc of exactly 12.5 steps is not tipped by the rounding of its sweep.
double RoundHalfToEven(double aValue);

} // namespace Plankat
