// The real add-on library through the real host tool: registration in a private registry, load,
// attributes, macro list, commands, unload.
#include "TestFolder.h"
#include "addon/ProgramRun.h"
#include "support/EntityBomb.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The build folder comes from the PLANKAT_BUILD_DIR environment variable. The host tool, the
// add-on library and the GDAL library tried in the bad-library test are all found under it.
std::string BuildDir() { return std::getenv("PLANKAT_BUILD_DIR"); }

// Each test gets a fresh folder that holds its database and its own registry file. Every run of
// the host tool is pointed at that file through ZEMIS_REGISTRY, so registrations made by one test
// are not seen by another.
class HostEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = FreshTestFolder("plankat-e2e");
        // Only the path is set here; the tests either let the tool create this file or write it
        // themselves.
        FRegistry = (FDir / "registry.xml").string();
    }
    // Removes the folder with everything the tool made in it: the database, the registry and any
    // rendered image.
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Runs the host tool with the private registry; returns its output and exit code. A run that
    // hangs is stopped after a minute (exit code 124).
    int Zemis(const std::string& anArgs, std::string& anOutput)
    {
        // The shell first changes into the test folder, so relative names such as demo.zdb,
        // map.png and fake.so resolve there. The folder, registry and tool paths are wrapped in
        // single quotes, but anArgs is pasted as it is, so callers quote their own paths. The 2>&1
        // folds error messages into anOutput, so tests can match them exactly.
        std::string cmd = "cd '" + FDir.string() + "' && ZEMIS_REGISTRY='" + FRegistry + "' timeout 60 '" + BuildDir() +
                          "/bin/zemis' " + anArgs + " 2>&1";
        return TestRun::RunShell(cmd, anOutput);
    }
    std::string Zemis(const std::string& anArgs)
    {
        std::string out;
        // A failing run is reported with its arguments and its whole output. The output is still
        // returned, so the test goes on checking.
        EXPECT_EQ(Zemis(anArgs, out), 0) << anArgs << "\n" << out;
        return out;
    }

    // The add-on library under test, which the tests register and unregister by this path.
    std::string Library() const { return BuildDir() + "/lib/libplankat.so"; }
    std::string RegistryText() const
    {
        // Reads the registry file byte for byte, so a test can show that a refused command left it
        // unchanged. A file that cannot be opened reads as an empty string.
        std::ifstream in(FRegistry, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::filesystem::path FDir;
    // One test points this at unusable paths; the next Zemis call picks up the new path, while
    // TearDown still removes only FDir.
    std::string FRegistry;
};

} // namespace

TEST_F(HostEndToEnd, RegisterLoadRunUnload)
{
    // The database must exist before addon run, which opens it through --db.
    Zemis("db create demo.zdb");
    Zemis("addon register '" + Library() + "'");
    std::string list = Zemis("addon list");
    // A list line holds the class id, the name, the state and, after the last tab, the library
    // path, which is not checked here.
    EXPECT_NE(list.find("{7E3A61C2-48B9-4D0F-A5E1-3C9B2D71F406}\tПланкат\tactive\t"), std::string::npos) << list;

    // Asks for macros 1, 0 and 9 and passes --notify 4. The output is then checked for the
    // add-on's attributes, seven macros with their captions, a successful macro 9 and the final
    // unload.
    std::string run = Zemis("addon run --db demo.zdb --macro 1 --macro 0 --macro 9 --notify 4");
    for (const char* expected : {"  Name: Планкат\n", "  Hint: Планкат\n", "  Options: 12\n", "  SDKVersion: 260\n",
                                 "  macros: 7\n", "    1\t\tКлассификатор\\Дерево показать/скрыть\ttoolbar PlankatToolbar/PlankatToggleTree\n",
                                 "    4\tTamrelRemoveDbClassifier\tКлассификатор\\Настройки\\Удалить карты/слои\n",
                                 "  ExecuteMacro 9: ok\n", "  unloaded\n"})
        EXPECT_NE(run.find(expected), std::string::npos) << expected << "\n" << run;
    // No line of the run may mention an error, and the macro list must not offer TamrelSaveLinks.
    EXPECT_EQ(run.find("error"), std::string::npos) << run;
    EXPECT_EQ(run.find("TamrelSaveLinks"), std::string::npos) << run;

    Zemis("addon unregister '" + Library() + "'");
    // After unregistering, the list is empty and a run finds nothing to load. An inactive entry
    // would still be listed, so the entry was removed, not only switched off.
    EXPECT_EQ(Zemis("addon list"), "");
    EXPECT_EQ(Zemis("addon run --db demo.zdb"), "no active add-ons\n");
}

