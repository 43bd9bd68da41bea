// The walker, the verification and the identifier filling on a real host database with a built
// classifier.
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ZemisClassifierMap.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include "addon/ProgramRun.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using namespace Plankat;

namespace {

// Sub1: a point class, a line-and-area class and a class of no geometry sharing a table with
// GLOBALID, CLASSID and two mandatory fields. Sub2: an area class with a letter in its code.
// Sub3: a line class. Sub4: a class whose table lacks GLOBALID.
const char* const kClasses = R"(<?xml version="1.0" encoding="utf-8"?>
<КЛАССИФИКАТОР>
  <Раздел guid="a0000000-0000-0000-0000-000000000001" name="S1" caption="Раздел 1">
    <Подраздел guid="b0000000-0000-0000-0000-000000000001" name="Sub1" caption="Подраздел 1">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000001" caption="Опора" code="100000001" geometryForm="точечный"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000002" caption="Водоток" code="100000002" geometryForm="линейный, площадной"/>
      <КЛАСС guid="c0000000-0000-0000-0000-000000000003" caption="Прочее" code="100000003"/>
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000001" caption="Характеристики">
          <поле guid="f0000000-0000-0000-0000-000000000001" name="GLOBALID" caption="Идентификатор" dataType="UUID" necessity="О"/>
          <поле guid="f0000000-0000-0000-0000-000000000002" name="CLASSID" caption="Класс" dataType="string"/>
          <поле guid="f0000000-0000-0000-0000-000000000003" name="NAME" caption="Название" dataType="String" necessity="О"/>
          <поле guid="f0000000-0000-0000-0000-000000000004" name="COUNT" caption="Количество" dataType="integer" necessity="О"/>
        </Таблица>
      </Таблицы>
    </Подраздел>
    <Подраздел guid="b0000000-0000-0000-0000-000000000002" name="Sub2" caption="Подраздел 2">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000004" caption="Участок" code="20000000A" geometryForm="площадной"/>
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000002" caption="Участки">
          <поле guid="f0000000-0000-0000-0000-000000000011" name="GLOBALID" caption="Ид" dataType="string"/>
          <поле guid="f0000000-0000-0000-0000-000000000012" name="CLASSID" caption="Код" dataType="string"/>
        </Таблица>
      </Таблицы>
    </Подраздел>
  </Раздел>
  <Раздел guid="a0000000-0000-0000-0000-000000000002" name="S2" caption="Раздел 2">
    <Подраздел guid="b0000000-0000-0000-0000-000000000003" name="Sub3" caption="Подраздел 3">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000005" caption="Дорога" code="300000001" geometryForm="линейный"/>
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000003" caption="Дороги">
          <поле guid="f0000000-0000-0000-0000-000000000021" name="GLOBALID" caption="Ид" dataType="string"/>
          <поле guid="f0000000-0000-0000-0000-000000000022" name="CLASSID" caption="Код" dataType="string"/>
        </Таблица>
      </Таблицы>
    </Подраздел>
    <Подраздел guid="b0000000-0000-0000-0000-000000000004" name="Sub4" caption="Подраздел 4">
      <КЛАСС guid="c0000000-0000-0000-0000-000000000006" caption="Забор" code="400000001" geometryForm="линейный"/>
      <Таблицы>
        <Таблица guid="e0000000-0000-0000-0000-000000000004" caption="Заборы">
          <поле guid="f0000000-0000-0000-0000-000000000032" name="CLASSID" caption="Код" dataType="string"/>
        </Таблица>
      </Таблицы>
    </Подраздел>
  </Раздел>
</КЛАССИФИКАТОР>
)";

// An empty reference-book list, which Load reads alongside the classes.
const char* const kRefBooks = R"(<?xml version="1.0" encoding="utf-8"?>
<СПРАВОЧНИКИ/>
)";

// Guids of the four subsections, which the walker treats as its classes (each with its own layer),
// and of the six classes in kClasses.
const char* const kSub1 = "b0000000-0000-0000-0000-000000000001";
const char* const kSub2 = "b0000000-0000-0000-0000-000000000002";
const char* const kSub3 = "b0000000-0000-0000-0000-000000000003";
const char* const kSub4 = "b0000000-0000-0000-0000-000000000004";
const char* const kPoint = "c0000000-0000-0000-0000-000000000001";
const char* const kLineArea = "c0000000-0000-0000-0000-000000000002";
const char* const kNoForm = "c0000000-0000-0000-0000-000000000003";
const char* const kArea = "c0000000-0000-0000-0000-000000000004";
const char* const kLine = "c0000000-0000-0000-0000-000000000005";
const char* const kFence = "c0000000-0000-0000-0000-000000000006";

// The upper-case form. The tests also use lower-case and braced forms, which IsGuidValid accepts
// as well.
const char* const kValidGuid = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";

using TPart = std::vector<std::pair<double, double>>;

// Records every step it is handed.
class TRecordingProcessor : public TMapObjectsProcessor {
public:
    std::vector<std::pair<std::string, std::string>> Calls; // (class code, object id)
    // Appends in walk order so the test can compare the exact sequence. An object handed to two
    // classes appears twice.
    bool TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject) override
    {
        Calls.emplace_back(aMetaClass.FCode, aMapObject.ID());
        return true;
    }
};

