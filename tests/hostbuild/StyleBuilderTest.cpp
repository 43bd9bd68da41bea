// The symbol painter written into the styles of point classes against a real host database, the
// cases passed over, bad symbol lists, and the symbols shipped beside the module.
#include "TestDatabase.h"
#include "TestFolder.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisClassifierMap.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierStyleBuilder.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/XmlDocument.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>

using namespace Plankat;
namespace fs = std::filesystem;

namespace {

// Guids of the section, subsection and three classes declared in kClassifierXml. The class guids
// are what the symbol lists and the links registered in SetUp refer to.
const char* const kSectionGuid = "aaaaaaaa-0000-0000-0000-00000000000a";
const char* const kSubGuid = "bbbbbbbb-0000-0000-0000-00000000000b";
const char* const kPointGuid = "cccccccc-0000-0000-0000-000000000001";  // point and area
const char* const kOtherGuid = "cccccccc-0000-0000-0000-000000000002";  // point
const char* const kBareGuid = "cccccccc-0000-0000-0000-000000000003";   // no style classes

// The subsection allows points and areas. The first class declares no form of its own and so takes
// both, while the other two are declared point only. Only the first two classes get styles in
// SetUp, which leaves kBareGuid without any style class.
const char* const kClassifierXml = R"(<?xml version="1.0" encoding="utf-8"?>
<ПЛАНКАТ>
  <Раздел guid="aaaaaaaa-0000-0000-0000-00000000000a" name="MetaS" caption="Раздел">
    <Подраздел guid="bbbbbbbb-0000-0000-0000-00000000000b" name="Sub" caption="Подраздел" geometryForm="точечный, площадной">
      <КЛАСС guid="cccccccc-0000-0000-0000-000000000001" caption="Школа" code="100000001"/>
      <КЛАСС guid="cccccccc-0000-0000-0000-000000000002" caption="Больница" code="100000002" geometryForm="точечный"/>
      <КЛАСС guid="cccccccc-0000-0000-0000-000000000003" caption="Аптека" code="100000003" geometryForm="точечный"/>
    </Подраздел>
  </Раздел>
</ПЛАНКАТ>
)";

// The smallest valid PNG (1 x 1, transparent).
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1f\x15\xc4\x89"
                                     "\0\0\0\rIDATx\x9c" "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae" "B`\x82",
                                     67);

void WriteFile(const fs::path& aPath, const std::string& aBytes)
{
    // Parent folders are made first so that paths such as symbols/school.png can be written into a
    // fresh folder. Binary mode keeps the image bytes unchanged.
    fs::create_directories(aPath.parent_path());
    std::ofstream(aPath, std::ios::binary) << aBytes;
}

