/*
 * Carries out the exchange of X and Y, and runs a chain of steps. The chain works on a copy, so a
 * failing step leaves the caller's points or rectangle as they were.
 */
#include "plankat/crs/StandardTransformations.h"

namespace Plankat {

bool TInverseXYCoordinateTransformer::TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string&)
{
    for (TCSPoint& p : aPoints)
        p.InverseXY();
    // Exchanging coordinates cannot fail, so each point is marked successful.
    aSuccess.assign(aPoints.size(), 1);
    return true;
}

bool TCompositeCoordinateTransformer::TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess,
                                                         std::string& anErrorMessage)
{
    // An empty array returns at once, without touching aSuccess.
    if (aPoints.empty())
        return true;
    TCSPointArray copy = aPoints;
    for (const auto& step : FSteps) {
        TCSBooleanArray success;
        std::string message;
        if (!step->TryTransformPoints(copy, success, message)) {
            anErrorMessage = message;
            // On failure the caller gets the failing step's per-point flags, which describe the
            // partly transformed copy, while aPoints stays unchanged.
            aSuccess = std::move(success);
            return false;
        }
    }
    aPoints = std::move(copy);
    return true;
}

bool TCompositeCoordinateTransformer::TryTransformPoint(TCSPoint& aPoint, std::string&)
{
    TCSPoint copy = aPoint;
    for (const auto& step : FSteps)
        if (!step->TryTransformPoint(copy))
            return false;
    aPoint = copy;
    return true;
}

bool TCompositeCoordinateTransformer::TryTransformRect(TCSRect& aRect, std::string&)
{
    TCSRect copy = aRect;
    for (const auto& step : FSteps)
        if (!step->TryTransformRect(copy))
            return false;
    aRect = copy;
    return true;
}

bool TCompositeCoordinateTransformer::TryInverseTransformRect(TCSRect& aRect, std::string&)
{
    // Inverse of a chain A, B is B⁻¹ then A⁻¹: run the steps' inverses in reverse order.
    TCSRect copy = aRect;
    for (auto it = FSteps.rbegin(); it != FSteps.rend(); ++it)
        if (!(*it)->TryInverseTransformRect(copy))
            return false;
    aRect = copy;
    return true;
}

} // namespace Plankat
