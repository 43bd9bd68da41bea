/*
 * Tests the quad tree and the flat rectangle index by comparing their answers with brute-force
 * scans over random boxes. Each TBox's address is its tree item. A counting controller reads the
 * rectangle back from that address and keeps a running count of items and nodes the tree has
 * allocated minus those it has freed, so a test can check that the tree releases everything.
 * Queries go through the node list, filtered by entry rectangle, and through the item visitor, and
 * both must equal the set of boxes whose rectangles intersect the query.
 */
#include "plankat/geometry/QTree.h"
#include "plankat/geometry/RectIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace Plankat;

namespace {

// The tree holds the address of a TBox, so the boxes vector is left untouched while a tree refers
// to its elements.
struct TBox {
    TDRect Rect;
};

// Counts what the tree tells its controller.
class TCountingController : public TQTreeController {
public:
    // Items are TBox pointers, so the rectangle is read straight from the box.
    void GetItemRect(TQTreeItem anItem, TDRect& aRect) override { aRect = static_cast<const TBox*>(anItem)->Rect; }
    void AllocItem(TQTreeItem) override { ++Items; }
    void FreeItem(TQTreeItem) override { --Items; }
    void AllocNode(TQTreeNode&) override { ++Nodes; }
    void FreeNode(TQTreeNode&) override { --Nodes; }
    // Net counts: each alloc adds one and each free takes one away, so zero after the tree is gone
    // means every allocation was matched.
    int Items = 0;
    int Nodes = 0;
};

// Each box starts at a uniform point in [0, aSpan) on both axes and grows by a uniform width and
// height below aSize; with span 1000 and size 50 the far corner stays under 1050, inside the root
// given in the first test.
std::vector<TBox> RandomBoxes(std::mt19937& aRnd, int aCount, double aSize, double aSpan)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<TBox> boxes;
    for (int i = 0; i < aCount; ++i) {
        double x = u(aRnd) * aSpan, y = u(aRnd) * aSpan;
        boxes.push_back({TDRect::FromCoords(x, y, x + u(aRnd) * aSize, y + u(aRnd) * aSize)});
    }
    return boxes;
}

// Nodes only come from boundaries meeting the rectangle, so their entries are filtered again by
// their own rectangles; the set ignores order.
std::set<const void*> Query(const TQTree& aTree, const TDRect& aRect)
{
    TQTreeNodeList nodes;
    aTree.GetTreeNodeListIntersectedWithRect(aRect, nodes);
    std::set<const void*> found;
    for (const auto& n : nodes)
        for (const TQTreeEntry& e : n->Entries())
            if (e.Rect.Intersects(aRect)) found.insert(e.Item);
    return found;
}

} // namespace

TEST(QTree, SplitsQueriesAndRemoves)
{
    std::mt19937 rnd(7);
    auto boxes = RandomBoxes(rnd, 2000, 50, 1000);
    auto controller = std::make_shared<TCountingController>();
    {
        // The root 0..1050 splits at 525 on each axis, which is where the child boundaries checked
        // below come from.
        TQTree tree(controller, 32, TDRect::FromCoords(0, 0, 1050, 1050));
        for (const TBox& b : boxes) tree.Add(&b);
        EXPECT_EQ(tree.Count(), 2000);
        EXPECT_EQ(controller->Items, 2000);
        ASSERT_TRUE(tree.Root()->IsSplit());
        EXPECT_EQ(tree.Root()->Child(1)->Boundary(), TDRect::FromCoords(0, 525, 525, 1050));
        EXPECT_EQ(tree.Root()->Child(3)->Boundary(), TDRect::FromCoords(525, 0, 1050, 525));
        EXPECT_FALSE(tree.NeedRebuild());

        // Every item sits in the deepest node containing it.
        tree.Visit(nullptr, [](TQTreeNode& n, void*) {
            for (const TQTreeEntry& e : n.Entries()) {
                EXPECT_TRUE(n.Boundary().Contains(e.Rect));
                if (n.IsSplit()) {
                    // An item kept in a split node must straddle its children: none of the four
                    // may contain its rectangle whole.
                    for (int i = 0; i < 4; ++i) EXPECT_FALSE(n.Child(i)->Boundary().Contains(e.Rect));
                }
            }
            return qvrContinue;
        });

        // Queries find exactly what brute force finds; nodes come parent first.
        for (int q = 0; q < 50; ++q) {
            auto qr = RandomBoxes(rnd, 1, 200, 1000)[0].Rect;
            std::set<const void*> expected;
            for (const TBox& b : boxes)
                if (b.Rect.Intersects(qr)) expected.insert(&b);
            EXPECT_EQ(Query(tree, qr), expected);
            std::set<const void*> viaVisitor;
            tree.ForEachItemIntersecting(qr, [&](TQTreeItem anItem, const TDRect&) { viaVisitor.insert(anItem); });
            EXPECT_EQ(viaVisitor, expected);
        }
        TQTreeNodeList nodes;
        // A tiny query near the origin falls inside one child, so the list starts with the root
        // and then a child owned by the root.
        tree.GetTreeNodeListIntersectedWithRect(TDRect::FromCoords(1, 1, 2, 2), nodes);
        ASSERT_GE(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].get(), tree.Root());
        EXPECT_EQ(nodes[1]->Owner(), tree.Root());
        // A query wholly outside the root still yields the root and nothing else.
        tree.GetTreeNodeListIntersectedWithRect(TDRect::FromCoords(5000, 5000, 5001, 5001), nodes);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].get(), tree.Root());

        EXPECT_EQ(tree.FindNodeWithItem(&boxes[5]), tree.FindNodeWithItemRect(boxes[5].Rect));
        EXPECT_EQ(tree.FindNodeWithItem(&boxes[5]), tree.FindNodeContaintRect(boxes[5].Rect));
        // Removing every even index takes out 1000 boxes; removing one a second time reports false
        // and does not change the count.
        for (size_t i = 0; i < boxes.size(); i += 2) EXPECT_TRUE(tree.Remove(&boxes[i]));
        EXPECT_FALSE(tree.Remove(&boxes[0]));
        EXPECT_EQ(tree.Count(), 1000);
        EXPECT_EQ(tree.FindNodeWithItem(&boxes[0]), nullptr);
        EXPECT_NE(tree.FindNodeWithItem(&boxes[1]), nullptr);
        EXPECT_EQ(controller->Items, 1000);
        int stops = 0;
        // The callback returns qvrStop on its third call; stops staying at 3 shows the walk ends
        // there.
        tree.Visit(nullptr, [&](TQTreeNode&, void*) { return ++stops == 3 ? qvrStop : qvrContinue; });
        EXPECT_EQ(stops, 3);
    }
    // Leaving the scope destroyed the tree, which freed every remaining item and node through the
    // controller.
    EXPECT_EQ(controller->Items, 0);
    EXPECT_EQ(controller->Nodes, 0);
}

