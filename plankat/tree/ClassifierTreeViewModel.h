#pragma once
// The classifier shown as a tree: sections, subsections and classes, and in the panel under a class
// of several geometry-specific host styles one node per style. A node linked to a host map, layer or
// style reads and switches the visibility of that object in the active project view.
#include "plankat/classifier/Classifier.h"
#include "plankat/settings/UserPrefs.h"
#include "plankat/support/TreeViewModel.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace Plankat {

class TZemisAPIHelper;
class TMetaClassViewNode;

// What a tree is for. The panel shows "caption [code]", sections upper-cased, and a node per style of
// a class of several styles; its nodes start expanded where a class has subclasses. The export
// wizard shows the caption (the name when there is none) of classes only, starts collapsed and lets
// the user tick nodes.
enum TClassifierTreeUse { ctuPanel, ctuExport };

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
    explicit TMetaClassViewNode(TMetaClassPtr aMetaClass, TClassifierTreeUse anUse = ctuPanel)
        : FMetaClass(std::move(aMetaClass)), FUse(anUse)
    {
    }

    // The node family member for the class's host link (map, layer, style or none), with its view
    // looked up in the active project view; nullptr for an object that is not a class.
    static TTreeViewNodePtr CreateFromObject(const TZemisAPIHelper* aHelper, const TMetaClassPtr& aDataObject,
                                             TClassifierTreeUse anUse = ctuPanel);

    TMetaClassPtr FMetaClass;
    TClassifierTreeUse FUse;

    // Panel: "caption [code]" (just the caption without a code); sections, subsections and classes
    // without a base are upper-cased. Export: the caption, or the name when the caption is empty.
    std::string Caption() const override;
    // What the word filter reads, the same in every use: the caption (the name when there is none)
    // and the code.
    std::string FilterText() const;
    int ImageIndex() const override { return ReadVisible() ? cTreeImageVisible : cTreeImageHidden; }
    // Subclasses when there are any; in the panel otherwise the style classes when there are at
    // least two.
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
    TMetaClassViewHostNode(TMetaClassPtr aMetaClass, ZPtr<TView> aView, TClassifierTreeUse anUse = ctuPanel)
        : TMetaClassViewNode(std::move(aMetaClass), anUse), FView(std::move(aView))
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

// The word filter of the panel's and the export wizard's trees (the module's TWordsFilter): no
// opinion while the text is empty; otherwise a class node is accepted when its filter text matches,
// or, for a style shown under its class, when the class's matches. Other nodes match by caption.
class TClassiferWordFilter : public TWordsTreeViewFilter {
protected:
    bool Matches(const TTreeViewNode& aNode) const override;
};

class TClassifierTreeViewModel : public TTreeViewModel {
public:
    // The panel's tree draws the nodes the filter accepts bold; the export wizard's does not.
    explicit TClassifierTreeViewModel(const TZemisAPIHelper* anAPIHelper = nullptr, TClassifierTreeUse anUse = ctuPanel);

    const TZemisAPIHelper* FAPIHelper; // not owned
    std::shared_ptr<const TClassifier> FClassifier;
    std::shared_ptr<TClassifierTreePrefs> FPrefs;

    TClassifierTreeUse Use() const { return FUse; }

    // Rebuilds the whole tree from the classifier (empty without one) and sets each node's expanded
    // flag from the prefs (default in the panel: expanded when the class has subclasses; in the
    // export wizard: collapsed). Every node starts unticked.
    void Reload();

    TMetaClassViewNode* FindClassNode(const TMetaClass* aClass) const;
    // Switches a class node's object in the map view on or off and redraws the node; a host error
    // raises. Other nodes are left alone.
    void ToggleVisible(TTreeViewNode& aNode);

    // Drawn bold: while a filter is typed, what the filter's bold rule says; otherwise sections and
    // subsections.
    bool IsBold(const TTreeViewNode& aNode, bool aFiltering) const;

    // Ticks. A node with children is ticked when all its children are, unticked when none is, and
    // partly ticked otherwise; ticking or unticking it does the same to every node below it, shown
    // or not. Changed shown nodes are reported to the control.
    void SetChecked(TTreeViewNode& aNode, bool aChecked);
    void SetAllChecked(bool aChecked);
    bool AnyChecked() const;
    // The classes of the nodes ticked or partly ticked.
    std::unordered_set<const TMetaClass*> CheckedClasses() const;

protected:
    TTreeViewNodePtr CreateNode(const TTreeDataObject& aDataObject) override;

private:
    void SetCheckedBelow(TTreeViewNode& aNode, TNodeCheckState aState);
    void SetCheckState(TTreeViewNode& aNode, TNodeCheckState aState);

    TClassifierTreeUse FUse;
};

} // namespace Plankat