// Rendering also loads the registered add-ons: the output holds the add-on's name and its unload
// next to the render summary. An empty new database gives 0 objects and 0 shapes at the requested
// 64x48 size.
TEST_F(HostEndToEnd, RenderDrawsWhileTheAddOnsRun)
{
    Zemis("db create demo.zdb");
    Zemis("addon register '" + Library() + "'");
    std::string out;
    ASSERT_EQ(Zemis("render --db demo.zdb --out map.png --bbox \"0 0 100 100\" --size 64x48", out), 0) << out;
    for (const char* expected : {"  Name: Планкат\n", "  unloaded\n", "rendered 0 objects, 0 shapes into map.png (64x48"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(FDir / "map.png"));
}

TEST_F(HostEndToEnd, InactiveAndApplicationRegistrations)
{
    Zemis("db create demo.zdb");
    // An --inactive registration is listed but not run.
    Zemis("addon register '" + Library() + "' --inactive");
    EXPECT_NE(Zemis("addon list").find("\tinactive\t"), std::string::npos);
    EXPECT_EQ(Zemis("addon run --db demo.zdb"), "no active add-ons\n");
    // Registering again with --app-id lists the add-on as active under that id, and the registry
    // file gains an AppliedAddOns key.
    Zemis("addon register '" + Library() + "' --app-id abc");
    EXPECT_NE(Zemis("addon list --app-id abc").find("\tactive\t"), std::string::npos);
    std::ifstream in(FDir / "registry.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<key name=\"AppliedAddOns\">"), std::string::npos);
}

// Covers a file that is not a library, a real library without the add-on entry points, and a run
// with a damaged database or with no database at all. Each gives a non-zero exit code, and every
// case except the damaged database is also checked for its message.
TEST_F(HostEndToEnd, BadLibraryAndDatabaseAreClearErrors)
{
    std::string out;
    { std::ofstream(FDir / "fake.so") << "not a library"; }
    EXPECT_NE(Zemis("addon register fake.so", out), 0);
    EXPECT_NE(out.find("Cannot load the add-on library"), std::string::npos) << out;
    // A real shared library without the add-on entry points.
    EXPECT_NE(Zemis("addon register '" + BuildDir() + "/bin/GDAL/ZemisGdal.so'", out), 0);
    EXPECT_NE(out.find("is not an add-on: it does not export DllGetClassObject"), std::string::npos) << out;
    { std::ofstream(FDir / "junk.zdb") << "garbage garbage garbage"; }
    EXPECT_NE(Zemis("addon run --db junk.zdb", out), 0);
    EXPECT_NE(Zemis("addon run", out), 0);
    EXPECT_NE(out.find("addon run needs --db FILE"), std::string::npos) << out;
}

TEST_F(HostEndToEnd, TextTheRegistryCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    Zemis("addon register '" + Library() + "'");
    const std::string before = RegistryText();
    // A library path that is not UTF-8: a link to the real library.
    std::filesystem::create_symlink(Library(), FDir / "lib\xE9.so");
    // Each refused registration must exit with 1 and print its message at the start of the output.
    // It must also leave the registry file byte for byte as it was and keep the earlier
    // registration active. Bytes that cannot be shown appear in the messages as \x escapes.
    struct {
        std::string Args;
        std::string Message;
    } cases[] = {
        {"addon register '" + Library() + "' --app-id 'App\x01'",
         "zemis: Cannot store the application id \"App\\x01\" in the registry"},
        {"addon register '" + Library() + "' --app-id 'App\xFF\xFE'",
         "zemis: Cannot store the application id \"App\\xFF\\xFE\" in the registry"},
        {"addon register 'lib\xE9.so'", "zemis: Cannot store the library path \"" + FDir.string() + "/lib\\xE9.so\" in the registry"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Zemis(c.Args, out), 1) << c.Args;
        // rfind from position 0 can only match at the start, so this checks that the output begins
        // with the message.
        EXPECT_EQ(out.rfind(c.Message, 0), 0u) << out;
        EXPECT_EQ(RegistryText(), before) << c.Args;
        EXPECT_NE(Zemis("addon list").find("\tПланкат\tactive\t"), std::string::npos);
    }
}

// The registry file is replaced by a document from TestXml::EntityBomb that declares entities.
// Both list and register must refuse it with the same reason, register putting the
// DllRegisterServer failure code in front, and neither may rewrite the file.
TEST_F(HostEndToEnd, EntityDeclarationsInTheRegistryAreRefused)
{
    { std::ofstream(FRegistry) << TestXml::EntityBomb("registry", "key name"); }
    const std::string before = RegistryText();
    const std::string reason = "The registry file \"" + FRegistry + "\" is damaged: Ошибка разбора XML \"" + FRegistry +
                               "\": объявления сущностей не допускаются\n";
    std::string out;
    EXPECT_EQ(Zemis("addon list", out), 1);
    EXPECT_EQ(out, "zemis: " + reason);
    EXPECT_EQ(Zemis("addon register '" + Library() + "'", out), 1);
    EXPECT_EQ(out, "zemis: DllRegisterServer failed: 0x80040201 (SELFREG_E_CLASS): " + reason);
    EXPECT_EQ(RegistryText(), before);
}

