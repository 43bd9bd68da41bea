#pragma once
// Conversions between the module's contours and the host's contour interface. Vertex order, closed
// flags and convexities are carried over exactly; host errors pass through.
#include "plankat/geometry/Contour.h"

namespace Plankat {

class IZemisContour;
class IZemisContourPart;

void ZemisContourToContour(IZemisContour& aSource, TContour& aTarget);
void ZemisContourPartToContourPart(IZemisContourPart& aSource, TContourPart& aTarget);
void ContourToZemisContour(const TContour& aSource, IZemisContour& aTarget);
void ContourPartToZemisContourPart(const TContourPart& aSource, IZemisContourPart& aTarget);

} // namespace Plankat
