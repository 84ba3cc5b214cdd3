#pragma once
// Golden runs: composed events against the file stored under the test data.
// With GEMVANE_UPDATE_GOLDEN set the file is rewritten instead (review the
// difference) and the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline void ExpectStoredEvents(const std::string& composed, const char* fileName, const char* whenDifferent)
{
    const std::string path = std::string(GEMVANE_TEST_DATA) + "/" + fileName;
    if (std::getenv("GEMVANE_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << composed;
        GTEST_SKIP() << "golden file rewritten: " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path;
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(composed, stored.str()) << whenDifferent;
}
