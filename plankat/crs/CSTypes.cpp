/*
 * Implements points, rectangles and scope bounds for coordinate-system work. Rectangles keep P1 as
 * the low corner and P2 as the high corner once Normalize has run. A rectangle is parsed through
 * TCSScopeBounds, which reads four numbers and orders them, and ToRect then copies them into the
 * rectangle with Z set to zero. The validity flags of the bounds are set only by BuildFromPoints
 * and BuildFromRect.
 */
#include "plankat/crs/CSTypes.h"

#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Plankat {

bool TCSPoint::IsEqual(const TCSPoint& o) const
{
    // An absolute tolerance, applied the same way to large and small coordinates.
    return std::fabs(X - o.X) < 1e-15 && std::fabs(Y - o.Y) < 1e-15 && std::fabs(Z - o.Z) < 1e-15;
}

void TCSPoint::InverseXY() { std::swap(X, Y); }

void TCSRect::Normalize()
{
    // Only X and Y are ordered; Z is left as it is.
    if (P2.X < P1.X)
        std::swap(P1.X, P2.X);
    if (P2.Y < P1.Y)
        std::swap(P1.Y, P2.Y);
}

void TCSRect::Expand(const TCSPoint& p)
{
    // Normalizing first makes P1 the low corner: P1 (5,0) and P2 (1,2) become (1,0) and (5,2), and
    // adding point (7,3) then gives (1,0) and (7,3).
    Normalize();
    P1.X = std::min(P1.X, p.X);
    P1.Y = std::min(P1.Y, p.Y);
    P1.Z = std::min(P1.Z, p.Z);
    P2.X = std::max(P2.X, p.X);
    P2.Y = std::max(P2.Y, p.Y);
    P2.Z = std::max(P2.Z, p.Z);
}

bool TCSRect::TryParse(const std::string& aValue)
{
    TCSScopeBounds bounds;
    if (!bounds.TryParse(aValue))
        return false;
    bounds.ToRect(*this);
    return true;
}

std::string TCSRect::ToString() const
{
    return FloatToStr(P1.X) + " " + FloatToStr(P1.Y) + " " + FloatToStr(P2.X) + " " + FloatToStr(P2.Y);
}

bool TCSRect::IsEqual(const TCSRect& o) const { return P1.IsEqual(o.P1) && P2.IsEqual(o.P2); }

void TCSRect::InverseXY()
{
    P1.InverseXY();
    P2.InverseXY();
    Normalize();
}

bool TCSScopeBounds::IsContains(const TCSPoint& p) const
{
    bool inX = FX1 <= p.X && p.X <= FX2;
    bool inY = FY1 <= p.Y && p.Y <= FY2;
    // The most specific valid axis decides: both axes, then X alone, then Y alone. Bounds with no
    // valid axis contain no point.
    if (FXYValid)
        return inX && inY;
    if (FXValid)
        return inX;
    if (FYValid)
        return inY;
    return false;
}

void TCSScopeBounds::BuildFromRect(const TCSRect& aRect) { BuildFromPoints(aRect.P1, aRect.P2); }

void TCSScopeBounds::BuildFromPoints(const TCSPoint& A, const TCSPoint& B)
{
    FX1 = std::min(A.X, B.X);
    FY1 = std::min(A.Y, B.Y);
    FX2 = std::max(A.X, B.X);
    FY2 = std::max(A.Y, B.Y);
    // An axis is valid only when its extent exceeds 1e-16. Points (0,0) and (10,0) make X valid
    // and Y not, so IsContains then tests only X.
    FXValid = std::fabs(FX1 - FX2) > 1e-16;
    FYValid = std::fabs(FY1 - FY2) > 1e-16;
    FXYValid = FXValid && FYValid;
}

void TCSScopeBounds::ToRect(TCSRect& aRect) const
{
    aRect.P1 = TCSPoint{FX1, FY1, 0};
    aRect.P2 = TCSPoint{FX2, FY2, 0};
    aRect.Normalize();
}

bool TCSScopeBounds::TryParse(const std::string& aValue)
{
    double v[4];
    int count = 0;
    // Runs of spaces give empty pieces, which are skipped. A comma becomes a point, so "1,5" reads
    // as 1.5, and non-finite numbers are rejected.
    for (const std::string& piece : Split(aValue, ' ')) {
        std::string text = Trim(piece);
        if (text.empty())
            continue;
        double d;
        if (!TryStrToFloat(ReplaceAll(text, ",", "."), d) || !std::isfinite(d))
            return false;
        // Numbers past the fourth are counted but ignored. With fewer than four, the call fails
        // and leaves the fields unchanged.
        if (count < 4)
            v[count] = d;
        ++count;
    }
    if (count < 4)
        return false;
    // "10 20 0 5" gives FX1 0, FY1 5, FX2 10 and FY2 20.
    FX1 = std::min(v[0], v[2]);
    FY1 = std::min(v[1], v[3]);
    FX2 = std::max(v[0], v[2]);
    FY2 = std::max(v[1], v[3]);
    return true;
}

std::string TCSScopeBounds::ToString() const
{
    return FloatToStr(FX1) + " " + FloatToStr(FY1) + " " + FloatToStr(FX2) + " " + FloatToStr(FY2);
}

} // namespace Plankat
