// Class style sets on a real host database and real host painters: the file round trip (painters as
// Base64 text), the kinds read from "type", bad files, what each kind does to the painters of a drawn
// object, and the sets loaded with a package.
#include "ClassifierFixtures.h"
#include "PainterFixtures.h"
#include "TestFolder.h"
#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/settings/ModuleParameters.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace Plankat;
using namespace ClassifierTest;

namespace {

// Written in lower case; a lookup that spells it in upper case still finds the class's set.
const char* const kClassGuid = "cccccccc-0000-0000-0000-000000000001";

// Each test gets a fresh folder with a host database and a helper linked to its application, so
// local and global style ids convert against that database. FParameters supplies the view scales
// that the Modify calls read.
class ClassStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = FreshTestFolder("plankat-class-styles");
        FHost = Zemis::TZemisHost::Create((FDir / "db.zdb").string());
        FHelper.LinkWithZemis(FHost->Application());
    }
    void TearDown() override
    {
        // Unlinks the helper before releasing the host, the reverse of SetUp.
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }
    // A new, empty painter collection made by the host application.
    ZPtr<IZemisPainters> Painters() { return NewPainters(*FHost->Application()); }
    // A local id of this database.
    std::string StyleId(int aNumber)
    {
        // The global form is the braced GUID followed by the number, converted to this database's
        // local id. Tests call this again and compare the results, so equal numbers must give
        // equal ids.
        return FHelper.ToLocalId("{5A5A0000-1111-2222-3333-444444444444}" + std::to_string(aNumber));
    }
    std::string Document(const std::string& aSets)
    {
        // Wraps style sets in the root element the loader reads, after an XML declaration.
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<СВЯЗЬ_ЗЕМИС>" + aSets + "</СВЯЗЬ_ЗЕМИС>";
    }

    std::filesystem::path FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    TModuleParameters FParameters;
};

} // namespace

