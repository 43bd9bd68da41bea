// Objects read back by queries (in blocks, with their semantic rows) and the wrappers handed out
// for them: values of every field type, changes after such a read, structure changes, and
// wrappers that outlive the objects they came from.
#include "DbFixture.h"

namespace ZemisTest {

namespace {

const char* cAll = "Все типы";

// A layer with one style and the table "Все типы": S (string 40), I (integer), F (float),
// B (Boolean), D (date).
struct TTypedLayer {
    std::string Layer, Style, Table;
};

TTypedLayer MakeTypedLayer(ZPtr<IZemisDb> aDb)
{
    TTypedLayer r;
    auto layer = aDb->Areas()->Item(0)->Maps()->AddVectorMap()->Layers()->Add();
    r.Layer = layer->ID();
    r.Style = layer->Styles()->Add()->ID();
    auto table = layer->SemTables()->Add();
    table->SetName(cAll);
    table->SetSemDbTableName("AllTypes");
    auto pt = table->SemDbTable();
    pt->Fields()->Add("S", zftString, 40, 0, 0);
    pt->Fields()->Add("I", zftInteger, 0, 0, 0);
    pt->Fields()->Add("F", zftFloat, 0, 0, 0);
    pt->Fields()->Add("B", zftBoolean, 0, 0, 0);
    pt->Fields()->Add("D", zftDate, 0, 0, 0);
    pt->Update();
    table->Update();
    r.Table = table->ID();
    return r;
}

struct TRow {
    TZemisVariant S, I, F, B, D;
};

const TRow cRows[] = {
    {"Волга", int64_t(-5), 2.5, true, TZemisDate{45000.25}},
    {"", int64_t(0), 0.0, false, TZemisDate{1}},
    {TZemisVariant(), int64_t(9000000000), TZemisVariant(), TZemisVariant(), TZemisVariant()},
    {"x", TZemisVariant(), -1e300, true, TZemisVariant()},
};
const char* cFields[] = {"S", "I", "F", "B", "D"};

std::vector<TZemisVariant> Values(const TRow& r) { return {r.S, r.I, r.F, r.B, r.D}; }

std::vector<TZemisVariant> Read(ZPtr<IZemisSemData> aSem)
{
    std::vector<TZemisVariant> r;
    for (auto f : cFields) r.push_back(aSem->GetValue(cAll, f, 0));
    return r;
}

// Adds one object per row of cRows and one without values; returns their ids.
std::vector<std::string> AddTypedObjects(ZPtr<IZemisMapObjects> anObjects, const TTypedLayer& aLayer)
{
    std::vector<std::string> ids;
    for (auto& row : cRows) {
        auto obj = anObjects->AddObject(aLayer.Layer);
        auto part = obj->Shapes()->Insert(-1, aLayer.Style)->Contour()->Insert(-1);
        part->InsertVertex(-1, double(ids.size()), 0, 0);
        auto values = Values(row);
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i].IsNull()) obj->SemData()->SetValue(cAll, cFields[i], values[i], 0);
        ids.push_back(obj->ID());
    }
    ids.push_back(anObjects->AddObject(aLayer.Layer)->ID());
    anObjects->UpdateChanges();
    return ids;
}

} // namespace

TEST_F(TDbTest, ObjectsReadByQueriesKeepEveryValueAndStayEditable)
{
    auto layer = MakeTypedLayer(Db());
    auto ids = AddTypedObjects(Db()->MapObjects(), layer);
    Reopen(); // nothing cached: the query reads objects and rows in blocks
    auto objects = Db()->MapObjects();
    size_t n = 0;
    for (auto q = objects->QueryByLayers({layer.Layer}); !q->Eof(); q->MoveNext(), ++n) {
        ASSERT_LT(n, ids.size());
        EXPECT_EQ(q->ObjectID(), ids[n]);
        auto sem = objects->GetObject(q->ObjectID())->SemData();
        EXPECT_EQ(Read(sem), n < std::size(cRows) ? Values(cRows[n]) : std::vector<TZemisVariant>(5)) << n;
        // A change to one value of a row read this way keeps the others.
        sem->SetValue(cAll, "I", int64_t(n * 10), 0);
        EXPECT_EQ(sem->GetValue(cAll, "I", 0), TZemisVariant(int64_t(n * 10)));
        EXPECT_EQ(sem->GetDisplayText(cAll, "S", 0), n < std::size(cRows) ? cRows[n].S.AsString() : "");
    }
    EXPECT_EQ(n, ids.size());
    objects->UpdateChanges();
    Reopen();
    objects = Db()->MapObjects();
    for (size_t i = 0; i < ids.size(); ++i) {
        auto expected = i < std::size(cRows) ? Values(cRows[i]) : std::vector<TZemisVariant>(5);
        expected[1] = int64_t(i * 10);
        EXPECT_EQ(Read(objects->GetObject(ids[i])->SemData()), expected) << i;
    }
}

