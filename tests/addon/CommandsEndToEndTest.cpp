// The administrator commands through the real programs: the `plankat` tool and the add-on library
// run by `zemis addon run`, on a database made by `zemis db create`, with a private registry. The
// programs run without a controlling terminal, so a password nobody gives counts as cancelled.
#include "TestFolder.h"
#include "addon/ProgramRun.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The programs' messages, matched exactly against their output.
const char* const cRefused = "Ошибочный пароль администратора модуля. Операция отменена";
const char* const cBuilt = "Классификатор Земис обновлен в соотвествии с классификатором Планкат";
const char* const cRemoved = "Удалены карты/слои Земис, связанные с классификатором Планкат";

// PLANKAT_BUILD_DIR must be set to the build tree; the programs are found under its bin and the
// library under its lib.
std::string BuildDir() { return std::getenv("PLANKAT_BUILD_DIR"); }

std::string ReadFile(const std::filesystem::path& aPath)
{
    // Binary mode keeps the bytes exact for comparing database files; a missing file yields an
    // empty string.
    std::ifstream in(aPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

size_t Count(const std::string& aText, const std::string& aWhat)
{
    size_t n = 0;
    // Searching resumes one past each hit, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (size_t at = aText.find(aWhat); at != std::string::npos; at = aText.find(aWhat, at + 1))
        ++n;
    return n;
}

class AdminCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = FreshTestFolder("plankat-commands");
        std::string out;
        // The database is made with no ZEMIS_USER, so runs without that variable act as its
        // creator, the administrator.
        ASSERT_EQ(Run("", "zemis", "db create d.zdb", out), 0) << out;
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Runs bin/<aProgram> in the test folder with the private registry, extra environment
    // assignments and no controlling terminal; a run that hangs is stopped after two minutes.
    int Run(const std::string& anEnv, const std::string& aProgram, const std::string& anArgs, std::string& anOutput)
    {
        // env -u drops any password or user inherited from the test run; anEnv comes after, so a
        // case can set them again. It is pasted into the shell unquoted, so a value with a space
        // needs its own quotes. setsid -w starts the program in a new session without a terminal
        // and waits for it, timeout ends a hang, stderr joins stdout, and stdin from /dev/null
        // makes any prompt read end of file.
        std::string cmd = "cd '" + FDir.string() + "' && env -u PLANKAT_PASSWORD -u ZEMIS_USER ZEMIS_REGISTRY='" +
                          (FDir / "registry.xml").string() + "' " + anEnv + " timeout 120 setsid -w '" + BuildDir() +
                          "/bin/" + aProgram + "' " + anArgs + " 2>&1 < /dev/null";
        return TestRun::RunShell(cmd, anOutput);
    }
    int Plankat(const std::string& anEnv, const std::string& anArgs, std::string& anOutput)
    {
        return Run(anEnv, "plankat", anArgs, anOutput);
    }
    // The whole file, compared before and after a run to show it was not written.
    std::string DbBytes() const { return ReadFile(FDir / "d.zdb"); }
    // What `zemis db info` says of the database.
    std::string Info()
    {
        std::string out;
        EXPECT_EQ(Run("", "zemis", "db info d.zdb", out), 0) << out;
        return out;
    }
    bool Exists(const std::string& aName) const { return std::filesystem::exists(FDir / aName); }

    std::filesystem::path FDir;
};

} // namespace

