// The demo game played end to end by the built program, as a player would start it: a copy of
// the game folder, its own per-user folder, no window system (SDL's offscreen driver) and no
// sound device. The input comes from a replay file (clicks on named elements, items and points,
// pointer moves, typed text, waits in game ticks, screenshots at named points); the screenshots
// are checked by regions, with a tolerance, not against stored pictures. One run names the
// player, lights the lantern, climbs to the loft and is killed outright; a restart continues the
// game in the loft with the name and the lantern kept. One plays the adventure to its end. A run
// with the French pack plays the same way and shows its own texts. One catches a fade half-way,
// the pointer's shapes and a tooltip.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/image/KImage.h"
#include "tests/app/DemoPlayer.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace demoplay;

// The workshop as the replay's "workshop" shot shows it: drawn over the whole picture, the
// workbench and the lantern standing out from the room behind them.
void checkWorkshop(const Shot &shot) {
    ASSERT_TRUE(shot.valid());
    ASSERT_EQ(shot.boxes.count("workbench"), 1u);
    ASSERT_EQ(shot.boxes.count("lantern"), 1u);
    const std::vector<double> whole = shot.mean(0, 0, shot.image.width, shot.image.height);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_GT(whole[0] + whole[1] + whole[2], 60.0) << "the room is drawn, not left black";
    // The room behind, a strip down the left edge, against the things in it.
    const std::vector<double> room = shot.mean(0, 0, shot.image.width / 16, shot.image.height / 2);
    EXPECT_GT(distance(shot.meanOf("workbench"), room), 12.0);
    EXPECT_GT(distance(shot.meanOf("lantern"), room), 12.0);
    // The workbench is wood: more red than blue.
    const std::vector<double> bench = shot.meanOf("workbench");
    ASSERT_EQ(bench.size(), 3u);
    EXPECT_GT(bench[0], bench[2] + 10.0) << "red and blue kept their places";
}

// The title menu: the picture over the whole screen, the button standing out from it.
void checkTitle(const Shot &shot) {
    ASSERT_TRUE(shot.valid());
    ASSERT_EQ(shot.boxes.count("new_game_button"), 1u);
    const std::vector<double> sky = shot.mean(0, 0, shot.image.width, shot.image.height / 4);
    ASSERT_EQ(sky.size(), 3u);
    EXPECT_GT(sky[0] + sky[1] + sky[2], 30.0) << "the title picture is drawn";
    EXPECT_GT(distance(shot.meanOf("new_game_button"), shot.mean(0, 0, shot.image.width / 8, shot.image.height)), 12.0);
}

const char *kTitle = R"(# The title menu.
until new_game_button
ticks 30
)";

// The plate's filter keeps letters and digits: the blank and the accent are refused. The six
// backspaces take away the name the profile was made with ("Player").
const char *kNameTheProfile = R"(# The player's name, typed on the plate and kept with Enter.
click KUIEdit_profile_name
wait 5
key BACKSPACE 6
type Ada Lové
key RETURN
wait 5
record game:##profile_name_01
)";

// The pointer leaves the plate and the title rests a second of game time before its picture is
// taken, so no hover glow or tooltip is caught half-way, however slowly the frames come.
const char *kStartTheGame = R"(# The title menu's New game goes into the workshop.
move 8 8
ticks 100
screenshot title new_game_button game_name KUIEdit_profile_name
click new_game_button
until lantern
)";

const std::string kStart = std::string(kTitle) + kStartTheGame;
const std::string kStartNamed = std::string(kTitle) + kNameTheProfile + kStartTheGame;

// The hint's ring fades in within a fifth of a second and shows for two: the shot is taken once it
// has faded in, however slowly the frames come.
const char *kAskForAHint = R"(click hint_button
until hint_marker 100
ticks 25
screenshot hint hint_marker
)";

const char *kLightTheLantern = R"(# The workshop opens; the lantern is lit with a click.
ticks 50
screenshot workshop lantern workbench
record #lantern_lit
click lantern
ticks 80
record #lantern_lit
screenshot lit lantern workbench
)";

// The ladder climbs to the loft; arriving there saves the game.
const char *kClimbToTheLoft = R"(click portal_loft
until portal_tower
screenshot loft portal_tower
)";

// Continue on the title menu goes back to where the game was saved.
const char *kContinue = R"(# The title menu offers Continue once a game was saved.
until continue_button
click continue_button
until portal_tower
record workshop:#lantern_lit
record game:##profile_name_01
quit
)";

