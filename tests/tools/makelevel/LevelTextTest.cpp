// The level text read into boards and written as a level file that the runtime's reader takes
// back field for field; wrong texts name their line.

#include <gtest/gtest.h>

#include "tools/makelevel/LevelText.h"

using NSMatch3::ZInfoTable;

namespace {

// Takes a text through parse, write and read in turn, so a caller sees the fields that the
// runtime's reader rebuilds, not the boards that the parser made. A failed parse is reported with
// EXPECT_TRUE because gtest's ASSERT macros do not compile in a function that returns a value. The
// run then goes on, so the caller has to test the pointer before it reads the records.
std::unique_ptr<NSMatch3::ZLevelFile> roundTrip(const std::string &text) {
    std::vector<std::unique_ptr<ZInfoTable>> boards;
    std::string error;
    EXPECT_TRUE(makelevel::parseLevelText(text, boards, error)) << error;
    const std::string bytes = makelevel::levelFileBytes(boards);
    return NSMatch3::parseInfoTables(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), "test");
}

}  // namespace

TEST(LevelText, BoardsReadBackByTheRuntime) {
    const auto file = roundTrip(R"(; two boards
board 4 3
kinds 3
row AB.#
row cABC
row ..AB
spawn AC
board 2 2
drop left
kinds 1
row AA
row .A
)");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->records.size(), 2u);
    const ZInfoTable &first = *file->records[0];
    EXPECT_EQ(first.columns, 4);
    EXPECT_EQ(first.rows, 3);
    // The first board has no drop line, so 2 is the default; the second one says left and reads
    // back as 3.
    EXPECT_EQ(first.dropSide, 2);
    EXPECT_EQ(first.cell(0, 0).initialKind, 0);
    EXPECT_EQ(first.cell(1, 0).initialKind, 1);
    // cell takes the column first, then the row. The third sign of AB.# is a dot: a cell that
    // exists but holds no figure, hence kind -1.
    EXPECT_EQ(first.cell(2, 0).flags, ZInfoTable::kExists);
    EXPECT_EQ(first.cell(2, 0).initialKind, -1);
    EXPECT_EQ(first.cell(3, 0).flags, 0) << "a hole";
    // The small c in cABC keeps the kind of C, 2, and adds the frozen flag.
    EXPECT_EQ(first.cell(0, 1).flags, ZInfoTable::kExists | ZInfoTable::kFrozen);
    EXPECT_EQ(first.cell(0, 1).initialKind, 2);
    for (int k = 0; k < 3; k++) EXPECT_EQ(first.kinds[size_t(k)].id, k);
    EXPECT_EQ(first.kinds[3].id, -1);
    // Figures fall down: the top row spawns A and C alike, nothing else does.
    EXPECT_EQ(first.cell(1, 0).hasSpawner, 1);
    EXPECT_EQ(first.cell(1, 0).spawnerSides[2], 1);
    // spawn AC shares 100 between two kinds, 50 each, and leaves B at 0.
    EXPECT_FLOAT_EQ(first.cell(1, 0).chances[0], 50.0f);
    EXPECT_FLOAT_EQ(first.cell(1, 0).chances[1], 0.0f);
    EXPECT_FLOAT_EQ(first.cell(1, 0).chances[2], 50.0f);
    EXPECT_EQ(first.cell(1, 1).hasSpawner, 0);
    const ZInfoTable &second = *file->records[1];
    EXPECT_EQ(second.dropSide, 3);
    EXPECT_EQ(second.cell(0, 1).initialKind, -1);
    EXPECT_EQ(second.cell(1, 1).initialKind, 0);
}

TEST(LevelText, WrongTextsNameTheirLine) {
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"", "line 0: no board"},
        {"kinds 3\n", "line 1: 'kinds' before the first board"},
        {"board 0 3\n", "line 1: a board needs columns and rows of 1 to 20"},
        {"board 21 3\n", "line 1: a board needs columns and rows of 1 to 20"},
        {"board 2 1\ndrop sideways\n", "line 2: drop is up, right, down or left"},
        {"board 2 1\nkinds 27\n", "line 2: kinds is a number of 1 to 26"},
        {"board 2 1\nkinds 2\nrow ABC\n", "line 3: a row of 3 cells on a board of 2 columns"},
        {"board 2 1\nkinds 2\nrow AC\n", "line 3: 'C' is not a cell or a kind of this board"},
        {"board 2 1\nrow AB\n", "line 2: 'A' is not a cell or a kind of this board"},
        {"board 2 1\nkinds 2\nrow AB\nrow BA\n", "line 4: more rows than the board's 1"},
        {"board 2 2\nkinds 2\nrow AB\nboard 1 1\n", "line 4: the board before has 1 of its 2 rows"},
        {"board 2 2\nkinds 2\nrow AB\n", "line 3: the board before has 1 of its 2 rows"},
        {"board 2 1\nkinds 2\nspawn AZ\n", "line 3: 'Z' is not a kind of this board"},
        {"board 2 1\nkinds 2\nspawn\n", "line 3: spawn names no kind"},
        {"board 2 1\ncolours red\n", "line 2: unknown word 'colours'"},
    };
    for (const Case &c : cases) {
        std::vector<std::unique_ptr<ZInfoTable>> boards;
        std::string error;
        EXPECT_FALSE(makelevel::parseLevelText(c.text, boards, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
