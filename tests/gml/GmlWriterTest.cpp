// The GML writer on objects of a real host database: the exact text of each geometry and value form,
// the bounds, the object check, failures that leave the file whole, and GDAL reading every file.
#include "gml/GmlExportChecks.h"
#include "TestDatabase.h"
#include "TestFolder.h"

#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/gml/export/FeatureElements.h"
#include "plankat/gml/export/GmlWriter.h"
#include "plankat/gml/import/FeatureTypes.h"
#include "plankat/host/ZemisAPI.h"
#include "plankat/support/Exceptions.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

using namespace Plankat;

namespace {

// K is passed as the third value of InsertVertex and defaults to 0; the arc test sets it to 1 on
// one vertex.
struct TV {
    double X, Y, K = 0;
};
// Closed defaults to true, so a part given only vertices is stored as a ring; lines must set it to
// false.
struct TPart {
    std::vector<TV> Vertexes;
    bool Closed = true;
};
using TShape = std::vector<TPart>;

// Values of an object by field name; fields left out stay null.
using TValues = std::vector<std::pair<std::string, TZemisVariant>>;

// Reads in binary so the comparison sees the exact bytes the writer produced, tabs and line ends
// included.
std::string ReadAll(const std::filesystem::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exact opening of every exported file, up to and including the newline after the root start
// tag.
const char* const cHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<gml:FeatureCollection xmlns=\"http://fgistp\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

// Each test gets a new database with one vector map, one layer, one style and one semantic table,
// so object IDs and exports never leak between tests.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is set before the skip check, so TearDown has a path to remove even when the
        // test is skipped.
        FDir = FreshTestFolder("gml-writer");
        SKIP_WITHOUT_TEST_SERVER();
        FHost = Zemis::TZemisHost::Create(ZemisTest::NewTestDatabaseName(FDir, "db.zdb"));
        auto db = Db();
        auto map = db->Areas()->Item(0)->Maps()->AddVectorMap();
        map->SetName("Карта");
        map->Update();
        FLayer = map->Layers()->Add();
        FLayer->SetName("леса"); // the feature type table ignores case
        FLayer->Update();
        FStyle = FLayer->Styles()->Add()->ID();
        auto table = FLayer->SemTables()->Add();
        table->SetName("Характеристики");
        // The physical table gets a name unique in the database; the semantic table refers to it
        // by that name.
        table->SetSemDbTableName(db->SemDbTables()->MakeUniqueTableName("Lesa"));
        auto physical = table->SemDbTable();
        struct {
            const char* Name;
            int Type;
        } fields[] = {{"ID", zftInteger},       {"GLOBALID", zftString}, {"CLASSID", zftString}, {"NAME", zftString},
                      {"FZJDDSTP", zftString}, {"AREA", zftFloat},      {"COUNT", zftInteger},  {"OPEN", zftBoolean},
                      {"EVENT_TIME", zftDate}, {"A×B", zftString}}; // the last is no XML name
        // String fields get width 100 and the rest width 0. The order of this array is the table
        // order in which the writer emits values.
        for (const auto& f : fields)
            physical->Fields()->Add(f.Name, f.Type, f.Type == zftString ? 100 : 0, 0, 0);
        physical->Update();
        // Each physical field is registered in the semantic table under the same name, which is
        // the name Add and the expected output use.
        for (const auto& f : fields)
            table->FieldInfos()->Add(f.Name, f.Name, "", "", "");
        table->Update();
    }
    void TearDown() override
    {
        // Database pointers are dropped before the folder is removed, so nothing from the host
        // still refers to the files being deleted.
        FLayer.reset();
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }
    ZPtr<IZemisDb> Db() { return FHost->Application()->ActiveDb(); }

