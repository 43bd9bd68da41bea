/*
 * Keeps a contour's parts as shared pointers in an index-checked list and answers geometry queries
 * by looping over the parts and combining their answers. Containment uses parity across parts.
 * Area subtracts the rings that THoleCalculator flags as holes, with flags matched to parts by
 * index.
 */
#include "plankat/geometry/Contour.h"

#include "plankat/geometry/HoleCalculator.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
constexpr double cHoleEpsilon = 1e-8;
}

void TContourPartList::CheckIndex(int anIndex) const
{
    if (anIndex < 0 || anIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", {anIndex}));
}

const TContourPartPtr& TContourPartList::Items(int anIndex) const
{
    CheckIndex(anIndex);
    return FItems[size_t(anIndex)];
}

int TContourPartList::Add(TContourPartPtr aPart)
{
    // Rejecting null keeps every entry dereferenceable, which TContour::Items relies on.
    if (!aPart) throw EListError("A contour part is required");
    FItems.push_back(std::move(aPart));
    return Count() - 1;
}

void TContourPartList::Insert(int anIndex, TContourPartPtr aPart)
{
    if (!aPart) throw EListError("A contour part is required");
    // An index equal to Count appends; any other index must name an existing part.
    if (anIndex != Count()) CheckIndex(anIndex);
    FItems.insert(FItems.begin() + anIndex, std::move(aPart));
}

void TContourPartList::Delete(int anIndex)
{
    CheckIndex(anIndex);
    FItems.erase(FItems.begin() + anIndex);
}

int TContourPartList::IndexOf(const TContourPart* aPart) const
{
    // Matches by identity, not by content.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == aPart) return int(i);
    return -1;
}

TContourPartPtr TContour::Add() { return Add(std::make_shared<TContourPart>()); }

TContourPartPtr TContour::Add(TContourPartPtr aPart)
{
    // The part is shared, not copied, so later changes through the caller's pointer show in the
    // contour.
    FParts.Add(aPart);
    return aPart;
}

TContourPartPtr TContour::Insert(int anIndex) { return Insert(anIndex, std::make_shared<TContourPart>()); }

TContourPartPtr TContour::Insert(int anIndex, TContourPartPtr aPart)
{
    FParts.Insert(anIndex, aPart);
    return aPart;
}

int TContour::Remove(const TContourPart* aPart)
{
    int i = FParts.IndexOf(aPart);
    if (i >= 0) FParts.Delete(i);
    return i;
}

void TContour::Assign(const TContour* aContour)
{
    // Without this guard, Clear would empty the source before copying from it.
    if (aContour == this) return;
    FParts.Clear();
    if (aContour) AddFrom(*aContour);
}

void TContour::AddFrom(const TContour& aContour)
{
    int n = aContour.Count();
    FParts.SetCapacity(Count() + n);
    // Each part is copy-constructed into a new shared pointer, so the two contours share no parts.
    for (int i = 0; i < n; ++i) FParts.Add(std::make_shared<TContourPart>(aContour.Items(i)));
}

bool TContour::IsSame(const TContour& aContour) const
{
    if (Count() != aContour.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).IsSame(aContour.Items(i))) return false;
    return true;
}

bool TContour::GetBounds(TDRect& aBounds) const
{
    TDRect r;
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        TDRect b;
        if (Items(i).GetBounds(b)) {
            r.Unite(b);
            any = true;
        }
    }
    // aBounds is left untouched when no part has vertices.
    if (any) aBounds = r;
    return any;
}

int TContour::ContainsPoint(TDPoint aPoint, double anEpsilon) const
{
    int inside = 0;
    for (int i = 0; i < Count(); ++i) {
        int c = Items(i).ContainsPoint(aPoint, anEpsilon);
        if (c == 2) return 2;
        // Parity: a point inside an outer ring and inside its hole sums to 2 and reports 0.
        inside += c;
    }
    return inside % 2 == 1 ? 1 : 0;
}

void TContour::CalcHoles(std::vector<bool>& aPartHoles) const
{
    THoleCalculator calc(cHoleEpsilon);
    calc.Process(*this, aPartHoles);
}

std::vector<bool> TContour::CalcHoles() const
{
    std::vector<bool> holes;
    CalcHoles(holes);
    return holes;
}

double TContour::GetPerimeter() const
{
    double s = 0;
    for (int i = 0; i < Count(); ++i) s += Items(i).GetPerimeter();
    return s;
}

double TContour::GetSquare() const
{
    // A single part has no other rings to lie inside, so hole detection is skipped.
    if (Count() == 1) return Items(0).GetSquare();
    std::vector<bool> holes = CalcHoles();
    double s = 0;
    // For example, an outer ring of 100 with one hole of 20 gives 80.
    for (int i = 0; i < Count(); ++i) s += holes[size_t(i)] ? -Items(i).GetSquare() : Items(i).GetSquare();
    return s;
}

double TContour::DistanceFromPoint(TDPoint aPoint) const
{
    double best = -1;
    for (int i = 0; i < Count(); ++i) {
        double d;
        // Parts without vertices give no distance and are skipped; -1 survives only when every
        // part is empty.
        if (Items(i).TryCalcDistanceFromPoint(aPoint, d) && (best < 0 || d < best)) best = d;
    }
    return best;
}

} // namespace Plankat