class TGuidProbe : public TMapObjectsProcessor {
public:
    // Handles nothing; it exists only to reach IsGuidValid from the processor base.
    bool TryProcessMapObject(const TMetaClass&, IZemisMapObject&) override { return false; }
};

// Stops the run once the walk has handed over aObjects objects of the layer-th layer.
class TStopInLayer : public TProgressTaskActivity {
public:
    // aLayer counts from 1, in the order layer operations start. anObjects counts from 1 within
    // that layer.
    TStopInLayer(int aLayer, int anObjects) : FLayer(aLayer), FObjects(anObjects) {}
    void OperationStarted(const std::string& aCaption, int aCount) override
    {
        TProgressTaskActivity::OperationStarted(aCaption, aCount);
        // Counts every operation whose caption begins with the layer prefix, so FLayersSeen is the
        // 1-based number of the current layer.
        if (StartsWithLatin(aCaption, "Обработка слоя"))
            ++FLayersSeen;
    }
    void OperationIterate(const std::string& aCaption) override
    {
        TProgressTaskActivity::OperationIterate(aCaption);
        // Stops only inside the chosen layer and at depth 2. FCurrentIndex is 0-based, so
        // anObjects 502 triggers at index 501.
        if (FLayersSeen == FLayer && Depth() == 2 && CurrentProgressInfo()->FCurrentIndex + 1 == FObjects)
            Terminate();
    }
    int FLayer, FObjects, FLayersSeen = 0;
};

class ProcessorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = FreshTestFolder("plankat-processing").string();
        FHost = Zemis::TZemisHost::Create(FDir + "/db.zdb");
        FHelper.LinkWithZemis(FHost->Application());
        Load();
        // Builds the host side for the classifier and records the links in FMap.
        TZemisClassifierBuilder(&FHelper).Build(*FClassifier, *FMap);
        // As the add-on has it after a restart: the saved link table bound to the host.
        std::string links = FMap->SaveToText();
        Load();
        FMap->LoadFromText(links);
        // Binding after loading the text gives each class the host objects that StyleOf and
        // TableOf read through FZemisLink.
        FMap->LinkClassifierWithZemis();
    }
    void TearDown() override
    {
        // The map holds a raw pointer to the classifier, so it is released first. The helper is
        // unlinked before the host is released and the folder removed.
        FMap.reset();
        FClassifier.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }
    void Load()
    {
        // Each call builds a new classifier, with its reference books, and a new map over it.
        FClassifier = std::make_unique<TClassifier>();
        std::istringstream classes(kClasses), books(kRefBooks);
        FClassifier->LoadClassesFromStream(classes);
        FClassifier->LoadRefBooksFromStream(books);
        FMap = std::make_unique<TZemisClassifierMap>(&FHelper, FClassifier.get());
    }

    ZPtr<IZemisMapObjects> Objects() { return FHelper.ActiveDb()->MapObjects(); }
    TMetaClassPtr Class(const char* aGuid) { return FClassifier->TryGetClassById(aGuid); }
    std::string StyleOf(const char* aClass, TClassifierGeometryType aType = gtNone)
    {
        auto c = Class(aClass);
        for (const auto& s : c->FStyleClasses)
            if (s->BaseGeometryType() == aType || c->FStyleClasses.Count() == 1)
                return s->FZemisLink->FId;
        return {};
    }
    std::string TableOf(const char* aClass)
    {
        // Takes the class's last semantic table; its host table name is what SemData is addressed
        // by.
        auto table = Class(aClass)->GetSemTables().back();
        return std::dynamic_pointer_cast<IZemisSemTable>(table->FZemisLink->FObject)->Name();
    }
    // A new object of the layer with one shape per (style, parts, closed) and the values given.
    std::string Add(const char* aLayerClass, const std::vector<std::tuple<std::string, std::vector<TPart>, bool>>& aShapes,
                    const char* aTableClass, const std::vector<std::pair<std::string, TZemisVariant>>& aValues)
    {
        // The object belongs to the layer of aLayerClass, usually a subsection. Its shapes may use
        // the styles of any class, including another layer's.
        auto object = Objects()->AddObject(Class(aLayerClass)->FZemisLink->FId);
        for (const auto& [style, parts, closed] : aShapes) {
            // Index -1 appends. Each shape's contour gets one part per entry of parts, so an empty
            // parts list leaves the contour without parts.
            auto contour = object->Shapes()->Insert(-1, style)->Contour();
            for (const auto& part : parts) {
                auto p = contour->Insert(-1);
                for (auto [x, y] : part)
                    p->InsertVertex(-1, x, y, 0);
                // Every part of a shape gets the same closed flag.
                p->SetClosed(closed);
            }
        }
        for (const auto& [field, value] : aValues)
            object->SemData()->SetValue(TableOf(aTableClass), field, value, 0);
        return object->ID();
    }
    // A well-formed point object of Sub1.
    std::string AddGoodPoint(const std::string& aGlobalId = kValidGuid)
    {
        // One point shape at (1, 1), a valid GLOBALID, the point class's code and both mandatory
        // fields set, so verification finds nothing.
        return Add(kSub1, {{StyleOf(kPoint), {{{1, 1}}}, false}}, kPoint,
                   {{"GLOBALID", aGlobalId}, {"CLASSID", "100000001"}, {"NAME", "a"}, {"COUNT", 0}});
    }
    TZemisVariant Value(const std::string& anId, const char* aTableClass, const char* aField)
    {
        // Reads row 0 through the same table name that Add wrote to.
        return Objects()->GetObject(anId)->SemData()->GetValue(TableOf(aTableClass), aField, 0);
    }

    std::string FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    std::unique_ptr<TClassifier> FClassifier;
    std::unique_ptr<TZemisClassifierMap> FMap;
};

