// The link table against a real host database: global ids in the file, local ids in memory, binding
// to live objects when some of them were deleted, and the storage's handling of the table.
#include "ClassifierFixtures.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace Plankat;
using namespace ClassifierTest;

namespace {

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = MakeTempDir("binding");
        FHost = Zemis::TZemisHost::Create(FDir + "/db.zdb");
        FHelper.LinkWithZemis(FHost->Application());
        FDb = FHelper.ActiveDb();
        auto map = FDb->Areas()->Item(0)->Maps()->AddVectorMap();
        FMapId = map->ID();
        FLayer = map->Layers()->Add();
        FLayerId = FLayer->ID();
        FSemTableId = FLayer->SemTables()->Add()->ID();
        for (int i = 0; i < 4; ++i)
            FStyleIds.push_back(FLayer->Styles()->Add()->ID());
        FRefBookId = FDb->RefBooks()->Add()->ID();
    }
    void TearDown() override
    {
        FHelper.LinkWithZemis(nullptr);
        FDb.reset();
        FLayer.reset();
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }

    // The table the builder would have made for the fixture classifier.
    void Fill(TZemisClassifierMap& aMap)
    {
        auto entry = [&](const char* aGuid, const std::string& anId, TZemisObjectType aType, TClassifierGeometryType aGeometry = gtNone) {
            auto e = std::make_shared<TZemisMetaObjectLink>(aGuid, anId, aType);
            if (auto style = std::dynamic_pointer_cast<TZemisStyleLink>(e->FZemisLink))
                style->FGeometryType = aGeometry;
            aMap.RegisterLink(e);
        };
        entry(kSectionGuid, FMapId, zotMap);
        entry(kSubGuid, FLayerId, zotLayer);
        entry(kSubTableGuid, FSemTableId, zotSemTable);
        entry(kClassC11Guid, FStyleIds[0], zotStyle);
        entry(kClassC11Guid, FStyleIds[1], zotStyle, gtLine);
        entry(kClassC12Guid, FStyleIds[2], zotStyle);
        entry(kClassC12Guid, FStyleIds[3], zotStyle, gtArea);
        entry(kClassIdsGuid, FRefBookId, zotRefBook);
        entry("99999999-0000-0000-0000-000000000000", FStyleIds[0], zotStyle); // unknown guid
    }

    std::string FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    ZPtr<IZemisDb> FDb;
    ZPtr<IZemisLayer> FLayer;
    std::string FMapId, FLayerId, FSemTableId, FRefBookId;
    std::vector<std::string> FStyleIds;
};

} // namespace

TEST_F(BindingTest, LinkClassOperations)
{
    auto layer = TZemisLink::CreateFromObjectId(&FHelper, FHelper.ToGlobalId(FLayerId), "LAYER");
    ASSERT_TRUE(layer->IsAssignedWithObject());
    EXPECT_EQ(layer->FId, FLayerId);
    EXPECT_EQ(layer->FObjectType, zotLayer);
    EXPECT_TRUE(layer->IsSame(AnsiLowerCase(FLayerId)));

    // The object's own kind decides, whatever kind the caller names.
    auto style = TZemisLink::CreateFromObject(&FHelper, FLayer->Styles()->Item(0));
    ASSERT_NE(std::dynamic_pointer_cast<TZemisStyleLink>(style), nullptr);
    EXPECT_EQ(style->FId, FStyleIds[0]);
    EXPECT_EQ(TZemisLink::CreateFromObject(&FHelper, FDb), nullptr);
    EXPECT_EQ(TZemisLink::CreateFromObject(&FHelper, nullptr), nullptr);

    // Missing objects, wrong kinds and unknown words give null links.
    EXPECT_TRUE(IsNull(TZemisLink::CreateFromObjectId(&FHelper, FLayerId, zotStyle)));
    EXPECT_TRUE(IsNull(TZemisLink::CreateFromObjectId(&FHelper, FLayerId, "layers")));
    EXPECT_TRUE(IsNull(TZemisLink::CreateFromObjectId(&FHelper, "", zotLayer)));
    EXPECT_TRUE(IsNull(TZemisLink::CreateFromObjectLink(&FHelper, nullptr)));
    EXPECT_NE(std::dynamic_pointer_cast<TZemisStyleLink>(TZemisLink::CreateFromType(zotStyle)), nullptr);
    EXPECT_EQ(TZemisLink::CreateFromType(zotRefBook)->FObjectType, zotRefBook);
    EXPECT_TRUE(IsNull(TZemisLink::ValueOrNull(nullptr)));
}

