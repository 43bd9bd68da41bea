#pragma once
// A static index of rectangles for fast "which rectangles meet this one" queries: a packed R-tree
// built once by sort-tile-recursive packing. Items are the rectangles' positions in the build list.
#include "plankat/geometry/GeometryTypes.h"

#include <vector>

namespace Plankat {

class TRectIndex {
public:
    // Replaces the index; empty rectangles are never found.
    void Build(const std::vector<TDRect>& aRects);
    int Count() const { return int(FItems.size()); }
    // Calls aFunc(item) for every rectangle that meets aRect (touching counts).
    template <class F> void ForEachIntersecting(const TDRect& aRect, F&& aFunc) const;

private:
    struct TNode {
        TDRect Bounds;
        int First = 0; // first child node of the level below, or first entry for a leaf
        int Count = 0;
    };
    std::vector<int> FItems;             // item numbers in leaf order
    std::vector<TDRect> FRects;          // their rectangles, same order
    std::vector<std::vector<TNode>> FLevels; // FLevels[0] are the leaves, the last level is the root
};

template <class F> void TRectIndex::ForEachIntersecting(const TDRect& aRect, F&& aFunc) const
{
    if (FLevels.empty() || aRect.IsEmpty()) return;
    struct TStep {
        int Level, Node;
    };
    std::vector<TStep> stack;
    int top = int(FLevels.size()) - 1;
    for (int i = 0; i < int(FLevels[size_t(top)].size()); ++i) stack.push_back({top, i});
    while (!stack.empty()) {
        TStep s = stack.back();
        stack.pop_back();
        const TNode& n = FLevels[size_t(s.Level)][size_t(s.Node)];
        if (!n.Bounds.Intersects(aRect)) continue;
        if (s.Level == 0) {
            for (int e = n.First; e < n.First + n.Count; ++e)
                if (FRects[size_t(e)].Intersects(aRect)) aFunc(FItems[size_t(e)]);
        } else {
            for (int c = n.First; c < n.First + n.Count; ++c) stack.push_back({s.Level - 1, c});
        }
    }
}

} // namespace Plankat