// The lantern is lit. A hint points at the workbench, whose drawer the brass key opens; in the
// drawer the three coins and the pinion are found (their names struck out on the list), then the
// thimble and the loupe, a word of praise shows,
// and the game goes back to the workshop, where the pinion comes into the bar. A hint then points
// at the wall clock, to be wound in its close-up: the click on the clock only opens the close-up,
// a click on the clock there with empty hands says what it lacks, the pinion used on it winds it
// (with the chime and a line saying so), a click beside it closes the close-up, and with nothing left in the workshop
// the hint points at the ladder, the way towards the puzzles of the works. The ladder climbs to
// the loft, where the spare lantern (its line shows over the bar) and the big gear answer a click
// and the hint points at the door up, which leads to the clock tower, where it points at the door
// into the works.
const std::string kToTheEnd = R"(ticks 50
click lantern
ticks 20
click hint_button
ticks 20
record hud:#hint_element
click ^brass_key
ticks 20
click workbench
until ho_thimble
ticks 50
screenshot drawer ho_thimble
click 500 300
ticks 10
click 500 300
ticks 10
click 500 300
ticks 10
click 500 300
ticks 10
click 500 300
ticks 5
screenshot barred
ticks 300
)" + kFindTheCoinsAndTheGear + R"(ticks 250
move 8 8
ticks 10
screenshot struck inventory_background
)" + kFindTheThimbleAndTheLoupe + R"(until well_done 300
screenshot well_done well_done
until lantern
record ho_drawer:#drawer_done
ticks 150
record #^pinion
click hint_button
ticks 20
record hud:#hint_element
click zz_clock
ticks 80
screenshot zoom clock_close
click clock_close
ticks 30
screenshot unwound msg_text
record #clock_wound
click ^pinion
ticks 20
click clock_close
ticks 20
record #clock_wound
record #^pinion
ticks 200
screenshot wound clock_close msg_text
click 900 500
ticks 80
click hint_button
until hint_marker 100
record hud:#hint_shown
record hud:#hint_element
ticks 25
screenshot to_the_ladder hint_marker portal_loft
ticks 200
click portal_loft
until portal_tower
screenshot loft portal_tower
click spare_lantern
ticks 20
screenshot loft_line msg_text
click big_gear
ticks 20
click hint_button
ticks 20
record hud:#hint_element
ticks 200
click portal_tower
until portal_loft
ticks 20
screenshot tower
click hint_button
ticks 20
record hud:#hint_element
quit
)";

// Text on a picture: the share of the pixels inside an element's box (less a margin, where a
// plate's rim runs) that stand out from the box's usual colour (its median brightness, the sum of
// red, green and blue); a plain picture has next to none.
double inkShare(const Shot &shot, const std::string &element) {
    auto it = shot.boxes.find(element);
    if (it == shot.boxes.end()) return -1.0;
    constexpr int kRim = 8;
    const std::vector<int> &b = it->second;
    std::vector<int> brightness;
    for (int y = std::max(b[1] + kRim, 0); y < std::min(b[3] - kRim, shot.image.height); y++)
        for (int x = std::max(b[0] + kRim, 0); x < std::min(b[2] - kRim, shot.image.width); x++) {
            const uint32_t p = shot.image.pixels[size_t(y) * size_t(shot.image.width) + size_t(x)];
            brightness.push_back(int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF));
        }
    if (brightness.empty()) return -1.0;
    std::vector<int> sorted = brightness;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    long standing = 0;
    for (int v : brightness) standing += std::abs(v - median) > 45;
    return double(standing) / double(brightness.size());
}

// The share of a box's pixels (the box of `element` in the first shot) that differ clearly
// between two shots of the same size.
double differingShare(const Shot &a, const Shot &b, const std::vector<int> &box) {
    if (!a.valid() || !b.valid() || a.image.width != b.image.width || a.image.height != b.image.height) return -1.0;
    long differing = 0, count = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], a.image.height); y++)
        for (int x = std::max(box[0], 0); x < std::min(box[2], a.image.width); x++, count++) {
            const size_t i = size_t(y) * size_t(a.image.width) + size_t(x);
            int sum = 0;
            for (int shift : {16, 8, 0})
                sum += std::abs(int((a.image.pixels[i] >> shift) & 0xFF) - int((b.image.pixels[i] >> shift) & 0xFF));
            differing += sum > 90;
        }
    return count ? double(differing) / double(count) : -1.0;
}

// The English pack in a folder of the test's own, with its per-user folder beside it.
class DemoEndToEnd : public testing::Test {
protected:
    TempFolder root;
    Player player{root.path(), fs::path(VY_DEMO_GAME_DIR) / "data.pak"};
};

// The adventure's save in a user folder, or an empty path when there is none.
fs::path adventureSave(const fs::path &userdata) {
    for (const auto &entry : fs::recursive_directory_iterator(userdata))
        if (entry.path().filename().string().ends_with("_adventure.sav")) return entry.path();
    return {};
}

}  // namespace

// Played once: the player types a name on the title menu's plate, New game leads into the
// workshop, the lantern is lit, the player climbs to the loft (which saves the game), and the
// program is killed outright. Played again, the profile still has the name, and Continue brings
// the player back to the loft with the lantern lit.
TEST_F(DemoEndToEnd, KeepsItsProgressThroughAKill) {
    const ProgramRun first = player.play(kStartNamed + kLightTheLantern + kClimbToTheLoft, "loft.png");
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_TRUE(first.killed) << first.log;
    EXPECT_EQ(replayErrors(first.log), "");
    {
        SCOPED_TRACE("title");
        checkTitle(Shot(player.shots / "title"));
    }
    {
        SCOPED_TRACE("workshop");
        checkWorkshop(Shot(player.shots / "workshop"));
    }
    {
        SCOPED_TRACE("name plate");
        const Shot title(player.shots / "title");
        ASSERT_TRUE(title.valid());
        EXPECT_GT(inkShare(title, "KUIEdit_profile_name"), 0.02) << "the name shows on the plate";
    }
    {
        SCOPED_TRACE("the lantern lit");
        const Shot dark(player.shots / "workshop"), lit(player.shots / "lit");
        ASSERT_EQ(dark.boxes.count("lantern"), 1u);
        EXPECT_GT(differingShare(dark, lit, dark.boxes.at("lantern")), 0.02) << "its flame shows";
    }
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"game:##profile_name_01=AdaLov", "#lantern_lit=0", "#lantern_lit=1"}))
        << first.log;

    const ProgramRun second = player.play(kContinue);
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(replayErrors(second.log), "");
    EXPECT_EQ(player.records(), (std::vector<std::string>{"workshop:#lantern_lit=1", "game:##profile_name_01=AdaLov"}))
        << second.log;
}

