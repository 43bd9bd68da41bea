// Layer views of a server database: what other GIS programs read (skipped without a test server).
#include "DbFixture.h"
#include "PgFixture.h"

#include "zemis/cli/Commands.h"
#include "zemis/db/LayerViews.h"
#include "zemis/db/ObjectGeometry.h"
#include "zemis/db/ZemisDatabase.h"

namespace ZemisTest {

namespace {

// A database on the test server, worked on through the host interfaces as TDbTest does with a file.
class TLayerViewsTest : public TDbTest {
protected:
    void SetUp() override
    {
        if (!TestsOnServer()) GTEST_SKIP() << "server databases only";
        TDbTest::SetUp();
        if (Host) Server = Zemis::OpenPgConnection(FPath, Zemis::TOpenMode::ReadOnly);
    }
    void TearDown() override
    {
        Server.reset();
        TDbTest::TearDown();
    }
    std::map<std::string, std::string> Views() { return Zemis::StoredLayerViews(*Server); }
    // The view's columns in order, joined by ",".
    std::string Columns(const std::string& aView)
    {
        auto q = Server->Prepare("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                                 "WHERE table_schema = 'zemis_layers' AND table_name = ?");
        q->Bind(1, aView);
        return q->Step() ? q->Text(0) : "";
    }
    // Rows of a query, columns joined by "|", rows by "\n".
    std::string Rows(const std::string& aSql)
    {
        auto q = Server->Prepare(aSql);
        std::string r;
        while (q->Step()) {
            for (int i = 0; i < q->ColumnCount(); ++i) r += (i ? "|" : "") + q->Text(i);
            r += "\n";
        }
        return r;
    }
    // The part of a PostgreSQL URI of the test server as a libpq key/value connection string.
    std::string ConnInfo()
    {
        std::string uri = FPath.substr(FPath.find("://") + 3);
        size_t q = uri.find('?');
        std::string r = "dbname=" + uri.substr(uri.find('/') + 1, q - uri.find('/') - 1);
        for (auto& p : Split(q == std::string::npos ? "" : uri.substr(q + 1), '&'))
            if (p.rfind("host=", 0) == 0 || p.rfind("user=", 0) == 0) r += " " + p;
        return r;
    }
    void AddPart(IZemisShape& aShape, bool aClosed, const std::vector<Zemis::TVertex>& aVertices)
    {
        auto part = aShape.Contour()->Insert(-1);
        for (auto& v : aVertices) part->InsertVertex(-1, v.X, v.Y, v.Convexity);
        part->SetClosed(aClosed);
    }
    ZPtr<IZemisLayers> Layers() { return std::dynamic_pointer_cast<IZemisVectorMap>(Area()->Maps()->Item(0))->Layers(); }
    std::unique_ptr<Zemis::TDbConnection> Server;
};

} // namespace

TEST_F(TLayerViewsTest, EachLayerIsAViewOfItsObjectsWithGeometryAndSemanticValues)
{
    auto s = MakeLayer();
    auto layer = Layers()->Item(0);
    // A second table whose NAME and id clash with a field before them and with the view's own id.
    auto address = layer->SemTables()->Add();
    address->SetName("Адрес");
    address->SetSemDbTableName("Adres");
    auto at = address->SemDbTable();
    at->Fields()->Add("NAME", zftString, 40, 0, 0);
    at->Fields()->Add("id", zftInteger, 0, 0, 0);
    at->Update();
    address->Update();
    EXPECT_EQ(Columns("Водотоки"), "id,geom,GLOBALID,NAME,COUNT,AREA,KIND,Адрес.NAME,Адрес.id");

    auto objects = Db()->MapObjects();
    std::vector<std::string> ids;
    auto add = [&](const char* aName, auto aDraw) {
        auto obj = objects->AddObject(s.Layer);
        aDraw(*obj);
        if (aName) obj->SemData()->SetValue("Характеристики", "NAME", aName, 0);
        ids.push_back(obj->ID());
        return obj;
    };
    add("Точка", [&](IZemisMapObject& o) { AddPart(*o.Shapes()->Insert(-1, s.Style), false, {{5, 5}}); });
    add("Линия", [&](IZemisMapObject& o) { AddPart(*o.Shapes()->Insert(-1, s.Style), false, {{0, 0}, {10, 0}, {10, 10}}); })
        ->SemData()->SetValue("Адрес", "NAME", "Луговая, 1", 0);
    // A square with an arc of a quarter circle bulging out of its right edge, and a hole.
    add("Дыра", [&](IZemisMapObject& o) {
        auto sh = o.Shapes()->Insert(-1, s.Style);
        AddPart(*sh, true, {{0, 0}, {10, 0}, {10, 10, 0.41421356237309503}, {0, 10}});
        AddPart(*sh, true, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    })->SemData()->SetValue("Характеристики", "COUNT", int64_t(7), 0);
    add(nullptr, [&](IZemisMapObject&) {});
    add("Смесь", [&](IZemisMapObject& o) {
        AddPart(*o.Shapes()->Insert(-1, s.Style), false, {{1, 2}});
        AddPart(*o.Shapes()->Insert(-1, s.Style2), true, {{0, 0}, {1, 0}, {1, 1}});
    });
    objects->UpdateChanges();

    EXPECT_EQ(Rows("SELECT id, GeometryType(geom), ST_NumInteriorRings(geom), ST_IsValid(geom), \"NAME\", \"COUNT\", "
                   "\"Адрес.NAME\" FROM zemis_layers.\"Водотоки\" ORDER BY id"),
              ids[0] + "|POINT||1|Точка||\n" + ids[1] + "|LINESTRING||1|Линия||Луговая, 1\n" + ids[2] + "|POLYGON|1|1|Дыра|7|\n" +
                  ids[3] + "||||||\n" + ids[4] + "|GEOMETRYCOLLECTION||1|Смесь||\n");
    EXPECT_EQ(Rows("SELECT ST_AsText(geom) FROM zemis_layers.\"Водотоки\" WHERE id IN ('" + ids[0] + "', '" + ids[1] + "', '" +
                   ids[4] + "') ORDER BY id"),
              "POINT(5 5)\nLINESTRING(0 0,10 0,10 10)\nGEOMETRYCOLLECTION(POINT(1 2),POLYGON((0 0,1 0,1 1,0 0)))\n");
    // The arc: 89 points between its ends; the quarter-circle segment of 25 (pi/2 - 1) added to the
    // square, the hole of 4 taken away.
    EXPECT_EQ(Rows("SELECT ST_NPoints(geom), round(ST_Area(geom)::numeric, 2) FROM zemis_layers.\"Водотоки\" WHERE id = '" +
                   ids[2] + "'"),
              "99|110.27\n");

    // Edited geometry and values show at once; the view has an index to use through the objects.
    auto line = objects->GetObject(ids[1]);
    line->Shapes()->Clear();
    AddPart(*line->Shapes()->Insert(-1, s.Style), false, {{7, 7}});
    objects->UpdateChanges();
    EXPECT_EQ(Rows("SELECT ST_AsText(geom) FROM zemis_layers.\"Водотоки\" WHERE id = '" + ids[1] + "'"), "POINT(7 7)\n");

    // GDAL reads the view as a layer of the server database.
    std::string out;
    std::string conn = "'PG:" + ConnInfo() + "'";
    ASSERT_EQ(TestRun::RunShell("ogrinfo -ro -so " + conn + " 'zemis_layers.Водотоки' 2>&1", out), 0) << out;
    for (const char* part : {"Feature Count: 5", "Geometry Column = geom", "NAME: String", "COUNT: Integer", "Адрес.NAME: String"})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    ASSERT_EQ(TestRun::RunShell("ogrinfo -ro " + conn + " 'zemis_layers.Водотоки' -where \"id = '" + ids[2] + "'\" 2>&1", out), 0)
        << out;
    for (const char* part : {"NAME (String) = Дыра", "POLYGON ((0 0,10 0,10.08", "12.0710678118655 5.0,", "10 10,0 10,0 0),(1 1,3 1,3 3,1 3,1 1))"})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
}

TEST_F(TLayerViewsTest, ViewsFollowChangesOfLayersAndTables)
{
    auto s = MakeLayer();
    auto layers = Layers();
    auto layer = layers->Item(0);
    auto table = layer->SemTables()->Item(0);

    // A field added and one dropped.
    auto pt = table->SemDbTable();
    pt->Fields()->Add("HEIGHT", zftFloat, 0, 0, 0);
    pt->Fields()->Delete(pt->Fields()->Find("AREA")->Index());
    pt->Update();
    EXPECT_EQ(Columns("Водотоки"), "id,geom,GLOBALID,NAME,COUNT,KIND,HEIGHT");

    // Renamed; a second layer of the same name, and one whose name is too long for the server.
    layer->SetName("Реки");
    layer->Update();
    auto twin = layers->Add();
    twin->SetName("Реки");
    twin->Update();
    // Names too long are cut between characters: the first of 40 "x" and 15 "Ж" (70 bytes) to 62
    // bytes, the next, the same but for its end, gets its id too.
    std::string longName = std::string(40, 'x');
    for (int i = 0; i < 15; ++i) longName += "Ж";
    auto long1 = layers->Add(), long2 = layers->Add();
    EXPECT_EQ(Views().count(long2->ID()), 1u) << "a layer without a name is shown by its id";
    long1->SetName(longName);
    long1->Update();
    long2->SetName(longName + "z");
    long2->Update();
    std::vector<std::string> names;
    for (auto& [name, comment] : Views()) names.push_back(name);
    std::vector<std::string> expected{"Реки", "Реки [" + twin->ID() + "]", longName.substr(0, 62),
                                      longName.substr(0, 48) + " [" + long2->ID() + "]"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Views()["Реки [" + twin->ID() + "]"].rfind("Слой [" + twin->ID() + "] \"Реки\" базы данных Земис (", 0), 0u);

    // A table deleted, a layer deleted; the map's deletion takes the rest. A view of someone else
    // on the table is not dropped with it: the deletion fails and nothing changes.
    auto other = Zemis::OpenPgConnection(FPath, Zemis::TOpenMode::ReadWrite);
    other->Exec("CREATE VIEW mine AS SELECT * FROM " + Host->Database()->SqlTableName(table->SemDbTableName()));
    EXPECT_THROW(layer->SemTables()->Delete(0), Plankat::EZemisHostError);
    EXPECT_EQ(Columns("Реки"), "id,geom,GLOBALID,NAME,COUNT,KIND,HEIGHT");
    other->Exec("DROP VIEW mine");
    other.reset();
    layer->SemTables()->Delete(0);
    EXPECT_EQ(Columns("Реки"), "id,geom");
    layers->Delete(1);
    EXPECT_EQ(Views().size(), 3u);
    EXPECT_EQ(Views().count("Реки"), 1u);

    // The command makes them all again, also after someone dropped one.
    Server.reset();
    {
        auto writer = Zemis::OpenPgConnection(FPath, Zemis::TOpenMode::ReadWrite);
        writer->Exec("DROP VIEW zemis_layers.\"Реки\"");
    }
    Server = Zemis::OpenPgConnection(FPath, Zemis::TOpenMode::ReadOnly);
    ::testing::internal::CaptureStdout();
    int code = Zemis::RunDbCommand({"views", FPath});
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Представлений слоёв в схеме zemis_layers: 3"), std::string::npos) << out;
    EXPECT_EQ(Views().count("Реки"), 1u);

    Area()->Maps()->Delete(0);
    EXPECT_TRUE(Views().empty());
}

} // namespace ZemisTest

namespace ZemisTest {

TEST(LayerViews, AServerDatabaseNeedsPostGis)
{
    SKIP_WITHOUT_TEST_SERVER();
    if (!TestsOnServer()) GTEST_SKIP() << "server databases only";
    // An empty database without PostGIS, for a user who may not add it.
    std::string tag = std::to_string(::getpid());
    std::string role = "zemis_plain_" + tag, name = "zt_no_postgis_" + tag;
    auto admin = Zemis::OpenPgConnection(PgTestServer(), Zemis::TOpenMode::ReadWrite);
    admin->Exec("CREATE ROLE " + role + " LOGIN");
    admin->Exec("CREATE DATABASE " + name + " TEMPLATE template0 OWNER " + role);
    std::string uri = PgDatabaseUri(PgTestServer(), name);
    uri = uri.substr(0, uri.find("user=")) + "user=" + role;
    try {
        Zemis::TZemisHost::Create(uri);
        ADD_FAILURE() << "created without PostGIS";
    } catch (const Plankat::EZemisHostError& e) {
        EXPECT_NE(std::string(e.what()).find("База данных Земис на сервере требует расширения PostGIS"), std::string::npos) << e.what();
    }
    {
        // Nothing was left behind.
        auto db = Zemis::OpenPgConnection(uri, Zemis::TOpenMode::ReadOnly);
        auto q = db->Prepare("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname IN ('public', 'zemis_layers')");
        ASSERT_TRUE(q->Step());
        EXPECT_EQ(q->Int(0), 0);
    }
    admin->Exec("DROP DATABASE " + name + " WITH (FORCE)");
    admin->Exec("DROP ROLE " + role);
}

} // namespace ZemisTest