TEST_F(BindingTest, FileHoldsGlobalIdsAndReadsBackLocalOnes)
{
    TZemisClassifierMap map(&FHelper, nullptr);
    Fill(map);
    std::string text = map.SaveToText();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("objectId=\"(\\{[0-9A-F-]{36}\\}[0-9]+)\" objectType=\"map\""))) << text;
    EXPECT_EQ(FHelper.ToLocalId(m[1]), FMapId);
    EXPECT_EQ(text.find(FStyleIds[1]), std::string::npos);
    EXPECT_NE(text.find("geometryType=\"line\""), std::string::npos);

    TZemisClassifierMap again(&FHelper, nullptr);
    again.LoadFromText(text);
    ASSERT_EQ(again.Count(), map.Count());
    for (size_t i = 0; i < map.Count(); ++i) {
        EXPECT_EQ(again.Links()[i]->FZemisLink->FId, map.Links()[i]->FZemisLink->FId);
        EXPECT_EQ(again.Links()[i]->FZemisLink->FObjectType, map.Links()[i]->FZemisLink->FObjectType);
        EXPECT_FALSE(again.Links()[i]->FZemisLink->IsAssignedWithObject());
    }

    // Through a file as well.
    std::string path = FDir + "/СВЯЗЬ_ЗЕМИС_10.xml";
    map.SaveToFile(path);
    again.LoadFromFile(path);
    EXPECT_EQ(again.SaveToText(), text);
}

TEST_F(BindingTest, BindsLiveObjectsAndSkipsDeletedOnes)
{
    // Delete the area style of C12 and the reference book from the host.
    FLayer->Styles()->Delete(3);
    FDb->RefBooks()->Delete(0);

    TClassifier classifier;
    std::istringstream classes(kClassifierXml), books(kRefBooksXml);
    classifier.LoadClassesFromStream(classes);
    classifier.LoadRefBooksFromStream(books);
    TZemisClassifierMap map(&FHelper, &classifier);
    Fill(map);
    map.LinkClassifierWithZemis();

    auto section = classifier.TryGetClassById(kSectionGuid);
    ASSERT_TRUE(section->FZemisLink->IsAssignedWithObject());
    EXPECT_EQ(section->FZemisLink->FObjectType, zotMap);
    EXPECT_NE(std::dynamic_pointer_cast<IZemisMap>(section->FZemisLink->FObject), nullptr);
    EXPECT_EQ(classifier.TryGetMetaObjectById(kSubTableGuid)->FZemisLink->FObjectType, zotSemTable);
    EXPECT_EQ(classifier.TryGetClassById(kSubGuid)->FZemisLink->FId, FLayerId);
    // The deleted book binds nothing.
    EXPECT_TRUE(IsNull(classifier.TryGetMetaObjectById(kClassIdsGuid)->FZemisLink));

    // C11: its own style and the line style, in table order; the last entry is the class's link.
    auto c11 = classifier.TryGetClassById(kClassC11Guid);
    ASSERT_EQ(c11->FStyleClasses.Count(), 2u);
    EXPECT_EQ(c11->FStyleClasses[0]->FCaption, "");
    EXPECT_EQ(c11->FStyleClasses[0]->BaseGeometryType(), gtNone);
    EXPECT_EQ(c11->FStyleClasses[1]->FCaption, "линейный");
    EXPECT_EQ(c11->FStyleClasses[1]->FZemisLink->FId, FStyleIds[1]);
    EXPECT_EQ(c11->FStyleClasses[1]->Level(), 4);
    EXPECT_EQ(c11->FStyleClasses[1]->FId, c11->FId);
    EXPECT_EQ(c11->FZemisLink->FId, FStyleIds[1]);
    EXPECT_EQ(std::dynamic_pointer_cast<TZemisStyleLink>(c11->FZemisLink)->FGeometryType, gtNone);

    // C12: the deleted area style gives no style class and does not unbind the class.
    auto c12 = classifier.TryGetClassById(kClassC12Guid);
    ASSERT_EQ(c12->FStyleClasses.Count(), 1u);
    EXPECT_EQ(c12->FStyleClasses[0]->FZemisLink->FId, FStyleIds[2]);
    EXPECT_EQ(c12->FZemisLink->FId, FStyleIds[2]);
    EXPECT_TRUE(c12->FZemisLink->IsAssignedWithObject());

    // Reverse lookups by host id, local or global, in any Latin case.
    EXPECT_EQ(map.TryGetMetaClassForStyle(FStyleIds[1]), c11.get());
    EXPECT_EQ(map.TryGetMetaClassForStyle(FHelper.ToGlobalId(FStyleIds[2])), c12.get());
    std::string lower = FStyleIds[0];
    for (char& ch : lower)
        ch = char(std::tolower((unsigned char)ch));
    EXPECT_EQ(map.TryGetMetaClassForStyle(lower), c11.get());
    EXPECT_EQ(map.TryGetMetaObject(FLayerId), classifier.TryGetClassById(kSubGuid));

    // Binding again rebuilds the style classes instead of adding to them.
    map.LinkClassifierWithZemis();
    EXPECT_EQ(c11->FStyleClasses.Count(), 2u);
}

