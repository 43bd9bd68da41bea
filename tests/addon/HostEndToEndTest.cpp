// The real add-on library through the real host tool: registration in a private registry, load,
// attributes, macro list, commands, unload.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string BuildDir() { return std::getenv("PLANKAT_BUILD_DIR"); }

class HostEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = std::filesystem::temp_directory_path() /
               ("plankat-e2e-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Runs the host tool with the private registry; returns its output and exit code.
    int Zemis(const std::string& anArgs, std::string& anOutput)
    {
        std::string cmd = "cd '" + FDir.string() + "' && ZEMIS_REGISTRY='" + (FDir / "registry.xml").string() + "' '" +
                          BuildDir() + "/bin/zemis' " + anArgs + " 2>&1";
        anOutput.clear();
        FILE* p = popen(cmd.c_str(), "r");
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            anOutput.append(buf.data(), n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Zemis(const std::string& anArgs)
    {
        std::string out;
        EXPECT_EQ(Zemis(anArgs, out), 0) << anArgs << "\n" << out;
        return out;
    }

    std::string Library() const { return BuildDir() + "/lib/libplankat.so"; }
    std::filesystem::path FDir;
};

} // namespace

TEST_F(HostEndToEnd, RegisterLoadRunUnload)
{
    Zemis("db create demo.zdb");
    Zemis("addon register '" + Library() + "'");
    std::string list = Zemis("addon list");
    EXPECT_NE(list.find("{7E3A61C2-48B9-4D0F-A5E1-3C9B2D71F406}\tПланкат\tactive\t"), std::string::npos) << list;

    std::string run = Zemis("addon run --db demo.zdb --macro 1 --macro 0 --macro 9 --notify 4");
    for (const char* expected : {"  Name: Планкат\n", "  Hint: Планкат\n", "  Options: 12\n", "  SDKVersion: 260\n",
                                 "  macros: 7\n", "    1\t\tКлассификатор\\Дерево показать/скрыть\ttoolbar PlankatToolbar/PlankatToggleTree\n",
                                 "    4\tTamrelRemoveDbClassifier\tКлассификатор\\Настройки\\Удалить карты/слои\n",
                                 "  ExecuteMacro 9: ok\n", "  unloaded\n"})
        EXPECT_NE(run.find(expected), std::string::npos) << expected << "\n" << run;
    EXPECT_EQ(run.find("error"), std::string::npos) << run;
    EXPECT_EQ(run.find("TamrelSaveLinks"), std::string::npos) << run;

    Zemis("addon unregister '" + Library() + "'");
    EXPECT_EQ(Zemis("addon list"), "");
    EXPECT_EQ(Zemis("addon run --db demo.zdb"), "no active add-ons\n");
}

TEST_F(HostEndToEnd, InactiveAndApplicationRegistrations)
{
    Zemis("db create demo.zdb");
    Zemis("addon register '" + Library() + "' --inactive");
    EXPECT_NE(Zemis("addon list").find("\tinactive\t"), std::string::npos);
    EXPECT_EQ(Zemis("addon run --db demo.zdb"), "no active add-ons\n");
    Zemis("addon register '" + Library() + "' --app-id abc");
    EXPECT_NE(Zemis("addon list --app-id abc").find("\tactive\t"), std::string::npos);
    std::ifstream in(FDir / "registry.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<key name=\"AppliedAddOns\">"), std::string::npos);
}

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
    ASSERT_EQ(pclose(p), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T DllCanUnloadNow", "T DllGetClassObject", "T DllRegisterServer",
                                               "T DllUnregisterServer", "T VxDllRegisterAddOn"}));
}