TEST_F(TDbTest, ObjectsReadByQueriesFollowTableStructureChanges)
{
    auto layer = MakeTypedLayer(Db());
    auto ids = AddTypedObjects(Db()->MapObjects(), layer);
    Reopen();
    auto objects = Db()->MapObjects();
    auto q = objects->QueryByLayers({layer.Layer});
    ASSERT_FALSE(q->Eof());
    auto sem = objects->GetObject(q->ObjectID())->SemData();
    // A field is added while the object read by the query is still held.
    auto pt = Db()->SemTableFromID(layer.Table)->SemDbTable();
    pt->Fields()->Add("NOTE", zftString, 10, 0, 0);
    pt->Update();
    EXPECT_EQ(Read(sem), Values(cRows[0]));
    EXPECT_TRUE(sem->GetValue(cAll, "NOTE", 0).IsNull());
    sem->SetValue(cAll, "NOTE", "новое", 0);
    objects->UpdateChanges();
    Reopen();
    sem = Db()->MapObjects()->GetObject(ids[0])->SemData();
    EXPECT_EQ(Read(sem), Values(cRows[0]));
    EXPECT_EQ(sem->GetValue(cAll, "NOTE", 0), TZemisVariant("новое"));
}

TEST_F(TDbTest, GeometryWrappersOutliveTheirObjectAndSeeDroppedChanges)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    std::string id = AddSquare(s, 0, 0)->ID();
    objects->UpdateChanges();
    // Wrappers obtained through temporaries stay usable on their own.
    auto contour = objects->GetObject(id)->Shapes()->Item(0)->Contour();
    auto sem = objects->GetObject(id)->SemData();
    auto shapes = objects->GetObject(id)->Shapes();
    EXPECT_EQ(contour->Count(), 1);
    EXPECT_EQ(contour->Item(0)->VertexCount(), 4);
    EXPECT_TRUE(sem->GetValue("Характеристики", "NAME", 0).IsNull());
    // Dropped changes bring back the stored shapes, also for a wrapper held across the drop, and a
    // later change made through it is the one committed.
    shapes->Clear();
    EXPECT_EQ(shapes->Count(), 0);
    objects->DropChanges();
    EXPECT_EQ(shapes->Count(), 1);
    shapes->Delete(0);
    objects->UpdateChanges();
    Reopen();
    EXPECT_EQ(Db()->MapObjects()->GetObject(id)->Shapes()->Count(), 0);
}

} // namespace ZemisTest

namespace ZemisTest {

// Semantic tables whose field names are also column names of the object rows: values of a layer
// query (rows read together with the objects) and of a rectangle query (rows read afterwards)
// come from the right table and field; an object without stored rows reads nulls.
TEST_F(TDbTest, ObjectsOfOneLayerReadTheirRowsFromEveryTable)
{
    auto layer = Db()->Areas()->Item(0)->Maps()->AddVectorMap()->Layers()->Add();
    const std::string layerId = layer->ID(), style = layer->Styles()->Add()->ID();
    const char* tables[] = {"Первая", "Вторая"};
    const char* dbTables[] = {"First", "Second"};
    const char* fields[] = {"num", "layer_id", "geometry"};
    for (size_t t = 0; t < 2; ++t) {
        auto table = layer->SemTables()->Add();
        table->SetName(tables[t]);
        table->SetSemDbTableName(dbTables[t]);
        auto pt = table->SemDbTable();
        for (auto f : fields) pt->Fields()->Add(f, zftString, 20, 0, 0);
        pt->Update();
        table->Update();
    }
    auto value = [&](size_t anObject, size_t aTable, size_t aField) {
        return std::to_string(anObject) + tables[aTable] + fields[aField];
    };
    // Object 0 has rows in both tables, object 1 only in the first, object 2 in none.
    auto hasRow = [](size_t anObject, size_t aTable) { return anObject == 0 || (anObject == 1 && aTable == 0); };
    auto objects = Db()->MapObjects();
    std::vector<std::string> ids;
    for (size_t i = 0; i < 3; ++i) {
        auto obj = objects->AddObject(layerId);
        obj->Shapes()->Insert(-1, style)->Contour()->Insert(-1)->InsertVertex(-1, double(i), 0, 0);
        for (size_t t = 0; t < 2; ++t)
            for (size_t f = 0; f < 3; ++f)
                if (hasRow(i, t)) obj->SemData()->SetValue(tables[t], fields[f], value(i, t, f), 0);
        ids.push_back(obj->ID());
    }
    objects->UpdateChanges();
    auto check = [&](ZPtr<IZemisMapObjectsQuery> aQuery, const char* aKind) {
        size_t n = 0;
        for (; !aQuery->Eof(); aQuery->MoveNext(), ++n) {
            ASSERT_LT(n, ids.size());
            auto obj = objects->GetObject(aQuery->ObjectID());
            EXPECT_EQ(obj->ID(), ids[n]);
            EXPECT_EQ(obj->Shapes()->Item(0)->Contour()->Item(0)->VertexCount(), 1);
            for (size_t t = 0; t < 2; ++t)
                for (size_t f = 0; f < 3; ++f) {
                    auto v = obj->SemData()->GetValue(tables[t], fields[f], 0);
                    EXPECT_EQ(v, hasRow(n, t) ? TZemisVariant(value(n, t, f)) : TZemisVariant()) << aKind << n << t << f;
                }
        }
        EXPECT_EQ(n, ids.size()) << aKind;
    };
    for (int pass = 0; pass < 2; ++pass) {
        Reopen(); // nothing cached
        objects = Db()->MapObjects();
        if (pass == 0) check(objects->QueryByLayers({layerId}), "layer ");
        else check(Zemis::QueryByRect(*objects, -1, -1, 10, 1, {}), "rect ");
    }
}

} // namespace ZemisTest

