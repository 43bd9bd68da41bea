// Drawing by status on a real host database: the classifier built into the host, status painters
// marked on its styles, the status-style analysis deriving the class style sets, and the facade's
// callback registered on the style views, driven by the host's own drawing of each shape.
#include "../classifier/PainterFixtures.h"
#include "TestDatabase.h"
#include "TestFolder.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/hostbuild/StatusStylesAnalysis.h"
#include "plankat/support/Exceptions.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace Plankat;
using namespace ClassifierTest;

namespace {

// Zones (area): status and regional status. Supports (point): regional status only. Roads (line):
// status only, three classes.
const char* const kClasses = R"(<?xml version="1.0" encoding="utf-8"?>
<ПЛАНКАТ>
  <Раздел guid="a0000000-0000-0000-0000-000000000001" name="S" caption="Раздел">
    <Подраздел guid="b0000000-0000-0000-0000-000000000001" name="Zones" caption="Зоны" geometryForm="площадной">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000001" caption="Зона" code="100000001"/>
      <Таблицы><Таблица guid="e0000000-0000-0000-0000-000000000001" name="ZONES" caption="Характеристики зон">
        <поле guid="f0000000-0000-0000-0000-000000000001" name="STATUS" caption="Статус объекта" dataType="integer"/>
        <поле guid="f0000000-0000-0000-0000-000000000002" name="REG_STATUS" caption="Значение" dataType="integer">
          <СсылкаНаСправочник name="REG_STATUS"/>
        </поле>
      </Таблица></Таблицы>
    </Подраздел>
    <Подраздел guid="b0000000-0000-0000-0000-000000000002" name="Supports" caption="Опоры" geometryForm="точечный">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000002" caption="Опора" code="100000002"/>
      <Таблицы><Таблица guid="e0000000-0000-0000-0000-000000000002" name="SUPPORTS" caption="Характеристики опор">
        <поле guid="f0000000-0000-0000-0000-000000000003" name="REG_STATUS" caption="Значение" dataType="integer">
          <СсылкаНаСправочник name="REG_STATUS"/>
        </поле>
      </Таблица></Таблицы>
    </Подраздел>
    <Подраздел guid="b0000000-0000-0000-0000-000000000003" name="Roads" caption="Дороги" geometryForm="линейный">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000003" caption="Дорога" code="100000003"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000004" caption="Тропа" code="100000004"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000005" caption="Просека" code="100000005"/>
      <Таблицы><Таблица guid="e0000000-0000-0000-0000-000000000003" name="ROADS" caption="Характеристики дорог">
        <поле guid="f0000000-0000-0000-0000-000000000004" name="STATUS" caption="Статус объекта" dataType="integer"/>
      </Таблица></Таблицы>
    </Подраздел>
  </Раздел>
</ПЛАНКАТ>
)";

// One reference book, REG_STATUS, with codes 1 to 3; the REG_STATUS fields of Zones and Supports
// point to it by name, and it is the regional-status ("level") field the drawing cases fill.
const char* const kRefBooks = R"(<?xml version="1.0" encoding="utf-8"?>
<СПРАВОЧНИКИ>
  <Справочник guid="d0000000-0000-0000-0000-000000000001" name="REG_STATUS" caption="Значение объекта">
    <вариант code="1" caption="Федеральное"/>
    <вариант code="2" caption="Региональное"/>
    <вариант code="3" caption="Местное"/>
  </Справочник>
</СПРАВОЧНИКИ>
)";

// Ids of the КЛАСС entries in kClasses, passed to TryGetClassById; the class ids are also what the
// saved style sets are keyed by (FMetaObjectId).
const char* const kZone = "c0000000-0000-0000-0000-000000000001";
const char* const kSupport = "c0000000-0000-0000-0000-000000000002";
const char* const kRoad = "c0000000-0000-0000-0000-000000000003";
const char* const kPath = "c0000000-0000-0000-0000-000000000004";
const char* const kClearing = "c0000000-0000-0000-0000-000000000005";

// Pen colours of the status painters.
const uint32_t kExisting = 0x000001, kPlanned = 0x000002, kReconstructed = 0x000003, kPlain = 0x0000AA;

// A database with the classifier built into it.
class THostDb {
public:
    // Order matters: the helper is linked to the host application before the map and style
    // registry are built around &Helper. Build() is left to callers, so a test can build without
    // styles (SetUp) or with a loaded registry (the second database).
    explicit THostDb(const std::string& aName)
    {
        Host = Zemis::TZemisHost::Create(aName);
        Helper.LinkWithZemis(Host->Application());
        Classifier = std::make_shared<TClassifier>();
        std::istringstream classes(kClasses), books(kRefBooks);
        Classifier->LoadClassesFromStream(classes);
        Classifier->LoadRefBooksFromStream(books);
        Map = std::make_shared<TZemisClassifierMap>(&Helper, Classifier.get());
        Styles = std::make_shared<TClassifierMetaClassStyles>(&Helper);
    }
    // Unlinks in the body, before the members go; Host is declared first, so it is destroyed last,
    // after Helper.
    ~THostDb() { Helper.LinkWithZemis(nullptr); }

