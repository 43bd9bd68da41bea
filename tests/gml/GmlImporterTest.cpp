// The importer against a fresh host database built with the shipped classifier: creating and updating
// objects, geometry of each kind, semantic values, the commit rhythm and failed files.
#include "gml/GmlDbTest.h"
#include "gml/GmlTestFiles.h"
#include "support/EntityBomb.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/gml/FieldElementNames.h"
#include "plankat/gml/import/GmlImportRun.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace Plankat;
using namespace GmlTest;

namespace {

// Has hex letters, so its lower-case form differs from it and exercises matching that ignores
// case.
const std::string cGuidA = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const std::string cGuidN = "0B3F1D2E-1111-4A2B-9C3D-123456789ABC";

// No SetUp of its own: each test calls Build() itself, so a test can change the classifier first,
// as the field-name test does.
class ImporterTest : public TGmlDbTest {
protected:

    // Scans every class for this name whose link is a layer. With several matches the last one
    // visited is kept, as nothing stops the scan.
    const TMetaClass& LayerClass(const std::string& aName)
    {
        const TMetaClass* found = nullptr;
        Classes().ForEachClass([&](const TMetaClassPtr& c) {
            if (c->FName == aName && c->FZemisLink->FObjectType == zotLayer)
                found = c.get();
        });
        EXPECT_TRUE(found) << aName;
        return *found;
    }
    // The code of the first class of the layer with a style of its own.
    std::string Code(const std::string& aLayer)
    {
        std::string code;
        std::function<void(const TMetaClass&)> walk = [&](const TMetaClass& c) {
            if (code.empty() && !c.FCode.empty() && (c.FZemisLink->FObjectType == zotStyle || !c.FStyleClasses.Empty()))
                code = c.FCode;
            for (const auto& sub : c.FSubClasses)
                walk(*sub);
        };
        walk(LayerClass(aLayer));
        EXPECT_FALSE(code.empty()) << aLayer;
        return code;
    }
    // Ids in the layer query's order; tests index into this order.
    std::vector<std::string> ObjectIds(const std::string& aLayer)
    {
        std::vector<std::string> ids;
        auto objects = FHelper.ActiveDb()->MapObjects();
        for (auto q = objects->QueryByLayers({LayerClass(aLayer).FZemisLink->FId}); !q->Eof(); q->MoveNext())
            ids.push_back(q->ObjectID());
        return ids;
    }
    std::string Text(const std::string& anId, const std::string& aField)
    {
        return FHelper.ActiveDb()->MapObjects()->GetObject(anId)->SemData()->GetDisplayText("Характеристики", aField, 0);
    }
    // Imports one file; the fatal error's message, or "".
    std::string Import(const std::string& aBody, bool anUpdate = false)
    {
        TImportSettings settings;
        settings.UpdateExistsObjects = anUpdate;
        TGmlImporter importer(&FHelper, Classes(), settings);
        TGmlFile file(FFiles.Write("in.gml", Collection(aBody)));
        std::string error;
        try {
            importer.ImportFile(file);
        } catch (const Exception& e) {
            error = e.what();
        }
        FErrors = importer.Errors();
        return error;
    }

    // As the programs start: the link table read back and bound, so a class of points and areas
    // carries the last of its style entries (the area style) as its own link.
    void RebindLinkTable()
    {
        std::stringstream table;
        FStorage->FClassifierMap->SaveToStream(table);
        FStorage->FClassifierMap->LoadFromStream(table);
        FStorage->FClassifierMap->LinkClassifierWithZemis();
    }

    std::vector<std::string> FErrors;
};

// A Street member with one two-point line. An empty aGuid or aCode leaves the GLOBALID or CLASSID
// element empty.
std::string Street(const std::string& aCode, const std::string& aGuid, const std::string& aName)
{
    return Member("Street", "<GLOBALID>" + aGuid + "</GLOBALID><CLASSID>" + aCode + "</CLASSID><NAME>" + aName +
                                "</NAME>" + MultiLine("0,0 5,5"));
}

} // namespace

