#pragma once
// Decides which rings of a contour are holes: a closed part is a hole when it lies inside an odd
// number of the contour's other closed parts. Each ring is examined along a vertical scan line placed
// in the widest gap between the X coordinates of the contour's vertices and part corners that fall in
// the ring's X range, so the line stays clear of every vertex; walking the line's crossings upwards,
// the parity of the other rings' crossings below the ring's first crossing gives the answer. Where
// another ring passes through the same point, the place where the line leaves the ring alone answers
// instead; failing that the answer is only tentative and further lines are tried.
#include "plankat/geometry/Contour.h"
#include "plankat/geometry/QTree.h"
#include "plankat/geometry/RectIndex.h"

#include <memory>
#include <vector>

namespace Plankat {

// A registered ring: its bounds, its index in the contour and its edges in the calculator's edge list.
struct TContourPartInfo {
    TDRect FBounds;
    int FIndex = 0;
    int FFirstEdge = 0;
    int FEdgeCount = 0;
    // Rings with many edges keep their own edge tree, so a scan line meets only the edges near it.
    std::unique_ptr<TQTree> FEdgeTree;
};
using TContourInfo = std::vector<TContourPartInfo>;

// One non-degenerate edge of a registered ring, in its arc form.
struct TContourEdge {
    TArc FArc;
    TDRect FBounds;
    int FPart = 0; // index into the contour info
};
using TContourEdgeList = std::vector<TContourEdge>;

// Points with one integer flag each, sortable by X or Y (flags move with their points).
class TDPointWithDataArray {
public:
    struct TItem {
        TDPoint Point;
        int Data = 0;
    };
    void Clear() { FItems.clear(); }
    void Reserve(size_t aCount) { FItems.reserve(aCount); }
    void Add(TDPoint aPoint, int aData) { FItems.push_back({aPoint, aData}); }
    int Count() const { return int(FItems.size()); }
    const TItem& operator[](int anIndex) const { return FItems[size_t(anIndex)]; }
    void SortByX();
    void SortByY();

private:
    std::vector<TItem> FItems;
};

class THoleCalculator {
public:
    // Tolerances below 1e-8 are raised to 1e-8.
    explicit THoleCalculator(double anEpsilon = 1e-8);
    void Clear();
    void Clear(double anEpsilon);
    double Epsilon() const { return FEpsilon; }

    // One flag per part of the contour, in part order, true for a hole.
    void Process(const TContour& aContour, std::vector<bool>& aHoles);
    std::vector<bool> Process(const TContour& aContour);
    bool Holes(int anIndex) const { return FHoles.at(size_t(anIndex)); }

private:
    void Collect();
    void BuildGapIndex();
    int WidestGap(int aFirst, int aLast) const;
    bool CalcHole(const TContourPartInfo& aPart);
    // Collects the crossings of the line X = anX with the rings that meet the part's band, sorted by Y.
    void IntersectLine(double anX, const TContourPartInfo& aPart);
    void AddEdgeCrossings(const TContourEdge& anEdge, double anX, int anOwn);
    enum TWalkResult { wrNone, wrFinal, wrTentative };
    TWalkResult Walk(bool& aHole) const;

    const TContour* FContour = nullptr;
    TDRect FContourBounds;
    double FEpsilon;
    TContourInfo FContourInfo;
    TContourEdgeList FEdges;
    // The registered rings by their bounds.
    TRectIndex FPartIndex;
    TDPointWithDataArray FPoints;
    // Sorted distinct X of FPoints, the gaps between neighbours, and a max-gap segment tree.
    std::vector<double> FXs;
    std::vector<int> FGapTree;
    size_t FGapLeaves = 0;
    TDPointWithDataArray FLinePoints;
    std::vector<bool> FHoles;
};

} // namespace Plankat
