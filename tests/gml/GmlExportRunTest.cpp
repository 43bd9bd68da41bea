// The export run over a database built with the shipped classifier and filled by the importer: files
// per layer and geometry kind, the journal, totals, stops and errors that end the run.
#include "gml/GmlExportChecks.h"
#include "gml/GmlDbTest.h"
#include "gml/GmlTestFiles.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/gml/export/GmlExportRun.h"
#include "plankat/gml/import/GmlImportRun.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/processing/TaskExecution.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Plankat;
using namespace GmlTest;

namespace {

// Stops the run at the given iteration inside a layer; the run notices it at its next progress call.
class TStoppingActivity : public TTerminatedTaskActivity {
public:
    // Counts down on each deep iteration. The default -1 only moves further from 0, so the run is
    // never stopped.
    int FStopAt = -1;
    // Nesting of operations. Iterations count only at depth above 1, that is inside a layer rather
    // than in the outer run.
    int FDepth = 0;
    void OperationStarted(const std::string&, int) override { ++FDepth; }
    void OperationCompleted() override { --FDepth; }
    void OperationIterate(const std::string&) override
    {
        if (FDepth > 1 && --FStopAt == 0)
            Terminate();
    }
};

// Fixture that builds the classifier into the fresh database and makes an empty "out" folder for
// the exported files.
class ExportRunTest : public TGmlDbTest {
protected:
    void SetUp() override
    {
        TGmlDbTest::SetUp();
        // The base SetUp may skip when no test server is available; Build must not run then.
        if (IsSkipped()) return;
        Build();
        FOut = FFiles.Dir() / "out";
        std::filesystem::create_directories(FOut);
    }

    // Imports one collection with default settings; any per-feature error fails the test.
    void Import(const std::string& aBody)
    {
        TImportSettings settings;
        TGmlImporter importer(&FHelper, Classes(), settings);
        TGmlFile file(FFiles.Write("in.gml", Collection(aBody)));
        importer.ImportFile(file);
        ASSERT_EQ(importer.Errors(), std::vector<std::string>{});
    }
    // The code of the first class of the layer that has a style of its own.
    std::string Code(const std::string& aLayer)
    {
        std::string code;
        TGmlExportRun run(&FHelper, Classes());
        std::function<void(const TMetaClass&)> walk = [&](const TMetaClass& c) {
            if (code.empty() && !c.FCode.empty() && !c.FStyleClasses.Empty())
                code = c.FCode;
            for (const auto& sub : c.FSubClasses)
                walk(*sub);
        };
        walk(*run.FindLayer(aLayer));
        return code;
    }
    // aType serves both as the member element name and as the layer whose code fills CLASSID.
    std::string Feature(const std::string& aType, const std::string& aValues, const std::string& aGeometry)
    {
        return Member(aType, "<CLASSID>" + Code(aType) + "</CLASSID>" + aValues + aGeometry);
    }

    // Runs the export of the named layers; the journal's lines.
    std::vector<std::string> Export(TGmlExportRun& aRun, const std::vector<std::string>& aLayers, const std::string& aFolder,
                                    int aStopAt = -1)
    {
        // Layers must be selected before Run.
        for (const auto& name : aLayers)
            aRun.SelectLayer(*aRun.FindLayer(name));
        auto activity = std::make_shared<TStoppingActivity>();
        activity->FStopAt = aStopAt;
        // The journal collects the run's log lines; only their text is returned.
        auto journal = std::make_shared<TLinesLog>();
        TTaskExecution execution({activity}, {journal});
        aRun.Run(aFolder, FTransformation, "", execution);
        std::vector<std::string> lines;
        for (const auto& line : journal->Lines())
            lines.push_back(line.Text);
        return lines;
    }
    // Sorted, so the comparison does not depend on directory order.
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FOut))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path FOut;
    TImpExpTransformation FTransformation;
};

const std::string cEducation = "Объекты образования и науки";
const std::string cStreet = "Улично-дорожная сеть городского поселения";

} // namespace

// One Education point, one Education area and two Street lines. Education gets one file per
// geometry kind (_Area, _Point), each journalled as a layer export with a count of 1. Street,
// having one kind, gets a file without a suffix.
TEST_F(ExportRunTest, FilesPerLayerAndGeometryKindWithTheJournalAndTotals)
{
    Import(Feature("Education", "<NAME>школа</NAME>", PointMember("1", "2")) +
           Feature("Education", "", MultiPolygon(cSquare)) +
           Feature("Street", "", MultiLine("0,0 5,5")) + Feature("Street", "", MultiLine("5,5 6,7")));
    TGmlExportRun run(&FHelper, Classes());
    // "Forest" is selected but holds no objects: it adds no journal line and no file.
    auto journal = Export(run, {cEducation, cStreet, "Forest"}, FOut.string() + "/");
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "Путь к экспортируемым файлам: \"" + FOut.string() + "/\"",
                           "Экспортирован слой: " + cEducation,
                           "Экспортировано объектов в слое: 1",
                           "Экспортирован слой: " + cEducation,
                           "Экспортировано объектов в слое: 1",
                           "Экспортирован слой: " + cStreet,
                           "Экспортировано объектов в слое: 2",
                           "Всего экспортировано объектов: 4",
                           "Экспорт успешно завершен.",
                       }));
    EXPECT_EQ(Files(), (std::vector<std::string>{cEducation + "_Area.gml", cEducation + "_Point.gml", cStreet + ".gml"}));
    EXPECT_EQ(run.WrittenObjects(), 4);
    EXPECT_EQ(run.RejectedObjects() + run.FailedObjects(), 0);
    for (const auto& file : run.Files())
        GmlExportTest::ExpectReadersAgree(file);
}