// The first import, without updating, makes two objects: one with cGuidA and one with no
// identifier.
TEST_F(ImporterTest, UpdatesByGlobalIdIgnoringCase)
{
    Build();
    std::string code = Code("Street");
    ASSERT_EQ(Import(Street(code, cGuidA, "первая") + Street(code, "", "без идентификатора")), "");
    EXPECT_EQ(FErrors, std::vector<std::string>{});
    ASSERT_EQ(ObjectIds("Street").size(), 2u);

    std::string lower = AnsiLowerCase(cGuidA);
    // With updating on, the lower-case form of cGuidA updates ids[0]. The first cGuidN feature
    // creates an object and the second updates it, so NAME ends as "снова". The empty identifier
    // updates the object stored with none. That is one new object: 3 in all.
    ASSERT_EQ(Import(Street(code, lower, "вторая") + Street(code, cGuidN, "новая") + Street(code, cGuidN, "снова") +
                         Street(code, "", "пустой"),
                     true),
              "");
    EXPECT_EQ(FErrors, std::vector<std::string>{});
    auto ids = ObjectIds("Street");
    ASSERT_EQ(ids.size(), 3u) << "a new identifier is created once and then updated";
    EXPECT_EQ(Text(ids[0], "NAME"), "вторая");
    EXPECT_EQ(Text(ids[1], "NAME"), "пустой") << "an empty identifier updates the object showing none";
    EXPECT_EQ(Text(ids[2], "NAME"), "снова");

    // Without updating, the same identifier gives a fourth object, ids[3].
    ASSERT_EQ(Import(Street(code, cGuidA, "третья")), "");
    ids = ObjectIds("Street");
    ASSERT_EQ(ids.size(), 4u) << "without the setting every feature is a new object";
    // ids[0] and ids[3] now both hold the identifier; the update goes to ids[0], the first in
    // query order.
    ASSERT_EQ(Import(Street(code, cGuidA, "четвертая"), true), "");
    EXPECT_EQ(Text(ids[0], "NAME"), "четвертая") << "the first object in query order holding the identifier";
    EXPECT_EQ(Text(ids[3], "NAME"), "третья");
}

// Four Hydro members: polygon plus line, polygon with a hole, two points, and a line whose last
// point repeats its first. Each is checked below as one shape with its contours' vertex counts and
// closed flags.
TEST_F(ImporterTest, GeometryOfEachKind)
{
    Build();
    std::string hydro = Code("Hydro");
    std::string body =
        Member("Hydro", "<CLASSID>" + hydro + "</CLASSID>" + MultiPolygon(cSquare) + MultiLine("1,1 2,2 3,1")) +
        Member("Hydro", "<CLASSID>" + hydro + "</CLASSID>" + MultiPolygon(cSquare, "2,2 3,2 3,3 2,2")) +
        Member("Hydro", "<CLASSID>" + hydro + "</CLASSID>" + PointMember("7", "8") + PointMember("9", "9")) +
        Member("Hydro", "<CLASSID>" + hydro + "</CLASSID>" + MultiLine("1,1 2,2 3,1 1,1"));
    ASSERT_EQ(Import(body), "");
    auto ids = ObjectIds("Hydro");
    ASSERT_EQ(ids.size(), 4u);
    struct TPart {
        int Vertices;
        bool Closed;
    };
    auto parts = [&](const std::string& anId) {
        auto shapes = FHelper.ActiveDb()->MapObjects()->GetObject(anId)->Shapes();
        EXPECT_EQ(shapes->Count(), 1) << "each kind replaces the shapes";
        std::vector<std::pair<int, bool>> result;
        auto contour = shapes->Item(0)->Contour();
        for (int i = 0; i < contour->Count(); ++i)
            result.emplace_back(contour->Item(i)->VertexCount(), contour->Item(i)->Closed());
        return result;
    };
    using P = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(parts(ids[0]), (P{{3, false}})) << "polygon and line: the line remains";
    // The empty quotes are the identifier of a member without GLOBALID.
    EXPECT_EQ(FErrors, std::vector<std::string>{"У объекта \"\" в слое \"Hydro\" геометрия разных типов: сохранены линии, "
                                                "не импортированы полигоны"});
    // The hole "2,2 3,2 3,3 2,2" has 4 points. Dropping the repeated last one leaves 3 vertices in
    // a closed contour.
    EXPECT_EQ(parts(ids[1]), (P{{4, true}, {3, true}})) << "a closed ring leaves out its repeated last point";
    EXPECT_EQ(parts(ids[2]), (P{{1, false}})) << "the first direct point member only";
    EXPECT_EQ(parts(ids[3]), (P{{4, false}})) << "a line ending where it starts stays an open line";
    double x, y, c;
    // The single stored vertex must be the first point, 7,8, not 9,9.
    FHelper.ActiveDb()->MapObjects()->GetObject(ids[2])->Shapes()->Item(0)->Contour()->Item(0)->GetVertex(0, x, y, c);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
}

