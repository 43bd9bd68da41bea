// The classifier built into a real host database: what a first build creates, what a later build
// reuses and updates, the removal, and a build that the host stops half-way.
#include "TestDatabase.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>

using namespace Plankat;

namespace {

// Two sections. Sub1 (no geometry, no code) holds a point class, a line-and-area class, a
// point-and-line class and a class of no geometry, and a table with every data type and the
// size rules; Sub2 (area, a 10-digit code) and Sub3 (an 8-digit code) hold one CLASSID each.
const char* const kClasses = R"(<?xml version="1.0" encoding="utf-8"?>
<КЛАССИФИКАТОР>
  <Раздел guid="a0000000-0000-0000-0000-000000000001" name="S1" caption="Раздел 1">
    <Подраздел guid="b0000000-0000-0000-0000-000000000001" name="Sub1" caption="Подраздел 1">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000001" caption="Опора" code="100000001" geometryForm="точечный"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000002" caption="Водоток" code="100000002" geometryForm="линейный, площадной"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000003" caption="Мост" code="100000003" geometryForm="точечный, линейный"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000004" caption="Прочее" code="100000004"/>
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000001" caption="Характеристики">
          <поле guid="f0000000-0000-0000-0000-000000000001" name="GLOBALID" caption="Идентификатор" dataType="UUID" necessity="О"/>
          <поле guid="f0000000-0000-0000-0000-000000000002" name="classid" caption="Класс" dataType="integer" necessity="О">
            <СсылкаНаСправочник guid="d0000000-0000-0000-0000-000000000001" name="CLASSIDS"/>
          </поле>
          <поле guid="f0000000-0000-0000-0000-000000000003" name="NAME" caption="Название" dataType="String"/>
          <поле guid="f0000000-0000-0000-0000-000000000004" name="LEN" caption="Длина" dataType="double"/>
          <поле guid="f0000000-0000-0000-0000-000000000005" name="BUILT" caption="Построен" dataType="date"/>
          <поле guid="f0000000-0000-0000-0000-000000000006" name="OBJCODE" caption="Код объекта" dataType="string"/>
          <поле guid="f0000000-0000-0000-0000-000000000007" name="UID" caption="Идентификатор объекта" dataType="string"/>
          <поле guid="f0000000-0000-0000-0000-000000000008" name="STATUS" caption="Статус" dataType="integer">
            <СсылкаНаСправочник name="status"/>
          </поле>
        </Таблица>
      </Таблицы>
    </Подраздел>
    <Подраздел guid="b0000000-0000-0000-0000-000000000002" name="Sub2" caption="Подраздел 2" code="1234567890" geometryForm="площадной">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000005" caption="Участок" code="200000001"/>
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000002" caption="Участки">
          <поле guid="f0000000-0000-0000-0000-000000000011" name="CLASSID" caption="Класс" dataType="integer"/>
        </Таблица>
      </Таблицы>
    </Подраздел>
  </Раздел>
  <Раздел guid="a0000000-0000-0000-0000-000000000002" name="S2" caption="Раздел 2">
    <Подраздел guid="b0000000-0000-0000-0000-000000000003" name="Sub3" caption="Подраздел 3" code="12345678">
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000003" caption="Т3">
          <поле guid="f0000000-0000-0000-0000-000000000021" name="CLASSID" caption="Класс" dataType="integer"/>
        </Таблица>
      </Таблицы>
    </Подраздел>
  </Раздел>
</КЛАССИФИКАТОР>
)";

// Two books, read by name from the fields' references: CLASSIDS with two values and STATUS with
// four, 2 + 4 = 6 rows in all. LoadFixture rewrites the word LONG in the STATUS book to
// LongCaption(), so one caption is 300 characters long and must widen that book's caption field
// past the usual 256. The Sub1 field STATUS refers to the book as "status", and the tests expect
// it to be linked to the book named STATUS.
const char* const kRefBooks = R"(<?xml version="1.0" encoding="utf-8"?>
<СПРАВОЧНИКИ>
  <Справочник guid="d0000000-0000-0000-0000-000000000001" name="CLASSIDS" caption="Классы">
    <вариант code="100000001" caption="Опора"/>
    <вариант code="100000002" caption="Водоток"/>
  </Справочник>
  <Справочник guid="d0000000-0000-0000-0000-000000000002" name="STATUS" caption="Статус объекта">
    <вариант code="1" caption="Существующий"/>
    <вариант code="2" caption="Планируемый"/>
    <вариант code="3" caption="Ликвидируемый"/>
    <вариант code="4" caption="LONG"/>
  </Справочник>
</СПРАВОЧНИКИ>
)";

// A caption of 300 characters.
std::string LongCaption() { std::string r; for (int i = 0; i < 300; ++i) r += "Ю"; return r; }

// Guids taken from kClasses, used to find the classifier objects and through their links the host
// objects built for them: the Sub1 subsection, its four classes and its table.
const char* const kSub1 = "b0000000-0000-0000-0000-000000000001";
const char* const kPointClass = "c0000000-0000-0000-0000-000000000001";
const char* const kLineAreaClass = "c0000000-0000-0000-0000-000000000002";
const char* const kPointLineClass = "c0000000-0000-0000-0000-000000000003";
const char* const kNoFormClass = "c0000000-0000-0000-0000-000000000004";
const char* const kSub1Table = "e0000000-0000-0000-0000-000000000001";

// Each call gives a new, empty folder for one database. The caller deletes it: TearDown, or the
// default-classifier test at its end.
std::string MakeTempDir()
{
    return FreshTestFolder("plankat-hostbuild").string();
}