TEST_F(ClassStylesTest, SavedSetsReadBackWithTheSamePaintersUnderTheSameLocalIds)
{
    // A complex set with area geometry and painters for three statuses, and a symbol set without
    // geometry, are saved and read back. The empty collection for elimination is left out of the
    // text, and ids are written in global form. The painters come back with the same binary text,
    // and saving the read registry gives the same text again.
    TClassifierMetaClassStyles registry(&FHelper);
    auto complex = std::make_shared<TComplexMetaClassStyles>(kClassGuid, StyleId(7));
    complex->FGeometryType = gtArea;
    auto existing = Painters();
    AddStandard(*existing, 0x000080, "существующий");
    AddSymbol(*existing);
    auto planned = Painters();
    AddStandard(*planned, 0x0000FF, "планируемый");
    complex->ReplacePaintersFor(dosExisting, existing, false);
    complex->ReplacePaintersFor(dosPlannedForPlacement, planned, true);
    complex->ReplacePaintersFor(dosPlannedToBeEliminated, Painters(), false); // empty: not written
    registry.Add(complex);
    registry.Add(std::make_shared<TSymbolMetaClassStyles>("cccccccc-0000-0000-0000-000000000002", StyleId(8)));

    std::string text = registry.SaveToText();
    EXPECT_NE(text.find("type=\"complex\""), std::string::npos);
    EXPECT_NE(text.find("paintersType=\"binary\""), std::string::npos);
    EXPECT_EQ(text.find(StyleId(7)), std::string::npos) << "ids are written in global form";
    EXPECT_EQ(text.find("plannedToBeEliminated"), std::string::npos);

    std::string file = (FDir / "СТИЛИ_ПЛАНКАТ.xml").string();
    registry.SaveToFile(file);
    TClassifierMetaClassStyles read(&FHelper);
    read.LoadFromFile(file);
    ASSERT_EQ(read.Count(), 2u);
    // The set read back is found by the local id it was saved under, though the file holds only
    // the global one.
    auto back = std::dynamic_pointer_cast<TComplexMetaClassStyles>(read.TryGet(StyleId(7)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FMetaObjectId, kClassGuid);
    EXPECT_EQ(back->FStyleId, StyleId(7));
    EXPECT_EQ(back->FGeometryType, std::optional(gtArea));
    EXPECT_EQ(back->TryGetPaintersFor(dosExisting)->ToString(pfBinary), existing->ToString(pfBinary));
    EXPECT_EQ(back->TryGetPaintersFor(dosPlannedForPlacement)->ToString(pfBinary), planned->ToString(pfBinary));
    EXPECT_EQ(back->TryGetPaintersFor(dosPlannedToBeEliminated), nullptr);
    EXPECT_EQ(back->TryGetPaintersFor(dosUnknown), nullptr);
    EXPECT_EQ(read.TryGet(FHelper.ToGlobalId(StyleId(8)))->FType, mcsSymbol) << "a global id finds the set too";
    EXPECT_EQ(read.TryGet(StyleId(8))->FGeometryType, std::nullopt);
    // The class is found with its GUID in upper case, but only for the geometry saved with it, so
    // gtPoint finds nothing.
    EXPECT_EQ(read.TryGetForClass("CCCCCCCC-0000-0000-0000-000000000001", gtArea), back);
    EXPECT_EQ(read.TryGetForClass(kClassGuid, gtPoint), nullptr);
    EXPECT_EQ(read.SaveToText(), text);
}

TEST_F(ClassStylesTest, KindsStatusesAndPainterTextAsRead)
{
    auto painters = Painters();
    AddStandard(*painters, 0x00FF00);
    const std::string good = painters->ToString(pfBinary);
    std::string id1 = FHelper.ToGlobalId(StyleId(1)), id2 = FHelper.ToGlobalId(StyleId(2)), id3 = FHelper.ToGlobalId(StyleId(3));
    TClassifierMetaClassStyles registry(&FHelper);
    // The document gives style 1 twice, so three sets remain. Kind words compare without case, as
    // SYMBOL and Complex show. In the repeat of style 1, the second, empty existing element
    // replaces the first, leaving that status without painters.
    registry.LoadFromText(Document(
        "<MetaObjectStyle guid=\"g1\" styleId=\"" + id1 + "\">"
        "<style status=\"existing\">" + good + "</style>"
        "<style status=\"plannedForPlacement\">not base64!</style>"
        "<style status=\"plannedForReconstruction\">QUJD</style>"
        "<style status=\"plannedToBeEliminated\"></style>"
        "<style status=\"будущий\">" + good + "</style>"
        "</MetaObjectStyle>"
        "<MetaObjectStyle type=\"SYMBOL\" guid=\"g2\" styleId=\"" + id2 + "\"/>"
        "<MetaObjectStyle type=\"Complex\" guid=\"g3\" styleId=\"" + id3 + "\"/>"
        "<MetaObjectStyle type=\"complex\" guid=\"g1-again\" styleId=\"" + id1 + "\">"
        "<style status=\"existing\">" + good + "</style><style status=\"existing\"></style></MetaObjectStyle>"));
    ASSERT_EQ(registry.Count(), 3u);
    auto first = std::dynamic_pointer_cast<TComplexMetaClassStyles>(registry.TryGet(StyleId(1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FMetaObjectId, "g1-again") << "a later set of the same style replaces the earlier one";
    EXPECT_EQ(first->TryGetPaintersFor(dosExisting), nullptr) << "a later element of a status replaces the earlier one";
    EXPECT_EQ(registry.TryGet(StyleId(2))->FType, mcsSymbol);
    EXPECT_EQ(registry.TryGet(StyleId(3))->FType, mcsComplex);

    // The first set as it stood alone: text that is no painter collection leaves the status without
    // painters; an unknown status word stands for the unknown status.
    registry.LoadFromText(Document("<MetaObjectStyle guid=\"g1\" styleId=\"" + id1 + "\">"
        "<style status=\"existing\">" + good + "</style>"
        "<style status=\"plannedForPlacement\">not base64!</style>"
        "<style status=\"plannedForReconstruction\">QUJD</style>"
        "<style status=\"будущий\">" + good + "</style></MetaObjectStyle>"));
    auto alone = std::dynamic_pointer_cast<TComplexMetaClassStyles>(registry.TryGet(StyleId(1)));
    ASSERT_NE(alone, nullptr) << "a set without \"type\" is complex";
    // Read back as a complex set, the existing status gets the single 0x00FF00 pen saved in good.
    EXPECT_EQ(PenColours(*alone->TryGetPaintersFor(dosExisting)), std::vector<uint32_t>{0x00FF00});
    EXPECT_EQ(alone->TryGetPaintersFor(dosPlannedForPlacement), nullptr);
    EXPECT_EQ(alone->TryGetPaintersFor(dosPlannedForReconstruction), nullptr);
    // dosUnknown holds the painters given with the unknown status word.
    EXPECT_NE(alone->TryGetPaintersFor(dosUnknown), nullptr);
}

// A local id in the file may be spelt in lower case: still one set per style, found by either
// spelling, and the file written reads back to the same sets.
TEST_F(ClassStylesTest, ALocalIdSpeltInLowerCaseIsTheSameStyle)
{
    const std::string id = StyleId(10), lower = LowerCaseLatin(id);
    // The assertion makes sure lowering changes the id; otherwise both spellings would be one
    // string and the test would prove nothing.
    ASSERT_NE(id, lower);
    TClassifierMetaClassStyles registry(&FHelper);
    registry.LoadFromText(Document("<MetaObjectStyle type=\"symbol\" guid=\"g1\" styleId=\"" + id + "\"/>"
                                   "<MetaObjectStyle type=\"symbol\" guid=\"g2\" styleId=\"" + lower + "\"/>"));
    // The lower-case set g2 comes later and replaces the first, so one set remains, found under
    // either spelling.
    ASSERT_EQ(registry.Count(), 1u);
    EXPECT_EQ(registry.Items()[0]->FMetaObjectId, "g2");
    EXPECT_EQ(registry.TryGet(lower), registry.TryGet(id));
    EXPECT_TRUE(registry.IsExist(id));
    TClassifierMetaClassStyles read(&FHelper);
    read.LoadFromText(registry.SaveToText());
    EXPECT_EQ(read.Count(), 1u);
}

TEST_F(ClassStylesTest, BadFilesFailClearly)
{
    TClassifierMetaClassStyles registry(&FHelper);
    // The registry starts with one set, so each failed load shows whether earlier content
    // survives. Text that does not parse leaves it untouched, with an error naming the styles file
    // even though the text came from memory. A document that parses clears the registry first, so
    // an unknown kind keeps only the sets read before it, and a bad style id leaves none.
    registry.Add(std::make_shared<TSymbolMetaClassStyles>("g0", StyleId(9)));
    std::string id1 = FHelper.ToGlobalId(StyleId(1));
    struct TCase {
        std::string Text;
        std::string Message;   // part of the error's text
        size_t CountAfter;     // sets stored after the failure
    };
    const TCase cases[] = {
        // Nothing parses: the registry keeps what it held.
        {"<СВЯЗЬ_ЗЕМИС><MetaObjectStyle", "СТИЛИ_ПЛАНКАТ.xml", 1},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "СТИЛИ_ПЛАНКАТ.xml", 1},
        // An unknown kind stops the load; the sets read before it stay.
        {Document("<MetaObjectStyle type=\"symbol\" guid=\"g1\" styleId=\"" + id1 +
                  "\"/><MetaObjectStyle type=\"default\" guid=\"g2\"/><MetaObjectStyle type=\"symbol\" guid=\"g3\"/>"),
         "Не известный тип класса TMetaClassStyles", 1},
        {Document("<MetaObjectStyle type=\"растр\" guid=\"g2\"/>"), "Не известный тип класса TMetaClassStyles", 0},
        // A style id that is no host id.
        {Document("<MetaObjectStyle type=\"symbol\" guid=\"g1\" styleId=\"12345\"/>"), "Ошибочный идентификатор объекта", 0},
    };
    // A load that throws nothing counts as a failure. Any error derived from Exception passes if
    // its text contains the expected part.
    for (const auto& c : cases) {
        try {
            registry.LoadFromText(c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(registry.Count(), c.CountAfter) << c.Text;
    }
    // A missing file gives EInOutError rather than a parse error.
    EXPECT_THROW(registry.LoadFromFile((FDir / "нет.xml").string()), EInOutError);
    // An empty document and one with another root are empty registries.
    registry.LoadFromText("");
    // No error is thrown here, unlike for the cut-off document above.
    EXPECT_EQ(registry.Count(), 0u);
    registry.LoadFromText("<ДРУГОЙ/>");
    EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(ClassStylesTest, ComplexSetsDrawTheStatusPaintersAndRescale)
{
    // A complex set with two stored pens for the existing status is applied to drawn painters that
    // hold one white pen at view scale 7.
    TComplexMetaClassStyles set(kClassGuid, StyleId(1));
    auto existing = Painters();
    AddStandard(*existing, 0x000080);
    AddStandard(*existing, 0x008000);
    set.ReplacePaintersFor(dosExisting, existing, true);
    existing->Clear(); // a clone was stored

    struct TCase {
        TDataObjectStatus Status;
        std::vector<uint32_t> Colours;
    };
    // The existing status swaps in the two stored pens; statuses without painters keep the drawn
    // white pen.
    const TCase cases[] = {
        {dosExisting, {0x000080, 0x008000}},
        {dosPlannedForPlacement, {0xFFFFFF}}, // no painters for it: the style's own
        {dosUnknown, {0xFFFFFF}},
    };
    // The complex kind scales with FStylesViewScale, so every pen ends at 1/2000 = 0.0005 whatever
    // it had before. The symbol scale of 500 is not used here.
    FParameters.FStylesViewScale = 2000;
    FParameters.FSymbolStylesViewScale = 500;
    for (const auto& c : cases) {
        auto drawn = Painters();
        AddStandard(*drawn, 0xFFFFFF)->Pen()->SetViewScale(7);
        set.Modify(FParameters, c.Status, dorsFederal, *drawn);
        EXPECT_EQ(PenColours(*drawn), c.Colours) << int(c.Status);
        for (int i = 0; i < drawn->Count(); ++i)
            EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(drawn->Item(i))->Pen()->ViewScale(), 1.0 / 2000);
    }
    EXPECT_EQ(PenColours(*set.TryGetPaintersFor(dosExisting)), (std::vector<uint32_t>{0x000080, 0x008000}))
        << "drawing does not change the stored painters";

    // Both scales 0: every kind of painter gets 0; the default kind only rescales.
    FParameters.Reset();
    // One painter of each kind, all at scale 3, goes through the default kind with an elimination
    // status. All three scales become 0, while figure visibility and the pen colour stay as they
    // were.
    auto drawn = Painters();
    AddStandard(*drawn, 0x0000FF)->Pen()->SetViewScale(3);
    std::dynamic_pointer_cast<IZemisTextPainter>(drawn->Add(ptText))->Font()->SetViewScale(3);
    AddSymbol(*drawn)->SetPictureZoomScale(3);
    std::string before = FigureVisibility(*drawn);
    TDefaultMetaClassStyle().Modify(FParameters, dosPlannedToBeEliminated, dorsFederal, *drawn);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(drawn->Item(0))->Pen()->ViewScale(), 0.0);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisTextPainter>(drawn->Item(1))->Font()->ViewScale(), 0.0);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisSymbolPainter>(drawn->Item(2))->PictureZoomScale(), 0.0);
    EXPECT_EQ(FigureVisibility(*drawn), before);
    EXPECT_EQ(PenColours(*drawn), std::vector<uint32_t>{0x0000FF});
}

TEST_F(ClassStylesTest, SymbolSetsShowRingsByLevelAndTheCrossForElimination)
{
    // Figures: _border3 _border2 _border1 _picture _cross (unnamed); before: 0 0 1 0 0 1.
    struct TCase {
        TDataObjectStatus Status;
        TDataObjectRegionStatus Region;
        const char* Visible;
        uint32_t PictureBrush; // colour; style solid unless the brush is left clear
        bool Solid;
    };
    // Each visibility string follows the picture's six figures in order. The region decides the
    // rings: local shows only _border1, regional adds _border2, federal shows all three, and an
    // unknown region shows only _border1, as local does. Elimination also shows _cross. The
    // _picture brush takes a colour by status, white for existing and elimination, and an unknown
    // status leaves the brush clear.
    const TCase cases[] = {
        {dosExisting, dorsLocal, "001101", 0xFFFFFF, true},
        {dosExisting, dorsRegional, "011101", 0xFFFFFF, true},
        {dosPlannedForPlacement, dorsFederal, "111101", 0x0000FF, true},
        {dosPlannedForReconstruction, dorsRegional, "011101", 0x00FFFF, true},
        {dosPlannedToBeEliminated, dorsLocal, "001111", 0xFFFFFF, true},
        {dosPlannedToBeEliminated, dorsUnknown, "001111", 0xFFFFFF, true},
        {dosExisting, dorsUnknown, "001101", 0xFFFFFF, true},
        {dosUnknown, dorsRegional, "011101", 0, false},
    };
    TSymbolMetaClassStyles set(kClassGuid, StyleId(1));
    FParameters.FStylesViewScale = 100;
    // The symbol kind scales with FSymbolStylesViewScale: the symbol's zoom and the standard pen
    // both end at 1/4 = 0.25, not 1/100.
    FParameters.FSymbolStylesViewScale = 4;
    for (const auto& c : cases) {
        auto drawn = Painters();
        AddStandard(*drawn, 0x000000);
        auto symbol = AddSymbol(*drawn);
        set.Modify(FParameters, c.Status, c.Region, *drawn);
        EXPECT_EQ(FigureVisibility(*drawn), c.Visible) << int(c.Status) << "/" << int(c.Region);
        // Figure 3 is _picture. Its brush style is 0 when solid and 1 when clear, and the colour
        // is checked only for a solid brush.
        auto brush = symbol->Picture()->Figures()->Item(3)->Brush();
        EXPECT_EQ(brush->Style(), c.Solid ? 0 : 1);
        if (c.Solid) {
            EXPECT_EQ(brush->Color(), c.PictureBrush);
        }
        EXPECT_DOUBLE_EQ(symbol->PictureZoomScale(), 0.25);
        EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(drawn->Item(0))->Pen()->ViewScale(), 0.25);
    }
    // Names compare with Latin letters folded; an existing local object hides a shown cross.
    auto drawn = Painters();
    auto symbol = AddSymbol(*drawn);
    // Upper-case _BORDER2 still counts as the second ring, and the cross is made visible before
    // drawing.
    symbol->Picture()->Figures()->Item(1)->SetName("_BORDER2");
    symbol->Picture()->Figures()->Item(4)->SetVisible(true);
    set.Modify(FParameters, dosPlannedForPlacement, dorsRegional, *drawn);
    // Planned placement in a regional object shows _BORDER2 and hides the cross again.
    EXPECT_EQ(FigureVisibility(*drawn), "011101");
    set.Modify(FParameters, dosExisting, dorsLocal, *drawn);
    // The same painters redrawn as existing and local hide _BORDER2 again, so each Modify sets
    // every ring anew rather than only showing more of them.
    EXPECT_EQ(FigureVisibility(*drawn), "001101");
}

