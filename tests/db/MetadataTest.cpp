// Metadata: maps, layers, styles, semantic tables, reference books and projects.
#include "DbFixture.h"

namespace ZemisTest {

namespace {

// Collects the physical field names in the order the table reports them, so that tests can compare
// column order as a whole.
std::vector<std::string> FieldNames(ZPtr<IZemisSemDbTable> t)
{
    std::vector<std::string> r;
    auto f = t->Fields();
    for (int i = 0; i < f->Count(); ++i) r.push_back(f->Item(i)->Name());
    return r;
}

} // namespace

TEST_F(TDbTest, MetadataSurvivesReopening)
{
    auto s = MakeLayer();
    auto style = Db()->StyleFromID(s.Style);
    style->SetMinPoints(3);
    style->SetCreationStart(1);
    style->SetCreationClosing(1);
    style->Update();
    auto unsaved = Db()->StyleFromID(s.Style2);
    unsaved->SetName("не сохранено");
    auto project = App()->ActiveProjectView()->Project();
    project->Contents()->Add(s.Map);
    project->Update();
    // Reopen drops everything held in memory, so every check below reads what was actually stored.
    Reopen();
    auto db = Db();
    ASSERT_TRUE(db->MapExists(s.Map));
    auto map = std::dynamic_pointer_cast<IZemisVectorMap>(db->MapFromID(s.Map));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Name(), "Гидрография");
    EXPECT_EQ(map->Area()->ID(), Area()->ID());
    ASSERT_EQ(map->Layers()->Count(), 1);
    auto layer = map->Layers()->Item(0);
    EXPECT_EQ(layer->Name(), "Водотоки");
    EXPECT_EQ(layer->Styles()->Count(), 2);
    style = db->StyleFromID(s.Style);
    EXPECT_EQ(style->Name(), "Водоток");
    EXPECT_EQ(style->Layer()->ID(), s.Layer);
    EXPECT_EQ(style->MinPoints(), 3);
    EXPECT_EQ(style->MaxPoints(), 0);
    EXPECT_EQ(style->CreationStart(), 1);
    EXPECT_EQ(style->CreationClosing(), 1);
    EXPECT_EQ(db->StyleFromID(s.Style2)->Name(), "");

    auto table = db->SemTableFromID(s.Table);
    EXPECT_EQ(table->Name(), "Характеристики");
    EXPECT_EQ(table->LinkType(), 0);
    EXPECT_EQ(table->SemDbTableName(), "Водотоки");
    auto info = table->FieldInfos()->FindByFieldName("kind");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Caption(), "Вид");
    EXPECT_EQ(info->RefBookID(), s.RefBook);
    EXPECT_EQ(info->RefBookKeyField(), "code");
    EXPECT_EQ(info->RefBookDisplayFields(), "caption");
    EXPECT_EQ(info->Index(), 4);
    auto pt = table->SemDbTable();
    EXPECT_EQ(FieldNames(pt), (std::vector<std::string>{"GLOBALID", "NAME", "COUNT", "AREA", "KIND"}));
    auto name = pt->Fields()->Find("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->DataType(), zftString);
    EXPECT_EQ(name->DataSize(), 20);

    auto book = db->RefBookFromID(s.RefBook);
    EXPECT_EQ(book->Name(), "Виды");
    auto bt = book->SemDbTable();
    EXPECT_EQ(bt->RecordCount(), 2);
    ASSERT_EQ(bt->Indexes()->Count(), 1);
    EXPECT_EQ(bt->Indexes()->Item(0)->Flags(), 1);
    EXPECT_TRUE(db->Projects()->Item(0)->Contents()->Contains(s.Map));
}

TEST_F(TDbTest, UnknownIdsFailAndExistsAnswersFalse)
{
    auto db = Db();
    // The empty id, a well-formed id that names nothing, and the area's own id are each refused by
    // every kind of lookup. So an area id is not accepted where a map, layer, style, table, book
    // or object id is expected.
    for (std::string id : std::vector<std::string>{"", "XXXX00000001", Area()->ID()}) {
        EXPECT_FALSE(db->MapExists(id));
        EXPECT_THROW(db->MapFromID(id), EZemisHostError);
        EXPECT_FALSE(db->LayerExists(id));
        EXPECT_THROW(db->LayerFromID(id), EZemisHostError);
        EXPECT_FALSE(db->StyleExists(id));
        EXPECT_THROW(db->StyleFromID(id), EZemisHostError);
        EXPECT_FALSE(db->SemTableExists(id));
        EXPECT_THROW(db->SemTableFromID(id), EZemisHostError);
        EXPECT_FALSE(db->RefBookExists(id));
        EXPECT_THROW(db->RefBookFromID(id), EZemisHostError);
        EXPECT_FALSE(db->MapObjects()->IsObjectExists(id));
        EXPECT_THROW(db->MapObjects()->GetObject(id), EZemisHostError);
        // AddObject takes a layer id, so it throws when the id names no layer.
        EXPECT_THROW(db->MapObjects()->AddObject(id), EZemisHostError);
    }
    EXPECT_TRUE(db->AreaExists(Area()->ID()));
    // Area lookup matches the id even when its Latin letters are lower-cased.
    EXPECT_TRUE(db->AreaExists(LowerCaseLatin(Area()->ID())));
}

