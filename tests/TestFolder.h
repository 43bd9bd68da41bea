#pragma once
// A fresh, empty folder for the running test: <temp>/<prefix>-<pid>-<test name>, emptied when it
// already exists. The caller removes it when done.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path FreshTestFolder(const std::string& aPrefix)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
        (aPrefix + "-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