// After relinking, each Education feature goes to the style of its geometry. The style of a point
// allows exactly 1 point, and the style of an area needs at least 3.
TEST_F(ImporterTest, FeatureTakesTheStyleOfItsGeometry)
{
    Build();
    RebindLinkTable();
    std::string code = Code("Education");
    std::string body = Member("Education", "<CLASSID>" + code + "</CLASSID>" + PointMember("1", "2")) +
                       Member("Education", "<CLASSID>" + code + "</CLASSID>" + MultiPolygon(cSquare));
    ASSERT_EQ(Import(body), "");
    auto ids = ObjectIds("Education");
    ASSERT_EQ(ids.size(), 2u);
    auto db = FHelper.ActiveDb();
    auto limits = [&](const std::string& anId) {
        auto style = db->StyleFromID(db->MapObjects()->GetObject(anId)->Shapes()->Item(0)->StyleID());
        return std::make_pair(style->MinPoints(), style->MaxPoints());
    };
    EXPECT_EQ(limits(ids[0]), std::make_pair(1, 1)) << "a point feature goes to the point style";
    EXPECT_EQ(limits(ids[1]).first, 3) << "an area feature goes to the area style";
}

// Each case imports one member with mixed or single geometry and checks several things: exactly
// one new object, one shape and its contours, the style's MinPoints when given, and the journal
// line naming what was kept and dropped.
TEST_F(ImporterTest, MixedGeometryIsStoredInTheStyleOfItsKind)
{
    Build();
    RebindLinkTable();
    const std::string education = Code("Education"), hydro = Code("Hydro");
    struct TCase {
        std::string Layer;
        std::string Body;        // the member's geometry
        int MinPoints;           // of the stored shape's style; 0: not checked
        std::vector<std::pair<int, bool>> Parts;
        std::string Journal;
    };
    const TCase cases[] = {
        // Polygons and points of a class of areas and points: the polygons in the area style.
        {"Education", MultiPolygon(cSquare) + PointMember("1", "2") + PointMember("3", "4"), 3, {{4, true}},
         "сохранены полигоны, не импортированы точки"},
        // Lines and points: the lines, in the style the line chose.
        {"Hydro", MultiLine("1,1 2,2 3,1") + PointMember("7", "8"), 0, {{3, false}}, "сохранены линии, не импортированы точки"},
        {"Hydro", MultiPolygon(cSquare) + MultiLine("1,1 2,2") + PointMember("7", "8"), 0, {{2, false}},
         "сохранены линии, не импортированы полигоны, точки"},
        // One kind: nothing to journal.
        {"Education", PointMember("1", "2"), 1, {{1, false}}, ""},
    };
    auto db = FHelper.ActiveDb();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Journal);
        const std::string code = c.Layer == "Education" ? education : hydro;
        // Without the update setting every import adds an object, so the new one is the last id.
        const size_t before = ObjectIds(c.Layer).size();
        ASSERT_EQ(Import(Member(c.Layer, "<GLOBALID>" + cGuidA + "</GLOBALID><CLASSID>" + code + "</CLASSID>" + c.Body)), "");
        auto ids = ObjectIds(c.Layer);
        ASSERT_EQ(ids.size(), before + 1);
        auto shapes = db->MapObjects()->GetObject(ids.back())->Shapes();
        ASSERT_EQ(shapes->Count(), 1);
        auto contour = shapes->Item(0)->Contour();
        std::vector<std::pair<int, bool>> parts;
        for (int i = 0; i < contour->Count(); ++i)
            parts.emplace_back(contour->Item(i)->VertexCount(), contour->Item(i)->Closed());
        EXPECT_EQ(parts, c.Parts);
        auto style = db->StyleFromID(shapes->Item(0)->StyleID());
        if (c.MinPoints) {
            EXPECT_EQ(style->MinPoints(), c.MinPoints);
        }
        // A single geometry kind must leave FErrors empty; otherwise exactly one line in this
        // wording.
        const std::vector<std::string> journal =
            c.Journal.empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{"У объекта \"" + cGuidA + "\" в слое \"" + c.Layer +
                                                         "\" геометрия разных типов: " + c.Journal};
        EXPECT_EQ(FErrors, journal);
    }
}