namespace ZemisTest {

// Objects read by a query keep their geometry as stored until it is edited; wrappers handed out
// before the edit go on standing for their own shape and part, wherever these move.
TEST_F(TDbTest, GeometryWrappersMadeBeforeAnEditFollowTheirShapeAndPart)
{
    auto s = MakeLayer();
    auto objects = Db()->MapObjects();
    std::string id = AddSquare(s, 0, 0)->ID();
    objects->UpdateChanges();
    for (bool drop : {true, false}) { // the dropped edits first: they leave the stored object as it was
        Reopen();
        objects = Db()->MapObjects();
        auto q = objects->QueryByLayers({s.Layer});
        ASSERT_FALSE(q->Eof());
        auto obj = objects->GetObject(q->ObjectID());
        auto shape = obj->Shapes()->Item(0);
        auto part = shape->Contour()->Item(0);
        auto contour = obj->Shapes()->Item(0)->Contour();
        ASSERT_EQ(part->VertexCount(), 4);
        double x, y, c;
        part->GetVertex(2, x, y, c);
        EXPECT_TRUE(part->Closed());
        EXPECT_FALSE(part->IsHole());
        EXPECT_THROW(part->GetVertex(4, x, y, c), EZemisHostError);
        EXPECT_THROW(contour->Item(1), EZemisHostError);
        // A shape inserted in front moves the stored one to position 1.
        obj->Shapes()->Insert(0, s.Style2)->Contour()->Insert(-1)->InsertVertex(-1, 50, 50, 0);
        EXPECT_EQ(shape->StyleID(), s.Style);
        EXPECT_EQ(part->VertexCount(), 4);
        part->SetVertex(0, -7, -7, 0);
        contour->Insert(-1)->InsertVertex(-1, 1, 1, 0);
        auto moved = obj->Shapes()->Item(1);
        EXPECT_EQ(moved->StyleID(), s.Style);
        EXPECT_EQ(moved->Contour()->Count(), 2);
        moved->Contour()->Item(0)->GetVertex(0, x, y, c);
        EXPECT_EQ(x, -7);
        if (drop) {
            // Dropped edits: the object reads its stored geometry again.
            objects->DropChanges();
            EXPECT_EQ(obj->Shapes()->Count(), 1);
            EXPECT_EQ(obj->Shapes()->Item(0)->Contour()->Count(), 1);
            obj->Shapes()->Item(0)->Contour()->Item(0)->GetVertex(0, x, y, c);
            EXPECT_EQ(x, 0);
            continue;
        }
        objects->UpdateChanges();
        Reopen();
        auto shapes = Db()->MapObjects()->GetObject(id)->Shapes();
        ASSERT_EQ(shapes->Count(), 2);
        EXPECT_EQ(shapes->Item(0)->StyleID(), s.Style2);
        EXPECT_EQ(shapes->Item(1)->Contour()->Count(), 2);
        shapes->Item(1)->Contour()->Item(0)->GetVertex(0, x, y, c);
        EXPECT_EQ(x, -7);
    }
}

} // namespace ZemisTest

namespace ZemisTest {

// Field names already looked up are found again after the table loses a field in front of them.
TEST_F(TDbTest, ValuesReadByNameFollowAFieldDeletedInFront)
{
    auto layer = MakeTypedLayer(Db());
    auto ids = AddTypedObjects(Db()->MapObjects(), layer);
    Reopen();
    auto objects = Db()->MapObjects();
    EXPECT_EQ(Read(objects->GetObject(ids[0])->SemData()), Values(cRows[0]));
    auto pt = Db()->SemTableFromID(layer.Table)->SemDbTable();
    pt->Fields()->Delete(0); // S
    pt->Update();
    for (size_t i = 0; i < 2; ++i) {
        auto sem = objects->GetObject(ids[i])->SemData();
        auto expected = Values(cRows[i]);
        for (size_t f = 1; f < std::size(cFields); ++f) EXPECT_EQ(sem->GetValue(cAll, cFields[f], 0), expected[f]) << i << f;
        EXPECT_THROW(sem->GetValue(cAll, "S", 0), EZemisHostError);
    }
    // A new field of the old name is a new, empty field.
    pt->Fields()->Add("S", zftString, 40, 0, 0);
    pt->Update();
    EXPECT_TRUE(objects->GetObject(ids[0])->SemData()->GetValue(cAll, "S", 0).IsNull());
    EXPECT_EQ(objects->GetObject(ids[0])->SemData()->GetValue(cAll, "I", 0), Values(cRows[0])[1]);
}

} // namespace ZemisTest
