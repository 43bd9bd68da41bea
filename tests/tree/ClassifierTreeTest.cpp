// The classifier tree over the default classifier built into a real host database: the nodes and
// their captions, the word filter, the remembered expansion, the visibility icons and the object
// search.
#include "tree/DefaultClassifierHost.h"
#include "plankat/tree/ClassifierTreeViewModel.h"
#include "plankat/tree/ObjectSearch.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

using namespace Plankat;
using PlankatTest::TDefaultClassifierHost;

namespace {

// Preferences in memory that count the writes.
class TMemoryPrefs : public TUserPrefs {
public:
    // Stored preferences by key; GetStr returns the caller's default for any key not present.
    std::map<std::string, std::string> Values;
    // Counts every PutStr call, even one that stores an unchanged value, so a test can prove that
    // a reload wrote nothing.
    int Writes = 0;
    std::string GetStr(const std::string& aKey, const std::string& aDefault) override
    {
        auto it = Values.find(aKey);
        return it == Values.end() ? aDefault : it->second;
    }
    std::string PutStr(const std::string& aKey, const std::string& aValue) override
    {
        ++Writes;
        // Stores the value, overwriting any earlier one, and returns what was stored.
        return Values[aKey] = aValue;
    }
};

// One host database serves the whole suite, created in SetUpTestSuite and deleted in
// TearDownTestSuite. Each test gets a new model, prefs and filter from SetUp, so filter text and
// expansion do not carry over. Objects added to the host and changes to its project do carry over,
// which is why tests put project state back.
class ClassifierTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FHost = new TDefaultClassifierHost("plankat-tree"); }
    static void TearDownTestSuite()
    {
        delete FHost;
        FHost = nullptr;
    }
    void SetUp() override
    {
        // The classifier and prefs are assigned before SetFilter and Reload, so the first build of
        // the nodes already reads the stored expansion and the shared filter.
        FModel = std::make_unique<TClassifierTreeViewModel>(&FHost->Helper);
        FModel->FClassifier = FHost->Storage->FClassifier;
        FModel->FPrefs = FPrefs;
        // The tree prefs read and write through the counting in-memory store, so tests can inspect
        // the keys written and the number of writes.
        FPrefs->FPrefs = FMemory;
        FModel->SetFilter(FFilter);
        FModel->Reload();
    }
    // Finds the host's first class with the caption at any depth, then the panel node made for it.
    // EXPECT_NE records a missing node under the caption.
    TMetaClassViewNode& Node(const std::string& aCaption)
    {
        TMetaClassViewNode* node = FModel->FindClassNode(FHost->Class(aCaption).get());
        EXPECT_NE(node, nullptr) << aCaption;
        return *node;
    }
    // Captions of the direct children in tree order.
    std::vector<std::string> ChildCaptions(const TTreeViewNode& aNode)
    {
        std::vector<std::string> r;
        for (auto& c : aNode.FChilds)
            r.push_back(c->Caption());
        return r;
    }

    // Shared by every test in the suite; set only between SetUpTestSuite and TearDownTestSuite.
    static TDefaultClassifierHost* FHost;
    std::unique_ptr<TClassifierTreeViewModel> FModel;
    std::shared_ptr<TClassifierTreePrefs> FPrefs = std::make_shared<TClassifierTreePrefs>();
    std::shared_ptr<TMemoryPrefs> FMemory = std::make_shared<TMemoryPrefs>();
    std::shared_ptr<TClassiferWordFilter> FFilter = std::make_shared<TClassiferWordFilter>();
};
TDefaultClassifierHost* ClassifierTreeTest::FHost = nullptr;

