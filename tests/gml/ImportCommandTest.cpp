// `plankat import` run as a program on a database made by `zemis db create` and `plankat build`.
#include "TestDatabase.h"
#include "addon/ProgramRun.h"
#include "gml/GmlTestFiles.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace GmlTest;

namespace {

// Each test gets its own temporary folder and a database already created and built with the
// shipped classifier. The programs from the build tree run as separate shell processes, and their
// merged output is read back as a string.
class ImportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Command builds every program path from PLANKAT_BUILD_DIR, so the test stops here rather
        // than running shells that name a missing executable.
        ASSERT_TRUE(std::getenv("PLANKAT_BUILD_DIR")) << "run through ctest";
        SKIP_WITHOUT_TEST_SERVER();
        // The database name is made inside the temporary folder. Every test body passes Db() to
        // its commands, so MakeDatabase must have run before any of them.
        MakeDatabase(ZemisTest::NewTestDatabaseName(FFiles.Dir(), "d.zdb"));
    }
    // Creates the database aName and builds the shipped classifier into it.
    void MakeDatabase(const std::string& aName)
    {
        // FDb is set before the commands because Db() reads it.
        FDb = aName;
        std::string out;
        ASSERT_EQ(Run("zemis", "db create " + Db(), out), 0) << out;
        // Command removes PLANKAT_PASSWORD from the inherited environment before anEnv is applied.
        // Only this build run gets the password back; every other command runs without it.
        ASSERT_EQ(Run("plankat", "build --db " + Db() + " --links l.xml", out, "PLANKAT_PASSWORD=plankat-build"), 0) << out;
    }
    // The database as a quoted command-line argument.
    std::string Db() const { return "'" + FDb + "'"; }
    // The command changes into the temporary folder, so relative names such as l.xml, a.gml, d.zdb
    // and out resolve there. It points the registry and XDG_DATA_HOME into that folder, so error
    // journals land under data/. The program is then exec'd by its quoted path. Arguments are
    // passed as given, so callers quote the paths themselves.
    std::string Command(const std::string& aProgram, const std::string& anArgs, const std::string& anEnv = "")
    {
        return "cd '" + FFiles.Dir().string() + "' && exec env -u PLANKAT_PASSWORD ZEMIS_REGISTRY='" +
               (FFiles.Dir() / "registry.xml").string() + "' XDG_DATA_HOME='" + (FFiles.Dir() / "data").string() +
               "' " + anEnv + " '" + std::getenv("PLANKAT_BUILD_DIR") + "/bin/" + aProgram + "' " + anArgs;
    }
    // The program runs under timeout 300 in its own session (setsid -w). A hang ends after 300
    // seconds instead of blocking the suite. Stderr is merged into anOutput, and stdin is
    // /dev/null, so a prompt reads end of input. The returned code is the one RunShell reports for
    // the shell.
    int Run(const std::string& aProgram, const std::string& anArgs, std::string& anOutput, const std::string& anEnv = "")
    {
        return TestRun::RunShell("timeout 300 setsid -w sh -c \"" + Command(aProgram, anArgs, anEnv) +
                                     "\" 2>&1 < /dev/null",
                                 anOutput);
    }
    // The object count of the street layer, from `zemis db info`.
    long Streets()
    {
        std::string out;
        EXPECT_EQ(Run("zemis", "db info " + Db(), out), 0) << out;
        const std::string layer = "Слой \"Улично-дорожная сеть городского поселения\"";
        size_t at = out.find(layer);
        EXPECT_NE(at, std::string::npos) << out;
        // The count is the number after the first "объектов " that follows the layer title. If the
        // title is missing, at is npos, and a search from npos also yields npos, so the method
        // returns -1.
        at = out.find("объектов ", at);
        return at == std::string::npos ? -1 : std::stol(out.substr(at + std::string("объектов ").size()));
    }
    // A file of street features whose global identifiers are numbered from 0.
    std::string Streets(const std::string& aName, int aCount, const std::string& aName2 = "s")
    {
        // The file is the empty collection's text up to its closing tag, then aCount Street
        // members, then the closing tag again.
        std::ofstream out(FFiles.Dir() / aName);
        out << Collection("").substr(0, Collection("").find("</gml:FeatureCollection>"));
        // A GUID is 36 characters; 40 leaves room for the terminator.
        char guid[40];
        for (int i = 0; i < aCount; ++i) {
            // The number i is padded to 8 digits, so i = 7 gives
            // 00000007-0000-0000-0000-000000000000. Files with overlapping counts therefore share
            // their first GUIDs, which is what lets a later --update match earlier objects. The
            // geometry runs from 0,0 to i,1 and NAME is aName2.
            std::snprintf(guid, sizeof guid, "%08d-0000-0000-0000-000000000000", i);
            out << Member("Street", std::string("<GLOBALID>") + guid + "</GLOBALID><CLASSID>602030401</CLASSID><NAME>" +
                                        aName2 + "</NAME>" + MultiLine("0,0 " + std::to_string(i) + ",1"))
                << "\n";
        }
        out << "</gml:FeatureCollection>\n";
        return aName;
    }

    TTempFiles FFiles;
    std::string FDb; // a file path, or a server URI in the server run
};

} // namespace

