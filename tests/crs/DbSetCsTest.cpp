// "zemis db set-cs" writes the configuration the module reads at start-up.
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "zemis/cli/DbSetCsCommand.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Plankat;

namespace {

struct SetCs : ::testing::Test {
    void SetUp() override
    {
        Folder = std::filesystem::temp_directory_path() / ("crs-setcs-" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Path = (Folder / "db.zdb").string();
        Zemis::TZemisHost::Create(Path);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    const std::string* Stored()
    {
        auto host = Zemis::TZemisHost::Open(Path);
        Found = host->GetDatabaseProperty(Zemis::cDatabaseConfigurationProperty, Bytes);
        return Found ? &Bytes : nullptr;
    }
    std::filesystem::path Folder;
    std::string Path, Bytes;
    bool Found = false;
};

} // namespace

TEST_F(SetCs, TheModuleReadsWhatTheHostWrote)
{
    EXPECT_EQ(DatabaseCoordinateReferenceFromBytes(Stored()).Caption, "<Локальная система координат>");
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
    auto lines = Zemis::DescribeDatabaseCoordinateSystem(*host);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Параметры: EPSG:28407");
    EXPECT_EQ(lines[3], "Координаты X и Y поменяны местами: Да");
}

TEST_F(SetCs, ReplacesOnlyTheReference)
{
    {
        auto host = Zemis::TZemisHost::Open(Path);
        host->SetDatabaseProperty(Zemis::cDatabaseConfigurationProperty,
                                  "<Configuration><GeneralizationParameters>keep</GeneralizationParameters>"
                                  "<DatabaseCoordinateReference caption=\"old\"><Definition format=\"EPSG\">4326</Definition>"
                                  "</DatabaseCoordinateReference></Configuration>");
    }
    ASSERT_EQ(Zemis::RunDbSetCs({"set-cs", Path, "--caption", "PROJ", "--format", "PROJ4", "--params",
                                 "+proj=longlat +ellps=krass +no_defs <&>"}), 0);
    TGisDatabaseConfiguration configuration;
    configuration.LoadFromBytes(*Stored());
    EXPECT_EQ(configuration.GeneralizationParameters(), "keep");
    EXPECT_EQ(configuration.CoordinateReference().Parameters(), "+proj=longlat +ellps=krass +no_defs <&>");
    EXPECT_FALSE(configuration.CoordinateReference().SwitchXY());
    EXPECT_FALSE(configuration.CoordinateReference().BoundingBoxValid());
}

TEST_F(SetCs, BadArgumentsChangeNothing)
{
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