TEST_F(AdminCommands, RefusalsChangeNothing)
{
    { std::ofstream(FDir / "empty"); }
    { std::ofstream(FDir / "wrong") << "plankat-build-\nplankat-build\n"; }
    const std::string before = DbBytes();
    struct Case {
        const char* Env;
        const char* Args;
    } cases[] = {
        {"PLANKAT_PASSWORD=wrong", "build --db d.zdb"},
        {"ZEMIS_USER=someone-else PLANKAT_PASSWORD=plankat-build", "build --db d.zdb"},
        {"", "build --db d.zdb --password-file empty"},
        {"PLANKAT_PASSWORD=plankat-build", "build --db d.zdb --password-file wrong"},
        {"", "build --db d.zdb"},
        {"PLANKAT_PASSWORD=plankat-maintenance", "remove --db d.zdb"},
        {"ZEMIS_USER=someone-else PLANKAT_PASSWORD=plankat-build", "remove --db d.zdb"},
        {"PLANKAT_PASSWORD=plankat-build", "save-links --db d.zdb --out links.xml"},
        {"ZEMIS_USER=someone-else PLANKAT_PASSWORD=plankat-maintenance", "save-links --db d.zdb --out links.xml"},
        {"", "load-images --db d.zdb --password-file empty"},
    };
    // The cases also show which password each command takes: build and remove the build one,
    // save-links the maintenance one; another user is refused with either.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Plankat(c.Env, c.Args, out), 1) << c.Env << " " << c.Args << "\n" << out;
        // The refusal is the whole output: one line prefixed with the tool's name.
        EXPECT_EQ(out, std::string("plankat: ") + cRefused + "\n") << c.Env << " " << c.Args;
        EXPECT_TRUE(DbBytes() == before) << c.Env << " " << c.Args;
        // No side files appear beside the database and no links file is written.
        EXPECT_FALSE(Exists("d.zdb-wal") || Exists("d.zdb-shm") || Exists("links.xml")) << c.Args;
    }
}

// Exit 2 is a usage error, 0 is help and 1 is a failure while running; only the start of the
// output is compared.
TEST_F(AdminCommands, UsageErrorsHelpAndMissingFiles)
{
    const std::string before = DbBytes();
    struct Case {
        const char* Args;
        int Exit;
        const char* Start;
    } cases[] = {
        {"build", 2, "plankat build: --db FILE is required\nusage: plankat build --db FILE"},
        {"build --db", 2, "plankat build: option --db needs a value\n"},
        {"build --db d.zdb --db d.zdb", 2, "plankat build: option --db is given twice\n"},
        {"build --db d.zdb --out x", 2, "plankat build: unknown option --out\n"},
        {"remove --db d.zdb extra", 2, "plankat remove: unexpected argument extra\n"},
        {"save-links --db d.zdb", 2, "plankat save-links: --out FILE is required\n"},
        {"load-images --db d.zdb --symbols", 2, "plankat load-images: option --symbols needs a value\n"},
        {"set-password", 2, "plankat set-password: say which password: build or maintenance\n"},
        {"set-password admin", 2, "plankat set-password: unknown password admin (build or maintenance)\n"},
        {"frobnicate", 2, "usage:\n"},
        {"build --help", 0, "usage: plankat build --db FILE [--package ZIP|FOLDER] [--links FILE] [--password-file F]\n\n"},
        {"remove -h", 0, "usage: plankat remove --db FILE"},
        {"save-links --help", 0, "usage: plankat save-links --db FILE --out FILE"},
        {"load-images --help", 0, "usage: plankat load-images --db FILE [--symbols FILE]"},
        {"set-password --help", 0, "usage: plankat set-password build|maintenance"},
        {"build --db none.zdb --password-file empty", 1, "plankat: "},
        {"build --db d.zdb --password-file none", 1, "plankat: "},
        {"build --db d.zdb --package none.zip", 1, "plankat: Пакет \"none.zip\" не найден\n"},
    };
    { std::ofstream(FDir / "empty"); }
    for (const Case& c : cases) {
        std::string out;
        // The right build password is given every time, so only the arguments decide the outcome.
        EXPECT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", c.Args, out), c.Exit) << c.Args << "\n" << out;
        // rfind with position 0 matches only at the start, so this is a starts-with test.
        EXPECT_EQ(out.rfind(c.Start, 0), 0u) << c.Args << "\n" << out;
        EXPECT_TRUE(DbBytes() == before) << c.Args;
    }
    // A build on a missing database does not create it.
    EXPECT_FALSE(Exists("none.zdb"));
    std::string out;
    // Without the environment password the only source is the missing file, and the error names it
    // in quotes.
    Plankat("", "build --db d.zdb --password-file none", out);
    EXPECT_NE(out.find("\"none\""), std::string::npos) << out;
}