std::string ReadFile(const fs::path& aPath)
{
    // Reads the whole file as raw bytes, so PNG data compares byte for byte with what was written.
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A symbol list of one subsection with the given "Стиль" elements.
std::string SymbolList(const std::string& aStyles)
{
    // The subsection is named Sub, as in kClassifierXml. An empty aStyles gives a subsection with
    // no entries.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<СИМВОЛЫ><Подраздел name=\"Sub\">" + aStyles + "</Подраздел></СИМВОЛЫ>\n";
}

std::string StyleElement(const std::string& aGuid, const std::string& anImage)
{
    // Values are pasted in without escaping. An empty argument still writes the attribute, empty,
    // which the tests use for entries with a blank guid or image.
    return "<Стиль guid=\"" + aGuid + "\" image=\"" + anImage + "\"/>";
}

class StyleBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is set before the skip check because gtest still runs TearDown after a skip
        // in SetUp, and TearDown removes FDir.
        FDir = FreshTestFolder("plankat-styles");
        SKIP_WITHOUT_TEST_SERVER();
        FPath = ZemisTest::NewTestDatabaseName(FDir, "db.zdb");
        FHost = Zemis::TZemisHost::Create(FPath);
        FHelper.LinkWithZemis(FHost->Application());
        std::istringstream classes(kClassifierXml);
        FClassifier.LoadClassesFromStream(classes);

        // Styles as the builder makes them: the class's own style and one per geometry.
        auto layer = FHelper.ActiveDb()->Areas()->Item(0)->Maps()->AddVectorMap()->Layers()->Add();
        TZemisClassifierMap map(&FHelper, &FClassifier);
        // Each call makes a style whose single standard painter carries the comment that
        // ExpectUnchanged looks for. It saves the style with Update before taking its ID, and
        // registers a link from the class guid to that style with the given geometry type.
        auto add = [&](const char* aGuid, TClassifierGeometryType aGeometry) {
            auto style = layer->Styles()->Add();
            style->Painters()->Add(ptStandard)->SetComment("прежний");
            style->Update();
            auto entry = std::make_shared<TZemisMetaObjectLink>(aGuid, style->ID(), zotStyle);
            std::dynamic_pointer_cast<TZemisStyleLink>(entry->FZemisLink)->FGeometryType = aGeometry;
            map.RegisterLink(entry);
            return style->ID();
        };
        // kPointGuid gets three styles (its own, point and area), and each of them must receive
        // the symbol painter. kOtherGuid gets one style of its own.
        FPointStyles = {add(kPointGuid, gtNone), add(kPointGuid, gtPoint), add(kPointGuid, gtArea)};
        FOtherStyle = add(kOtherGuid, gtNone);
        // Binds the classifier to the host through the links registered above.
        map.LinkClassifierWithZemis();
        // Image paths in the lists are relative and the list is written into FDir, so these files
        // sit under symbols beside it. Both files hold the same 67-byte PNG.
        WriteFile(FDir / "symbols" / "school.png", kPng);
        WriteFile(FDir / "symbols" / "hospital.png", kPng);
    }
    void TearDown() override
    {
        // The helper is unlinked before the host is released, and the folder is removed last,
        // after the host is gone.
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        fs::remove_all(FDir);
    }

    std::string WriteList(const std::string& aText)
    {
        // Always the same file name in FDir, overwritten on each call, so a later list replaces
        // the earlier one.
        WriteFile(FDir / "СТИЛИ_ПЛАНКАТ.xml", aText);
        return (FDir / "СТИЛИ_ПЛАНКАТ.xml").string();
    }
    ZPtr<IZemisPainters> PaintersOf(const std::string& aStyleId)
    {
        // Looks the style up in the database by its ID each time it is called.
        return FHelper.ActiveDb()->StyleFromID(aStyleId)->Painters();
    }
    // The stored painters of every style, to tell that nothing changed.
    std::vector<std::string> Snapshot()
    {
        // The binary forms are collected in a fixed order: the three point styles, then the other.
        // Two snapshots therefore compare equal only if no painter of any of the four styles
        // changed.
        std::vector<std::string> r;
        for (const auto& id : FPointStyles)
            r.push_back(PaintersOf(id)->ToString(pfBinary));
        r.push_back(PaintersOf(FOtherStyle)->ToString(pfBinary));
        return r;
    }
    void ExpectUnchanged(const std::string& aStyleId)
    {
        auto painters = PaintersOf(aStyleId);
        // A failing ASSERT returns from this helper only, so the checks below are skipped for a
        // style whose painter count is wrong.
        ASSERT_EQ(painters->Count(), 1);
        EXPECT_EQ(painters->Item(0)->PainterType(), ptStandard);
        EXPECT_EQ(painters->Item(0)->Comment(), "прежний");
    }

    fs::path FDir;
    std::string FPath;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    TClassifier FClassifier;
    std::vector<std::string> FPointStyles;
    std::string FOtherStyle;
};