TEST_F(TDbTest, DeletingMapsRemovesEverythingUnderThem)
{
    auto s = MakeLayer();
    auto obj = AddSquare(s, 0, 0);
    obj->SemData()->SetValue("Характеристики", "NAME", "x", 0);
    Db()->MapObjects()->UpdateChanges();
    // A style in use stays; an unused one goes.
    auto styles = Db()->LayerFromID(s.Layer)->Styles();
    // The style in use by the square's shape cannot be deleted. The unused second style is deleted
    // and its id stops existing.
    EXPECT_THROW(styles->Delete(0), EZemisHostError);
    styles->Delete(1);
    EXPECT_EQ(styles->Count(), 1);
    EXPECT_FALSE(Db()->StyleExists(s.Style2));
    auto second = Area()->Maps()->AddVectorMap();
    second->SetName("Вторая");
    second->Update();
    auto maps = Area()->Maps();
    ASSERT_EQ(maps->Count(), 2);
    // Deleting from the last index down keeps the remaining indexes valid while Count shrinks.
    for (int i = maps->Count() - 1; i >= 0; --i) maps->Delete(i);
    EXPECT_EQ(maps->Count(), 0);
    auto db = Db();
    EXPECT_FALSE(db->MapExists(s.Map));
    EXPECT_FALSE(db->LayerExists(s.Layer));
    EXPECT_FALSE(db->StyleExists(s.Style));
    EXPECT_FALSE(db->SemTableExists(s.Table));
    EXPECT_FALSE(db->MapObjects()->IsObjectExists(obj->ID()));
    EXPECT_FALSE(db->SemDbTables()->Find("Водотоки"));
    EXPECT_TRUE(db->RefBookExists(s.RefBook));
    Reopen();
    EXPECT_FALSE(Db()->MapObjects()->IsObjectExists(obj->ID()));
    EXPECT_EQ(Area()->Maps()->Count(), 0);
    auto books = Db()->RefBooks();
    books->Delete(0);
    EXPECT_EQ(books->Count(), 0);
    EXPECT_FALSE(Db()->SemDbTables()->Find("Vidy"));
}

TEST_F(TDbTest, PhysicalTableStructureUpdates)
{
    auto s = MakeLayer();
    auto pt = Db()->SemTableFromID(s.Table)->SemDbTable();
    // Move described fields behind the undescribed leading one, add one, change a type.
    pt->Fields()->Add("EXTRA", zftString, 10, 0, 0);
    pt->Fields()->Find("GLOBALID")->SetIndex(0);
    pt->Fields()->Find("KIND")->SetIndex(1);
    pt->Fields()->Find("EXTRA")->SetIndex(2);
    pt->Fields()->Find("AREA")->SetDataType(zftInteger);
    pt->Update();
    auto again = Db()->SemDbTables()->Find("Водотоки");
    EXPECT_FALSE(Db()->SemDbTables()->Find("водотоки")); // Cyrillic letters compare exactly
    // Table lookup ignores Latin case, so "VIDY" finds "Vidy", unlike the Cyrillic case above.
    EXPECT_TRUE(Db()->SemDbTables()->Find("VIDY"));
    ASSERT_TRUE(again);
    EXPECT_EQ(FieldNames(again), (std::vector<std::string>{"GLOBALID", "KIND", "EXTRA", "NAME", "COUNT", "AREA"}));
    EXPECT_EQ(again->Fields()->Find("AREA")->DataType(), zftInteger);
    auto obj = AddSquare(s, 0, 0);
    obj->SemData()->SetValue("Характеристики", "EXTRA", "new", 0);
    Db()->MapObjects()->UpdateChanges();
    EXPECT_EQ(obj->SemData()->GetValue("Характеристики", "EXTRA", 0), TZemisVariant("new"));

    // Renaming and a name already taken.
    auto other = Db()->SemDbTables()->Find("Vidy");
    other->SetTableName("Водотоки");
    // Renaming to a name already taken fails only at Update. DropChanges then restores the old
    // name.
    EXPECT_THROW(other->Update(), EZemisHostError);
    other->DropChanges();
    EXPECT_EQ(other->TableName(), "Vidy");
    // A taken name gets the suffix 1. A blank name becomes "SemTable". Spaces and the hyphen
    // become underscores.
    EXPECT_EQ(Db()->SemDbTables()->MakeUniqueTableName("Водотоки"), "Водотоки1");
    EXPECT_EQ(Db()->SemDbTables()->MakeUniqueTableName("  "), "SemTable");
    EXPECT_EQ(Db()->SemDbTables()->MakeUniqueTableName("Зоны с 1-м режимом"), "Зоны_с_1_м_режимом");

    // A long name is cut at a character boundary so that it, and it with a number, can be created.
    std::string longName;
    // "Ж" takes two bytes in UTF-8, so the name is 140 bytes long. The 128-byte cut keeps exactly
    // 64 letters.
    for (int i = 0; i < 70; ++i) longName += "Ж";
    std::string unique = Db()->SemDbTables()->MakeUniqueTableName(longName);
    EXPECT_EQ(unique, longName.substr(0, 128));
    auto created = Area()->Maps()->AddVectorMap()->Layers()->Add()->SemTables()->Add();
    created->SetSemDbTableName(unique);
    auto physical = created->SemDbTable();
    physical->Fields()->Add("A", zftInteger, 0, 0, 0);
    physical->Update();
    created->Update();
    std::string second = Db()->SemDbTables()->MakeUniqueTableName(longName);
    // With the suffix, the base is cut to 126 bytes (63 letters) so that base plus "1" fits in 127
    // bytes.
    EXPECT_EQ(second, longName.substr(0, 126) + "1");
    EXPECT_NO_THROW(created->SetSemDbTableName(second));
}

