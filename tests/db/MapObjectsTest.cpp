// Map objects: geometry, holes, semantic values, pending changes and queries.
#include "DbFixture.h"
#include "zemis/db/ZemisDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ZemisTest {

namespace {

// Caption of the semantic table these tests read and write; the values set below show it holds
// NAME, COUNT, AREA, KIND and GLOBALID fields.
const char* cTable = "Характеристики";

// Reads the query from where it stands to Eof and keeps each object id in the order given, so
// tests can compare whole result lists; the query is left at Eof.
std::vector<std::string> QueryIds(ZPtr<IZemisMapObjectsQuery> q)
{
    std::vector<std::string> r;
    for (; !q->Eof(); q->MoveNext()) r.push_back(q->ObjectID());
    return r;
}

// Appends a rectangle as a new last part with vertices (x1,y1), (x2,y1), (x2,y2), (x1,y2) and no
// arcs (convexity 0); with aClosed false the same four points form an open line. AddRing(c, 0, 0,
// 100, 100) gives a 100 by 100 square.
ZPtr<IZemisContourPart> AddRing(ZPtr<IZemisContour> c, double x1, double y1, double x2, double y2, bool aClosed = true)
{
    auto p = c->Insert(-1);
    p->InsertVertex(-1, x1, y1, 0);
    p->InsertVertex(-1, x2, y1, 0);
    p->InsertVertex(-1, x2, y2, 0);
    p->InsertVertex(-1, x1, y2, 0);
    p->SetClosed(aClosed);
    return p;
}

} // namespace

TEST_F(TDbTest, GeometryIsStoredExactlyAndCommittedOnlyOnUpdate)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    auto obj = AddSquare(s, 100, 200);
    auto shape = obj->Shapes()->Item(0);
    auto line = shape->Contour()->Insert(-1);
    line->InsertVertex(-1, 0.1, 0.2, 0);
    line->InsertVertex(-1, 1.0 / 3, 1e10, 0);
    // Index 1 puts this vertex between the two before it, so the stored order is (0.1, 0.2), (-5,
    // -6), (1/3, 1e10); 1/3, 1e10 and 1e-300 check that doubles come back bit for bit, since
    // EXPECT_EQ compares them exactly.
    line->InsertVertex(1, -5, -6, 1e-300);
    EXPECT_TRUE(obj->Modified());
    std::string committed = obj->ID();
    objects->UpdateChanges();
    EXPECT_FALSE(obj->Modified());
    // Added after the commit and never committed, so Reopen must lose it.
    std::string pending = AddSquare(s, 0, 0)->ID();
    auto o2 = objects->GetObject(committed);
    // An edit through a second handle on the committed object; it marks that object modified, and
    // Reopen must drop it too, leaving the first vertex at (100, 200).
    o2->Shapes()->Item(0)->Contour()->Item(0)->SetVertex(0, 1, 1, 0); // not committed either
    EXPECT_TRUE(objects->GetObject(committed)->Modified());
    Reopen();
    objects = Db()->MapObjects();
    EXPECT_FALSE(objects->IsObjectExists(pending));
    ASSERT_TRUE(objects->IsObjectExists(committed));
    obj = objects->GetObject(committed);
    EXPECT_FALSE(obj->Modified());
    EXPECT_EQ(obj->LayerID(), s.Layer);
    ASSERT_EQ(obj->Shapes()->Count(), 1);
    shape = obj->Shapes()->Item(0);
    EXPECT_EQ(shape->StyleID(), s.Style);
    auto contour = shape->Contour();
    ASSERT_EQ(contour->Count(), 2);
    auto ring = contour->Item(0);
    EXPECT_TRUE(ring->Closed());
    ASSERT_EQ(ring->VertexCount(), 4);
    double x, y, c;
    ring->GetVertex(0, x, y, c);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    ring->GetVertex(2, x, y, c);
    EXPECT_EQ(c, 0.41421356237309503);
    line = contour->Item(1);
    EXPECT_FALSE(line->Closed());
    ASSERT_EQ(line->VertexCount(), 3);
    double expect[3][3] = {{0.1, 0.2, 0}, {-5, -6, 1e-300}, {1.0 / 3, 1e10, 0}};
    for (int i = 0; i < 3; ++i) {
        line->GetVertex(i, x, y, c);
        EXPECT_EQ(x, expect[i][0]);
        EXPECT_EQ(y, expect[i][1]);
        EXPECT_EQ(c, expect[i][2]);
    }
    // Bounds cover the arc (a quarter circle bulging beyond x = 110) and the line.
    EXPECT_EQ(obj->Y2(), 1e10);
    // The lowest x is the line's inserted vertex -5, not the ring's 100.
    EXPECT_EQ(obj->X1(), -5);
    double bx1, by1, bx2, by2;
    ASSERT_TRUE(ring->GetBounds(bx1, by1, bx2, by2));
    // The vertex with convexity 0.41421356… turns the right edge from (110, 200) to (110, 210)
    // into a quarter circle of radius 5√2 about (105, 205), whose outermost point is 105 + 7.07 =
    // 112.07; the bounds must lie past the edge and below that.
    EXPECT_GT(bx2, 110.5);
    EXPECT_LT(bx2, 112.1);
    // A part with no vertices has no bounds, so GetBounds returns false.
    EXPECT_FALSE(contour->Insert(-1)->GetBounds(bx1, by1, bx2, by2));

    // Index errors change nothing.
    EXPECT_THROW(ring->GetVertex(4, x, y, c), EZemisHostError);
    // Index 6 is past the end of a four-vertex ring.
    EXPECT_THROW(ring->InsertVertex(6, 0, 0, 0), EZemisHostError);
    EXPECT_THROW(ring->InsertVertex(-1, std::nan(""), 0, 0), EZemisHostError);
    EXPECT_THROW(contour->Item(5), EZemisHostError);
    EXPECT_THROW(obj->Shapes()->Insert(-1, "XXXX00000001"), EZemisHostError);
    // None of the failed calls above left a vertex behind.
    EXPECT_EQ(ring->VertexCount(), 4);
}