TEST_F(ClassifierTreeTest, NodesCaptionsAndChildren)
{
    // The model's top-level items match the classifier's top-level classes one for one.
    EXPECT_EQ(FModel->Items().size(), FHost->Classifier().FClassses.FClassses.Count());
    // Sections and subsections upper-cased; a class keeps its case and shows its code.
    TMetaClassViewNode& road = Node("Автомобильные дороги");
    EXPECT_EQ(road.Caption(), "АВТОМОБИЛЬНЫЕ ДОРОГИ");
    // A subsection becomes a layer node whose parent is a map node. The parent's caption already
    // equals its upper-cased form.
    EXPECT_TRUE(dynamic_cast<TMetaClassViewLayerNode*>(&road));
    EXPECT_TRUE(dynamic_cast<TMetaClassViewMapNode*>(road.FParent));
    EXPECT_EQ(road.FParent->Caption(), AnsiUpperCase(road.FParent->Caption()));

    // One style: no child, the class stands for it. Two styles: one child per geometry word.
    TMetaClassViewNode& federal = Node("Автомобильные дороги федерального значения");
    // A class shows its code in square brackets after its caption, with its case kept.
    EXPECT_EQ(federal.Caption(), "Автомобильные дороги федерального значения [602030301]");
    EXPECT_TRUE(federal.FChilds.empty());
    // With a single style, the class node carries that style's link itself instead of having a
    // child.
    ASSERT_NE(federal.StyleLink(), nullptr);
    EXPECT_EQ(federal.StyleLink(), federal.FMetaClass->FStyleClasses[0]->FZemisLink);

    TMetaClassViewNode& school = Node("Дошкольная образовательная организация");
    // With point and area styles there is one child per geometry word, in that order. The words
    // come from GeometryFormWord rather than being written out.
    EXPECT_EQ(ChildCaptions(school), (std::vector<std::string>{GeometryFormWord(gtPoint), GeometryFormWord(gtArea)}));
    // A class with two styles has no link of its own; each style child carries its own.
    EXPECT_EQ(school.StyleLink(), nullptr);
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

    // SetText on the shared filter changes what is shown at once, without a Reload.
    FFilter->SetText("дошкол");
    EXPECT_TRUE(school.Shown());
    EXPECT_EQ(school.FFilterState, ftsAccept);
    for (auto& style : school.FChilds) { // shown and bold with their class
        EXPECT_TRUE(style->Shown());
        EXPECT_EQ(style->FFilterState, ftsAccept);
    }
    // Accepting a class expands its parent so the match is visible.
    EXPECT_TRUE(school.FParent->FExpanded);
    EXPECT_FALSE(federal.Shown());

    FFilter->SetText("дорог");
    EXPECT_TRUE(road.Shown());
    EXPECT_EQ(road.FFilterState, ftsAccept);
    // "рог" occurs inside "дороги" but not at the start of a word, and it hides the subsection.
    // "дорог" shows it, so each filter word must begin a word of the caption.
    FFilter->SetText("рог");
    EXPECT_FALSE(road.Shown());
    EXPECT_FALSE(federal.Shown());

    // A code prefix matches: "602030" begins "602030301". The subsection is not accepted itself,
    // but stays shown as the parent of an accepted class.
    FFilter->SetText("602030");
    EXPECT_EQ(federal.FFilterState, ftsAccept);
    EXPECT_NE(road.FFilterState, ftsAccept);
    EXPECT_TRUE(road.Shown()); // as the parent of accepted classes

    // Words match in any order and all must match. The local-roads class shares "значения" but
    // lacks "федерального", so it stays hidden.
    FFilter->SetText("значения федерального");
    EXPECT_TRUE(federal.Shown());
    EXPECT_FALSE(Node("Автомобильные дороги местного значения").Shown());

    FFilter->SetText("");
    // With an empty filter every node counts as shown and none as bold.
    size_t shown = 0, bold = 0;
    FModel->VisitNodes([&](TTreeViewNode& n) {
        shown += n.Shown();
        bold += FModel->IsBoldByFilter(n);
    });
    EXPECT_EQ(shown, FModel->NodeCount());
    EXPECT_EQ(bold, 0u);
}

// The export wizard's tree over the same classifier, with its own filter.
class TWizardTree {
public:
    // Built for export (ctuExport) with no prefs. The classifier is assigned before SetFilter and
    // Reload, in the same order as the fixture's SetUp.
    explicit TWizardTree(TDefaultClassifierHost& aHost) : Model(&aHost.Helper, ctuExport)
    {
        Model.FClassifier = aHost.Storage->FClassifier;
        Model.SetFilter(Filter);
        Model.Reload();
    }
    TClassifierTreeViewModel Model;
    // Separate from the panel's filter, so the test sets both to the same words.
    std::shared_ptr<TClassiferWordFilter> Filter = std::make_shared<TClassiferWordFilter>();
};

