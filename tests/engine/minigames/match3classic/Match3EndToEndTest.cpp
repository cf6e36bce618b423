// A classic match-3 game played to a win by the built program: a tiny game made by the test (a
// 4 x 4 board on a 320 x 240 screen, pictures drawn here), no window system and no sound device,
// input from a replay file. One swap by two clicks matches the top row; a second swap matches a row
// whose fall makes a second match; the scene's script shows its banner after six figures.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/TinyGame.h"

#ifdef VY_RUNTIME_PROGRAM

namespace {

// No shape on it: swapping (1,0) with (1,1) makes the top row of A, then swapping (1,3) with
// (1,2) makes a row of D, after which the figures above fall into a row of B.
const char *const kBoard[] = {"ABAC", "CABD", "DCDB", "BDCA"};
constexpr uint32_t kColours[] = {0xFFE04030u, 0xFF30B050u, 0xFF3060E0u, 0xFFE0C030u};

std::string sceneScript() {
    std::string text = "init {\n";
    for (int i = 0; i < 4; i++) {
        const std::string n = std::to_string(i);
        text += " set &fig" + n + ".background $fig" + n + "\n set &fig" + n + ".foreground ?\n";
        text += " set &fig" + n + ".color " + std::to_string(i + 1) + "\n set &fig" + n + ".type 0\n";
        text += " set &fig" + n + ".drop_chance 0\n set #figs[" + n + "] &fig" + n + "\n";
    }
    for (int k = 0; k < 16; k++) {
        const std::string cell = "&cell" + std::to_string(k) + "x";
        text += " set " + cell + ".figure " + std::to_string(kBoard[k / 4][k % 4] - 'A') + "\n";
        text += " set " + cell + ".bottom 0\n set " + cell + ".top 0\n set " + cell + ".type 0\n";
        text += " set #cells[" + std::to_string(k) + "] " + cell + "\n";
    }
    text += " set &m3.table $table\n set &m3.cols 4\n set &m3.rows 4\n set &m3.hintTime 0\n";
    text += " set &m3.figures #figs\n set &m3.fields #cells\n set &m3.created 1\n";
    text += " set #mg_match3Properties &m3\n set #won 0\n set #destroyed 0\n}\n";
    text +=
        "fun onDestroyed %type %def %x %y %col %row {\n add #destroyed 1\n if #destroyed >= 6 {\n  set #won 1\n }\n}\n";
    return text;
}

// The game: a 320 x 240 screen, the scene "match3_play" with its 160 x 160 table in the middle.
struct Game : tinygame::TinyGame {
    Game() : TinyGame("match3_play", "MatchTest", 320, 240) {
        std::string records = picture("table", 160, 160, 160, 120, 1, 0xFF202020u);
        for (int i = 0; i < 4; i++) {
            // The figure templates stand off the screen.
            records += picture("fig" + std::to_string(i), 40, 40, -100, -100, 2, kColours[i]);
        }
        // Click targets at the centres of the cells the replay swaps, under the table; the banner
        // the script shows on a win.
        for (const auto &[column, row] : {std::pair{1, 0}, {1, 1}, {1, 2}, {1, 3}}) {
            const std::string name = "at_" + std::to_string(column) + "_" + std::to_string(row);
            records += picture(name, 4, 4, 100 + 40 * column, 60 + 40 * row, 0, 0x00000000u);
        }
        records += picture("banner", 100, 20, 160, 220, 3, 0xFFFFFFFFu);
        write("match3_play.scene", records);
        write("match3_play.script", sceneScript());
    }

    // The records of a picture element named after its picture, and the picture of one colour.
    std::string picture(const std::string &name, int w, int h, int x, int y, int z, uint32_t colour) const {
        write(name + ".png", tinygame::picture(w, h, colour));
        return tinygame::element(name, name + ".png", w, h, x, y, z);
    }
};

}  // namespace

TEST(Match3EndToEnd, PlaysToAWinByClicks) {
    Game game;
    const Game::Run run = game.play("until at_1_0\n"
                                    "record #destroyed\n"
                                    "click at_1_0\n"
                                    "wait 20\n"
                                    "click at_1_1\n"
                                    "wait 200\n"
                                    "record #destroyed\n"
                                    "click at_1_3\n"
                                    "wait 20\n"
                                    "click at_1_2\n"
                                    "until banner 3000\n"
                                    "wait 200\n"
                                    "record #destroyed\n"
                                    "record #won\n"
                                    "quit\n");
    ASSERT_NE(run.exitCode, -1) << "the program did not end\n" << run.log;
    EXPECT_EQ(run.log.find(", ERROR"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("is a plain scene"), std::string::npos) << run.log;
    EXPECT_EQ(run.records, (std::vector<std::string>{"#destroyed=0", "#destroyed=3", "#destroyed=9", "#won=1"}))
        << run.log;
}

#endif