TEST_F(TDbTest, HolesAreClosedPartsInsideAnOddNumberOfOthers)
{
    auto s = MakeLayer();
    auto obj = Db()->MapObjects()->AddObject(s.Layer);
    auto contour = obj->Shapes()->Insert(-1, s.Style)->Contour();
    AddRing(contour, 0, 0, 100, 100);             // outer
    AddRing(contour, 10, 10, 90, 90);             // hole
    AddRing(contour, 20, 20, 30, 30);             // island in the hole
    AddRing(contour, 200, 0, 300, 100);           // separate outer
    AddRing(contour, 40, 40, 60, 60, false);      // open line inside the hole
    // Shares the outer's corner (0, 100) yet lies within it, so it counts as inside one ring and
    // is a hole; touching does not change the count.
    AddRing(contour, 0, 95, 5, 100);              // touches the outer's corner, lies inside it
    // Closed parts inside 0, 1, 2, 0 and 1 others give not hole, hole, not hole, not hole and
    // hole; the open line is never a hole, even inside the hole.
    std::vector<bool> expect = {false, true, false, false, false, true};
    auto check = [&](ZPtr<IZemisContour> c) {
        for (int i = 0; i < c->Count(); ++i) EXPECT_EQ(c->Item(i)->IsHole(), expect[size_t(i)]) << i;
    };
    check(contour);
    // Recomputed when the contour changes: removing the outer turns the rest around.
    contour->Delete(0);
    // With the outer gone the former hole is inside nothing, the island inside one, and the corner
    // square inside nothing.
    expect = {false, true, false, false, false};
    check(contour);
    // Committed and reopened to show the same flags come from the stored geometry.
    Db()->MapObjects()->UpdateChanges();
    Reopen();
    check(Db()->MapObjects()->GetObject(obj->ID())->Shapes()->Item(0)->Contour());
}