    // Builds without a style registry; the other-database test passes one as a third argument so
    // new styles start from saved sets.
    void Build() { TZemisClassifierBuilder(&Helper).Build(*Classifier, *Map); }
    ZPtr<IZemisDb> Db() { return Helper.ActiveDb(); }
    // Dereferences the lookup and takes style class 0, so the id must be a known class and Build
    // must have run to fill FZemisLink.
    std::string StyleId(const char* aClass) { return Classifier->TryGetClassById(aClass)->FStyleClasses[0]->FZemisLink->FId; }
    // The class's Base() link is the layer objects are added to in AddObject.
    std::string LayerId(const char* aClass) { return Classifier->TryGetClassById(aClass)->Base()->FZemisLink->FId; }
    // Replaces the style's painters by standard painters of these (colour, comment) pairs.
    void SetPainters(const char* aClass, const std::vector<std::pair<uint32_t, std::string>>& aPainters)
    {
        // Painters are cleared and re-added in the given order, and nothing reaches the database
        // until Update(); the analysis reads each painter's status from its comment, so order and
        // comment matter.
        auto style = Db()->StyleFromID(StyleId(aClass));
        auto painters = style->Painters();
        painters->Clear();
        for (const auto& [colour, comment] : aPainters)
            AddStandard(*painters, colour, comment);
        style->Update();
    }
    // Leaves the style with the single symbol painter from the fixtures, which the analysis treats
    // as a symbol style (mcsSymbol).
    void SetSymbol(const char* aClass)
    {
        auto style = Db()->StyleFromID(StyleId(aClass));
        style->Painters()->Clear();
        AddSymbol(*style->Painters());
        style->Update();
    }
    // An object of the class with one shape and the given values of its table.
    std::string AddObject(const char* aClass, const std::vector<std::pair<std::string, TZemisVariant>>& aValues)
    {
        // Inserting at -1 appends: one shape of the class's style with a two-vertex contour, so
        // PaintShape(id, 0) has a shape to draw. An empty aValues writes no semantic value, the
        // "nothing known" case.
        auto objects = Db()->MapObjects();
        auto object = objects->AddObject(LayerId(aClass));
        auto part = object->Shapes()->Insert(-1, StyleId(aClass))->Contour()->Insert(-1);
        part->InsertVertex(-1, 1, 1, 0);
        part->InsertVertex(-1, 2, 2, 0);
        // Values go to the host table behind the class's last semantic table, looked up by its
        // host name.
        auto table = std::dynamic_pointer_cast<IZemisSemTable>(
            Classifier->TryGetClassById(aClass)->GetSemTables().back()->FZemisLink->FObject)->Name();
        // Each pair is written at index 0 of its field, and UpdateChanges then commits the object
        // before its id is returned.
        for (const auto& [field, value] : aValues)
            object->SemData()->SetValue(table, field, value, 0);
        objects->UpdateChanges();
        return object->ID();
    }

    // Styles is the registry the analysis fills and the facade reads; tests share these pointers
    // rather than copying them.
    std::shared_ptr<Zemis::TZemisHost> Host;
    TZemisAPIHelper Helper;
    std::shared_ptr<TClassifier> Classifier;
    std::shared_ptr<TZemisClassifierMap> Map;
    std::shared_ptr<TClassifierMetaClassStyles> Styles;
};

// Every test gets a fresh database built from kClasses, with the painter layout set up in SetUp.
class StatusStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is made before the skip check, so TearDown always has a path to remove.
        FDir = FreshTestFolder("plankat-status-styles");
        SKIP_WITHOUT_TEST_SERVER();
        FDb = std::make_unique<THostDb>(ZemisTest::NewTestDatabaseName(FDir, "db.zdb"));
        FDb->Build();
        // Comments may be words in any case with stray spaces, or status numbers; the first test
        // shows all three become separate zone sets.
        FDb->SetPainters(kZone, {{kExisting, "Существующий "}, {kPlanned, "планируемый"}, {kReconstructed, "3"}});
        // SetUp ends in a known state: Zone has three statuses, Path two (two planned painters),
        // Road two painters of one status, Clearing one uncommented painter, Support a symbol.
        FDb->SetSymbol(kSupport);
        FDb->SetPainters(kRoad, {{kExisting, "существующий"}, {kExisting, "1"}});
        FDb->SetPainters(kPath, {{kExisting, "1"}, {kPlanned, "2"}, {kPlanned, "2"}});
        FDb->SetPainters(kClearing, {{kPlain, ""}});
    }
    void TearDown() override
    {
        // The facade holds &FDb->Helper, so it is reset before the database, and the folder is
        // removed only after both are closed.
        FFacade.reset();
        FDb.reset();
        std::filesystem::remove_all(FDir);
    }
    // The analysis shares the database's classifier and registry, so Analyse() rewrites
    // FDb->Styles in place.
    TStatusStylesAnalysis Analysis(THostDb& aDb) { return TStatusStylesAnalysis(aDb.Helper, aDb.Classifier, aDb.Styles); }
    // The facade as the add-on wires and starts it, linked to the styles.
    std::unique_ptr<TPlankatFacade> StartFacade(THostDb& aDb)
    {
        auto facade = std::make_unique<TPlankatFacade>(&aDb.Helper);
        facade->FClassifier = aDb.Classifier;
        facade->FClassifierMap = aDb.Map;
        facade->FMetaClassStyles = aDb.Styles;
        facade->FParameters = FParameters;
        facade->Initialize();
        facade->LinkToZemisStyles();
        return facade;
    }
    // Pen colours of shape 0 as the host draws it now, with any registered callback applied.
    std::vector<uint32_t> Drawn(THostDb& aDb, const std::string& anObject) { return PenColours(*aDb.Host->PaintShape(anObject, 0)); }

    std::filesystem::path FDir;
    std::unique_ptr<THostDb> FDb;
    std::shared_ptr<TModuleParameters> FParameters = std::make_shared<TModuleParameters>();
    std::unique_ptr<TPlankatFacade> FFacade;
};