TEST_F(ClassStylesTest, APackageLoadReplacesTheSets)
{
    auto painters = Painters();
    AddStandard(*painters, 0x00FF00);
    // The first load gives two sets. A styles file with only its root replaces them with none, and
    // a load without a styles file also ends with none.
    std::string sets = Document("<MetaObjectStyle guid=\"g1\" styleId=\"" + FHelper.ToGlobalId(StyleId(1)) + "\"><style status=\"existing\">" +
                                painters->ToString(pfBinary) + "</style></MetaObjectStyle>"
                                "<MetaObjectStyle type=\"symbol\" guid=\"g2\" styleId=\"" + FHelper.ToGlobalId(StyleId(2)) + "\"/>");
    // Rewrites all three files each time, so the loads differ only in the styles file.
    auto write = [&](const std::string& aStyles) {
        std::ofstream(FDir / "ПЛАНКАТ.xml") << kClassifierXml;
        std::ofstream(FDir / "РЕЕСТР_СЛОВАРЕЙ_10.xml") << kRefBooksXml;
        std::ofstream(FDir / "СТИЛИ_ПЛАНКАТ.xml") << aStyles;
    };
    TMetaObjectStorage storage(&FHelper);
    write(sets);
    storage.LoadFromFolder(FDir.string());
    EXPECT_EQ(storage.FClassifierStyles->Count(), 2u);
    EXPECT_NE(storage.FClassifierStyles->TryGet(StyleId(1)), nullptr);

    write("<СВЯЗЬ_ЗЕМИС/>");
    storage.LoadFromFolder(FDir.string());
    EXPECT_EQ(storage.FClassifierStyles->Count(), 0u);
    std::filesystem::remove(FDir / "СТИЛИ_ПЛАНКАТ.xml");
    write(sets);
    std::filesystem::remove(FDir / "СТИЛИ_ПЛАНКАТ.xml");
    storage.LoadFromFolder(FDir.string());
    EXPECT_EQ(storage.FClassifierStyles->Count(), 0u);

    // The embedded package carries the default symbology: a set for every style of a reference
    // build, each naming its class and geometry, the complex ones with painters of their statuses.
    storage.LoadFromResource("DEFAULT_CLASSIFIER");
    // The embedded package must give exactly 768 sets, 215 of them complex.
    ASSERT_EQ(storage.FClassifierStyles->Count(), 768u);
    size_t complex = 0;
    for (const auto& set : storage.FClassifierStyles->Items()) {
        // Each set names a class that the same package loaded.
        EXPECT_NE(storage.TryGetClassById(set->FMetaObjectId), nullptr) << set->FMetaObjectId;
        EXPECT_TRUE(set->FGeometryType.has_value());
        if (auto c = std::dynamic_pointer_cast<TComplexMetaClassStyles>(set)) {
            ++complex;
            EXPECT_NE(c->TryGetPaintersFor(dosExisting), nullptr);
            EXPECT_NE(c->TryGetPaintersFor(dosPlannedForPlacement), nullptr);
        }
    }
    EXPECT_EQ(complex, 215u);
}

