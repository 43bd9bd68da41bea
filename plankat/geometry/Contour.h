#pragma once
// A contour: an ordered list of parts (lines and rings). Part order is significant: holes are
// reported by part index.
#include "plankat/geometry/ContourPart.h"

#include <vector>

namespace Plankat {

// An owning list of contour parts; each entry is one counted reference.
class TContourPartList {
public:
    int Count() const { return int(FItems.size()); }
    const TContourPartPtr& Items(int anIndex) const;
    int Add(TContourPartPtr aPart);
    void Insert(int anIndex, TContourPartPtr aPart);
    void Delete(int anIndex);
    // Index of the part, -1 when it is not in the list.
    int IndexOf(const TContourPart* aPart) const;
    void Clear() { FItems.clear(); }
    void SetCapacity(int aCapacity) { if (aCapacity > 0) FItems.reserve(size_t(aCapacity)); }

private:
    void CheckIndex(int anIndex) const;
    std::vector<TContourPartPtr> FItems;
};

class TContour {
public:
    TContour() = default;
    TContour(const TContour& aContour) { Assign(&aContour); }
    TContour& operator=(const TContour& aContour) { Assign(&aContour); return *this; }
    TContour(TContour&&) noexcept = default;
    TContour& operator=(TContour&&) noexcept = default;

    // Appends a new empty part and returns it, or appends the given part.
    TContourPartPtr Add();
    TContourPartPtr Add(TContourPartPtr aPart);
    TContourPartPtr Insert(int anIndex);
    TContourPartPtr Insert(int anIndex, TContourPartPtr aPart);
    void Delete(int anIndex) { FParts.Delete(anIndex); }
    // Removes the part when it belongs to the contour; gives its former index or -1.
    int Remove(const TContourPart* aPart);
    void Clear() { FParts.Clear(); }
    void SetCapacity(int aCapacity) { FParts.SetCapacity(aCapacity); }
    // Deep copy; assigning the contour to itself does nothing, assigning none clears.
    void Assign(const TContour* aContour);
    // Appends deep copies of the other contour's parts.
    void AddFrom(const TContour& aContour);

    int Count() const { return FParts.Count(); }
    TContourPart& Items(int anIndex) const { return *FParts.Items(anIndex); }
    TContourPart& operator[](int anIndex) const { return Items(anIndex); }
    const TContourPartPtr& ItemPtr(int anIndex) const { return FParts.Items(anIndex); }
    TContourPart& FirstContourPart() const { return Items(0); }
    TContourPart& LastContourPart() const { return Items(Count() - 1); }
    bool IsEmpty() const { return Count() == 0; }
    bool IsSame(const TContour& aContour) const;

    // Union of the bounds of the parts that have bounds; false when none has.
    bool GetBounds(TDRect& aBounds) const;
    // 2 when a part has the point on its boundary, else 1 when an odd number of parts hold it, else 0.
    int ContainsPoint(TDPoint aPoint, double anEpsilon) const;
    // One flag per part, true for a ring that lies inside an odd number of the other rings.
    void CalcHoles(std::vector<bool>& aPartHoles) const;
    std::vector<bool> CalcHoles() const;
    double GetPerimeter() const;
    // Area of the single part, or the area of the outer rings less the area of the holes.
    double GetSquare() const;
    // Smallest distance from the point to any part; -1 when there is nothing to measure.
    double DistanceFromPoint(TDPoint aPoint) const;

private:
    TContourPartList FParts;
};

} // namespace Plankat
