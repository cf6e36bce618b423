// A table-driven match-3 game played to a win by the built program: a tiny game made here (its
// game.xml, a 3 x 3 board scene with four figure kinds, its level file, script and pictures), run
// headless with a replay that drags one figure onto its neighbour. The swap lines up three
// figures of one kind, the script counts them and declares the win; the figures above fall into
// the emptied row, and the board keeps a move, so it is not shuffled. The run records the win and
// takes screenshots before and after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestMatch3Level.h"
#include "tests/support/TinyGame.h"

#ifdef VY_RUNTIME_PROGRAM

namespace {

constexpr uint32_t kBoardColour = 0xFF282828u;
constexpr uint32_t kKindColours[] = {0xFFD04020u, 0xFF20A040u, 0xFF3050E0u, 0xFFE0E040u};

// The board from the top row down. Dragging the middle 0 down onto the 2 below it fills the bottom
// row with 0s; the rows above then fall by one, and swapping the right column's 2 and 1 is still
// a match of 1s.
const char *const kRows[] = {"112", "301", "020"};

// The game: a 320 x 240 screen, one scene "m3" with the board "match3" (90 x 90 around the
// centre, cells of 30) and the templates figure_0..3 off the screen.
struct Game : tinygame::TinyGame {
    Game() : TinyGame("m3", "MatchThreeTest", 320, 240) {
        writeGameFile("data/templates.cfg", "m3=NSMatch3::ZMatch3\n");
        std::string sceneText = tinygame::element("match3", "board.png", 90, 90, 160, 120, 10);
        write("board.png", tinygame::picture(8, 8, kBoardColour));
        for (int k = 0; k < 4; k++) {
            const std::string picture = "fig" + std::to_string(k) + ".png";
            sceneText += tinygame::element("figure_" + std::to_string(k), picture, 28, 28, -100, -100, 20);
            write(picture, tinygame::picture(8, 8, kKindColours[k]));
        }
        write("m3.scene", sceneText);
        write("m3.script", "init {\n"
                           "  set $figure_0.value 0\n  set $figure_1.value 1\n  set $figure_2.value 2\n"
                           "  set $figure_3.value 3\n"
                           "  set #destroyed 0\n  set #won 0\n"
                           "  set #board #scene.table[0]\n  set #board.drop_speed 5\n"
                           "}\n"
                           "fun e_m3_on_match %b %first %second %swap {\n"
                           "  if %swap > 0 {\n"
                           "    count_array #n %first\n    add #destroyed #n\n"
                           "    count_array #n %second\n    add #destroyed #n\n"
                           "  }\n"
                           "  if #destroyed > 2 {\n    set #won 1\n  }\n"
                           "}\n");
        NSMatch3::ZInfoTable level = testm3::plainBoard(3, 3, 4);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) level.cell(c, r).initialKind = kRows[r][c] - '0';
        write("m3.m3bin", testm3::levelFile({level}));
    }
};

// The mean colour of a cell's middle (column and row from the top left) in a screenshot of any
// size of the 320 x 240 screen.
std::vector<double> cellColour(const endtoend::Shot &shot, int column, int row) {
    const float x = 130.0f + 30.0f * float(column), y = 90.0f + 30.0f * float(row);
    const float sx = float(shot.image.width) / 320.0f, sy = float(shot.image.height) / 240.0f;
    return shot.mean(int((x - 5.0f) * sx), int((y - 5.0f) * sy), int((x + 5.0f) * sx), int((y + 5.0f) * sy));
}

std::vector<double> rgb(uint32_t colour) {
    return {double((colour >> 16) & 0xFF), double((colour >> 8) & 0xFF), double(colour & 0xFF)};
}

// What each cell of a screenshot shows, from the top row down: a kind's digit, '.' for the bare
// board, '?' for anything else.
std::vector<std::string> boardSeen(const endtoend::Shot &shot) {
    std::vector<std::string> rows;
    for (int r = 0; r < 3; r++) {
        std::string row;
        for (int c = 0; c < 3; c++) {
            const std::vector<double> seen = cellColour(shot, c, r);
            char cell = '?';
            if (endtoend::distance(seen, rgb(kBoardColour)) < 20.0) cell = '.';
            for (int k = 0; k < 4; k++)
                if (endtoend::distance(seen, rgb(kKindColours[k])) < 20.0) cell = char('0' + k);
            row += cell;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(Match3EndToEnd, ADragLinesUpThreeAndWins) {
    Game game;
    const Game::Run run = game.play("ticks 30\n"
                                    "screenshot start\n"
                                    "drag 160 120 160 150 10\n"
                                    "ticks 400\n"
                                    "record #won\n"
                                    "record #destroyed\n"
                                    "screenshot after\n"
                                    "quit\n");
    if (!tinygame::headless(run)) GTEST_SKIP() << "no headless OpenGL";
    tinygame::expectCleanRun(run);
    EXPECT_EQ(run.log.find(", ERROR"), std::string::npos) << run.log;
    EXPECT_EQ(run.records, (std::vector<std::string>{"#won=1", "#destroyed=3"})) << run.log;

    const endtoend::Shot start(run.shots / "start"), after(run.shots / "after");
    ASSERT_TRUE(start.valid() && after.valid());
    EXPECT_EQ(boardSeen(start), (std::vector<std::string>{"112", "301", "020"}));
    EXPECT_EQ(boardSeen(after), (std::vector<std::string>{"...", "112", "321"})) << "the rows above fell by one";
}

#endif