// One good and one malformed file in a single run. The run exits 1 and reports each file in order,
// then the log and journal paths.
TEST_F(ImportCommand, ImportsUpdatesAndJournals)
{
    FFiles.Write("bad.gml", "not xml");
    std::string out;
    EXPECT_EQ(Run("plankat", "import --db " + Db() + " --links l.xml " + Streets("a.gml", 700) + " bad.gml", out), 1) << out;
    EXPECT_NE(out.find("a.gml: imported\nbad.gml: failed\nlog: "), std::string::npos) << out;
    size_t errors = out.find("errors: ");
    ASSERT_NE(errors, std::string::npos) << out;
    // The journal path is the text after "errors: " (8 characters) up to the end of that line.
    std::string path = out.substr(errors + 8, out.find('\n', errors) - errors - 8);
    EXPECT_NE(path.find("/data/ImportGml/ImportGMLErrorsLog_"), std::string::npos) << path;
    std::ifstream journal(path);
    std::string text((std::istreambuf_iterator<char>(journal)), {});
    // Journal entries are tab-separated and name the failing file.
    EXPECT_NE(text.find("\tbad.gml\tОшибка разбора XML \"bad.gml\""), std::string::npos) << text;
    // The failed file stored nothing, and a.gml stored all 700 objects.
    EXPECT_EQ(Streets(), 700);

    // b.gml repeats the 700 GUIDs of a.gml and adds 100 more. With --update the first 700 are
    // changed in place, giving 800 rather than 1500.
    EXPECT_EQ(Run("plankat", "import --db " + Db() + " --links l.xml --update " + Streets("b.gml", 800, "u"), out), 0) << out;
    EXPECT_EQ(Streets(), 800) << "700 updated, 100 added";

    // Each usage error must exit with 2 and start its output with Message. The check is a prefix
    // check, so the last case, whose message continues past the quoted form, is matched by its
    // start only.
    struct TUsage {
        const char* Args;
        const char* Message;
    } usages[] = {
        {"import a.gml", "plankat import: --db FILE is required\n"},
        {"import --db d.zdb", "plankat import: name at least one GML file\n"},
        {"import --db d.zdb --fast a.gml", "plankat import: unknown option --fast\n"},
        {"import --db d.zdb --links", "plankat import: option --links needs a value\n"},
        {"import --db d.zdb --affine m.txt --source-cs EPSG:4326 a.gml",
         "plankat import: --affine and --source-cs exclude each other\n"},
        {"import --db d.zdb --source-cs 4326 a.gml", "plankat import: --source-cs wants \"FORMAT:PARAMS\""},
    };
    for (const TUsage& u : usages) {
        EXPECT_EQ(Run("plankat", u.Args, out), 2) << u.Args;
        EXPECT_EQ(out.rfind(u.Message, 0), 0u) << out;
    }
}