TEST_F(TDbTest, SemanticValuesConvertToFieldTypes)
{
    auto s = MakeLayer();
    auto obj = AddSquare(s, 0, 0);
    auto sem = obj->SemData();
    // A new object has no values yet: every field reads null.
    EXPECT_TRUE(sem->GetValue(cTable, "NAME", 0).IsNull());
    struct TCase {
        const char* Field;
        TZemisVariant In, Out;
    } good[] = {
        {"NAME", "Волга", "Волга"},
        {"NAME", int64_t(12), "12"},
        {"COUNT", " 42 ", int64_t(42)},
        {"COUNT", 7.0, int64_t(7)},
        {"COUNT", "", TZemisVariant()},
        {"AREA", "1,5", 1.5},
        {"AREA", "2.25e3", 2250.0},
        {"AREA", int64_t(3), 3.0},
        {"KIND", "2", int64_t(2)},
        {"Вид", int64_t(1), int64_t(1)}, // by caption
    };
    // Each case writes In and reads Out: integer fields trim spaces (" 42 " gives 42) and take
    // whole doubles, float fields take a comma as decimal sign ("1,5" gives 1.5), and "" clears to
    // null. "Вид" writes 1 after KIND was set to 2, and KIND later shows "Река" rather than
    // "Ручей", so the caption reaches KIND.
    for (auto& c : good) {
        sem->SetValue(cTable, c.Field, c.In, 0);
        EXPECT_EQ(sem->GetValue(cTable, c.Field, 0), c.Out) << c.Field << " " << c.In.AsString();
    }
    // AREA set to a known value so the failed writes below can be shown to leave it alone.
    sem->SetValue(cTable, "AREA", "1,5", 0);
    struct TBad {
        const char* Table;
        const char* Field;
        TZemisVariant In;
        int Record;
    } bad[] = {
        {cTable, "COUNT", "12a", 0},
        {cTable, "COUNT", 1.5, 0},
        {cTable, "AREA", "один", 0},
        {cTable, "NAME", "очень длинное название реки", 0},
        {cTable, "NOFIELD", "1", 0},
        {"Нет такой", "NAME", "1", 0},
        {cTable, "NAME", "x", 1},
    };
    // Each case must throw: text or a fraction in an integer field, unparsable text in a float
    // field, text longer than the field, an unknown field or table, and record 1.
    for (auto& b : bad) EXPECT_THROW(sem->SetValue(b.Table, b.Field, b.In, b.Record), EZemisHostError) << b.Field;
    EXPECT_EQ(sem->GetValue(cTable, "AREA", 0), TZemisVariant(1.5));
    // COUNT still holds the null from the "" case, so no failed write stored anything.
    EXPECT_EQ(sem->GetValue(cTable, "COUNT", 0), TZemisVariant());

    // Display text: reference-book fields show the book's caption, numbers their text form.
    EXPECT_EQ(sem->GetDisplayText(cTable, "KIND", 0), "Река");
    sem->SetValue(cTable, "KIND", int64_t(2), 0);
    EXPECT_EQ(sem->GetDisplayText(cTable, "KIND", 0), "Ручей");
    sem->SetValue(cTable, "KIND", int64_t(9), 0);
    // 9 has no caption in the book, so the display falls back to the number's text.
    EXPECT_EQ(sem->GetDisplayText(cTable, "KIND", 0), "9");
    EXPECT_EQ(sem->GetDisplayText(cTable, "AREA", 0), "1.5");
    // A null value shows as empty text.
    EXPECT_EQ(sem->GetDisplayText(cTable, "COUNT", 0), "");
    sem->SetValue(cTable, "GLOBALID", "8F1B3C2A-0000-4000-8000-000000000001", 0);
    Db()->MapObjects()->UpdateChanges();
    Reopen();
    sem = Db()->MapObjects()->GetObject(obj->ID())->SemData();
    EXPECT_EQ(sem->GetValue(cTable, "AREA", 0), TZemisVariant(1.5));
    EXPECT_EQ(sem->GetValue(cTable, "KIND", 0), TZemisVariant(int64_t(9)));
    EXPECT_EQ(sem->GetValue(cTable, "NAME", 0), TZemisVariant("12"));
    // The field name is matched without regard to case: "globalid" finds GLOBALID.
    EXPECT_EQ(sem->GetDisplayText(cTable, "globalid", 0), "8F1B3C2A-0000-4000-8000-000000000001");
}