// Puts the separator only between parts, so {"a", "b", "c"} with "," gives "a,b,c" and an empty
// vector gives "". The test is whether anything has been written yet, so a leading empty part gets
// no separator after it: {"", "a"} gives "a".
std::string Join(const std::vector<std::string>& aParts, const char* aSeparator)
{
    std::string r;
    for (const auto& p : aParts)
        r += (r.empty() ? "" : aSeparator) + p;
    return r;
}

// Everything the database holds, counted through the host interfaces.
struct TDbCounts {
    // The order of the fields is the order of the brace lists in the tests: {2, 2, 3, 7, 3, 10, 5,
    // 2, 6} is 2 maps, 2 project entries, 3 layers, 7 styles, 3 tables, 10 infos, 5 physical
    // tables (3 for the layers' tables and 2 for the books), 2 books and 6 rows. RefBookRows is
    // 64-bit because RecordCount returns int64_t.
    int Maps = 0, ProjectMaps = 0, Layers = 0, Styles = 0, SemTables = 0, FieldInfos = 0, DbTables = 0, RefBooks = 0;
    int64_t RefBookRows = 0;
    // The defaulted comparison compares every field, so a test can check a whole build with one
    // EXPECT_EQ.
    friend bool operator==(const TDbCounts&, const TDbCounts&) = default;
};

// Lets gtest print both counts when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TDbCounts& c)
{
    return os << "maps " << c.Maps << "/" << c.ProjectMaps << ", layers " << c.Layers << ", styles " << c.Styles << ", tables "
              << c.SemTables << ", infos " << c.FieldInfos << ", db tables " << c.DbTables << ", books " << c.RefBooks << ", rows "
              << c.RefBookRows;
}

// Each test gets its own database in a new folder. The helper is linked to that host, and a
// classifier and link table are loaded from the two texts above, with nothing built yet.
class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is made before the server check, so TearDown has a folder to remove whatever
        // that check does.
        FDir = MakeTempDir();
        SKIP_WITHOUT_TEST_SERVER();
        FHost = Zemis::TZemisHost::Create(ZemisTest::NewTestDatabaseName(FDir, "db.zdb"));
        FHelper.LinkWithZemis(FHost->Application());
        LoadFixture();
    }
    // The link table and the classifier hold host objects through their links, so they are
    // released before the helper is unlinked and the host is closed. The folder goes last, once
    // nothing has the database open.
    void TearDown() override
    {
        FMap.reset();
        FClassifier.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }

    // Whatever database the helper is linked to right now. After LinkWithZemis(failing) this is
    // the counting wrapper, so every Counts() or Db() call in a test also adds to its Calls.
    ZPtr<IZemisDb> Db() { return FHelper.ActiveDb(); }

    // A fresh classifier and link table, as the add-on has them after starting.
    void LoadFixture()
    {
        FClassifier = std::make_unique<TClassifier>();
        std::istringstream classes(kClasses), books(ReplaceAll(kRefBooks, "LONG", LongCaption()));
        FClassifier->LoadClassesFromStream(classes);
        FClassifier->LoadRefBooksFromStream(books);
        FMap = std::make_unique<TZemisClassifierMap>(&FHelper, FClassifier.get());
    }
    // The classifier loaded again with the link table saved after the last build, bound to the host.
    void Reload()
    {
        std::string links = FMap->SaveToText();
        LoadFixture();
        FMap->LoadFromText(links);
        FMap->LinkClassifierWithZemis();
    }
    // A new builder for each build, so no builder state carries from one build to the next.
    void Build()
    {
        TZemisClassifierBuilder builder(&FHelper);
        builder.Build(*FClassifier, *FMap);
    }

    // Walks the first area's maps and, in each map, its layers, their styles, their tables and the
    // tables' field infos. The entries of the first project, the physical tables and the books are
    // counted database-wide. Every book's rows are summed from its physical table.
    TDbCounts Counts()
    {
        TDbCounts c;
        auto db = Db();
        auto maps = db->Areas()->Item(0)->Maps();
        c.Maps = maps->Count();
        c.ProjectMaps = db->Projects()->Item(0)->Contents()->Count();
        for (int m = 0; m < c.Maps; ++m) {
            auto layers = std::dynamic_pointer_cast<IZemisVectorMap>(maps->Item(m))->Layers();
            c.Layers += layers->Count();
            for (int l = 0, nl = layers->Count(); l < nl; ++l) {
                auto layer = layers->Item(l);
                c.Styles += layer->Styles()->Count();
                auto tables = layer->SemTables();
                c.SemTables += tables->Count();
                for (int t = 0, nt = tables->Count(); t < nt; ++t)
                    c.FieldInfos += tables->Item(t)->FieldInfos()->Count();
            }
        }
        c.DbTables = db->SemDbTables()->Count();
        auto books = db->RefBooks();
        c.RefBooks = books->Count();
        for (int b = 0; b < c.RefBooks; ++b)
            c.RefBookRows += books->Item(b)->SemDbTable()->RecordCount();
        return c;
    }

    // Null when no class or subsection has that guid.
    TMetaClassPtr Class(const char* aGuid) { return FClassifier->TryGetClassById(aGuid); }
    // Takes the first style class of the class whose base geometry matches and returns the host
    // object its link holds. The result is null when the class has no style of that geometry, or
    // when the linked object is not a style.
    ZPtr<IZemisStyle> StyleOf(const char* aClass, TClassifierGeometryType aType)
    {
        for (const auto& s : Class(aClass)->FStyleClasses)
            if (s->BaseGeometryType() == aType)
                return std::dynamic_pointer_cast<IZemisStyle>(s->FZemisLink->FObject);
        return nullptr;
    }
    // The object may be any meta object with that guid; the cast gives the sem table the build
    // linked to it.
    ZPtr<IZemisSemTable> HostTable(const char* aGuid)
    {
        return std::dynamic_pointer_cast<IZemisSemTable>(FClassifier->TryGetMetaObjectById(aGuid)->FZemisLink->FObject);
    }
    // Fields in their physical order, for comparing orders as a joined string.
    static std::vector<std::string> FieldNames(IZemisSemDbTable& aTable)
    {
        std::vector<std::string> r;
        auto fields = aTable.Fields();
        for (int i = 0; i < fields->Count(); ++i)
            r.push_back(fields->Item(i)->Name());
        return r;
    }
    // Field names of the infos in the table's own order. This can differ from the physical order,
    // for example when a field has no info.
    static std::vector<std::string> InfoNames(IZemisSemTable& aTable)
    {
        std::vector<std::string> r;
        auto infos = aTable.FieldInfos();
        for (int i = 0; i < infos->Count(); ++i)
            r.push_back(infos->Item(i)->FieldName());
        return r;
    }

    std::string FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    // The builder, the link table and Db() all go through this helper, so linking it to another
    // application switches every one of them at once.
    TZemisAPIHelper FHelper;
    std::unique_ptr<TClassifier> FClassifier;
    std::unique_ptr<TZemisClassifierMap> FMap;
};

} // namespace

