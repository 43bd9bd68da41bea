// The fuzz targets replayed on every input kept in the repository: the seed corpus and each input that
// once crashed, hung or leaked. A fault shows as a crash or a sanitizer report of this test.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

const fs::path kFuzzDir = PLANKAT_FUZZ_DIR;

std::vector<fs::path> Inputs(const fs::path& aFolder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(aFolder))
        for (const auto& entry : fs::directory_iterator(aFolder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadBytes(const fs::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public testing::TestWithParam<PlankatFuzz::TTarget> {};

TEST_P(FuzzReplay, SeedsAndRegressionsRunCleanly)
{
    const PlankatFuzz::TTarget& target = GetParam();
    std::vector<fs::path> seeds = Inputs(kFuzzDir / "corpus" / target.Name);
    EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << target.Name;
    std::vector<fs::path> inputs = seeds;
    for (const auto& file : Inputs(kFuzzDir / "regressions" / target.Name))
        inputs.push_back(file);
    for (const auto& file : inputs) {
        SCOPED_TRACE(file.string());
        std::string bytes = ReadBytes(file);
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(target.Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        // The fuzzers refuse an input taking more than a second; sanitizers slow a run down about
        // tenfold.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(PlankatFuzz::Targets()),
                         [](const testing::TestParamInfo<PlankatFuzz::TTarget>& anInfo) { return std::string(anInfo.param.Name); });

// A folder of inputs whose name is no target would never be replayed.
TEST(FuzzInputs, EveryFolderNamesATarget)
{
    for (const char* kind : {"corpus", "regressions"}) {
        if (!fs::is_directory(kFuzzDir / kind))
            continue;
        for (const auto& entry : fs::directory_iterator(kFuzzDir / kind))
            EXPECT_NE(PlankatFuzz::FindTarget(entry.path().filename().string()), nullptr) << entry.path();
    }
}

} // namespace