// A walker with a recording step.
class TRecordingWalker : public TClassifierMapObjectsProcessor {
public:
    TRecordingWalker(TZemisAPIHelper* aHelper, TClassifier* aClassifier) : TClassifierMapObjectsProcessor(aHelper, false)
    {
        FClassifier = aClassifier;
        // The recorder is the only step. FRecorder keeps a raw pointer to it while FProcessors
        // owns it.
        auto p = std::make_unique<TRecordingProcessor>();
        FRecorder = p.get();
        FProcessors.push_back(std::move(p));
    }
    TClassifierMapObjectsStatistics Walk(TTaskExecution& anExecution)
    {
        TClassifierMapObjectsStatistics s;
        // The second caption is a format whose %s receives each walked class's caption. With
        // kClasses these are the subsection captions that the log check below expects.
        Run("Обход", "Класс \"%s\"", s, anExecution);
        return s;
    }
    TRecordingProcessor* FRecorder;
};

std::vector<std::string> Texts(const TLinesLog& aLog)
{
    std::vector<std::string> r;
    for (const auto& l : aLog.Lines())
        r.push_back(l.Text);
    return r;
}

long Occurrences(const TLinesLog& aLog, const std::string& aText)
{
    // Counts log lines equal to aText in full, not lines that merely contain it.
    auto texts = Texts(aLog);
    return std::count(texts.begin(), texts.end(), aText);
}

} // namespace

TEST(GuidSyntax, BothFormsWholeTextOnly)
{
    TGuidProbe p;
    // The cases cover lower, upper and mixed case, the braced form and length. They also show that
    // the whole text must match, so a trailing character or newline, a lone brace or misplaced
    // hyphens fail.
    const std::pair<const char*, bool> cases[] = {
        {"0a1b2c3d-4e5f-6789-abcd-ef0123456789", true},
        {"0A1B2C3D-4E5F-6789-ABCD-EF0123456789", true},
        {"{0a1b2c3d-4e5f-6789-ABCD-ef0123456789}", true},
        {"{0a1b2c3d-4e5f-6789-abcd-ef012345678g}", false}, // a letter that is not hexadecimal
        {"0a1b2c3d-4e5f-6789-abcd-ef012345678", false},    // 35 characters
        {"", false},
        {"{0a1b2c3d-4e5f-6789-abcd-ef0123456789}x", false},
        {"{0a1b2c3d-4e5f-6789-abcd-ef0123456789}\n", false},
        {"0a1b2c3d-4e5f-6789-abcd-ef0123456789}", false},
        {"0a1b2c3d4e5f6789abcdef0123456789----", false},
    };
    for (auto [text, valid] : cases)
        EXPECT_EQ(p.IsGuidValid(text), valid) << text;
    // A null variant is invalid; a string variant is judged by its text.
    EXPECT_FALSE(p.IsGuidValid(TZemisVariant()));
    EXPECT_TRUE(p.IsGuidValid(TZemisVariant(std::string(kValidGuid))));
    // A new identifier is 36 characters long, in upper case, and passes the same check.
    std::string fresh = NewGlobalID();
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_EQ(fresh, UpperCaseLatin(fresh));
    EXPECT_TRUE(p.IsGuidValid(fresh));
}

TEST_F(ProcessorsTest, WalkerHandsObjectsToTheClassesOfTheirShapes)
{
    std::string point = AddGoodPoint();
    // Two shapes of two classes in one object, so the walker must hand it to both classes.
    std::string both = Add(kSub1, {{StyleOf(kPoint), {{{1, 1}}}, false}, {StyleOf(kLineArea, gtArea), {{{0, 0}, {1, 0}, {1, 1}}}, true}},
                           kPoint, {});
    std::string foreign = Add(kSub1, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kPoint, {}); // another layer's style
    std::string road = Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {});
    Objects()->UpdateChanges();

    TRecordingWalker walker(&FHelper, FClassifier.get());
    auto progress = std::make_shared<TProgressTaskActivity>();
    auto log = std::make_shared<TLinesLog>();
    TTaskExecution run({progress}, {log});
    auto s = walker.Walk(run);
    // All four subsections are walked and all four objects read. foreign is read but handed to no
    // class, since its only style belongs to Sub3's class, so three objects are processed. The
    // recorder changes nothing, so none is modified.
    EXPECT_EQ(s.FProcessedClasses, 4);
    EXPECT_EQ(s.FReadedObjects, 4);
    EXPECT_EQ(s.FProcessedObjects, 3);
    EXPECT_EQ(s.FModifiedObjects, 0);
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"100000001", point}, {"100000001", both}, {"100000002", both}, {"300000001", road}};
    EXPECT_EQ(walker.FRecorder->Calls, calls);
    EXPECT_EQ(Texts(*log), (std::vector<std::string>{"Класс \"Подраздел 1\"", "Класс \"Подраздел 2\"", "Класс \"Подраздел 3\"",
                                                     "Класс \"Подраздел 4\""}));
    // Every progress operation the walk opened has been closed again.
    EXPECT_EQ(progress->Depth(), 0u);
    (void)foreign;
}