// The first street carries a GLOBALID and the second crosses itself. Both end up rejected, so
// nothing is written.
TEST_F(ExportRunTest, RejectedObjectsAreJournalledAndCounted)
{
    Import(Member("Street", "<GLOBALID>6F9619FF-8B86-D011-B42D-00C04FC964FF</GLOBALID><CLASSID>" + Code("Street") +
                                "</CLASSID>" + MultiLine("0,0 5,5")) +
           Feature("Street", "", MultiLine("0,0 10,10 10,0 0,10")));
    auto objects = FHelper.ActiveDb()->MapObjects();
    TGmlExportRun run(&FHelper, Classes());
    // The first object the layer query returns is the one with the GLOBALID, as the journal line
    // below shows. Its CLASSID is set to "0" and stored, and the export then reports it as a
    // legend.
    std::string legend = objects->QueryByLayers({run.FindLayer("street")->FZemisLink->FId})->ObjectID();
    objects->GetObject(legend)->SemData()->SetValue("Характеристики", "CLASSID", "0", 0);
    objects->UpdateChanges();
    auto journal = Export(run, {"street"}, FOut.string());
    ASSERT_EQ(journal.size(), 7u);
    EXPECT_EQ(journal[1], "Объект \"6F9619FF-8B86-D011-B42D-00C04FC964FF\" (" + legend + ") является легендой");
    EXPECT_NE(journal[2].find(") содержит самопересекающийся контур"), std::string::npos) << journal[2];
    // The layer's count is 2 although WrittenObjects is 0: rejected objects are included in it.
    EXPECT_EQ(journal[4], "Экспортировано объектов в слое: 2");
    EXPECT_EQ(run.RejectedObjects(), 2);
    EXPECT_EQ(run.WrittenObjects(), 0);
}

// Five streets and a forest, with the stop set on the second iteration inside a layer.
TEST_F(ExportRunTest, AStopEndsTheCurrentFileCompleteAndExportsNoFurtherLayer)
{
    std::string streets;
    for (int i = 0; i < 5; ++i)
        streets += Feature("Street", "", MultiLine(std::to_string(i) + ",0 5,5"));
    Import(streets + Feature("Forest", "", MultiPolygon(cSquare)));
    TGmlExportRun run(&FHelper, Classes());
    // The stop comes with the second object; the third is written before the run notices it.
    auto journal = Export(run, {cStreet, "Forest"}, FOut.string(), 2);
    EXPECT_TRUE(run.Stopped());
    EXPECT_EQ(run.WrittenObjects(), 3);
    // The totals line still reports 5 even though only 3 objects were written.
    EXPECT_EQ(journal.back(), "Всего экспортировано объектов: 5");
    EXPECT_EQ(journal[journal.size() - 2], "Процесс остановлен");
    // Forest is never started, and the street file is closed complete: both readers agree on it
    // and find 3 features.
    ASSERT_EQ(Files(), std::vector<std::string>{cStreet + ".gml"});
    GmlExportTest::ExpectReadersAgree((FOut / (cStreet + ".gml")).string());
    EXPECT_EQ(GmlExportTest::ReadWithLibxml((FOut / (cStreet + ".gml")).string()).size(), 3u);
}

// The output folder does not exist, so creating the first file fails and the run ends as failed.
TEST_F(ExportRunTest, AFileThatCannotBeCreatedEndsTheRun)
{
    Import(Feature("Street", "", MultiLine("0,0 5,5")));
    TGmlExportRun run(&FHelper, Classes());
    std::string missing = (FOut / "missing").string();
    auto journal = Export(run, {cStreet}, missing);
    ASSERT_EQ(journal.size(), 3u);
    // rfind at 0 is a prefix test; the system's reason after the final ": " is not fixed.
    EXPECT_EQ(journal[1].rfind("Ошибка при выполнении экспорта: Не удалось создать файл \"" + missing + "/" + cStreet + ".gml\": ", 0), 0u)
        << journal[1];
    EXPECT_EQ(journal[2], "Всего экспортировано объектов: 1");
    EXPECT_TRUE(run.Failed());
}

// The characters : ? < > * / " ' are dropped from the layer name while a backslash stays. Folder
// and name are joined by exactly one slash, whether the folder ends in none, in several or is the
// root.
TEST(ExportFileName, ForbiddenCharactersGoAndOneSeparatorJoins)
{
    EXPECT_EQ(TGmlExportRun::FileName("/out", "a:b?c<d>e*f/g\"h'i\\j", "_Line"), "/out/abcdefghi\\j_Line.gml");
    EXPECT_EQ(TGmlExportRun::FileName("/out//", "Леса", ""), "/out/Леса.gml");
    EXPECT_EQ(TGmlExportRun::FileName("/", "x", ""), "/x.gml");
}