TEST_F(BuilderTest, FirstBuildCreatesEveryObjectAndLinksIt)
{
    Build();
    // 2 maps, 3 layers, 1 + 2 + 2 + 1 + 1 styles, 3 tables with 8 + 1 + 1 infos, 2 books with 6 rows.
    EXPECT_EQ(Counts(), (TDbCounts{2, 2, 3, 7, 3, 10, 5, 2, 6}));

    // The first section, S1. It becomes a map named by its caption, and its subsection Sub1
    // becomes a layer of that map, also named by caption.
    auto section = FClassifier->TryGetClassById("a0000000-0000-0000-0000-000000000001");
    auto map = std::dynamic_pointer_cast<IZemisMap>(section->FZemisLink->FObject);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Name(), "Раздел 1");
    auto layer = std::dynamic_pointer_cast<IZemisLayer>(Class(kSub1)->FZemisLink->FObject);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Name(), "Подраздел 1");
    EXPECT_EQ(layer->Map()->ID(), map->ID());

    // Style names and creation parameters per geometry: (min, max, start, closing).
    struct TCase {
        const char* Class;
        TClassifierGeometryType Type;
        const char* Name;
        int Min, Max, Start, Closing;
    };
    // Creation parameters by geometry: a point is (1, 1, 0, 0), a line (2, 0, 1, 0) and an area
    // (3, 0, 1, 1). A class of one geometry gives a style named by its caption alone. A class of
    // two gives "caption (word)". Участок declares no geometryForm and gets an area style from its
    // subsection Sub2, which says "площадной".
    const TCase cases[] = {
        {kPointClass, gtPoint, "Опора", 1, 1, 0, 0},
        {kLineAreaClass, gtLine, "Водоток (линейный)", 2, 0, 1, 0},
        {kLineAreaClass, gtArea, "Водоток (площадной)", 3, 0, 1, 1},
        {kPointLineClass, gtPoint, "Мост (точечный)", 1, 1, 0, 0},
        {kPointLineClass, gtLine, "Мост (линейный)", 2, 0, 1, 0},
        {kNoFormClass, gtNone, "Прочее", 1, 0, 0, 0}, // as the host makes a style
        {"c0000000-0000-0000-0000-000000000005", gtArea, "Участок", 3, 0, 1, 1},
    };
    // StyleOf hands back the object held in memory, so it is read again by ID. The expectations
    // then check what the build stored in the database.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto style = StyleOf(c.Class, c.Type);
        ASSERT_NE(style, nullptr);
        style = Db()->StyleFromID(style->ID()); // as stored
        EXPECT_EQ(style->Name(), c.Name);
        EXPECT_EQ(style->MinPoints(), c.Min);
        EXPECT_EQ(style->MaxPoints(), c.Max);
        EXPECT_EQ(style->CreationStart(), c.Start);
        EXPECT_EQ(style->CreationClosing(), c.Closing);
    }
    // Of the two, the line style comes first, and its caption is the geometry word alone.
    EXPECT_EQ(Class(kLineAreaClass)->FStyleClasses.Count(), 2u);
    EXPECT_EQ(Class(kLineAreaClass)->FStyleClasses[0]->FCaption, "линейный");
    // The class's own link is left to the link table.
    EXPECT_TRUE(IsNull(Class(kPointClass)->FZemisLink));

    // The table: a physical table named after the layer, fields typed and sized, book references.
    auto table = HostTable(kSub1Table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Name(), "Характеристики");
    EXPECT_EQ(table->LinkType(), 0);
    EXPECT_EQ(table->SemDbTableName(), "Подраздел_1");
    auto fields = table->SemDbTable()->Fields();
    struct TField {
        const char* Name;
        int Type, Size;
    };
    // The expected mapping of the description's data types: UUID to a string of 36 and String to a
    // string of 256. A double becomes a float and a date zftUnknown, both with size 0. The integer
    // classid, which refers to CLASSIDS, gets size 9, while the integer STATUS gets 0.
    const TField expected[] = {{"GLOBALID", zftString, 36}, {"classid", zftInteger, 9}, {"NAME", zftString, 256},
                               {"LEN", zftFloat, 0},         {"BUILT", zftUnknown, 0},  {"OBJCODE", zftString, 9},
                               {"UID", zftString, 36},       {"STATUS", zftInteger, 0}};
    ASSERT_EQ(fields->Count(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].Name);
        auto f = fields->Item(i);
        EXPECT_EQ(f->Name(), expected[i].Name);
        EXPECT_EQ(f->DataType(), expected[i].Type);
        EXPECT_EQ(f->DataSize(), expected[i].Size);
        EXPECT_EQ(f->Flags(), 0); // the mandatory flag is not transferred
    }
    // The classifier's books carry the IDs of the host books they were built into. A field with a
    // reference must carry the same ID, with "code" as the key and "caption" as the shown field.
    // NAME has no reference and carries an empty ID.
    auto classBook = FClassifier->FRefBooks.TryRefBookByName("CLASSIDS");
    auto info = table->FieldInfos()->FindByFieldName("classid");
    EXPECT_EQ(info->Caption(), "Класс");
    EXPECT_EQ(info->RefBookID(), classBook->FZemisLink->FId);
    EXPECT_EQ(info->RefBookKeyField(), "code");
    EXPECT_EQ(info->RefBookDisplayFields(), "caption");
    EXPECT_EQ(table->FieldInfos()->FindByFieldName("STATUS")->RefBookID(),
              FClassifier->FRefBooks.TryRefBookByName("STATUS")->FZemisLink->FId);
    EXPECT_EQ(table->FieldInfos()->FindByFieldName("NAME")->RefBookID(), "");

    // CLASSID takes the length of the owning subsection's code when it is longer than 8, else 9.
    EXPECT_EQ(HostTable("e0000000-0000-0000-0000-000000000002")->SemDbTable()->Fields()->Find("CLASSID")->DataSize(), 10);
    // Sub3's code "12345678" has 8 digits, not more, so its CLASSID gets 9. Sub2's "1234567890"
    // gave 10.
    EXPECT_EQ(HostTable("e0000000-0000-0000-0000-000000000003")->SemDbTable()->Fields()->Find("CLASSID")->DataSize(), 9);

    // A book: its name, its table named after it with a primary code, its values.
    auto book = Db()->RefBookFromID(classBook->FZemisLink->FId);
    EXPECT_EQ(book->Name(), "Классы");
    EXPECT_EQ(book->SemDbTableName(), "CLASSIDS");
    auto bookTable = book->SemDbTable();
    EXPECT_EQ(FieldNames(*bookTable), (std::vector<std::string>{"code", "caption"}));
    EXPECT_EQ(bookTable->Fields()->Find("code")->Flags(), 1);
    EXPECT_EQ(bookTable->Fields()->Find("caption")->DataSize(), 256);
    ASSERT_EQ(bookTable->Indexes()->Count(), 1);
    EXPECT_EQ(bookTable->Indexes()->Item(0)->Fields(), "code");
    EXPECT_EQ(bookTable->Indexes()->Item(0)->Flags(), 1);
    EXPECT_EQ(bookTable->RecordCount(), 2);
    // A caption field long enough for the longest value.
    auto statusTable = Db()->RefBookFromID(FClassifier->FRefBooks.FRefBooks[1]->FZemisLink->FId)->SemDbTable();
    EXPECT_EQ(statusTable->Fields()->Find("caption")->DataSize(), 300);
    EXPECT_EQ(statusTable->RecordCount(), 4);

    // The link table: per class its tables and styles, then the books (the classes' own links are null).
    std::vector<std::string> kinds;
    // One entry per built object in build order: a section's map, then per subsection its layer,
    // its tables and its styles, with the books last. Sub1 gives 6 styles (1 + 2 + 2 + 1), Sub2
    // gives 1 and Sub3 none: 2 maps + 3 layers + 3 tables + 7 styles + 2 books = 17 entries.
    for (const auto& e : FMap->Links())
        kinds.push_back(ObjectTypeWord(e->FZemisLink->FObjectType));
    EXPECT_EQ(Join(kinds, ","), "map,layer,semTable,style,style,style,style,style,style,layer,semTable,style,map,layer,semTable,refBook,refBook");
}