TEST_F(ProcessorsTest, VerificationFindsEachFault)
{
    struct TCase {
        std::string Id;
        std::vector<std::string> Messages;
    };
    // Each case pairs an object with its expected messages in order; an empty list means the
    // object must have no findings. The second object's point shape has two points in one part
    // plus an empty part, a blank name, a GUID ending in g and another class's code. The third
    // puts a closed two-point line and a one-point area on the line-and-area class and omits
    // COUNT.
    std::vector<TCase> cases = {
        {AddGoodPoint("0a1b2c3d-4e5f-6789-abcd-ef0123456789"), {}},
        {Add(kSub1, {{StyleOf(kPoint), {{{1, 1}, {2, 2}}, {}}, false}}, kPoint,
             {{"GLOBALID", "0a1b2c3d-4e5f-6789-abcd-ef012345678g"}, {"CLASSID", "100000002"}, {"NAME", ""}, {"COUNT", 0}}),
         {"Объекты данного класса должны содержать только точечные формы", "Геометрическая форма не содержит точек",
          "Не задано значение поля \"Название\"", "Не верно задан идентификатор объекта, поле \"Идентификатор\"",
          "Не верно задан идентификатор класса, поле \"Класс\""}},
        {Add(kSub1, {{StyleOf(kLineArea, gtLine), {{{0, 0}, {1, 1}}}, true}, {StyleOf(kLineArea, gtArea), {{{0, 0}}}, true}}, kPoint,
             {{"GLOBALID", kValidGuid}, {"CLASSID", "100000002"}, {"NAME", "x"}}),
         {"Объекты данного класса должны содержать только линейные формы", "Объекты данного класса должны содержать только площадные формы",
          "Не задано значение поля \"Количество\""}},
        {Add(kSub1, {{StyleOf(kNoForm), {{{0, 0}, {1, 1}, {2, 0}}}, true}, {StyleOf(kPoint), {}, false}}, kPoint,
             {{"GLOBALID", kValidGuid}, {"CLASSID", "100000003"}, {"NAME", "x"}, {"COUNT", 1}}),
         // Handed to the point class (its shape has no parts, and the code is another's) and to the class
         // of no geometry, whose style takes any contour.
         {"У объекта не заданы геометрические формы", "Не верно задан идентификатор класса, поле \"Класс\""}},
        {Add(kSub2, {}, kArea, {{"GLOBALID", kValidGuid}, {"CLASSID", "20000000a"}}), {}}, // no shapes: not of the class
        {Add(kSub2, {{StyleOf(kArea), {{{0, 0}, {1, 0}, {1, 1}}}, true}}, kArea,
             {{"GLOBALID", kValidGuid}, {"CLASSID", "20000000a"}}),
         {}},
        {Add(kSub2, {{StyleOf(kArea), {{{0, 0}, {1, 0}, {1, 1}}}, true}}, kArea,
             {{"GLOBALID", "0a1b2c3d-4e5f-6789-abcd-ef01234567 9"}, {"CLASSID", "20000000A"}}),
         {"Не верно задан идентификатор объекта, поле \"Ид\""}},
        {Add(kSub4, {{StyleOf(kFence), {{{0, 0}, {1, 1}}}, false}}, kFence, {{"CLASSID", "400000001"}}), {}},
    };
    // Of the eight objects, the Sub2 one without shapes belongs to no class, leaving seven to
    // verify. The area with code 20000000a passes although the class code ends in A, and the Sub4
    // object has no findings of its own.
    Objects()->UpdateChanges();

    TObjectVerificationProcessor verification(&FHelper);
    verification.FClassifier = FClassifier.get();
    auto log = std::make_shared<TLinesLog>();
    TTaskExecution run({std::make_shared<TProgressTaskActivity>()}, {log});
    run.FOptions = teoGenerateExceptionOnTerminate;
    for (int pass = 0; pass < 2; ++pass) { // the second run shows its own findings only
        // The log is cleared on each pass so the journal count below covers that pass alone.
        log->Clear();
        verification.Process(run);
        std::map<std::string, std::vector<std::string>> found;
        // Findings are keyed by object ID, and an object's messages keep their order.
        for (int i = 0; i < verification.Logs().Count(); ++i)
            found[verification.Logs().GetObjectLog(i).FID] = verification.Logs().GetObjectLog(i).FLog;
        std::map<std::string, std::vector<std::string>> expected;
        for (const auto& c : cases)
            if (!c.Messages.empty())
                expected[c.Id] = c.Messages;
        // The comparison holds both ways: no unexpected object appears, and every expected object
        // has exactly its messages.
        EXPECT_EQ(found, expected);
        EXPECT_EQ(verification.ProcessedObjects(), 7);
        // The class without GLOBALID is an error of the object in the journal.
        EXPECT_EQ(Occurrences(*log, "Для класса \"Забор\" не найдено поле \"GLOBALID\""), 1);
    }
}

