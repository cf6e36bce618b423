// Match-3 level files: a written file read back field by field, the built-in level, the header
// bookkeeping the reader ignores, and damaged files refused whole with their log line.

#include "engine/minigames/match3/ZMatch3LevelFile.h"

#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestMatch3Level.h"

#include <gtest/gtest.h>

#include <functional>

using NSMatch3::ZInfoTable;
using NSMatch3::ZLevelFile;

namespace {

// Runs the reader on bytes held in memory, and gives null when it refuses them. The name passed
// last is the one that the reader's log line quotes, so the refusal test below looks for
// 'test.m3bin'.
std::unique_ptr<ZLevelFile> parse(const std::string &bytes) {
    return NSMatch3::parseInfoTables(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), "test.m3bin");
}

// A record in which many fields hold a value of their own, so a field read from the wrong offset
// shows up as a mismatch. The reading test below repeats these numbers, so change both together.
ZInfoTable detailedBoard() {
    ZInfoTable t = testm3::plainBoard(4, 3);
    t.dropSide = 1;
    t.reserved = 7.5f;
    t.cell(1, 1).flags = 0;
    // The flags are added to those of the plain board: the cell keeps kExists, and the reading
    // test expects all four together.
    t.cell(2, 1).flags |= ZInfoTable::kFrozen | ZInfoTable::kClosed | ZInfoTable::kUnmatched;
    t.cell(0, 2).initialKind = 3;
    ZInfoTable::Cell &spawner = t.cell(3, 0);
    spawner.hasSpawner = 1;
    // One entry per side the spawner feeds: index 1 is right and 2 is down, as the built-in
    // level's corner cell shows, with 0 for up and 3 for left. This one feeds right and left.
    spawner.spawnerSides = {0, 1, 0, 1};
    spawner.sequenceMode = 1;
    spawner.sequenceLoop = 1;
    spawner.sequence[0] = 2;
    // 29 is the last index of the kind table; sequence[2] is left alone and has to come back as
    // -1, no kind.
    spawner.sequence[1] = 29;
    spawner.chances[4] = 12.5f;
    spawner.chances[29] = 87.5f;
    // The id differs from the index 7, so an id filled in from the position would be noticed.
    t.kinds[7] = ZInfoTable::Kind{42, 0x11223344};
    return t;
}

}  // namespace