TEST_F(BuilderTest, SecondBuildReusesEverythingAndReplacesBookRows)
{
    Build();
    TDbCounts first = Counts();
    // Host style IDs keyed by (class guid, geometry) after the first build: 1 + 2 + 2 + 1 = 6 for
    // the Sub1 classes. Each later build must hand back the same IDs.
    std::map<std::pair<std::string, int>, std::string> styles;
    for (const char* c : {kPointClass, kLineAreaClass, kPointLineClass, kNoFormClass})
        for (const auto& s : Class(c)->FStyleClasses)
            styles[{c, s->BaseGeometryType()}] = s->FZemisLink->FId;
    ASSERT_EQ(styles.size(), 6u);

    // Settings the build leaves alone survive it: the line style's point limit, the parameters of a
    // style of no geometry.
    auto line = StyleOf(kLineAreaClass, gtLine);
    line->SetMaxPoints(50);
    line->Update();
    auto none = StyleOf(kNoFormClass, gtNone);
    none->SetMinPoints(4);
    none->SetMaxPoints(7);
    none->SetCreationStart(1);
    none->Update();

    // A book built with the usual caption size gets room for its long caption before its rows go.
    auto statusTable = Db()->RefBookFromID(FClassifier->FRefBooks.FRefBooks[1]->FZemisLink->FId)->SemDbTable();
    // Narrowed below the longest caption. If the next build filled the rows before widening the
    // field, the 300-character value would not fit.
    statusTable->Fields()->Find("caption")->SetDataSize(256);
    statusTable->Update();

    // Once in the same session, once after the link table was saved and read back.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reloaded" : "same session");
        // Only in the second pass do the links come from the saved text, so the same IDs must also
        // be found again through the text.
        if (reload)
            Reload();
        Build();
        EXPECT_EQ(Counts(), first);
        // Every geometry keeps its own style.
        for (const auto& [key, id] : styles) {
            auto style = StyleOf(key.first.c_str(), TClassifierGeometryType(key.second));
            ASSERT_NE(style, nullptr) << key.first << " " << key.second;
            EXPECT_EQ(style->ID(), id) << key.first << " " << key.second;
        }
        // Point and line keep their own parameters, so they were not merged into one style of the
        // class.
        EXPECT_EQ(Db()->StyleFromID(styles[{kPointLineClass, gtPoint}])->MaxPoints(), 1);
        EXPECT_EQ(Db()->StyleFromID(styles[{kPointLineClass, gtLine}])->MinPoints(), 2);
        // MinPoints is back at the line value of 2, while the MaxPoints of 50 set by hand stays
        // after both builds.
        auto lineNow = Db()->StyleFromID(styles[{kLineAreaClass, gtLine}]);
        EXPECT_EQ(lineNow->MinPoints(), 2);
        EXPECT_EQ(lineNow->MaxPoints(), 50);
        auto noneNow = Db()->StyleFromID(styles[{kNoFormClass, gtNone}]);
        EXPECT_EQ(noneNow->MinPoints(), 4);
        EXPECT_EQ(noneNow->MaxPoints(), 7);
        EXPECT_EQ(noneNow->CreationStart(), 1);
        EXPECT_EQ(Db()->RefBookFromID(FClassifier->FRefBooks.FRefBooks[1]->FZemisLink->FId)
                      ->SemDbTable()->Fields()->Find("caption")->DataSize(), 300);
    }
    // One entry per style in the rewritten table, with its geometry, and the classes' own links.
    int styleEntries = 0;
    for (const auto& e : FMap->Links())
        styleEntries += e->FZemisLink->FObjectType == zotStyle;
    // 7 styles plus one entry for each of the 5 classes: the 4 of Sub1 and Участок of Sub2. Sub3
    // has no classes.
    EXPECT_EQ(styleEntries, 7 + 5);
}

