#pragma once
// A fresh database file in a private temporary folder, with helpers that build a layer with a
// semantic table through the host interfaces.
#include "TestDatabase.h"
#include "TestFolder.h"
#include "plankat/host/ZemisAPI.h"
#include "plankat/support/Text.h"
#include "zemis/db/MapObjects.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ZemisTest {

using namespace Plankat;

class TDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TEST_SERVER();
        FDir = FreshTestFolder("zemis-db");
        FPath = NewTestDatabaseName(FDir, "test.zdb");
        Host = Zemis::TZemisHost::Create(FPath);
    }
    void TearDown() override
    {
        Host.reset();
        std::filesystem::remove_all(FDir);
    }
    void Reopen()
    {
        Host.reset();
        Host = Zemis::TZemisHost::Open(FPath);
    }
    ZPtr<IZemisApplication> App() { return Host->Application(); }
    ZPtr<IZemisDb> Db() { return App()->ActiveDb(); }
    ZPtr<IZemisArea> Area() { return Db()->Areas()->Item(0); }

    // A map with one layer, one style and the semantic table "Характеристики" with fields
    // GLOBALID (string 36), NAME (string 20), COUNT (integer), AREA (float), KIND (integer, shown
    // through the reference book "Виды" with codes 1 and 2).
    struct TLayerSet {
        std::string Map, Layer, Style, Style2, Table, RefBook;
    };
    TLayerSet MakeLayer()
    {
        TLayerSet r;
        auto db = Db();
        auto book = db->RefBooks()->Add();
        book->SetName("Виды");
        book->SetSemDbTableName("Vidy");
        auto bt = book->SemDbTable();
        bt->Fields()->Add("code", zftInteger, 0, 1, 0);
        bt->Fields()->Add("caption", zftString, 256, 0, 0);
        bt->Indexes()->Add("", "code", 1);
        bt->Update();
        book->Update();
        bt->InsertData("code, caption", "?, ?", {int64_t(1), "Река"});
        bt->InsertData("code, caption", "?, ?", {int64_t(2), "Ручей"});
        r.RefBook = book->ID();

        auto map = Area()->Maps()->AddVectorMap();
        map->SetName("Гидрография");
        map->Update();
        r.Map = map->ID();
        auto layer = map->Layers()->Add();
        layer->SetName("Водотоки");
        layer->Update();
        r.Layer = layer->ID();
        auto style = layer->Styles()->Add();
        style->SetName("Водоток");
        style->Update();
        r.Style = style->ID();
        r.Style2 = layer->Styles()->Add()->ID();
        auto table = layer->SemTables()->Add();
        table->SetName("Характеристики");
        table->SetSemDbTableName(db->SemDbTables()->MakeUniqueTableName("Водотоки"));
        auto pt = table->SemDbTable();
        pt->Fields()->Add("GLOBALID", zftString, 36, 0, 0);
        pt->Fields()->Add("NAME", zftString, 20, 0, 0);
        pt->Fields()->Add("COUNT", zftInteger, 0, 0, 0);
        pt->Fields()->Add("AREA", zftFloat, 0, 0, 0);
        pt->Fields()->Add("KIND", zftInteger, 0, 0, 0);
        pt->Update();
        auto infos = table->FieldInfos();
        infos->Add("GLOBALID", "Идентификатор объекта", "", "", "");
        infos->Add("NAME", "Название", "", "", "");
        infos->Add("COUNT", "Количество", "", "", "");
        infos->Add("AREA", "Площадь", "", "", "");
        infos->Add("KIND", "Вид", r.RefBook, "code", "caption");
        table->Update();
        r.Table = table->ID();
        return r;
    }

    // Adds an object with one shape: a closed square ring with an arc edge.
    ZPtr<IZemisMapObject> AddSquare(const TLayerSet& s, double x, double y)
    {
        auto obj = Db()->MapObjects()->AddObject(s.Layer);
        DrawSquare(*obj, s.Style, x, y);
        return obj;
    }
    // Replaces the object's shapes with that square in the given style.
    void DrawSquare(IZemisMapObject& anObject, const std::string& aStyle, double x, double y)
    {
        anObject.Shapes()->Clear();
        auto shape = anObject.Shapes()->Insert(-1, aStyle);
        auto ring = shape->Contour()->Insert(-1);
        ring->InsertVertex(-1, x, y, 0);
        ring->InsertVertex(-1, x + 10, y, 0);
        ring->InsertVertex(-1, x + 10, y + 10, 0.41421356237309503);
        ring->InsertVertex(-1, x, y + 10, 0);
        ring->SetClosed(true);
    }

    std::filesystem::path FDir;
    std::string FPath;
    std::shared_ptr<Zemis::TZemisHost> Host;
};

} // namespace ZemisTest
