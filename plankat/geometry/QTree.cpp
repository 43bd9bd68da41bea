/*
 * Implements the quadtree. Add asks the controller for an item's rectangle, then Insert walks down
 * from the root to the deepest node whose boundary contains it. The entry is appended there, and
 * that node is split when it holds more than FMaxItemsPerNode entries, lies above cMaxDepth and
 * not all its entries share one rectangle. Each node keeps a flag saying whether all its
 * rectangles are equal; appends update it directly, while removals and splits reset it for lazy
 * recomputation. Remove searches the rectangle's descent path first and falls back to a walk of
 * the whole tree.
 */
#include "plankat/geometry/QTree.h"

#include <algorithm>

namespace Plankat {

namespace {
// Nodes this deep are not split any more (a guard against items crowding one point).
constexpr int cMaxDepth = 64;
// Root boundary used when the init rectangle is empty.
const TDRect cDefaultRootRect{-10000, -10000, 100000, 100000};
} // namespace

// Splits at the boundary's centre, so a rectangle straddling a centre line fits in no child and
// stays in the parent.
TDRect TQTreeNode::ChildBoundary(int anIndex) const
{
    const TDRect& b = FBoundary;
    TDPoint c = b.Center();
    switch (anIndex) {
    case 0: return {b.X1, b.Y1, c.X, c.Y};
    case 1: return {b.X1, c.Y, c.X, b.Y2};
    case 2: return {c.X, c.Y, b.X2, b.Y2};
    default: return {c.X, b.Y1, b.X2, c.Y};
    }
}

TQTree::TQTree(std::shared_ptr<TQTreeController> aController, int aMaxItemsPerNode, const TDRect& anInitRootRect)
    : FController(std::move(aController)), FMaxItemsPerNode(std::max(1, aMaxItemsPerNode)), FInitRootRect(anInitRootRect)
{
}

TQTree::TQTree(TQTreeItemRectFunc aGetRect, void* aData, int aMaxItemsPerNode, const TDRect& anInitRootRect)
    : TQTree(std::make_shared<TDefaultQTreeController>(aGetRect, aData), aMaxItemsPerNode, anInitRootRect)
{
}

TQTree::~TQTree() { FreeNodes(FRoot, true); }

TQTreeNodePtr TQTree::NewNode(TQTreeNode* anOwner, const TDRect& aBoundary, int aDepth)
{
    auto node = std::make_shared<TQTreeNode>(anOwner, aBoundary, aDepth);
    FController->AllocNode(*node);
    return node;
}

TQTreeNode& TQTree::EnsureRoot()
{
    // The root is created lazily, on the first insert.
    if (!FRoot) FRoot = NewNode(nullptr, FInitRootRect.IsEmpty() ? cDefaultRootRect : FInitRootRect, 0);
    return *FRoot;
}

namespace {
// Updates the equal-bounds flag without a rescan: qnsEquals drops to qnsNotEquals once the new
// rectangle differs from the first entry's; qnsUnknown and qnsNotEquals are left alone. An empty
// node stays qnsEquals after its first append.
void AppendEntry(TQTreeNode& aNode, std::vector<TQTreeEntry>& anItems, TQTreeNodeState& aState, const TQTreeEntry& anEntry)
{
    if (aState == qnsEquals && !anItems.empty() && !(anItems.front().Rect == anEntry.Rect)) aState = qnsNotEquals;
    anItems.push_back(anEntry);
}
} // namespace

TQTreeNode* TQTree::Insert(const TQTreeEntry& anEntry)
{
    TQTreeNode* node = &EnsureRoot();
    // The first child that contains the rectangle wins, so an entry has exactly one home.
    while (node->IsSplit()) {
        TQTreeNode* next = nullptr;
        for (const TQTreeNodePtr& c : node->FChilds)
            if (c->FBoundary.Contains(anEntry.Rect)) {
                next = c.get();
                break;
            }
        // No child contains the rectangle, so the entry stays at this level; items outside the
        // root's boundary stay in the root.
        if (!next) break;
        node = next;
    }
    AppendEntry(*node, node->FItems, node->FAllItemsHasEqualBounds, anEntry);
    // Only the node that received the entry can have grown past the limit.
    SplitIfNeeded(*node);
    return node;
}

bool TQTree::ComputeAllEqual(TQTreeNode& aNode)
{
    // Recomputed only after a removal or split has reset the flag, so repeated checks cost one
    // scan.
    if (aNode.FAllItemsHasEqualBounds == qnsUnknown) {
        bool equal = true;
        for (const TQTreeEntry& e : aNode.FItems)
            if (!(e.Rect == aNode.FItems.front().Rect)) {
                equal = false;
                break;
            }
        aNode.FAllItemsHasEqualBounds = equal ? qnsEquals : qnsNotEquals;
    }
    return aNode.FAllItemsHasEqualBounds == qnsEquals;
}

void TQTree::SplitIfNeeded(TQTreeNode& aNode)
{
    // The depth limit stops endless splitting when many items crowd one point.
    if (aNode.IsSplit() || aNode.ItemCount() <= FMaxItemsPerNode || aNode.FDepth >= cMaxDepth) return;
    // Entries with identical rectangles would all move to the same child on every split, so such a
    // node is left whole.
    if (!ComputeAllEqual(aNode)) Split(aNode);
}

void TQTree::Split(TQTreeNode& aNode)
{
    // Entries that fit no child stay in the parent.
    for (int i = 0; i < 4; ++i) aNode.FChilds[size_t(i)] = NewNode(&aNode, aNode.ChildBoundary(i), aNode.FDepth + 1);
    std::vector<TQTreeEntry> stay;
    for (const TQTreeEntry& e : aNode.FItems) {
        TQTreeNode* target = nullptr;
        for (const TQTreeNodePtr& c : aNode.FChilds)
            if (c->FBoundary.Contains(e.Rect)) {
                target = c.get();
                break;
            }
        if (target)
            AppendEntry(*target, target->FItems, target->FAllItemsHasEqualBounds, e);
        else
            stay.push_back(e);
    }
    aNode.FItems = std::move(stay);
    // The parent's remaining entries changed, so its flag must be recomputed.
    aNode.FAllItemsHasEqualBounds = qnsUnknown;
}

void TQTree::Add(TQTreeItem anItem)
{
    // The rectangle is read once and stored with the entry; later lookups trust the stored copy.
    TQTreeEntry e{anItem, {}};
    FController->GetItemRect(anItem, e.Rect);
    TQTreeNode* node = Insert(e);
    ++FCount;
    FController->AllocItem(anItem);
    // A rebuild is considered only when the entry landed in the root, which is where items outside
    // the root's boundary end up.
    if (node == FRoot.get() && FAutoRebuild && NeedRebuild()) ReBuild();
}

bool TQTree::Remove(TQTreeItem anItem)
{
    if (!FRoot) return false;
    TDRect r;
    FController->GetItemRect(anItem, r);
    auto takeFrom = [&](TQTreeNode& aNode) {
        auto it = std::find_if(aNode.FItems.begin(), aNode.FItems.end(), [&](const TQTreeEntry& e) { return e.Item == anItem; });
        if (it == aNode.FItems.end()) return false;
        aNode.FItems.erase(it);
        // Removing an entry can make a mixed node uniform, so the flag is reset; a uniform node
        // stays uniform.
        if (aNode.FAllItemsHasEqualBounds == qnsNotEquals) aNode.FAllItemsHasEqualBounds = qnsUnknown;
        return true;
    };
    // The fast path follows the rectangle the controller reports now; if the item is not on that
    // path, the full walk below finds it.
    TQTreeNode* node = FindNodeContaintRect(r);
    bool found = node && takeFrom(*node);
    if (!found) {
        node = FindNodeWithItem(anItem);
        found = node && takeFrom(*node);
    }
    if (!found) return false;
    --FCount;
    // The controller is told only after the item was actually found and removed.
    FController->FreeItem(anItem);
    return true;
}

TDRect TQTree::RootItemsBounds() const
{
    TDRect r;
    if (FRoot)
        for (const TQTreeEntry& e : FRoot->FItems) r.Unite(e.Rect);
    return r;
}

void TQTree::FreeNodes(TQTreeNodePtr& aNode, bool aFreeItems)
{
    if (!aNode) return;
    std::vector<TQTreeNode*> nodes;
    // All nodes are collected first so that every controller callback runs while the tree is still
    // intact; dropping the root pointer then releases the nodes.
    Visit(nullptr, [&](TQTreeNode& n, void*) { nodes.push_back(&n); return qvrContinue; });
    if (aFreeItems)
        for (TQTreeNode* n : nodes)
            for (const TQTreeEntry& e : n->FItems) FController->FreeItem(e.Item);
    for (TQTreeNode* n : nodes) FController->FreeNode(*n);
    aNode.reset();
}

void TQTree::Clear()
{
    // Keeping the root items' bounds makes the next root large enough for items that lay outside
    // the old one.
    FInitRootRect.Unite(RootItemsBounds());
    FreeNodes(FRoot, true);
    FCount = 0;
}

void TQTree::Clear(const TDRect& aRootRect)
{
    FInitRootRect = aRootRect;
    FreeNodes(FRoot, true);
    FCount = 0;
}

bool TQTree::NeedRebuild() const
{
    // A rebuild requires more than twice the per-node limit in the root, mixed rectangles, and
    // root items that reach outside the root's boundary. For example, with a limit of 8, a root
    // holding 17 mixed entries that stick out qualifies.
    if (!FRoot || FRoot->ItemCount() <= 2 * FMaxItemsPerNode) return false;
    if (ComputeAllEqual(*FRoot)) return false;
    return !FRoot->FBoundary.Contains(RootItemsBounds());
}

void TQTree::ReBuild()
{
    if (!FRoot) return;
    TDRect r = RootItemsBounds();
    if (r.IsEmpty()) r = FRoot->FBoundary;
    r.Unite(FInitRootRect);
    // The new root is the union inflated by half its size; for example, a 100 by 40 union is
    // inflated by 50 and 20.
    r = r.Inflated(r.Width() / 2, r.Height() / 2);
    std::vector<TQTreeEntry> entries;
    entries.reserve(size_t(FCount));
    Visit(nullptr, [&](TQTreeNode& n, void*) {
        entries.insert(entries.end(), n.FItems.begin(), n.FItems.end());
        return qvrContinue;
    });
    // Items are not freed because the same entries are reinserted below.
    FreeNodes(FRoot, false);
    FRoot = NewNode(nullptr, r, 0);
    // Insert is used instead of Add, so the count, AllocItem and the rebuild check are not
    // repeated.
    for (const TQTreeEntry& e : entries) Insert(e);
}

bool TQTree::IsEmpty() const { return FCount == 0; }

void TQTree::GetTreeNodeListIntersectedWithRect(const TDRect& aRect, TQTreeNodeList& aList) const
{
    aList.clear();
    if (!FRoot) return;
    // Only the root can hold items outside its boundary, so it alone is returned.
    if (!FRoot->FBoundary.Intersects(aRect)) {
        aList.push_back(FRoot);
        return;
    }
    std::vector<TQTreeNodePtr> stack{FRoot};
    while (!stack.empty()) {
        TQTreeNodePtr n = std::move(stack.back());
        stack.pop_back();
        aList.push_back(n);
        if (!n->IsSplit()) continue;
        // Children are pushed in reverse so they pop in order 0 to 3, after their parent.
        for (int i = 3; i >= 0; --i)
            if (n->FChilds[size_t(i)]->FBoundary.Intersects(aRect)) stack.push_back(n->FChilds[size_t(i)]);
    }
}

TQTreeNode* TQTree::FindNodeContaintRect(const TDRect& aRect) const
{
    TQTreeNode* node = FRoot.get();
    while (node && node->IsSplit()) {
        TQTreeNode* next = nullptr;
        for (const TQTreeNodePtr& c : node->FChilds)
            if (c->FBoundary.Contains(aRect)) {
                next = c.get();
                break;
            }
        if (!next) break;
        node = next;
    }
    return node;
}

TQTreeNode* TQTree::FindNodeWithItem(TQTreeItem anItem) const
{
    TQTreeNode* found = nullptr;
    Visit(nullptr, [&](TQTreeNode& n, void*) {
        for (const TQTreeEntry& e : n.FItems)
            if (e.Item == anItem) {
                found = &n;
                return qvrStop;
            }
        return qvrContinue;
    });
    return found;
}

TQTreeNode* TQTree::FindNodeWithItemRect(const TDRect& aRect) const
{
    TQTreeNode* node = FRoot.get();
    while (node) {
        // Equal rectangles are checked at every level of the path, since an entry may sit above
        // the node its rectangle would reach in a deeper tree.
        for (const TQTreeEntry& e : node->FItems)
            if (e.Rect == aRect) return node;
        TQTreeNode* next = nullptr;
        if (node->IsSplit())
            for (const TQTreeNodePtr& c : node->FChilds)
                if (c->FBoundary.Contains(aRect)) {
                    next = c.get();
                    break;
                }
        node = next;
    }
    return nullptr;
}

bool TQTree::VisitNode(TQTreeNode& aNode, void* aData, const TQTreeVisitor& aVisitor)
{
    TQTreeVisitResult r = aVisitor(aNode, aData);
    // A false return carries qvrStop up through every recursive level.
    if (r == qvrStop) return false;
    if (r == qvrSkipChildren || !aNode.IsSplit()) return true;
    for (const TQTreeNodePtr& c : aNode.FChilds)
        if (!VisitNode(*c, aData, aVisitor)) return false;
    return true;
}

void TQTree::Visit(void* aData, const TQTreeVisitor& aVisitor) const
{
    if (FRoot) VisitNode(*FRoot, aData, aVisitor);
}

} // namespace Plankat
