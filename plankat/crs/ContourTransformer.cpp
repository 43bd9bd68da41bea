/*
 * Transforms points, rectangles and contours between two coordinate systems.
 * TContourCoordinateSystemPoints flattens a contour into one point array, adding a flagged middle
 * point for each arc edge. The array is transformed in one batch and checked against the areas of
 * definition. The contour is then rebuilt, with arc convexities recomputed through the moved
 * middle points. TContourTransformer is set up by Initialize; when source and target are the same,
 * no transformation is built and every TryTransform returns success with its input untouched.
 */
#include "plankat/crs/ContourTransformer.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/geometry/Arc.h"
#include "plankat/support/Text.h"

#include <cmath>

namespace Plankat {

namespace {
// An edge is treated as an arc when it leaves its chord by more than this.
constexpr double cArcDeviation = 1e-8;
} // namespace

double ConvexityThroughPoint(TDPoint aP1, TDPoint aMiddle, TDPoint aP2)
{
    TDPoint a = aP1 - aMiddle, b = aP2 - aMiddle;
    double turn = Cross(aMiddle - aP1, aP2 - aMiddle);
    // Collinear or coinciding points give 0, so the rebuilt edge is straight.
    if (std::fabs(turn) <= 1e-300 || Length(a) == 0 || Length(b) == 0)
        return 0;
    // The arc through the middle point sweeps 2(π − φ), φ being the angle at the middle point.
    double phi = std::atan2(std::fabs(Cross(a, b)), Dot(a, b));
    // For the semicircle through (-1,0), (0,1) and (1,0), φ is π/2, so k = tan(π/4) = 1. The sign
    // then follows the direction of the turn.
    double k = std::tan((std::numbers::pi - phi) / 2);
    return turn > 0 ? k : -k;
}

// ---- TContourCoordinateSystemPoints ----

void TContourCoordinateSystemPoints::Clear()
{
    Points.clear();
    FPointsCount = 0;
    FOffsets.clear();
    FCloseds.clear();
    FArcPoints.clear();
}

void TContourCoordinateSystemPoints::AddPoint(double aX, double aY, bool anArcPoint, bool aChangeXY)
{
    // Capacity doubles (1, 2, 4, 8, …), so Points may be longer than FPointsCount and only the
    // first FPointsCount entries hold data.
    if (Points.size() <= size_t(FPointsCount))
        Points.resize(std::max<size_t>(1, Points.size() * 2));
    // X and Y are swapped on store; ToContour swaps them back when given the same flag.
    Points[size_t(FPointsCount)] = aChangeXY ? TCSPoint{aY, aX, 0} : TCSPoint{aX, aY, 0};
    FArcPoints.push_back(anArcPoint);
    ++FPointsCount;
}

void TContourCoordinateSystemPoints::LoadFromContour(const TContour& aContour, bool aChangeXY)
{
    Clear();
    for (int p = 0; p < aContour.Count(); ++p) {
        const TContourPart& part = aContour.Items(p);
        FOffsets.push_back(FPointsCount);
        FCloseds.push_back(part.Closed());
        int n = part.VertexCount();
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                // Edge i-1 joins vertex i-1 to vertex i, so the arc's middle point is placed
                // between them in order.
                TArc arc = TArc::FromEdge(part.Edge(i - 1));
                // An arc with a sagitta of at most 1e-8 adds no middle point, so it comes back as
                // a straight edge with convexity 0.
                if (arc.IsArc && arc.Sagitta() > cArcDeviation) {
                    TDPoint middle = arc.PointAt(0.5);
                    AddPoint(middle.X, middle.Y, true, aChangeXY);
                }
            }
            const TDVertex& v = part.Vertex(i);
            AddPoint(v.X, v.Y, false, aChangeXY);
        }
        // The closing edge of a closed part puts its middle point after the last vertex.
        if (part.Closed() && n > 0) {
            TArc arc = TArc::FromEdge(part.Edge(n - 1));
            if (arc.IsArc && arc.Sagitta() > cArcDeviation) {
                TDPoint middle = arc.PointAt(0.5);
                AddPoint(middle.X, middle.Y, true, aChangeXY);
            }
        }
    }
    // The final entry lets part p span FOffsets[p] up to FOffsets[p+1]. Parts of 3 and 4 points
    // give {0, 3, 7}.
    FOffsets.push_back(FPointsCount);
}