TEST_F(ImportCommand, ConvertsFromTheSourceCoordinateSystem)
{
    std::string out;
    // The database system is UTM zone 37N, so imported geographic coordinates must be projected.
    ASSERT_EQ(Run("zemis", "db set-cs " + Db() + " --caption UTM --format EPSG --params 32637", out), 0) << out;
    FFiles.Write("p.gml", Collection(Member("Education", "<CLASSID>602010101</CLASSID>" + PointMember("39", "55"))));
    // An unusable source system fails the run with exit 1 and a message prefixed "plankat: ".
    EXPECT_EQ(Run("plankat", "import --db " + Db() + " --links l.xml --source-cs 'PROJ4:+proj=bogus' p.gml", out), 1);
    EXPECT_NE(out.find("plankat: "), std::string::npos) << out;
    ASSERT_EQ(Run("plankat", "import --db " + Db() + " --links l.xml --source-cs EPSG:4326 p.gml", out), 0) << out;

    ASSERT_EQ(Run("zemis", "db info " + Db(), out), 0) << out;
    size_t at = out.find("[", out.find("Слой \"Объекты образования и науки\""));
    ASSERT_NE(at, std::string::npos) << out;
    // The layer identifier is the bracketed text that follows the layer title in the info output.
    std::string layer = out.substr(at + 1, out.find(']', at) - at - 1);
    // The database is opened read-only after the program has exited, so the stored object is read
    // straight from the database.
    auto host = Zemis::TZemisHost::Open(FDb, Zemis::TOpenMode::ReadOnly);
    auto objects = host->Application()->ActiveDb()->MapObjects();
    auto query = objects->QueryByLayers({layer});
    ASSERT_FALSE(query->Eof()) << "the bad system stored nothing, the good one the point";
    double x, y, c;
    // The point's single vertex is the first vertex of the first contour of the first shape.
    objects->GetObject(query->ObjectID())->Shapes()->Item(0)->Contour()->Item(0)->GetVertex(0, x, y, c);
    // 39°E 55°N in UTM zone 37N (cs2cs gives 500000.00 6094791.42).
    EXPECT_NEAR(x, 500000.0, 0.01);
    EXPECT_NEAR(y, 6094791.42, 0.01);
    // Exactly one object may exist in the layer: the failed run added none, and the good run added
    // only the point.
    query->MoveNext();
    EXPECT_TRUE(query->Eof());
}

