/*
 * Unit tests for coordinate reference descriptions and their containers: the null and sameness
 * rules, bounding-box parsing and text, JSON and CSV round trips, the readable text forms, and how
 * the database configuration XML yields the database's reference. Most checks build descriptions
 * with the Def helper and then look at the fields that a read or write leaves behind. The JSON
 * tests reuse one object, so a second WriteToJson shows which properties are replaced and which
 * are dropped. The last two tests load the configuration and check that missing, incomplete or
 * unparsable bytes all fall back to a local system.
 */
#include "TestHelpers.h"

#include "plankat/crs/CoordinateReference.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/crs/json/JSONText.h"

#include <gtest/gtest.h>

using namespace Plankat;

namespace {

// Parses the JSON text and reads a description from its root object; errors from either step reach
// the caller, which is why ReadingRules wraps these calls in ErrorText.
TCoordinateReferenceDef FromJson(const std::string& aText)
{
    TJSONValue v;
    JSONFromText(aText, v);
    TCoordinateReferenceDef def;
    def.ReadFromJson(v.AsObject());
    return def;
}

} // namespace

TEST(CoordinateReferenceDef, NullAndSameRules)
{
    // Blank format and parameters make a null description, and so do empty parameters even when a
    // format is given.
    EXPECT_TRUE(Def("  ", "  ").IsNull());
    EXPECT_TRUE(Def("EPSG", "").IsNull());
    EXPECT_FALSE(Def("EPSG", "4326").IsNull());

    // IsSame trims both parts before comparing them, yet it still compares the format
    // case-sensitively; only IsSameFormat ignores case.
    EXPECT_TRUE(Def("EPSG", " 4326 ").IsSame(Def(" EPSG", "4326")));
    EXPECT_FALSE(Def("epsg", "4326").IsSame(Def("EPSG", "4326"))) << "format case counts for IsSame";
    EXPECT_TRUE(Def("epsg", "4326").IsSameFormat("EPSG"));
    // SwitchXY counts for IsSame, while IsSameDatumNotEqualXY matches the same system when only
    // the axis order differs; InverseXYCoordinateReferenceDef here sets the flag on a copy that
    // lacked it.
    EXPECT_FALSE(Def("EPSG", "4326").IsSame(Def("EPSG", "4326", true)));
    EXPECT_TRUE(Def("EPSG", "4326").IsSameDatumNotEqualXY(Def("EPSG", "4326", true)));
    EXPECT_TRUE(Def("EPSG", "4326").InverseXYCoordinateReferenceDef().SwitchXY);

    // Two null references are never the same, not even one object with itself.
    TCoordinateReference empty(Def(" ", " "));
    EXPECT_FALSE(empty.IsSame(&empty));
    TCoordinateReference wgs(Def("EPSG", "4326"));
    EXPECT_TRUE(wgs.IsSame(&wgs));
    // A null pointer compares as different; it does not fail.
    EXPECT_FALSE(wgs.IsSame(nullptr));
    TCoordinateReferenceList list;
    // Copies of both references are stored, so index 0 holds the null one and index 1 holds
    // EPSG:4326.
    list.Add(std::make_shared<TCoordinateReference>(empty));
    list.Add(std::make_shared<TCoordinateReference>(wgs));
    EXPECT_EQ(list.IndexOfByDef(Def("EPSG", "4326")), 1);
    // A null description finds nothing even though a null entry sits at index 0, because null
    // references are never the same.
    EXPECT_EQ(list.IndexOfByDef(Def(" ", " ")), -1);
    // FindByDef with format and parameter strings returns the very shared pointer held in the
    // list.
    EXPECT_EQ(list.FindByDef("EPSG", "4326").get(), list.Items()[1].get());

    TCoordinateReferenceDef a = Def("EPSG", "4326"), b = a;
    b.Caption = "other";
    // Caption is ignored by IsSame but counted by IsEqual.
    EXPECT_TRUE(a.IsSame(b));
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(CoordinateReferenceDef, BoundingBoxText)
{
    struct Case {
        const char* text;
        bool valid;
        double x1, y1, x2, y2;
    };
    // Each case gives the text, whether it parses, and the expected corners; the first case shows
    // that corners are ordered per axis, so "10 20 0 5" gives P1 (0,5) and P2 (10,20).
    const Case cases[] = {
        {"10 20 0 5", true, 0, 5, 10, 20},
        {"1,5  2 3 4 99", true, 1.5, 2, 3, 4}, // a decimal comma; extra spaces and numbers ignored
        {"1 2 3", false, 0, 0, 0, 0},
        {"1 2 x 4", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"1 2 nan 4", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TCoordinateReferenceDef def;
        // TryParseBbox returns the result and also records it in FBoundingBoxValid; for failing
        // texts the coordinates are not compared.
        EXPECT_EQ(def.TryParseBbox(c.text), c.valid) << c.text;
        EXPECT_EQ(def.FBoundingBoxValid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(def.FBoundingBox.P1.X, c.x1);
            EXPECT_EQ(def.FBoundingBox.P1.Y, c.y1);
            EXPECT_EQ(def.FBoundingBox.P2.X, c.x2);
            EXPECT_EQ(def.FBoundingBox.P2.Y, c.y2);
        }
    }
    // ToString writes only the X and Y of both corners and drops Z; 1e20 comes out in exponent
    // form as 1E20, and other values come out as plain decimals.
    TCSRect r{{0.1, -2, 0}, {1e20, 12345678.25, 0}};
    EXPECT_EQ(r.ToString(), "0.1 -2 1E20 12345678.25");
}

TEST(CSScopeBounds, ValidityAndContainment)
{
    TCSScopeBounds b;
    // Both X values are 5, so X has no extent and is invalid while the Y range 0..10 stays valid;
    // with FXYValid false, containment tests Y alone.
    b.BuildFromPoints({5, 0, 0}, {5, 10, 0}); // zero X extent
    EXPECT_FALSE(b.FXValid);
    EXPECT_TRUE(b.FYValid);
    EXPECT_FALSE(b.FXYValid);
    EXPECT_TRUE(b.IsContains({1000, 10, 0})) << "only Y is tested";
    EXPECT_FALSE(b.IsContains({5, 10.5, 0}));
    b.BuildFromPoints({0, 0, 0}, {10, 10, 0});
    EXPECT_TRUE(b.IsContains({10, 0, 0})) << "bounds are inclusive";
    EXPECT_FALSE(b.IsContains({10.001, 0, 0}));
    // A default-constructed bounds object contains no point.
    TCSScopeBounds none;
    EXPECT_FALSE(none.IsContains({0, 0, 0}));

    // Normalize orders X and Y only: X values 3 and 1 become 1 and 3, while Z keeps 5 in P1.
    TCSRect r{{3, 1, 5}, {1, 4, 2}};
    r.Normalize();
    EXPECT_EQ(r.P1.X, 1);
    EXPECT_EQ(r.P2.X, 3);
    EXPECT_EQ(r.P1.Z, 5) << "Z is not normalised";
    // Expand grows the rect on all three axes: from P1 (1,1,5) and P2 (3,4,2), the point (0,9,-1)
    // lowers P1.X to 0 and P1.Z to -1 and raises P2.Y to 9.
    r.Expand({0, 9, -1});
    EXPECT_EQ(r.P1.X, 0);
    EXPECT_EQ(r.P2.Y, 9);
    EXPECT_EQ(r.P1.Z, -1);
    // InverseXY swaps X and Y within each corner: P1 (0,1) becomes (1,0) and P2 (3,9) becomes
    // (9,3).
    r.InverseXY();
    EXPECT_EQ(r.P1.X, 1);
    EXPECT_EQ(r.P2.X, 9);
}

TEST(CoordinateReferenceJson, WriteAndReadBack)
{
    TCoordinateReferenceDef def = Def("EPSG", "28407", true);
    def.Caption = "Пулково 1942 / зона 7";
    def.CSType = csProjection;
    def.TryParseBbox("7300000 4000000 7700000 8000000");
    TJSONObject o;
    // The unrelated "garbage" property is gone after writing: the five properties left are
    // Caption, Format, Parameters, Type and BBox, with Caption first.
    o.Add("garbage").SetInteger(1);
    def.WriteToJson(o);
    EXPECT_EQ(o.Count(), 5);
    EXPECT_EQ(o.Names(0), "Caption");
    EXPECT_EQ(o.GetValue("Type").AsString(), "Projected");
    EXPECT_EQ(o.GetValue("BBox").AsString(), "7300000 4000000 7700000 8000000");

    TCoordinateReferenceDef back;
    back.ReadFromJson(o);
    EXPECT_FALSE(back.SwitchXY) << "SwitchXY is not part of the JSON form";
    // The flag must be restored before IsEqual, because IsEqual compares SwitchXY but ReadFromJson
    // never reads it.
    back.SwitchXY = true;
    EXPECT_TRUE(back.IsEqual(def));
    EXPECT_EQ(back.CSType, csProjection);

    // Writing into the same object again, with an unknown type and no bounds, leaves Type as an
    // empty string and removes the earlier BBox.
    TCoordinateReferenceDef unknown = Def("F", "P");
    unknown.WriteToJson(o);
    EXPECT_EQ(o.GetValue("Type").AsString(), "");
    EXPECT_FALSE(o.ValueExist("BBox"));
}

TEST(CoordinateReferenceJson, ReadingRules)
{
    // Type names match regardless of case; a non-string Type or a missing Type gives csUnknown
    // rather than an error.
    EXPECT_EQ(FromJson(R"({"Format":"F","Parameters":"P","Type":"projected"})").CSType, csProjection);
    EXPECT_EQ(FromJson(R"({"Format":"F","Parameters":"P","Type":2})").CSType, csUnknown);
    EXPECT_EQ(FromJson(R"({"Format":"F","Parameters":"P"})").CSType, csUnknown);
    // A numeric Caption is read as its text and null as empty, while a malformed BBox string only
    // leaves the bounds invalid.
    EXPECT_EQ(FromJson(R"({"Format":"F","Parameters":"P","Caption":12})").Caption, "12");
    EXPECT_EQ(FromJson(R"({"Format":"F","Parameters":"P","Caption":null})").Caption, "");
    EXPECT_FALSE(FromJson(R"({"Format":"F","Parameters":"P","BBox":"1 2 3"})").FBoundingBoxValid);

    // Format and Parameters are required strings: a missing one is named in the message, a wrong
    // type fails in the cast, and a BBox that is not a string fails the same way.
    EXPECT_EQ(ErrorText([] { FromJson(R"({"Format":"F"})"); }), "Property \"Parameters\" not found");
    EXPECT_EQ(ErrorText([] { FromJson(R"({"Parameters":"P"})"); }), "Property \"Format\" not found");
    EXPECT_EQ(ErrorText([] { FromJson(R"({"Format":1,"Parameters":"P"})"); }), "Invalid TypeCast");
    EXPECT_EQ(ErrorText([] { FromJson(R"({"Format":"F","Parameters":"P","BBox":[1,2,3,4]})"); }), "Invalid TypeCast");

    // A list item that is not an object fails on its missing "Format".
    TJSONValue v;
    JSONFromText(R"([{"Format":"F","Parameters":"P"}, 5])", v);
    TCoordinateReferenceList list;
    EXPECT_EQ(ErrorText([&] { list.ReadFromJson(v.AsArray()); }), "Property \"Format\" not found");
}

TEST(CoordinateReferenceDef, TextForms)
{
    TCoordinateReferenceDef def = Def("EPSG", "4326");
    def.Caption = "WGS \"84\"";
    // ToString joins format and parameters with a colon and gives "" for an empty description;
    // ToDebugString keeps the bare colon.
    EXPECT_EQ(def.ToString(), "EPSG:4326");
    EXPECT_EQ(TCoordinateReferenceDef().ToString(), "");
    EXPECT_EQ(TCoordinateReferenceDef().ToDebugString(), ":");
    // ToText writes four CRLF-separated lines, with a fixed phrase when no area is defined; with
    // an empty format, as in the next check, it returns its argument instead.
    EXPECT_EQ(def.ToText("нет"),
              "Название: WGS \"84\"\r\nПараметры: EPSG:4326\r\nОбласть определения: не определена\r\n"
              "Координаты X и Y поменяны местами: Нет");
    EXPECT_EQ(Def("", "x").ToText("нет"), "нет");
    // ToCSV quotes every field, doubles the quotes inside them and joins the fields with comma and
    // space; a fourth field appears only when the bounds are valid, and SwitchXY is never written.
    EXPECT_EQ(def.ToCSV(), "\"WGS \"\"84\"\"\", \"EPSG\", \"4326\"");
    def.TryParseBbox("-180 -90 180 90");
    def.SwitchXY = true;
    EXPECT_EQ(def.ToCSV(), "\"WGS \"\"84\"\"\", \"EPSG\", \"4326\", \"-180 -90 180 90\"");
    EXPECT_NE(def.ToText("").find("Область определения: -180 -90 180 90\r\nКоординаты X и Y поменяны местами: Да"),
              std::string::npos);

    TCoordinateReferenceDef parsed;
    // TryParse splits at the first colon only, so later colons stay in the parameters; text with
    // no colon fails.
    EXPECT_TRUE(parsed.TryParse("PROJ4:+proj=longlat +a=1:2"));
    EXPECT_EQ(parsed.Format, "PROJ4");
    EXPECT_EQ(parsed.Parameters, "+proj=longlat +a=1:2");
    EXPECT_FALSE(parsed.TryParse("no colon"));
}

// The comma-separated record the clipboard carries: its fields, and the description read from it.
TEST(CoordinateReferenceDef, CsvRecordsReadBack)
{
    // Fields are trimmed outside quotes, a doubled quote inside quotes stands for one quote,
    // reading stops at the first unquoted line break, text right after a closing quote is joined
    // on, and a lone comma yields two empty fields.
    struct Record {
        const char* Text;
        std::vector<std::string> Fields;
    } records[] = {
        {" a , \"b \"\" c\" ,,\"\"", {"a", "b \" c", "", ""}},
        {"A,SHIFT,1 2,0 0 5 5\nB,SHIFT,3 4", {"A", "SHIFT", "1 2", "0 0 5 5"}}, // the first record only
        {"\"x,\r\ny\" , z", {"x,\r\ny", "z"}},                                     // quotes keep commas and breaks
        {"  \"q\" tail , w", {"qtail", "w"}},                                        // blanks after a quote dropped
        {"", {}},
        {",", {"", ""}},
    };
    for (const Record& r : records)
        EXPECT_EQ(ReadCsvRecord(r.Text), r.Fields) << r.Text;

    // With only two fields the read is refused and the description stays as it was; with three or
    // more fields, caption, format and parameters are filled, SwitchXY is cleared, and an
    // unparsable fourth field just leaves no area.
    struct Case {
        const char* Text;
        bool Read;
        std::string Caption, Format, Parameters, Bounds; // Bounds empty: no area
    } cases[] = {
        {"\"A\", \"SHIFT\"", false, "", "", "", ""},
        {"A,SHIFT,1 2,0 0 5 5\nB,SHIFT,3 4", true, "A", "SHIFT", "1 2", "0 0 5 5"},
        {"\"A\", \"SHIFT\", \"1 2\", \"box?\"", true, "A", "SHIFT", "1 2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TCoordinateReferenceDef def = Def("EPSG", "4326");
        def.SwitchXY = true;
        ASSERT_EQ(def.TryReadCSV(c.Text), c.Read);
        if (!c.Read) {
            // The refused read must leave the earlier EPSG:4326 description unchanged, including
            // its SwitchXY flag.
            EXPECT_TRUE(def.IsSame(Def("EPSG", "4326").InverseXYCoordinateReferenceDef()));
            continue;
        }
        EXPECT_EQ(def.Caption, c.Caption);
        EXPECT_EQ(def.Format, c.Format);
        EXPECT_EQ(def.Parameters, c.Parameters);
        EXPECT_FALSE(def.SwitchXY);
        EXPECT_EQ(def.FBoundingBoxValid ? def.FBoundingBox.ToString() : "", c.Bounds);
    }

    // What ToCSV writes reads back, quotes, commas and line breaks included.
    TCoordinateReferenceDef written = Def("SHIFT", "{\"a\": 1,\n \"b\": \"x\"}");
    written.Caption = "Зона \"1\", север";
    written.TryParseBbox("10 20 30 40.5");
    TCoordinateReferenceDef read;
    ASSERT_TRUE(read.TryReadCSV(written.ToCSV()));
    EXPECT_TRUE(read.IsEqual(written));
}

TEST(GisDatabaseConfiguration, LoadsTheDatabaseReference)
{
    // Caption, switchXY and BoundingBox come from the outer element and format and parameters from
    // Definition; the checks below expect the outer caption and a box ending at Y 4, not the
    // Definition's own caption and boundingBox attributes.
    const std::string xml = R"(<?xml version="1.0" encoding="windows-1251"?>)"
                            "<Configuration><DatabaseCoordinateReference caption=\"\xcc\xd1\xca-50\" switchXY=\"true\">"
                            "<BoundingBox>1 2 3 4</BoundingBox>"
                            "<Definition format=\"EPSG\" caption=\"inner\" boundingBox=\"9 9 10 10\">28407</Definition>"
                            "</DatabaseCoordinateReference><GeneralizationParameters/></Configuration>";
    TGisDatabaseConfiguration configuration;
    configuration.LoadFromBytes(xml);
    const TCoordinateReferenceDef& def = configuration.CoordinateReference().Def();
    EXPECT_EQ(def.Caption, "МСК-50");
    EXPECT_EQ(def.Format, "EPSG");
    EXPECT_EQ(def.Parameters, "28407");
    EXPECT_TRUE(def.SwitchXY);
    EXPECT_TRUE(def.FBoundingBoxValid);
    EXPECT_EQ(def.FBoundingBox.P2.Y, 4);
    // The free function gives the same description from a pointer to the bytes.
    EXPECT_EQ(DatabaseCoordinateReferenceFromBytes(&xml).Parameters, "28407");
}

TEST(GisDatabaseConfiguration, FallsBackToTheLocalSystem)
{
    TGisDatabaseConfiguration configuration;
    std::string error;
    // Empty bytes load without error; malformed XML, or a declaration with no root element, fails
    // and fills the error text.
    EXPECT_TRUE(configuration.TryLoadFromBytes("", error));
    EXPECT_FALSE(configuration.TryLoadFromBytes("<Configuration><Broken></Configuration>", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(configuration.TryLoadFromBytes("<?xml version=\"1.0\"?>", error));

    const std::string noDefinition = "<Configuration><DatabaseCoordinateReference caption=\"x\"/></Configuration>";
    const std::string broken = "<Configuration>";
    // A null pointer, a reference with no Definition and unparsable XML all give the same
    // fallback: the local-system caption, a null description, no area and no axis swap.
    for (const std::string* bytes : {(const std::string*)nullptr, &noDefinition, &broken}) {
        TCoordinateReferenceDef def = DatabaseCoordinateReferenceFromBytes(bytes);
        EXPECT_EQ(def.Caption, "<Локальная система координат>");
        EXPECT_TRUE(def.IsNull());
        EXPECT_FALSE(def.FBoundingBoxValid);
        EXPECT_FALSE(def.SwitchXY);
    }
}
