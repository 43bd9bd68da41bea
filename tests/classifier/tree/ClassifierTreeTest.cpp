// The classifier tree over the default classifier built into a real host database: the nodes and
// their captions, the word filter, the remembered expansion, the visibility icons and the object
// search.
#include "classifier/tree/DefaultClassifierHost.h"
#include "plankat/classifier/tree/ClassifierTreeViewModel.h"
#include "plankat/classifier/tree/ObjectSearch.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <gtest/gtest.h>

#include <map>

using namespace Plankat;
using PlankatTest::TDefaultClassifierHost;

namespace {

// Preferences in memory that count the writes.
class TMemoryPrefs : public TUserPrefs {
public:
    // Stored values, keyed by the full key; the expansion test reads the entry for a class
    // straight from here.
    std::map<std::string, std::string> Values;
    // Counts every PutStr call, even one that writes the same value again, so a test can check
    // that a step wrote nothing at all.
    int Writes = 0;
    // An absent key gives aDefault, so with an empty map the model falls back on its own default
    // expansion.
    std::string GetStr(const std::string& aKey, const std::string& aDefault) override
    {
        auto it = Values.find(aKey);
        return it == Values.end() ? aDefault : it->second;
    }
    std::string PutStr(const std::string& aKey, const std::string& aValue) override
    {
        // Counted before the store, so each call adds one whether or not the value changed.
        ++Writes;
        return Values[aKey] = aValue;
    }
};

// Shares one host database across the whole suite; each test gets a fresh view model, prefs,
// memory store and filter, because gtest builds a new fixture object for every test.
class ClassifierTreeTest : public ::testing::Test {
protected:
    // Built once for the suite. Tests that change the host, such as removing a map from the
    // project or closing it, put it back before they end, so later tests start from the same
    // state.
    static void SetUpTestSuite() { FHost = new TDefaultClassifierHost("plankat-tree"); }
    static void TearDownTestSuite()
    {
        delete FHost;
        FHost = nullptr;
    }
    void SetUp() override
    {
        // Wires the classifier, the prefs chain (model, then TClassifierTreePrefs, then
        // TMemoryPrefs) and the filter, and only then calls Reload, so the first build already
        // sees all of them.
        FModel = std::make_unique<TClassifierTreeViewModel>(&FHost->Helper);
        FModel->FClassifier = FHost->Storage->FClassifier;
        FModel->FPrefs = FPrefs;
        FPrefs->FPrefs = FMemory;
        FModel->SetFilter(FFilter);
        FModel->Reload();
    }
    TMetaClassViewNode& Node(const std::string& aCaption)
    {
        // Finds the tree node through the host's class of that caption; on a miss, the expectation
        // reports the caption that was not found.
        TMetaClassViewNode* node = FModel->FindClassNode(FHost->Class(aCaption).get());
        EXPECT_NE(node, nullptr) << aCaption;
        return *node;
    }
    std::vector<std::string> ChildCaptions(const TTreeViewNode& aNode)
    {
        std::vector<std::string> r;
        for (auto& c : aNode.FChilds)
            r.push_back(c->Caption());
        return r;
    }

