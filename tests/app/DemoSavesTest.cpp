// The demo game's saves as a player meets them, played by the built program: New game forgets the
// game before it for good (its backup too, and also when the program is killed between the
// removals of its files), the new game is kept from its first scene on, and Continue brings back
// the game as it was saved without playing a location's opening again (the brass key used stays
// used, the clock's chime and the clockmaker's greeting are heard once a game).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// New game over a saved game asks first; Yes starts afresh.
const char *kNewGameOverTheSave = R"(until new_game_button
wait 10
click new_game_button
until confirm_yes 200
ticks 100
click confirm_yes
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

// The brass key taken from the bar onto the workbench opens the drawer; its six objects found,
// the game comes back to the workshop.
const std::string kUseTheKey = R"(ticks 50
record #^brass_key
click ^brass_key
ticks 20
click workbench
until ho_thimble
ticks 50
)" + kFindTheDrawersObjects +
                               R"(ticks 100
record #^brass_key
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

// The sounds heard (each "Replay: heard NAME" of the log) after the first line holding `from`,
// in order; all of them for an empty `from`.
std::vector<std::string> heardAfter(const std::string &log, const std::string &from = "") {
    std::vector<std::string> heard;
    bool counting = from.empty();
    std::istringstream in(log);
    const std::string mark = "Replay: heard ";
    for (std::string line; std::getline(in, line);) {
        if (!counting) {
            counting = line.find(from) != std::string::npos;
            continue;
        }
        const size_t at = line.find(mark);
        if (at != std::string::npos) heard.push_back(line.substr(at + mark.size()));
    }
    return heard;
}

// The sounds of the workshop's opening: the clock waking and the clockmaker's greeting.
bool playsTheOpening(const std::vector<std::string> &heard) {
    for (const std::string &name : heard)
        if (name == "data/sounds/chime" || name == "data/voice/greeting!") return true;
    return false;
}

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

    const ProgramRun second = player.play(std::string(kNewGameOverTheSave) + "quit\n");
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
            player.play(std::string(kNewGameOverTheSave) + "quit\n", "",
                        {"LD_PRELOAD=" VY_KILL_AFTER_UNLINK,
                         "VY_KILL_AFTER_UNLINK=" + std::to_string(removal) + ":profile_Player_adventure.", asan});
        EXPECT_EQ(killed.endSignal, SIGKILL) << killed.log;

        const ProgramRun continued = player.play(std::string(kClickContinue) + "until lantern\n" + kWhereContinueWent);
        expectCleanRun(continued);
        EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=workshop", "workshop:#lantern_lit=0"}))
            << continued.log;
    }
}

// The key used on the workbench, the game quit: Continue, and Menu then Continue in the same run,
// bring the workshop back with the key still used (out of the bar), and the workshop's opening
// (the chime and the greeting) is not heard again: only its music.
TEST_F(DemoSaves, ContinueKeepsTheKeyUsedAndPlaysNoOpeningAgain) {
    const ProgramRun first = player.play(std::string(kNewGame) + kUseTheKey + "quit\n");
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    expectCleanRun(first);
    EXPECT_EQ(player.records(), (std::vector<std::string>{"#^brass_key=bar", "#^brass_key=used"})) << first.log;
    EXPECT_TRUE(playsTheOpening(heardAfter(first.log))) << first.log;

    const ProgramRun second =
        player.play(std::string(kClickContinue) + "until lantern\nticks 200\nrecord #^brass_key\nclick menu_button\n" +
                    kClickContinue + "until lantern\nticks 200\nrecord #^brass_key\nquit\n");
    expectCleanRun(second);
    const std::vector<std::string> records = player.records();
    ASSERT_EQ(records.size(), 2u) << second.log;
    for (const std::string &record : records) EXPECT_NE(record, "#^brass_key=bar") << second.log;
    EXPECT_FALSE(playsTheOpening(heardAfter(second.log))) << second.log;
}

// A game saved in the loft: Continue brings the player there and nothing of the workshop is heard,
// only Continue's click and the loft's own music; down in the workshop (after the steps down) only
// its music plays, not its opening.
TEST_F(DemoSaves, ContinueIntoTheLoftPlaysOnlyTheLoftsSounds) {
    const ProgramRun first =
        player.play(std::string(kNewGame) + "ticks 150\nclick portal_loft\nuntil portal_tower\nticks 20\nquit\n");
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    expectCleanRun(first);

    const ProgramRun second =
        player.play(std::string(kClickContinue) + "until portal_tower\nticks 300\nrecord ##main_scene\n"
                                                  "click portal_workshop\nuntil lantern\nticks 300\nquit\n");
    expectCleanRun(second);
    EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=loft"})) << second.log;
    const std::vector<std::string> inTheLoft = heardAfter(second.log, "Replay: click continue_button");
    const std::vector<std::string> downstairs = heardAfter(second.log, "Replay: click portal_workshop");
    EXPECT_EQ(inTheLoft, (std::vector<std::string>{"data/sounds/click", "data/music/loft@", "data/sounds/travel",
                                                   "data/music/workshop@"}))
        << "only Continue's click and the loft's music heard in the loft (then the steps down)\n"
        << second.log;
    EXPECT_EQ(downstairs, (std::vector<std::string>{"data/sounds/travel", "data/music/workshop@"})) << second.log;
}