TEST_F(BuilderTest, HostObjectsDeletedSinceAreMadeAgain)
{
    Build();
    TDbCounts first = Counts();
    // The links are saved and read back before the host objects are changed, so the deletions
    // below meet a table that still names them.
    Reload();
    // A renamed table is not found by its caption; deleted books, styles and maps are made again.
    auto table = HostTable(kSub1Table);
    std::string oldTable = table->ID(), oldDbTable = table->SemDbTableName();
    table->SetName("Старые характеристики");
    table->Update();
    // The second book, the second map and the first style of the Sub1 layer are deleted in the
    // host only. The link table still names them.
    Db()->RefBooks()->Delete(1);
    auto layer = std::dynamic_pointer_cast<IZemisLayer>(Class(kSub1)->FZemisLink->FObject);
    layer->Styles()->Delete(0);
    Db()->Areas()->Item(0)->Maps()->Delete(1);
    // Reading the links back with objects missing gives the build stale IDs, which it must treat
    // as missing and build again.
    Reload();
    Build();

    TDbCounts now = Counts();
    EXPECT_EQ(now.Maps, first.Maps);
    EXPECT_EQ(now.Styles, first.Styles);
    EXPECT_EQ(now.RefBooks, first.RefBooks);
    EXPECT_EQ(now.RefBookRows, first.RefBookRows);
    // The renamed table stays in the database and a new one is made beside it. Its physical name
    // is taken, so it gets "1" added: "Подраздел_1" becomes "Подраздел_11".
    EXPECT_EQ(now.SemTables, first.SemTables + 1);
    auto again = HostTable(kSub1Table);
    EXPECT_NE(again->ID(), oldTable);
    EXPECT_EQ(again->Name(), "Характеристики");
    EXPECT_EQ(again->SemDbTableName(), oldDbTable + "1");
    EXPECT_EQ(Db()->SemTableFromID(oldTable)->SemDbTableName(), oldDbTable);
    // The deleted book was made again and filled with STATUS's four values.
    EXPECT_EQ(Db()->RefBookFromID(FClassifier->FRefBooks.FRefBooks[1]->FZemisLink->FId)->SemDbTable()->RecordCount(), 4);
}

TEST_F(BuilderTest, UpdatedTableEndsInDescriptionOrder)
{
    // The build gives the physical table the order GLOBALID, classid, NAME, LEN, BUILT, OBJCODE,
    // UID, STATUS. The changes below move, resize, retype and drop described fields, and add two
    // fields of the user.
    Build();
    auto table = HostTable(kSub1Table);
    auto dbTable = table->SemDbTable();
    auto fields = dbTable->Fields();
    // Two fields of the user: one first, one among the described ones; described ones shuffled,
    // one of them retyped, one dropped.
    fields->Add("EXTRA", zftString, 10, 0, 0)->SetIndex(0);
    fields->Add("TAIL", zftInteger, 0, 0, 0)->SetIndex(3);
    fields->Find("UID")->SetIndex(1);
    fields->Find("NAME")->SetDataSize(5);
    fields->Find("LEN")->SetDataType(zftInteger);
    // STATUS is dropped from both the physical table and the infos, so the build has to add it
    // again at its described place.
    fields->Delete(fields->Find("STATUS")->Index());
    dbTable->Update();
    auto infos = table->FieldInfos();
    infos->Add("SIMID", "Номер", "", "", "")->SetIndex(0);
    infos->FindByFieldName("OBJCODE")->SetIndex(1);
    infos->FindByFieldName("NAME")->SetCaption("Другое");
    infos->Delete(infos->FindByFieldName("STATUS")->Index());
    table->Update();

    Reload();
    Build();
    table = Db()->SemTableFromID(table->ID());
    dbTable = table->SemDbTable();
    // The described fields are back in description order and STATUS is there again. EXTRA, which
    // the user put first, stays first. TAIL, put among the described fields, ends up after all of
    // them.
    EXPECT_EQ(Join(FieldNames(*dbTable), ","), "EXTRA,GLOBALID,classid,NAME,LEN,BUILT,OBJCODE,UID,STATUS,TAIL");
    // The build sets the described size and type again (5 back to 256, integer back to float), but
    // leaves the user's EXTRA at its own 10.
    EXPECT_EQ(dbTable->Fields()->Find("NAME")->DataSize(), 256);
    EXPECT_EQ(dbTable->Fields()->Find("LEN")->DataType(), zftFloat);
    EXPECT_EQ(dbTable->Fields()->Find("EXTRA")->DataSize(), 10);
    // The infos follow the same rule with SIMID first. TAIL never had an info, so none appears for
    // it.
    EXPECT_EQ(Join(InfoNames(*table), ","), "SIMID,GLOBALID,classid,NAME,LEN,BUILT,OBJCODE,UID,STATUS");
    EXPECT_EQ(table->FieldInfos()->FindByFieldName("NAME")->Caption(), "Название");
    // The re-added STATUS info gets its book reference again, not just its name.
    EXPECT_EQ(table->FieldInfos()->FindByFieldName("STATUS")->RefBookKeyField(), "code");
}