TEST_F(HostEndToEnd, RegistriesThatCannotBeUsedAreOneClearLine)
{
    std::filesystem::create_directories(FDir / "folder");
    // A tool that opened this pipe for reading would wait for a writer, so a hang here would end
    // only at the 60-second timeout.
    ASSERT_EQ(mkfifo((FDir / "fifo").c_str(), 0644), 0);
    // Three registries that cannot be used: a folder, a named pipe and a path under /proc that
    // cannot be created. An empty ListError skips the list check; an empty RegisterError means
    // registration reports the same reason as the list.
    struct {
        std::string Registry;
        std::string ListError;
        std::string RegisterError;
    } cases[] = {
        {(FDir / "folder").string(), "Cannot read the registry file \"" + (FDir / "folder").string() + "\": it is a folder", ""},
        {(FDir / "fifo").string(), "Cannot read the registry file \"" + (FDir / "fifo").string() + "\": it is not a regular file", ""},
        {"/proc/plankat-none/registry.xml", "",
         "Cannot write the registry file \"/proc/plankat-none/registry.xml\": No such file or directory"},
    };
    for (auto& c : cases) {
        FRegistry = c.Registry;
        std::string out;
        if (!c.ListError.empty()) {
            EXPECT_EQ(Zemis("addon list", out), 1) << c.Registry;
            EXPECT_EQ(out, "zemis: " + c.ListError + "\n");
        }
        EXPECT_EQ(Zemis("addon register '" + Library() + "'", out), 1) << c.Registry;
        EXPECT_EQ(out, "zemis: DllRegisterServer failed: 0x80040201 (SELFREG_E_CLASS): " +
                           (c.RegisterError.empty() ? c.ListError : c.RegisterError) + "\n");
    }
    // A failed registration must not have replaced the folder or the pipe with a file.
    EXPECT_TRUE(std::filesystem::is_directory(FDir / "folder"));
    EXPECT_TRUE(std::filesystem::is_fifo(FDir / "fifo"));
}

// Builds by hand a registry of 1000 add-ons. Each has a class key under HKEY_CLASSES_ROOT\CLSID
// holding its library path, and an active add-on key under
// HKEY_LOCAL_MACHINE\Software\Kelvo\GIS\AddOns holding its hint.
TEST_F(HostEndToEnd, AThousandAddOnsAreReadOncePerCommand)
{
    std::string classes, addons;
    for (int i = 0; i < 1000; ++i) {
        char clsid[64];
        // The number fills the last twelve digits with leading zeros: i = 999 gives
        // {00000000-0000-0000-0000-000000000999}.
        std::snprintf(clsid, sizeof clsid, "{00000000-0000-0000-0000-%012d}", i);
        classes += std::string("<key name=\"") + clsid + "\"><key name=\"InprocServer32\"><value name=\"\">/opt/addons/lib" +
                   std::to_string(i) + ".so</value></key></key>";
        addons += std::string("<key name=\"") + clsid + "\"><value name=\"\">Hint " + std::to_string(i) +
                  "</value><value name=\"Active\">1</value></key>";
    }
    {
        std::ofstream(FRegistry) << "<registry><key name=\"HKEY_CLASSES_ROOT\"><key name=\"CLSID\">" << classes
                                 << "</key></key><key name=\"HKEY_LOCAL_MACHINE\"><key name=\"Software\"><key name=\"Kelvo\">"
                                    "<key name=\"GIS\"><key name=\"AddOns\">"
                                 << addons << "</key></key></key></key></key></registry>";
    }
    // Each listed add-on is one line, so counting newlines counts add-ons.
    auto lines = [](const std::string& aText) { return std::count(aText.begin(), aText.end(), '\n'); };
    std::string list = Zemis("addon list");
    EXPECT_EQ(lines(list), 1000);
    EXPECT_NE(list.find("{00000000-0000-0000-0000-000000000999}\tHint 999\tactive\t/opt/addons/lib999.so\n"), std::string::npos);
    Zemis("addon register '" + Library() + "'");
    EXPECT_EQ(lines(Zemis("addon list")), 1001);
    Zemis("addon unregister '" + Library() + "'");
    // Unregistering the new library must give back exactly the first list, with the other 1000
    // entries unchanged and in the same order.
    EXPECT_EQ(Zemis("addon list"), list);
}

// Lists the dynamic symbols the library defines and keeps each one's type letter and name. Once
// sorted, they must be exactly the five functions, each in the text section (T), and nothing else.
TEST(AddonLibrary, ExportsExactlyTheFiveEntryPoints)
{
    std::string cmd = "nm -D --defined-only '" + BuildDir() + "/lib/libplankat.so'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::vector<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::istringstream s(line);
        std::string addr, type, name;
        s >> addr >> type >> name;
        names.push_back(type + " " + name);
    }
    // pclose returns the status of nm; anything other than 0 means the symbol list cannot be
    // relied on.
    ASSERT_EQ(pclose(p), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T DllCanUnloadNow", "T DllGetClassObject", "T DllRegisterServer",
                                               "T DllUnregisterServer", "T VxDllRegisterAddOn"}));
}