TEST_F(ImportCommand, SampleDocumentsImportPassVerificationAndExportUnchanged)
{
    std::string out;
    std::string samples = std::string(std::getenv("PLANKAT_SOURCE_DIR")) + "/data/samples/";
    // The glob stands outside the quotes, so sh expands it in the samples folder.
    ASSERT_EQ(Run("plankat", "import --db " + Db() + " --links l.xml '" + samples + "'*.gml", out), 0) << out;
    EXPECT_EQ(out.find("problem"), std::string::npos) << out;
    // The check runs over everything imported: 101 objects with no errors found.
    ASSERT_EQ(Run("plankat", "check --db " + Db() + " --links l.xml", out), 0) << out;
    EXPECT_NE(out.find("Проверено объектов: 101\nНайдено ошибочных: 0"), std::string::npos) << out;

    // The samples are written as the export writes: exported again, each comes back byte for byte
    // (the health objects of two geometries are split into a point and an area file).
    ASSERT_EQ(Run("plankat", "export --db " + Db() + " --links l.xml --out out --all", out), 0) << out;
    // A file that cannot be opened records a failure and reads as an empty string, so the
    // comparison then fails as well.
    auto read = [](const std::filesystem::path& aPath) {
        std::ifstream in(aPath, std::ios::binary);
        EXPECT_TRUE(in) << aPath;
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // Each pair maps an exported layer file name to the sample it must equal.
    const std::pair<const char*, const char*> files[] = {
        {"Функциональные зоны", "FunctionalZone"},
        {"Территория муниципального образования", "AdmeMO"},
        {"Улично-дорожная сеть городского поселения", "Street"},
        {"Автомобильные дороги", "Road"},
        {"Сети водоснабжения", "WaterPipeline"},
        {"Линии электропередачи (ЛЭП)", "ElectricLine"},
        {"Объекты образования и науки_Point", "Education"},
    };
    for (const auto& [exported, sample] : files)
        EXPECT_TRUE(read(FFiles.Dir() / "out" / (std::string(exported) + ".gml")) == read(samples + sample + ".gml"))
            << sample;
}

TEST_F(ImportCommand, KilledOrInterruptedImportKeepsCommittedBatches)
{
    // At 60000 objects the import runs long enough to be stopped part way.
    const int count = 60000;
    std::string file = Streets("big.gml", count);
    // The second round starts from the count the first round left. The test requires only that
    // each round adds something.
    for (int signal : {SIGKILL, SIGINT}) {
        long before = Streets();
        // Started in the background; stopped once the database shows a committed batch.
        TestRun::TBackgroundRun run(Command("plankat", "import --db " + Db() + " --links l.xml " + file),
                                    (FFiles.Dir() / "out.txt").string());
        ASSERT_TRUE(run.Started());
        // The signal goes out as soon as the street count changes, or once the 12 passed to
        // WaitFor runs out.
        run.WaitFor([&] { return Streets() != before; }, 12);
        run.Signal(signal);
        // A result of -1 is taken as the process not ending within the wait.
        EXPECT_NE(run.Wait(60), -1) << "signal " << signal;
        long added = Streets() - before;
        // Either the import finished before the signal (all 60000), or the count must leave
        // remainder 1 when divided by 500, for example 501 or 1001.
        EXPECT_TRUE(added == count || added % 500 == 1) << "signal " << signal << ": " << added;
        EXPECT_GT(added, 0);
    }
}

// An import into a server database whose server stops (as in a crash) while it runs.
class ImportOnHaltedServer : public ImportCommand {
protected:
    // This fixture does not call ImportCommand::SetUp. It needs a server run, builds the database
    // in a private cluster so halting it touches no other database, and skips the build-directory
    // assertion.
    void SetUp() override
    {
        if (!ZemisTest::TestsOnServer() || ZemisTest::PgTestServer().empty()) GTEST_SKIP() << "a server database only";
        FCluster = std::make_unique<ZemisTest::TPgPrivateCluster>();
        ASSERT_FALSE(FCluster->Uri.empty()) << FCluster->Output;
        MakeDatabase(FCluster->Uri);
    }

    // The fixture owns the cluster, so it outlives the test body, including the resume.
    std::unique_ptr<ZemisTest::TPgPrivateCluster> FCluster;
};

TEST_F(ImportOnHaltedServer, FailsClearlyKeepsWholeBatchesAndTheNextImportWorks)
{
    const int count = 60000;
    std::string file = Streets("big.gml", count);
    const auto output = FFiles.Dir() / "out.txt";
    TestRun::TBackgroundRun run(Command("plankat", "import --db " + Db() + " --links l.xml " + file), output.string());
    ASSERT_TRUE(run.Started());
    // The server is halted only after at least one batch is visible, so the partial result can be
    // checked.
    ASSERT_TRUE(run.WaitFor([&] { return Streets() > 0; }, 30)) << "no batch committed";
    ASSERT_TRUE(FCluster->Run("halt")) << FCluster->Output;
    // The output is read from out.txt because the background run writes there rather than into a
    // string.
    int code = run.Wait(120);
    std::ifstream in(output);
    std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(code, -1) << "the import hangs on the stopped server";
    EXPECT_NE(code, 0) << out;
    // The file fails with the lost connection in the error journal.
    EXPECT_NE(out.find("big.gml: failed\n"), std::string::npos) << out;
    size_t errors = out.find("errors: ");
    ASSERT_NE(errors, std::string::npos) << out;
    std::ifstream journal(out.substr(errors + 8, out.find('\n', errors) - errors - 8));
    std::string text((std::istreambuf_iterator<char>(journal)), {});
    EXPECT_NE(text.find("Соединение с базой данных \"" + FDb + "\" потеряно"), std::string::npos) << text;

    // The server must be resumed before Streets, which queries it through zemis db info.
    ASSERT_TRUE(FCluster->Run("resume")) << FCluster->Output;
    long stored = Streets();
    // Only whole batches survive the halt: more than none, fewer than all, and a remainder of 1 by
    // 500.
    EXPECT_TRUE(stored > 0 && stored < count && stored % 500 == 1) << stored;
    EXPECT_EQ(Run("plankat", "import --db " + Db() + " --links l.xml --update " + Streets("b.gml", 700, "u"), out), 0) << out;
    // b.gml's 700 GUIDs overlap the stored ones. If stored is 501, then 501 objects are updated
    // and 199 added, giving 700. At 700 or more, all 700 are updated and the count stays at
    // stored.
    EXPECT_EQ(Streets(), std::max(stored, 700L));
}
