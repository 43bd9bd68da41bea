/*
 * Moves coordinates between the module's geometry and the host along one of two paths: a contour
 * transformer when one is set, otherwise the affine matrix of the coordinate space. A point whose
 * transformation fails stays unchanged. The import class also records the failure's message.
 */
#include "plankat/crs/ImpExpTransformation.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/host/ZemisAPI.h"

#include <algorithm>

namespace Plankat {

// ---- export ----

void TImpExpTransformation::Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer)
{
    FCoordSpace = aCoordSpace;
    FTransformer = std::move(aTransformer);
}

TContourTransformer& TImpExpTransformation::EnsureTransformer()
{
    // The transformer is created lazily, so until the first call the affine path is used.
    if (!FTransformer)
        FTransformer = std::make_shared<TContourTransformer>(dmWarn, dmWarn);
    return *FTransformer;
}

void TImpExpTransformation::Transform(TDPoint& aPoint) const
{
    if (FTransformer) {
        TDPoint p = aPoint;
        // The transformation works on a copy, so a failure leaves the caller's point untouched.
        if (FTransformer->TryTransform(p).Succeeded())
            aPoint = p;
        return;
    }
    FCoordSpace.Transform(aPoint.X, aPoint.Y, aPoint.X, aPoint.Y);
}

void TImpExpTransformation::Transform(double& aX, double& aY) const
{
    TDPoint p{aX, aY};
    Transform(p);
    aX = p.X;
    aY = p.Y;
}

void TImpExpTransformation::Transform(double aX, double aY, double& aTransformedX, double& aTransformedY) const
{
    TDPoint p{aX, aY};
    Transform(p);
    aTransformedX = p.X;
    aTransformedY = p.Y;
}

void TImpExpTransformation::Transform(TDRect& aBounds) const
{
    if (FTransformer) {
        TDRect r = aBounds;
        if (FTransformer->TryTransform(r).Succeeded())
            aBounds = r;
        return;
    }
    // An empty rectangle has no corners to map and is returned unchanged.
    if (aBounds.IsEmpty())
        return;
    TDRect result;
    // All four corners are needed when the matrix rotates. A unit square rotated by 45 degrees
    // maps its diagonal corners (0,0) and (1,1) both to X = 0, while the other two reach X =
    // ±0.71.
    const TDPoint corners[4] = {{aBounds.X1, aBounds.Y1}, {aBounds.X2, aBounds.Y1}, {aBounds.X2, aBounds.Y2}, {aBounds.X1, aBounds.Y2}};
    for (TDPoint c : corners) {
        TDPoint image;
        FCoordSpace.Transform(c.X, c.Y, image.X, image.Y);
        result.Include(image);
    }
    aBounds = result;
}

// ---- import ----

TCommonTransformation::TCommonTransformation() : FTransformer(std::make_shared<TContourTransformer>(dmWarn, dmWarn)) {}

void TCommonTransformation::Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer)
{
    FCoordSpace = aCoordSpace;
    FTransformer = std::move(aTransformer);
}

TContourTransformer& TCommonTransformation::GetTransformer()
{
    // The constructor already creates a transformer, so one is missing only after Initialize was
    // given a null pointer. Calling this then switches off the affine path.
    if (!FTransformer)
        FTransformer = std::make_shared<TContourTransformer>(dmWarn, dmWarn);
    return *FTransformer;
}

void TCommonTransformation::Transform(TDPoint& aPoint)
{
    if (FTransformer) {
        TDPoint p = aPoint;
        TFunctionResult result = FTransformer->TryTransform(p);
        if (result.Succeeded())
            aPoint = p;
        else
            FLastError = result.Message;
        return;
    }
    FCoordSpace.Transform(aPoint.X, aPoint.Y, aPoint.X, aPoint.Y);
}

void TCommonTransformation::GeometryContourToZemisContour(const TContour& aContour, IZemisContour& aZemisContour,
                                                          bool aChangeCoordinatesXY)
{
    // LastError is cleared for each contour, so afterwards it holds only a failure from this
    // contour.
    FLastError.clear();
    aZemisContour.Clear();
    for (int p = 0; p < aContour.Count(); ++p) {
        const TContourPart& part = aContour.Items(p);
        auto target = aZemisContour.Insert(-1);
        target->Clear();
        target->SetClosed(part.Closed());
        for (int i = 0; i < part.VertexCount(); ++i) {
            const TDVertex& v = part.Vertex(i);
            TDPoint point = v.Point();
            Transform(point);
            // The exchange comes after the transformation, so it applies to the target
            // coordinates.
            if (aChangeCoordinatesXY)
                std::swap(point.X, point.Y);
            target->InsertVertex(-1, point.X, point.Y, v.Convexity);
        }
    }
}

} // namespace Plankat
