#pragma once
// A quadtree of items keyed by their bounding rectangles. Items are opaque pointers owned by the
// caller; a controller gives an item's rectangle and is told when items and nodes come and go. An
// item is stored at the deepest node whose boundary contains its rectangle (items that fit in no
// child stay with the parent; items outside the root's boundary stay in the root). An item's
// rectangle must not change while the item is in the tree.
#include "plankat/geometry/GeometryTypes.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Plankat {

using TQTreeItem = const void*;
class TQTreeNode;
using TQTreeNodePtr = std::shared_ptr<TQTreeNode>;
using TQTreeNodeList = std::vector<TQTreeNodePtr>;

class TQTreeController {
public:
    virtual ~TQTreeController() = default;
    virtual void GetItemRect(TQTreeItem anItem, TDRect& aRect) = 0;
    virtual void AllocItem(TQTreeItem anItem) {}
    virtual void AllocNode(TQTreeNode& aNode) {}
    virtual void FreeItem(TQTreeItem anItem) {}
    virtual void FreeNode(TQTreeNode& aNode) {}
};

using TQTreeItemRectFunc = TDRect (*)(TQTreeItem anItem, void* aData);

// A controller that asks a plain callback for the rectangles.
class TDefaultQTreeController : public TQTreeController {
public:
    TDefaultQTreeController(TQTreeItemRectFunc aGetRect, void* aData) : FGetRect(aGetRect), FData(aData) {}
    void GetItemRect(TQTreeItem anItem, TDRect& aRect) override { aRect = FGetRect(anItem, FData); }

private:
    TQTreeItemRectFunc FGetRect;
    void* FData;
};

enum TQTreeNodeState { qnsUnknown = 0, qnsEquals = 1, qnsNotEquals = 2 };

struct TQTreeEntry {
    TQTreeItem Item;
    TDRect Rect;
};

class TQTreeNode {
public:
    TQTreeNode(TQTreeNode* anOwner, const TDRect& aBoundary, int aDepth)
        : FOwner(anOwner), FBoundary(aBoundary), FDepth(aDepth) {}

    TQTreeNode* Owner() const { return FOwner; }
    const TDRect& Boundary() const { return FBoundary; }
    const std::vector<TQTreeEntry>& Entries() const { return FItems; }
    int ItemCount() const { return int(FItems.size()); }
    TQTreeItem Item(int anIndex) const { return FItems.at(size_t(anIndex)).Item; }
    bool IsSplit() const { return FChilds[0] != nullptr; }
    TQTreeNode* Child(int anIndex) const { return FChilds.at(size_t(anIndex)).get(); }
    TQTreeNodeState AllItemsHasEqualBounds() const { return FAllItemsHasEqualBounds; }
    // The rectangle of child i: 0 lower left, 1 upper left, 2 upper right, 3 lower right.
    TDRect ChildBoundary(int anIndex) const;

    // Data the controller may attach.
    std::shared_ptr<void> FData;

private:
    friend class TQTree;
    TQTreeNode* FOwner;
    std::vector<TQTreeEntry> FItems;
    std::array<TQTreeNodePtr, 4> FChilds;
    TDRect FBoundary;
    int FDepth;
    TQTreeNodeState FAllItemsHasEqualBounds = qnsEquals;
};

enum TQTreeVisitResult { qvrContinue, qvrSkipChildren, qvrStop };
using TQTreeVisitor = std::function<TQTreeVisitResult(TQTreeNode& aNode, void* aData)>;

class TQTree {
public:
    TQTree(std::shared_ptr<TQTreeController> aController, int aMaxItemsPerNode, const TDRect& anInitRootRect = {});
    TQTree(TQTreeItemRectFunc aGetRect, void* aData, int aMaxItemsPerNode, const TDRect& anInitRootRect = {});
    ~TQTree();
    TQTree(const TQTree&) = delete;
    TQTree& operator=(const TQTree&) = delete;

    void Add(TQTreeItem anItem);
    bool Remove(TQTreeItem anItem);
    // Frees all nodes; the init rectangle becomes (or is united with) the bounds of the root's items.
    void Clear();
    // Sets the init rectangle and frees all nodes.
    void Clear(const TDRect& aRootRect);
    void ReBuild();
    bool NeedRebuild() const;
    bool IsEmpty() const;
    int Count() const { return FCount; }
    TQTreeNode* Root() const { return FRoot.get(); }
    bool AutoRebuild() const { return FAutoRebuild; }
    void SetAutoRebuild(bool aValue) { FAutoRebuild = aValue; }
    const TDRect& InitRootRect() const { return FInitRootRect; }
    int MaxItemsPerNode() const { return FMaxItemsPerNode; }

    // Every node whose boundary meets the rectangle, parent before children; the root alone when the
    // rectangle misses the root (items outside the root's boundary live there).
    void GetTreeNodeListIntersectedWithRect(const TDRect& aRect, TQTreeNodeList& aList) const;
    // Calls aFunc(item, rect) for every item whose rectangle meets aRect.
    template <class F> void ForEachItemIntersecting(const TDRect& aRect, F&& aFunc) const;
    // The node an item with this rectangle goes to.
    TQTreeNode* FindNodeContaintRect(const TDRect& aRect) const;
    TQTreeNode* FindNodeWithItem(TQTreeItem anItem) const;
    // The node on the descent path of the rectangle that holds an item with exactly this rectangle.
    TQTreeNode* FindNodeWithItemRect(const TDRect& aRect) const;
    // Depth-first from the root.
    void Visit(void* aData, const TQTreeVisitor& aVisitor) const;

private:
    TQTreeNode& EnsureRoot();
    TQTreeNodePtr NewNode(TQTreeNode* anOwner, const TDRect& aBoundary, int aDepth);
    TQTreeNode* Insert(const TQTreeEntry& anEntry);
    void SplitIfNeeded(TQTreeNode& aNode);
    void Split(TQTreeNode& aNode);
    static bool ComputeAllEqual(TQTreeNode& aNode);
    TDRect RootItemsBounds() const;
    void FreeNodes(TQTreeNodePtr& aNode, bool aFreeItems);
    static bool VisitNode(TQTreeNode& aNode, void* aData, const TQTreeVisitor& aVisitor);
    template <class F> static void ForEachIn(const TQTreeNode& aNode, const TDRect& aRect, F& aFunc);

    std::shared_ptr<TQTreeController> FController;
    int FMaxItemsPerNode;
    TDRect FInitRootRect;
    bool FAutoRebuild = true;
    TQTreeNodePtr FRoot;
    int FCount = 0;
};

template <class F> void TQTree::ForEachIn(const TQTreeNode& aNode, const TDRect& aRect, F& aFunc)
{
    for (const TQTreeEntry& e : aNode.FItems)
        if (e.Rect.Intersects(aRect)) aFunc(e.Item, e.Rect);
    if (!aNode.IsSplit()) return;
    for (const TQTreeNodePtr& c : aNode.FChilds)
        if (c->FBoundary.Intersects(aRect)) ForEachIn(*c, aRect, aFunc);
}

template <class F> void TQTree::ForEachItemIntersecting(const TDRect& aRect, F&& aFunc) const
{
    if (!FRoot) return;
    if (!FRoot->FBoundary.Intersects(aRect)) {
        for (const TQTreeEntry& e : FRoot->FItems)
            if (e.Rect.Intersects(aRect)) aFunc(e.Item, e.Rect);
        return;
    }
    ForEachIn(*FRoot, aRect, aFunc);
}

} // namespace Plankat
