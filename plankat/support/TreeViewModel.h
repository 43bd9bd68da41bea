#pragma once
// A toolkit-free tree of view nodes over data objects, with filters, for a tree control to show.
// The model decides which nodes are shown, expanded and drawn bold; a control (ITreeViewControl)
// only reads that and reports the user's expand and collapse back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plankat {

enum TFilterThreeState : uint8_t { ftsAccept = 0, ftsNotAccept = 1, ftsUnknown = 2 };
enum TNodeCheckState : uint8_t { ncsUnchecked, ncsChecked, ncsIndeterminate };
enum TXTreeViewModelOption : unsigned { tvoBoldAccepted = 1, tvoExpandAccepted = 2 };
using TXTreeViewModelOptions = unsigned;

class TTreeViewNode;
class TTreeViewModel;
using TTreeViewNodePtr = std::shared_ptr<TTreeViewNode>;
// The object a node shows; the model that made the node knows its real type.
using TTreeDataObject = std::shared_ptr<void>;

class TTreeViewNode {
public:
    virtual ~TTreeViewNode() = default;

    TTreeViewNode* FParent = nullptr; // not owned
    TFilterThreeState FFilterState = ftsUnknown;
    bool FFiltered = true; // passes the filter and is shown
    bool FExpanded = false;
    std::vector<TTreeViewNodePtr> FChilds;
    TTreeDataObject FDataObject;
    TNodeCheckState FCheckState = ncsUnchecked;
    std::function<void(TTreeViewNode&)> FOnChange;

    // Shown children in order and this node's row among its shown siblings; kept by the model.
    std::vector<TTreeViewNode*> FShownChilds;
    int FShownIndex = -1;

    virtual std::string Caption() const { return {}; }
    virtual int ImageIndex() const { return -1; }
    // The data objects of the children, in order (none by default).
    virtual std::vector<TTreeDataObject> ChildObjects() const { return {}; }

    bool Shown() const { return FShownIndex >= 0; }
};

// Decides the filter state of a node. A change of the filter's criteria calls FOnChange.
class TTreeViewFilter {
public:
    virtual ~TTreeViewFilter() = default;
    // anAccept starts as ftsUnknown; a filter that has no opinion leaves it.
    virtual void Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept) = 0;

    std::function<void()> FOnChange;

protected:
    void Changed()
    {
        if (FOnChange)
            FOnChange();
    }
};
using TTreeViewFilterPtr = std::shared_ptr<TTreeViewFilter>;

// Registered filters asked in order: an accept is kept and the next filter asked; a refusal ends it.
class TGroupTreeViewFilter : public TTreeViewFilter {
public:
    ~TGroupTreeViewFilter() override;
    void Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept) override;
    void RegisterFilter(TTreeViewFilterPtr aFilter);
    void UnregisterFilter(const TTreeViewFilterPtr& aFilter);

private:
    std::vector<TTreeViewFilterPtr> FFilters;
};

// The one word filter of the module's lists and trees: a filter text split into upper-cased words;
// a text matches when every word starts a word of it.
class TWordsFilter {
public:
    // How letters compare: every letter without regard to case, or only Latin letters (others exactly).
    enum TCaseRule : uint8_t { wcAnyLetter, wcLatinOnly };
    explicit TWordsFilter(TCaseRule aCaseRule = wcAnyLetter) : FCaseRule(aCaseRule) {}

    const std::string& Text() const { return FText; }
    const std::vector<std::string>& Words() const { return FWords; }
    // Stores the trimmed text and its words; false (nothing changed) when it equals the stored text.
    bool SetText(const std::string& aText);
    // Every word occurs in the upper-cased text at its start or right after a character that is not
    // a letter or digit. With no words every text matches.
    bool Matches(const std::string& aText) const;

private:
    std::string UpperCase(const std::string& aText) const;

    TCaseRule FCaseRule;
    std::string FText;
    std::vector<std::string> FWords;
};

// Accepts nodes that match the words (by default, by their caption); no opinion while the text is
// empty.
class TWordsTreeViewFilter : public TTreeViewFilter {
public:
    void Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept) override;
    const std::string& Text() const { return FWordsFilter.Text(); }
    // A different text notifies a change.
    void SetText(const std::string& aText);

