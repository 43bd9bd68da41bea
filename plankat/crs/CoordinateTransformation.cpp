/*
 * Supplies the non-virtual parts of a transformation: Try overloads that drop the message,
 * throwing forms that copy their input, an inverse point built on the inverse rect, scope-bounds
 * conversion and a list lookup. All of them go through the four virtual Try methods that a
 * subclass implements.
 */
#include "plankat/crs/CoordinateTransformation.h"

namespace Plankat {

TCoordinateTransformation::TCoordinateTransformation(const TCoordinateReferenceDef& aSource,
                                                     const TCoordinateReferenceDef& aTarget)
    : FSource(std::make_shared<TCoordinateReference>(aSource)), FTarget(std::make_shared<TCoordinateReference>(aTarget))
{
}

TCoordinateTransformation::TCoordinateTransformation(TCoordinateReferencePtr aSource, TCoordinateReferencePtr aTarget)
    : FSource(std::move(aSource)), FTarget(std::move(aTarget))
{
}

// Overloads without a message discard it, so only the boolean result reaches the caller.
bool TCoordinateTransformation::TryTransformPoint(TCSPoint& aPoint)
{
    std::string message;
    return TryTransformPoint(aPoint, message);
}

bool TCoordinateTransformation::TryTransformRect(TCSRect& aRect)
{
    std::string message;
    return TryTransformRect(aRect, message);
}

bool TCoordinateTransformation::TryInverseTransformRect(TCSRect& aRect)
{
    std::string message;
    return TryInverseTransformRect(aRect, message);
}

bool TCoordinateTransformation::TryTransformPoints(TCSPointArray& aPoints)
{
    std::string message;
    TCSBooleanArray success;
    // The per-point flags are dropped, so a false result does not tell which points failed.
    return TryTransformPoints(aPoints, success, message);
}

bool TCoordinateTransformation::TryInverseTransformPoint(TCSPoint& aPoint)
{
    // A zero-size rect with both corners at the point goes through the inverse rect call, and its
    // P1 corner is taken as the result.
    TCSRect rect{aPoint, aPoint};
    if (!TryInverseTransformRect(rect))
        return false;
    aPoint = rect.P1;
    return true;
}

bool TCoordinateTransformation::TryTransformScopeBounds(TCSScopeBounds& aBounds)
{
    TCSPoint a{aBounds.FX1, aBounds.FY1, 0};
    TCSPoint b{aBounds.FX2, aBounds.FY2, 0};
    bool ok = TryTransformPoint(a);
    // The call comes before && ok, so b is still tried after a failed; ok ends false if either
    // corner failed.
    ok = TryTransformPoint(b) && ok;
    // With only X valid the Y values are zeroed, and with only Y valid the X values are; with
    // neither valid the bounds are left as they were.
    if (!aBounds.FXYValid) {
        if (aBounds.FXValid) {
            a.Y = 0;
            b.Y = 0;
        } else if (aBounds.FYValid) {
            a.X = 0;
            b.X = 0;
        } else {
            return ok;
        }
    }
    aBounds.BuildFromPoints(a, b);
    return ok;
}

TCSPoint TCoordinateTransformation::TransformPoint(const TCSPoint& aPoint)
{
    TCSPoint result = aPoint;
    std::string message;
    if (!TryTransformPoint(result, message))
        throw ECoordinateSystemTransformerError(message);
    return result;
}

TCSPointArray TCoordinateTransformation::TransformPoints(const TCSPointArray& aPoints)
{
    // An empty array is an error here, although the library-backed Try form accepts it.
    if (aPoints.empty())
        throw ECoordinateSystemTransformerError("CSPointArray array is empty");
    TCSPointArray result = aPoints;
    TCSBooleanArray success;
    std::string message;
    if (!TryTransformPoints(result, success, message))
        throw ECoordinateSystemTransformerError(message);
    return result;
}

TCSRect TCoordinateTransformation::TransformRect(const TCSRect& aRect)
{
    TCSRect result = aRect;
    std::string message;
    if (!TryTransformRect(result, message))
        throw ECoordinateSystemTransformerError(message);
    return result;
}

TCSRect TCoordinateTransformation::InverseTransformRect(const TCSRect& aRect)
{
    TCSRect result = aRect;
    std::string message;
    if (!TryInverseTransformRect(result, message))
        throw ECoordinateSystemTransformerError(message);
    return result;
}

TCoordinateTransformationPtr TCoordinateTransformationList::FindBySourceAndTarget(const TCoordinateReferenceDef& aSource,
                                                                                  const TCoordinateReferenceDef& aTarget) const
{
    // Returns the first match in insertion order; entries with a null source or target are
    // skipped.
    for (const auto& t : FItems)
        if (t && t->Source() && t->Target() && t->Source()->IsSame(aSource) && t->Target()->IsSame(aTarget))
            return t;
    return nullptr;
}

} // namespace Plankat