// Checks the one symbol painter of a style, figure by figure.
void ExpectSymbolPainter(const ZPtr<IZemisPainters>& aPainters, const std::string& anImage)
{
    // The builder must leave exactly one painter, so a rerun that added a painter instead of
    // replacing one would fail here.
    ASSERT_EQ(aPainters->Count(), 1);
    auto painter = std::dynamic_pointer_cast<IZemisSymbolPainter>(aPainters->Item(0));
    ASSERT_TRUE(painter);
    EXPECT_EQ(painter->PainterType(), ptSymbol);
    EXPECT_EQ(painter->Comment(), "символ");
    EXPECT_EQ(painter->PaintMethod(), 0);
    auto picture = painter->Picture();
    // The picture spans 0.011 on each axis and is centred on the origin.
    EXPECT_DOUBLE_EQ(picture->X1(), -0.0055);
    EXPECT_DOUBLE_EQ(picture->Y1(), -0.0055);
    EXPECT_DOUBLE_EQ(picture->X2(), 0.0055);
    EXPECT_DOUBLE_EQ(picture->Y2(), 0.0055);

    struct TExpected {
        const char* Name;
        int Kind;
        double Radius; // half the size, rounded to two decimals, in thousandths
        bool Visible;
        double PenWidth; // 0: not set by the builder
        uint32_t PenColor;
        int PenStyle;
        int BrushStyle; // -1: not set by the builder
    };
    // Figures are expected in this order, each a square centred on the origin. For _border2, with
    // radius 0.00385, Left and Top are -0.00385 and Width and Height are 0.0077.
    const TExpected expected[] = {
        {"_border3", fkRing, 0.0047, false, 0.3, 0x000000, 0, 1},
        {"_border2", fkRing, 0.00385, false, 0.3, 0x000000, 0, 1},
        {"_border1", fkRing, 0.003, true, 0.3, 0x000000, 0, 1},
        {"_picture", fkPicture, 0.003, true, 0, 0x000000, 5, 1},
        {"_cross", fkCross, 0.003, false, 0.2, 0x0000FF, 0, -1},
    };
    auto figures = picture->Figures();
    ASSERT_EQ(figures->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TExpected& e = expected[i];
        SCOPED_TRACE(e.Name);
        auto f = figures->Item(i);
        EXPECT_EQ(f->Name(), e.Name);
        EXPECT_EQ(f->Kind(), e.Kind);
        EXPECT_EQ(f->Visible(), e.Visible);
        EXPECT_DOUBLE_EQ(f->Left(), -e.Radius);
        EXPECT_DOUBLE_EQ(f->Top(), -e.Radius);
        EXPECT_DOUBLE_EQ(f->Width(), 2 * e.Radius);
        EXPECT_DOUBLE_EQ(f->Height(), 2 * e.Radius);
        // A zero pen width in the table means the width is not checked. A negative brush style
        // means the brush is not checked.
        if (e.PenWidth) {
            EXPECT_DOUBLE_EQ(f->Pen()->Width(), e.PenWidth);
        }
        EXPECT_EQ(f->Pen()->Color(), e.PenColor);
        EXPECT_EQ(f->Pen()->Style(), e.PenStyle);
        if (e.BrushStyle >= 0) {
            EXPECT_EQ(f->Brush()->Style(), e.BrushStyle);
        }
    }
    // Figure index 3 is _picture. Its image bytes must equal the file the list named, and it is
    // drawn stretched, proportional, centred and transparent.
    auto image = std::dynamic_pointer_cast<IZemisImageFigure>(figures->Item(3));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ImageData(), anImage);
    EXPECT_TRUE(image->Stretch());
    EXPECT_TRUE(image->Proportional());
    EXPECT_TRUE(image->Center());
    EXPECT_TRUE(image->Transparent());
}

} // namespace

TEST_F(StyleBuilderTest, EveryStyleOfAListedClassGetsTheSymbolPainter)
{
    // The list names one class, and each of its three styles (own, point and area alike) must get
    // the same painter.
    TZemisClassifierStyleBuilder builder(&FHelper);
    std::string list = WriteList(SymbolList(StyleElement(kPointGuid, "symbols/school.png")));
    builder.CreatePointStyles(FClassifier, list);
    for (const auto& id : FPointStyles) {
        SCOPED_TRACE(id);
        ExpectSymbolPainter(PaintersOf(id), kPng);
    }
    ExpectUnchanged(FOtherStyle); // its class is not listed

    // A second run replaces the painter rather than adding one; it survives reopening the database.
    builder.CreatePointStyles(FClassifier, list);
    // The helper is unlinked before the host is dropped. The database is then reopened with Open
    // on the same file, so the checks below read what was stored.
    FHelper.LinkWithZemis(nullptr);
    FHost.reset();
    FHost = Zemis::TZemisHost::Open(FPath);
    FHelper.LinkWithZemis(FHost->Application());
    for (const auto& id : FPointStyles)
        ExpectSymbolPainter(PaintersOf(id), kPng);
}

