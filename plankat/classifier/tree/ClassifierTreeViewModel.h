#pragma once
// The classifier shown as a tree: sections, subsections and classes, and under a class of several
// geometry-specific host styles one node per style. A node linked to a host map, layer or style
// reads and switches the visibility of that object in the active project view.
#include "plankat/classifier/Classifier.h"
#include "plankat/settings/UserPrefs.h"
#include "plankat/support/TreeViewModel.h"

#include <memory>
#include <string>

namespace Plankat {

class TZemisAPIHelper;
class TMetaClassViewNode;

// Image indices of the panel's tree images.
constexpr int cTreeImageVisible = 10;
constexpr int cTreeImageHidden = 11;

// The expanded flag of each class, per user and project, under "<class guid>\Раскрыт".
class TClassifierTreePrefs {
public:
    TUserPrefsPtr FPrefs; // none: defaults are read, nothing is written

    // The default without prefs or node.
    bool GetExpanded(const TMetaClassViewNode* aNode, bool aDefault) const;
    void SetExpanded(const TMetaClassViewNode* aNode, bool aValue) const;
    static std::string ExpandedKey(const TMetaClass& aClass);
};

// The node of one class. This base has no host view: it always reads visible and ignores writes.
class TMetaClassViewNode : public TTreeViewNode {
public:
    explicit TMetaClassViewNode(TMetaClassPtr aMetaClass) : FMetaClass(std::move(aMetaClass)) {}

    // The node family member for the class's host link (map, layer, style or none), with its view
    // looked up in the active project view; nullptr for an object that is not a class.
    static TTreeViewNodePtr CreateFromObject(const TZemisAPIHelper* aHelper, const TMetaClassPtr& aDataObject);

    TMetaClassPtr FMetaClass;

    // "caption [code]" (just the caption without a code); sections, subsections and classes without
    // a base are upper-cased.
    std::string Caption() const override;
    int ImageIndex() const override { return ReadVisible() ? cTreeImageVisible : cTreeImageHidden; }
    // Subclasses when there are any; otherwise the style classes when there are at least two.
    std::vector<TTreeDataObject> ChildObjects() const override;

    virtual bool ReadVisible() const { return true; }
    // Passes the flag to the host view; a host error fails the call.
    virtual void WriteVisible(bool aValue) {}
    void ToggleVisible() { WriteVisible(!ReadVisible()); }

    // The class's own link when it is a style link; else the link of its only style class; else none.
    TZemisLinkPtr StyleLink() const;
    bool IsStyleNode() const;
    // A style class shown under its class.
    bool IsSubStyleNode() const;
};

// A node whose visibility is that of one host view; no view reads hidden and ignores writes.
template <class TView> class TMetaClassViewHostNode : public TMetaClassViewNode {
public:
    TMetaClassViewHostNode(TMetaClassPtr aMetaClass, ZPtr<TView> aView)
        : TMetaClassViewNode(std::move(aMetaClass)), FView(std::move(aView))
    {
    }
    bool ReadVisible() const override { return FView && FView->Visible(); }
    void WriteVisible(bool aValue) override
    {
        if (FView)
            FView->SetVisible(aValue);
    }
    const ZPtr<TView>& View() const { return FView; }

private:
    ZPtr<TView> FView;
};
using TMetaClassViewMapNode = TMetaClassViewHostNode<IZemisMapView>;
using TMetaClassViewLayerNode = TMetaClassViewHostNode<IZemisLayerView>;
using TMetaClassViewStyleNode = TMetaClassViewHostNode<IZemisStyleView>;

// The panel's word filter: a class node is accepted when its caption matches, or, for a style shown
// under its class, when the class's caption matches.
class TClassiferWordFilter : public TTreeViewFilter {
public:
    TClassiferWordFilter();
    void Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept) override;
    const std::string& Text() const { return FWordFilter->Text(); }
    void SetText(const std::string& aText) { FWordFilter->SetText(aText); }

private:
    std::shared_ptr<TWordsTreeViewFilter> FWordFilter;
};

class TClassifierTreeViewModel : public TTreeViewModel {
public:
    explicit TClassifierTreeViewModel(const TZemisAPIHelper* anAPIHelper = nullptr) : FAPIHelper(anAPIHelper) {}

    const TZemisAPIHelper* FAPIHelper; // not owned
    std::shared_ptr<TClassifier> FClassifier;
    std::shared_ptr<TClassifierTreePrefs> FPrefs;

    // Rebuilds the whole tree from the classifier (empty without one) and sets each node's expanded
    // flag from the prefs (default: expanded when the class has subclasses).
    void Reload();

    TMetaClassViewNode* FindClassNode(const TMetaClass* aClass) const;

protected:
    TTreeViewNodePtr CreateNode(const TTreeDataObject& aDataObject) override;
};

} // namespace Plankat
