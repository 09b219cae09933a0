#pragma once
// A folder of its own for the running test, emptied first, so what an earlier run left behind
// never counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qelt::test {

// Under the build's test folder: `prefix`, the suite and test names, and this process's id, since
// ctest runs tests side by side, one process each.
inline std::filesystem::path freshTestFolder(const std::string& prefix = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        prefix + info->test_suite_name() + "." + info->name() + "-" + std::to_string(::getpid());
    // Parameterised names hold a "/".
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::path(QELT_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace qelt::test