TEST_F(StyleBuilderTest, EntriesThatCannotBeAppliedArePassedOver)
{
    // The style of the other class is gone from the database, though still bound.
    auto db = FHelper.ActiveDb();
    // The style is found through its layer and removed by index. The link registered in SetUp is
    // left in place.
    auto layer = db->StyleFromID(FOtherStyle)->Layer();
    for (int i = 0; i < layer->Styles()->Count(); ++i)
        if (layer->Styles()->Item(i)->ID() == FOtherStyle)
            layer->Styles()->Delete(i);
    ASSERT_FALSE(db->StyleExists(FOtherStyle));

    // Each entry is unusable for one reason, and the last element is not a Стиль at all. Several
    // entries carry both guid and image, so the list itself is accepted and only its entries are
    // passed over.
    const std::string styles = "<Стиль image=\"symbols/school.png\"/>"                          // no guid
                               "<Стиль guid=\"" + std::string(kPointGuid) + "\"/>"                // no image
                               + StyleElement(kPointGuid, "") + StyleElement("", "symbols/school.png") +
                               StyleElement("99999999-0000-0000-0000-000000000000", "symbols/school.png") // unknown class
                               + StyleElement(kBareGuid, "symbols/school.png")                   // no style classes
                               + StyleElement(kPointGuid, "symbols/missing.png")                 // no image file
                               + StyleElement(kPointGuid, "symbols")                             // a folder
                               + StyleElement(kOtherGuid, "symbols/hospital.png")                // its style is gone
                               + "<Другой guid=\"" + kPointGuid + "\" image=\"symbols/school.png\"/>";
    TZemisClassifierStyleBuilder builder(&FHelper);
    // Passing over is silent: no exception is thrown, and none of the point styles is touched,
    // even though several entries name kPointGuid.
    EXPECT_NO_THROW(builder.CreatePointStyles(FClassifier, WriteList(SymbolList(styles))));
    for (const auto& id : FPointStyles)
        ExpectUnchanged(id);

    // Only "Подраздел" children of the document element are read: a list of none is refused.
    std::string nested = "<?xml version=\"1.0\"?><СИМВОЛЫ>" + StyleElement(kPointGuid, "symbols/school.png") +
                         "<Группа><Подраздел>" + StyleElement(kPointGuid, "symbols/school.png") + "</Подраздел></Группа></СИМВОЛЫ>";
    // Neither the entry directly under the root nor the one in the nested subsection is counted.
    // The file is therefore treated like one with no entries.
    EXPECT_THROW(builder.CreatePointStyles(FClassifier, WriteList(nested)), Exception);
    for (const auto& id : FPointStyles)
        ExpectUnchanged(id);
}