protected:
    virtual bool Matches(const TTreeViewNode& aNode) const { return FWordsFilter.Matches(aNode.Caption()); }
    const TWordsFilter& Words() const { return FWordsFilter; }

private:
    TWordsFilter FWordsFilter;
};

// What a tree control does for the model.
class ITreeViewControl {
public:
    virtual ~ITreeViewControl() = default;
    // The shown nodes are about to change / have changed (read them again, with their expansion).
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // One shown node's caption, image or font changed.
    virtual void NodeChanged(TTreeViewNode& aNode) = 0;
    virtual void ScrollToNode(TTreeViewNode& aNode) = 0;
    virtual void SetSelected(TTreeViewNode& aNode) = 0;
};

class TTreeViewModel {
public:
    explicit TTreeViewModel(TXTreeViewModelOptions anOptions = tvoBoldAccepted | tvoExpandAccepted);
    virtual ~TTreeViewModel();
    TTreeViewModel(const TTreeViewModel&) = delete;
    TTreeViewModel& operator=(const TTreeViewModel&) = delete;

    // The control the model drives (not owned; nullptr for none).
    void SetControl(ITreeViewControl* aControl);
    ITreeViewControl* Control() const { return FTreeViewControl; }
    // Filtering runs again whenever the filter notifies a change.
    void SetFilter(TTreeViewFilterPtr aFilter);
    const TTreeViewFilterPtr& Filter() const { return FFilter; }
    TXTreeViewModelOptions Options() const { return FOptions; }

    // Builds the node of the object and its whole subtree, under the node of aParentObject (a root
    // without one), filters it and shows what passes. Returns the node (nullptr when the factory
    // makes none). Fails for no object or a parent object without a node.
    TTreeViewNode* AddDataObject(const TTreeDataObject& aDataObject, const TTreeDataObject& aParentObject = nullptr);
    void Clear();
    // Filters every node again.
    void Refresh();

    void BeginUpdate();
    // Fails when no update is open.
    void EndUpdate();

    // Every node, depth first, parents before children.
    void VisitNodes(const std::function<void(TTreeViewNode&)>& aVisitor) const;
    const std::vector<TTreeViewNodePtr>& Items() const { return FItems; }
    const std::vector<TTreeViewNode*>& ShownItems() const { return FShownItems; }
    size_t NodeCount() const { return FObjectNodes.size(); }

    TTreeViewNode* FindNodeViewFromObject(const void* aDataObject) const;
    // Fails with "TTreeViewModel.GetNodeViewFromObject object not found" when absent.
    TTreeViewNode& GetNodeViewFromObject(const void* aDataObject) const;

    // Drawn bold by the filter: accepted while bold acceptance is on.
    bool IsBoldByFilter(const TTreeViewNode& aNode) const;
    // Records an expand or collapse of a shown node (made by the user in the control).
    void SetExpanded(TTreeViewNode& aNode, bool aValue);
    void NodeChanged(TTreeViewNode& aNode);
    void ScrollToNode(TTreeViewNode& aNode);
    void SetSelected(TTreeViewNode& aNode);

protected:
    // Makes the node for a data object; nullptr for an object the model does not show.
    virtual TTreeViewNodePtr CreateNode(const TTreeDataObject& aDataObject) = 0;

private:
    TTreeViewNodePtr BuildNode(const TTreeDataObject& aDataObject, TTreeViewNode* aParent);
    void ApplyFilter();
    static bool FilterPass(TTreeViewNode& aNode);
    void RebuildShown();

    ITreeViewControl* FTreeViewControl = nullptr;
    std::vector<TTreeViewNodePtr> FItems;
    std::vector<TTreeViewNode*> FShownItems;
    std::unordered_map<const void*, TTreeViewNode*> FObjectNodes;
    TXTreeViewModelOptions FOptions;
    TTreeViewFilterPtr FFilter;
    int FUpdateCount = 0;
};

} // namespace Plankat
