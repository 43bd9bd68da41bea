// The link table file and lookups without a host (identifiers kept as written).
#include "ClassifierFixtures.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisClassifierMap.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Plankat;
using namespace ClassifierTest;

namespace {

// The root has an unexpected name, and C11 has two style links. The semTable link carries a
// geometryType, one kind word is unknown, and one C12 entry has no ZemisLink child. An Other
// element sits between entries, and the second C12 entry reuses C11's first style id.
const char* const kTable = R"(<?xml version="1.0" encoding="utf-8"?>
<ДРУГОЙ_КОРЕНЬ>
  <MetaObjectLink guid="aaaaaaaa-0000-0000-0000-00000000000a"><ZemisLink objectId="MAP000000001" objectType="MAP"/></MetaObjectLink>
  <MetaObjectLink guid="cccccccc-0000-0000-0000-000000000011"><ZemisLink objectId="STY000000011" objectType="style"/></MetaObjectLink>
  <MetaObjectLink guid="cccccccc-0000-0000-0000-000000000011"><ZemisLink objectId="sty000000012" objectType="style" geometryType="Line"/></MetaObjectLink>
  <MetaObjectLink guid="bbbbbbbb-0000-0000-0000-0000000000bb"><ZemisLink objectId="SEM000000001" objectType="semTable" geometryType="area"/></MetaObjectLink>
  <MetaObjectLink guid="dddddddd-0000-0000-0000-000000000001"><ZemisLink objectId="REF000000001" objectType="whatever"/></MetaObjectLink>
  <MetaObjectLink guid="cccccccc-0000-0000-0000-000000000012"/>
  <Other guid="ignored"/>
  <MetaObjectLink guid="cccccccc-0000-0000-0000-000000000012"><ZemisLink objectId="STY000000011" objectType="style" geometryType="area"/></MetaObjectLink>
</ДРУГОЙ_КОРЕНЬ>
)";

} // namespace

TEST(LinkTable, ReadsEntriesInOrderWithTheirKinds)
{
    // Without a host and without a classifier, only the text and the ids stored in each entry are
    // examined.
    TZemisClassifierMap map(nullptr, nullptr);
    map.LoadFromText(kTable);
    // Of the eight children, the seven MetaObjectLink elements are counted; the Other element is
    // skipped, and repeated guids are kept as separate entries.
    ASSERT_EQ(map.Count(), 7u);
    const auto& links = map.Links();
    EXPECT_EQ(links[0]->FZemisLink->FObjectType, zotMap);
    auto style = std::dynamic_pointer_cast<TZemisStyleLink>(links[2]->FZemisLink);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->FGeometryType, gtLine);
    // links[1] has no geometryType attribute, so its geometry is gtNone.
    EXPECT_EQ(std::dynamic_pointer_cast<TZemisStyleLink>(links[1]->FZemisLink)->FGeometryType, gtNone);
    // geometryType is read for style links only; an unknown kind is the null kind.
    EXPECT_EQ(std::dynamic_pointer_cast<TZemisStyleLink>(links[3]->FZemisLink), nullptr);
    // The kind word "whatever" is not recognised, so the entry gets the null kind even though an
    // objectId is given.
    EXPECT_EQ(links[4]->FZemisLink->FObjectType, zotNull);
    EXPECT_TRUE(IsNull(links[4]->FZemisLink));
    // No "ZemisLink": a null link.
    EXPECT_TRUE(IsNull(links[5]->FZemisLink));
    // A link read from text alone is not assigned to a metadata object.
    EXPECT_FALSE(links[0]->FZemisLink->IsAssignedWithObject());
}