TEST_F(StyleBuilderTest, BadSymbolListsChangeNothing)
{
    // Name labels the trace. Missing removes the file instead of writing Text. Message is matched
    // as a substring of what().
    struct TCase {
        const char* Name;
        std::string Text; // written unless Missing
        bool Missing;
        const char* Message; // part of the error's text; nullptr: no error
    };
    const std::string valid = StyleElement(kPointGuid, "symbols/school.png");
    // Expected for the four cases below that are read but hold no usable entry.
    const char* const kNoEntry = "не является списком символов: в нём нет ни одного элемента \"Стиль\" с атрибутами guid и "
                                 "image в элементе \"Подраздел\"";
    const TCase cases[] = {
        {"missing file", "", true, "Не удалось открыть файл"},
        {"not XML", "Стиль guid", false, "СТИЛИ_ПЛАНКАТ.xml"},
        {"cut short", SymbolList(valid).substr(0, 80), false, "СТИЛИ_ПЛАНКАТ.xml"},
        {"entity", "<!DOCTYPE x [<!ENTITY e \"symbols/school.png\">]><x><Подраздел><Стиль guid=\"" + std::string(kPointGuid) +
                       "\" image=\"&e;\"/></Подраздел></x>",
         false, "СТИЛИ_ПЛАНКАТ.xml"},
        // Read, but holding no entry: not a symbol list (the status-style sets file has its name).
        {"empty file", "", false, kNoEntry},
        {"blank file", " \n", false, kNoEntry},
        {"status-style sets", "<?xml version=\"1.0\"?><СВЯЗЬ_ЗЕМИС><MetaObjectStyle MetaObjectId=\"" + std::string(kPointGuid) +
                                  "\"/></СВЯЗЬ_ЗЕМИС>",
         false, kNoEntry},
        {"entries without image", SymbolList(StyleElement(kPointGuid, "")), false, kNoEntry},
    };
    TZemisClassifierStyleBuilder builder(&FHelper);
    const auto before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from no list file, so the missing-file case really finds none and no
        // earlier text carries into the next case.
        fs::remove(FDir / "СТИЛИ_ПЛАНКАТ.xml");
        std::string path = c.Missing ? (FDir / "СТИЛИ_ПЛАНКАТ.xml").string() : WriteList(c.Text);
        if (c.Message) {
            try {
                builder.CreatePointStyles(FClassifier, path);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            }
        } else {
            EXPECT_NO_THROW(builder.CreatePointStyles(FClassifier, path));
        }
        // The snapshot was taken once before the loop, so every case, refused or not, must leave
        // all four styles exactly as SetUp stored them.
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(StyleBuilderTest, AnImageTheHostRefusesChangesNoStyle)
{
    // A file the host cannot read as an image, listed after a good entry for another class.
    WriteFile(FDir / "symbols" / "broken.png", "not an image");
    std::string list = WriteList(SymbolList(StyleElement(kOtherGuid, "symbols/hospital.png") +
                                            StyleElement(kPointGuid, "symbols/broken.png")));
    TZemisClassifierStyleBuilder builder(&FHelper);
    // The host's refusal surfaces as EZemisHostError. The good entry listed before it must not
    // have been applied either, so no style changes when one image fails.
    EXPECT_THROW(builder.CreatePointStyles(FClassifier, list), EZemisHostError);
    ExpectUnchanged(FOtherStyle); // listed first, with a good image
    for (const auto& id : FPointStyles)
        ExpectUnchanged(id);

    // Unlinked: the helper's refusal, not a crash.
    FHelper.LinkWithZemis(nullptr);
    // The exception type here differs from the host error above, which tells the two failures
    // apart.
    EXPECT_THROW(builder.CreatePointStyles(FClassifier, list), EPlankatAddonException);
}

// The symbol list and images built beside the module: one entry per class of the default classifier
// that can be a point, each with a PNG, and the list works end to end.
TEST(ShippedSymbolsTest, OneImagePerPointClass)
{
    SKIP_WITHOUT_TEST_SERVER();
    // The build folder: from the test environment, else the parent of this program's bin/.
    const char* buildDir = std::getenv("PLANKAT_BUILD_DIR");
    // Two parent steps lead from the program file to the build folder, so the program is expected
    // in bin directly under it. Reading /proc/self/exe needs Linux.
    const fs::path build = buildDir ? fs::path(buildDir) : fs::canonical("/proc/self/exe").parent_path().parent_path();
    const fs::path list = build / "lib" / "СТИЛИ_ПЛАНКАТ.xml";
    ASSERT_TRUE(fs::exists(list)) << list;

    TMetaObjectStorage storage(nullptr);
    // Loads the default classifier, the one the shipped list is checked against, from the module's
    // resources.
    storage.LoadFromResource("DEFAULT_CLASSIFIER");
    std::set<std::string> pointClasses;
    storage.FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
        // The nearest declared form decides: a surface-water class declared areal under a
        // subsection that also allows points is drawn as an area only.
        const TMetaClass* declared = aClass.get();
        // Walks up from the class until a non-empty declared geometry list is found. A class with
        // none anywhere up the chain ends with declared null and is not counted.
        while (declared && declared->FSupportGeometryTypes.Empty())
            declared = declared->Base();
        // Only classes at level 3 or deeper count, and only when that nearest declaration contains
        // a point.
        if (aClass->Level() >= 3 && declared && declared->FSupportGeometryTypes.Contains(gtPoint))
            pointClasses.insert(aClass->FId);
    });
    ASSERT_FALSE(pointClasses.empty());

    TXmlDocument doc = TXmlDocument::Parse(ReadFile(list), "СТИЛИ_ПЛАНКАТ.xml");
    std::set<std::string> listed;
    std::string firstGuid, firstImage;
    Xml::ForEachChild(doc.Root(), "Подраздел", [&](xmlNodePtr aSection) {
        Xml::ForEachChild(aSection, "Стиль", [&](xmlNodePtr aStyle) {
            std::string guid = Xml::Attribute(aStyle, "guid");
            std::string image = Xml::Attribute(aStyle, "image");
            // insert reports false for a guid already seen, which catches a class listed twice,
            // even in different subsections.
            EXPECT_TRUE(listed.insert(guid).second) << "listed twice: " << guid;
            EXPECT_TRUE(pointClasses.count(guid)) << "not a point class: " << guid;
            // Images are resolved against the list's own folder. Their first 8 bytes must be the
            // PNG signature.
            std::string bytes = ReadFile(list.parent_path() / image);
            EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << image;
            // The first entry met in document order is kept for the end-to-end check below.
            if (firstGuid.empty())
                firstGuid = guid, firstImage = image;
        });
    });
    std::vector<std::string> unlisted, extra;
    // Both std::set containers are sorted, as set_difference needs. With both differences empty,
    // the listed guids are exactly the point classes.
    std::set_difference(pointClasses.begin(), pointClasses.end(), listed.begin(), listed.end(), std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), pointClasses.begin(), pointClasses.end(), std::back_inserter(extra));
    EXPECT_EQ(unlisted, std::vector<std::string>{}) << "point classes without a symbol";
    EXPECT_EQ(extra, std::vector<std::string>{}) << "listed classes that are no point classes";

    // A style of the first listed class gets its picture from the shipped file.
    fs::path dir = FreshTestFolder("plankat-shipped");
    {
        // A fresh database in its own folder, with one new style bound to the first listed class
        // through a link without a geometry type.
        auto host = Zemis::TZemisHost::Create(ZemisTest::NewTestDatabaseName(dir, "db.zdb"));
        TZemisAPIHelper helper;
        helper.LinkWithZemis(host->Application());
        auto style = helper.ActiveDb()->Areas()->Item(0)->Maps()->AddVectorMap()->Layers()->Add()->Styles()->Add();
        TZemisClassifierMap map(&helper, storage.FClassifier.get());
        map.RegisterLink(std::make_shared<TZemisMetaObjectLink>(firstGuid, style->ID(), zotStyle));
        map.LinkClassifierWithZemis();
        // The builder reads the shipped list where it lies, so the picture must equal the bytes of
        // the shipped image file.
        TZemisClassifierStyleBuilder(&helper).CreatePointStyles(*storage.FClassifier, list.string());
        ExpectSymbolPainter(helper.ActiveDb()->StyleFromID(style->ID())->Painters(), ReadFile(list.parent_path() / firstImage));
        // The map's classifier pointer is cleared and the helper is unlinked before the block
        // ends. The host, declared first, is destroyed last.
        map.FClassifier = nullptr;
        helper.LinkWithZemis(nullptr);
    }
    // Runs only after the block has destroyed the host.
    fs::remove_all(dir);
}
