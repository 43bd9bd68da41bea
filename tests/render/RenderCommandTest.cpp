// `zemis render`: options, errors and the PNG it writes.
#include "addon/ProgramRun.h"
#include "render/RenderFixture.h"
#include "zemis/cli/Commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace ZemisRenderTest {
namespace {

// Each test gets the fixture's database at FPath and the folder FDir, so outputs go into that
// folder.
class RenderCommandTest : public RenderTest {
protected:
    std::string Png() const { return (FDir / "map.png").string(); }
    // Runs the command in-process on the test database, the host closed meanwhile.
    int Run(std::vector<std::string> anArgs)
    {
        // The command opens the database file itself, so the fixture's host handle is dropped
        // first and reopened afterwards for the checks that follow.
        Host.reset();
        int code = Zemis::RunRenderCommand(anArgs);
        Reopen();
        return code;
    }
};

TEST_F(RenderCommandTest, BadOptionsAreRefusedWithExitCodeTwo)
{
    // Each case lacks a required option, adds an unknown option or a stray argument, or gives a
    // --bbox or --size that is malformed, non-positive or too large.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--db", FPath},
        {"--out", "x.png"},
        {"--db"},
        {"--db", FPath, "--out", "x.png", "--colour", "red"},
        {"--db", FPath, "--out", "x.png", "extra"},
        {"--db", FPath, "--out", "x.png", "--bbox", "1 2 3"},
        {"--db", FPath, "--out", "x.png", "--bbox", "1 2 3 4 5"},
        {"--db", FPath, "--out", "x.png", "--bbox", "0 0 a 1"},
        {"--db", FPath, "--out", "x.png", "--bbox", "0 0 0 10"},
        {"--db", FPath, "--out", "x.png", "--size", "100"},
        {"--db", FPath, "--out", "x.png", "--size", "0x100"},
        {"--db", FPath, "--out", "x.png", "--size", "100x-5"},
        {"--db", FPath, "--out", "x.png", "--size", "100x100x3"},
        {"--db", FPath, "--out", "x.png", "--size", "30000x10"},
    };
    for (auto& args : cases) {
        std::string all;
        // The joined arguments name the failing case in the test output.
        for (auto& a : args) all += a + " ";
        EXPECT_EQ(Run(args), 2) << all;
    }
    // x.png is relative to the working directory, so this checks that no refused case wrote
    // anything.
    EXPECT_FALSE(std::filesystem::exists("x.png"));
}

TEST_F(RenderCommandTest, DatabasesThatCannotBeReadAreErrors)
{
    std::string garbage = (FDir / "garbage.zdb").string();
    // A file that exists but holds plain text cannot be opened as a database.
    std::ofstream(garbage) << "not a database";
    for (const std::string& db : {(FDir / "missing.zdb").string(), garbage})
        EXPECT_THROW(Run({"--db", db, "--out", Png()}), std::exception) << db;
    // A database without objects has no extent to draw by default.
    EXPECT_THROW(Run({"--db", FPath, "--out", Png()}), std::exception);
    EXPECT_FALSE(std::filesystem::exists(Png()));
}

TEST_F(RenderCommandTest, DrawsTheObjectsExtentByDefault)
{
    Fill(zRed);
    AddSquare(0, 0, 100);
    // The square's 100 units fill the 100-pixel height, so it spans about pixels 50..150 across
    // the 200-pixel width, leaving 10 and 190 white.
    ASSERT_EQ(Run({"--db", FPath, "--out", Png(), "--size", "200x100"}), 0);
    QImage image(QString::fromStdString(Png()));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixel(100, 50), cRed);
    EXPECT_EQ(image.pixel(100, 2), cRed); // the extent fills the height, with a small margin
    EXPECT_EQ(image.pixel(100, 0), cWhite);
    EXPECT_EQ(image.pixel(10, 50), cWhite); // and is centred across
    EXPECT_EQ(image.pixel(190, 50), cWhite);

    // In the box -100..10 the square (0,0)..(100,100) covers the top-right corner, while the
    // centre, near (-45,-45), lies outside it.
    ASSERT_EQ(Run({"--db", FPath, "--out", Png(), "--bbox", "-100 -100 10 10"}), 0);
    image.load(QString::fromStdString(Png()));
    // Without --size the image is 1024 x 768.
    ASSERT_EQ(image.size(), QSize(1024, 768));
    EXPECT_EQ(image.pixel(1023, 0), cRed); // the square's corner at the top right
    EXPECT_EQ(image.pixel(512, 384), cWhite);
}

TEST_F(RenderCommandTest, TheProgramExitsWithTheCommandsCode)
{
    std::string zemis = std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/bin/zemis";
    std::string out;
    // Merging stderr into the output captures the usage text; missing options give exit code 2.
    EXPECT_EQ(TestRun::RunShell("'" + zemis + "' render 2>&1", out), 2);
    EXPECT_NE(out.find("usage: zemis render --db FILE --out PNG"), std::string::npos) << out;
    // An unreadable database gives exit code 1, and the message names the file.
    EXPECT_EQ(TestRun::RunShell("'" + zemis + "' render --db '" + (FDir / "none.zdb").string() + "' --out '" + Png() + "' 2>&1", out), 1);
    EXPECT_NE(out.find("none.zdb"), std::string::npos) << out;
}

} // namespace
} // namespace ZemisRenderTest
