/*
 * Copies contours between the module's TContour form and the host's IZemisContour interface, part
 * by part and vertex by vertex, clearing the target before filling it. The arc interpolation entry
 * point uses both directions to rebuild a host contour in place.
 */
#include "plankat/geometry/ZemisContours.h"

#include "plankat/geometry/ContourArcInterpolation.h"
#include "plankat/host/ZemisAPI.h"

namespace Plankat {

namespace {
ZPtr<IZemisContourPart> Required(ZPtr<IZemisContourPart> aPart, int anIndex)
{
    // A null part from the host becomes an EZemisHostError naming the part's index.
    if (!aPart) throw EZemisHostError("The host gave no contour part at index " + std::to_string(anIndex));
    return aPart;
}
} // namespace

void ZemisContourToContour(IZemisContour& aSource, TContour& aTarget)
{
    aTarget.Clear();
    int n = aSource.Count();
    aTarget.SetCapacity(n);
    for (int i = 0; i < n; ++i) ZemisContourPartToContourPart(*Required(aSource.Item(i), i), *aTarget.Add());
}

void ZemisContourPartToContourPart(IZemisContourPart& aSource, TContourPart& aTarget)
{
    int n = aSource.VertexCount();
    // Clear gets the host's vertex count before the vertices are appended one by one in host
    // order.
    aTarget.Clear(n);
    aTarget.SetClosed(aSource.Closed());
    for (int i = 0; i < n; ++i) {
        TDVertex v;
        aSource.GetVertex(i, v.X, v.Y, v.Convexity);
        aTarget.AddContourVertex(v);
    }
}

void ContourToZemisContour(const TContour& aSource, IZemisContour& aTarget)
{
    aTarget.Clear();
    for (int i = 0; i < aSource.Count(); ++i)
        ContourPartToZemisContourPart(aSource.Items(i), *Required(aTarget.Insert(-1), i));
}

void ContourPartToZemisContourPart(const TContourPart& aSource, IZemisContourPart& aTarget)
{
    aTarget.Clear();
    aTarget.SetClosed(aSource.Closed());
    for (const TDVertex& v : aSource.Vertexes()) aTarget.InsertVertex(-1, v.X, v.Y, v.Convexity);
}

void TContourArcInterpolation::BuildZemisContour(IZemisContour& aContour, int aCircleSegmentCount)
{
    TContour source;
    ZemisContourToContour(aContour, source);
    TContourArcInterpolation interpolation;
    interpolation.Build(source, aCircleSegmentCount);
    // The host contour is read completely into source before this call, which clears that same
    // contour first and then writes the interpolated parts back.
    ContourToZemisContour(interpolation.Contour(), aContour);
}

} // namespace Plankat