// First the style links of the Street code's class and of its style classes are pointed at a style
// the host lacks; the import must fail with that style's name. The links are restored afterwards
// so the second part tests only the class lookup.
TEST_F(ImporterTest, AStyleOrLayerTheHostOrClassifierLacksEndsTheFile)
{
    Build();
    const std::string code = Code("Street");
    const std::string body = Street(code, cGuidA, "улица");
    // The class's styles name a style the host does not have.
    std::vector<std::pair<TMetaClassPtr, TZemisLinkPtr>> saved;
    Classes().ForEachClass([&](const TMetaClassPtr& c) {
        // Codes are compared ignoring case.
        if (!AnsiSameText(c->FCode, code))
            return;
        auto replace = [&](const auto& aClass) {
            if (aClass->FZemisLink->FObjectType != zotStyle)
                return;
            saved.emplace_back(aClass, aClass->FZemisLink);
            aClass->FZemisLink = std::make_shared<TZemisLink>("no-such-style", zotStyle);
        };
        replace(c);
        for (const auto& styleClass : c->FStyleClasses)
            replace(styleClass);
    });
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Import(body), "Не найден стиль Земис \"no-such-style\"");
    for (auto& [metaClass, link] : saved)
        metaClass->FZemisLink = link;

    // The feature element names no layer class.
    Classes().ForEachClass([&](const TMetaClassPtr& c) {
        if (c->FName == "Street" && c->FZemisLink->FObjectType == zotLayer)
            c->FName = "Street (renamed)";
    });
    EXPECT_EQ(Import(body), "Не найден класс по имени \"Street\"");
}

// Three members. The first Education member has no CLASSID and is skipped. The Heritage area is
// rejected as the wrong type. The last Education member is stored with BLD_AREA set even though
// CAPACITY "много" fails, so exactly one Education object remains.
TEST_F(ImporterTest, SkippedFeaturesAndFieldErrorsAreReported)
{
    Build();
    std::string education = Code("Education");
    std::string body =
        Member("Education", "<GLOBALID>g1</GLOBALID>" + PointMember("1", "1")) +
        Member("Heritage", "<GLOBALID>g2</GLOBALID><CLASSID>" + Code("Heritage") + "</CLASSID>" + MultiPolygon(cSquare)) +
        Member("Education", "<CLASSID>" + education + "</CLASSID><BLD_AREA>12.5</BLD_AREA><CAPACITY>много</CAPACITY>" +
                                PointMember("1", "1"));
    ASSERT_EQ(Import(body), "");
    EXPECT_EQ(FErrors, (std::vector<std::string>{
                           "У объекта \"g1\" не задан ClassId. Объект не импортирован",
                           "Неверный тип объекта \"g2\" в слое \"Heritage\"",
                           "Ошибка заполнения поля \"CAPACITY\" значением \"много\" в слое \"Education\"",
                       }));
    auto ids = ObjectIds("Education");
    ASSERT_EQ(ids.size(), 1u);
    auto value = FHelper.ActiveDb()->MapObjects()->GetObject(ids[0])->SemData()->GetValue("Характеристики", "BLD_AREA", 0);
    EXPECT_EQ(value, TZemisVariant(12.5)) << "the decimal separator follows the user's locale";
}