// A save cut short (the loft's, say, by a full disk) with no save before it to fall back on: the
// game says so in its log and the title comes back, instead of a black screen for ever, with a
// message that the saved game could not be read (not there before Continue was clicked).
TEST_F(DemoEndToEnd, ComesBackToTheTitleWhenTheOnlySaveIsCut) {
    const ProgramRun first = player.play(kStartNamed + kLightTheLantern + kClimbToTheLoft, "loft.png");
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    const fs::path save = adventureSave(player.folder.parent_path() / "userdata");
    ASSERT_FALSE(save.empty());
    std::filesystem::remove(std::filesystem::path(save).replace_extension(".bak"));
    std::filesystem::resize_file(save, std::filesystem::file_size(save) / 2);

    const ProgramRun second = player.play("until continue_button\nticks 20\nscreenshot before save_unread_message\n"
                                          "click continue_button\nwait 30\nuntil continue_button\n"
                                          "until save_unread_message 300\nticks 20\n"
                                          "screenshot unread save_unread_message\nquit\n");
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(replayErrors(second.log), "") << second.log;
    EXPECT_NE(second.log.find("does not load"), std::string::npos) << second.log;
    const Shot before(player.shots / "before"), unread(player.shots / "unread");
    ASSERT_TRUE(before.valid());
    EXPECT_EQ(before.boxes.count("save_unread_message"), 0u) << "no message before";
    ASSERT_TRUE(unread.valid());
    EXPECT_GT(inkShare(unread, "save_unread_message"), 0.02) << "the message is written";
}

