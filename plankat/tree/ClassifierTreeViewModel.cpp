/*
 * Shows a classifier's classes as tree nodes. Reload feeds in the section classes, and CreateNode
 * turns each data object into a node whose type follows the class's host link. Nodes supply
 * caption, filter text and children. Expanded flags come from optional user prefs keyed by class
 * id. Tick states are pushed down to every descendant and then recomputed for each ancestor.
 */
#include "plankat/tree/ClassifierTreeViewModel.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
// Erases the class type for storage as tree data; CreateNode casts it back.
TTreeDataObject AsDataObject(const TMetaClassPtr& aClass) { return std::static_pointer_cast<void>(aClass); }

// Null for a node that is not a class node, so callers can fall back to default handling.
const TMetaClassViewNode* AsClassNode(const TTreeViewNode* aNode) { return dynamic_cast<const TMetaClassViewNode*>(aNode); }
} // namespace

// ---- prefs ----

std::string TClassifierTreePrefs::ExpandedKey(const TMetaClass& aClass) { return aClass.FId + "\\Раскрыт"; }

bool TClassifierTreePrefs::GetExpanded(const TMetaClassViewNode* aNode, bool aDefault) const
{
    // Reload passes null for non-class nodes, which then get aDefault.
    if (!FPrefs || !aNode)
        return aDefault;
    return FPrefs->GetBool(ExpandedKey(*aNode->FMetaClass), aDefault);
}

void TClassifierTreePrefs::SetExpanded(const TMetaClassViewNode* aNode, bool aValue) const
{
    if (FPrefs && aNode)
        FPrefs->PutBool(ExpandedKey(*aNode->FMetaClass), aValue);
}

// ---- nodes ----

TTreeViewNodePtr TMetaClassViewNode::CreateFromObject(const TZemisAPIHelper* aHelper, const TMetaClassPtr& aDataObject,
                                                      TClassifierTreeUse anUse)
{
    if (!aDataObject)
        return nullptr;
    const TZemisLinkPtr& link = aDataObject->FZemisLink;
    // The project view is fetched only for a linked helper and a non-null link; otherwise a host
    // node gets no view and reads hidden.
    ZPtr<IZemisProjectView> view = aHelper && aHelper->Linked() && link && !IsNull(link)
                                       ? aHelper->App()->ActiveProjectView()
                                       : nullptr;
    // A missing link counts as zotNull and gives a plain node that always reads visible. A view
    // lookup that finds nothing also leaves the host node without a view.
    switch (link ? link->FObjectType : zotNull) {
    case zotMap:
        return std::make_shared<TMetaClassViewMapNode>(aDataObject, view ? view->FindMapView(link->FId) : nullptr, anUse);
    case zotLayer:
        return std::make_shared<TMetaClassViewLayerNode>(aDataObject, view ? view->FindLayerView(link->FId) : nullptr, anUse);
    case zotStyle:
        return std::make_shared<TMetaClassViewStyleNode>(aDataObject, view ? view->FindStyleView(link->FId) : nullptr, anUse);
    default:
        return std::make_shared<TMetaClassViewNode>(aDataObject, anUse);
    }
}

std::string TMetaClassViewNode::Caption() const
{
    const TMetaClass& c = *FMetaClass;
    // Export captions are never upper-cased and never carry a code. In the panel the caption is
    // used even when empty, with no fallback to the name.
    if (FUse == ctuExport)
        return c.FCaption.empty() ? c.FName : c.FCaption;
    std::string caption = c.FCode.empty() ? c.FCaption : Format("%s [%s]", {c.FCaption, c.FCode});
    // For example, caption "Roads" with code "12" becomes "ROADS [12]" at level 2, but stays
    // "Roads [12]" deeper down under a base.
    if (c.Level() <= 2 || !c.Base())
        caption = AnsiUpperCase(caption);
    return caption;
}

std::vector<TTreeDataObject> TMetaClassViewNode::ChildObjects() const
{
    std::vector<TTreeDataObject> r;
    const TMetaClass& c = *FMetaClass;
    // Subclasses take precedence: a class with subclasses never lists its style classes. A single
    // style class gets no node of its own; StyleLink reaches it instead.
    if (!c.FSubClasses.Empty()) {
        for (const auto& sub : c.FSubClasses)
            r.push_back(AsDataObject(sub));
    } else if (FUse == ctuPanel && c.FStyleClasses.Count() >= 2) {
        for (const auto& style : c.FStyleClasses)
            r.push_back(AsDataObject(style));
    }
    return r;
}

std::string TMetaClassViewNode::FilterText() const
{
    const TMetaClass& c = *FMetaClass;
    const std::string& caption = c.FCaption.empty() ? c.FName : c.FCaption;
    return c.FCode.empty() ? caption : Format("%s [%s]", {caption, c.FCode});
}

TZemisLinkPtr TMetaClassViewNode::StyleLink() const
{
    if (IsStyleNode())
        return FMetaClass->FZemisLink;
    // A class with two or more style classes yields no link, since each of them is its own node.
    if (FMetaClass->FStyleClasses.Count() == 1)
        return FMetaClass->FStyleClasses[0]->FZemisLink;
    return nullptr;
}

bool TMetaClassViewNode::IsStyleNode() const
{
    return FMetaClass->FZemisLink && FMetaClass->FZemisLink->FObjectType == zotStyle;
}

bool TMetaClassViewNode::IsSubStyleNode() const
{
    const TMetaClass* base = FMetaClass->Base();
    // True for a style-linked class whose base has style classes, i.e. a style node shown under
    // its class.
    return base && IsStyleNode() && !base->FStyleClasses.Empty();
}