// Field names with a blank, or the older spelling, map to fixed element names; the mapping is
// case-sensitive, so the lower-case spelling stays as it is.
TEST_F(ImporterTest, CorrectedFieldNamesReadTheirElements)
{
    EXPECT_EQ(GmlElementNameOfField("SUBURB AN_TR"), "SUBURBAN_TR");
    EXPECT_EQ(GmlElementNameOfField("FZJDDSTP"), "FZ_ODSTP");
    EXPECT_EQ(GmlElementNameOfField("fzjddstp"), "fzjddstp");
    // A classifier that spells the zone field as older packages do (the host refuses the other
    // spelling, which has a blank, as a field name).
    Classes().ForEachClass([](const TMetaClassPtr& c) {
        for (const auto& table : c->FSemTables)
            for (const auto& field : table->FFields)
                if (field->FName == "FZ_ODSTP")
                    field->FName = "FZJDDSTP";
    });
    Build();
    ASSERT_EQ(Import(Member("FunctionalZone", "<CLASSID>" + Code("FunctionalZone") +
                                                  "</CLASSID><FZ_ODSTP>1</FZ_ODSTP>" + MultiPolygon(cSquare))),
              "");
    EXPECT_EQ(FErrors, std::vector<std::string>{});
    auto ids = ObjectIds("FunctionalZone");
    ASSERT_EQ(ids.size(), 1u);
    // The FZ_ODSTP element of the file fills the field stored as FZJDDSTP.
    EXPECT_EQ(FHelper.ActiveDb()->MapObjects()->GetObject(ids[0])->SemData()->GetValue("Характеристики", "FZJDDSTP", 0),
              TZemisVariant(1));
}