    // Each TShape becomes one host shape drawn in FStyle, and each TPart becomes one part of its
    // contour. The default values give only a CLASSID of 706010100, which the writer exports. A
    // CLASSID of 0 is reported as a legend.
    ZPtr<IZemisMapObject> Add(const std::vector<TShape>& aShapes, TValues aValues = {{"CLASSID", "706010100"}})
    {
        auto object = Db()->MapObjects()->AddObject(FLayer->ID());
        for (const TShape& shape : aShapes) {
            // Index -1 appends, so shapes and parts keep the order they have in the arguments.
            auto contour = object->Shapes()->Insert(-1, FStyle)->Contour();
            for (const TPart& part : shape) {
                auto p = contour->Insert(-1);
                for (const TV& v : part.Vertexes)
                    p->InsertVertex(-1, v.X, v.Y, v.K);
                p->SetClosed(part.Closed);
            }
        }
        // Only the listed fields are set, in the order given; every other field stays null.
        for (const auto& [field, value] : aValues)
            object->SemData()->SetValue("Характеристики", field, value, 0);
        // Commits the new object so the writer reads it as stored.
        Db()->MapObjects()->UpdateChanges();
        return object;
    }

    // Writes the objects into a file and gives its text; the file is also checked by libxml2 and GDAL.
    std::string Export(const std::vector<ZPtr<IZemisMapObject>>& anObjects, const std::string& aTargetCs = "",
                       TDRect aBounds = TDRect::FromCoords(0, 0, 10, 10))
    {
        // The counter gives each export in one test its own file, out0.gml, out1.gml and so on, so
        // earlier files stay readable.
        std::string path = (FDir / ("out" + std::to_string(FFiles++) + ".gml")).string();
        // The constructor checks the layer's feature type before any file is made. Bounds go
        // through FTransformation, and aTargetCs chooses between Box and Envelope.
        TWriter writer(FLayer, aTargetCs, path, aBounds, FTransformation);
        writer.WriteBegin();
        for (const auto& object : anObjects) {
            // A throwing object is recorded and the loop goes on, so later objects and WriteEnd
            // still run. This lets a test check that the file stays whole.
            try {
                writer.WriteObject(*object);
            } catch (const std::exception& e) {
                FFailures.push_back(e.what());
            }
        }
        writer.WriteEnd();
        // Errors holds the writer's check messages, such as legends or self-intersections; these
        // objects are skipped without throwing.
        FErrors = writer.Errors();
        GmlExportTest::ExpectReadersAgree(path);
        return ReadAll(path);
    }

    // The features of an export: the text between the bounds and the root end tag.
    std::string Features(const std::vector<ZPtr<IZemisMapObject>>& anObjects)
    {
        std::string text = Export(anObjects);
        // The first feature starts with a tab at depth 1. If there is none, the result is empty.
        size_t from = text.find("\t<gml:featureMember>");
        size_t to = text.rfind("\n</gml:FeatureCollection>");
        // 25 is the length of "\n</gml:FeatureCollection>", so this checks that the file ends
        // right after the root end tag, with no trailing newline.
        EXPECT_EQ(to + 25, text.size());
        // The + 1 keeps the newline after the last feature, so the result is a sequence of whole
        // lines that Feature pieces can match.
        return from == std::string::npos ? "" : text.substr(from, to - from + 1);
    }

    std::filesystem::path FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    ZPtr<IZemisLayer> FLayer;
    std::string FStyle;
    // An identity by default; the bounds test initializes it with a shift before exporting.
    TImpExpTransformation FTransformation;
    // FErrors holds the writer's own messages from the last export; FFailures gathers exception
    // texts from every WriteObject call in the test.
    std::vector<std::string> FErrors, FFailures;
    int FFiles = 0;
};

// Four vertices and closed by default; the writer repeats the first vertex at the end, giving the
// five pairs of cSquareText.
const TShape cSquare = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}};

