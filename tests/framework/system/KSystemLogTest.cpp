/*
 * Logs one line and reads it back from the in-memory log by position, checking the length and
 * separators of the time stamp but not the time, which varies.
 */
#include "framework/system/KSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(KSystemLog, LinesAreTimeStampedAndKeptInMemory) {
    KSystem::initialize();
    int before = KSystem::memoryLogSize();
    KSystem::log("Test: value %d", 42);
    int after = KSystem::memoryLogSize();
    ASSERT_GT(after, before);
    std::string line(KSystem::memoryLog() + before, after - before);
    // "hh:mm:ss: Test: value 42\n"
    ASSERT_EQ(line.size(), strlen("00:00:00: Test: value 42\n"));
    EXPECT_EQ(line[2], ':');
    EXPECT_EQ(line[5], ':');
    EXPECT_EQ(line.substr(8), ": Test: value 42\n");
}