TEST_F(TDbTest, DataStatementsAcceptOnlyFieldsAndParameters)
{
    auto s = MakeLayer();
    auto bt = Db()->RefBookFromID(s.RefBook)->SemDbTable();
    struct TCase {
        const char* Fields;
        const char* Values;
        std::vector<TZemisVariant> Params;
    } badInserts[] = {
        {"code, caption); DROP TABLE x; --", "?, ?", {int64_t(3), "a"}},
        {"code, nofield", "?, ?", {int64_t(3), "a"}},
        {"code, caption", "3, 'a'", {}},
        {"code, caption", "?, ?", {int64_t(3)}},
        {"code, caption", "?, ?", {"три", "a"}},
        {"code", "?", {int64_t(1)}}, // duplicate key of the unique index
    };
    // Each insert is refused: an injected statement or unknown name in the field list, literal
    // values instead of parameters, too few parameters, text where an integer is stored, and a
    // code already present under the unique index.
    for (auto& c : badInserts) EXPECT_THROW(bt->InsertData(c.Fields, c.Values, c.Params), EZemisHostError) << c.Fields << " " << c.Values;
    struct TDel {
        const char* Condition;
        std::vector<TZemisVariant> Params;
    } badDeletes[] = {
        {"code = 1", {}},
        {"code = ? OR 1 = 1", {int64_t(1)}},
        {"caption = 'Река'", {}},
        {"code = ?; DROP TABLE x", {int64_t(1)}},
        {"nofield = ?", {int64_t(1)}},
        {"code = ?", {}},
        {"(code = ?", {int64_t(1)}},
    };
    // Each condition is refused: literals instead of parameters, a second statement, an unknown
    // field, a missing parameter, or an unbalanced parenthesis.
    for (auto& c : badDeletes) EXPECT_THROW(bt->DeleteData(c.Condition, c.Params), EZemisHostError) << c.Condition;
    // The count is still 2, so no refused statement removed a row.
    EXPECT_EQ(bt->RecordCount(), 2);

    // Values travel verbatim, whatever they contain.
    std::string tricky = "x'); DELETE FROM \"sem$VIDY\"; --";
    // The string "3" is accepted for the integer field "code", unlike "три" above.
    bt->InsertData("code, caption", "?, ?", {"3", tricky});
    EXPECT_EQ(bt->RecordCount(), 3);
    bt->DeleteData("caption = ? AND code >= ?", {tricky, int64_t(3)});
    EXPECT_EQ(bt->RecordCount(), 2);
    // An empty condition with no parameters deletes every row.
    bt->DeleteData("", {});
    EXPECT_EQ(bt->RecordCount(), 0);

    // Bad names are refused before anything is stored.
    auto fields = bt->Fields();
    // Refused names: empty, with a space, starting with a digit, with a quote, "_rowid", and
    // "CODE", which clashes with the existing "code" regardless of case.
    for (const char* bad : {"", "a b", "1abc", "x\"y", "_rowid", "CODE"})
        EXPECT_THROW(fields->Add(bad, zftString, 10, 0, 0), EZemisHostError) << bad;
    // 99 is not one of the field types, so Add throws before storing anything.
    EXPECT_THROW(fields->Add("ok", 99, 0, 0, 0), EZemisHostError);
    EXPECT_THROW(Db()->SemTableFromID(s.Table)->FieldInfos()->Add("a;b", "", "", "", ""), EZemisHostError);
}

TEST_F(TDbTest, FieldInfosKeepOrderAndChanges)
{
    auto s = MakeLayer();
    auto table = Db()->SemTableFromID(s.Table);
    auto infos = table->FieldInfos();
    infos->FindByFieldName("AREA")->SetIndex(0);
    infos->FindByFieldName("NAME")->SetCaption("Имя");
    table->Update();
    table = Db()->SemTableFromID(s.Table);
    EXPECT_EQ(table->FieldInfos()->Item(0)->FieldName(), "AREA");
    EXPECT_EQ(table->FieldInfos()->FindByFieldName("NAME")->Caption(), "Имя");
    EXPECT_FALSE(table->FieldInfos()->FindByFieldName("NONE"));
    table->SetName("Другое");
    table->DropChanges();
    EXPECT_EQ(table->Name(), "Характеристики");
}

} // namespace ZemisTest
