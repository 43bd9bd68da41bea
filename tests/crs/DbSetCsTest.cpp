// "zemis db set-cs" writes the configuration the module reads at start-up.
#include "TestHelpers.h"

#include "plankat/crs/GisDatabaseConfiguration.h"
#include "zemis/cli/DbSetCsCommand.h"
#include "zemis/app/ZemisHost.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Plankat;

namespace {

// Each test gets a fresh folder holding a newly created database, which is removed again
// afterwards; Stored and Store reopen the database on every call, so each read sees what the
// command before it committed.
struct SetCs : ::testing::Test {
    void SetUp() override
    {
        Folder = FreshTestFolder("crs-setcs");
        Path = (Folder / "db.zdb").string();
        Zemis::TZemisHost::Create(Path);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    const std::string* Stored()
    {
        auto host = Zemis::TZemisHost::Open(Path);
        // Found records whether the property exists; the returned pointer points at the Bytes
        // member, so it is only valid until the next call to Stored.
        Found = host->GetDatabaseProperty(Plankat::cDatabaseConfigurationProperty, Bytes);
        return Found ? &Bytes : nullptr;
    }
    void Store(const std::string& aBytes)
    {
        Zemis::TZemisHost::Open(Path)->SetDatabaseProperty(Plankat::cDatabaseConfigurationProperty, aBytes);
    }
    // The message of the refusal, "" when the command stored the system.
    std::string SetCsError(std::vector<std::string> anArgs)
    {
        // The database path goes first, as RunDbSetCs expects; stdout is captured and then dropped
        // so the command's report stays out of the test output.
        anArgs.insert(anArgs.begin(), Path);
        ::testing::internal::CaptureStdout();
        // A refusal arrives as an exception whose text ErrorText returns; when nothing is thrown,
        // the command must also return 0.
        std::string error = ErrorText([&] { EXPECT_EQ(Zemis::RunDbSetCs(anArgs), 0); });
        ::testing::internal::GetCapturedStdout();
        return error;
    }
    std::filesystem::path Folder;
    std::string Path, Bytes;
    bool Found = false;
};

} // namespace

TEST_F(SetCs, TheModuleReadsWhatTheHostWrote)
{
    // Before any command the property is absent, so the null pointer yields the local-system
    // fallback.
    EXPECT_EQ(DatabaseCoordinateReferenceFromBytes(Stored()).Caption, "<Локальная система координат>");
    // --bbox accepts a decimal comma, so the first coordinate reads back as 7300000.5.
    ASSERT_EQ(Zemis::RunDbSetCs({Path, "--caption", "МСК-50 \"зона 1\"", "--format", "EPSG", "--params", "28407",
                                 "--bbox", "7300000,5 4000000 7700000 8000000", "--switch-xy"}), 0);
    TCoordinateReferenceDef def = DatabaseCoordinateReferenceFromBytes(Stored());
    EXPECT_EQ(def.Caption, "МСК-50 \"зона 1\"");
    EXPECT_EQ(def.Format, "EPSG");
    EXPECT_EQ(def.Parameters, "28407");
    EXPECT_TRUE(def.SwitchXY);
    ASSERT_TRUE(def.FBoundingBoxValid);
    EXPECT_EQ(def.FBoundingBox.P1.X, 7300000.5);

    auto host = Zemis::TZemisHost::Open(Path);
    // The description has four lines: caption, parameters, area and the axis-swap flag.
    auto lines = Zemis::DescribeDatabaseCoordinateSystem(*host);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Параметры: EPSG:28407");
    EXPECT_EQ(lines[3], "Координаты X и Y поменяны местами: Да");
}

TEST_F(SetCs, ReplacesOnlyTheReference)
{
    {
        // The host opened here goes out of scope before the command runs.
        auto host = Zemis::TZemisHost::Open(Path);
        host->SetDatabaseProperty(Plankat::cDatabaseConfigurationProperty,
                                  "<Configuration><GeneralizationParameters>keep</GeneralizationParameters>"
                                  "<DatabaseCoordinateReference caption=\"old\"><Definition format=\"EPSG\">4326</Definition>"
                                  "</DatabaseCoordinateReference></Configuration>");
    }
    // A leading "set-cs" argument is accepted before the path, and parameters containing
    // XML-special characters must come back unchanged.
    ASSERT_EQ(Zemis::RunDbSetCs({"set-cs", Path, "--caption", "PROJ", "--format", "PROJ4", "--params",
                                 "+proj=longlat +ellps=krass +no_defs <&>"}), 0);
    TGisDatabaseConfiguration configuration;
    configuration.LoadFromBytes(*Stored());
    // Only the reference element is replaced: GeneralizationParameters keeps its text, and the
    // switch and bbox options that were left out come back off.
    EXPECT_EQ(configuration.GeneralizationParameters(), "keep");
    EXPECT_EQ(configuration.CoordinateReference().Parameters(), "+proj=longlat +ellps=krass +no_defs <&>");
    EXPECT_FALSE(configuration.CoordinateReference().SwitchXY());
    EXPECT_FALSE(configuration.CoordinateReference().BoundingBoxValid());
}

TEST_F(SetCs, BadArgumentsChangeNothing)
{
    // Return code 2 means missing --params, a blank format or an unknown option, while a malformed
    // bbox throws invalid_argument instead; none of these stores anything, and a database file
    // that does not exist makes the command throw.
    EXPECT_EQ(Zemis::RunDbSetCs({Path, "--caption", "x", "--format", "EPSG"}), 2);
    EXPECT_EQ(Zemis::RunDbSetCs({Path, "--caption", "x", "--format", " ", "--params", "1"}), 2);
    EXPECT_EQ(Zemis::RunDbSetCs({Path, "--caption", "x", "--format", "EPSG", "--params", "1", "--bogus"}), 2);
    EXPECT_THROW(Zemis::RunDbSetCs({Path, "--caption", "x", "--format", "EPSG", "--params", "1", "--bbox", "1 2 3"}),
                 std::invalid_argument);
    EXPECT_THROW(Zemis::RunDbSetCs({Path, "--caption", "x", "--format", "EPSG", "--params", "1", "--bbox", "1 2 3 z"}),
                 std::invalid_argument);
    EXPECT_EQ(Stored(), nullptr);
    EXPECT_ANY_THROW(Zemis::RunDbSetCs({(Folder / "missing.zdb").string(), "--caption", "x", "--format", "EPSG", "--params", "1"}));
}

TEST_F(SetCs, RefusesTextThatCannotBeStoredAndSystemsTheCatalogRejects)
{
    const std::string kept = "<Configuration><GeneralizationParameters>keep</GeneralizationParameters>"
                             "<DatabaseCoordinateReference caption=\"old\"><Definition format=\"EPSG\">4326</Definition>"
                             "</DatabaseCoordinateReference></Configuration>";
    Store(kept);
    // Each case gives the text, part of the expected message, and whether --force overrides the
    // refusal; the embedded NUL is kept in its string by giving the length 6 explicitly.
    struct TCase {
        std::string Caption, Format, Parameters;
        const char* Message;
        bool Forcible;
    } cases[] = {
        {"a\x01" "b", "EPSG", "4326", "U+0001", false},
        {"a\xff\xfe", "EPSG", "4326", "UTF-8", false},
        {"ok", "EPSG", std::string("4326\0x", 6), "U+0000", false},
        {"ok", "EPSG\x1b", "4326", "U+001B", false},
        {"ok", "XYZ", "1", "Не известный формат: XYZ", true},
        {"ok", "PROJ4", "+proj=bogus", "Неверная строка PROJ", true},
        {"ok", "EPSG", "999999999", "999999999", true},
        {"ok", "MSK", "{\"Zones\": [", "JSON", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--caption", c.Caption, "--format", c.Format, "--params", c.Parameters};
        std::string error = SetCsError(args);
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.Parameters << ": " << error;
        // The refusal mentions --force exactly in the cases where forcing would succeed.
        EXPECT_EQ(c.Forcible, error.find("--force") != std::string::npos) << error;
        // A refused command leaves the stored bytes identical.
        EXPECT_EQ(*Stored(), kept);

        args.push_back("--force");
        error = SetCsError(args);
        if (!c.Forcible) {
            EXPECT_NE(error.find(c.Message), std::string::npos) << c.Parameters << ": " << error;
            EXPECT_EQ(*Stored(), kept);
            continue;
        }
        // Once forced, the rejected parameters are stored exactly as given and the rest of the
        // configuration is kept; the original bytes are stored again for the next case.
        EXPECT_EQ(error, "") << c.Parameters;
        TGisDatabaseConfiguration configuration;
        configuration.LoadFromBytes(*Stored());
        EXPECT_EQ(configuration.CoordinateReference().Parameters(), c.Parameters);
        EXPECT_EQ(configuration.GeneralizationParameters(), "keep");
        Store(kept);
    }
    // Tabs and line breaks are text like any other.
    EXPECT_EQ(SetCsError({"--caption", "две\tстроки\r\n", "--format", "PROJ4", "--params", "+proj=longlat\n+ellps=krass"}), "");
    TCoordinateReferenceDef def = DatabaseCoordinateReferenceFromBytes(Stored());
    EXPECT_EQ(def.Caption, "две\tстроки\r\n");
    EXPECT_EQ(def.Parameters, "+proj=longlat\n+ellps=krass");
}

TEST_F(SetCs, AnUnreadableConfigurationIsReplacedOnlyWhenForced)
{
    // The closing Configuration tag is missing, so these bytes cannot be parsed.
    const std::string broken = "<Configuration><GeneralizationParameters>keep</GeneralizationParameters>";
    Store(broken);
    std::vector<std::string> args = {"--caption", "WGS 84", "--format", "EPSG", "--params", "4326"};
    std::string error = SetCsError(args);
    // Without --force the command refuses to overwrite, points at --force and leaves the bytes
    // alone; the description then shows two lines, the second reporting the configuration as
    // unreadable.
    EXPECT_NE(error.find("не читается"), std::string::npos) << error;
    EXPECT_NE(error.find("--force"), std::string::npos) << error;
    EXPECT_EQ(*Stored(), broken);
    auto lines = Zemis::DescribeDatabaseCoordinateSystem(*Zemis::TZemisHost::Open(Path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("не читается"), std::string::npos) << lines[1];

    args.push_back("--force");
    ::testing::internal::CaptureStderr();
    // With --force the command succeeds but writes a warning to stderr before storing the new
    // reference.
    EXPECT_EQ(SetCsError(args), "");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("не читается"), std::string::npos);
    EXPECT_EQ(DatabaseCoordinateReferenceFromBytes(Stored()).Caption, "WGS 84");
}

TEST_F(SetCs, TakesTheFileNameLiterally)
{
    // "file:db.zdb" is a file of its own, not a URI naming db.zdb.
    std::string literal = (Folder / "file:db.zdb").string();
    std::filesystem::copy_file(Path, literal);
    auto saved = std::filesystem::current_path();
    // The working directory is switched so that the relative name resolves inside the test folder,
    // and it is restored right after the command.
    std::filesystem::current_path(Folder);
    ::testing::internal::CaptureStdout();
    std::string error =
        ErrorText([] { Zemis::RunDbSetCs({"file:db.zdb", "--caption", "WGS 84", "--format", "EPSG", "--params", "4326"}); });
    ::testing::internal::GetCapturedStdout();
    std::filesystem::current_path(saved);
    EXPECT_EQ(error, "");
    // The original db.zdb gets no property, while the literally named file does.
    EXPECT_EQ(Stored(), nullptr);
    std::string bytes;
    EXPECT_TRUE(Zemis::TZemisHost::Open(literal)->GetDatabaseProperty(Plankat::cDatabaseConfigurationProperty, bytes));
}
