/*
 * Builds a tree of view nodes from data objects through the subclass's CreateNode and keeps an
 * index from data object to node. On each outermost EndUpdate it asks the filter for every node's
 * state, works out which nodes pass, and rebuilds the per-level lists of shown nodes that the
 * control reads. A filter reports a change through FOnChange. The model or a group filter sets
 * that callback to a lambda that captures this, so each owner clears it when it lets the filter
 * go. TWordsFilter does the word matching behind caption filters.
 */
#include "plankat/support/TreeViewModel.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace Plankat {

// ---- filters ----

TGroupTreeViewFilter::~TGroupTreeViewFilter()
{
    // Each member's callback captures this group, so it must not outlive the group while the
    // filter itself may still be held elsewhere.
    for (auto& f : FFilters)
        f->FOnChange = nullptr;
}

void TGroupTreeViewFilter::Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept)
{
    // With no members, or only members without an opinion, the result stays ftsUnknown.
    anAccept = ftsUnknown;
    for (auto& f : FFilters) {
        TFilterThreeState one = ftsUnknown;
        f->Accept(aNode, one);
        // An accept is kept even if a later filter has no opinion. For example, [unknown, accept,
        // unknown] gives ftsAccept, while [accept, refuse] gives ftsNotAccept.
        if (one == ftsAccept)
            anAccept = ftsAccept;
        else if (one == ftsNotAccept) {
            anAccept = ftsNotAccept;
            return;
        }
    }
}

void TGroupTreeViewFilter::RegisterFilter(TTreeViewFilterPtr aFilter)
{
    // This replaces any earlier callback of the filter, so from now on it notifies only this
    // group.
    aFilter->FOnChange = [this] { Changed(); };
    FFilters.push_back(std::move(aFilter));
    Changed();
}

void TGroupTreeViewFilter::UnregisterFilter(const TTreeViewFilterPtr& aFilter)
{
    auto it = std::find(FFilters.begin(), FFilters.end(), aFilter);
    // A filter that is not registered is ignored, and no change is reported for it.
    if (it == FFilters.end())
        return;
    (*it)->FOnChange = nullptr;
    FFilters.erase(it);
    Changed();
}

std::string TWordsFilter::UpperCase(const std::string& aText) const
{
    // wcLatinOnly upper-cases only Latin letters, so Cyrillic words must match their case exactly.
    return FCaseRule == wcLatinOnly ? UpperCaseLatin(aText) : AnsiUpperCase(aText);
}

bool TWordsFilter::SetText(const std::string& aText)
{
    // Comparing the trimmed text means a change in surrounding white space alone is no change: "
    // ab " after "ab" returns false and keeps the words.
    std::string text = Trim(aText);
    if (text == FText)
        return false;
    FText = text;
    FWords.clear();
    std::string word;
    for (char c : FText) {
        // Splitting is per byte, at any byte up to space. UTF-8 multi-byte sequences use bytes of
        // 0x80 and above, so they are never split. "foo  bar" gives "FOO", "BAR".
        if (static_cast<unsigned char>(c) <= 32) {
            if (!word.empty())
                FWords.push_back(UpperCase(word));
            word.clear();
        } else
            word += c;
    }
    if (!word.empty())
        FWords.push_back(UpperCase(word));
    return true;
}

bool TWordsFilter::Matches(const std::string& aText) const
{
    // An empty filter text gives no words and matches everything.
    if (FWords.empty())
        return true;
    const std::string text = UpperCase(aText);
    // A hit counts only at the start of the text or after a code point that is not a letter or
    // digit.
    auto atWordStart = [&text](size_t aPos) {
        if (aPos == 0)
            return true;
        int32_t i = int32_t(aPos);
        UChar32 c;
        // This steps back one whole code point from aPos. A malformed sequence yields a negative
        // c, which counts as a word start.
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
        return c < 0 || !u_isalnum(c);
    };
    for (const std::string& word : FWords) {
        bool found = false;
        // The search goes on after a hit inside a word. For the word "BAR", "FOOBAR" fails, but
        // "FOOBAR BAR" and "FOO-BAR" match.
        for (size_t pos = text.find(word); pos != std::string::npos && !found; pos = text.find(word, pos + 1))
            found = atWordStart(pos);
        if (!found)
            return false;
    }
    return true;
}

void TWordsTreeViewFilter::Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept)
{
    // An empty text leaves every node ftsUnknown, so every leaf passes.
    if (FWordsFilter.Text().empty())
        anAccept = ftsUnknown;
    else
        anAccept = Matches(aNode) ? ftsAccept : ftsNotAccept;
}

void TWordsTreeViewFilter::SetText(const std::string& aText)
{
    // Refiltering runs only when the words actually changed.
    if (FWordsFilter.SetText(aText))
        Changed();
}