TEST(Match3LevelFile, ReadsBackEveryFieldOfEveryRecord) {
    const ZInfoTable written = detailedBoard();
    // The second record shows that the reader steps on by a whole record: its 9 columns come out
    // right only if it starts at the proper offset.
    std::unique_ptr<ZLevelFile> file = parse(testm3::levelFile({written, NSMatch3::defaultInfoTable()}));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->records.size(), 2u);
    const ZInfoTable &t = *file->records[0];
    EXPECT_EQ(t.columns, 4);
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.dropSide, 1);
    EXPECT_EQ(t.reserved, 7.5f);
    EXPECT_EQ(t.cell(1, 1).flags, 0);
    EXPECT_EQ(t.cell(2, 1).flags,
              ZInfoTable::kExists | ZInfoTable::kFrozen | ZInfoTable::kClosed | ZInfoTable::kUnmatched);
    EXPECT_EQ(t.cell(0, 2).initialKind, 3);
    EXPECT_EQ(t.cell(1, 2).initialKind, -1);
    const ZInfoTable::Cell &spawner = t.cell(3, 0);
    EXPECT_EQ(spawner.hasSpawner, 1);
    EXPECT_EQ(spawner.spawnerSides, (std::array<uint8_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(spawner.sequenceMode, 1);
    EXPECT_EQ(spawner.sequenceLoop, 1);
    EXPECT_EQ(spawner.sequence[0], 2);
    EXPECT_EQ(spawner.sequence[1], 29);
    EXPECT_EQ(spawner.sequence[2], -1);
    EXPECT_EQ(spawner.chances[4], 12.5f);
    EXPECT_EQ(spawner.chances[29], 87.5f);
    EXPECT_EQ(t.kinds[7].id, 42);
    EXPECT_EQ(t.kinds[7].colour, 0x11223344u);
    EXPECT_EQ(file->records[1]->columns, 9);
    // A header of 48 bytes and two records of 105856 each: 211760 bytes. A record takes the same
    // room whatever its board size, here 4 x 3 and 9 x 9.
    EXPECT_EQ(file->fileSize, 48u + 2 * 105856u);
}

TEST(Match3LevelFile, BuiltInLevelIsANineByNineBoardFedFromItsBorders) {
    const ZInfoTable &t = NSMatch3::defaultInfoTable();
    EXPECT_EQ(t.columns, 9);
    EXPECT_EQ(t.rows, 9);
    EXPECT_EQ(t.reserved, 3.0f);
    EXPECT_EQ(t.dropSide, 2);
    // The grid of a record is 20 x 20 whatever part the board uses, so its last cell can be read
    // here on a 9 x 9 board, and it is marked as existing too.
    EXPECT_EQ(t.cell(19, 19).flags, ZInfoTable::kExists);
    // The corner (0, 0) serves two sides: down from row 0 and right from column 0.
    EXPECT_EQ(t.cell(0, 0).spawnerSides, (std::array<uint8_t, 4>{0, 1, 1, 0}));
    EXPECT_EQ(t.cell(8, 4).spawnerSides, (std::array<uint8_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(t.cell(4, 8).spawnerSides, (std::array<uint8_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(t.cell(4, 4).hasSpawner, 0);
    EXPECT_EQ(t.cell(0, 4).chances[4], 100.0f);
    EXPECT_EQ(t.cell(0, 4).chances[5], 0.0f);
    EXPECT_EQ(t.kinds[0].colour, 0xFF00FFFFu);
    EXPECT_EQ(t.kinds[3].colour, 0xFFFF00FFu);
    EXPECT_EQ(t.kinds[29].id, 29);
    // A second call returns the same object, not an equal copy, so a reference to the built-in
    // level stays good between calls.
    EXPECT_EQ(&t, &NSMatch3::defaultInfoTable());
}

TEST(Match3LevelFile, IgnoresTheHeaderBookkeepingWords) {
    std::string bytes = testm3::levelFile({testm3::plainBoard(3, 3)});
    // Overwrites the five words between the size field (bytes 8-11) and the record count (bytes
    // 32-35); those two are left intact because the reader checks them.
    for (int i = 12; i < 32; i++) bytes[size_t(i)] = char(0xA5);
    bytes[36] = bytes[37] = bytes[38] = bytes[39] = 0;  // growth step 0: the list keeps a positive one
    for (int i = 40; i < 48; i++) bytes[size_t(i)] = char(0x5A);
    std::unique_ptr<ZLevelFile> file = parse(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->records.size(), 1u);
    EXPECT_GE(file->growStep, 1);
}

// A count of zero is a valid file: the result is an object with an empty list, unlike the null of
// a refused file.
TEST(Match3LevelFile, AFileWithNoRecordsIsReadEmpty) {
    std::unique_ptr<ZLevelFile> file = parse(testm3::levelFile({}));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->records.empty());
}

TEST(Match3LevelFile, RefusesDamagedFilesWithOneLogLine) {
    const std::string good = testm3::levelFile({testm3::plainBoard(3, 3), testm3::plainBoard(2, 5)});
    // Takes the bytes by value, so each case damages a copy and the good file stays as it was.
    auto patch32 = [](std::string bytes, size_t at, uint32_t v) {
        testm3::put32(reinterpret_cast<uint8_t *>(&bytes[at]), v);
        return bytes;
    };
    struct Case {
        const char *name;
        std::string bytes;
        const char *why;
    };
    // Each case should fail at the check it names, so the earlier checks must pass. The cut record
    // therefore gets a corrected size field: the file has 211750 bytes and says so, but its two
    // records need 211760. Columns stand at the start of a record and rows 4 bytes on, so 48 +
    // 105856 is the columns word of record 1, where 0xFFFFFFFE reads as -2.
    const Case cases[] = {
        {"empty", "", "shorter than its header"},
        {"half header", good.substr(0, 30), "shorter than its header"},
        {"magic", patch32(good, 0, 0x4D334901), "not a level file"},
        {"version", patch32(good, 4, 2), "unknown version"},
        {"size field one byte off", patch32(good, 8, uint32_t(good.size() + 1)), "size field"},
        {"cut record", patch32(good.substr(0, good.size() - 10), 8, uint32_t(good.size() - 10)), "record count"},
        {"count too big", patch32(good, 32, 3), "record count"},
        {"count negative", patch32(good, 32, 0xFFFFFFFF), "record count"},
        {"count huge", patch32(good, 32, 0x7FFFFFFF), "record count"},
        {"no columns", patch32(good, 48, 0), "board size"},
        {"21 rows", patch32(good, 48 + 4, 21), "board size"},
        {"negative columns", patch32(good, 48 + 105856, 0xFFFFFFFE), "record 1: board size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one line below covers this refusal alone.
        LogCapture log;
        EXPECT_FALSE(parse(c.bytes));
        const std::string text = log.text();
        EXPECT_NE(text.find("Match3: level file 'test.m3bin' refused: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_NE(text.find(", ERROR"), std::string::npos);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

// What the board can play is read, as it stands: a kind index outside the kind table (the board
// makes no figure at its turn), anywhere in the grid, and bytes after the last record.
TEST(Match3LevelFile, ReadsKindsOutsideTheTableAndBytesAfterTheLastRecord) {
    auto withCell = [](std::function<void(ZInfoTable &)> change) {
        ZInfoTable t = testm3::plainBoard(3, 3);
        change(t);
        return testm3::levelFile({t});
    };
    // Appends filler and then writes the new length into the size field; without that the file
    // would be refused for its size before the tail mattered.
    auto withTail = [](std::string bytes, size_t tail) {
        bytes.append(tail, char(0x5A));
        testm3::put32(reinterpret_cast<uint8_t *>(&bytes[8]), uint32_t(bytes.size()));
        return bytes;
    };
    const std::string two = testm3::levelFile({testm3::plainBoard(3, 3), testm3::plainBoard(2, 5)});
    struct Case {
        const char *name;
        std::string bytes;
        size_t records;
    } cases[] = {
        {"initial kind 30", withCell([](ZInfoTable &t) { t.cell(2, 2).initialKind = 30; }), 1},
        {"initial kind -2", withCell([](ZInfoTable &t) { t.cell(0, 0).initialKind = -2; }), 1},
        {"sequence kind 1000", withCell([](ZInfoTable &t) { t.cell(1, 0).sequence[29] = 1000; }), 1},
        {"kind outside the used grid", withCell([](ZInfoTable &t) { t.cell(5, 5).initialKind = 1234; }), 1},
        {"ten bytes after the last record", withTail(two, 10), 2},
        {"most of a third record after the second", withTail(two, ZInfoTable::kSize - 1), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::unique_ptr<ZLevelFile> file = parse(c.bytes);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->records.size(), c.records);
        // Not even a warning is logged for such files.
        EXPECT_EQ(log.text(), "");
    }
    // The odd kind is kept as 30, neither clamped to the table nor turned into -1.
    std::unique_ptr<ZLevelFile> kept = parse(withCell([](ZInfoTable &t) { t.cell(2, 2).initialKind = 30; }));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->records[0]->cell(2, 2).initialKind, 30);
}

TEST(Match3LevelFile, EveryPrefixAndEveryFlippedHeaderByteIsReadSafely) {
    const std::string good = testm3::levelFile({testm3::plainBoard(3, 3)});
    // The first 200 lengths are tried one by one, which covers the header and the start of the
    // record; after that steps of 997 keep the test short. The full length is left out, so every
    // prefix must be refused.
    for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 997)) {
        LogCapture log;
        EXPECT_FALSE(parse(good.substr(0, n)));
    }
    // The 48 header bytes and the first 32 of the record, which hold the board size.
    for (size_t i = 0; i < 48 + 32; i++) {
        std::string bytes = good;
        bytes[i] = char(bytes[i] ^ 0xFF);
        LogCapture log;
        // The result is not checked, since it depends on the byte: a flip in an ignored word still
        // loads, one in the magic is refused. The test only asks that the reader returns.
        parse(bytes);
    }
}

// The loader is given the folder and the bare name and adds the .m3bin ending itself. A missing
// file gives null like a damaged one, but without the log line.
TEST(Match3LevelFile, LoadsFromTheSceneFolderAndIsSilentWhenTheFileIsMissing) {
    writeGameFile("data/scenes/m3/level.m3bin", testm3::levelFile({testm3::plainBoard(6, 7)}));
    std::unique_ptr<ZLevelFile> file = NSMatch3::loadInfoTables("data/scenes/m3", "level");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->records.size(), 1u);
    EXPECT_EQ(file->records[0]->rows, 7);
    // Opened after the first load, so it records only what the missing file causes.
    LogCapture log;
    EXPECT_FALSE(NSMatch3::loadInfoTables("data/scenes/m3", "missing"));
    EXPECT_EQ(log.text(), "");
}