// Splits on '\n' only, so each line of a "\r\n" log keeps its '\r'; this is why the expected log
// lines end in "\r".
std::vector<std::string> Lines(const std::string& aText)
{
    std::vector<std::string> r;
    std::string line;
    for (std::istringstream in(aText); std::getline(in, line);)
        r.push_back(line);
    return r;
}

} // namespace

TEST_F(StatusStylesTest, AnalysisDerivesTheSetsAndListsTheFindings)
{
    // A stale symbol entry is planted first, to show that Analyse() empties the registry before
    // filling it.
    auto analysis = Analysis(*FDb);
    FDb->Styles->Add(std::make_shared<TSymbolMetaClassStyles>("stale", FDb->StyleId(kRoad)));
    // Three sets (Zone, Path, Support); one error (Clearing: no statuses but a status field); two
    // warnings (Support: symbol class without a status field; Road: one status).
    EXPECT_EQ(analysis.Analyse(), "Произведена проверка, сформирован список стилей.\r\nСтилей: 3\r\nОшибок: 1\r\nПредупреждений: 2");
    EXPECT_TRUE(analysis.Done());
    ASSERT_EQ(FDb->Styles->Count(), 3u) << "the registry is emptied first";

    // Three status comments: three painter sets, each of its own painters.
    auto zone = std::dynamic_pointer_cast<TComplexMetaClassStyles>(FDb->Styles->TryGet(FDb->StyleId(kZone)));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->FMetaObjectId, kZone);
    EXPECT_EQ(zone->FGeometryType, std::optional(gtArea));
    EXPECT_EQ(PenColours(*zone->TryGetPaintersFor(dosExisting)), std::vector<uint32_t>{kExisting});
    EXPECT_EQ(PenColours(*zone->TryGetPaintersFor(dosPlannedForPlacement)), std::vector<uint32_t>{kPlanned});
    EXPECT_EQ(PenColours(*zone->TryGetPaintersFor(dosPlannedForReconstruction)), std::vector<uint32_t>{kReconstructed});
    EXPECT_EQ(zone->TryGetPaintersFor(dosPlannedToBeEliminated), nullptr);
    // Path's two planned painters stay together in one set, in their original order.
    auto path = std::dynamic_pointer_cast<TComplexMetaClassStyles>(FDb->Styles->TryGet(FDb->StyleId(kPath)));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(PenColours(*path->TryGetPaintersFor(dosPlannedForPlacement)), (std::vector<uint32_t>{kPlanned, kPlanned}));
    EXPECT_EQ(FDb->Styles->TryGet(FDb->StyleId(kSupport))->FType, mcsSymbol);
    // Road's two painters both map to "existing", so it has one status and gets no set, only the
    // warning.
    EXPECT_EQ(FDb->Styles->TryGet(FDb->StyleId(kRoad)), nullptr) << "one status gives no set";

    // A class read without a name shows as " (guid)".
    const std::string support = " (c0000000-0000-0000-0000-000000000002)";
    // Only styles with findings appear, each as a header, its finding and a blank separator; the
    // last block has no trailing blank line.
    EXPECT_EQ(Lines(analysis.LogText()),
              (std::vector<std::string>{
                  "Стиль: Опора [" + FDb->StyleId(kSupport) + "]\r",
                  "Предупреждение: Для символьного класса \"" + support + "\" не найдено поле статуса\r",
                  "\r",
                  "Стиль: Дорога [" + FDb->StyleId(kRoad) + "]\r",
                  "Предупреждение: У стиля \"Дорога\" только один стутус\r",
                  "\r",
                  "Стиль: Просека [" + FDb->StyleId(kClearing) + "]\r",
                  "Ошибка: У стиля \"Просека\" не заданы статусы, но у соотвествующего класса \" (c0000000-0000-0000-0000-000000000005)\" найдено поле статус\r",
              }));
}