// A host object seen through hole flags that contradict its rings, as stale stored flags would:
// every part reports the opposite of what the host says.
class TFlippedPart : public IZemisContourPart {
public:
    explicit TFlippedPart(ZPtr<IZemisContourPart> aPart) : P(std::move(aPart)) {}
    int VertexCount() override { return P->VertexCount(); }
    void GetVertex(int i, double& x, double& y, double& k) override { P->GetVertex(i, x, y, k); }
    void SetVertex(int i, double x, double y, double k) override { P->SetVertex(i, x, y, k); }
    void InsertVertex(int i, double x, double y, double k) override { P->InsertVertex(i, x, y, k); }
    void DeleteVertex(int i) override { P->DeleteVertex(i); }
    void Clear() override { P->Clear(); }
    bool Closed() override { return P->Closed(); }
    void SetClosed(bool aValue) override { P->SetClosed(aValue); }
    // The only member that changes anything: the outer ring reports a hole and the hole reports an
    // outer ring.
    bool IsHole() override { return !P->IsHole(); }
    bool GetBounds(double& a, double& b, double& c, double& d) override { return P->GetBounds(a, b, c, d); }
    ZPtr<IZemisContourPart> P;
};
class TFlippedContour : public IZemisContour {
public:
    explicit TFlippedContour(ZPtr<IZemisContour> aContour) : C(std::move(aContour)) {}
    int Count() override { return C->Count(); }
    // Wrapping on every Item and Insert means any part reached through this contour reports the
    // flipped flag.
    ZPtr<IZemisContourPart> Item(int i) override { return std::make_shared<TFlippedPart>(C->Item(i)); }
    ZPtr<IZemisContourPart> Insert(int i) override { return std::make_shared<TFlippedPart>(C->Insert(i)); }
    void Delete(int i) override { C->Delete(i); }
    void Clear() override { C->Clear(); }
    bool GetBounds(double& a, double& b, double& c, double& d) override { return C->GetBounds(a, b, c, d); }
    ZPtr<IZemisContour> C;
};
class TFlippedShape : public IZemisShape {
public:
    explicit TFlippedShape(ZPtr<IZemisShape> aShape) : S(std::move(aShape)) {}
    std::string StyleID() override { return S->StyleID(); }
    void SetStyleID(const std::string& anId) override { S->SetStyleID(anId); }
    // A new wrapper on each call, so the writer's path from object to shape to contour to part
    // stays flipped all the way down.
    ZPtr<IZemisContour> Contour() override { return std::make_shared<TFlippedContour>(S->Contour()); }
    ZPtr<IZemisShape> S;
};
class TFlippedShapes : public IZemisShapes {
public:
    explicit TFlippedShapes(ZPtr<IZemisShapes> aShapes) : S(std::move(aShapes)) {}
    int Count() override { return S->Count(); }
    // Item and Insert both wrap, so shapes reached either way lead to flipped contours.
    ZPtr<IZemisShape> Item(int i) override { return std::make_shared<TFlippedShape>(S->Item(i)); }
    ZPtr<IZemisShape> Insert(int i, const std::string& aStyle) override { return std::make_shared<TFlippedShape>(S->Insert(i, aStyle)); }
    void Delete(int i) override { S->Delete(i); }
    void Clear() override { S->Clear(); }
    ZPtr<IZemisShapes> S;
};
class TFlippedObject : public IZemisMapObject {
public:
    explicit TFlippedObject(ZPtr<IZemisMapObject> anObject) : O(std::move(anObject)) {}
    std::string ID() override { return O->ID(); }
    std::string LayerID() override { return O->LayerID(); }
    double X1() override { return O->X1(); }
    double Y1() override { return O->Y1(); }
    double X2() override { return O->X2(); }
    double Y2() override { return O->Y2(); }
    bool Modified() override { return O->Modified(); }
    // Only Shapes is wrapped; ID, bounds and semantic data pass straight through to the real
    // object.
    ZPtr<IZemisShapes> Shapes() override { return std::make_shared<TFlippedShapes>(O->Shapes()); }
    ZPtr<IZemisSemData> SemData() override { return O->SemData(); }
    ZPtr<IZemisMapObject> O;
};