// ---- word filter ----

bool TClassiferWordFilter::Matches(const TTreeViewNode& aNode) const
{
    const TMetaClassViewNode* node = AsClassNode(&aNode);
    if (!node)
        return TWordsTreeViewFilter::Matches(aNode);
    // A sub-style node is also accepted when its parent is, which this checks by calling Matches
    // on the parent.
    return Words().Matches(node->FilterText()) || (node->IsSubStyleNode() && aNode.FParent && Matches(*aNode.FParent));
}

// ---- model ----

TClassifierTreeViewModel::TClassifierTreeViewModel(const TZemisAPIHelper* anAPIHelper, TClassifierTreeUse anUse)
    : TTreeViewModel(anUse == ctuPanel ? tvoBoldAccepted | tvoExpandAccepted : TXTreeViewModelOptions(tvoExpandAccepted)),
      FAPIHelper(anAPIHelper), FUse(anUse)
{
}

TTreeViewNodePtr TClassifierTreeViewModel::CreateNode(const TTreeDataObject& aDataObject)
{
    // Every data object of this model is a class.
    return TMetaClassViewNode::CreateFromObject(FAPIHelper, std::static_pointer_cast<TMetaClass>(aDataObject), FUse);
}

void TClassifierTreeViewModel::Reload()
{
    // EndUpdate runs on both the normal and the exception path, so a failed rebuild does not leave
    // the model in update mode.
    BeginUpdate();
    try {
        Clear();
        if (FClassifier) {
            for (const auto& section : FClassifier->FClassses.FClassses)
                AddDataObject(AsDataObject(section));
            // Runs after all nodes exist. The default is expanded only in the panel and only for
            // class nodes with subclasses; prefs, when present, override it.
            VisitNodes([this](TTreeViewNode& aNode) {
                const TMetaClassViewNode* node = AsClassNode(&aNode);
                bool byDefault = FUse == ctuPanel && node && !node->FMetaClass->FSubClasses.Empty();
                aNode.FExpanded = FPrefs ? FPrefs->GetExpanded(node, byDefault) : byDefault;
            });
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TMetaClassViewNode* TClassifierTreeViewModel::FindClassNode(const TMetaClass* aClass) const
{
    // Null when the class has no node or its node is not a class node.
    return dynamic_cast<TMetaClassViewNode*>(FindNodeViewFromObject(aClass));
}

void TClassifierTreeViewModel::ToggleVisible(TTreeViewNode& aNode)
{
    auto* node = dynamic_cast<TMetaClassViewNode*>(&aNode);
    if (!node)
        return;
    // If the host raises here, NodeChanged is skipped. Otherwise the redraw lets the image index
    // follow the new state.
    node->ToggleVisible();
    NodeChanged(*node);
}

bool TClassifierTreeViewModel::IsBold(const TTreeViewNode& aNode, bool aFiltering) const
{
    if (aFiltering)
        return IsBoldByFilter(aNode);
    const TMetaClassViewNode* node = AsClassNode(&aNode);
    // Without a filter, class nodes at levels 1 and 2 are bold.
    return node && node->FMetaClass->Level() <= 2;
}

// ---- ticks ----

void TClassifierTreeViewModel::SetCheckState(TTreeViewNode& aNode, TNodeCheckState aState)
{
    // Equal states are skipped, so NodeChanged fires only on a real change.
    if (aNode.FCheckState == aState)
        return;
    aNode.FCheckState = aState;
    NodeChanged(aNode);
}

void TClassifierTreeViewModel::SetCheckedBelow(TTreeViewNode& aNode, TNodeCheckState aState)
{
    SetCheckState(aNode, aState);
    // Recurses over all children, so nodes under collapsed parents change too.
    for (auto& child : aNode.FChilds)
        SetCheckedBelow(*child, aState);
}

void TClassifierTreeViewModel::SetChecked(TTreeViewNode& aNode, bool aChecked)
{
    SetCheckedBelow(aNode, aChecked ? ncsChecked : ncsUnchecked);
    // Ancestors are recomputed from nearest to root. E.g. children Checked and Unchecked make the
    // parent Indeterminate, and an Indeterminate child makes its parent Indeterminate too.
    for (TTreeViewNode* parent = aNode.FParent; parent; parent = parent->FParent) {
        bool all = true, none = true;
        for (auto& child : parent->FChilds) {
            all = all && child->FCheckState == ncsChecked;
            none = none && child->FCheckState == ncsUnchecked;
        }
        SetCheckState(*parent, all ? ncsChecked : none ? ncsUnchecked : ncsIndeterminate);
    }
}

void TClassifierTreeViewModel::SetAllChecked(bool aChecked)
{
    // Every root and everything below it get the same state, so no ancestor needs recomputing.
    for (auto& root : Items())
        SetCheckedBelow(*root, aChecked ? ncsChecked : ncsUnchecked);
}

bool TClassifierTreeViewModel::AnyChecked() const
{
    // While ticks change only through these methods, a root is unticked only when every node below
    // it is, so checking the roots is enough.
    for (auto& root : Items())
        if (root->FCheckState != ncsUnchecked)
            return true;
    return false;
}

std::unordered_set<const TMetaClass*> TClassifierTreeViewModel::CheckedClasses() const
{
    std::unordered_set<const TMetaClass*> classes;
    VisitNodes([&classes](TTreeViewNode& aNode) {
        // Partly ticked nodes count, so a class with only some ticked descendants is included.
        if (const TMetaClassViewNode* node = AsClassNode(&aNode); node && aNode.FCheckState != ncsUnchecked)
            classes.insert(node->FMetaClass.get());
    });
    return classes;
}

} // namespace Plankat