TEST_F(TDbTest, QueriesStreamObjectsOfLayersAndStyles)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    std::vector<std::string> all;
    // 2300 objects committed in blocks after i = 499, 999, 1499 and 1999, so the last 300 are
    // still pending when the first query runs.
    for (int i = 0; i < 2300; ++i) {
        auto obj = objects->AddObject(s.Layer);
        auto shapes = obj->Shapes();
        // Odd i draws with Style, even i with Style2; every third object gets a second shape with
        // Style.
        shapes->Insert(-1, i % 2 ? s.Style : s.Style2)->Contour()->Insert(-1)->InsertVertex(-1, i, i, 0);
        if (i % 3 == 0) shapes->Insert(-1, s.Style)->Contour()->Insert(-1)->InsertVertex(-1, i, 0, 0);
        all.push_back(obj->ID());
        if (i % 500 == 499) objects->UpdateChanges();
    }
    // Committed objects first, then the ones still pending.
    EXPECT_EQ(QueryIds(objects->QueryByLayers({s.Layer})), all);
    objects->UpdateChanges();
    auto byStyle = QueryIds(objects->QueryByStyle({s.Style}, 0));
    size_t expected = 0;
    // Objects with any Style shape: the 1150 odd ones plus the 384 even multiples of 3 (multiples
    // of 6 from 0 to 2298), 1534 in all. An object with two Style shapes counts once, so the query
    // gives each object once; i = 0 counts through its second shape, i = 2 does not.
    for (int i = 0; i < 2300; ++i) expected += (i % 2 || i % 3 == 0);
    EXPECT_EQ(byStyle.size(), expected);
    auto both = QueryIds(objects->QueryByStyle({s.Style, s.Style2}, 0));
    // Both styles cover every object, and the order is that of insertion.
    EXPECT_EQ(both, all);
    EXPECT_TRUE(QueryIds(objects->QueryByLayers({"XXXX00000001"})).empty());

    // Changes while a query runs: deleted objects are skipped, commits do not disturb it.
    auto q = objects->QueryByLayers({s.Layer});
    // Deleted after the query was made, but not committed; the query must still skip it.
    objects->DeleteObject(all[1]);
    EXPECT_FALSE(objects->IsObjectExists(all[1]));
    std::vector<std::string> seen;
    for (int n = 0; !q->Eof(); q->MoveNext(), ++n) {
        seen.push_back(q->ObjectID());
        // A commit in the middle of the stream, at its 1501st object; the query neither repeats
        // nor loses objects after it.
        if (n == 1500) {
            objects->GetObject(all[0])->SemData()->SetValue(cTable, "COUNT", int64_t(1), 0);
            objects->UpdateChanges();
        }
    }
    EXPECT_EQ(seen.size(), all.size() - 1);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).count(all[1]), 0u);
    // The deletion went out with the commit during the query, so it survives Reopen.
    Reopen();
    EXPECT_FALSE(Db()->MapObjects()->IsObjectExists(all[1]));
    EXPECT_EQ(QueryIds(Db()->MapObjects()->QueryByLayers({s.Layer})).size(), all.size() - 1);
}

TEST_F(TDbTest, RectangleQueriesUseObjectBounds)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    std::vector<std::string> ids;
    // Squares with sides of 10 at x = 100i, each with its arc past the right edge.
    for (int i = 0; i < 50; ++i) ids.push_back(AddSquare(s, i * 100.0, 0)->ID()); // squares [100i, 100i + 10]
    objects->UpdateChanges();
    // A pending square from (205, -5) to (215, 5).
    std::string pending = AddSquare(s, 205, -5)->ID();
    // The rectangle from x 150 to 405 meets squares 2, 3 and 4 (square 4 starts at 400) and the
    // pending one; square 1's arc ends at 112.07. Committed objects come first, the pending one
    // last.
    auto found = QueryIds(Zemis::QueryByRect(*objects, 150, -5, 405, 3, {}));
    EXPECT_EQ(found, (std::vector<std::string>{ids[2], ids[3], ids[4], pending}));
    // The arc of each square bulges to x = 100i + 12.07.
    EXPECT_EQ(QueryIds(Zemis::QueryByRect(*objects, 1012, 4, 1013, 6, {s.Layer})), std::vector<std::string>{ids[10]});
    EXPECT_TRUE(QueryIds(Zemis::QueryByRect(*objects, 1013, 4, 1014, 6, {})).empty());
    EXPECT_TRUE(QueryIds(Zemis::QueryByRect(*objects, 150, -5, 405, 3, {"XXXX00000001"})).empty());
    // Corners are reordered; the box reaches past square 49's arc at 4912.07, so all 50 squares
    // and the pending one are found.
    EXPECT_EQ(QueryIds(Zemis::QueryByRect(*objects, 5000, 20, -10, -20, {})).size(), 51u); // corners in any order
    EXPECT_THROW(Zemis::QueryByRect(*objects, 0, 0, std::nan(""), 1, {}), EZemisHostError);

    // An arc of the circle of radius 10 about (0, -100) from 10° to 170.3°: its top (0, -90) lies
    // between the points of its one-degree chords, which reach y = -90.00018 at most.
    double a0 = 10 * M_PI / 180, a1 = 170.3 * M_PI / 180;
    auto arc = objects->AddObject(s.Layer);
    auto line = arc->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1);
    line->InsertVertex(-1, 10 * std::cos(a0), -100 + 10 * std::sin(a0), 0);
    // Convexity is the tangent of a quarter of the arc's sweep, here 160.3°, which bends the
    // segment into the circle arc.
    line->InsertVertex(-1, 10 * std::cos(a1), -100 + 10 * std::sin(a1), std::tan((a1 - a0) / 4));
    objects->UpdateChanges();
    // Bounds take the arc's true top at y = -90, so a box starting just below it finds the object
    // and one starting just above does not; bounds from the chords alone would stop at -90.00018
    // and miss the first box.
    EXPECT_EQ(QueryIds(Zemis::QueryByRect(*objects, -1, -90.0001, 1, -80, {})), std::vector<std::string>{arc->ID()});
    EXPECT_TRUE(QueryIds(Zemis::QueryByRect(*objects, -1, -89.9999, 1, -80, {})).empty());
}

