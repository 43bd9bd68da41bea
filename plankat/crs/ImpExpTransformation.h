#pragma once
// The transformation export and import apply to coordinates: an affine matrix, or a coordinate-system
// transformation through a contour transformer.
#include "plankat/crs/ContourTransformer.h"
#include "plankat/geometry/CoordSpace.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class IZemisContour;

// Export: a point that cannot be transformed passes unchanged and unreported.
class TImpExpTransformation {
public:
    TImpExpTransformation() = default;
    void Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer);
    // A transformer (both domain modes dmWarn) when there is none yet.
    TContourTransformer& EnsureTransformer();

    void Transform(TDPoint& aPoint) const;
    void Transform(double& aX, double& aY) const;
    void Transform(double aX, double aY, double& aTransformedX, double& aTransformedY) const;
    // With the affine matrix: the smallest rectangle holding the images of the four corners.
    void Transform(TDRect& aBounds) const;

    const TCoordSpace& CoordSpace() const { return FCoordSpace; }
    const TContourTransformerPtr& Transformer() const { return FTransformer; }

private:
    TCoordSpace FCoordSpace;
    TContourTransformerPtr FTransformer;
};

// Import: as export, but the last failure's message is kept in LastError.
class TCommonTransformation {
public:
    TCommonTransformation();
    // Copies the matrix; a missing transformer selects the affine path.
    void Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer);
    TContourTransformer& GetTransformer();
    const TContourTransformerPtr& TransformerPtr() const { return FTransformer; }
    void Transform(TDPoint& aPoint);
    // Clears the host contour and fills it with the transformed parts of aContour.
    void GeometryContourToZemisContour(const TContour& aContour, IZemisContour& aZemisContour, bool aChangeCoordinatesXY);

    bool HasErrors() const { return !FLastError.empty(); }
    const std::string& LastError() const { return FLastError; }
    const TCoordSpace& CoordSpace() const { return FCoordSpace; }

private:
    TCoordSpace FCoordSpace;
    TContourTransformerPtr FTransformer;
    std::string FLastError;
};

} // namespace Plankat