// Feature text pieces: an indented line, a coordinates element at a depth.
std::string Tabs(int n) { return std::string(size_t(n), '\t'); }
// The coordinate text sits on its own line, one tab deeper than the element, as the writer indents
// it.
std::string Coords(int aDepth, const std::string& aText)
{
    return Tabs(aDepth) + "<gml:coordinates>\n" + Tabs(aDepth + 1) + aText + "\n" + Tabs(aDepth) + "</gml:coordinates>\n";
}
// A boundary at aDepth holds the LinearRing at aDepth + 1 and the coordinates at aDepth + 2.
std::string Ring(int aDepth, const char* aBoundary, const std::string& aText)
{
    return Tabs(aDepth) + "<" + aBoundary + ">\n" + Tabs(aDepth + 1) + "<gml:LinearRing>\n" + Coords(aDepth + 2, aText) +
           Tabs(aDepth + 1) + "</gml:LinearRing>\n" + Tabs(aDepth) + "</" + aBoundary + ">\n";
}
// aRings must already be indented for aDepth + 2, the depth of the boundaries inside the Polygon.
std::string Polygon(int aDepth, const std::string& aRings)
{
    return Tabs(aDepth) + "<gml:polygonMember>\n" + Tabs(aDepth + 1) + "<gml:Polygon>\n" + aRings + Tabs(aDepth + 1) +
           "</gml:Polygon>\n" + Tabs(aDepth) + "</gml:polygonMember>\n";
}
// aInner carries its own indentation and trailing newline; only the start and end tags are
// indented here.
std::string Element(int aDepth, const std::string& aName, const std::string& aInner)
{
    return Tabs(aDepth) + "<" + aName + ">\n" + aInner + Tabs(aDepth) + "</" + aName + ">\n";
}
// Value elements sit at depth 3 inside the feature element, with their text at depth 4.
std::string Value(const std::string& aName, const std::string& aText)
{
    return "\t\t\t<" + aName + ">\n\t\t\t\t" + aText + "\n\t\t\t</" + aName + ">\n";
}
// featureMember at depth 1 and the Forest element at depth 2; Forest is the element the layer
// named "леса" maps to.
std::string Feature(const std::string& aInner) { return Element(1, "gml:featureMember", Element(2, "Forest", aInner)); }

// The value Add sets by default, so most expected features begin with it.
const std::string cClassId = Value("CLASSID", "706010100");
// Eight decimals per number, with the first pair repeated to close the ring.
const std::string cSquareText = "0.00000000,0.00000000 10.00000000,0.00000000 10.00000000,10.00000000 "
                                "0.00000000,10.00000000 0.00000000,0.00000000";

} // namespace

TEST(FeatureElements, EveryRowNamesAFeatureTypeTheImportReads)
{
    // Each of the 109 rows must name an element that FindFeatureType knows, so every exported type
    // can be imported again.
    ASSERT_EQ(LayerFeatureElements().size(), 109u);
    for (const auto& row : LayerFeatureElements())
        EXPECT_NE(FindFeatureType(row.Element), nullptr) << row.Element;
    // The lookup ignores case, since the upper-case name matches, but a trailing space gives no
    // match and an empty result.
    EXPECT_EQ(FeatureElementOfLayer("ЛЕСОПАРКОВЫЙ ЗЕЛЕНЫЙ ПОЯС"), "ForestPark");
    EXPECT_EQ(FeatureElementOfLayer("Железнодорожный путь"), "RailwayLine");
    EXPECT_EQ(FeatureElementOfLayer("Леса "), "");
}