// A rectangle meeting hundreds of objects streams them block by block, in stored order, passing
// over one deleted while the query runs.
TEST_F(TDbTest, RectangleQueriesStreamManyObjectsInOrder)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    std::vector<std::string> inside;
    for (int i = 0; i < 600; ++i) {
        // Squares 20 apart in 30 columns and 20 rows, stored row by row.
        std::string id = AddSquare(s, (i % 30) * 20.0, (i / 30) * 20.0)->ID(); // 30 columns, 20 rows
        // The rectangle reaches column 14 (x 280, arc to 292.07), not column 15 at x 300, and row
        // 17 (y 340), not row 18 at y 360: 15 × 18 = 270 objects, in stored order.
        if (i % 30 < 15 && i / 30 < 18) inside.push_back(id);
    }
    objects->UpdateChanges();
    EXPECT_EQ(QueryIds(Zemis::QueryByRect(*objects, 0, 0, 290, 345, {s.Layer})), inside);
    std::vector<std::string> seen;
    for (auto q = Zemis::QueryByRect(*objects, 0, 0, 290, 345, {}); !q->Eof(); q->MoveNext()) {
        seen.push_back(q->ObjectID());
        // Deleted right after the first result while it lies far ahead in the stream, so the query
        // must pass over it.
        if (seen.size() == 1) objects->DeleteObject(inside[200]);
    }
    inside.erase(inside.begin() + 200);
    EXPECT_EQ(seen, inside);
}

// A layer row deleted by any program takes the layer's objects along, out of the rectangle queries
// too; another layer's object stays.
TEST_F(TDbTest, DeletingALayerRowDeletesItsObjects)
{
    auto s = MakeLayer();
    auto other = std::dynamic_pointer_cast<IZemisVectorMap>(Area()->Maps()->Item(0))->Layers()->Add();
    other->Update();
    auto objects = Db()->MapObjects();
    std::string gone = AddSquare(s, 0, 0)->ID();
    auto kept = objects->AddObject(other->ID());
    DrawSquare(*kept, s.Style, 5, 5);
    objects->UpdateChanges();
    // Plain SQL on the layer table, past the host interfaces, so the objects must go with the row
    // in the database itself.
    Host->Database()->Conn().Exec("DELETE FROM layers WHERE id = '" + s.Layer + "'");
    Reopen();
    objects = Db()->MapObjects();
    EXPECT_FALSE(objects->IsObjectExists(gone));
    // Both squares meet this box; only the other layer's object is left.
    EXPECT_EQ(QueryIds(Zemis::QueryByRect(*objects, -1, -1, 20, 20, {})), std::vector<std::string>{kept->ID()});
    EXPECT_EQ(QueryIds(objects->QueryByStyle({s.Style}, 0)), std::vector<std::string>{kept->ID()});
}

