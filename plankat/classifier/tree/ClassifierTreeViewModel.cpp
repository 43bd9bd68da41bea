/*
 * Shows the classifier as a tree model. Reload adds each top-level section as a type-erased data
 * object, and CreateNode turns each one back into a class node. Each node's expanded flag comes
 * from per-class prefs. The kind of a class's host link decides whether its node reads visibility
 * from a project view.
 */
#include "plankat/classifier/tree/ClassifierTreeViewModel.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
// Shared as a void pointer; CreateNode casts it back, which relies on every data object being a
// class.
TTreeDataObject AsDataObject(const TMetaClassPtr& aClass) { return std::static_pointer_cast<void>(aClass); }

const TMetaClassViewNode* AsClassNode(const TTreeViewNode* aNode) { return dynamic_cast<const TMetaClassViewNode*>(aNode); }
} // namespace

// ---- prefs ----

std::string TClassifierTreePrefs::ExpandedKey(const TMetaClass& aClass) { return aClass.FId + "\\Раскрыт"; }

bool TClassifierTreePrefs::GetExpanded(const TMetaClassViewNode* aNode, bool aDefault) const
{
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

TTreeViewNodePtr TMetaClassViewNode::CreateFromObject(const TZemisAPIHelper* aHelper, const TMetaClassPtr& aDataObject)
{
    if (!aDataObject)
        return nullptr;
    const TZemisLinkPtr& link = aDataObject->FZemisLink;
    // The project view is fetched only for a non-null link on a linked helper; otherwise host
    // nodes get no view and read hidden.
    ZPtr<IZemisProjectView> view = aHelper && aHelper->Linked() && link && !IsNull(link)
                                       ? aHelper->App()->ActiveProjectView()
                                       : nullptr;
    // The switch uses the kind even when IsNull rejects the link, so such a map, layer or style
    // class still gets a host node, just without a view. Reference-book, semantic-table and absent
    // links give the base node, which always reads visible.
    switch (link ? link->FObjectType : zotNull) {
    case zotMap:
        return std::make_shared<TMetaClassViewMapNode>(aDataObject, view ? view->FindMapView(link->FId) : nullptr);
    case zotLayer:
        return std::make_shared<TMetaClassViewLayerNode>(aDataObject, view ? view->FindLayerView(link->FId) : nullptr);
    case zotStyle:
        return std::make_shared<TMetaClassViewStyleNode>(aDataObject, view ? view->FindStyleView(link->FId) : nullptr);
    default:
        return std::make_shared<TMetaClassViewNode>(aDataObject);
    }
}

std::string TMetaClassViewNode::Caption() const
{
    const TMetaClass& c = *FMetaClass;
    std::string caption = c.FCode.empty() ? c.FCaption : Format("%s [%s]", {c.FCaption, c.FCode});
    // Example: caption "Roads" with code "R1" gives "Roads [R1]", upper-cased to "ROADS [R1]" at
    // level 1 or 2 or for a class without a base.
    if (c.Level() <= 2 || !c.Base())
        caption = AnsiUpperCase(caption);
    return caption;
}

std::vector<TTreeDataObject> TMetaClassViewNode::ChildObjects() const
{
    std::vector<TTreeDataObject> r;
    const TMetaClass& c = *FMetaClass;
    if (!c.FSubClasses.Empty()) {
        for (const auto& sub : c.FSubClasses)
            r.push_back(AsDataObject(sub));
    } else if (c.FStyleClasses.Count() >= 2) {
        for (const auto& style : c.FStyleClasses)
            r.push_back(AsDataObject(style));
    }
    return r;
}

TZemisLinkPtr TMetaClassViewNode::StyleLink() const
{
    if (IsStyleNode())
        return FMetaClass->FZemisLink;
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
    return base && IsStyleNode() && !base->FStyleClasses.Empty();
}

// ---- word filter ----

TClassiferWordFilter::TClassiferWordFilter() : FWordFilter(std::make_shared<TWordsTreeViewFilter>())
{
    // Changes of the inner words filter are re-raised as this filter's changes.
    FWordFilter->FOnChange = [this] { Changed(); };
}

void TClassiferWordFilter::Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept)
{
    FWordFilter->Accept(aNode, anAccept);
    const TMetaClassViewNode* node = AsClassNode(&aNode);
    if (anAccept == ftsAccept || !node)
        return;
    if (node->IsSubStyleNode() && aNode.FParent) {
        // The style node's own rejection is reset to unknown, and the verdict is taken by testing
        // its parent class node.
        anAccept = ftsUnknown;
        FWordFilter->Accept(*aNode.FParent, anAccept);
    }
}

// ---- model ----

TTreeViewNodePtr TClassifierTreeViewModel::CreateNode(const TTreeDataObject& aDataObject)
{
    // Every data object of this model is a class.
    return TMetaClassViewNode::CreateFromObject(FAPIHelper, std::static_pointer_cast<TMetaClass>(aDataObject));
}

void TClassifierTreeViewModel::Reload()
{
    BeginUpdate();
    // EndUpdate runs on both the normal and the exception path, so every BeginUpdate is matched.
    try {
        Clear();
        if (FClassifier) {
            for (const auto& section : FClassifier->FClassses.FClassses)
                AddDataObject(AsDataObject(section));
            VisitNodes([this](TTreeViewNode& aNode) {
                const TMetaClassViewNode* node = AsClassNode(&aNode);
                // Non-class nodes default to collapsed, and GetExpanded returns that default for a
                // null node.
                bool byDefault = node && !node->FMetaClass->FSubClasses.Empty();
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
    return dynamic_cast<TMetaClassViewNode*>(FindNodeViewFromObject(aClass));
}

} // namespace Plankat