// The panel's tree and the export wizard's filter the same words the same way: every class is
// accepted, shown and has its ancestors opened in both trees or in neither.
TEST_F(ClassifierTreeTest, PanelAndWizardTreesFilterTheSameWordsTheSameWay)
{
    TWizardTree wizard(*FHost);
    struct Case {
        const char* Words;
        std::vector<std::string> Shown, Hidden;
    } cases[] = {
        {"дошкол", {"Дошкольная образовательная организация"}, {"Автомобильные дороги"}},
        {"ДОРОГ федерального", {"Автомобильные дороги федерального значения"}, {"Автомобильные дороги местного значения"}},
        {"рог", {}, {"Автомобильные дороги", "Автомобильные дороги федерального значения"}},
        {"602030", {"Автомобильные дороги федерального значения", "Автомобильные дороги"}, {}}, // codes too
        {" значения\tфедерального ", {"Автомобильные дороги федерального значения"}, {"Автомобильные дороги местного значения"}},
        {"", {"Автомобильные дороги", "Дошкольная образовательная организация"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Words);
        // Both trees get the same words before they are compared.
        FFilter->SetText(c.Words);
        wizard.Filter->SetText(c.Words);
        for (const std::string& caption : c.Shown)
            EXPECT_TRUE(wizard.Model.FindClassNode(FHost->Class(caption).get())->Shown()) << caption;
        for (const std::string& caption : c.Hidden)
            EXPECT_FALSE(wizard.Model.FindClassNode(FHost->Class(caption).get())->Shown()) << caption;
        size_t compared = 0;
        // Walks every wizard node and compares it with the panel node of the same class. The
        // wizard has no style nodes, so each wizard node has a class counterpart in the panel.
        wizard.Model.VisitNodes([&](TTreeViewNode& aNode) {
            auto& node = static_cast<TMetaClassViewNode&>(aNode);
            TMetaClassViewNode* panel = FModel->FindClassNode(node.FMetaClass.get());
            ASSERT_NE(panel, nullptr) << node.Caption();
            EXPECT_EQ(node.FFilterState, panel->FFilterState) << node.Caption();
            EXPECT_EQ(node.Shown(), panel->Shown()) << node.Caption();
            // An accepted node's parent must be expanded in both trees, not just in one.
            if (node.FFilterState == ftsAccept && node.FParent) {
                EXPECT_TRUE(node.FParent->FExpanded && panel->FParent->FExpanded) << node.Caption();
            }
            ++compared;
        });
        // The visit count must equal NodeCount, so no wizard node escaped comparison.
        EXPECT_EQ(compared, wizard.Model.NodeCount());
    }
}

// The wizard's tree: captions without codes, classes only, collapsed, nothing bold while filtering,
// and ticks that spread down to every node below (shown or not) and up as partly ticked.
TEST_F(ClassifierTreeTest, WizardTreeShowsClassesWithTicksThatNameTheClassesToExport)
{
    TWizardTree wizard(*FHost);
    TMetaClassViewNode& road = *wizard.Model.FindClassNode(FHost->Class("Автомобильные дороги").get());
    TMetaClassViewNode& federal = *wizard.Model.FindClassNode(FHost->Class("Автомобильные дороги федерального значения").get());
    TMetaClassViewNode& school = *wizard.Model.FindClassNode(FHost->Class("Дошкольная образовательная организация").get());
    auto& section = static_cast<TMetaClassViewNode&>(*road.FParent);
    EXPECT_EQ(road.Caption(), "Автомобильные дороги");
    EXPECT_EQ(federal.Caption(), "Автомобильные дороги федерального значения");
    // The wizard keeps the section's caption as written, while the panel upper-cases it.
    EXPECT_EQ(section.Caption(), section.FMetaClass->FCaption);
    EXPECT_TRUE(school.FChilds.empty()); // no style nodes
    EXPECT_FALSE(road.FExpanded);
    EXPECT_FALSE(section.FExpanded);
    // Without filtering, the subsection is bold and the class with no subclasses is not.
    EXPECT_TRUE(wizard.Model.IsBold(road, false));
    EXPECT_FALSE(wizard.Model.IsBold(federal, false));
    wizard.Filter->SetText("автомобильные");
    // The panel's filter is set to the same words so its bolding can be contrasted with the
    // wizard's.
    FFilter->SetText("автомобильные");
    EXPECT_EQ(road.FFilterState, ftsAccept);
    EXPECT_FALSE(wizard.Model.IsBold(road, true));
    EXPECT_TRUE(FModel->IsBold(*FModel->FindClassNode(road.FMetaClass.get()), true)) << "the panel bolds matches";

    EXPECT_FALSE(wizard.Model.AnyChecked());
    wizard.Filter->SetText("федерального значения");
    // The filter hides most of the subsection's classes, yet ticking the subsection ticks all of
    // them, shown or not.
    wizard.Model.SetChecked(road, true); // its hidden classes are ticked too
    ASSERT_FALSE(road.FChilds.empty());
    for (auto& child : road.FChilds)
        EXPECT_EQ(child->FCheckState, ncsChecked);
    // The section is fully ticked only if the subsection is its only child. With, say, three
    // children and one ticked, it reads ncsIndeterminate.
    EXPECT_EQ(section.FCheckState, section.FChilds.size() == 1 ? ncsChecked : ncsIndeterminate);
    EXPECT_TRUE(wizard.Model.AnyChecked());
    // CheckedClasses includes partly ticked ancestors: the section joins the subsection and its
    // classes in the expected set.
    std::unordered_set<const TMetaClass*> expected{road.FMetaClass.get(), section.FMetaClass.get()};
    for (auto& child : road.FChilds)
        expected.insert(static_cast<TMetaClassViewNode&>(*child).FMetaClass.get());
    EXPECT_EQ(wizard.Model.CheckedClasses(), expected);

    wizard.Model.SetChecked(federal, false);
    // Unticking one class leaves its subsection partly ticked, unless that class was the only
    // child.
    EXPECT_EQ(road.FCheckState, road.FChilds.size() == 1 ? ncsUnchecked : ncsIndeterminate);
    for (auto& child : road.FChilds)
        if (child.get() != &federal)
            wizard.Model.SetChecked(*child, false);
    // Once every child is unticked, the subsection's state follows them to unchecked and nothing
    // counts as ticked.
    EXPECT_EQ(road.FCheckState, ncsUnchecked);
    EXPECT_FALSE(wizard.Model.AnyChecked());

    wizard.Model.SetAllChecked(true);
    size_t checked = 0;
    wizard.Model.VisitNodes([&](TTreeViewNode& aNode) { checked += aNode.FCheckState == ncsChecked; });
    EXPECT_EQ(checked, wizard.Model.NodeCount());
    // Reload builds new nodes, so all ticks are cleared.
    wizard.Model.Reload();
    EXPECT_FALSE(wizard.Model.AnyChecked());
}

TEST_F(ClassifierTreeTest, ExpansionComesFromThePrefsAndAReloadWritesNone)
{
    TMetaClassViewNode& road = Node("Автомобильные дороги");
    // With no stored preference, a node with subclasses starts expanded and a class with only
    // styles starts collapsed.
    EXPECT_TRUE(road.FExpanded); // has subclasses
    EXPECT_FALSE(Node("Дошкольная образовательная организация").FExpanded); // styles only

    FPrefs->SetExpanded(&road, false);
    // Collapsing stores "0" under the class id followed by "\\Раскрыт".
    EXPECT_EQ(FMemory->Values.at(road.FMetaClass->FId + "\\Раскрыт"), "0");
    int writes = FMemory->Writes;
    FModel->Reload();
    EXPECT_FALSE(Node("Автомобильные дороги").FExpanded);
    // Reload applies the stored collapse but performs no write, as the unchanged count shows.
    EXPECT_EQ(FMemory->Writes, writes);

    // Without prefs the defaults hold and nothing is written.
    FModel->FPrefs = nullptr;
    FModel->Reload();
    EXPECT_TRUE(Node("Автомобильные дороги").FExpanded);
}

TEST_F(ClassifierTreeTest, VisibilityIconsFollowTheHostViews)
{
    TMetaClassViewNode& road = Node("Автомобильные дороги");
    auto* section = static_cast<TMetaClassViewNode*>(road.FParent);
    auto& style = static_cast<TMetaClassViewNode&>(*Node("Дошкольная образовательная организация").FChilds[1]);
    // Each kind of linked node (map, layer and style) starts visible and returns to visible after
    // two toggles.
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
    // The class pointer is kept because Reload replaces the nodes that hold it.
    TMetaClassPtr map = section->FMetaClass;
    const std::string mapId = map->FZemisLink->FId;
    contents->Remove(mapId);
    project->Update();
    FModel->Reload(); // the nodes are made anew
    // The node is looked up again, since references taken before the Reload point to discarded
    // nodes.
    TMetaClassViewNode& outside = *FModel->FindClassNode(map.get());
    EXPECT_EQ(outside.ImageIndex(), cTreeImageHidden);
    // Toggling a map missing from the project neither shows it nor adds it back to the project's
    // contents.
    outside.ToggleVisible();
    EXPECT_EQ(outside.ImageIndex(), cTreeImageHidden);
    EXPECT_FALSE(FHost->Helper.ActiveProject()->Contents()->Contains(mapId));
    // The map is put back because the host, and so its project, is shared by later tests.
    contents->Add(mapId);
    project->Update();

    // No project open: every linked node reads hidden.
    FHost->Host->SetProjectOpen(false);
    FModel->Reload();
    EXPECT_EQ(Node("Автомобильные дороги").ImageIndex(), cTreeImageHidden);
    // Reopened for the tests that follow on the shared host.
    FHost->Host->SetProjectOpen(true);
}

TEST_F(ClassifierTreeTest, SearchFindsTheObjectByItsGlobalIdInAnyCaseAndSelectsIt)
{
    auto federal = FHost->Class("Автомобильные дороги федерального значения");
    // A second object of the same class with another id, so the search must pick by id rather than
    // by class.
    FHost->AddObject(*federal, "11111111-2222-3333-4444-555555555555", 100, 100);
    const std::string id = FHost->AddObject(*federal, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", 5000, 7000);

    FFilter->SetText("нет такого"); // the filter does not matter
    // The stored id is upper-case and the query lower-case; the filter text set just before hides
    // everything and has no effect on the result.
    TObjectSearchResult r = FindObjectByGlobalId(*FModel, FHost->Helper, "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.ObjectId, id);
    EXPECT_EQ(r.LayerName, "Автомобильные дороги");
    // The map name is the caption two Base() steps above the class.
    EXPECT_EQ(r.MapName, federal->Base()->Base()->FCaption);

    // Mixed case is also found, and the returned message lists map, layer and object id separated
    // by CRLF.
    const std::string message = SearchAndSelectObject(*FModel, FHost->Helper, "AAAAAAAA-bbbb-CCCC-dddd-EEEEEEEEEEEE");
    EXPECT_EQ(message, "Найденный объект выделен на карте\r\n\r\nКарта: " + r.MapName +
                           "\r\nСлой: Автомобильные дороги\r\nID объекта: " + id);
    auto selection = FHost->Helper.App()->Selection();
    ASSERT_EQ(selection->Count(), 1);
    EXPECT_EQ(selection->IDs(0), id);
    const auto& view = FHost->Host->WindowState(); // framed: the object was outside the view
    // The object's line runs from (5000, 7000) to (5010, 7010), since AddObject puts its second
    // vertex 10 further on each axis. The view must cover both ends.
    EXPECT_TRUE(view.ViewX1 <= 5000 && view.ViewX2 >= 5010 && view.ViewY1 <= 7000 && view.ViewY2 >= 7010)
        << view.ViewX1 << " " << view.ViewY1 << " " << view.ViewX2 << " " << view.ViewY2;

    // An unknown id, an empty query and a blank query all give the same not-found message.
    for (const char* missing : {"AAAAAAAA-BBBB-CCCC-DDDD-000000000000", "", "   "})
        EXPECT_EQ(SearchAndSelectObject(*FModel, FHost->Helper, missing), "Объект не найден") << missing;

    // A deleted object is no longer found.
    FHost->Helper.ActiveDb()->MapObjects()->DeleteObject(id);
    // The deletion is committed before the search, so it runs against the updated database.
    FHost->Helper.ActiveDb()->MapObjects()->UpdateChanges();
    EXPECT_EQ(SearchAndSelectObject(*FModel, FHost->Helper, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), "Объект не найден");
}

} // namespace