TEST_F(BuilderTest, RemovingLeavesNoMapOfTheAreaAndNoBook)
{
    Build();
    // A map the classifier did not build goes as well.
    auto own = Db()->Areas()->Item(0)->Maps()->AddVectorMap();
    own->SetName("Своя");
    own->Update();
    std::string links = FMap->SaveToText();
    TZemisClassifierBuilder builder(&FHelper);
    builder.RemoveClassifierFromDb(*FClassifier);
    TDbCounts c = Counts();
    EXPECT_EQ(c.Maps, 0);
    EXPECT_EQ(c.ProjectMaps, 0);
    EXPECT_EQ(c.RefBooks, 0);
    EXPECT_EQ(c.DbTables, 0);
    // Removal touches only the database. The link table text is the same afterwards, so its IDs
    // now name objects that are gone.
    EXPECT_EQ(FMap->SaveToText(), links);
    // Built again from scratch after the classifier is loaded with the now stale table.
    Reload();
    Build();
    // The stale IDs are all treated as missing, and the counts match a first build into an empty
    // database.
    EXPECT_EQ(Counts(), (TDbCounts{2, 2, 3, 7, 3, 10, 5, 2, 6}));
}

namespace {

// The host database with a call that fails: every call of the database root is counted, and the
// one numbered FailAt throws the host's error.
class TFailingDb : public IZemisDb {
public:
    // FailAt 0 never matches, because Calls is at least 1 when compared, so a fresh wrapper only
    // counts.
    explicit TFailingDb(ZPtr<IZemisDb> aDb) : F(std::move(aDb)) {}
    int Calls = 0;
    int FailAt = 0;

    // The comma operator runs Count() first: when it throws, the real database is never called.
    ZPtr<IZemisMapObjects> MapObjects() override { return Count(), F->MapObjects(); }
    std::string GlobalIDToLocalID(const std::string& s, int64_t n) override { return Count(), F->GlobalIDToLocalID(s, n); }
    void LocalIDToGlobalID(const std::string& id, std::string& s, int64_t& n) override { Count(), F->LocalIDToGlobalID(id, s, n); }
    ZPtr<IZemisAccessControl> AC() override { return Count(), F->AC(); }
    void DropCache() override { Count(), F->DropCache(); }
    ZPtr<IZemisAreas> Areas() override { return Count(), F->Areas(); }
    ZPtr<IZemisProjects> Projects() override { return Count(), F->Projects(); }
    ZPtr<IZemisRefBooks> RefBooks() override { return Count(), F->RefBooks(); }
    ZPtr<IZemisSemDbTables> SemDbTables() override { return Count(), F->SemDbTables(); }
    bool AreaExists(const std::string& id) override { return Count(), F->AreaExists(id); }
    ZPtr<IZemisArea> AreaFromID(const std::string& id) override { return Count(), F->AreaFromID(id); }
    bool MapExists(const std::string& id) override { return Count(), F->MapExists(id); }
    ZPtr<IZemisMap> MapFromID(const std::string& id) override { return Count(), F->MapFromID(id); }
    bool LayerExists(const std::string& id) override { return Count(), F->LayerExists(id); }
    ZPtr<IZemisLayer> LayerFromID(const std::string& id) override { return Count(), F->LayerFromID(id); }
    bool StyleExists(const std::string& id) override { return Count(), F->StyleExists(id); }
    ZPtr<IZemisStyle> StyleFromID(const std::string& id) override { return Count(), F->StyleFromID(id); }
    bool SemTableExists(const std::string& id) override { return Count(), F->SemTableExists(id); }
    ZPtr<IZemisSemTable> SemTableFromID(const std::string& id) override { return Count(), F->SemTableFromID(id); }
    bool RefBookExists(const std::string& id) override { return Count(), F->RefBookExists(id); }
    ZPtr<IZemisRefBook> RefBookFromID(const std::string& id) override { return Count(), F->RefBookFromID(id); }

private:
    void Count()
    {
        // Calls rises on every call, even after the failure, so a second failure needs Calls reset
        // or FailAt moved.
        if (++Calls == FailAt)
            throw EZemisHostError("Сбой базы данных");
    }
    ZPtr<IZemisDb> F;
};

// Forwards everything to the real application except ActiveDb, which always returns the same
// counting wrapper. The count therefore goes on across every ActiveDb() call made during a build.
class TFailingApp : public IZemisApplication {
public:
    // F is declared before Db and so is set first; Db's initializer reads the real database
    // through F.
    TFailingApp(ZPtr<IZemisApplication> anApp) : F(std::move(anApp)), Db(std::make_shared<TFailingDb>(F->ActiveDb())) {}
    ZPtr<IZemisApplication> F;
    std::shared_ptr<TFailingDb> Db;