TEST_F(StatusStylesTest, AnalysisErrorsOfStylesAndClasses)
{
    // One case per class layout; the other styles are reset to a sound two-status layout each
    // round so that only c.Class can add findings.
    struct TCase {
        const char* Class;
        std::vector<std::pair<uint32_t, std::string>> Painters;
        std::string Message; // empty: no finding
    };
    const TCase cases[] = {
        {kPath, {{kExisting, "1"}, {kPlain, "прочее"}, {kPlanned, "2"}}, "Ошибка: У стиля \"Тропа\" не правильно расставлены статусы"},
        // A class without a status field: only "existing" painters are fine, others are an error.
        {kSupport, {{kExisting, "1"}}, ""},
        {kSupport, {{kExisting, "1"}, {kPlanned, "4"}},
         "Ошибка: У стиля \"Опора\" заданы статусы, но у соотвествующего класса \" (c0000000-0000-0000-0000-000000000002)\" не найдено поле статус"},
        {kSupport, {{kPlain, ""}}, ""},
        // One painter commented "символ" but of a class with status and level fields: no warnings.
        {kZone, {{kPlain, "символ"}}, ""},
    };
    // The reset itself leaves Support a symbol style with no status field, which warns every
    // round; its findings are filtered out unless the case is about Support.
    for (const auto& c : cases) {
        FDb->SetPainters(kClearing, {{kExisting, "1"}, {kPlanned, "2"}});
        FDb->SetPainters(kRoad, {{kExisting, "1"}, {kPlanned, "2"}});
        FDb->SetSymbol(kSupport);
        FDb->SetPainters(kPath, {{kExisting, "1"}, {kPlanned, "2"}});
        FDb->SetPainters(kZone, {{kExisting, "1"}, {kPlanned, "2"}});
        // Applied after the reset, so it overrides that class's sound layout.
        FDb->SetPainters(c.Class, c.Painters);
        auto analysis = Analysis(*FDb);
        analysis.Analyse();
        std::string found;
        for (const auto& f : analysis.Findings())
            if (f.FStyleName != "Опора" || std::string(c.Class) == kSupport)
                found += f.ErrorToString("|");
        EXPECT_EQ(found, c.Message) << c.Class;
    }

    // A style gone from the database and a style class without a class.
    auto roadStyle = FDb->Classifier->TryGetClassById(kRoad)->FStyleClasses[0];
    // Points Road's style link at an id not in the database; each test gets a fresh database from
    // SetUp, so the change goes no further.
    roadStyle->FZemisLink->FId = "ABCD0000FFFF";
    auto analysis = Analysis(*FDb);
    analysis.Analyse();
    auto missing = std::find_if(analysis.Findings().begin(), analysis.Findings().end(),
                                [](const TStyleErrors& e) { return e.FStyleId == "ABCD0000FFFF"; });
    ASSERT_NE(missing, analysis.Findings().end());
    // With no style found there is no style name, and the message names the class by geometry form
    // and guid instead.
    EXPECT_EQ(missing->FStyleName, "");
    EXPECT_EQ(missing->ErrorToString("|"), "Ошибка: Не найден стиль для класса \"линейный (c0000000-0000-0000-0000-000000000003)\"");
}