TEST_F(ClassStylesTest, DamagedFilesNeverCrash)
{
    // A saved registry with a complex set and a symbol set is damaged 400 ways. Each load may
    // succeed or throw the module's Exception; anything else, whether another exception type or a
    // crash, fails the test.
    TClassifierMetaClassStyles registry(&FHelper);
    auto complex = std::make_shared<TComplexMetaClassStyles>(kClassGuid, StyleId(1));
    auto painters = Painters();
    AddStandard(*painters, 0x0000FF, "планируемый");
    AddSymbol(*painters);
    complex->ReplacePaintersFor(dosPlannedForPlacement, painters, false);
    registry.Add(complex);
    registry.Add(std::make_shared<TSymbolMetaClassStyles>(kClassGuid, StyleId(2)));
    const std::string good = registry.SaveToText();

    // Bytes changed, cut or repeated anywhere: the file loads (painter text the host cannot read is
    // dropped) or fails with the module's error.
    std::mt19937 random(7);
    // The generator is seeded with 7, so every run tries the same 400 texts, and i % 3 cycles
    // through the three kinds of damage.
    for (int i = 0; i < 400; ++i) {
        std::string text = good;
        switch (i % 3) {
        case 0:
            // Four bytes at random positions get random values from the full range of 256.
            for (int n = 0; n < 4; ++n)
                text[random() % text.size()] = char(random() % 256);
            break;
        case 1:
            // Cuts the text at a random length below its size, possibly to nothing.
            text.resize(random() % text.size());
            break;
        default:
            // Copies up to 200 bytes from one random spot into another; substr stops at the end of
            // the text.
            text.insert(random() % text.size(), text.substr(random() % text.size(), 200));
            break;
        }
        TClassifierMetaClassStyles read(&FHelper);
        try {
            read.LoadFromText(text);
            // Writing each stored collection back as binary text checks that painters which
            // survived the load can be serialized again without a crash.
            for (const auto& set : read.Items())
                if (auto c = std::dynamic_pointer_cast<TComplexMetaClassStyles>(set))
                    for (int s = 0; s < cDataObjectStatusCount; ++s)
                        if (auto p = c->TryGetPaintersFor(TDataObjectStatus(s)))
                            p->ToString(pfBinary);
        } catch (const Exception&) {
        }
    }
}