TEST_F(ProcessorsTest, FillingFillsWhatItShouldAndOnlyOnce)
{
    // empty has no values at all. lower has a valid lower-case GLOBALID. broken has a malformed
    // GLOBALID and a lower-case class code. wrongClass has a valid GLOBALID but a foreign code.
    // fence's table has no GLOBALID field.
    std::string empty = Add(kSub1, {{StyleOf(kPoint), {{{1, 1}}}, false}}, kPoint, {});
    std::string lower = AddGoodPoint("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    std::string broken = Add(kSub2, {{StyleOf(kArea), {{{0, 0}, {1, 0}, {1, 1}}}, true}}, kArea,
                             {{"GLOBALID", "nonsense"}, {"CLASSID", "20000000a"}});
    std::string wrongClass = Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine,
                                 {{"GLOBALID", kValidGuid}, {"CLASSID", "999"}});
    std::string fence = Add(kSub4, {{StyleOf(kFence), {{{0, 0}, {1, 1}}}, false}}, kFence, {});
    Objects()->UpdateChanges();

    TAutoFillObjectsProcessor fill(&FHelper);
    fill.FClassifier = FClassifier.get();
    auto log = std::make_shared<TLinesLog>();
    TTaskExecution run({std::make_shared<TProgressTaskActivity>()}, {log});
    run.FOptions = teoGenerateExceptionOnTerminate;

    // Without replacing malformed values only the empty ones are filled.
    fill.FGUIDObjectProcessor->FFillFailed = false;
    fill.FClassIDObjectProcessor->FFillFailed = false;
    // Only the empty object changes: its GLOBALID gets a new 36-character value and its CLASSID
    // gets its class code.
    fill.Process(run);
    EXPECT_EQ(Value(broken, kArea, "GLOBALID").AsString(), "nonsense");
    EXPECT_EQ(Value(wrongClass, kLine, "CLASSID").AsString(), "999");
    std::string filled = Value(empty, kPoint, "GLOBALID").AsString();
    EXPECT_EQ(filled.size(), 36u);
    EXPECT_EQ(Value(empty, kPoint, "CLASSID").AsString(), "100000001");
    EXPECT_EQ(fill.FModifiedObjects, 1);

    // Malformed values are now replaced too, so this pass modifies broken and wrongClass. It keeps
    // lower's valid value and broken's code, which differs from 20000000A only in Latin case.
    fill.FGUIDObjectProcessor->FFillFailed = true;
    fill.FClassIDObjectProcessor->FFillFailed = true;
    log->Clear();
    fill.Process(run);
    EXPECT_EQ(fill.SummaryLines(), (std::vector<std::string>{"Обработано объектов: 5", "Проанализировано объектов: 4",
                                                             "Модифицировано объектов: 2"}));
    // The value filled in the first pass is kept, not filled again.
    EXPECT_EQ(Value(empty, kPoint, "GLOBALID").AsString(), filled);
    EXPECT_EQ(Value(lower, kPoint, "GLOBALID").AsString(), "0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    EXPECT_NE(Value(broken, kArea, "GLOBALID").AsString(), "nonsense");
    EXPECT_EQ(Value(broken, kArea, "CLASSID").AsString(), "20000000a"); // the code in another Latin case
    EXPECT_EQ(Value(wrongClass, kLine, "CLASSID").AsString(), "300000001");
    // A missing GLOBALID field keeps CLASSID from being filled too.
    EXPECT_TRUE(Value(fence, kFence, "CLASSID").IsNull());
    EXPECT_EQ(Occurrences(*log, "Для класса \"Забор\" не найдено поле \"GLOBALID\""), 1);

    // A third pass finds nothing left to change.
    fill.Process(run);
    EXPECT_EQ(fill.FModifiedObjects, 0);
    EXPECT_EQ(fill.FProcessedObjects, 4);
}