TEST_F(AdminCommands, SaveLinksAndChangedPasswords)
{
    std::string out;
    EXPECT_EQ(Plankat("PLANKAT_PASSWORD=plankat-maintenance", "save-links --db d.zdb --out links.xml", out), 0) << out;
    // A successful save-links prints nothing.
    EXPECT_EQ(out, "");
    std::string links = ReadFile(FDir / "links.xml");
    EXPECT_EQ(links.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << links.substr(0, 100);
    // The built-in package carries an empty link table; nothing is built in this database yet.
    EXPECT_NE(links.find("<СВЯЗЬ_ЗЕМИС/>"), std::string::npos) << links;

    // A new maintenance password: the shipped one no longer opens the command, the new one does, and
    // the build password is unchanged.
    { std::ofstream(FDir / "new") << "Секрет 42\n"; }
    // set-password reads the new text from the file and needs no database.
    EXPECT_EQ(Plankat("", "set-password maintenance --password-file new", out), 0) << out;
    EXPECT_EQ(out, "Пароль администратора модуля изменен\n");
    // The registry holds only the digest; the plain text never appears in it.
    EXPECT_EQ(ReadFile(FDir / "registry.xml").find("Секрет"), std::string::npos);
    EXPECT_EQ(Plankat("PLANKAT_PASSWORD=plankat-maintenance", "save-links --db d.zdb --out l2.xml", out), 1) << out;
    EXPECT_FALSE(Exists("l2.xml"));
    // The quotes keep the space inside the value when the shell splits anEnv.
    EXPECT_EQ(Plankat("'PLANKAT_PASSWORD=Секрет 42'", "save-links --db d.zdb --out l2.xml", out), 0) << out;
    EXPECT_EQ(Plankat("", "save-links --db d.zdb --out l3.xml --password-file new", out), 0) << out;
    // The table saved with the file's password is byte for byte the one saved before the change.
    EXPECT_TRUE(ReadFile(FDir / "l3.xml") == links);

    // An empty new password and one that nobody types are refused; the stored one stays.
    { std::ofstream(FDir / "empty"); }
    EXPECT_EQ(Plankat("", "set-password maintenance --password-file empty", out), 1) << out;
    // With no file and no terminal the new password counts as cancelled.
    EXPECT_EQ(Plankat("", "set-password maintenance", out), 1) << out;
    // After both refusals the password set earlier still opens the command.
    EXPECT_EQ(Plankat("", "save-links --db d.zdb --out l4.xml --password-file new", out), 0) << out;
}

TEST_F(AdminCommands, BrokenStoredDigestIsNamed)
{
    {
        // A registry written by hand whose build digest holds the plain password instead of a
        // digest.
        std::ofstream(FDir / "registry.xml")
            << "<registry><key name=\"HKEY_LOCAL_MACHINE\"><key name=\"Software\"><key name=\"Kelvo\"><key name=\"GIS\">"
               "<key name=\"Plankat\"><value name=\"BuildPasswordDigest\">plankat-build</value></key></key></key></key>"
               "</key></registry>";
    }
    const std::string before = DbBytes();
    std::string out;
    EXPECT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", "build --db d.zdb", out), 1) << out;
    EXPECT_NE(out.find("\"BuildPasswordDigest\""), std::string::npos) << out;
    // The message names the value and says a SHA-256 digest is expected; the database is left as
    // it was.
    EXPECT_NE(out.find("SHA-256"), std::string::npos) << out;
    EXPECT_TRUE(DbBytes() == before);
}

TEST_F(AdminCommands, TerminalAsksWithoutEcho)
{
    // The tool on a terminal of its own; the password typed after the prompt.
    const std::string db = (FDir / "d.zdb").string(), out = (FDir / "links.xml").string();
    const std::string program = BuildDir() + "/bin/plankat", registry = (FDir / "registry.xml").string();
    int master = -1;
    // forkpty gives the child a terminal of its own, unlike Run, and returns the parent's end in
    // master.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    // The child sets the same environment as Run; execl returns only on failure, and _exit leaves
    // without running the test program's exit handlers in the child.
    if (pid == 0) {
        unsetenv("PLANKAT_PASSWORD");
        unsetenv("ZEMIS_USER");
        setenv("ZEMIS_REGISTRY", registry.c_str(), 1);
        execl(program.c_str(), "plankat", "save-links", "--db", db.c_str(), "--out", out.c_str(), nullptr);
        _exit(127);
    }
    std::string screen;
    bool typed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // poll waits at most 100 ms, so the loop notices the deadline and checks for the prompt
    // between reads.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[512];
            ssize_t n = read(master, buf, sizeof buf);
            // Once the tool has ended, reading the terminal's master end gives 0 or an error;
            // either stops the loop.
            if (n <= 0)
                break; // the tool has ended
            screen.append(buf, size_t(n));
        }
        if (!typed && screen.find("Пароль: ") != std::string::npos) {
            // 20 is the length of the password with its newline, written once after the prompt is
            // seen.
            ASSERT_EQ(write(master, "plankat-maintenance\n", 20), 20);
            typed = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(typed) << screen;
    EXPECT_NE(screen.find("Сохранение таблицы связей Земис-Классификатор"), std::string::npos) << screen;
    // The typed password not showing on the screen means the terminal did not echo it.
    EXPECT_EQ(screen.find("plankat-maintenance"), std::string::npos) << screen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_TRUE(Exists("links.xml"));
}

// Maps, reference books and styles as `zemis db info` lists them.
struct TInfoCounts {
    size_t Maps, RefBooks, Styles;
};
TInfoCounts Counts(const std::string& anInfo)
{
    // The leading spaces match the indentation of each kind in the info listing, so styles, nested
    // deeper, are not counted as maps or reference books.
    return {Count(anInfo, "  Карта \""), Count(anInfo, "  Справочник \""), Count(anInfo, "      Стиль \"")};
}

TEST_F(AdminCommands, BuildUpdateImagesAndRemove)
{
    std::string out;
    // links.xml does not exist yet; build accepts that and writes the table there.
    ASSERT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", "build --db d.zdb --links links.xml", out), 0) << out;
    EXPECT_EQ(out, std::string(cBuilt) + "\n");
    TInfoCounts built = Counts(Info());
    // The numbers come from the built-in package.
    EXPECT_EQ(built.Maps, 18u);
    EXPECT_EQ(built.RefBooks, 156u);
    EXPECT_GT(built.Styles, 400u);
    const std::string links = ReadFile(FDir / "links.xml");
    EXPECT_GT(Count(links, "<MetaObjectLink "), 1000u);

    // With the link table of the first build, later builds update it and add nothing. (Once bound, a
    // class's own link is its last style, so the second table also lists each class's own style; from
    // then on the table stays the same.)
    const std::string info = Info();
    ASSERT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", "build --db d.zdb --links links.xml", out), 0) << out;
    // Rebuilding with the saved table changes nothing the info listing shows.
    EXPECT_TRUE(Info() == info);
    const std::string second = ReadFile(FDir / "links.xml");
    EXPECT_GT(Count(second, "<MetaObjectLink "), Count(links, "<MetaObjectLink "));
    ASSERT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", "build --db d.zdb --links links.xml", out), 0) << out;
    EXPECT_TRUE(Info() == info);
    EXPECT_TRUE(ReadFile(FDir / "links.xml") == second);
    // save-links writes the table it was given, bound to this database.
    ASSERT_EQ(Plankat("PLANKAT_PASSWORD=plankat-maintenance", "save-links --db d.zdb --links links.xml --out l2.xml", out),
              0)
        << out;
    // The table save-links writes equals the one the last build left.
    EXPECT_TRUE(ReadFile(FDir / "l2.xml") == second);

    ASSERT_EQ(Plankat("PLANKAT_PASSWORD=plankat-maintenance", "load-images --db d.zdb --links links.xml", out), 0)
        << out;
    EXPECT_EQ(out, "Загружены изображения для символьных методов\n");
    // After loading images the listing shows display methods with one entry.
    EXPECT_GT(Count(Info(), "методов отображения 1"), 0u);

    // A link table that is not there is an error for every command but build.
    EXPECT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", "remove --db d.zdb --links none.xml", out), 1) << out;
    // The failed remove left every map in place.
    EXPECT_EQ(Counts(Info()).Maps, 18u);

    ASSERT_EQ(Plankat("PLANKAT_PASSWORD=plankat-build", "remove --db d.zdb", out), 0) << out;
    EXPECT_EQ(out, std::string(cRemoved) + "\n");
    TInfoCounts removed = Counts(Info());
    // remove takes away all maps and reference books the build added.
    EXPECT_EQ(removed.Maps, 0u);
    EXPECT_EQ(removed.RefBooks, 0u);
}

// The add-on's commands through the host: a copy of the library in the test folder, so that the
// files it writes beside itself land there.
class AddonCommands : public AdminCommands {
protected:
    void SetUp() override
    {
        // The fixture's database is made first, then a copy of the library is registered with the
        // host from the test folder.
        AdminCommands::SetUp();
        std::filesystem::create_directories(FDir / "lib");
        std::filesystem::copy_file(BuildDir() + "/lib/libplankat.so", FDir / "lib/libplankat.so");
        std::string out;
        ASSERT_EQ(Run("", "zemis", "addon register lib/libplankat.so", out), 0) << out;
    }
    int AddonRun(const std::string& anEnv, const std::string& anArgs, std::string& anOutput)
    {
        // Each --macro runs one macro of the add-on on the fixture's database.
        return Run(anEnv, "zemis", "addon run --db d.zdb " + anArgs, anOutput);
    }
};

TEST_F(AddonCommands, RefusedMacrosChangeNothing)
{
    { std::ofstream(FDir / "empty"); }
    const std::string before = DbBytes();
    // The host prints this line for each refused macro; every case runs two macros, so two are
    // expected.
    const std::string refusal = std::string("  error [Планкат]: ") + cRefused + "\n";
    struct Case {
        const char* Env;
        const char* Args;
    } cases[] = {
        {"PLANKAT_PASSWORD=wrong", "--macro 3 --macro 4"},
        {"ZEMIS_USER=someone-else PLANKAT_PASSWORD=plankat-build", "--macro 3 --macro 4"},
        {"PLANKAT_PASSWORD=plankat-build", "--macro 3 --macro 4 --password-file empty"},
        {"", "--macro 3 --macro 4"},
        {"ZEMIS_USER=someone-else PLANKAT_PASSWORD=plankat-maintenance", "--macro 5 --macro 6"},
        {"PLANKAT_PASSWORD=plankat-build", "--macro 5 --macro 6"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(AddonRun(c.Env, c.Args, out), 1) << c.Env << " " << c.Args << "\n" << out;
        EXPECT_EQ(Count(out, refusal), 2u) << c.Env << " " << c.Args << "\n" << out;
        // No message line means no macro got as far as reporting a result.
        EXPECT_EQ(out.find("  message: "), std::string::npos) << out;
        EXPECT_TRUE(DbBytes() == before) << c.Env << " " << c.Args;
        // Macro 5 writes this file beside the library, so its absence shows nothing was saved.
        EXPECT_FALSE(Exists("lib/СВЯЗЬ_ЗЕМИС_10.xml"));
    }
    // A password file that cannot be read stops the run before any add-on is loaded.
    std::string out;
    EXPECT_EQ(AddonRun("", "--macro 3 --password-file none", out), 1) << out;
    // No add-on line appears in the output when the password file is missing.
    EXPECT_EQ(out.find("add-on "), std::string::npos) << out;
}

TEST_F(AddonCommands, SaveLinksWritesBesideTheLibrary)
{
    std::string out;
    EXPECT_EQ(AddonRun("PLANKAT_PASSWORD=plankat-maintenance", "--macro 5", out), 0) << out;
    EXPECT_NE(out.find("  ExecuteMacro 5: ok\n"), std::string::npos) << out;
    EXPECT_NE(ReadFile(FDir / "lib/СВЯЗЬ_ЗЕМИС_10.xml").find("<СВЯЗЬ_ЗЕМИС"), std::string::npos);
}

TEST_F(AddonCommands, BuildAndRemoveWithThePasswordFromTheEnvironment)
{
    std::string out;
    ASSERT_EQ(AddonRun("PLANKAT_PASSWORD=plankat-build", "--macro 3", out), 0) << out;
    // The build's message comes immediately before the macro's ok line.
    EXPECT_NE(out.find(std::string("  message: ") + cBuilt + "\n  ExecuteMacro 3: ok\n"), std::string::npos) << out;
    EXPECT_EQ(Counts(Info()).Maps, 18u);
    ASSERT_EQ(AddonRun("PLANKAT_PASSWORD=plankat-build", "--macro 4", out), 0) << out;
    // Macro 4 removes what macro 3 built, leaving no maps.
    EXPECT_NE(out.find(std::string("  message: ") + cRemoved + "\n"), std::string::npos) << out;
    EXPECT_EQ(Counts(Info()).Maps, 0u);
}