// A save cut short beside a good save before it (here a copy of the same save): Continue says the
// cut one does not load and brings the game back from the one before it, in the loft with the
// lantern lit, instead of a black screen or a fresh game.
TEST_F(DemoEndToEnd, ContinuesFromTheSaveBeforeOneCutShort) {
    const ProgramRun first = player.play(kStartNamed + kLightTheLantern + kClimbToTheLoft, "loft.png");
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    const fs::path save = adventureSave(player.folder.parent_path() / "userdata");
    ASSERT_FALSE(save.empty());
    std::filesystem::copy_file(save, std::filesystem::path(save).replace_extension(".bak"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(save, std::filesystem::file_size(save) / 2);

    const ProgramRun second = player.play("until continue_button\nclick continue_button\nuntil portal_tower\n"
                                          "record workshop:#lantern_lit\nquit\n");
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(replayErrors(second.log), "") << second.log;
    EXPECT_NE(second.log.find("does not load"), std::string::npos) << second.log;
    EXPECT_EQ(player.records(), (std::vector<std::string>{"workshop:#lantern_lit=1"})) << second.log;
}

// The adventure played to its end: the drawer opened with the key, clicks about at random there
// barring the pointer for a while, and every object in it found,
// the wall clock wound in its close-up, each hint pointing at what is still to do, then up
// through the loft to the clock tower. The workshop's music, the clockmaker's greeting and the
// clock's chime (once as the clock wakes, once as it is wound) are heard, and the music of each
// place the player comes to.
TEST_F(DemoEndToEnd, PlaysTheAdventureToItsEnd) {
    const ProgramRun run = player.play(kStart + kToTheEnd);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"hud:#hint_element=workbench", "ho_drawer:#drawer_done=1", "#^pinion=bar",
                                        "hud:#hint_element=zz_clock", "#clock_wound=0", "#clock_wound=1",
                                        "#^pinion=used", "hud:#hint_shown=2", "hud:#hint_element=portal_loft",
                                        "hud:#hint_element=portal_tower", "hud:#hint_element=portal_clockworks"}))
        << run.log;
    EXPECT_EQ(countLines(run.log, "Replay: heard data/music/workshop@"), 2)
        << "in the workshop, and back from the drawer";
    EXPECT_EQ(countLines(run.log, "Replay: heard data/voice/greeting!"), 1) << run.log;
    EXPECT_EQ(countLines(run.log, "Replay: heard data/sounds/chime"), 2) << run.log;
    // Each of the six finds sparkles, though the last one's sparkle may still ring.
    EXPECT_EQ(countLines(run.log, "Replay: heard data/sounds/found"), 6) << run.log;
    // The title's opening, the hint, the key taken and turned in the lock, the lantern lit, the
    // finds and the praise, the close-up opening and closing, the ways taken, the loft's spare
    // lantern and big gear.
    for (const char *sound : {"opening", "hint", "pickup", "unlock", "lantern", "found", "welldone", "open", "close",
                              "travel", "glass", "clank"})
        EXPECT_GE(countLines(run.log, std::string("Replay: heard data/sounds/") + sound), 1) << sound;
    // The title, the drawer, the loft and the tower each have a music of their own.
    for (const char *music : {"title", "drawer", "loft", "tower"})
        EXPECT_EQ(countLines(run.log, std::string("Replay: heard data/music/") + music + "@"), 1) << music;
    {
        SCOPED_TRACE("drawer");
        const Shot drawer(player.shots / "drawer");
        ASSERT_TRUE(drawer.valid());
        EXPECT_GT(
            distance(drawer.meanOf("ho_thimble"), drawer.mean(0, 0, drawer.image.width / 16, drawer.image.height)),
            12.0);
        // Five clicks on bare wood in quick succession bar the pointer: its barred ring reaches
        // above and left of the point it rests on (500, 300), where the arrow never does.
        const Shot barred(player.shots / "barred");
        ASSERT_TRUE(barred.valid());
        ASSERT_EQ(barred.image.width, 1024);
        EXPECT_GT(differingShare(barred, drawer, {482, 282, 498, 298}), 0.1);
    }
    {
        SCOPED_TRACE("zoom zone");
        const Shot zoom(player.shots / "zoom"), wound(player.shots / "wound");
        ASSERT_TRUE(zoom.valid());
        EXPECT_GT(distance(zoom.meanOf("clock_close"), zoom.mean(0, 0, zoom.image.width / 16, zoom.image.height)),
                  12.0);
        // Wound, the hands sweep to midnight: the minute hand leaves the quarter to (left of the
        // dial's pin, 100 pixels from the top).
        ASSERT_EQ(zoom.image.width, 1024);
        EXPECT_GT(differingShare(zoom, wound, {440, 97, 500, 103}), 0.3);
        // A line says why the clock would not wind with empty hands, and another what winding it did.
        EXPECT_GT(inkShare(Shot(player.shots / "unwound"), "msg_text"), 0.02);
        EXPECT_GT(inkShare(wound, "msg_text"), 0.02);
    }
    {
        SCOPED_TRACE("loft");
        const Shot loft(player.shots / "loft");
        ASSERT_TRUE(loft.valid());
        EXPECT_GT(distance(loft.meanOf("portal_tower"), loft.mean(0, 0, loft.image.width / 16, loft.image.height)),
                  12.0);
    }
    {
        SCOPED_TRACE("nothing left here");
        // The hint's ring lights up the ladder, the way out towards what is left, with its shimmer.
        const Shot shot(player.shots / "to_the_ladder");
        ASSERT_TRUE(shot.valid());
        ASSERT_EQ(shot.boxes.count("hint_marker"), 1u);
        ASSERT_EQ(shot.boxes.count("portal_loft"), 1u);
        EXPECT_GT(inkShare(shot, "hint_marker"), 0.05) << "the ring is seen";
        const std::vector<int> &marker = shot.boxes.at("hint_marker"), &ladder = shot.boxes.at("portal_loft");
        const int markerX = (marker[0] + marker[2]) / 2, markerY = (marker[1] + marker[3]) / 2;
        EXPECT_TRUE(markerX >= ladder[0] && markerX <= ladder[2] && markerY >= ladder[1] && markerY <= ladder[3])
            << "the ring stands on the ladder";
        EXPECT_EQ(shot.boxes.count("hint_none"), 0u) << "no word that nothing is left";
    }
    {
        SCOPED_TRACE("struck out");
        // The names of the found objects on the list under the drawer are struck out with a red
        // line; before the first find the plate holds no such red.
        const Shot before(player.shots / "drawer"), struck(player.shots / "struck");
        ASSERT_TRUE(before.valid() && struck.valid());
        ASSERT_EQ(struck.boxes.count("inventory_background"), 1u);
        const std::vector<int> &plate = struck.boxes.at("inventory_background");
        const auto redPixels = [&plate](const Shot &shot) {
            int count = 0;
            for (int y = std::max(plate[1], 0); y < std::min(plate[3], shot.image.height); y++)
                for (int x = std::max(plate[0], 0); x < std::min(plate[2], shot.image.width); x++) {
                    const uint32_t p = shot.image.pixels[size_t(y) * size_t(shot.image.width) + size_t(x)];
                    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                    if (r > 110 && g < 70 && b < 70 && r > 2 * g) count++;
                }
            return count;
        };
        EXPECT_LT(redPixels(before), 20);
        // Two names struck out (the coins', the last of the three found, and the gear's), each
        // line 4 pixels thick along a name of well over 75 pixels.
        EXPECT_GT(redPixels(struck), 2 * 4 * 75) << "the found names are struck out";
    }
    {
        SCOPED_TRACE("the loft's spare lantern");
        EXPECT_GT(inkShare(Shot(player.shots / "loft_line"), "msg_text"), 0.02) << "its line shows over the bar";
    }
    {
        SCOPED_TRACE("well done");
        const Shot shot(player.shots / "well_done");
        ASSERT_TRUE(shot.valid());
        EXPECT_GT(inkShare(shot, "well_done"), 0.02) << "the praise is written";
    }
    {
        SCOPED_TRACE("tower");
        // The great dial's pale glass fills the middle of the tower's wall.
        const Shot tower(player.shots / "tower");
        ASSERT_TRUE(tower.valid());
        const int w = tower.image.width, h = tower.image.height;
        const std::vector<double> dial = tower.mean(w * 400 / 1024, h * 320 / 768, w * 480 / 1024, h * 360 / 768);
        ASSERT_EQ(dial.size(), 3u);
        EXPECT_GT(dial[0], 150.0);
        EXPECT_GT(dial[0], dial[2] + 20.0);
    }
}