TEST(LinkTable, SavesWhatItReadAndNullLinksAsBareElements)
{
    TZemisClassifierMap map(nullptr, nullptr);
    map.LoadFromText(kTable);
    std::string text = map.SaveToText();
    // rfind at position 0 tests for a prefix. The output starts with the declaration and the
    // СВЯЗЬ_ЗЕМИС root, even though the input root was ДРУГОЙ_КОРЕНЬ.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<СВЯЗЬ_ЗЕМИС>\n", 0), 0u) << text;
    EXPECT_NE(text.find("<MetaObjectLink guid=\"cccccccc-0000-0000-0000-000000000012\"/>"), std::string::npos) << text;
    // The geometry word is written in lower case: Line becomes line.
    EXPECT_NE(text.find("<ZemisLink objectId=\"sty000000012\" objectType=\"style\" geometryType=\"line\"/>"),
              std::string::npos) << text;
    // The semTable entry is written without the geometryType it had, since that attribute is read
    // for style links only.
    EXPECT_NE(text.find("<ZemisLink objectId=\"SEM000000001\" objectType=\"semTable\"/>"), std::string::npos) << text;

    TZemisClassifierMap again(nullptr, nullptr);
    again.LoadFromText(text);
    ASSERT_EQ(again.Count(), map.Count());
    for (size_t i = 0; i < map.Count(); ++i) {
        EXPECT_EQ(again.Links()[i]->FMetaObjectId, map.Links()[i]->FMetaObjectId);
        // A null link reloads with an empty id, so the original's null entries are compared with
        // "".
        EXPECT_EQ(again.Links()[i]->FZemisLink->FId, IsNull(map.Links()[i]->FZemisLink) ? "" : map.Links()[i]->FZemisLink->FId);
    }
    // Saving the reloaded map gives the same text, so a second round trip changes nothing.
    EXPECT_EQ(again.SaveToText(), text);
}

TEST(LinkTable, MalformedFileLeavesTheTableEmpty)
{
    TZemisClassifierMap map(nullptr, nullptr);
    // The table is filled first, so the test shows that a failed load clears the earlier entries
    // instead of keeping them.
    map.LoadFromText(kTable);
    std::istringstream bad("<СВЯЗЬ_ЗЕМИС><MetaObjectLink guid='x'>");
    EXPECT_THROW(map.LoadFromStream(bad), EXmlError);
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.TryGetMetaObjectLinkByZemisId("MAP000000001"), nullptr);
    // Empty text loads as an empty table and does not throw.
    map.LoadFromText("");
    EXPECT_EQ(map.Count(), 0u);
}

TEST(LinkTable, LookupsEqualTheFirstMatchWalk)
{
    TClassifier classifier;
    std::istringstream classes(kClassifierXml), books(kRefBooksXml);
    classifier.LoadClassesFromStream(classes);
    classifier.LoadRefBooksFromStream(books);
    // With a classifier attached, the lookups below can resolve entries to classes, tables and
    // books.
    TZemisClassifierMap map(nullptr, &classifier);
    map.LoadFromText(kTable);

    // Host ids compare case-insensitively; the first entry with the id wins.
    for (const char* id : {"STY000000011", "sty000000011", "STY000000012", "MAP000000001", "ref000000001", "NONE00000000"}) {
        // The expected entry comes from a linear walk that compares upper-cased ids and stops at
        // the first hit. STY000000011 hits C11's entry before the later C12 entry, and
        // NONE00000000 hits nothing, leaving a null pointer.
        TZemisMetaObjectLinkPtr expected;
        for (const auto& entry : map.Links())
            if (AnsiUpperCase(entry->FZemisLink->FId) == AnsiUpperCase(id)) {
                expected = entry;
                break;
            }
        EXPECT_EQ(map.TryGetMetaObjectLinkByZemisId(id), expected) << id;
    }
    EXPECT_EQ(map.TryGetMetaObjectLinkByZemisId("sty000000011")->FMetaObjectId, kClassC11Guid);
    EXPECT_EQ(map.TryGetMetaClassForStyle("STY000000012")->FId, kClassC11Guid);
    EXPECT_EQ(map.TryGetMetaObject("SEM000000001")->FId, kSubTableGuid);
    // For a semTable id, the class returned is the class owning that table, here the subsection.
    EXPECT_EQ(map.TryGetMetaClassForStyle("SEM000000001")->FId, kSubGuid);
    EXPECT_EQ(map.TryGetMetaClassForStyle("NONE00000000"), nullptr);
    // Meta-object guids also match without Latin case. The first of the two C12 entries is
    // returned, the one with the null link.
    EXPECT_EQ(map.TryGetMetaObjectLinkByMetaObjectId("CCCCCCCC-0000-0000-0000-000000000012"), map.Links()[5]);

    // Registering: null links are not registered; new entries are found.
    auto section = classifier.TryGetClassById(kSectionGuid);
    // A null link is not added, so the count stays at seven.
    map.RegisterLink(*section, TZemisLink::CreateNull());
    EXPECT_EQ(map.Count(), 7u);
    map.RegisterLink(*section, std::make_shared<TZemisLink>("MAP000000099", zotMap));
    // The new entry is found by its id in lower case and resolves to the section it was registered
    // for.
    EXPECT_EQ(map.TryGetMetaObject("map000000099"), section);
    map.Clear();
    EXPECT_EQ(map.TryGetMetaObject("MAP000000099"), nullptr);
}
