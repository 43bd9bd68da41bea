// `plankat export` run as a program: a database made by `zemis db create` and `plankat build`, filled
// by `plankat import`, exported, imported into a second database and exported again.
#include "TestDatabase.h"
#include "addon/ProgramRun.h"
#include "gml/GmlExportChecks.h"
#include "gml/GmlTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace GmlTest;

namespace {

// Fixture that runs the built programs through a shell. SetUp creates two databases, "d" and "e",
// in the test's temporary folder. Each one is made with `zemis db create` and then filled with the
// classifier by `plankat build`, which also writes a links file named after the key (d.xml,
// e.xml). Later import and export commands must pass that links file with --links.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Run joins this variable's value into the path of every program it starts, so the fixture
        // stops here when the variable is missing.
        ASSERT_TRUE(std::getenv("PLANKAT_BUILD_DIR")) << "run through ctest";
        SKIP_WITHOUT_TEST_SERVER();
        std::string out;
        // Each key gives the database's file name, via NewTestDatabaseName, and the name of its
        // links file. A failed create or build stops SetUp and shows the program's output.
        for (const std::string db : {"d", "e"}) {
            FDbs[db] = ZemisTest::NewTestDatabaseName(FFiles.Dir(), db + ".zdb");
            ASSERT_EQ(Run("zemis", "db create " + Db(db), out), 0) << out;
            // Only the build step gets PLANKAT_PASSWORD. Run removes any inherited value with env
            // -u before anEnv is applied, so every other command runs without it.
            ASSERT_EQ(Run("plankat", "build --db " + Db(db) + " --links " + db + ".xml", out, "PLANKAT_PASSWORD=plankat-build"),
                      0)
                << out;
        }
    }
    // The database "d" or "e" as a quoted command-line argument.
    std::string Db(const std::string& aKey) { return "'" + FDbs[aKey] + "'"; }
    // Builds one shell line and returns the program's exit code, with the captured text in
    // anOutput. The line moves into the temporary folder, so relative names such as in.gml or
    // "one" resolve there. It limits the program to 300 seconds and points ZEMIS_REGISTRY and
    // XDG_DATA_HOME into the folder. The default redirect merges stderr into the output. Stdin
    // comes from /dev/null, so any read from it gets end of file at once.
    int Run(const std::string& aProgram, const std::string& anArgs, std::string& anOutput, const std::string& anEnv = "",
            const std::string& aRedirect = "2>&1")
    {
        return TestRun::RunShell("cd '" + FFiles.Dir().string() + "' && timeout 300 env -u PLANKAT_PASSWORD ZEMIS_REGISTRY='" +
                                     (FFiles.Dir() / "registry.xml").string() + "' XDG_DATA_HOME='" +
                                     (FFiles.Dir() / "data").string() + "' " + anEnv + " '" +
                                     std::getenv("PLANKAT_BUILD_DIR") + "/bin/" + aProgram + "' " + anArgs + " " +
                                     aRedirect + " < /dev/null",
                                 anOutput);
    }
    // The files of a folder by name, with their text.
    std::map<std::string, std::string> Folder(const std::string& aName)
    {
        // The map is keyed by bare file name and read in binary. Two folders therefore compare
        // equal only when they hold the same names with byte-identical contents, which the
        // round-trip test relies on.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(FFiles.Dir() / aName)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            files[entry.path().filename().string()] = s.str();
        }
        return files;
    }

    TTempFiles FFiles;
    // Keyed by "d" and "e"; Db() quotes the stored value for the shell.
    std::map<std::string, std::string> FDbs; // file paths, or server URIs in the server run
};

// aName goes in unescaped, so callers escape markup themselves, as with "&amp;" below.
std::string Values(const std::string& aGuid, const std::string& aCode, const std::string& aName)
{
    return "<GLOBALID>" + aGuid + "</GLOBALID><CLASSID>" + aCode + "</CLASSID><NAME>" + aName + "</NAME>";
}

} // namespace