// The French pack plays the same way, and its texts are its own: where the game's name and the
// button's words stand, both runs have ink and the pictures differ; the typed
// name on the plate is the same in both, and so is the title picture around them.
TEST_F(DemoEndToEnd, PlaysInFrench) {
    const std::string replay = kStartNamed + kAskForAHint + kLightTheLantern + "quit\n";
    Player french(fs::path(root.path()) / "French", fs::path(VY_DEMO_GAME_DIR) / "French" / "data.pak");
    const ProgramRun englishRun = player.play(replay);
    ASSERT_TRUE(englishRun.started);
    if (!headless(englishRun)) GTEST_SKIP() << "no headless OpenGL";
    const ProgramRun run = french.play(replay);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(run.log.find("ERROR"), std::string::npos) << run.log;
    const Shot title(french.shots / "title");
    checkTitle(title);
    checkWorkshop(Shot(french.shots / "workshop"));
    EXPECT_EQ(french.records(),
              (std::vector<std::string>{"game:##profile_name_01=AdaLov", "#lantern_lit=0", "#lantern_lit=1"}))
        << run.log;

    const Shot englishTitle(player.shots / "title");
    ASSERT_TRUE(englishTitle.valid());
    // The hint's ring speaks no language: it shows in both.
    EXPECT_GT(inkShare(Shot(player.shots / "hint"), "hint_marker"), 0.05);
    EXPECT_GT(inkShare(Shot(french.shots / "hint"), "hint_marker"), 0.05);
    struct {
        const Shot &english, &french;
        const char *element;
    } const texts[] = {{englishTitle, title, "game_name"}, {englishTitle, title, "new_game_button"}};
    for (const auto &text : texts) {
        SCOPED_TRACE(text.element);
        ASSERT_EQ(text.english.boxes.count(text.element), 1u);
        EXPECT_GT(inkShare(text.english, text.element), 0.02);
        EXPECT_GT(inkShare(text.french, text.element), 0.02);
        EXPECT_GT(differingShare(text.english, text.french, text.english.boxes.at(text.element)), 0.02);
    }
    ASSERT_EQ(title.boxes.count("KUIEdit_profile_name"), 1u);
    EXPECT_GT(inkShare(title, "KUIEdit_profile_name"), 0.02);
    EXPECT_LT(differingShare(englishTitle, title, title.boxes.at("KUIEdit_profile_name")), 0.005) << "the same name";
    // Between the game's name and the plate.
    EXPECT_LT(differingShare(englishTitle, title, {0, 150, title.image.width, 225}), 0.005) << "the same picture";
}

// The options popup: full screen switched off and the music lowered by a quarter are written to
// options.cfg when the popup closes, and a restart starts with them.
const char *kChangeTheOptions = R"(until new_game_button
click options_button
until options_back
ticks 200
screenshot options fullscreen_box fullscreen_tick music_pip_3 sound_pip_3
click fullscreen_box
ticks 10
click music_less
ticks 100
screenshot changed fullscreen_box fullscreen_tick music_pip_3 sound_pip_3
click options_back
ticks 50
quit
)";

const char *kReadTheOptions = R"(until new_game_button
record game:##fullscreen_mode
record game:##music_volume
record game:##sound_volume
quit
)";

TEST_F(DemoEndToEnd, OptionsAreKeptAcrossARestart) {
    const ProgramRun first = player.play(kChangeTheOptions);
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(first.exitCode, 0) << first.log;
    EXPECT_EQ(replayErrors(first.log), "");
    const std::string options =
        readFile((player.folder.parent_path() / "userdata" / "Velmor" / "ClockmakersLantern" / "options.cfg").string());
    EXPECT_NE(options.find("fullscreen=0\n"), std::string::npos) << options;
    EXPECT_NE(options.find("music=0.500\n"), std::string::npos) << options;
    EXPECT_NE(options.find("sfx=0.750\n"), std::string::npos) << options;
    {
        SCOPED_TRACE("what the popup shows");
        // Before: the box ticked, three pips of music and of sound; after: the box empty and the
        // music's third pip gone, the sound's still there.
        const Shot before(player.shots / "options"), after(player.shots / "changed");
        ASSERT_TRUE(before.valid() && after.valid());
        ASSERT_EQ(before.boxes.count("fullscreen_tick"), 1u) << "ticked at first";
        EXPECT_GT(distance(before.meanOf("fullscreen_tick"), after.meanOf("fullscreen_box")), 30.0);
        EXPECT_EQ(after.boxes.count("fullscreen_tick"), 0u) << "no tick shown once switched off";
        ASSERT_EQ(before.boxes.count("music_pip_3"), 1u);
        EXPECT_EQ(after.boxes.count("music_pip_3"), 0u);
        EXPECT_EQ(after.boxes.count("sound_pip_3"), 1u);
    }

    const ProgramRun second = player.play(kReadTheOptions);
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(player.records(), (std::vector<std::string>{"game:##fullscreen_mode=0", "game:##music_volume=0.5",
                                                          "game:##sound_volume=0.75"}))
        << second.log;
}

