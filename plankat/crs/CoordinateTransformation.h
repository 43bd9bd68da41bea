#pragma once
// A transformation of coordinates from one coordinate system to another, with the Try forms that
// report a message and the raising forms that throw ECoordinateSystemTransformerError.
#include "plankat/crs/CoordinateReference.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TCoordinateTransformation : public TCSObject {
public:
    // New reference objects made from copies of the descriptions.
    TCoordinateTransformation(const TCoordinateReferenceDef& aSource, const TCoordinateReferenceDef& aTarget);
    // The given objects, shared.
    TCoordinateTransformation(TCoordinateReferencePtr aSource, TCoordinateReferencePtr aTarget);

    // In place. aSuccess gets one flag per point (it may be left empty when every point succeeded).
    virtual bool TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string& anErrorMessage) = 0;
    virtual bool TryTransformPoint(TCSPoint& aPoint, std::string& anErrorMessage) = 0;
    virtual bool TryTransformRect(TCSRect& aRect, std::string& anErrorMessage) = 0;
    // From target to source.
    virtual bool TryInverseTransformRect(TCSRect& aRect, std::string& anErrorMessage) = 0;

    bool TryTransformPoint(TCSPoint& aPoint);
    bool TryTransformRect(TCSRect& aRect);
    bool TryInverseTransformRect(TCSRect& aRect);
    bool TryTransformPoints(TCSPointArray& aPoints);
    bool TryInverseTransformPoint(TCSPoint& aPoint);
    // Both corners transformed; the bounds are rebuilt even when one corner failed.
    bool TryTransformScopeBounds(TCSScopeBounds& aBounds);

    // Work on a copy and return it; raise ECoordinateSystemTransformerError with the failed call's message.
    TCSPoint TransformPoint(const TCSPoint& aPoint);
    TCSPointArray TransformPoints(const TCSPointArray& aPoints);
    TCSRect TransformRect(const TCSRect& aRect);
    TCSRect InverseTransformRect(const TCSRect& aRect);

    const TCoordinateReferencePtr& Source() const { return FSource; }
    const TCoordinateReferencePtr& Target() const { return FTarget; }

protected:
    TCoordinateReferencePtr FSource;
    TCoordinateReferencePtr FTarget;
};
using TCoordinateTransformationPtr = std::shared_ptr<TCoordinateTransformation>;

class TCoordinateTransformationList {
public:
    void Add(TCoordinateTransformationPtr aTransformation) { FItems.push_back(std::move(aTransformation)); }
    const std::vector<TCoordinateTransformationPtr>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    TCoordinateTransformationPtr FindBySourceAndTarget(const TCoordinateReferenceDef& aSource,
                                                       const TCoordinateReferenceDef& aTarget) const;

private:
    std::vector<TCoordinateTransformationPtr> FItems;
};

} // namespace Plankat