TEST_F(StatusStylesTest, SaveReadsBackAndRemovalNeedsASoundAnalysis)
{
    // Both RemoveStatusPainters and Save refuse to run before Analyse(), throw the same message,
    // and create no file.
    auto analysis = Analysis(*FDb);
    const std::string file = (FDir / "СТИЛИ_ПЛАНКАТ.xml").string();
    const std::string notDone = "Не произведен анализ и проверка на ошибки, нажмите кнопку \"Сформировать\"";
    for (auto step : {std::function<void()>([&] { analysis.RemoveStatusPainters(); }), std::function<void()>([&] { analysis.Save(file); })}) {
        try {
            step();
            ADD_FAILURE();
        } catch (const EPlankatAddonException& e) {
            EXPECT_EQ(std::string(e.what()), notDone);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    // After Analyse() the three sets are saved, and reading the file back into a fresh registry
    // gives three again.
    analysis.Analyse();
    analysis.Save(file);
    TClassifierMetaClassStyles read(&FDb->Helper);
    read.LoadFromFile(file);
    EXPECT_EQ(read.Count(), 3u);
    // Clearing's error from SetUp is still there, so stripping is refused.
    try {
        analysis.RemoveStatusPainters();
        ADD_FAILURE();
    } catch (const EPlankatAddonException& e) {
        EXPECT_EQ(std::string(e.what()), "Статусные стили содержат ошибки, для продолжения исправьте их");
    }

    // Sound styles: each style of several statuses keeps the painters of the first status found.
    FDb->SetPainters(kClearing, {{kPlanned, "2"}, {kPlain, "3"}, {kExisting, "1"}});
    EXPECT_EQ(analysis.Analyse(), "Произведена проверка, сформирован список стилей.\r\nСтилей: 4\r\nОшибок: 0\r\nПредупреждений: 2");
    auto painters = [&](const char* aClass) { return PenColours(*FDb->Db()->StyleFromID(FDb->StyleId(aClass))->Painters()); };
    const std::vector<uint32_t> zoneBefore = painters(kZone), pathBefore = painters(kPath);
    // Stripping clears the findings and marks three styles pending: the three complex sets (Zone,
    // Path, Clearing), not the symbol style.
    EXPECT_EQ(analysis.RemoveStatusPainters(), "Удалены вспомогательные стили статусов");
    EXPECT_TRUE(analysis.Findings().empty());
    EXPECT_EQ(analysis.PendingStyleCount(), 3u);
    // Nothing is stored until the sets are saved; a new analysis starts from the stored styles.
    EXPECT_EQ(painters(kZone), zoneBefore);
    EXPECT_EQ(painters(kPath), pathBefore);
    // A new analysis drops the pending strips and, since the stored painters are unchanged, finds
    // four sets again.
    analysis.Analyse();
    EXPECT_EQ(analysis.PendingStyleCount(), 0u);
    EXPECT_EQ(analysis.StylesCount(), 4);
    analysis.RemoveStatusPainters();
    // Saving stores the strip: each style keeps the painters of its first status. Clearing keeps
    // kPlanned because its first painter is planned; Road has no set and keeps both painters.
    analysis.Save(file);
    EXPECT_EQ(analysis.PendingStyleCount(), 0u);
    EXPECT_EQ(painters(kZone), std::vector<uint32_t>{kExisting});
    EXPECT_EQ(painters(kClearing), std::vector<uint32_t>{kPlanned});
    EXPECT_EQ(painters(kPath), std::vector<uint32_t>{kExisting});
    EXPECT_EQ(painters(kRoad), (std::vector<uint32_t>{kExisting, kExisting}));
    EXPECT_EQ(FDb->Db()->StyleFromID(FDb->StyleId(kSupport))->Painters()->Count(), 1);

    // A registry changed since the analysis (now only the symbol style has a set), or an empty one.
    analysis.Analyse();
    FDb->Styles->Add(std::make_shared<TSymbolMetaClassStyles>("x", "ABCD00000001"));
    try {
        analysis.RemoveStatusPainters();
        ADD_FAILURE();
    } catch (const EPlankatAddonException& e) {
        EXPECT_EQ(std::string(e.what()), "Количество обработанных стилей (= 1) не совпадает с количеством сохраненных (= 2)");
    }
    // An emptied registry is refused as well.
    FDb->Styles->Clear();
    EXPECT_THROW(analysis.RemoveStatusPainters(), EPlankatAddonException);
}

TEST_F(StatusStylesTest, StrippedStylesNotSavedLeaveTheDatabaseAlone)
{
    // Clearing gets two sound statuses, so the analysis below has no errors and can strip.
    FDb->SetPainters(kClearing, {{kPlanned, "2"}, {kExisting, "1"}});
    auto painters = [&](const char* aClass) { return PenColours(*FDb->Db()->StyleFromID(FDb->StyleId(aClass))->Painters()); };
    const std::vector<uint32_t> zone = painters(kZone), path = painters(kPath), clearing = painters(kClearing);
    {
        // The analysis is destroyed at the end of the block without Save(), and the pending strips
        // go with it.
        auto analysis = Analysis(*FDb);
        analysis.Analyse();
        ASSERT_EQ(analysis.ErrorCount(), 0);
        analysis.RemoveStatusPainters();
        EXPECT_EQ(analysis.PendingStyleCount(), 3u);
    } // the window closed without saving
    EXPECT_EQ(painters(kZone), zone);
    EXPECT_EQ(painters(kPath), path);
    EXPECT_EQ(painters(kClearing), clearing);

    // Reopened: the status painters are still there to derive the sets from, and a later save stores
    // the strip. A failing save (the file cannot be written) stores no style.
    auto analysis = Analysis(*FDb);
    // Same four sets and two warnings as before, which shows that the dropped strip changed
    // nothing stored.
    EXPECT_EQ(analysis.Analyse(), "Произведена проверка, сформирован список стилей.\r\nСтилей: 4\r\nОшибок: 0\r\nПредупреждений: 2");
    analysis.RemoveStatusPainters();
    // The parent directory does not exist, so Save throws; the styles stay unchanged and the three
    // strips stay pending for a later save.
    EXPECT_ANY_THROW(analysis.Save((FDir / "missing" / "СТИЛИ_ПЛАНКАТ.xml").string()));
    EXPECT_EQ(painters(kZone), zone);
    EXPECT_EQ(analysis.PendingStyleCount(), 3u);
    analysis.Save((FDir / "СТИЛИ_ПЛАНКАТ.xml").string());
    EXPECT_EQ(painters(kZone), std::vector<uint32_t>{kExisting});
    EXPECT_EQ(painters(kPath), std::vector<uint32_t>{kExisting});
    EXPECT_EQ(painters(kClearing), std::vector<uint32_t>{kPlanned});
}

TEST_F(StatusStylesTest, TheHostDrawsObjectsByStatus)
{
    // The analysis fills the registry before the facade starts. With view scale 1000, a painter
    // the callback replaces or rescales carries pen view scale 0.001, and a shape it leaves alone
    // keeps 1.
    Analysis(*FDb).Analyse();
    FParameters->FStylesViewScale = 1000;
    FFacade = StartFacade(*FDb);
    ASSERT_TRUE(FFacade->Supported());
    // Every classified style gets exactly one callback, including Road and Clearing, which have no
    // set.
    for (const char* c : {kZone, kSupport, kRoad, kPath, kClearing})
        EXPECT_EQ(FDb->Host->StyleModifiers(FDb->StyleId(c)).size(), 1u) << c;
    // Linking again must not add a second callback.
    FFacade->LinkToZemisStyles();
    EXPECT_EQ(FDb->Host->StyleModifiers(FDb->StyleId(kZone)).size(), 1u) << "linked once";

    const std::vector<uint32_t> zonePainters{kExisting, kPlanned, kReconstructed};
    struct TCase {
        const char* Class;
        std::vector<std::pair<std::string, TZemisVariant>> Values;
        std::vector<uint32_t> Colours;
        double ViewScale; // of the first painter drawn
    };
    // Trace: STATUS 4 has no painters in the set, so the style's own three are drawn but rescaled;
    // STATUS 5 with no level leaves the shape untouched at scale 1; a known level with an unknown
    // status still rescales.
    const TCase cases[] = {
        {kZone, {{"STATUS", 1}}, {kExisting}, 0.001},
        {kZone, {{"STATUS", 2}, {"REG_STATUS", 3}}, {kPlanned}, 0.001},
        {kZone, {{"STATUS", 3}}, {kReconstructed}, 0.001},
        {kZone, {{"STATUS", 4}}, zonePainters, 0.001}, // no painters for it: the style's own
        {kZone, {{"STATUS", 5}}, zonePainters, 1},     // nothing known: unchanged
        {kZone, {}, zonePainters, 1},
        {kZone, {{"STATUS", 7}, {"REG_STATUS", 1}}, zonePainters, 0.001}, // only the level known
        {kPath, {{"STATUS", 5}}, {kExisting, kPlanned, kPlanned}, 1},     // no level field: unchanged
        {kPath, {{"STATUS", 2}}, {kPlanned, kPlanned}, 0.001},
        {kRoad, {{"STATUS", 2}}, {kExisting, kExisting}, 0.001}, // no set: rescaled only
    };
    for (const auto& c : cases) {
        auto drawn = FDb->Host->PaintShape(FDb->AddObject(c.Class, c.Values), 0);
        EXPECT_EQ(PenColours(*drawn), c.Colours) << c.Class << " " << c.Values.size();
        // An empty drawing has no Item(0) to check.
        if (drawn->Count() > 0) {
            EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(drawn->Item(0))->Pen()->ViewScale(), c.ViewScale);
        }
    }

    // Symbols: a regional support without a status field is drawn as existing.
    auto support = FDb->AddObject(kSupport, {{"REG_STATUS", 2}});
    EXPECT_EQ(FigureVisibility(*FDb->Host->PaintShape(support, 0)), "011101");

    // The filter: a planned object is not drawn while its status is filtered out.
    auto planned = FDb->AddObject(kZone, {{"STATUS", 2}});
    auto existing = FDb->AddObject(kZone, {{"STATUS", 1}});
    // Setting the same filter twice must invalidate the window once, so the count is taken before
    // the first call.
    int repaints = FDb->Host->WindowState().InvalidateCount;
    TDataObjectStatuses filter = TDataObjectStatuses::All();
    filter.Exclude(dosPlannedForPlacement);
    FFacade->SetObjectStatusFilter(filter);
    FFacade->SetObjectStatusFilter(filter);
    EXPECT_EQ(FDb->Host->WindowState().InvalidateCount, repaints + 1) << "repainted once per change";
    EXPECT_EQ(FDb->Host->PaintShape(planned, 0)->Count(), 0);
    EXPECT_EQ(Drawn(*FDb, existing), std::vector<uint32_t>{kExisting});
    // An empty status filter hides every object, the symbol support included.
    FFacade->SetObjectStatusFilter({});
    EXPECT_EQ(FDb->Host->PaintShape(existing, 0)->Count(), 0);
    EXPECT_EQ(FigureVisibility(*FDb->Host->PaintShape(support, 0)), "") << "a symbol object of an existing class too";
    // All statuses are restored so the steps below draw again.
    FFacade->SetObjectStatusFilter(TDataObjectStatuses::All());

    // A new analysis of changed styles is drawn at once.
    FDb->SetPainters(kZone, {{kPlain, "1"}, {kReconstructed, "2"}});
    Analysis(*FDb).Analyse();
    EXPECT_EQ(Drawn(*FDb, existing), std::vector<uint32_t>{kPlain});
    FDb->SetPainters(kZone, {{kExisting, "1"}, {kPlanned, "2"}, {kReconstructed, "3"}});
    Analysis(*FDb).Analyse();

    // Switched off: the plain styles.
    FParameters->FEnableStyles = false;
    EXPECT_EQ(Drawn(*FDb, planned), zonePainters);
    FParameters->FEnableStyles = true;
    EXPECT_TRUE(FDb->Host->WindowState().ModifierErrors.empty());

    // A failure while reading the object reaches the host, which draws the shape as it is and goes on.
    auto objects = FDb->Db()->MapObjects();
    auto stray = objects->AddObject(FDb->LayerId(kRoad));
    auto part = stray->Shapes()->Insert(-1, FDb->StyleId(kZone))->Contour()->Insert(-1);
    part->InsertVertex(-1, 1, 1, 0);
    part->InsertVertex(-1, 2, 2, 0);
    objects->UpdateChanges();
    EXPECT_EQ(Drawn(*FDb, stray->ID()), zonePainters);
    ASSERT_EQ(FDb->Host->WindowState().ModifierErrors.size(), 1u);
    EXPECT_NE(FDb->Host->WindowState().ModifierErrors[0].find("Характеристики зон"), std::string::npos) << FDb->Host->WindowState().ModifierErrors[0];
    // One failed read does not stop the callback for later shapes.
    EXPECT_EQ(Drawn(*FDb, existing), std::vector<uint32_t>{kExisting});

    // Uninitialize removes the callbacks, and drawing falls back to the style's own painters.
    FFacade->Uninitialize();
    EXPECT_TRUE(FDb->Host->StyleModifiers(FDb->StyleId(kZone)).empty());
    EXPECT_FALSE(FFacade->Supported());
    EXPECT_EQ(Drawn(*FDb, planned), zonePainters);
}

TEST_F(StatusStylesTest, DrawingThreadsRunTheCallbackWhileTheFilterChanges)
{
    // As the host window does: readers of the database draw in their own threads while the window
    // thread toggles the status filter.
    Analysis(*FDb).Analyse();
    FFacade = StartFacade(*FDb);
    auto planned = FDb->AddObject(kZone, {{"STATUS", 2}});
    auto existing = FDb->AddObject(kZone, {{"STATUS", 1}});
    TDataObjectStatuses withoutPlanned = TDataObjectStatuses::All();
    withoutPlanned.Exclude(dosPlannedForPlacement);

    const int rounds = 300;
    std::vector<std::shared_ptr<Zemis::TZemisHost>> readers;
    // Each reader copies the main host's drawing state, so it draws through the same callback and
    // sees the filter the window thread sets.
    for (int i = 0; i < 2; ++i) {
        readers.push_back(FDb->Host->OpenReader());
        readers.back()->CopyDrawingState(*FDb->Host);
    }
    // Each thread writes only its own slot, and the vector is sized before the threads start, so
    // it never reallocates under them.
    std::vector<std::string> faults(readers.size());
    std::atomic<size_t> finished{0};
    std::vector<std::thread> drawing;
    for (size_t i = 0; i < readers.size(); ++i)
        drawing.emplace_back([&, i] {
            // A thread stops early at its first fault. The planned object may be hidden, depending
            // on the filter at that moment, but if drawn it must be kPlanned alone; the existing
            // object must always be kExisting.
            for (int n = 0; n < rounds && faults[i].empty(); ++n) {
                auto planes = PenColours(*readers[i]->PaintShape(planned, 0));
                if (!planes.empty() && planes != std::vector<uint32_t>{kPlanned})
                    faults[i] = "planned object drawn wrongly";
                if (PenColours(*readers[i]->PaintShape(existing, 0)) != std::vector<uint32_t>{kExisting})
                    faults[i] = "existing object drawn wrongly";
            }
            ++finished;
        });
    // Toggled for as long as the drawing goes on.
    for (int n = 0; finished < readers.size(); ++n)
        FFacade->SetObjectStatusFilter(n % 2 ? TDataObjectStatuses::All() : withoutPlanned);
    for (auto& t : drawing)
        t.join();
    // A final filter is set after the joins, and every reader must see it.
    FFacade->SetObjectStatusFilter(withoutPlanned);
    for (size_t i = 0; i < readers.size(); ++i) {
        EXPECT_EQ(faults[i], "") << "thread " << i;
        EXPECT_TRUE(readers[i]->WindowState().ModifierErrors.empty());
        EXPECT_EQ(readers[i]->PaintShape(planned, 0)->Count(), 0) << "the last filter holds";
    }
}

TEST_F(StatusStylesTest, WithoutAProjectViewAtStartTheNextLinkRegisters)
{
    Analysis(*FDb).Analyse();
    // With no project open at start, linking registers nothing and objects draw with the plain
    // painters.
    FDb->Host->SetProjectOpen(false);
    FFacade = StartFacade(*FDb);
    EXPECT_TRUE(FDb->Host->StyleModifiers(FDb->StyleId(kZone)).empty());
    auto planned = FDb->AddObject(kZone, {{"STATUS", 2}});
    EXPECT_EQ(Drawn(*FDb, planned), (std::vector<uint32_t>{kExisting, kPlanned, kReconstructed}));

    // A project opened later: the next link (as after a build) draws by status.
    FDb->Host->SetProjectOpen(true);
    // Once a project is open, the next link registers the callback and turns Supported() on.
    FFacade->LinkToZemisStyles();
    EXPECT_TRUE(FFacade->Supported());
    EXPECT_EQ(FDb->Host->StyleModifiers(FDb->StyleId(kZone)).size(), 1u);
    EXPECT_EQ(Drawn(*FDb, planned), std::vector<uint32_t>{kPlanned});
    FFacade->Uninitialize();
    EXPECT_TRUE(FDb->Host->StyleModifiers(FDb->StyleId(kZone)).empty());
}

TEST_F(StatusStylesTest, SetsSavedFromOneDatabaseDrawAnotherBuiltOne)
{
    auto analysis = Analysis(*FDb);
    analysis.Analyse();
    const std::string file = (FDir / "СТИЛИ_ПЛАНКАТ.xml").string();
    // The sets are saved from this database for loading into a second one.
    analysis.Save(file);

    THostDb other(ZemisTest::NewTestDatabaseName(FDir, "other.zdb"));
    // The second registry is loaded before that database is built, so the builder can seed new
    // styles from it.
    other.Styles->LoadFromFile(file);
    ASSERT_EQ(other.Styles->Count(), 3u);
    // Saved sets are keyed by global style ids: the first database's Zone id, made global, finds
    // the Zone set.
    EXPECT_EQ(other.Styles->TryGet(FDb->Helper.ToGlobalId(FDb->StyleId(kZone)))->FMetaObjectId, kZone);
    TZemisClassifierBuilder(&other.Helper).Build(*other.Classifier, *other.Map, other.Styles.get());

    // New styles start with the painters of existing objects: objects show without the module.
    auto painters = [&](const char* aClass) { return PenColours(*other.Db()->StyleFromID(other.StyleId(aClass))->Painters()); };
    // Each new style of a class with a set starts with its "existing" painters, so objects draw
    // sensibly before the module runs; Road has no set and keeps the builder's own painters.
    EXPECT_EQ(painters(kZone), std::vector<uint32_t>{kExisting});
    EXPECT_EQ(painters(kPath), std::vector<uint32_t>{kExisting});
    EXPECT_NE(painters(kRoad), std::vector<uint32_t>{kExisting}) << "no set: the builder's own painters";
    auto planned = other.AddObject(kZone, {{"STATUS", 2}});
    EXPECT_EQ(Drawn(other, planned), std::vector<uint32_t>{kExisting});

    // The facade finds the sets by class and geometry.
    FFacade = StartFacade(other);
    // The facade finds the sets by class and geometry, although the style ids here are new.
    EXPECT_EQ(Drawn(other, planned), std::vector<uint32_t>{kPlanned});
    EXPECT_EQ(Drawn(other, other.AddObject(kPath, {{"STATUS", 2}})), (std::vector<uint32_t>{kPlanned, kPlanned}));

    // A later build reuses the styles and leaves their painters alone.
    other.SetPainters(kZone, {{kPlain, ""}});
    // A rebuild over existing styles keeps whatever painters they now have.
    TZemisClassifierBuilder(&other.Helper).Build(*other.Classifier, *other.Map, other.Styles.get());
    EXPECT_EQ(painters(kZone), std::vector<uint32_t>{kPlain});
    FFacade->Uninitialize();
}

TEST(DefaultSymbology, ABuiltDatabaseDrawsItsObjectsByStatus)
{
    // Here the skip comes before the folder is made, so a skipped run leaves nothing to remove.
    SKIP_WITHOUT_TEST_SERVER();
    auto dir = FreshTestFolder("plankat-default-symbology");
    {
        auto host = Zemis::TZemisHost::Create(ZemisTest::NewTestDatabaseName(dir, "db.zdb"));
        TZemisAPIHelper helper;
        helper.LinkWithZemis(host->Application());
        TMetaObjectStorage storage(&helper);
        // The built-in classifier is loaded and built with its own style sets.
        storage.LoadFromResource("DEFAULT_CLASSIFIER");
        TZemisClassifierBuilder(&helper).Build(*storage.FClassifier, *storage.FClassifierMap, storage.FClassifierStyles.get());

        // Every style of a class with a complex set starts with the painters of existing objects.
        auto db = helper.ActiveDb();
        TMetaClassPtr sample;
        TMetaClass* sampleStyle = nullptr;
        int complexStyles = 0;
        // Only style classes with a complex set for their class id and base geometry are counted
        // and checked.
        storage.FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
            auto* styleClass = dynamic_cast<TMetaStyleClass*>(aClass.get());
            if (!styleClass)
                return;
            auto set = std::dynamic_pointer_cast<TComplexMetaClassStyles>(
                storage.FClassifierStyles->TryGetForClass(styleClass->FId, styleClass->BaseGeometryType()));
            if (!set)
                return;
            ++complexStyles;
            auto painters = db->StyleFromID(styleClass->FZemisLink->FId)->Painters();
            // Painters are compared in binary form, so colour, pen and comment must all match the
            // set's "existing" painters.
            EXPECT_EQ(painters->ToString(pfBinary), set->TryGetPaintersFor(dosExisting)->ToString(pfBinary)) << styleClass->FId;
            // The sample is the first such style whose grandparent class has semantic tables; its
            // parent class supplies the status field and the layer.
            if (!sample && styleClass->Base()->Base()->FSemTables.Count() > 0) {
                sample = styleClass->Base()->SharedAs<TMetaClass>();
                sampleStyle = styleClass;
            }
        });
        // Ties the check to the contents of the built-in classifier resource.
        EXPECT_EQ(complexStyles, 215);
        ASSERT_NE(sample, nullptr);

        // An object planned for placement is drawn with the planned painters once the facade is linked.
        auto table = sample->GetSemTables().back();
        auto hostTable = std::dynamic_pointer_cast<IZemisSemTable>(table->FZemisLink->FObject)->Name();
        auto status = sample->FindStatusField(false);
        ASSERT_NE(status, nullptr);
        auto objects = db->MapObjects();
        auto object = objects->AddObject(sample->Base()->FZemisLink->FId);
        auto part = object->Shapes()->Insert(-1, sampleStyle->FZemisLink->FId)->Contour()->Insert(-1);
        part->InsertVertex(-1, 1, 1, 0);
        part->InsertVertex(-1, 2, 2, 0);
        // Status 2 is written on the sample object, so it falls under "planned for placement".
        object->SemData()->SetValue(hostTable, status->FName, 2, 0);
        objects->UpdateChanges();
        auto set = std::dynamic_pointer_cast<TComplexMetaClassStyles>(
            storage.FClassifierStyles->TryGetForClass(sample->FId, sampleStyle->BaseGeometryType()));
        // Before the facade is linked, the planned object is drawn with the style's stored
        // painters, the "existing" set.
        EXPECT_EQ(host->PaintShape(object->ID(), 0)->ToString(pfBinary), set->TryGetPaintersFor(dosExisting)->ToString(pfBinary));

        TPlankatFacade facade(&helper);
        facade.FClassifier = storage.FClassifier;
        facade.FClassifierMap = storage.FClassifierMap;
        facade.FMetaClassStyles = storage.FClassifierStyles;
        facade.FParameters = std::make_shared<TModuleParameters>();
        facade.Initialize();
        facade.LinkToZemisStyles();
        auto drawn = host->PaintShape(object->ID(), 0);
        // Once linked, the object is drawn with the planned painters, whose comments all read
        // "планируемый".
        ASSERT_EQ(drawn->Count(), set->TryGetPaintersFor(dosPlannedForPlacement)->Count());
        for (int i = 0; i < drawn->Count(); ++i)
            EXPECT_EQ(drawn->Item(i)->Comment(), "планируемый");
        EXPECT_TRUE(host->WindowState().ModifierErrors.empty());
        facade.Uninitialize();
        // The helper is unlinked inside the scope, while the host is still alive; the folder is
        // removed only after the host has closed.
        helper.LinkWithZemis(nullptr);
    }
    std::filesystem::remove_all(dir);
}
