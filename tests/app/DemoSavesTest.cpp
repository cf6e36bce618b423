// The demo game's saves as a player meets them, played by the built program: New game forgets the
// game before it for good (its backup too, and also when the program is killed between the
// removals of its files).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>

#include "tests/app/DemoPlayer.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace demoplay;

const char *kNewGame = R"(until new_game_button
wait 10
click new_game_button
until lantern
)";

// A game to forget: the lantern lit, up to the loft and back, then the Menu, every step saved, so
// the game has a save and a backup of it.
const char *kPlayAndLeave = R"(ticks 50
click lantern
ticks 80
click portal_loft
until portal_tower
click portal_workshop
until lantern
ticks 20
click menu_button
until new_game_button
quit
)";

const char *kClickContinue = R"(until continue_button
wait 10
click continue_button
)";

// Where Continue went, and the game it found there.
const char *kWhereContinueWent = R"(record ##main_scene
record workshop:#lantern_lit
quit
)";

class DemoSaves : public testing::Test {
protected:
    TempFolder root;
    Player player{root.path(), fs::path(VY_DEMO_GAME_DIR) / "data.pak"};

    fs::path userdata() const { return player.folder.parent_path() / "userdata"; }
    // Plays a game to forget, which leaves its save and the backup of it; false where there is no
    // headless OpenGL.
    bool playAGameToForget() {
        const ProgramRun run = player.play(std::string(kNewGame) + kPlayAndLeave);
        EXPECT_TRUE(run.started);
        if (!headless(run)) return false;
        expectCleanRun(run);
        EXPECT_TRUE(hasSaveFile(".sav"));
        EXPECT_TRUE(hasSaveFile(".bak"));
        return true;
    }
    // The adventure's files of the player's profile, by their endings.
    bool hasSaveFile(const std::string &ending) const {
        if (!fs::exists(userdata())) return false;
        for (const auto &entry : fs::recursive_directory_iterator(userdata()))
            if (entry.path().filename().string() == "profile_Player_adventure" + ending) return true;
        return false;
    }
};

}  // namespace

// A game played and left by the Menu, then New game and a quit in the workshop it opens: Continue
// finds the new game in the workshop (the lantern dark), not the one before it from the backup.
TEST_F(DemoSaves, ContinueAfterNewGameFindsTheNewGameNotTheOldOne) {
    if (!playAGameToForget()) GTEST_SKIP() << "no headless OpenGL";

    const ProgramRun second = player.play(std::string(kNewGame) + "quit\n");
    expectCleanRun(second);
    EXPECT_FALSE(hasSaveFile(".bak")) << "the old game's backup went with it";

    const ProgramRun third = player.play(std::string(kClickContinue) + "until lantern\n" + kWhereContinueWent);
    expectCleanRun(third);
    EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=workshop", "workshop:#lantern_lit=0"}))
        << third.log;
}

// New game killed right after each removal of the old game's files (its backup, its save, the
// mark that it was being deleted): whichever files the kill left, Continue never finds the old
// game: it opens a new one in the workshop.
TEST_F(DemoSaves, AKillBetweenTheRemovalsOfNewGameNeverBringsTheOldGameBack) {
    if (!playAGameToForget()) GTEST_SKIP() << "no headless OpenGL";
    const fs::path kept = root / "kept";
    fs::copy(userdata(), kept, fs::copy_options::recursive);

    std::string asan = "ASAN_OPTIONS=";
    if (const char *options = std::getenv("ASAN_OPTIONS")) asan += std::string(options) + ":";
    // The preloaded library is not the sanitizer's: it need not come first.
    asan += "verify_asan_link_order=0";
    for (int removal = 1; removal <= 3; removal++) {
        SCOPED_TRACE(testing::Message() << "killed after removal " << removal);
        fs::remove_all(userdata());
        fs::copy(kept, userdata(), fs::copy_options::recursive);
        const ProgramRun killed =
            player.play(std::string(kNewGame) + "quit\n", "",
                        {"LD_PRELOAD=" VY_KILL_AFTER_UNLINK,
                         "VY_KILL_AFTER_UNLINK=" + std::to_string(removal) + ":profile_Player_adventure.", asan});
        EXPECT_EQ(killed.endSignal, SIGKILL) << killed.log;

        const ProgramRun continued = player.play(std::string(kClickContinue) + "until lantern\n" + kWhereContinueWent);
        expectCleanRun(continued);
        EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=workshop", "workshop:#lantern_lit=0"}))
            << continued.log;
    }
}