// ---- model ----

TTreeViewModel::TTreeViewModel(TXTreeViewModelOptions anOptions) : FOptions(anOptions) {}

TTreeViewModel::~TTreeViewModel()
{
    // The callback captures this model, so it is cleared to keep the filter from calling a
    // destroyed model.
    if (FFilter)
        FFilter->FOnChange = nullptr;
}

void TTreeViewModel::SetControl(ITreeViewControl* aControl) { FTreeViewControl = aControl; }

void TTreeViewModel::SetFilter(TTreeViewFilterPtr aFilter)
{
    // The previous filter stops refreshing this model. It may still be shared elsewhere.
    if (FFilter)
        FFilter->FOnChange = nullptr;
    FFilter = std::move(aFilter);
    if (FFilter)
        FFilter->FOnChange = [this] { Refresh(); };
    // This refilters at once, also when the filter is removed (nullptr), which leaves every leaf
    // shown.
    Refresh();
}

void TTreeViewModel::BeginUpdate()
{
    // Updates nest, and the control hears only about the outermost one.
    if (FUpdateCount++ == 0 && FTreeViewControl)
        FTreeViewControl->BeginUpdate();
}

void TTreeViewModel::EndUpdate()
{
    // An unmatched EndUpdate throws before the count can go negative.
    if (FUpdateCount <= 0)
        throw Exception("Ошибка: несоответствие инструкций BeginUpdate и EndUpdate");
    if (--FUpdateCount > 0)
        return;
    // Only the outermost EndUpdate recomputes the filter states and then the shown lists. The
    // order matters, because RebuildShown reads FFiltered.
    ApplyFilter();
    RebuildShown();
    if (FTreeViewControl)
        FTreeViewControl->EndUpdate();
}

namespace {
// Closes an update also when the work inside fails.
struct TUpdateScope {
    explicit TUpdateScope(TTreeViewModel& aModel) : Model(aModel) { Model.BeginUpdate(); }
    // EndUpdate runs even when the scope is left by an exception, so the control's update is
    // always closed.
    ~TUpdateScope() { Model.EndUpdate(); }
    TTreeViewModel& Model;
};
} // namespace

TTreeViewNodePtr TTreeViewModel::BuildNode(const TTreeDataObject& aDataObject, TTreeViewNode* aParent)
{
    // A nullptr from CreateNode drops the object together with its whole subtree.
    TTreeViewNodePtr node = CreateNode(aDataObject);
    if (!node)
        return nullptr;
    node->FParent = aParent;
    node->FDataObject = aDataObject;
    // The index is keyed by the data object's address. Adding the same object again points it at
    // the newest node.
    FObjectNodes[aDataObject.get()] = node.get();
    // Children come from the node's own ChildObjects, and null child objects are skipped.
    for (const TTreeDataObject& child : node->ChildObjects())
        if (child)
            if (TTreeViewNodePtr c = BuildNode(child, node.get()))
                node->FChilds.push_back(std::move(c));
    return node;
}

TTreeViewNode* TTreeViewModel::AddDataObject(const TTreeDataObject& aDataObject, const TTreeDataObject& aParentObject)
{
    if (!aDataObject)
        throw Exception("Не задан объект. Функция TTreeViewModel.AddViewNode");
    // The parent is looked up before the update opens, so a failed lookup leaves the control
    // untouched.
    TTreeViewNode* parent = nullptr;
    if (aParentObject) {
        parent = FindNodeViewFromObject(aParentObject.get());
        if (!parent)
            throw Exception("Внутренняя ошибка. Не найдено представление объекта.");
    }
    // The update is open during the build, so on close the new subtree is filtered and shown, even
    // when no node was made.
    TUpdateScope update(*this);
    TTreeViewNodePtr node = BuildNode(aDataObject, parent);
    if (!node)
        return nullptr;
    (parent ? parent->FChilds : FItems).push_back(node);
    return node.get();
}

void TTreeViewModel::Clear()
{
    // Everything is cleared inside an update so that the control rereads the now empty tree. Nodes
    // are freed with FItems unless they are held elsewhere.
    TUpdateScope update(*this);
    FObjectNodes.clear();
    FShownItems.clear();
    FItems.clear();
}

void TTreeViewModel::Refresh()
{
    // An empty update scope: its EndUpdate does the refiltering.
    TUpdateScope update(*this);
}