TEST_F(WriterTest, RingPointAndTwoPartLine)
{
    auto ring = Add({cSquare});
    // A single-vertex part is written as a pointMember holding X and Y, with no ring around it
    // even though the part is closed.
    auto point = Add({{{{{1234.5, -7}}}}});
    // Two open parts in one shape become two lineStringMembers inside one MultiLineString.
    auto line = Add({{{{{0, 0}, {1, 1}}, false}, {{{2, 2}, {3, 2}, {3, 3}}, false}}});
    EXPECT_EQ(Features({ring, point, line}),
              Feature(cClassId + Element(3, "gml:MultiPolygon", Polygon(4, Ring(6, "gml:outerBoundaryIs", cSquareText)))) +
              Feature(cClassId + Element(3, "gml:pointMember", Element(4, "gml:Point", Element(5, "gml:coord",
                      "\t\t\t\t\t\t<gml:X>\n\t\t\t\t\t\t\t1234.50000000\n\t\t\t\t\t\t</gml:X>\n"
                      "\t\t\t\t\t\t<gml:Y>\n\t\t\t\t\t\t\t-7.00000000\n\t\t\t\t\t\t</gml:Y>\n")))) +
              Feature(cClassId + Element(3, "gml:MultiLineString",
                      Element(4, "gml:lineStringMember", Element(5, "gml:LineString", Coords(6, "0.00000000,0.00000000 1.00000000,1.00000000"))) +
                      Element(4, "gml:lineStringMember", Element(5, "gml:LineString",
                              Coords(6, "2.00000000,2.00000000 3.00000000,2.00000000 3.00000000,3.00000000"))))));
    EXPECT_TRUE(FErrors.empty());
}

// The triangle lies inside the first square only, so it becomes that polygon's inner boundary, and
// the second square has none. A three-vertex hole is written with four pairs, closed like the
// outer rings.
TEST_F(WriterTest, HolesAreFoundByGeometryAndShapesWithHolesShareOneMultiPolygon)
{
    // Two rings in one shape, the hole (listed last) inside the first only.
    TShape twoRingsOneHole = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
                              {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}},
                              {{{2, 2}, {4, 2}, {4, 4}}}};
    const std::string outer2 = "20.00000000,0.00000000 30.00000000,0.00000000 30.00000000,10.00000000 20.00000000,10.00000000 20.00000000,0.00000000";
    const std::string hole = "2.00000000,2.00000000 4.00000000,2.00000000 4.00000000,4.00000000 2.00000000,2.00000000";
    auto single = Add({twoRingsOneHole});
    // Two hole-bearing shapes and a plain line: one multi-polygon for both, then the line.
    TShape withHole = {cSquare[0], {{{2, 2}, {4, 2}, {4, 4}}}};
    TShape line = {{{{50, 50}, {60, 60}}, false}};
    TShape withHole2 = {{{{20, 0}, {30, 0}, {30, 10}, {20, 10}}}, {{{22, 2}, {24, 2}, {24, 4}}}};
    // The polygons of both hole-bearing shapes go into one MultiPolygon ahead of the line, even
    // though the line shape lies between them.
    auto shared = Add({withHole, line, withHole2});
    EXPECT_EQ(Features({single, shared}),
              Feature(cClassId + Element(3, "gml:MultiPolygon",
                      Polygon(4, Ring(6, "gml:outerBoundaryIs", cSquareText) + Ring(6, "gml:innerBoundaryIs", hole)) +
                      Polygon(4, Ring(6, "gml:outerBoundaryIs", outer2)))) +
              Feature(cClassId + Element(3, "gml:MultiPolygon",
                      Polygon(4, Ring(6, "gml:outerBoundaryIs", cSquareText) + Ring(6, "gml:innerBoundaryIs", hole)) +
                      Polygon(4, Ring(6, "gml:outerBoundaryIs", outer2) +
                                 Ring(6, "gml:innerBoundaryIs", "22.00000000,2.00000000 24.00000000,2.00000000 24.00000000,4.00000000 22.00000000,2.00000000"))) +
                      Element(3, "gml:MultiLineString", Element(4, "gml:lineStringMember", Element(5, "gml:LineString",
                              Coords(6, "50.00000000,50.00000000 60.00000000,60.00000000"))))));
}