TEST(QTree, EqualRectanglesDoNotSplit)
{
    TBox same{TDRect::FromCoords(1, 1, 2, 2)};
    std::vector<TBox> boxes(100, same);
    // This constructor takes a rectangle getter and user data instead of a controller and gets no
    // root rectangle, so the root takes the default bounds checked below.
    TQTree tree([](TQTreeItem anItem, void*) { return static_cast<const TBox*>(anItem)->Rect; }, nullptr, 8);
    for (const TBox& b : boxes) tree.Add(&b);
    // A hundred equal rectangles cannot be told apart by any split, so the root keeps them all.
    EXPECT_FALSE(tree.Root()->IsSplit());
    EXPECT_EQ(tree.Root()->AllItemsHasEqualBounds(), qnsEquals);
    EXPECT_EQ(tree.Root()->Boundary(), TDRect::FromCoords(-10000, -10000, 100000, 100000));
    TBox other{TDRect::FromCoords(3, 3, 4, 4)};
    tree.Add(&other);
    // One rectangle that differs from the rest is enough for the root to split.
    EXPECT_TRUE(tree.Root()->IsSplit());
}

TEST(QTree, RebuildsWhenItemsFallOutsideTheRoot)
{
    std::mt19937 rnd(11);
    auto boxes = RandomBoxes(rnd, 500, 10, 1e6); // far beyond the default root
    auto controller = std::make_shared<TCountingController>();
    TQTree tree(controller, 16);
    for (const TBox& b : boxes) tree.Add(&b);
    EXPECT_EQ(tree.Count(), 500);
    TDRect all;
    for (const TBox& b : boxes) all.Unite(b.Rect);
    // The root has grown to cover every box, although none of them fit the default root.
    EXPECT_TRUE(tree.Root()->Boundary().Contains(all));
    EXPECT_TRUE(tree.Root()->IsSplit());
    auto qr = TDRect::FromCoords(2e5, 2e5, 4e5, 4e5);
    std::set<const void*> expected;
    for (const TBox& b : boxes)
        if (b.Rect.Intersects(qr)) expected.insert(&b);
    EXPECT_EQ(Query(tree, qr), expected);

    // Clear keeps the bounds of the root's items as the next init rectangle.
    tree.SetAutoRebuild(false);
    // Clearing with an empty rectangle first means the later plain Clear sees only the outside
    // box.
    tree.Clear(TDRect{});
    TBox outside{TDRect::FromCoords(-5e5, 0, -4e5, 1)};
    tree.Add(&outside);
    tree.Clear();
    EXPECT_EQ(tree.InitRootRect(), outside.Rect);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(controller->Items, 0);
}

TEST(RectIndex, QueriesMatchBruteForce)
{
    std::mt19937 rnd(5);
    for (int count : {0, 1, 15, 17, 300, 5000}) {
        auto boxes = RandomBoxes(rnd, count, 30, 1000);
        std::vector<TDRect> rects;
        for (const TBox& b : boxes) rects.push_back(b.Rect);
        if (count > 2) rects[1] = TDRect{}; // empty rectangles are never found
        TRectIndex index;
        index.Build(rects);
        for (int q = 0; q < 40; ++q) {
            TDRect qr = RandomBoxes(rnd, 1, 100, 1000)[0].Rect;
            // The first query covers everything, so it must return every nonempty rectangle.
            if (q == 0) qr = TDRect::FromCoords(-1e9, -1e9, 1e9, 1e9);
            std::set<int> expected, found;
            for (size_t i = 0; i < rects.size(); ++i)
                if (rects[i].Intersects(qr)) expected.insert(int(i));
            // A failed insert would mean the index reported the same item twice.
            index.ForEachIntersecting(qr, [&](int anItem) { EXPECT_TRUE(found.insert(anItem).second); });
            EXPECT_EQ(found, expected) << count;
        }
    }
}