// A first start keeps the game's proportions and says so: the popup opened for the first time shows
// the box ticked, and one click on it lets the picture stretch and empties the box; the next click
// ticks it again, and Back keeps the choice in options.cfg.
const char *kToggleTheProportions = R"(until new_game_button
click options_button
until options_back
ticks 100
record game:##fixed_aspect_ratio
screenshot kept proportions_box proportions_tick
click proportions_box
move 8 8
ticks 60
record game:##fixed_aspect_ratio
screenshot stretched proportions_box proportions_tick
click proportions_box
move 8 8
ticks 60
record game:##fixed_aspect_ratio
screenshot kept_again proportions_box proportions_tick
click proportions_box
ticks 20
click options_back
ticks 50
quit
)";

TEST_F(DemoEndToEnd, TheProportionsBoxShowsTheFirstStartsChoiceAndOneClickChangesBoth) {
    const ProgramRun run = player.play(kToggleTheProportions);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"game:##fixed_aspect_ratio=1", "game:##fixed_aspect_ratio=0",
                                        "game:##fixed_aspect_ratio=1"}))
        << run.log;
    const Shot kept(player.shots / "kept"), stretched(player.shots / "stretched"), keptAgain(player.shots / "kept_again");
    ASSERT_TRUE(kept.valid() && stretched.valid() && keptAgain.valid());
    EXPECT_EQ(kept.boxes.count("proportions_tick"), 1u) << "ticked on the first opening";
    EXPECT_EQ(stretched.boxes.count("proportions_tick"), 0u) << "emptied by the first click";
    EXPECT_EQ(keptAgain.boxes.count("proportions_tick"), 1u);
    ASSERT_EQ(kept.boxes.count("proportions_box"), 1u);
    EXPECT_GT(distance(kept.meanOf("proportions_box"), stretched.meanOf("proportions_box")), 30.0)
        << "the tick is seen in the box";
    const std::string options =
        readFile((player.folder.parent_path() / "userdata" / "Velmor" / "ClockmakersLantern" / "options.cfg").string());
    EXPECT_NE(options.find("fixed_aspect_ratio=0\n"), std::string::npos) << options;
}

// The player's hand and the screen's changes, as frames show them: leaving the title menu fades
// through an in-between frame; the arrow is drawn where the pointer rests on bare wall; over the
// ladder (a way up) the pointer becomes the broad arrow, which reaches above the point it rests on
// (the arrow never does), and the ladder's tooltip plate with the place's name comes up beside it.
const char *kPointerAndTooltip = R"(until new_game_button
ticks 10
screenshot title
click new_game_button
ticks 20
screenshot fading
until lantern
ticks 30
move 500 420
ticks 5
screenshot arrow
move portal_loft
ticks 5
screenshot over_ladder portal_loft
ticks 60
screenshot tooltip portal_loft
quit
)";

TEST_F(DemoEndToEnd, FadesThePointerAndATooltip) {
    const ProgramRun run = player.play(kPointerAndTooltip);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    endtoend::expectCleanRun(run);
    const Shot title(player.shots / "title"), fading(player.shots / "fading");
    const Shot arrow(player.shots / "arrow"), overLadder(player.shots / "over_ladder");
    const Shot tooltip(player.shots / "tooltip");
    for (const Shot *shot : {&title, &fading, &arrow, &overLadder, &tooltip}) ASSERT_TRUE(shot->valid());
    {
        SCOPED_TRACE("a fade has an in-between frame");
        auto brightness = [](const Shot &shot) {
            const std::vector<double> m = shot.mean(0, 0, shot.image.width, shot.image.height);
            return m[0] + m[1] + m[2];
        };
        EXPECT_LT(brightness(fading), brightness(title) * 0.9) << "darker than the menu";
        EXPECT_GT(brightness(fading), brightness(title) * 0.1) << "not black yet";
    }
    // Game coordinates are the picture's pixels here (1024 x 768, no offset).
    ASSERT_EQ(arrow.image.width, 1024);
    {
        SCOPED_TRACE("the arrow is drawn");
        // Below and right of its tip, on bare wall; the pointer has gone from there a shot later.
        EXPECT_GT(differingShare(arrow, overLadder, {502, 422, 520, 450}), 0.1);
    }
    {
        SCOPED_TRACE("over a way out the pointer is the broad arrow");
        // The ladder's middle is at (62, 340); the broad arrow's head reaches 20 px above it,
        // where the ladder shows the wall between two rungs.
        EXPECT_GT(differingShare(overLadder, arrow, {50, 331, 74, 339}), 0.3);
    }
    {
        SCOPED_TRACE("the tooltip");
        // Its plate comes up 40 px right of and 20 px below the pointer, and fades in.
        EXPECT_GT(differingShare(tooltip, arrow, {106, 362, 150, 382}), 0.2);
    }
}

// What a player expects of the keyboard and of things that cannot be done yet (a popup takes
// clicks once it has opened, a second after it shows). Escape on the title
// asks whether to leave (No keeps the game running); on a fresh profile New game starts at once.
// In the workshop the key in the bar names itself beside the pointer, and the workbench clicked
// with empty hands says it is locked. Escape opens the pause menu, which holds the game still
// until Resume; from it the main menu saves the game, and New game over that saved game asks
// first, Yes starting afresh.
const char *kComforts = R"(until new_game_button
ticks 30
key ESCAPE
until confirm_no 200
ticks 100
screenshot quit_question confirm_quit confirm_new_game
click confirm_no
ticks 60
click new_game_button
until lantern
ticks 50
move 500 420
ticks 30
screenshot room msg_text
move ^brass_key
ticks 60
screenshot key_name
click workbench
ticks 60
screenshot locked msg_text
key ESCAPE
until pause_resume 200
ticks 100
screenshot paused pause_resume pause_options pause_main_menu
record game:##paused
click pause_resume
ticks 60
record game:##paused
key ESCAPE
until pause_main_menu 200
ticks 100
click pause_main_menu
until new_game_button
ticks 30
click new_game_button
until confirm_yes 200
ticks 100
screenshot new_question confirm_new_game confirm_quit
click confirm_yes
until lantern
record workshop:#lantern_lit
quit
)";