TEST_F(WriterTest, HoleFlagsThatContradictTheRingsAreIgnored)
{
    // Two shapes, each a ring with a triangle inside; every part's flag says the opposite.
    TShape withHole = {cSquare[0], {{{2, 2}, {4, 2}, {4, 4}}}};
    TShape withHole2 = {{{{20, 0}, {30, 0}, {30, 10}, {20, 10}}}, {{{22, 2}, {24, 2}, {24, 4}}}};
    // The same rings as the shared case, seen through wrappers that invert every hole flag.
    auto flipped = std::make_shared<TFlippedObject>(Add({withHole, withHole2}));
    auto first = flipped->Shapes()->Item(0)->Contour();
    // These asserts confirm the wrapper really inverts the flags, so the expected text proves the
    // writer used geometry, not the flags.
    ASSERT_TRUE(first->Item(0)->IsHole());
    ASSERT_FALSE(first->Item(1)->IsHole());
    EXPECT_EQ(Features({flipped}),
              Feature(cClassId + Element(3, "gml:MultiPolygon",
                      Polygon(4, Ring(6, "gml:outerBoundaryIs", cSquareText) +
                                 Ring(6, "gml:innerBoundaryIs", "2.00000000,2.00000000 4.00000000,2.00000000 4.00000000,4.00000000 2.00000000,2.00000000")) +
                      Polygon(4, Ring(6, "gml:outerBoundaryIs", "20.00000000,0.00000000 30.00000000,0.00000000 30.00000000,10.00000000 20.00000000,10.00000000 20.00000000,0.00000000") +
                                 Ring(6, "gml:innerBoundaryIs", "22.00000000,2.00000000 24.00000000,2.00000000 24.00000000,4.00000000 22.00000000,2.00000000")))));
}

TEST_F(WriterTest, PartsOfMixedKindsGoIntoOneContainerPerKind)
{
    // A line, a ring, a point and another line in one shape: each kind in its own container, in the
    // order its first part comes, so no container mixes kinds and no point is written twice.
    auto mixed = Add({{{{{0, 0}, {1, 1}}, false}, cSquare[0], {{{5, 5}}, false}, {{{2, 2}, {3, 3}}, false}}});
    EXPECT_EQ(Features({mixed}),
              Feature(cClassId +
                      Element(3, "gml:MultiLineString",
                              Element(4, "gml:lineStringMember", Element(5, "gml:LineString", Coords(6, "0.00000000,0.00000000 1.00000000,1.00000000"))) +
                              Element(4, "gml:lineStringMember", Element(5, "gml:LineString", Coords(6, "2.00000000,2.00000000 3.00000000,3.00000000")))) +
                      Element(3, "gml:MultiPolygon", Polygon(4, Ring(6, "gml:outerBoundaryIs", cSquareText))) +
                      Element(3, "gml:pointMember", Element(4, "gml:Point", Element(5, "gml:coord",
                              "\t\t\t\t\t\t<gml:X>\n\t\t\t\t\t\t\t5.00000000\n\t\t\t\t\t\t</gml:X>\n"
                              "\t\t\t\t\t\t<gml:Y>\n\t\t\t\t\t\t\t5.00000000\n\t\t\t\t\t\t</gml:Y>\n")))));
}