TEST_F(ExportCommand, ExportOfAnImportImportedAgainExportsTheSameBytes)
{
    // A closed ring used as the hole inside cSquare.
    const std::string hole = "2,2 4,2 4,4 2,2";
    // Five features: three streets, one point and one area with a hole. The streets are a line
    // with fractional coordinates, a closed line and a line whose segments cross ("восьмёрка").
    // The area has an empty NAME.
    FFiles.Write("in.gml",
                 Collection(Member("Street", Values("00000001-0000-0000-0000-000000000000", "602030401", "Ленина &amp; Мира") +
                                                 MultiLine("0.5,0 10,10.25 20,0")) +
                            Member("Street", Values("00000002-0000-0000-0000-000000000000", "602030401", "петля") +
                                                 MultiLine("0,0 10,0 10,10 0,0")) +
                            Member("Street", Values("00000003-0000-0000-0000-000000000000", "602030401", "восьмёрка") +
                                                 MultiLine("0,0 10,10 10,0 0,10")) +
                            Member("Education", Values("00000004-0000-0000-0000-000000000000", "602010101", "школа") +
                                                    PointMember("-7", "1234.5")) +
                            Member("Education", Values("00000005-0000-0000-0000-000000000000", "602010101", "") +
                                                    MultiPolygon(cSquare, hole))));
    std::string out;
    ASSERT_EQ(Run("plankat", "import --db " + Db("d") + " --links d.xml in.gml", out), 0) << out;
    // Stderr goes to err.txt, so out holds only the summary. Exit code 1 comes with the one object
    // rejected by the check; the two readings of the totals differ in that the journal counts all
    // 5 objects while only 4 are written.
    ASSERT_EQ(Run("plankat", "export --db " + Db("d") + " --links d.xml --out one --all", out, "", "2>err.txt"), 1) << out;
    EXPECT_EQ(out, "Файлов: 3\nЗаписано объектов: 4\nОтклонено проверкой: 1\nНе записано из-за ошибок: 0\n");
    std::ifstream err(FFiles.Dir() / "err.txt");
    std::string journal((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(journal.find("содержит самопересекающийся контур\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Всего экспортировано объектов: 5\n"), std::string::npos) << journal;

    // Each file also goes through the libxml2/GDAL comparison. Its quoted path is collected for
    // the next import's command line.
    auto first = Folder("one");
    std::string files;
    for (const auto& [name, text] : first) {
        files += " 'one/" + name + "'";
        GmlExportTest::ExpectReadersAgree((FFiles.Dir() / "one" / name).string());
    }
    ASSERT_EQ(first.size(), 3u) << files;
    // The exported files go into the second database, which has its own links file.
    ASSERT_EQ(Run("plankat", "import --db " + Db("e") + " --links e.xml" + files, out), 0) << out;
    // The self-crossing street was never written to "one", so nothing is rejected this time and
    // the exit code is 0.
    ASSERT_EQ(Run("plankat", "export --db " + Db("e") + " --links e.xml --out two --layer Street --layer 'Объекты образования и науки'",
                  out, "", "2>/dev/null"),
              0)
        << out;
    // The second export must give the same file names with the same bytes as the first.
    EXPECT_EQ(Folder("two"), first);
}

// Each row must exit with code 2 and print the message directly followed by the usage text. Only
// the last row needs the real database and links file, because the layer lookup has to run before
// "Nowhere" can be reported.
TEST_F(ExportCommand, UsageErrors)
{
    struct {
        std::string Args;
        const char* Message;
    } cases[] = {
        {"export --db d.zdb --all", "--out DIR is required"},
        {"export --db d.zdb --out o", "name the layers with --layer NAME or give --all"},
        {"export --db d.zdb --out o --all --layer Street", "name the layers with --layer NAME or give --all"},
        {"export --db d.zdb --out o --all --affine a.txt --target-cs EPSG:4326", "--affine and --target-cs exclude each other"},
        {"export --db d.zdb --out o --all --target-cs 4326",
         "--target-cs wants \"FORMAT:PARAMS\", e.g. \"EPSG:4326\" or \"PROJ4:+proj=longlat +datum=WGS84\""},
        {"export --db " + Db("d") + " --links d.xml --out o --layer Nowhere", "no classifier layer is named \"Nowhere\""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Run("plankat", c.Args, out), 2) << c.Args;
        EXPECT_NE(out.find(std::string("plankat export: ") + c.Message + "\nusage: plankat export"), std::string::npos) << out;
    }
}

// The database's coordinate system gets caption "ГК 4" and EPSG parameters 28404. The export must
// name the system by format and parameters ("EPSG:28404"), not by its caption.
TEST_F(ExportCommand, AffineCoordinatesUnderTheDatabaseSystemsName)
{
    std::string out;
    ASSERT_EQ(Run("zemis", "db set-cs " + Db("d") + " --caption 'ГК 4' --format EPSG --params 28404", out), 0) << out;
    FFiles.Write("in.gml", Collection(Member("Street", Values("00000001-0000-0000-0000-000000000000", "602030401", "x") +
                                                          MultiLine("0,0 10,10"))));
    // A translation by (100, -200).
    FFiles.Write("shift.txt", "T(100 -200)\n");
    ASSERT_EQ(Run("plankat", "import --db " + Db("d") + " --links d.xml in.gml", out), 0) << out;
    // The layer is named in lower case here, and the test expects it to be found.
    ASSERT_EQ(Run("plankat", "export --db " + Db("d") + " --links d.xml --out o --layer street --affine shift.txt", out, "", "2>/dev/null"), 0)
        << out;
    auto files = Folder("o");
    ASSERT_EQ(files.size(), 1u);
    const std::string& text = files.begin()->second;
    EXPECT_NE(text.find("\t\t<gml:Envelope srsName=\"EPSG:28404\">\n"
                        "\t\t\t<gml:lowerCorner>\n\t\t\t\t100.00000000 -200.00000000\n\t\t\t</gml:lowerCorner>\n"
                        "\t\t\t<gml:upperCorner>\n\t\t\t\t110.00000000 -190.00000000\n\t\t\t</gml:upperCorner>\n"),
              std::string::npos)
        << text;
    // Coordinates inside the line: x,y joined by a comma, points separated by a space.
    EXPECT_NE(text.find("\t\t\t\t\t\t\t100.00000000,-200.00000000 110.00000000,-190.00000000\n"), std::string::npos) << text;
}
