/*
 * Tests TRegistry, which keeps keys and named string values under roots in the XML file passed to
 * its constructor. Most tests write through one TRegistry and read through a new one, so what they
 * check has gone through the file. The checks cover "\\" and "/" as path separators and Latin case
 * folding in key and value names. They also cover EInOutError for damaged files, entity
 * declarations and text the file cannot hold, with the file's bytes unchanged each time. Modify is
 * checked to apply a batch of edits all or nothing, and Load to return keys that still answer
 * after the file is deleted.
 */
#include "support/EntityBomb.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Registry.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace Plankat;

namespace {
std::string FreshFile(const char* aName)
{
    // Each file lies in a test folder named after aName, so each test works in its own folder.
    return (FreshTestFolder(std::string("plankat-registry-") + aName) / aName).string();
}

std::string ReadAll(const std::string& aFile)
{
    // Read in binary so comparisons see the exact bytes, line endings included.
    std::ifstream in(aFile, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

const auto LM = TRegistryRoot::rrLocalMachine;
} // namespace

TEST(Registry, KeysValuesSurviveAndIgnoreLatinCase)
{
    std::string file = FreshFile("a.xml");
    {
        TRegistry r(file);
        // The first two writes name one key, once with backslashes and a leading separator and
        // once with "/" and none. An empty value name is the key's default value.
        r.WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}", "", "Планкат");
        r.WriteString(TRegistryRoot::rrLocalMachine, "Software/Kelvo/GIS/AddOns/{X}", "Active", "1");
        r.WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{Y}", "Active", "0");
        // "active" differs from "Active" only in Latin case, so it overwrites it: the read below
        // gives "0".
        r.WriteString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}", "active", "0");
    }
    TRegistry r(file);
    std::string v;
    // Key names fold Latin case too, including the "x" inside "{x}".
    ASSERT_TRUE(r.ReadString(TRegistryRoot::rrLocalMachine, "\\SOFTWARE\\kelvo\\GIS\\AddOns\\{x}", "", v));
    EXPECT_EQ(v, "Планкат");
    ASSERT_TRUE(r.ReadString(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}", "Active", v));
    EXPECT_EQ(v, "0");
    // Subkeys come back with the case they were written with.
    EXPECT_EQ(r.SubKeys(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns"),
              (std::vector<std::string>{"{X}", "{Y}"}));
    // Each root is separate: a key under rrLocalMachine does not exist under rrClassesRoot.
    EXPECT_FALSE(r.KeyExists(TRegistryRoot::rrClassesRoot, "\\Software"));
    EXPECT_TRUE(r.DeleteKey(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}"));
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(r.DeleteKey(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns\\{X}"));
    EXPECT_EQ(r.SubKeys(TRegistryRoot::rrLocalMachine, "\\Software\\Kelvo\\GIS\\AddOns"), (std::vector<std::string>{"{Y}"}));
}

TEST(Registry, DamagedFileIsAClearErrorAndStaysUntouched)
{
    // The four contents are not XML, a wrong root element, an unclosed element and an empty file.
    // Both a read and a write must throw, and neither may rewrite the file.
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
    // A trailing separator on the left and a leading one on the right, in either slash form, merge
    // into one backslash.
    EXPECT_EQ(JoinRegistryPath("\\Software\\", "\\abc"), "\\Software\\abc");
    EXPECT_EQ(JoinRegistryPath("\\Software/", "abc"), "\\Software\\abc");
    EXPECT_EQ(JoinRegistryPath("\\Software", "/abc"), "\\Software\\abc");
}

TEST(Registry, TextTheFileCannotHoldIsRefusedAndTheFileStaysReadable)
{
    std::string file = FreshFile("refused.xml");
    // A value written first as a baseline: every refused write below must leave the file byte for
    // byte as it is now, with "kept" still readable.
    TRegistry(file).WriteString(LM, "\\Software\\A", "", "kept");
    const std::string before = ReadAll(file);
    struct {
        const char* Name;
        std::string Path, ValueName, Value;
        const char* Shown;
    } cases[] = {
        {"control character in a key", "\\Software\\App\x01", "", "v", "the key name \"App\\x01\""},
        {"key not UTF-8", "\\Software\\App\xFF\xFE", "", "v", "the key name \"App\\xFF\\xFE\""},
        {"value name", "\\Software\\A", "n\x0B", "v", "the value name \"n\\x0B\""},
        {"value with an escape sequence", "\\Software\\A", "", "\x1B[31mred", "the value \"\\x1B[31mred\""},
        {"value not UTF-8", "\\Software\\A", "", "/opt/\xE9t\xE9.so", "the value \"/opt/\\xE9t\\xE9.so\""},
        {"value with NUL", "\\Software\\A", "", std::string("a\0b", 3), "the value \"a\\x00b\""},
    };
    for (const auto& c : cases) {
        TRegistry r(file);
        try {
            r.WriteString(LM, c.Path, c.ValueName, c.Value);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Shown), std::string::npos) << c.Name << ": " << e.what();
        }
        EXPECT_EQ(ReadAll(file), before) << c.Name;
    }
    std::string v;
    ASSERT_TRUE(TRegistry(file).ReadString(LM, "\\Software\\A", "", v));
    EXPECT_EQ(v, "kept");
}

TEST(Registry, AnyXmlTextSurvivesTheFile)
{
    std::string file = FreshFile("text.xml");
    const std::vector<std::pair<std::string, std::string>> values = {
        {"tabs and breaks", "a\tb\nc\r\n"}, {"markup", "&amp; <x/> ]]> \"'"}, {"blank", "  "},
        {"empty", ""}, {" spaced name ", " spaced value "}, {"Имя", "Значение"}};
    // A new TRegistry for each write, so every value passes through the file before the next
    // write.
    for (auto& [name, value] : values)
        TRegistry(file).WriteString(LM, "\\Software\\Key & <more>", name, value);
    TRegistry r(file);
    EXPECT_EQ(r.SubKeys(LM, "\\Software"), std::vector<std::string>{"Key & <more>"});
    for (auto& [name, value] : values) {
        // Preset so that reading an empty value is told apart from not reading at all.
        std::string v = "<unset>";
        EXPECT_TRUE(r.ReadString(LM, "\\Software\\Key & <more>", name, v)) << name;
        EXPECT_EQ(v, value) << name;
    }
}

TEST(Registry, EntityDeclarationsAreRefusedAndTheFileStaysUntouched)
{
    // A one-line entity declaration and the large entity bomb are both refused, with the
    // entity-declaration message, before anything is written.
    for (const std::string& content : {std::string("<!DOCTYPE registry [<!ENTITY e \"x\">]><registry/>"),
                                      TestXml::EntityBomb("registry", "key name")}) {
        std::string file = FreshFile("entity.xml");
        { std::ofstream(file) << content; }
        TRegistry r(file);
        // Both a read and a write are tried on each file.
        for (auto call : {std::function<void()>([&] { r.KeyExists(LM, "\\a"); }),
                          std::function<void()>([&] { r.WriteString(LM, "\\a", "", "x"); })}) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const EInOutError& e) {
                EXPECT_NE(std::string(e.what()).find("объявления сущностей не допускаются"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(ReadAll(file), content);
    }
}

TEST(Registry, AFailedEditWritesNothing)
{
    std::string file = FreshFile("edit.xml");
    TRegistry r(file);
    r.WriteString(LM, "\\a", "", "1");
    const std::string before = ReadAll(file);
    // The third edit writes a control character and throws. The overwrite and the delete of "\\a"
    // made before it must not reach the file either.
    EXPECT_THROW(r.Modify([](TRegistryKeys& k) {
        k.WriteString(LM, "\\a", "", "2");
        k.DeleteKey(LM, "\\a");
        k.WriteString(LM, "\\b", "", "\x01");
    }),
                 EInOutError);
    EXPECT_EQ(ReadAll(file), before);

    // One load answers every lookup of a command.
    r.Modify([](TRegistryKeys& k) {
        for (int i = 0; i < 3; ++i)
            k.WriteString(LM, "\\b\\" + std::to_string(i), "", std::to_string(i));
    });
    // Load reads the file once. After the file is deleted, the returned keys still answer lookups,
    // with Latin case folded ("\\B").
    TRegistryKeys keys = r.Load();
    std::filesystem::remove(file);
    EXPECT_EQ(keys.SubKeys(LM, "\\B"), (std::vector<std::string>{"0", "1", "2"}));
    std::string v;
    EXPECT_TRUE(keys.ReadString(LM, "\\b\\2", "", v));
    EXPECT_EQ(v, "2");
}