TEST_F(WriterTest, ValuesInTableOrderWithTheirTextForms)
{
    // 2024-03-05 is day 45356; 45356.75 is 18:00.
    auto full = Add({}, {{"ID", 7}, {"GLOBALID", "{G}1"}, {"CLASSID", "706010100"}, {"NAME", "Бор & <луг>\r\nвторая"},
                         {"FZJDDSTP", "z"}, {"AREA", 0.1 + 0.2}, {"COUNT", int64_t(-12)}, {"OPEN", true},
                         {"EVENT_TIME", TZemisDate{45356.75}}});
    auto sparse = Add({}, {{"CLASSID", "706010100"}, {"NAME", ""}, {"EVENT_TIME", TZemisDate{45356}}});
    // & < > are escaped and \r\n becomes \n. 0.1 + 0.2 is not exactly 0.3 as a double, yet the
    // text is 0.3. Booleans read True. FZJDDSTP is written under the element name FZ_ODSTP.
    EXPECT_EQ(Features({full, sparse}),
              Feature(Value("GLOBALID", "{G}1") + cClassId + Value("NAME", "Бор &amp; &lt;луг&gt;\nвторая") +
                      Value("FZ_ODSTP", "z") + Value("AREA", "0.3") + Value("COUNT", "-12") + Value("OPEN", "True") +
                      Value("EVENT_TIME", "05.03.2024 18:00:00")) +
              Feature(cClassId + Value("NAME", "") + Value("EVENT_TIME", "05.03.2024")));

    // Exponents as "1E-5" and "1E20"; the hour without a leading zero; less than a second past
    // midnight is midnight.
    const double nineOhFive = 45356 + (9 * 3600 + 5 * 60 + 7.4) / 86400.0;
    auto small = Add({}, {{"CLASSID", "706010100"}, {"AREA", 1e-5}, {"EVENT_TIME", TZemisDate{nineOhFive}}});
    // 0.4 s past midnight falls under a second and is written as the date alone.
    auto large = Add({}, {{"CLASSID", "706010100"}, {"AREA", -2.5e20}, {"EVENT_TIME", TZemisDate{45356 + 0.4 / 86400}}});
    EXPECT_EQ(Features({small, large}),
              Feature(cClassId + Value("AREA", "1E-5") + Value("EVENT_TIME", "05.03.2024 9:05:07")) +
              Feature(cClassId + Value("AREA", "-2.5E20") + Value("EVENT_TIME", "05.03.2024")));
}

TEST_F(WriterTest, BoundsAsBoxOrEnvelopeThroughTheTransformation)
{
    TCoordSpace shift;
    // The shift moves every bound, for example -1.5 + 100 = 98.5 and 2 - 200 = -198.
    shift.Add(TTransformMatrix::Translation(100, -200));
    FTransformation.Initialize(shift, nullptr);
    // With no target coordinate system the bounds are a Box of two coord elements, and with no
    // objects the root ends right after them.
    std::string box = Export({}, "", TDRect::FromCoords(-1.5, 2, 3, 4.25));
    EXPECT_EQ(box, std::string(cHeader) +
                       "\t<gml:boundedBy>\n\t\t<gml:Box>\n"
                       "\t\t\t<gml:coord>\n\t\t\t\t<gml:X>\n\t\t\t\t\t98.50000000\n\t\t\t\t</gml:X>\n\t\t\t\t<gml:Y>\n\t\t\t\t\t-198.00000000\n\t\t\t\t</gml:Y>\n\t\t\t</gml:coord>\n"
                       "\t\t\t<gml:coord>\n\t\t\t\t<gml:X>\n\t\t\t\t\t103.00000000\n\t\t\t\t</gml:X>\n\t\t\t\t<gml:Y>\n\t\t\t\t\t-195.75000000\n\t\t\t\t</gml:Y>\n\t\t\t</gml:coord>\n"
                       "\t\t</gml:Box>\n\t</gml:boundedBy>\n</gml:FeatureCollection>");
    // A target coordinate system gives an Envelope with srsName, its quotes escaped. An object
    // with no shapes and no values becomes an empty Forest element.
    std::string envelope = Export({Add({}, {})}, "EPSG:28404 \"x\"", TDRect::FromCoords(-1.5, 2, 3, 4.25));
    EXPECT_EQ(envelope, std::string(cHeader) +
                            "\t<gml:boundedBy>\n\t\t<gml:Envelope srsName=\"EPSG:28404 &quot;x&quot;\">\n"
                            "\t\t\t<gml:lowerCorner>\n\t\t\t\t98.50000000 -198.00000000\n\t\t\t</gml:lowerCorner>\n"
                            "\t\t\t<gml:upperCorner>\n\t\t\t\t103.00000000 -195.75000000\n\t\t\t</gml:upperCorner>\n"
                            "\t\t</gml:Envelope>\n\t</gml:boundedBy>\n"
                            "\t<gml:featureMember>\n\t\t<Forest/>\n\t</gml:featureMember>\n</gml:FeatureCollection>");
}

