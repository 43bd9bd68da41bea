#pragma once
// The one way tests make a temporary folder: a fresh, empty folder <temp>/<prefix>-<pid>-<test name>
// while a test runs, <temp>/<prefix>-<pid> outside one (a suite's or the program's set-up), emptied
// when it already exists. The process id keeps the runs of one test program that CTest starts side by
// side (locales, engines) apart. The caller removes it when done.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

inline std::filesystem::path FreshTestFolder(const std::string& aPrefix)
{
    std::string name = aPrefix + "-" + std::to_string(::getpid());
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        std::string testName = test->name();
        std::replace(testName.begin(), testName.end(), '/', '_'); // parameterised tests: "Case/0"
        name += "-" + testName;
    }
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
