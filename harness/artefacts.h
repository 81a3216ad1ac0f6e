// Files that a test writes: those it hands to a tool or reads back (a picture, a counter's
// output) and those a failing test leaves behind to look at (a screenshot, a log). Each is named
// after the test that made it, so tests running side by side never mix them up.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

// "<Suite>.<Test>.<what>" in the test's working directory, as an absolute path.
inline std::string artefactPath(const std::string& what)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name()
                                       : std::string("outside-a-test");
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-') {
            c = '_';
        }
    }
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    return (directory / (name + "." + what)).string();
}