    static TDefaultClassifierHost* FHost;
    std::unique_ptr<TClassifierTreeViewModel> FModel;
    std::shared_ptr<TClassifierTreePrefs> FPrefs = std::make_shared<TClassifierTreePrefs>();
    std::shared_ptr<TMemoryPrefs> FMemory = std::make_shared<TMemoryPrefs>();
    std::shared_ptr<TClassiferWordFilter> FFilter = std::make_shared<TClassiferWordFilter>();
};
TDefaultClassifierHost* ClassifierTreeTest::FHost = nullptr;

TEST_F(ClassifierTreeTest, NodesCaptionsAndChildren)
{
    // The model holds one item per class of the classifier.
    EXPECT_EQ(FModel->Items().size(), FHost->Classifier().FClassses.FClassses.Count());
    // Sections and subsections upper-cased; a class keeps its case and shows its code.
    TMetaClassViewNode& road = Node("Автомобильные дороги");
    EXPECT_EQ(road.Caption(), "АВТОМОБИЛЬНЫЕ ДОРОГИ");
    // A subsection becomes a layer node, and its parent, the section, becomes a map node; both
    // captions are upper-cased.
    EXPECT_TRUE(dynamic_cast<TMetaClassViewLayerNode*>(&road));
    EXPECT_TRUE(dynamic_cast<TMetaClassViewMapNode*>(road.FParent));
    EXPECT_EQ(road.FParent->Caption(), AnsiUpperCase(road.FParent->Caption()));

    // One style: no child, the class stands for it. Two styles: one child per geometry word.
    TMetaClassViewNode& federal = Node("Автомобильные дороги федерального значения");
    // A class caption keeps its case and ends with its code in brackets.
    EXPECT_EQ(federal.Caption(), "Автомобильные дороги федерального значения [602030301]");
    EXPECT_TRUE(federal.FChilds.empty());
    ASSERT_NE(federal.StyleLink(), nullptr);
    // A class with a single style has no child and takes the link of that one style class.
    EXPECT_EQ(federal.StyleLink(), federal.FMetaClass->FStyleClasses[0]->FZemisLink);

    TMetaClassViewNode& school = Node("Дошкольная образовательная организация");
    // One child per style, captioned with the geometry word, point before area here; the class
    // itself then carries no style link.
    EXPECT_EQ(ChildCaptions(school), (std::vector<std::string>{GeometryFormWord(gtPoint), GeometryFormWord(gtArea)}));
    EXPECT_EQ(school.StyleLink(), nullptr);
    // The children of a class node are TMetaClassViewNode style nodes, so the static_cast holds
    // for them.
    auto& pointStyle = static_cast<TMetaClassViewNode&>(*school.FChilds[0]);
    EXPECT_TRUE(pointStyle.IsStyleNode());
    EXPECT_TRUE(pointStyle.IsSubStyleNode());
    EXPECT_TRUE(dynamic_cast<TMetaClassViewStyleNode*>(&pointStyle));

    // A subsection lists its classes only.
    EXPECT_EQ(road.FChilds.size(), road.FMetaClass->FSubClasses.Count());
}

TEST_F(ClassifierTreeTest, WordFilterAcceptsCaptionsCodesAndStylesWithTheirClass)
{
    TMetaClassViewNode& school = Node("Дошкольная образовательная организация");
    TMetaClassViewNode& federal = Node("Автомобильные дороги федерального значения");
    TMetaClassViewNode& road = Node("Автомобильные дороги");

    // "дошкол" matches the start of a word in the school caption; the class and all its style
    // children are accepted.
    FFilter->SetText("дошкол");
    EXPECT_TRUE(school.Shown());
    EXPECT_EQ(school.FFilterState, ftsAccept);
    for (auto& style : school.FChilds) { // shown and bold with their class
        EXPECT_TRUE(style->Shown());
        EXPECT_EQ(style->FFilterState, ftsAccept);
    }
    // The section above an accepted class is expanded so that the class can be seen.
    EXPECT_TRUE(school.FParent->FExpanded);
    EXPECT_FALSE(federal.Shown());

    FFilter->SetText("дорог");
    EXPECT_TRUE(road.Shown());
    EXPECT_EQ(road.FFilterState, ftsAccept);
    // "рог" sits inside "дороги" rather than at a word's start, so neither the subsection nor its
    // class is shown.
    FFilter->SetText("рог");
    EXPECT_FALSE(road.Shown());
    EXPECT_FALSE(federal.Shown());

    // A prefix of a class code also accepts the class; the subsection is not accepted itself but
    // stays shown as the parent of an accepted class.
    FFilter->SetText("602030");
    EXPECT_EQ(federal.FFilterState, ftsAccept);
    EXPECT_NE(road.FFilterState, ftsAccept);
    EXPECT_TRUE(road.Shown()); // as the parent of accepted classes

    // Several words must all match, in any order, so "местного значения" is left out.
    FFilter->SetText("значения федерального");
    EXPECT_TRUE(federal.Shown());
    EXPECT_FALSE(Node("Автомобильные дороги местного значения").Shown());

    // An empty filter shows every node and makes none of them bold.
    FFilter->SetText("");
    size_t shown = 0, bold = 0;
    // VisitNodes reaches every node, so the two counts can be set against NodeCount.
    FModel->VisitNodes([&](TTreeViewNode& n) {
        shown += n.Shown();
        bold += FModel->IsBoldByFilter(n);
    });
    EXPECT_EQ(shown, FModel->NodeCount());
    EXPECT_EQ(bold, 0u);
}

TEST_F(ClassifierTreeTest, ExpansionComesFromThePrefsAndAReloadWritesNone)
{
    TMetaClassViewNode& road = Node("Автомобильные дороги");
    // Default expansion: a node with subclasses starts expanded, and a class with only styles
    // starts collapsed.
    EXPECT_TRUE(road.FExpanded); // has subclasses
    EXPECT_FALSE(Node("Дошкольная образовательная организация").FExpanded); // styles only

    // Writes "0" under the class id followed by "\\Раскрыт".
    FPrefs->SetExpanded(&road, false);
    EXPECT_EQ(FMemory->Values.at(road.FMetaClass->FId + "\\Раскрыт"), "0");
    // The write count is taken here so that the Reload below can be shown to read the prefs and
    // write nothing back.
    int writes = FMemory->Writes;
    FModel->Reload();
    EXPECT_FALSE(Node("Автомобильные дороги").FExpanded);
    EXPECT_EQ(FMemory->Writes, writes);

    // Without prefs the defaults hold and nothing is written.
    FModel->FPrefs = nullptr;
    // With no prefs, Reload falls back on the defaults, so the subsection is expanded again.
    FModel->Reload();
    EXPECT_TRUE(Node("Автомобильные дороги").FExpanded);
}

TEST_F(ClassifierTreeTest, VisibilityIconsFollowTheHostViews)
{
    TMetaClassViewNode& road = Node("Автомобильные дороги");
    // The subsection's parent is its section, a map node.
    auto* section = static_cast<TMetaClassViewNode*>(road.FParent);
    // The second child of the school class, its area style.
    auto& style = static_cast<TMetaClassViewNode&>(*Node("Дошкольная образовательная организация").FChilds[1]);
    // A section, a subsection and a style each toggle hidden and then back to visible, which
    // leaves the host views as they were for the later tests.
    for (TMetaClassViewNode* node : {section, &road, &style}) {
        EXPECT_EQ(node->ImageIndex(), cTreeImageVisible) << node->Caption();
        node->ToggleVisible();
        EXPECT_EQ(node->ImageIndex(), cTreeImageHidden) << node->Caption();
        node->ToggleVisible();
        EXPECT_EQ(node->ImageIndex(), cTreeImageVisible) << node->Caption();
    }
    // A node without a host view: a class of one style is always shown.
    EXPECT_EQ(Node("Автомобильные дороги федерального значения").ImageIndex(), cTreeImageVisible);

    // A map the project does not show reads hidden, and clicking it changes nothing.
    auto project = FHost->Helper.ActiveProject();
    auto contents = project->Contents();
    TMetaClassPtr map = section->FMetaClass;
    const std::string mapId = map->FZemisLink->FId;
    // The map is taken out of the project's contents and the project is updated before the tree is
    // reloaded.
    contents->Remove(mapId);
    project->Update();
    // Reload builds new nodes, so the node is looked up again rather than reused.
    FModel->Reload(); // the nodes are made anew
    TMetaClassViewNode& outside = *FModel->FindClassNode(map.get());
    EXPECT_EQ(outside.ImageIndex(), cTreeImageHidden);
    outside.ToggleVisible();
    EXPECT_EQ(outside.ImageIndex(), cTreeImageHidden);
    // Clicking a map that the project does not show did not add it back to the contents.
    EXPECT_FALSE(FHost->Helper.ActiveProject()->Contents()->Contains(mapId));
    // Puts the map back so the later tests see the full project.
    contents->Add(mapId);
    project->Update();

    // No project open: every linked node reads hidden.
    FHost->Host->SetProjectOpen(false);
    // With no project open, a linked node reads hidden.
    FModel->Reload();
    EXPECT_EQ(Node("Автомобильные дороги").ImageIndex(), cTreeImageHidden);
    // Reopened so the later tests run against an open project.
    FHost->Host->SetProjectOpen(true);
}

TEST_F(ClassifierTreeTest, SearchFindsTheObjectByItsGlobalIdInAnyCaseAndSelectsIt)
{
    auto federal = FHost->Class("Автомобильные дороги федерального значения");
    // A second object with another id at another place, so the search has to pick by id.
    FHost->AddObject(*federal, "11111111-2222-3333-4444-555555555555", 100, 100);
    const std::string id = FHost->AddObject(*federal, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", 5000, 7000);

    // A filter that hides everything does not affect the object search.
    FFilter->SetText("нет такого"); // the filter does not matter
    // A lower-case query finds an id stored in upper case.
    TObjectSearchResult r = FindObjectByGlobalId(*FModel, FHost->Helper, "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.ObjectId, id);
    EXPECT_EQ(r.LayerName, "Автомобильные дороги");
    // The map name is the caption of the base of the class's base.
    EXPECT_EQ(r.MapName, federal->Base()->Base()->FCaption);

    const std::string message = SearchAndSelectObject(*FModel, FHost->Helper, "AAAAAAAA-bbbb-CCCC-dddd-EEEEEEEEEEEE");
    // The message lines are separated by CRLF, with a blank line after the first line.
    EXPECT_EQ(message, "Найденный объект выделен на карте\r\n\r\nКарта: " + r.MapName +
                           "\r\nСлой: Автомобильные дороги\r\nID объекта: " + id);
    auto selection = FHost->Helper.App()->Selection();
    ASSERT_EQ(selection->Count(), 1);
    EXPECT_EQ(selection->IDs(0), id);
    // The view was moved to frame the object, which spans 5000..5010 by 7000..7010.
    const auto& view = FHost->Host->WindowState(); // framed: the object was outside the view
    EXPECT_TRUE(view.ViewX1 <= 5000 && view.ViewX2 >= 5010 && view.ViewY1 <= 7000 && view.ViewY2 >= 7010)
        << view.ViewX1 << " " << view.ViewY1 << " " << view.ViewX2 << " " << view.ViewY2;

    // An unknown id, an empty query and a query of only spaces all give the same not-found
    // message.
    for (const char* missing : {"AAAAAAAA-BBBB-CCCC-DDDD-000000000000", "", "   "})
        EXPECT_EQ(SearchAndSelectObject(*FModel, FHost->Helper, missing), "Объект не найден") << missing;

    // A deleted object is no longer found.
    FHost->Helper.ActiveDb()->MapObjects()->DeleteObject(id);
    // The deletion takes effect once the changes are committed, and only then does the search miss
    // the object.
    FHost->Helper.ActiveDb()->MapObjects()->UpdateChanges();
    EXPECT_EQ(SearchAndSelectObject(*FModel, FHost->Helper, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), "Объект не найден");
}

} // namespace
