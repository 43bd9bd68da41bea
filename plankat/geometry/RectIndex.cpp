/*
 * Packs the rectangles into a static R-tree. Non-empty rectangles are sorted into vertical slabs
 * by centre X, each slab is sorted by centre Y, and the result is cut into leaves of cNodeSize
 * entries. Parent levels with the same fan-out are then stacked until a single root node remains.
 */
#include "plankat/geometry/RectIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Plankat {

namespace {
constexpr int cNodeSize = 16;
}

void TRectIndex::Build(const std::vector<TDRect>& aRects)
{
    FItems.clear();
    FRects.clear();
    FLevels.clear();
    for (size_t i = 0; i < aRects.size(); ++i)
        if (!aRects[i].IsEmpty()) FItems.push_back(int(i));
    if (FItems.empty()) return;

    // Sort-tile-recursive: vertical slabs by centre X, each slab ordered by centre Y.
    auto cx = [&](int i) { return aRects[size_t(i)].X1 + aRects[size_t(i)].X2; };
    auto cy = [&](int i) { return aRects[size_t(i)].Y1 + aRects[size_t(i)].Y2; };
    std::sort(FItems.begin(), FItems.end(), [&](int a, int b) { return cx(a) < cx(b); });
    const size_t n = FItems.size();
    const size_t leaves = (n + cNodeSize - 1) / cNodeSize;
    // For example, 1000 rectangles give 63 leaves and 8 slabs of 128 rectangles each; the last
    // slab holds 104.
    const size_t slabs = size_t(std::ceil(std::sqrt(double(leaves))));
    const size_t perSlab = slabs * cNodeSize;
    for (size_t s = 0; s < n; s += perSlab)
        std::sort(FItems.begin() + long(s), FItems.begin() + long(std::min(n, s + perSlab)),
                  [&](int a, int b) { return cy(a) < cy(b); });
    FRects.reserve(n);
    for (int i : FItems) FRects.push_back(aRects[size_t(i)]);

    std::vector<TNode> level;
    for (size_t s = 0; s < n; s += cNodeSize) {
        // A leaf's First indexes FRects and FItems; a parent's First indexes the level below.
        TNode node{{}, int(s), int(std::min<size_t>(cNodeSize, n - s))};
        for (int e = node.First; e < node.First + node.Count; ++e) node.Bounds.Unite(FRects[size_t(e)]);
        level.push_back(node);
    }
    FLevels.push_back(std::move(level));
    // With a single leaf, the leaf level is also the root.
    while (FLevels.back().size() > 1) {
        const std::vector<TNode>& below = FLevels.back();
        std::vector<TNode> up;
        for (size_t s = 0; s < below.size(); s += cNodeSize) {
            TNode node{{}, int(s), int(std::min<size_t>(cNodeSize, below.size() - s))};
            for (int c = node.First; c < node.First + node.Count; ++c) node.Bounds.Unite(below[size_t(c)].Bounds);
            up.push_back(node);
        }
        FLevels.push_back(std::move(up));
    }
}

} // namespace Plankat
