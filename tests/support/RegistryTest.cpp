#include "plankat/support/Exceptions.h"
#include "plankat/support/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Plankat;

namespace {
std::string FreshFile(const char* aName)
{
    auto dir = std::filesystem::temp_directory_path() / ("plankat-registry-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / aName;
    std::filesystem::remove(p);
    return p.string();
}
} // namespace

TEST(Registry, KeysValuesSurviveAndIgnoreLatinCase)
{
    std::string file = FreshFile("a.xml");
    {
        TRegistry r(file);
        r.WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}", "", "Планкат");
        r.WriteString(TRegistryRoot::rrLocalMachine, "Software/Kelvo/GIS/AddOns/{X}", "Active", "1");
        r.WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{Y}", "Active", "0");
        r.WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}", "active", "0");
    }
    TRegistry r(file);
    std::string v;
    ASSERT_TRUE(r.ReadString(TRegistryRoot::rrLocalMachine, "\\SOFTWARE\\kelvo\\GIS\\AddOns\\{x}", "", v));
    EXPECT_EQ(v, "Планкат");
    ASSERT_TRUE(r.ReadString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}", "Active", v));
    EXPECT_EQ(v, "0");
    EXPECT_EQ(r.SubKeys(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns"),
              (std::vector<std::string>{"{X}", "{Y}"}));
    EXPECT_FALSE(r.KeyExists(TRegistryRoot::rrClassesRoot, "\\Software"));
    EXPECT_TRUE(r.DeleteKey(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}"));
    EXPECT_FALSE(r.DeleteKey(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}"));
    EXPECT_EQ(r.SubKeys(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns"), (std::vector<std::string>{"{Y}"}));
}

TEST(Registry, DamagedFileIsAClearErrorAndStaysUntouched)
{
    for (const char* content : {"not xml at all", "<other/>", "<registry><key name='a'>", ""}) {
        std::string file = FreshFile("bad.xml");
        { std::ofstream(file) << content; }
        TRegistry r(file);
        EXPECT_THROW(r.KeyExists(TRegistryRoot::rrLocalMachine, "\\a"), EInOutError) << content;
        EXPECT_THROW(r.WriteString(TRegistryRoot::rrLocalMachine, "\\a", "", "x"), EInOutError) << content;
        std::ifstream in(file);
        std::string after((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(after, content);
    }
}

TEST(Registry, JoinPutsExactlyOneBackslash)
{
    EXPECT_EQ(JoinRegistryPath("\\Software\\", "\\abc"), "\\Software\\abc");
    EXPECT_EQ(JoinRegistryPath("\\Software/", "abc"), "\\Software\\abc");
    EXPECT_EQ(JoinRegistryPath("\\Software", "/abc"), "\\Software\\abc");
}