    ZPtr<IZemisDb> ActiveDb() override { return Db; }
    ZPtr<IZemisProjectView> ActiveProjectView() override { return F->ActiveProjectView(); }
    ZPtr<IZemisMainWindow> MainWindow() override { return F->MainWindow(); }
    ZPtr<IZemisSelection> Selection() override { return F->Selection(); }
    ZPtr<IZemisUserProfile> UserProfile() override { return F->UserProfile(); }
    std::string ExePath() override { return F->ExePath(); }
    ZPtr<IZemisUnknown> CreateObject(int c, const TZemisVariant& p) override { return F->CreateObject(c, p); }
    void OpenWindow(const std::string& n, const TZemisVariant& p) override { F->OpenWindow(n, p); }
};

} // namespace

TEST_F(BuilderTest, HostErrorStopsTheBuildAndKeepsTheLinkTable)
{
    Build();
    Reload();
    auto failing = std::make_shared<TFailingApp>(FHost->Application());
    FHelper.LinkWithZemis(failing);
    // A counting build that reuses everything gives the number of root calls made by one such
    // build. The three failures below are chosen from it.
    Build();
    const int calls = failing->Db->Calls;
    ASSERT_GT(calls, 3);
    // Every failing build starts from this same table, the one saved after the counted build.
    Reload();
    const std::string links = FMap->SaveToText();
    // The first call, one in the middle, the last one (filling the last book).
    for (int at : {1, calls / 2, calls}) {
        SCOPED_TRACE(at);
        // Reload saves the table left by the last failed build. That only matches links if the
        // failure left it unchanged.
        Reload();
        failing->Db->Calls = 0;
        failing->Db->FailAt = at;
        try {
            Build();
            ADD_FAILURE() << "the build did not fail";
        } catch (const EZemisHostError& e) {
            EXPECT_STREQ(e.what(), "Сбой базы данных");
        }
        // Whatever call failed, the link table text is what it was before the build began.
        EXPECT_EQ(FMap->SaveToText(), links);
    }
}

TEST_F(BuilderTest, ReadOnlyDatabaseStopsTheBuildWithTheHostText)
{
    Build();
    Reload();
    // The links of a full build, kept as text because the host is closed below.
    const std::string links = FMap->SaveToText();
    const std::string styleId = StyleOf(kPointClass, gtPoint)->ID();
    std::string path = FHost->DatabasePath();
    // The same release order as in TearDown: the objects holding host objects go before the host
    // is closed.
    FMap.reset();
    FClassifier.reset();
    FHelper.LinkWithZemis(nullptr);
    FHost.reset();
    FHost = Zemis::TZemisHost::Open(path, Zemis::TOpenMode::ReadOnly);
    FHelper.LinkWithZemis(FHost->Application());
    std::string hostText;
    // A direct write in the read-only database gives the host's own error text for comparison.
    try {
        Db()->StyleFromID(styleId)->Update();
    } catch (const EZemisHostError& e) {
        hostText = e.what();
    }
    ASSERT_FALSE(hostText.empty());

    // FMap was reset above, so Reload could not save from it. The table is loaded by hand from the
    // saved text instead.
    LoadFixture();
    FMap->LoadFromText(links);
    FMap->LinkClassifierWithZemis();
    try {
        Build();
        ADD_FAILURE() << "the build did not fail";
    } catch (const EZemisHostError& e) {
        // The build passes the host's error on with its text unchanged.
        EXPECT_EQ(e.what(), hostText);
    }
    EXPECT_EQ(FMap->SaveToText(), links);
}

TEST_F(BuilderTest, RefusedWithoutHostOrProject)
{
    // A helper linked to no application; the builder refuses before making any change.
    TZemisAPIHelper unlinked;
    TZemisClassifierBuilder builder(&unlinked);
    try {
        builder.Build(*FClassifier, *FMap);
        ADD_FAILURE();
    } catch (const EPlankatAddonException& e) {
        EXPECT_STREQ(e.what(), "Ошибка доступа TZemisClassifierBuilder, не установлена связь с Земис");
    }
    // With the project closed, both building and removal are refused.
    FHost->SetProjectOpen(false);
    EXPECT_THROW(Build(), EPlankatAddonException);
    EXPECT_THROW(TZemisClassifierBuilder(&FHelper).RemoveClassifierFromDb(*FClassifier), EPlankatAddonException);
    FHost->SetProjectOpen(true);
    // All counts zero: none of the refused calls built anything.
    EXPECT_EQ(Counts(), TDbCounts{});
}