TEST_F(BindingTest, StorageLoadsAndBindsTheTableAndKeepsItWhenMembersAreMissing)
{
    TZemisClassifierMap source(&FHelper, nullptr);
    Fill(source);
    TMetaObjectStorage storage(&FHelper);
    {
        std::istringstream in(MakePackage(source.SaveToText()));
        storage.LoadFromStream(in);
    }
    ASSERT_EQ(storage.FClassifierMap->Count(), 9u);
    auto c11 = storage.TryGetClassById(kClassC11Guid);
    ASSERT_EQ(c11->FStyleClasses.Count(), 2u);
    EXPECT_TRUE(c11->FStyleClasses[1]->FZemisLink->IsAssignedWithObject());

    // No registry: the classifier is emptied, the link table keeps what it had.
    {
        std::istringstream in(MakeZip({{"ПЛАНКАТ.xml", kClassifierXml}, {"СВЯЗЬ_ЗЕМИС_10.xml", "<СВЯЗЬ_ЗЕМИС/>"}}));
        storage.LoadFromStream(in);
    }
    EXPECT_TRUE(storage.FClassifier->FClassses.FClassses.Empty());
    EXPECT_EQ(storage.FClassifierMap->Count(), 9u);

    // A damaged link table fails the load with the parser's message and leaves the table empty.
    {
        std::istringstream in(MakePackage("<СВЯЗЬ_ЗЕМИС><MetaObjectLink"));
        EXPECT_THROW(storage.LoadFromStream(in), EXmlError);
    }
    EXPECT_EQ(storage.FClassifierMap->Count(), 0u);
    EXPECT_EQ(storage.FClassifier->FClassses.FClassses.Count(), 1u);

    // An identifier the host cannot convert: the helper's error, and the table stays empty.
    TZemisClassifierMap map(&FHelper, nullptr);
    try {
        map.LoadFromText(R"(<СВЯЗЬ_ЗЕМИС><MetaObjectLink guid="x"><ZemisLink objectId="bad" objectType="map"/></MetaObjectLink></СВЯЗЬ_ЗЕМИС>)");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ошибочный идентификатор объекта \"bad\"");
    }
    EXPECT_EQ(map.Count(), 0u);
}
