/*
 * Exercises positioned reads, opening and status queries on a temporary folder holding one
 * ten-byte file, including the paths that must yield no file.
 */
#include "platform/os/OsReadFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

TEST(OsReadFile, ReadsAtOffsetsAndRefusesWhatIsNoRegularFile) {
    TempFolder folder;
    folder.write("a.bin", "0123456789");
    std::unique_ptr<OsReadFile> file = OsReadFile::open((folder / "a.bin").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 10);

    struct Case {
        int64_t offset;
        size_t count;
        std::string expected;
    };
    // Reading 10 bytes at offset 8 gets just the 2 that remain; at the end, past it or before the
    // start, the count is 0.
    const Case cases[] = {{0, 4, "0123"}, {7, 3, "789"}, {8, 10, "89"}, {10, 4, ""}, {50, 4, ""}, {-1, 4, ""}};
    for (const Case &test : cases) {
        // The filler makes a count larger than the bytes really written show up as '#' in the
        // comparison.
        std::string buffer(test.count, '#');
        const size_t got = file->readAt(buffer.data(), test.count, test.offset);
        EXPECT_EQ(buffer.substr(0, got), test.expected) << test.offset;
    }

    EXPECT_EQ(OsReadFile::open(folder.path().c_str()), nullptr) << "a folder";
    EXPECT_EQ(OsReadFile::open((folder / "none.bin").c_str()), nullptr);
    EXPECT_EQ(OsReadFile::open(""), nullptr);

    OsReadFile::Status status;
    ASSERT_TRUE(OsReadFile::status((folder / "a.bin").c_str(), &status));
    EXPECT_FALSE(status.isFolder);
    EXPECT_EQ(status.size, 10);
    EXPECT_GT(status.modificationTime, 1600000000);
    // The reused status still says false from the file, so true must come from this call.
    ASSERT_TRUE(OsReadFile::status(folder.path().c_str(), &status));
    EXPECT_TRUE(status.isFolder);
    EXPECT_FALSE(OsReadFile::status((folder / "none.bin").c_str(), &status));
}