TEST_F(ProcessorsTest, StopInTheThirdLayerKeepsTheFirstTwoAndTheStoredBatches)
{
    // One object in the first layer, one in the second and 503 in the third, more than one batch
    // of 500.
    std::vector<std::string> first = {Add(kSub1, {{StyleOf(kPoint), {{{1, 1}}}, false}}, kPoint, {})};
    std::vector<std::string> second = {Add(kSub2, {{StyleOf(kArea), {{{0, 0}, {1, 0}, {1, 1}}}, true}}, kArea, {})};
    std::vector<std::string> third;
    for (int i = 0; i < 503; ++i)
        third.push_back(Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {}));
    Objects()->UpdateChanges();

    TAutoFillObjectsProcessor fill(&FHelper);
    fill.FClassifier = FClassifier.get();
    auto log = std::make_shared<TLinesLog>();
    // Stops at the 502nd object of the third layer.
    auto stop = std::make_shared<TStopInLayer>(3, 502);
    TTaskExecution run({stop}, {log});
    run.FOptions = teoGenerateExceptionOnTerminate;
    fill.Process(run);

    // All 502 objects handed over in the third layer were read. Only the 500 of its stored batch
    // count as modified, plus one object in each of the first two layers.
    EXPECT_EQ(fill.FReadedObjetcs, 1 + 1 + 502);
    EXPECT_EQ(fill.FModifiedObjects, 1 + 1 + 500);
    EXPECT_EQ(Occurrences(*log, "Операция прервана пользователем"), 1);
    EXPECT_EQ(stop->Depth(), 0u);
    // The cache is dropped so the values are read from the stored database rather than from
    // memory.
    FHelper.ActiveDb()->DropCache();
    EXPECT_EQ(Value(first[0], kPoint, "CLASSID").AsString(), "100000001");
    EXPECT_EQ(Value(second[0], kArea, "CLASSID").AsString(), "20000000A");
    int stored = 0;
    for (const auto& id : third)
        stored += Value(id, kLine, "CLASSID").IsNull() ? 0 : 1;
    EXPECT_EQ(stored, 500); // the first batch of the layer; the two changed after it are dropped
    // Nothing is left pending for a later commit.
    Objects()->UpdateChanges();
    FHelper.ActiveDb()->DropCache();
    // third[501], the 502nd object, stays empty even after another commit.
    EXPECT_TRUE(Value(third[501], kLine, "CLASSID").IsNull());
}

TEST_F(ProcessorsTest, FillingWithoutFillEmptyLeavesEmptyValuesAlone)
{
    std::string empty = Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {});
    std::string broken = Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {{"GLOBALID", "x"}, {"CLASSID", "y"}});
    Objects()->UpdateChanges();
    TAutoFillObjectsProcessor fill(&FHelper);
    fill.FClassifier = FClassifier.get();
    // With FFillEmpty off, empty values are left alone. Malformed ones are still replaced, since
    // FFillFailed keeps its default.
    fill.FGUIDObjectProcessor->FFillEmpty = false;
    fill.FClassIDObjectProcessor->FFillEmpty = false;
    // A run with no progress and no log sinks.
    TTaskExecution run({}, {});
    fill.Process(run);
    EXPECT_TRUE(Value(empty, kLine, "GLOBALID").IsNull());
    EXPECT_TRUE(Value(empty, kLine, "CLASSID").IsNull());
    EXPECT_EQ(Value(broken, kLine, "GLOBALID").AsString().size(), 36u);
    EXPECT_EQ(Value(broken, kLine, "CLASSID").AsString(), "300000001");
}

TEST_F(ProcessorsTest, StoppedVerificationListsOnlyObjectsWithFindings)
{
    AddGoodPoint();
    AddGoodPoint();
    std::string bad = Add(kSub1, {{StyleOf(kPoint), {}, false}}, kPoint, {});
    Objects()->UpdateChanges();
    TObjectVerificationProcessor verification(&FHelper);
    verification.FClassifier = FClassifier.get();
    // The stop falls after three objects of the first layer. Only the bad object is listed; the
    // two good ones leave no entry.
    TTaskExecution run({std::make_shared<TStopInLayer>(1, 3)}, {});
    run.FOptions = teoGenerateExceptionOnTerminate;
    verification.Process(run);
    ASSERT_EQ(verification.Logs().Count(), 1);
    EXPECT_EQ(verification.Logs().GetObjectLog(0).FID, bad);
    // Each finding keeps the class it was found for, here the point class.
    EXPECT_EQ(verification.Logs().GetObjectLog(0).FMetaClass->FCode, "100000001");
    EXPECT_EQ(verification.ProcessedObjects(), 3);
}

namespace {

// The `plankat` tool on a database built with the fixture's classifier, its package in a folder and
// the link table of the build beside it.
class ProcessingCommandsTest : public ProcessorsTest {
protected:
    void WritePackage()
    {
        // Puts the fixture's classifier and reference books into the package folder and saves the
        // link table to links.xml.
        std::filesystem::create_directories(FDir + "/package");
        std::ofstream(FDir + "/package/ПЛАНКАТ.xml") << kClasses;
        std::ofstream(FDir + "/package/РЕЕСТР_СЛОВАРЕЙ_10.xml") << kRefBooks;
        FMap->SaveToFile(FDir + "/links.xml");
        // The tool opens the database on its own.
        FMap.reset();
        // Releasing in the order map, classifier, helper link, host closes the database before the
        // tool is started. TearDown's later resets then find nothing to do.
        FClassifier.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
    }
    std::string CommandLine(const std::string& anArgs)
    {
        // Paths are wrapped in single quotes for the shell. PLANKAT_BUILD_DIR must be set, since
        // getenv's result is used directly.
        return "'" + std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/bin/plankat' " + anArgs + " --db '" + FDir +
               "/db.zdb' --package '" + FDir + "/package' --links '" + FDir + "/links.xml'";
    }
    int Plankat(const std::string& anArgs, std::string& anOutput)
    {
        // stderr is merged into anOutput.
        return TestRun::RunShell(CommandLine(anArgs) + " 2>&1", anOutput);
    }
};

} // namespace