// Each case imports one file and checks how many streets it added, counted from the running total.
// In "streets(501) + fatal", indices 0..500 are streets and 501 is fatal. The commit at index 500
// keeps 501 objects. With only 500 streets, index 500 is the fatal one and nothing is kept.
TEST_F(ImporterTest, CommitRhythmAndFailedFileKeepsOnlyCommittedBatches)
{
    Build();
    std::string code = Code("Street");
    auto streets = [&](int aCount) {
        std::string body;
        for (int i = 0; i < aCount; ++i)
            body += Street(code, "", "s");
        return body;
    };
    // An unknown code ends the file, while an empty code only skips the feature.
    const std::string fatal = Street("no-such-code", "", "x");
    const std::string skipped = Street("", "", "x");
    struct TCase {
        std::string Body;
        size_t Stored;
    } cases[] = {
        {streets(501) + fatal, 501},            // index 500 commits 0..500
        {streets(500) + fatal, 0},              // nothing committed: the pending 500 are dropped
        {streets(500) + skipped + fatal, 0},    // a skipped feature at index 500 commits nothing
        {streets(1200), 1200},                  // the end of the file commits the rest
        {streets(5001) + fatal, 5001},          // past the cache drop at index 5000 the import goes on
    };
    // The running total of streets over both passes, so each case is measured alone.
    size_t before = 0;
    // Without a temporary folder to set the members aside in, the file is read twice: same results.
    const char* temporary = std::getenv("TMPDIR");
    const std::string kept = temporary ? temporary : "";
    // The second pass points TMPDIR at a folder that does not exist, so the importer has no
    // temporary folder to use. The same counts must come out.
    for (bool withTemporaryFolder : {true, false}) {
        if (!withTemporaryFolder)
            ::setenv("TMPDIR", (FFiles.Dir() / "missing").c_str(), 1);
        for (const TCase& c : cases) {
            std::string error = Import(c.Body);
            size_t now = ObjectIds("Street").size();
            EXPECT_EQ(now - before, c.Stored) << error << withTemporaryFolder;
            before = now;
        }
        // A file that is only the fatal feature fails with the message for the unknown code.
        EXPECT_EQ(Import(fatal), "Не найден стиль по ClassId = \"no-such-code\"");
    }
    // TMPDIR is put back, or removed when it was unset, so later tests see the environment as it
    // was.
    if (temporary)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// 600 streets pass index 500, where the rhythm test sees a commit. Even so, the unknown "Building"
// element must leave no street stored.
TEST_F(ImporterTest, FileThatDoesNotReadStoresNothing)
{
    Build();
    std::string code = Code("Street");
    std::string body;
    for (int i = 0; i < 600; ++i)
        body += Street(code, "", "s");
    EXPECT_EQ(Import(body + Member("Building", "")), "Не определен класс \"Building\"");
    EXPECT_EQ(ObjectIds("Street").size(), 0u);
}

// A run over seven bad files, each followed by a good one with one street. Every file must be
// reported, the good ones stored, the journal must name each bad file with its reason, and memory
// must stay bounded.
TEST_F(ImporterTest, RunJournalsEachBadFileAndGoesOn)
{
    Build();
    ::setenv("XDG_DATA_HOME", (FFiles.Dir() / "data").c_str(), 1);
    std::string code = Code("Street");
    std::string secret = FFiles.Write("secret.txt", "top secret");
    // The collection's opening text followed by an unclosed feature.
    std::string sparse = FFiles.Write("sparse.gml", Collection("").substr(0, Collection("").find("</gml:FeatureCollection>")) + "<gml:featureMember><Road><NAME>");
    // Extended to 2 GiB (2 << 30 bytes) without writing data; the parser must fail without holding
    // the file in memory.
    std::filesystem::resize_file(sparse, std::uintmax_t(2) << 30);
    struct TBad {
        std::string Path;
        std::string Message;
    } bad[] = {
        {FFiles.Write("truncated.gml", Collection(Street(code, "", "t") + Street(code, "", "t")).substr(0, 400)), "Ошибка разбора XML"},
        {FFiles.Write("text.gml", "not xml"), "Ошибка разбора XML"},
        {FFiles.Write("bomb.gml", TestXml::EntityBomb("r", "x a")), "объявления сущностей не допускаются"},
        {FFiles.Write("entity.gml", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret +
                                        "\">]><gml:FeatureCollection xmlns:gml=\"g\">&s;</gml:FeatureCollection>"),
         "объявления сущностей не допускаются"},
        {sparse, "Ошибка разбора XML"},
        {FFiles.Write("noclass.gml", Collection(Street("", "", "n"))), "не задан ClassId"},
        {FFiles.Write("unknown.gml", Collection(Street(code, "", "u") + Member("Building", ""))), "Не определен класс"},
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(bad); ++i) {
        files.push_back(bad[i].Path);
        files.push_back(FFiles.Write("good" + std::to_string(i) + ".gml", Collection(Street(code, "", "g"))));
    }
    TImportSettings settings;
    TGmlImportRun run(&FHelper, Classes(), settings);
    std::vector<std::string> done;
    // The flag marks files the run counts as failed.
    run.OnFileDone = [&](const std::string& aPath, bool aFailed, size_t) {
        done.push_back(std::filesystem::path(aPath).filename().string() + (aFailed ? " failed" : ""));
    };
    long before = TestXml::PeakMemoryKb();
    TTaskExecution execution({}, {});
    run.Run(files, execution);
    // 200 * 1024 KB is 200 MiB of growth in peak memory.
    EXPECT_LT(TestXml::PeakMemoryKb() - before, 200 * 1024) << "memory stays bounded";
    EXPECT_EQ(done.size(), files.size());

    // Seven good files give 7 streets. The street of unknown.gml is not kept because its file
    // fails, and noclass.gml stores nothing as its only feature is skipped.
    EXPECT_EQ(ObjectIds("Street").size(), std::size(bad)) << "each good file once, nothing of a failed one";
    // The 7 good files plus noclass.gml, which completes with its feature skipped.
    EXPECT_EQ(run.Log().size(), std::size(bad) + 1) << "the good ones and the one whose feature was skipped";
    std::ifstream in(run.ErrorsLogFileName(), std::ios::binary);
    std::string journal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(journal, run.ErrorText());
    // The external entity must not have been expanded into the journal.
    EXPECT_EQ(journal.find("top secret"), std::string::npos);
    // Each entry is a tab, the path, a tab, the message and "\r\n". Searching from just past the
    // previous match also checks that the entries come in file order.
    size_t at = 0;
    for (const TBad& b : bad) {
        size_t entry = journal.find("\t" + b.Path + "\t", at);
        ASSERT_NE(entry, std::string::npos) << b.Path;
        size_t text = entry + b.Path.size() + 2;
        EXPECT_NE(journal.substr(text, journal.find("\r\n", text) - text).find(b.Message), std::string::npos) << b.Path;
        at = entry + 1;
    }
    EXPECT_EQ(std::filesystem::path(run.LogFileName()).parent_path(), FFiles.Dir() / "data" / "ImportGml");
    EXPECT_TRUE(std::filesystem::path(run.LogFileName()).filename().string().starts_with("ImportGMLLog_"));
}

// With the option to raise on stop, a stop inside a file throws "Процесс остановлен" at the next
// feature. Streets committed before the stop stay in the database, and the second file is never
// read.
TEST_F(ImporterTest, StopKeepsCommittedBatches)
{
    Build();
    ::setenv("XDG_DATA_HOME", (FFiles.Dir() / "data").c_str(), 1);
    std::string code = Code("Street");
    std::string body;
    for (int i = 0; i < 600; ++i)
        body += Street(code, "", "s");
    std::string first = FFiles.Write("a.gml", Collection(body));
    std::string second = FFiles.Write("b.gml", Collection(Street(code, "", "b")));

    // Stopped at the 550th feature: with teoGenerateExceptionOnTerminate the next feature raises.
    class TStopAtFeature : public TProgressTaskActivity {
    public:
        void OperationIterate(const std::string& aCaption) override
        {
            TProgressTaskActivity::OperationIterate(aCaption);
            // Depth 2 is inside a file, so only features are counted.
            if (Depth() == 2 && ++FFeatures == 550)
                Terminate();
        }
        int FFeatures = 0;
    };
    TGmlImportRun run(&FHelper, Classes(), TImportSettings());
    TTaskExecution execution({std::make_shared<TStopAtFeature>()}, {});
    execution.FOptions = teoGenerateExceptionOnTerminate;
    try {
        run.Run({first, second}, execution);
        // Run must throw; reaching here fails the test.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Процесс остановлен");
    }
    // The stop at the 550th feature falls after the commit at index 500, so 501 streets stay.
    EXPECT_EQ(ObjectIds("Street").size(), 501u) << "the batch committed at index 500 stays";
    EXPECT_NE(run.ErrorText().find(first + "\tПроцесс остановлен\r\n"), std::string::npos);

    // Without the option a stop waits for the end of the current file.
    TGmlImportRun between(&FHelper, Classes(), TImportSettings());
    // Stopped before the run begins; without the option the stop is noticed only after a file.
    auto stopped = std::make_shared<TTerminatedTaskActivity>();
    stopped->Terminate();
    TTaskExecution betweenFiles({stopped}, {});
    EXPECT_THROW(between.Run({second, second}, betweenFiles), Exception);
    // The first copy of the second file is imported, adding one street, and the run then throws
    // before the second copy.
    EXPECT_EQ(ObjectIds("Street").size(), 502u) << "a stop between files ends the run after the current one";
}
