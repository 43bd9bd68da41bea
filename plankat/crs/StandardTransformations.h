/*
 * Each class overrides the base class's four operations: point array, single point, rectangle and
 * inverse rectangle. The chain holds its steps in a vector filled through Add.
 */
#pragma once
// Transformations every catalog can build without a provider: nothing to do, an exchange of X and Y,
// and an ordered chain of other transformations.
#include "plankat/crs/CoordinateTransformation.h"

namespace Plankat {

class TIdenticalCoordinateTransformer : public TCoordinateTransformation {
public:
    using TCoordinateTransformation::TCoordinateTransformation;
    // Every operation reports success and leaves its data untouched.
    bool TryTransformPoints(TCSPointArray&, TCSBooleanArray&, std::string&) override { return true; }
    bool TryTransformPoint(TCSPoint&, std::string&) override { return true; }
    bool TryTransformRect(TCSRect&, std::string&) override { return true; }
    bool TryInverseTransformRect(TCSRect&, std::string&) override { return true; }
};

class TInverseXYCoordinateTransformer : public TCoordinateTransformation {
public:
    using TCoordinateTransformation::TCoordinateTransformation;
    bool TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string& anErrorMessage) override;
    bool TryTransformPoint(TCSPoint& aPoint, std::string&) override
    {
        aPoint.InverseXY();
        return true;
    }
    bool TryTransformRect(TCSRect& aRect, std::string&) override
    {
        aRect.InverseXY();
        return true;
    }
    // Exchanging X and Y is its own inverse, so the inverse does the same as the forward
    // operation.
    bool TryInverseTransformRect(TCSRect& aRect, std::string&) override
    {
        aRect.InverseXY();
        return true;
    }
};

// Applies its steps in order. A failure leaves the caller's data unchanged.
class TCompositeCoordinateTransformer : public TCoordinateTransformation {
public:
    using TCoordinateTransformation::TCoordinateTransformation;
    // Steps run in the order they were added; the rectangle inverse runs them backwards.
    void Add(TCoordinateTransformationPtr aStep) { FSteps.push_back(std::move(aStep)); }
    const std::vector<TCoordinateTransformationPtr>& Steps() const { return FSteps; }

    // On failure the flags come from the failing step, and aPoints keeps its input values.
    bool TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string& anErrorMessage) override;
    bool TryTransformPoint(TCSPoint& aPoint, std::string& anErrorMessage) override;
    bool TryTransformRect(TCSRect& aRect, std::string& anErrorMessage) override;
    bool TryInverseTransformRect(TCSRect& aRect, std::string& anErrorMessage) override;

private:
    std::vector<TCoordinateTransformationPtr> FSteps;
};

} // namespace Plankat