void TContourCoordinateSystemPoints::ToContour(TContour& aContour, bool aChangeXY) const
{
    aContour.Clear();
    auto point = [&](int i) {
        const TCSPoint& p = Points[size_t(i)];
        return aChangeXY ? TDPoint{p.Y, p.X} : TDPoint{p.X, p.Y};
    };
    for (size_t p = 0; p + 1 < FOffsets.size(); ++p) {
        auto part = aContour.Add();
        part->Clear(FOffsets[p + 1] - FOffsets[p]);
        part->SetClosed(FCloseds[p]);
        int first = FOffsets[p], end = FOffsets[p + 1];
        for (int i = first; i < end; ++i) {
            if (FArcPoints[size_t(i)]) {
                if (i + 1 < end) {
                    // An arc point and the vertex after it are consumed together. If the part has
                    // no vertex yet, the middle point itself serves as the previous point, which
                    // gives convexity 0.
                    TDPoint previous = part->VertexCount() > 0 ? part->LastVertex().Point() : point(i);
                    part->AddVertex(point(i + 1), ConvexityThroughPoint(previous, point(i), point(i + 1)));
                    ++i;
                } else if (part->VertexCount() > 0) {
                    // The middle point of the closing edge: its convexity sits on the first vertex.
                    part->SetConvexity(0, ConvexityThroughPoint(part->LastVertex().Point(), point(i),
                                                                part->FirstVertex().Point()));
                }
            } else {
                part->AddVertex(point(i), 0);
            }
        }
    }
}

// ---- TContourTransformer ----

void TContourTransformer::Reset()
{
    FTransformation.reset();
    FNeedTransform = false;
}

bool TContourTransformer::Prepare(const TCoordinateReferenceDef& aSourceCs, const TCoordinateReferenceDef& aTargetCs)
{
    // Reset first, so that a call with equal systems leaves no transformation from an earlier
    // setup.
    Reset();
    FSourceCs = aSourceCs;
    FTargetCs = aTargetCs;
    // When the systems are the same, Initialize returns without asking the catalog or provider for
    // anything.
    FNeedTransform = !aSourceCs.IsSame(aTargetCs);
    return FNeedTransform;
}

void TContourTransformer::Initialize(TCoordinateSystemCatalog& aCatalog, const TCoordinateReferenceDef& aSourceCs,
                                     const TCoordinateReferenceDef& aTargetCs)
{
    if (!Prepare(aSourceCs, aTargetCs))
        return;
    TFunctionResult result = aCatalog.TryCreateTransformation(aSourceCs, aTargetCs, FTransformation);
    if (result.IsError()) {
        // After Reset, NeedTransform is false, so a transformer whose Initialize threw leaves
        // input unchanged on later TryTransform calls.
        Reset();
        throw ECoordinateSystemTransformerError(result.Message);
    }
}

void TContourTransformer::Initialize(TCoordinateSystemProvider& aProvider, const TCoordinateReferenceDef& aSourceCs,
                                     const TCoordinateReferenceDef& aTargetCs)
{
    if (!Prepare(aSourceCs, aTargetCs))
        return;
    // A true result with a null transformation also counts as failure.
    if (!aProvider.TryCreateCoordinateTransformation(aSourceCs, aTargetCs, FTransformation) || !FTransformation) {
        Reset();
        throw ECoordinateSystemTransformerError(Format("Не удается создать трансформацию между \"%s\" и \"%s\"",
                                                       {aSourceCs.ToString(), aTargetCs.ToString()}));
    }
}

TFunctionResult TContourTransformer::TryTransform(TDPoint& aPoint)
{
    if (!FNeedTransform)
        return TFunctionResult::Success();
    if (!FTransformation)
        return TFunctionResult::Error("Не известная ошибка");
    TCSPoint p{aPoint.X, aPoint.Y, 0};
    std::string message;
    if (!FTransformation->TryTransformPoint(p, message))
        return TFunctionResult::Error(message);
    aPoint = TDPoint{p.X, p.Y};
    return TFunctionResult::Success();
}

