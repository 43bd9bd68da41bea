// The generic tree-view model: word matching, the group rule, filtering and showing nodes, and the
// model's refusals.
#include "plankat/support/Exceptions.h"
#include "plankat/support/TreeViewModel.h"

#include <gtest/gtest.h>

#include <map>

using namespace Plankat;

namespace {

// Filter text, caption and whether the filter should match it.
struct TWordCase {
    const char* Filter;
    const char* Caption;
    bool Matches;
};

TEST(WordsFilterTest, EveryWordMatchesAtAWordStartIgnoringCase)
{
    // Each filter word must match at the start of a word in the caption, ignoring case, Cyrillic
    // and ё included. Words start after a space, "[" or "-". All words must match, in any order,
    // and an empty or blank filter matches everything.
    const TWordCase cases[] = {
        {"дорог", "Автомобильные дороги", true},
        {"рог", "Автомобильные дороги", false},         // inside a word
        {"ДОРОГ", "автомобильные дороги", true},         // Cyrillic case
        {"601", "Автомобильные дороги [601010100]", true}, // after "["
        {"0101", "Автомобильные дороги [601010100]", false},
        {"дор авто", "Автомобильные дороги", true},       // order does not matter
        {"дор вод", "Автомобильные дороги", false},       // both must match
        {"road", "Main-Road", true},                      // after "-"
        {"ain", "Main-Road", false},
        {"ёлк", "Ёлки", true},
        {"", "anything", true},
        {" \t ", "anything", true},
    };
    for (const TWordCase& c : cases) {
        TWordsFilter filter;
        filter.SetText(c.Filter);
        EXPECT_EQ(filter.Matches(c.Caption), c.Matches) << c.Filter << " / " << c.Caption;
    }
}

TEST(WordsFilterTest, StoresTheTrimmedTextAndItsUpperCasedWords)
{
    TWordsFilter filter;
    // SetText returns true when the trimmed text changes. Text keeps the inner whitespace, while
    // Words splits on it and upper-cases each word.
    EXPECT_TRUE(filter.SetText("  дор\tавто  1 "));
    EXPECT_EQ(filter.Text(), "дор\tавто  1");
    EXPECT_EQ(filter.Words(), (std::vector<std::string>{"ДОР", "АВТО", "1"}));
    EXPECT_FALSE(filter.SetText("дор\tавто  1")); // the same trimmed text changes nothing
    EXPECT_TRUE(filter.SetText(""));
    EXPECT_TRUE(filter.Words().empty());
}

// A filter that answers from a table by caption.
class TTableFilter : public TTreeViewFilter {
public:
    std::map<std::string, TFilterThreeState> Answers;
    int Asked = 0;
    // Leaves anAccept untouched for a caption not in Answers. Asked counts calls, so a test can
    // see whether the filter was consulted.
    void Accept(TTreeViewNode& aNode, TFilterThreeState& anAccept) override
    {
        ++Asked;
        auto it = Answers.find(aNode.Caption());
        if (it != Answers.end())
            anAccept = it->second;
    }
};

// Data objects are strings; a node's children are the objects listed for its caption.
class TTextNode : public TTreeViewNode {
public:
    // Keeps a pointer to the caption map, which must outlive the node. ChildObjects makes a new
    // shared string for each child caption listed.
    TTextNode(std::string aCaption, const std::map<std::string, std::vector<std::string>>* aTree)
        : FText(std::move(aCaption)), FTree(aTree)
    {
    }
    std::string Caption() const override { return FText; }
    std::vector<TTreeDataObject> ChildObjects() const override
    {
        std::vector<TTreeDataObject> r;
        auto it = FTree->find(FText);
        if (it != FTree->end())
            for (const auto& c : it->second)
                r.push_back(std::make_shared<std::string>(c));
        return r;
    }
    std::string FText;
    const std::map<std::string, std::vector<std::string>>* FTree;
};

class TTextModel : public TTreeViewModel {
public:
    std::map<std::string, std::vector<std::string>> Tree;

protected:
    TTreeViewNodePtr CreateNode(const TTreeDataObject& aDataObject) override
    {
        const std::string& text = *std::static_pointer_cast<std::string>(aDataObject);
        // Returning nullptr gives the object no node: "skip" under Water is why the model counts 7
        // nodes.
        if (text == "skip")
            return nullptr;
        return std::make_shared<TTextNode>(text, &Tree);
    }
};

class TCountingControl : public ITreeViewControl {
public:
    // Counts the model's update brackets and node changes; scrolling and selection are ignored.
    int Begins = 0, Ends = 0, Changed = 0;
    void BeginUpdate() override { ++Begins; }
    void EndUpdate() override { ++Ends; }
    void NodeChanged(TTreeViewNode&) override { ++Changed; }
    void ScrollToNode(TTreeViewNode&) override {}
    void SetSelected(TTreeViewNode&) override {}
};

// The captions of the shown nodes, depth first, "+" marking expanded ones and "*" accepted ones.
std::string Shown(const TTreeViewModel& aModel)
{
    std::string r;
    // VisitNodes walks every node, hidden ones too, so the callback skips those not shown.
    aModel.VisitNodes([&r](TTreeViewNode& n) {
        if (!n.Shown())
            return;
        r += (r.empty() ? "" : " ") + n.Caption();
        if (n.FExpanded)
            r += "+";
        if (n.FFilterState == ftsAccept)
            r += "*";
    });
    return r;
}

TEST(GroupTreeViewFilterTest, AcceptIsKeptUntilARefusal)
{
    struct TCase {
        TFilterThreeState First, Second, Result;
        int SecondAsked;
    };
    // result starts at ftsAccept, so the first row shows that the group sets it. An Accept
    // survives a later Unknown, and a later NotAccept overrides it. A NotAccept from the first
    // filter ends the walk, so the second is never asked.
    const TCase cases[] = {
        {ftsUnknown, ftsUnknown, ftsUnknown, 1}, {ftsAccept, ftsUnknown, ftsAccept, 1},
        {ftsUnknown, ftsAccept, ftsAccept, 1},   {ftsAccept, ftsNotAccept, ftsNotAccept, 1},
        {ftsNotAccept, ftsAccept, ftsNotAccept, 0},
    };
    for (const TCase& c : cases) {
        auto first = std::make_shared<TTableFilter>(), second = std::make_shared<TTableFilter>();
        first->Answers["x"] = c.First;
        second->Answers["x"] = c.Second;
        TGroupTreeViewFilter group;
        group.RegisterFilter(first);
        group.RegisterFilter(second);
        std::map<std::string, std::vector<std::string>> tree;
        TTextNode node("x", &tree);
        TFilterThreeState result = ftsAccept;
        group.Accept(node, result);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(second->Asked, c.SecondAsked);
    }
}

class TreeViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Roads holds Highways and Streets, Streets holds Point and Line, and Water holds Rivers
        // and an object that makes no node.
        FModel.Tree = {{"Roads", {"Highways", "Streets"}}, {"Streets", {"Point", "Line"}}, {"Water", {"Rivers", "skip"}}};
        FModel.SetControl(&FControl);
        FWords = std::make_shared<TWordsTreeViewFilter>();
        FModel.SetFilter(FWords);
        FModel.AddDataObject(std::make_shared<std::string>("Roads"));
        FModel.AddDataObject(std::make_shared<std::string>("Water"));
    }
    TTextModel FModel;
    TCountingControl FControl;
    std::shared_ptr<TWordsTreeViewFilter> FWords;
};