TEST_F(DemoEndToEnd, AnswersEscapeAndSaysWhatCannotBeDone) {
    const ProgramRun run = player.play(kComforts);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    endtoend::expectCleanRun(run);
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"game:##paused=1", "game:##paused=0", "workshop:#lantern_lit=0"}))
        << run.log;
    // The buttons click, the pause menu opens with a breath of air, the locked bench rattles.
    for (const char *sound : {"click", "open", "rattle"})
        EXPECT_GE(countLines(run.log, std::string("Replay: heard data/sounds/") + sound), 1) << sound;
    struct {
        const char *shot, *shown, *hidden;
    } const questions[] = {{"quit_question", "confirm_quit", "confirm_new_game"},
                           {"new_question", "confirm_new_game", "confirm_quit"}};
    for (const auto &q : questions) {
        SCOPED_TRACE(q.shot);
        const Shot shot(player.shots / q.shot);
        ASSERT_TRUE(shot.valid());
        ASSERT_EQ(shot.boxes.count(q.shown), 1u);
        EXPECT_EQ(shot.boxes.count(q.hidden), 0u);
        EXPECT_GT(inkShare(shot, q.shown), 0.02) << "the question is written";
    }
    {
        SCOPED_TRACE("pause menu");
        const Shot paused(player.shots / "paused");
        ASSERT_TRUE(paused.valid());
        for (const char *button : {"pause_resume", "pause_options", "pause_main_menu"}) {
            ASSERT_EQ(paused.boxes.count(button), 1u) << button;
            EXPECT_GT(inkShare(paused, button), 0.02) << button;
        }
    }
    const Shot room(player.shots / "room"), keyName(player.shots / "key_name"), locked(player.shots / "locked");
    ASSERT_TRUE(room.valid() && keyName.valid() && locked.valid());
    ASSERT_EQ(room.image.width, 1024);
    {
        SCOPED_TRACE("the key's name");
        // The tooltip's plate comes up right of the key in the bar, over the bar's next slots.
        EXPECT_GT(differingShare(keyName, room, {270, 740, 360, 762}), 0.2);
    }
    {
        SCOPED_TRACE("locked");
        ASSERT_EQ(locked.boxes.count("msg_text"), 1u);
        EXPECT_GT(differingShare(locked, room, locked.boxes.at("msg_text")), 0.05) << "the message is written";
    }
}

// The guide's contents line under the pointer lies on a lit band; Back on the contents and Next
// on the last page are pale; the lock's page and the tray's show different pictures. The credits
// roll under the panel's frame: a title passing the top edge leaves the frame as it was.
const char *kGuideAndCredits = R"(until guide_button
wait 20
click guide_button
until guide_next
ticks 60
move e_sg_toc_01
ticks 30
screenshot toc toc_band guide_prev guide_next guide_close
click e_sg_toc_02
ticks 30
click guide_next
ticks 20
screenshot lock_page sg_image_01
click guide_next
ticks 20
screenshot tray_page sg_image_01
click guide_next
ticks 20
click guide_next
ticks 20
click guide_next
ticks 20
click guide_next
ticks 20
screenshot last_page guide_prev guide_next guide_close
click guide_close
until credits_button
ticks 30
click credits_button
until e_credits_target
ticks 600
screenshot credits_start
ticks 480
screenshot credits_edge
ticks 920
record credits:#credits_ended
quit
)";

TEST_F(DemoEndToEnd, TheGuideShowsWhereItLeadsAndTheCreditsStayOnTheirPanel) {
    const ProgramRun run = player.play(kGuideAndCredits);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    endtoend::expectCleanRun(run);
    const Shot toc(player.shots / "toc"), last(player.shots / "last_page");
    ASSERT_TRUE(toc.valid() && last.valid());
    EXPECT_EQ(toc.boxes.count("toc_band"), 1u) << "the line under the pointer is lit";
    auto brightness = [](const std::vector<double> &mean) {
        return mean.size() == 3 ? mean[0] + mean[1] + mean[2] : 0.0;
    };
    // Pale: the plate stands out less from the paper than Close does.
    EXPECT_GT(brightness(toc.meanOf("guide_prev")), brightness(toc.meanOf("guide_close")) + 90.0)
        << "Back on the contents";
    EXPECT_LT(distance(toc.meanOf("guide_next"), toc.meanOf("guide_close")), 20.0) << "Next on the contents leads on";
    EXPECT_GT(brightness(last.meanOf("guide_next")), brightness(last.meanOf("guide_close")) + 90.0)
        << "Next on the last page";
    EXPECT_LT(distance(last.meanOf("guide_prev"), last.meanOf("guide_close")), 20.0);
    {
        SCOPED_TRACE("each puzzle its own picture");
        const Shot lock(player.shots / "lock_page"), tray(player.shots / "tray_page");
        ASSERT_TRUE(lock.valid() && tray.valid());
        ASSERT_EQ(lock.boxes.count("sg_image_01"), 1u);
        EXPECT_GT(differingShare(lock, tray, lock.boxes.at("sg_image_01")), 0.1);
    }
    {
        SCOPED_TRACE("credits under the frame");
        // The game's title has rolled from the middle to the top edge, under the frame's top.
        const Shot start(player.shots / "credits_start"), edge(player.shots / "credits_edge");
        ASSERT_TRUE(start.valid() && edge.valid());
        ASSERT_EQ(start.image.width, 1024);
        EXPECT_GT(differingShare(start, edge, {300, 360, 724, 392}), 0.005) << "the title has moved on";
        EXPECT_LT(differingShare(start, edge, {0, 0, 1024, 30}), 0.002) << "nothing is drawn over the frame";
    }
    // Slow enough to be read: twenty seconds in, the credits still roll.
    EXPECT_EQ(player.records(), (std::vector<std::string>{"credits:#credits_ended=0"})) << run.log;
}