TFunctionResult TContourTransformer::TryTransform(TDRect& aBounds)
{
    if (!FNeedTransform)
        return TFunctionResult::Success();
    if (!FTransformation)
        return TFunctionResult::Error("Не известная ошибка");
    TCSRect rect{TCSPoint{aBounds.X1, aBounds.Y1, 0}, TCSPoint{aBounds.X2, aBounds.Y2, 0}};
    std::string message;
    if (!FTransformation->TryTransformRect(rect, message))
        return TFunctionResult::Error(message);
    aBounds = TDRect::FromPoints({rect.P1.X, rect.P1.Y}, {rect.P2.X, rect.P2.Y});
    return TFunctionResult::Success();
}

TFunctionResult TContourTransformer::CheckDomain(const TCoordinateReferenceDef& aCs, TContourTransformerDomainMode aMode,
                                                 const char* aMessage) const
{
    // No check is made when the mode is dmIgnore or the system has no bounding box.
    if (aMode == dmIgnore || !aCs.FBoundingBoxValid)
        return TFunctionResult::Success();
    TCSRect area = aCs.FBoundingBox;
    // The box's X and Y are swapped when the system sets SwitchXY, and the box is then ordered.
    if (aCs.SwitchXY)
        area.InverseXY();
    area.Normalize();
    for (int i = 0; i < FContourPoints.FPointsCount; ++i) {
        const TCSPoint& p = FContourPoints.Points[size_t(i)];
        // The first point outside, which may be an arc middle, yields an Error under dmExcept or a
        // Warning under dmWarn. The remaining points are not examined.
        if (p.X < area.P1.X || p.X > area.P2.X || p.Y < area.P1.Y || p.Y > area.P2.Y)
            return aMode == dmExcept ? TFunctionResult::Error(aMessage) : TFunctionResult::Warning(aMessage);
    }
    return TFunctionResult::Success();
}

TFunctionResult TContourTransformer::TryTransform(TContour& aContour)
{
    if (!FNeedTransform)
        return TFunctionResult::Success();
    if (!FTransformation)
        return TFunctionResult::Error("Не известная ошибка");
    FContourPoints.LoadFromContour(aContour);
    TFunctionResult result = CheckDomain(FSourceCs, FSourceDomainMode, "Исходный контур выходит за границы области определения");
    if (result.IsError())
        return result;
    // Only the first FPointsCount entries are taken, because Points may hold spare slots from its
    // doubling growth.
    TCSPointArray points(FContourPoints.Points.begin(), FContourPoints.Points.begin() + FContourPoints.FPointsCount);
    if (!points.empty()) {
        TCSBooleanArray success;
        std::string message;
        if (!FTransformation->TryTransformPoints(points, success, message)) {
            result.Merge(TFunctionResult::Error(message));
            return result;
        }
        // The points are written back so that the target check and ToContour see the transformed
        // values.
        std::copy(points.begin(), points.end(), FContourPoints.Points.begin());
    }
    // Merge keeps a warning from the source check alongside the result of the target check.
    result.Merge(CheckDomain(FTargetCs, FTargetDomainMode, "Трансформированный контур выходит за границы области определения"));
    if (result.IsError())
        return result;
    FContourPoints.ToContour(aContour);
    return result;
}

bool TContourTransformer::BoundsIsCorrectInSourceCs(const TDRect& aBounds) const
{
    // Returns true with no check when there is no transformation, the bounds are empty or the
    // source system has no bounding box.
    if (!FTransformation || aBounds.IsEmpty() || !FSourceCs.FBoundingBoxValid)
        return true;
    TCSRect area = FSourceCs.FBoundingBox;
    area.Normalize();
    // Otherwise, the bounds must lie wholly inside the source system's ordered bounding box, edges
    // included.
    return area.P1.X <= aBounds.X1 && aBounds.X2 <= area.P2.X && area.P1.Y <= aBounds.Y1 && aBounds.Y2 <= area.P2.Y;
}

} // namespace Plankat