TEST_F(TreeViewModelTest, FilterShowsMatchesWithTheirAncestorsExpandedAndClearingShowsAll)
{
    EXPECT_EQ(FModel.NodeCount(), 7u); // "skip" made no node
    EXPECT_EQ(Shown(FModel), "Roads Highways Streets Point Line Water Rivers");

    int ends = FControl.Ends;
    // "str" matches only Streets. Its ancestor Roads is shown and expanded but not accepted, and
    // Water with its child is hidden. Items()[0]->FChilds[1] is Streets, the one bold node.
    FWords->SetText("str");
    EXPECT_EQ(FControl.Ends, ends + 1); // one update of the control per change
    EXPECT_EQ(Shown(FModel), "Roads+ Streets*");
    EXPECT_TRUE(FModel.IsBoldByFilter(FModel.GetNodeViewFromObject(FModel.Items()[0]->FChilds[1]->FDataObject.get())));

    FWords->SetText("li");
    EXPECT_EQ(Shown(FModel), "Roads+ Streets+ Line*");

    // Clearing shows every node again but keeps the expansion the filter made, hence "Roads+" and
    // "Streets+".
    FWords->SetText("");
    EXPECT_EQ(Shown(FModel), "Roads+ Highways Streets+ Point Line Water Rivers");
    FModel.VisitNodes([this](TTreeViewNode& n) { EXPECT_FALSE(FModel.IsBoldByFilter(n)); });

    // Rows as a control reads them.
    ASSERT_EQ(FModel.ShownItems().size(), 2u);
    EXPECT_EQ(FModel.ShownItems()[1]->FShownChilds.front()->Caption(), "Rivers");
}

TEST_F(TreeViewModelTest, RefusesWhatItCannotShow)
{
    struct TCase {
        std::function<void()> Call;
        const char* Message;
    };
    // Each refusal throws an Exception with this exact text. The second call names a parent object
    // that has no node, the third a pointer that is no data object, and the fourth an EndUpdate
    // without a BeginUpdate.
    const TCase cases[] = {
        {[this] { FModel.AddDataObject(nullptr); }, "Не задан объект. Функция TTreeViewModel.AddViewNode"},
        {[this] { FModel.AddDataObject(std::make_shared<std::string>("a"), std::make_shared<std::string>("b")); },
         "Внутренняя ошибка. Не найдено представление объекта."},
        {[this] { FModel.GetNodeViewFromObject(this); }, "TTreeViewModel.GetNodeViewFromObject object not found"},
        {[this] { FModel.EndUpdate(); }, "Ошибка: несоответствие инструкций BeginUpdate и EndUpdate"},
    };
    for (const TCase& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << c.Message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    // The refused calls added no nodes.
    EXPECT_EQ(FModel.NodeCount(), 7u);
    // The Find form returns nullptr where GetNodeViewFromObject throws.
    EXPECT_EQ(FModel.FindNodeViewFromObject(this), nullptr);
}

TEST_F(TreeViewModelTest, AddsUnderAParentObjectAndClears)
{
    TTreeViewNode* water = FModel.FindNodeViewFromObject(FModel.Items()[1]->FDataObject.get());
    ASSERT_NE(water, nullptr);
    auto lakes = std::make_shared<std::string>("Lakes");
    // The parent is given by its data object, and the new node is placed after Rivers.
    TTreeViewNode* node = FModel.AddDataObject(lakes, water->FDataObject);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->FParent, water);
    EXPECT_EQ(&FModel.GetNodeViewFromObject(lakes.get()), node);
    EXPECT_EQ(Shown(FModel), "Roads Highways Streets Point Line Water Rivers Lakes");

    FModel.Clear();
    EXPECT_EQ(FModel.NodeCount(), 0u);
    EXPECT_TRUE(FModel.ShownItems().empty());
    // Clear leaves every BeginUpdate of the control matched by an EndUpdate.
    EXPECT_EQ(FControl.Begins, FControl.Ends);
}

} // namespace