TEST_F(ProcessingCommandsTest, CheckFindsTheFaultsAndFillIdsMendsTheIdentifiers)
{
    std::string good = AddGoodPoint();
    std::string noIds = Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {});
    // twoFaults is an area object drawn as an open two-point contour, with a valid GLOBALID and
    // class code 1.
    std::string twoFaults = Add(kSub2, {{StyleOf(kArea), {{{0, 0}, {1, 1}}}, false}}, kArea,
                                {{"GLOBALID", kValidGuid}, {"CLASSID", "1"}});
    Objects()->UpdateChanges();
    WritePackage();

    std::string out;
    // Exit code 1 when faults are found. The JSON lists only the two faulty objects, each with its
    // messages in order.
    ASSERT_EQ(Plankat("check --json", out), 1) << out;
    auto doc = nlohmann::json::parse(out);
    EXPECT_EQ(doc["checked"], 3);
    EXPECT_EQ(doc["faulty"], 2);
    EXPECT_EQ(doc["stopped"], false);
    std::map<std::string, std::vector<std::string>> found;
    for (const auto& o : doc["objects"])
        found[o["id"].get<std::string>()] = o["messages"].get<std::vector<std::string>>();
    EXPECT_EQ(found, (std::map<std::string, std::vector<std::string>>{
                         {noIds, {"Не верно задан идентификатор объекта, поле \"Ид\"", "Не верно задан идентификатор класса, поле \"Код\""}},
                         {twoFaults, {"Объекты данного класса должны содержать только площадные формы",
                                      "Не верно задан идентификатор класса, поле \"Код\""}}}));

    // With empty GLOBALIDs left alone, only class codes change: noIds gets its code and twoFaults
    // has its wrong one replaced, two objects in all.
    ASSERT_EQ(Plankat("fill-ids --no-fill-empty-globalid", out), 0) << out;
    EXPECT_NE(out.find("\nОбработано объектов: 3\nПроанализировано объектов: 3\nМодифицировано объектов: 2\n"), std::string::npos) << out;

    ASSERT_EQ(Plankat("check", out), 1) << out;
    // The text report lists each faulty object by ID and class caption, with its messages indented
    // below. No class-identifier fault remains.
    EXPECT_NE(out.find(noIds + " Дорога\n    Не верно задан идентификатор объекта, поле \"Ид\"\n" + twoFaults), std::string::npos) << out;
    EXPECT_EQ(out.find("идентификатор класса"), std::string::npos) << out;
    EXPECT_NE(out.find("Проверено объектов: 3\nНайдено ошибочных: 2\n"), std::string::npos) << out;

    // A full fill-ids also gives noIds its GLOBALID, leaving twoFaults with only its geometry
    // fault.
    ASSERT_EQ(Plankat("fill-ids", out), 0) << out;
    ASSERT_EQ(Plankat("check --json", out), 1) << out;
    doc = nlohmann::json::parse(out);
    ASSERT_EQ(doc["faulty"], 1);
    EXPECT_EQ(doc["objects"][0]["id"], twoFaults);
    EXPECT_EQ(doc["objects"][0]["messages"].size(), 1u);
    (void)good;
}