namespace {

// What looks alive in the workshop, and the sound its answer makes.
struct Prop {
    const char *element, *sound;
};
const Prop kWorkshopProps[] = {{"songbird", "chirp"}, {"shelf", "page"},   {"window_light", "glass"},
                               {"gear_01", "tick"},   {"gear_02", "tick"}, {"note", "page"}};

// The sounds heard after the replay's click on an element, up to its next click.
std::vector<std::string> heardAfterClickOn(const std::string &log, const std::string &element) {
    std::vector<std::string> heard;
    const std::string click = "Replay: click " + element, mark = "Replay: heard ";
    size_t at = log.find(click + "\n");
    if (at == std::string::npos) return heard;
    const size_t end = log.find("Replay: click ", at + click.size());
    for (size_t line = log.find(mark, at); line != std::string::npos && line < end; line = log.find(mark, line + 1))
        heard.push_back(log.substr(line + mark.size(), log.find('\n', line) - line - mark.size()));
    return heard;
}

}  // namespace

// A new game: every prop of the workshop that looks alive answers a click with its own sound and a
// line over the bar (each line has faded before the next click), and none of them says the drawer
// is locked. Up in the tower, the door into the works is latched while the lantern is dark and the
// clock stopped: the click leaves the player in the tower, rattles the door and says why, and the
// hint there points back down towards the workshop's tasks.
TEST_F(DemoEndToEnd, TheWorkshopsPropsAnswerAndTheWorksWaitForItsTasks) {
    std::string replay = "until new_game_button\nwait 10\nclick new_game_button\nuntil lantern\nticks 100\n";
    for (const Prop &prop : kWorkshopProps)
        replay += std::string("click ") + prop.element + "\nticks 30\nscreenshot line_" + prop.element +
                  " msg_text\nticks 400\n";
    replay += "click portal_loft\nuntil portal_tower\nclick portal_tower\nuntil portal_clockworks\nticks 20\n"
              "click portal_clockworks\nticks 30\nscreenshot latched msg_text\nrecord ##main_scene\n"
              "click hint_button\nticks 20\nrecord hud:#hint_element\nquit\n";
    const ProgramRun run = player.play(replay);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    endtoend::expectCleanRun(run);
    for (const Prop &prop : kWorkshopProps) {
        SCOPED_TRACE(prop.element);
        const std::vector<std::string> heard = heardAfterClickOn(run.log, prop.element);
        EXPECT_NE(std::find(heard.begin(), heard.end(), std::string("data/sounds/") + prop.sound), heard.end())
            << run.log;
        EXPECT_EQ(std::find(heard.begin(), heard.end(), "data/sounds/rattle"), heard.end()) << "nothing locked";
        EXPECT_GT(inkShare(Shot(player.shots / (std::string("line_") + prop.element)), "msg_text"), 0.02);
    }
    EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=tower", "hud:#hint_element=portal_loft"}))
        << run.log;
    const std::vector<std::string> heard = heardAfterClickOn(run.log, "portal_clockworks");
    EXPECT_NE(std::find(heard.begin(), heard.end(), "data/sounds/rattle"), heard.end()) << run.log;
    EXPECT_GT(inkShare(Shot(player.shots / "latched"), "msg_text"), 0.02) << "a line says why";
}

// Commands the replay cannot do end the game with a clear line instead of hanging.
TEST_F(DemoEndToEnd, ReplayErrorsEndTheGame) {
    struct {
        const char *replay;
        const char *error;
    } const cases[] = {
        {"until new_game_button\nclick no_such_element\n", "no element no_such_element shown"},
        {"until no_such_element 30\n", "no no_such_element in time"},
        {"wait 1\njump\n", "cannot do \"jump\""},
        {"until new_game_button\nclick ^no_such_item\n", "no item ^no_such_item shown"},
        {"wait 1\nkey F13\n", "cannot press the key F13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replay);
        const ProgramRun run = player.play(c.replay);
        ASSERT_TRUE(run.started);
        if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
        EXPECT_EQ(run.exitCode, 0) << run.log;
        EXPECT_NE(replayErrors(run.log).find(c.error), std::string::npos) << run.log;
    }
}