bool TTreeViewModel::FilterPass(TTreeViewNode& aNode)
{
    bool anyChild = false;
    // The recursive call comes first, so every child is evaluated and no short-circuit skips the
    // rest.
    for (auto& c : aNode.FChilds)
        anyChild = FilterPass(*c) || anyChild;
    switch (aNode.FFilterState) {
    case ftsAccept:
        aNode.FFiltered = true;
        break;
    case ftsNotAccept:
        aNode.FFiltered = false;
        break;
    // With no opinion, a leaf passes and an inner node passes only through a child. A refused node
    // also passes if any child passes. For example, an unknown parent with an accepted child and a
    // refused child gives false || true, so the parent is shown.
    default:
        aNode.FFiltered = aNode.FChilds.empty();
        break;
    }
    aNode.FFiltered = aNode.FFiltered || anyChild;
    return aNode.FFiltered;
}

void TTreeViewModel::ApplyFilter()
{
    VisitNodes([this](TTreeViewNode& aNode) {
        // States are reset first, so a removed filter or a filter without an opinion leaves
        // ftsUnknown.
        aNode.FFilterState = ftsUnknown;
        if (FFilter)
            FFilter->Accept(aNode, aNode.FFilterState);
    });
    for (auto& root : FItems)
        FilterPass(*root);
    // The parents of accepted nodes are expanded. Filtering never collapses a node.
    if (FOptions & tvoExpandAccepted)
        VisitNodes([](TTreeViewNode& aNode) {
            if (aNode.FFiltered && aNode.FFilterState == ftsAccept)
                for (TTreeViewNode* p = aNode.FParent; p; p = p->FParent)
                    p->FExpanded = true;
        });
}

void TTreeViewModel::RebuildShown()
{
    // Each sibling list gets indices 0, 1, … for its filtered nodes and -1 for the others.
    auto collect = [](const std::vector<TTreeViewNodePtr>& aNodes, std::vector<TTreeViewNode*>& aShown) {
        aShown.clear();
        for (auto& n : aNodes) {
            n->FShownIndex = -1;
            if (n->FFiltered) {
                n->FShownIndex = int(aShown.size());
                aShown.push_back(n.get());
            }
        }
    };
    collect(FItems, FShownItems);
    // Parents come before children. A hidden parent's children are reset to -1 after being
    // collected, so Shown() also requires every ancestor to be shown.
    VisitNodes([&collect](TTreeViewNode& aNode) {
        collect(aNode.FChilds, aNode.FShownChilds);
        if (!aNode.Shown())
            for (auto& c : aNode.FChilds)
                c->FShownIndex = -1;
    });
}

void TTreeViewModel::VisitNodes(const std::function<void(TTreeViewNode&)>& aVisitor) const
{
    // Preorder recursion through a std::function that refers to itself.
    std::function<void(TTreeViewNode&)> visit = [&](TTreeViewNode& aNode) {
        aVisitor(aNode);
        for (auto& c : aNode.FChilds)
            visit(*c);
    };
    for (auto& root : FItems)
        visit(*root);
}

TTreeViewNode* TTreeViewModel::FindNodeViewFromObject(const void* aDataObject) const
{
    auto it = FObjectNodes.find(aDataObject);
    return it == FObjectNodes.end() ? nullptr : it->second;
}

TTreeViewNode& TTreeViewModel::GetNodeViewFromObject(const void* aDataObject) const
{
    TTreeViewNode* node = FindNodeViewFromObject(aDataObject);
    // GetNodeViewFromObject throws where FindNodeViewFromObject would return nullptr.
    if (!node)
        throw Exception("TTreeViewModel.GetNodeViewFromObject object not found");
    return *node;
}

bool TTreeViewModel::IsBoldByFilter(const TTreeViewNode& aNode) const
{
    // Both the bold option and an explicit accept are required. Nodes shown only through their
    // children are not bold.
    return (FOptions & tvoBoldAccepted) && aNode.FFilterState == ftsAccept;
}

// This only records the state. It neither refilters nor notifies the control.
void TTreeViewModel::SetExpanded(TTreeViewNode& aNode, bool aValue) { aNode.FExpanded = aValue; }

void TTreeViewModel::NodeChanged(TTreeViewNode& aNode)
{
    // The node's own callback runs even for a hidden node, while the control hears only about
    // shown ones.
    if (aNode.FOnChange)
        aNode.FOnChange(aNode);
    if (FTreeViewControl && aNode.Shown())
        FTreeViewControl->NodeChanged(aNode);
}

void TTreeViewModel::ScrollToNode(TTreeViewNode& aNode)
{
    // Hidden nodes have no row in the control, so the call is dropped.
    if (FTreeViewControl && aNode.Shown())
        FTreeViewControl->ScrollToNode(aNode);
}

void TTreeViewModel::SetSelected(TTreeViewNode& aNode)
{
    if (FTreeViewControl && aNode.Shown())
        FTreeViewControl->SetSelected(aNode);
}

} // namespace Plankat
