#pragma once
// Applies a coordinate-system transformation to points, rectangles and whole contours of the
// module's geometry model, with optional checks against the systems' areas of definition.
#include "plankat/crs/CoordinateTransformation.h"
#include "plankat/crs/FunctionResult.h"
#include "plankat/geometry/Contour.h"

#include <memory>
#include <vector>

namespace Plankat {

class TCoordinateSystemCatalog;
class TCoordinateSystemProvider;

enum TContourTransformerDomainMode { dmIgnore = 0, dmWarn = 1, dmExcept = 2 };

// The points of a contour flattened for one batch transformation. Arc edges contribute their middle
// point (flagged), so that the arc can be rebuilt through the transformed points.
class TContourCoordinateSystemPoints {
public:
    void Clear();
    void LoadFromContour(const TContour& aContour, bool aChangeXY = false);
    // Rebuilds the parts; convexities of arcs are recomputed through the transformed middle points.
    void ToContour(TContour& aContour, bool aChangeXY = false) const;

    TCSPointArray Points;
    int FPointsCount = 0;
    std::vector<int> FOffsets;    // first point of each part, then the point count
    std::vector<bool> FCloseds;   // one per part
    std::vector<bool> FArcPoints; // one per point: the middle of an arc

private:
    void AddPoint(double aX, double aY, bool anArcPoint, bool aChangeXY);
};

// Convexity of the arc from P1 through M to P2 (0 when the three points are on a line).
double ConvexityThroughPoint(TDPoint aP1, TDPoint aMiddle, TDPoint aP2);

class TContourTransformer {
public:
    TContourTransformer() = default;
    TContourTransformer(TContourTransformerDomainMode aSourceMode, TContourTransformerDomainMode aTargetMode)
        : FSourceDomainMode(aSourceMode), FTargetDomainMode(aTargetMode) {}

    void Reset();
    // Raises ECoordinateSystemTransformerError with the catalog's message when the catalog cannot
    // build the transformation.
    void Initialize(TCoordinateSystemCatalog& aCatalog, const TCoordinateReferenceDef& aSourceCs,
                    const TCoordinateReferenceDef& aTargetCs);
    void Initialize(TCoordinateSystemProvider& aProvider, const TCoordinateReferenceDef& aSourceCs,
                    const TCoordinateReferenceDef& aTargetCs);

    TFunctionResult TryTransform(TDPoint& aPoint);
    TFunctionResult TryTransform(TDRect& aBounds);
    TFunctionResult TryTransform(TContour& aContour);
    bool BoundsIsCorrectInSourceCs(const TDRect& aBounds) const;

    bool NeedTransform() const { return FNeedTransform; }
    const TCoordinateTransformationPtr& Transformation() const { return FTransformation; }
    TContourTransformerDomainMode SourceDomainMode() const { return FSourceDomainMode; }
    TContourTransformerDomainMode TargetDomainMode() const { return FTargetDomainMode; }
    void SetSourceDomainMode(TContourTransformerDomainMode aMode) { FSourceDomainMode = aMode; }
    void SetTargetDomainMode(TContourTransformerDomainMode aMode) { FTargetDomainMode = aMode; }
    const TCoordinateReferenceDef& SourceCs() const { return FSourceCs; }
    const TCoordinateReferenceDef& TargetCs() const { return FTargetCs; }

private:
    // Resets and stores both systems; true when they differ and a transformation is needed.
    bool Prepare(const TCoordinateReferenceDef& aSourceCs, const TCoordinateReferenceDef& aTargetCs);
    TFunctionResult CheckDomain(const TCoordinateReferenceDef& aCs, TContourTransformerDomainMode aMode,
                                const char* aMessage) const;
    TCoordinateTransformationPtr FTransformation;
    TContourCoordinateSystemPoints FContourPoints;
    TContourTransformerDomainMode FSourceDomainMode = dmIgnore;
    TContourTransformerDomainMode FTargetDomainMode = dmIgnore;
    TCoordinateReferenceDef FSourceCs;
    TCoordinateReferenceDef FTargetCs;
    bool FNeedTransform = false;
};
using TContourTransformerPtr = std::shared_ptr<TContourTransformer>;

} // namespace Plankat