// The shipped classifier into a fresh database, built twice with a reload between.
TEST(DefaultClassifierBuildTest, BuildsEveryObjectOnceAndAgainWithoutNewOnes)
{
    SKIP_WITHOUT_TEST_SERVER();
    std::string dir = MakeTempDir();
    auto host = Zemis::TZemisHost::Create(ZemisTest::NewTestDatabaseName(dir, "db.zdb"));
    TZemisAPIHelper helper;
    helper.LinkWithZemis(host->Application());
    auto db = helper.ActiveDb();
    {
        // The storage loads the classifier and its link table from the resource. On a fresh
        // database that link table has no links.
        TMetaObjectStorage storage(&helper);
        storage.LoadFromResource("DEFAULT_CLASSIFIER");
        TClassifier& classifier = *storage.FClassifier;
        TZemisClassifierBuilder builder(&helper);
        builder.Build(classifier, *storage.FClassifierMap);

        int styles = 0, values = 0;
        for (const auto& section : classifier.FClassses.FClassses)
            for (const auto& sub : section->FSubClasses)
                for (const auto& c : sub->FSubClasses) {
                    // One style per class unless the class has several geometries; then one style
                    // for each of point, line and area that it supports.
                    int expected = 1;
                    if (c->SupportMultiTypeGeometry()) {
                        expected = 0;
                        for (auto t : {gtPoint, gtLine, gtArea})
                            expected += c->IsSupportGeometry(t);
                    }
                    EXPECT_EQ(int(c->FStyleClasses.Count()), expected) << c->ToString();
                    styles += expected;
                }
        for (const auto& book : classifier.FRefBooks.FRefBooks) {
            values += int(book->FValues.Count());
            // The database's book built for this classifier book must hold one row per value.
            auto host = db->RefBookFromID(book->FZemisLink->FId);
            EXPECT_EQ(host->SemDbTable()->RecordCount(), int64_t(book->FValues.Count())) << book->FName;
        }
        // Styles of a class of several geometries are named "caption (geometry word)"; the one class
        // declaring "линейный, площадной" is among them.
        int multi = 0, lineArea = 0;
        for (const auto& section : classifier.FClassses.FClassses)
            for (const auto& sub : section->FSubClasses)
                for (const auto& c : sub->FSubClasses) {
                    // Counts classes whose geometry set is exactly line and area.
                    lineArea += c->FSupportGeometryTypes == TClassifierGeometryTypes{gtLine, gtArea};
                    if (!c->SupportMultiTypeGeometry())
                        continue;
                    ++multi;
                    for (const auto& s : c->FStyleClasses)
                        EXPECT_EQ(std::dynamic_pointer_cast<IZemisStyle>(s->FZemisLink->FObject)->Name(),
                                  c->FCaption + " (" + GeometryFormWord(s->BaseGeometryType()) + ")");
                }
        EXPECT_EQ(lineArea, 1);
        EXPECT_GT(multi, 40);

        // 18 maps, 96 layers, 96 tables (each with a physical table of its own) with 1344 infos.
        TDbCounts c;
        auto maps = db->Areas()->Item(0)->Maps();
        c.Maps = maps->Count();
        int layers = 0, tables = 0, infos = 0, hostStyles = 0;
        for (int m = 0; m < c.Maps; ++m) {
            auto ls = std::dynamic_pointer_cast<IZemisVectorMap>(maps->Item(m))->Layers();
            for (int l = 0; l < ls->Count(); ++l) {
                auto layer = ls->Item(l);
                ++layers;
                hostStyles += layer->Styles()->Count();
                auto ts = layer->SemTables();
                for (int t = 0; t < ts->Count(); ++t) {
                    ++tables;
                    auto table = ts->Item(t);
                    infos += table->FieldInfos()->Count();
                    EXPECT_EQ(table->SemDbTable()->Fields()->Count(), table->FieldInfos()->Count());
                    EXPECT_NE(db->SemDbTables()->Find(table->SemDbTableName()), nullptr);
                }
            }
        }
        EXPECT_EQ(c.Maps, 18);
        EXPECT_EQ(db->Projects()->Item(0)->Contents()->Count(), 18);
        EXPECT_EQ(layers, 96);
        EXPECT_EQ(tables, 96);
        EXPECT_EQ(infos, 1344);
        EXPECT_EQ(hostStyles, styles);
        EXPECT_EQ(db->RefBooks()->Count(), int(classifier.FRefBooks.FRefBooks.Count()));
        EXPECT_EQ(db->SemDbTables()->Count(), 96 + db->RefBooks()->Count());
        // One link entry per map, layer, table, style and book: 18 + 96 + 96 + styles + books. The
        // classes' own links are not counted in it.
        EXPECT_EQ(storage.FClassifierMap->Count(), size_t(18 + 96 + 96 + styles) + classifier.FRefBooks.FRefBooks.Count());

        // Again, as the add-on or a program starts later: the database hands back the table of its
        // build (the package's own table is empty), bound to its objects.
        TMetaObjectStorage again(&helper);
        again.LoadFromResource("DEFAULT_CLASSIFIER");
        EXPECT_EQ(again.FClassifierMap->SaveToText(), storage.FClassifierMap->SaveToText());
        EXPECT_FALSE(IsNull(again.FClassifier->FClassses.FClassses[0]->FZemisLink));
        // A build from that table must reuse everything: the counts of maps, physical tables,
        // books, styles and rows stay those of the first build.
        builder.Build(*again.FClassifier, *again.FClassifierMap);
        EXPECT_EQ(db->Areas()->Item(0)->Maps()->Count(), 18);
        EXPECT_EQ(db->SemDbTables()->Count(), 96 + db->RefBooks()->Count());
        EXPECT_EQ(db->RefBooks()->Count(), int(classifier.FRefBooks.FRefBooks.Count()));
        int stylesAgain = 0;
        int64_t rows = 0;
        for (int m = 0; m < 18; ++m) {
            auto ls = std::dynamic_pointer_cast<IZemisVectorMap>(maps->Item(m))->Layers();
            for (int l = 0; l < ls->Count(); ++l)
                stylesAgain += ls->Item(l)->Styles()->Count();
        }
        for (int b = 0; b < db->RefBooks()->Count(); ++b)
            rows += db->RefBooks()->Item(b)->SemDbTable()->RecordCount();
        EXPECT_EQ(stylesAgain, styles);
        EXPECT_EQ(rows, values);
    }
    // Released before the helper is unlinked and the host closed, the same order as in TearDown.
    db.reset();
    helper.LinkWithZemis(nullptr);
    host.reset();
    std::filesystem::remove_all(dir);
}
