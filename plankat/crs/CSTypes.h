#pragma once
// Value records of coordinate-system work: points, rectangles and scope bounds.
#include <cstdint>
#include <string>
#include <vector>

namespace Plankat {

struct TCSPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;

    // Each coordinate differs by less than 1e-15.
    bool IsEqual(const TCSPoint& anOther) const;
    void InverseXY();
};
static_assert(sizeof(TCSPoint) == 24, "TCSPoint crosses the library interface as three doubles");

struct TCSRect {
    TCSPoint P1;
    TCSPoint P2;

    void Normalize();
    void Expand(const TCSPoint& aPoint);
    void Clear() { *this = TCSRect{}; }
    // "x1 y1 x2 y2" with "." or "," decimals; the result is normal.
    bool TryParse(const std::string& aValue);
    std::string ToString() const;
    bool IsEqual(const TCSRect& anOther) const;
    void InverseXY();
};

struct TCSScopeBounds {
    double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
    bool FXValid = false, FYValid = false, FXYValid = false;

    bool IsContains(const TCSPoint& aPoint) const;
    void BuildFromRect(const TCSRect& aRect);
    void BuildFromPoints(const TCSPoint& A, const TCSPoint& B);
    void ToRect(TCSRect& aRect) const;
    void Clear() { *this = TCSScopeBounds{}; }
    // Sets the four numbers only; the validity flags are left alone.
    bool TryParse(const std::string& aValue);
    std::string ToString() const;
};

using TCSPointArray = std::vector<TCSPoint>;
using TCSBooleanArray = std::vector<uint8_t>;

} // namespace Plankat