TEST_F(ProcessingCommandsTest, CtrlCStopsAtOnceAndKeepsWholeBatches)
{
    // Many objects, so that each run lasts long enough to be interrupted midway.
    const int count = 100000;
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {}));
    Objects()->UpdateChanges();
    const std::string table = TableOf(kLine);
    WritePackage();

    // The write-ahead log of the database grows with each commit.
    auto logSize = [&] {
        std::error_code e;
        auto size = std::filesystem::file_size(FDir + "/db.zdb-wal", e);
        return e ? 0 : size;
    };
    for (const std::string command : {"check --json", "fill-ids"}) {
        SCOPED_TRACE(command);
        // Ctrl+C is caught once progress shows on the terminal; fill-ids gets it after its first commit.
        TestRun::TBackgroundRun run("exec " + CommandLine(command), FDir + "/out.txt", true);
        ASSERT_TRUE(run.Started());
        // Waits for the first terminal output, the sign that progress is being shown.
        ASSERT_TRUE(run.WaitFor([&] { return !run.Terminal().empty(); }, 300));
        // The log size at that point; fill-ids then waits for it to grow, which marks its first
        // commit.
        auto walked = logSize();
        if (command == "fill-ids") {
            ASSERT_TRUE(run.WaitFor([&] { return logSize() > walked; }, 300));
        }
        // Held past the half-second progress interval, the program sees Ctrl+C at its next object after
        // the resume, however fast or loaded the machine is.
        run.Signal(SIGSTOP);
        run.Signal(SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        run.Signal(SIGCONT);
        // Exit status 130 after the interrupt, with the stop message in the output.
        ASSERT_EQ(run.Wait(300), 130);
        std::ifstream file(FDir + "/out.txt");
        std::string out((std::istreambuf_iterator<char>(file)), {});
        EXPECT_NE(out.find("Операция прервана пользователем"), std::string::npos) << out;
        // The check stops short of all objects, and since none has identifiers yet, each checked
        // object is faulty.
        if (command == "check --json") {
            auto doc = nlohmann::json::parse(out);
            EXPECT_EQ(doc["stopped"], true);
            EXPECT_LT(doc["checked"].get<int>(), count);
            EXPECT_EQ(doc["faulty"], doc["checked"]);
        }
    }

    // Stored: whole batches of 500, each object with both identifiers.
    FHost = Zemis::TZemisHost::Open(FDir + "/db.zdb", Zemis::TOpenMode::ReadOnly);
    FHelper.LinkWithZemis(FHost->Application());
    std::set<std::string> unfilled;
    for (const auto& id : ids) {
        auto data = Objects()->GetObject(id)->SemData();
        bool noGlobalId = data->GetValue(table, "GLOBALID", 0).IsNull();
        EXPECT_EQ(noGlobalId, data->GetValue(table, "CLASSID", 0).IsNull()) << id;
        if (noGlobalId)
            unfilled.insert(id);
    }
    FHelper.LinkWithZemis(nullptr);
    FHost.reset();
    size_t filled = ids.size() - unfilled.size();
    EXPECT_GT(filled, 0u);
    EXPECT_LT(filled, ids.size());
    // A partial but nonzero fill in whole batches of 500; for example, 1500 filled leaves 98500
    // unfilled.
    EXPECT_EQ(filled % 500, 0u) << filled;

    // A new check finds exactly the objects left unfilled.
    std::string out;
    // The full check covers all 100000 objects, and its faulty set must equal the unfilled set
    // exactly.
    ASSERT_EQ(Plankat("check --json", out), 1) << out;
    auto doc = nlohmann::json::parse(out);
    std::set<std::string> found;
    for (const auto& o : doc["objects"])
        found.insert(o["id"].get<std::string>());
    EXPECT_EQ(found, unfilled);
    EXPECT_EQ(doc["checked"], count);
}

TEST_F(ProcessingCommandsTest, UsageAndErrors)
{
    WritePackage();
    std::string out;
    // Exit code 2 for an unknown option and for an extra argument.
    EXPECT_EQ(Plankat("check --bogus", out), 2) << out;
    EXPECT_EQ(Plankat("fill-ids extra", out), 2) << out;
    // A missing database gives 2 for check but 1 for fill-ids. These runs pass no package or
    // links.
    EXPECT_EQ(TestRun::RunShell("'" + std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/bin/plankat' check --db '" + FDir +
                                    "/missing.zdb' 2>&1",
                                out),
              2)
        << out;
    EXPECT_EQ(TestRun::RunShell("'" + std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/bin/plankat' fill-ids --db '" + FDir +
                                    "/missing.zdb' 2>&1",
                                out),
              1)
        << out;
}

TEST(Walker, RunWithoutHostFailsWithAClearError)
{
    // A helper never linked to a host.
    TZemisAPIHelper helper;
    TObjectVerificationProcessor verification(&helper);
    auto log = std::make_shared<TLinesLog>();
    TTaskExecution run({}, {log});
    // Process throws, writes one journal line and records no findings.
    EXPECT_THROW(verification.Process(run), Exception);
    EXPECT_EQ(Texts(*log), (std::vector<std::string>{"Ошибка доступа TClassifierMapObjectsProcessor, не установлена связь с Земис"}));
    EXPECT_EQ(verification.Logs().Count(), 0);
    try {
        // The findings list refuses a null host with its own message.
        verification.Logs().CheckZemisActive(nullptr);
        ADD_FAILURE() << "an unlinked findings list must refuse";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ошибка доступа TVerifyObjectsLog, не установлена связь с Земис");
    }
}

TEST_F(ProcessorsTest, SubsectionWithoutLayerIsNotWalked)
{
    // One object each in the layers of Sub3 and Sub4.
    Add(kSub3, {{StyleOf(kLine), {{{0, 0}, {1, 1}}}, false}}, kLine, {});
    Add(kSub4, {{StyleOf(kFence), {{{0, 0}, {1, 1}}}, false}}, kFence, {});
    Objects()->UpdateChanges();
    // Unbinding the Sub3 class leaves it without a layer, so the walk skips it. Three classes are
    // processed, and only the Sub4 object is read and handed over.
    Class(kSub3)->LinkWithZemis(nullptr);
    TRecordingWalker walker(&FHelper, FClassifier.get());
    auto progress = std::make_shared<TProgressTaskActivity>();
    TTaskExecution run({progress}, {});
    auto s = walker.Walk(run);
    EXPECT_EQ(s.FProcessedClasses, 3);
    EXPECT_EQ(s.FReadedObjects, 1);
    ASSERT_EQ(walker.FRecorder->Calls.size(), 1u);
    EXPECT_EQ(walker.FRecorder->Calls[0].first, "400000001");
}