TEST_F(WriterTest, CheckRejectsLegendsAndSelfIntersectionsButKeepsLoopsKeptAsLines)
{
    TShape figureEight = {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}};
    TShape loopAsLine = {{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false}};
    // Both faults in one object give both messages, self-intersection first, and the object is not
    // written.
    auto both = Add({figureEight}, {{"GLOBALID", "{A}1"}, {"CLASSID", "0"}});
    auto crossing = Add({figureEight}, {{"GLOBALID", "{B}2"}, {"CLASSID", "706010100"}});
    // With no GLOBALID set, the message shows empty quotes before the object ID.
    auto legend = Add({cSquare}, {{"CLASSID", "0"}});
    // An open part that returns to its start is a line, so its crossing-free loop passes the check
    // and it is the only feature written.
    auto loop = Add({loopAsLine});
    EXPECT_EQ(Features({both, crossing, legend, loop}),
              Feature(cClassId + Element(3, "gml:MultiLineString", Element(4, "gml:lineStringMember", Element(5, "gml:LineString",
                      Coords(6, "0.00000000,0.00000000 10.00000000,0.00000000 10.00000000,10.00000000 0.00000000,0.00000000"))))));
    EXPECT_EQ(FErrors, (std::vector<std::string>{
                           "Объект \"{A}1\" (" + both->ID() + ") содержит самопересекающийся контур",
                           "Объект \"{A}1\" (" + both->ID() + ") является легендой",
                           "Объект \"{B}2\" (" + crossing->ID() + ") содержит самопересекающийся контур",
                           "Объект \"\" (" + legend->ID() + ") является легендой",
                       }));
}

TEST_F(WriterTest, ArcsBecomeChords)
{
    // A ring of two vertices whose closing edge is a half circle: 25 chords, 24 of them new.
    auto disc = Add({{{{{-10, 0, 1}, {10, 0}}}}});
    std::string text = Features({disc});
    // 18 is the length of "<gml:coordinates>\n"; the next line holds all the pairs after its tabs.
    size_t from = text.find("<gml:coordinates>\n") + 18;
    std::string coordinates = text.substr(from, text.find('\n', from) - from);
    std::vector<double> numbers;
    GmlExportTest::CollectNumbers(coordinates, numbers);
    ASSERT_EQ(numbers.size(), 2u * 27) << coordinates;
    for (size_t i = 0; i < numbers.size(); i += 2)
        EXPECT_NEAR(std::hypot(numbers[i], numbers[i + 1]), 10, 1e-7) << coordinates;
}

TEST_F(WriterTest, AFailingObjectLeavesNothingAndTheFileWhole)
{
    auto good = Add({cSquare});
    // NAME is set, but the A×B field makes the object throw, so nothing of it, not even NAME,
    // reaches the file.
    auto bad = Add({cSquare}, {{"CLASSID", "706010100"}, {"NAME", "half"}, {"A×B", "x"}});
    std::string text = Features({good, bad, good});
    EXPECT_EQ(FFailures, std::vector<std::string>{"\"A×B\" is not a valid element name."});
    std::string one = Feature(cClassId + Element(3, "gml:MultiPolygon", Polygon(4, Ring(6, "gml:outerBoundaryIs", cSquareText))));
    // The same good object is exported before and after the failing one, and both copies appear
    // intact.
    EXPECT_EQ(text, one + one);
}

TEST_F(WriterTest, ALayerOfNoFeatureTypeFailsBeforeAnyFile)
{
    // A layer name with no row in the feature type table.
    FLayer->SetName("Прочее");
    FLayer->Update();
    std::string path = (FDir / "x.gml").string();
    try {
        TWriter writer(FLayer, "", path, TDRect{}, FTransformation);
        FAIL() << "no error";
    } catch (const EPlankatAddonException& e) {
        EXPECT_STREQ(e.what(), "Слой \"Прочее\" не соответствует ни одному типу объектов GML");
    }
    // The constructor threw before creating the file, so no empty or partial file is left at the
    // path.
    EXPECT_FALSE(std::filesystem::exists(path));
}