// Stored objects written again: what is unchanged stays found and read as before, every change
// reaches the spatial and style indexes and the semantic rows.
TEST_F(TDbTest, StoredObjectsWrittenAgain)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    struct TCase {
        const char* What;
        std::string Style;
        double X;
        const char* Field;
        TZemisVariant Stored, Set;
    };
    // Each case stores a value, then redraws and writes again; "moved" goes from x 300 to 1300,
    // and "other style" switches to Style2.
    const std::vector<TCase> cases = {
        {"same shapes, same text", s.Style, 0, "NAME", "имя", "имя"},
        {"same shapes, other text", s.Style, 100, "NAME", "имя", "другое"},
        {"other style, same integer", s.Style2, 200, "COUNT", int64_t(7), int64_t(7)},
        {"moved, integer to null", s.Style, 1300, "COUNT", int64_t(7), TZemisVariant()},
        {"same shapes, same float", s.Style, 400, "AREA", 2.5, 2.5},
        {"same shapes, other float", s.Style, 500, "AREA", 2.5, 1e-300},
    };
    std::vector<std::string> ids;
    // Each object sets its own field: statements of several field sets in one batch.
    for (size_t i = 0; i < cases.size(); ++i) {
        // The first drawing puts object i at x = 100i.
        auto obj = AddSquare(s, 100.0 * double(i), 0);
        obj->SemData()->SetValue(cTable, cases[i].Field, cases[i].Stored, 0);
        ids.push_back(obj->ID());
    }
    objects->UpdateChanges();
    Reopen();
    objects = Db()->MapObjects();
    for (size_t i = 0; i < cases.size(); ++i) {
        auto obj = objects->GetObject(ids[i]);
        // DrawSquare replaces the shapes, as the moved object no longer being found at 300 shows.
        DrawSquare(*obj, cases[i].Style, cases[i].X, 0);
        obj->SemData()->SetValue(cTable, cases[i].Field, cases[i].Set, 0);
    }
    objects->UpdateChanges();
    Reopen();
    objects = Db()->MapObjects();
    auto byStyle2 = QueryIds(objects->QueryByStyle({s.Style2}, 0));
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& t = cases[i];
        auto value = objects->GetObject(ids[i])->SemData()->GetValue(cTable, t.Field, 0);
        EXPECT_EQ(value, t.Set) << t.What;
        // A small box inside each object's new square finds just that object.
        EXPECT_EQ(QueryIds(Zemis::QueryByRect(*objects, t.X + 1, 1, t.X + 2, 2, {})), std::vector<std::string>{ids[i]}) << t.What;
        // Only the object redrawn with Style2 is in the Style2 query.
        EXPECT_EQ(std::count(byStyle2.begin(), byStyle2.end(), ids[i]), t.Style == s.Style2 ? 1 : 0) << t.What;
    }
    EXPECT_TRUE(QueryIds(Zemis::QueryByRect(*objects, 301, 1, 302, 2, {})).empty()) << "the moved object left its place";
}

TEST_F(TDbTest, DropChangesAndDropCache)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    auto obj = AddSquare(s, 0, 0);
    obj->SemData()->SetValue(cTable, "NAME", "до", 0);
    objects->UpdateChanges();
    obj->SemData()->SetValue(cTable, "NAME", "после", 0);
    obj->Shapes()->Clear();
    std::string added = AddSquare(s, 5, 5)->ID();
    // The cache may be dropped at any time without losing pending changes.
    Db()->DropCache();
    auto again = objects->GetObject(obj->ID());
    EXPECT_TRUE(again->Modified());
    EXPECT_EQ(again->Shapes()->Count(), 0);
    EXPECT_TRUE(objects->IsObjectExists(added));
    auto addedObj = objects->GetObject(added);
    // Discards every pending change: the added object is gone, and the edited object goes back to
    // its committed name and shape.
    objects->DropChanges();
    EXPECT_FALSE(objects->IsObjectExists(added));
    // Objects that are gone cannot be brought back by a stale reference.
    EXPECT_THROW(addedObj->SemData()->SetValue(cTable, "NAME", "x", 0), EZemisHostError);
    auto victim = AddSquare(s, 1, 1);
    objects->UpdateChanges();
    // Deleted but not yet committed; its handle already refuses edits.
    objects->DeleteObject(victim->ID());
    EXPECT_THROW(victim->Shapes()->Clear(), EZemisHostError);
    objects->UpdateChanges();
    EXPECT_FALSE(objects->IsObjectExists(victim->ID()));
    again = objects->GetObject(obj->ID());
    // After the commit the object shows only what was stored before DropChanges: unmodified, one
    // shape, the first name.
    EXPECT_FALSE(again->Modified());
    EXPECT_EQ(again->Shapes()->Count(), 1);
    EXPECT_EQ(again->SemData()->GetValue(cTable, "NAME", 0), TZemisVariant("до"));
}

} // namespace ZemisTest
