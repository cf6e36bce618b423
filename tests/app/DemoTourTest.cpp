// The clock's works of the demo game played by the built program, in two runs. The first pages
// the title menu's Guide (the clockmaker's notebook, the demo's strategy guide) from its table of
// contents to its last page, starts a new game, does the workshop's tasks that open the works
// (the lantern lit, the drawer searched, the clock wound with the pinion found there), climbs
// through the loft and the tower into the works, opens the gem tray and leaves it by its Back plate, then wins four puzzles by scripted
// input (the lock's gems dragged, the tray's gems swapped by clicks, the spring's pins dragged, a
// marbles shot into the chain) and is killed inside the fifth. The second continues the saved game
// in the fifth puzzle, wins it (beads shot into the beads), and the works' finale (its picture
// checked: five ticks and the message, fully lit) rolls the credits to their end and back to the
// title menu. Every win is checked by the game's variables and a screenshot, the guide's place by
// the variables it keeps. Then Continue on the title says the story is told rather than playing
// the finale again, and a New game quit in its first scene is the game the next Continue finds.
// A third run asks for a hint in the works, solves two puzzles and opens each again (the works come
// back by themselves), and asks again: the hint passes the two solved.
// A fourth clicks the Skip plates of the marble wheel and the escapement: no shot is fired.
// A fifth shoots a bead past the strands up to the escapement's bridge, where it stays.
// Puzzles left half played by their Back plate (the lock, the tray and the wheel) and found again
// after a restart's Continue start over: their boards are laid out afresh, and so their counts
// start from nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/DemoPlayer.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace demoplay;

// Clicks Next n times.
std::string turnPages(int n) {
    std::string replay;
    for (int i = 0; i < n; i++) replay += "click guide_next\nticks 10\n";
    return replay;
}

// Nine pages in two chapters: the contents' second line opens the second chapter (seven pages)
// and Back on its first page goes back to the contents; there the first Next opens the first
// page, eight more reach the last (the seventh of the second chapter), and one more changes
// nothing. The fourth page of the
// second chapter shows a screenshot.
const std::string kReadTheGuide = "until guide_button\nwait 20\nclick guide_button\nuntil guide_next\nwait 10\n"
                                  "record #e_sg_chapter_current_page\n"
                                  "click e_sg_toc_02\nticks 10\nrecord #e_sg_chapter_total_pages\n"
                                  "click guide_prev\nticks 10\nrecord #e_sg_chapter_current_page\n" +
                                  turnPages(3) +
                                  "record #e_sg_chapter_current_page\nrecord #e_sg_chapter_total_pages\n" +
                                  turnPages(3) + "screenshot shot_page sg_image_01 sg_text\n" + turnPages(4) +
                                  "record #e_sg_chapter_current_page\nclick guide_close\n";

// The works open once the workshop's tasks are done.
const std::string kToTheWorks = R"(until new_game_button
wait 10
click new_game_button
until lantern
)" + kDoTheWorkshopsTasks + R"(click portal_loft
until portal_tower
click portal_tower
until portal_clockworks
click portal_clockworks
until station_lock
wait 10
screenshot works station_lock station_gems station_springs station_marbles station_beads
click station_gems
until back_button
click back_button
until station_lock
)";

// The lock's board of 6 x 6 cells of 64 around (512, 400): three swaps by drag, each lining up
// three gems in the topmost row still full, so that nothing falls into a match of its own.
const std::string kIntoTheLock = "click station_lock\nuntil match3\nticks 50\n";
const std::string kLockFirstSwap = "drag 416 240 416 304 10\nticks 150\n";
const std::string kLockSecondSwap = "drag 480 304 480 368 10\nticks 150\n";
// The ruby and emerald of the top left corner swapped line nothing up: they slide back.
const std::string kLockRefusedSwap = "drag 352 240 416 240 10\nticks 150\n";
const std::string kOpenTheLock = kIntoTheLock + kLockRefusedSwap + kLockFirstSwap + kLockSecondSwap + R"(drag 672 368 672 432 10
ticks 100
record #destroyed
record ##tour_lock
record #count_text
screenshot lock_won match3
until station_lock
)";

// The tray's board of 4 x 4 cells of 64 around (512, 400): two swaps by two clicks each; the
// second one's fall makes a second match.
const std::string kIntoTheTray = "click station_gems\nuntil table\nticks 50\n";
const std::string kTrayFirstSwap = "click 480 304\nticks 20\nclick 480 368\nticks 200\n";
const std::string kFreeTheTray = kIntoTheTray + kTrayFirstSwap + R"(click 480 496
ticks 20
click 480 432
ticks 100
record #destroyed
record ##tour_gems
record #count_text
screenshot gems_won table
until station_lock
)";

// The mainspring starts with seven crossings; three pins dragged to their places (pin 2 to the top,
// pin 4 to the right, pin 7 to the bottom left) undo them, the count going down with each.
const char *kUntangleTheSpring = R"(click station_springs
until untangle_pin_03
ticks 50
record #count_text
screenshot springs_tangled progress untangle_pin_02
drag untangle_pin_02 512 180 20
ticks 20
record #count_text
drag untangle_pin_04 800 420 20
ticks 20
record #count_text
drag untangle_pin_07 300 610 20
ticks 50
record ##tour_springs
record #count_text
screenshot springs_won untangle_pin_03 progress
until station_lock
)";

// The chain rolls in game time; seed 1 makes its marbles and the cannon's the same each run. Three
// seconds in, the chain holds two brass marbles between rubies: the cannon's brass goes between
// them, the three brass go and the rubies on either side close the gap, three of a kind, and go
// too: six marbles. The ruby goes in beside the head's ruby, the brass and the pearl after it have
// no partners and are shot off the board to the right, and the next ruby makes three rubies at
// the head: nine marbles gone.
const std::string kIntoTheWheel = "seed 1\nclick station_marbles\nuntil gun\nticks 300\n";
const std::string kWheelFirstShot = "click 378 200\nticks 60\n";
const std::string kFreeTheWheel = kIntoTheWheel + kWheelFirstShot + R"(click 450 200
ticks 60
click 760 600
ticks 40
click 760 600
ticks 40
click 462 200
ticks 50
record #won
record ##tour_marbles
record #count_text
screenshot marbles_won render
until station_lock
)";

// A solved puzzle opened again: its finished board shows, and the works come back by themselves
// (the puzzle keeps its state when left, so its win does not come again).
std::string reopenSolved(const char *station, const char *piece) {
    return std::string("click ") + station + "\nuntil " + piece + "\nticks 20\nrecord #won\nuntil station_lock 600\n";
}

// The hint button in the works points at the first puzzle still to solve, never at the hatch
// back down while puzzles are left.
const char *kAskForAHintInTheWorks = "click hint_button\nticks 10\nrecord hud:#hint_element\nticks 250\n";

const char *kIntoTheEscapement = R"(click station_beads
until gun
ticks 20
screenshot in_beads gun
ticks 1000
)";

// Continue brings the player back into the escapement; with seed 1 the cannon holds teal, amber,
// rose, violet and rose beads. The teal goes under the left strand's teal pair, then the amber
// under its amber pair; the rose under the middle strand's rose pair, then the violet under its
// violet pair; the last rose goes in beside the right strand's rose pair at the top, and the teal
// pair under it falls: the bridge is cleared, which wins it. The works' finale (every station ticked, the great clock
// running) rolls the credits, which end on the title menu. The finale is waited for in game time:
// the works hold still (the game busy) from the win until the credits, and show the finale once
// faded in, three seconds long.
const char *kContinueAndFinish = R"(until continue_button
wait 10
seed 1
click continue_button
until gun
ticks 50
record ##tour_lock
record ##tour_gems
record ##tour_springs
record ##tour_marbles
click 368 272
ticks 200
click 368 187
ticks 200
click 511 272
ticks 200
click 511 187
ticks 200
click 600 132
ticks 100
record #won
record ##tour_beads
record #count_text
screenshot beads_won render
ticks 400
screenshot finale works_message done_lock done_gems done_springs done_marbles done_beads
until e_credits_target 3000
until new_game_button 6000
record credits:#credits_ended
quit
)";

// After the finale: Continue on the title shows that the story is told and the title stays; New
// game goes into the workshop, and the player quits there.
const char *kContinueAfterTheEnd = R"(until continue_button
wait 10
screenshot title_again finished_message
click continue_button
ticks 100
until continue_button
screenshot finished finished_message
record ##main_scene
click new_game_button
until confirm_yes 200
ticks 100
click confirm_yes
until lantern
quit
)";

const char *kContinueTheNewGame = R"(until continue_button
wait 10
click continue_button
until lantern
record ##main_scene
record ##tour_lock
quit
)";

// Whether a box holds a picture with many colours (a board of gems, a medallion), not a plain
// one: the mean distance of its pixels from their mean colour.
bool busy(const Shot &shot, const std::string &element) {
    const std::vector<double> mean = shot.meanOf(element);
    if (mean.size() != 3) return false;
    const std::vector<int> &box = shot.boxes.at(element);
    double sum = 0.0;
    long count = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], shot.image.height); y++)
        for (int x = std::max(box[0], 0); x < std::min(box[2], shot.image.width); x++, count++) {
            const uint32_t p = shot.image.pixels[size_t(y) * size_t(shot.image.width) + size_t(x)];
            sum += distance({double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)}, mean);
        }
    return count > 0 && sum / double(count) > 30.0;
}

// How many pixels of a box differ clearly between two screenshots of one size.
int changedPixels(const Shot &a, const Shot &b, const std::vector<int> &box) {
    if (a.image.width != b.image.width || a.image.height != b.image.height || box.size() != 4) return 0;
    int changed = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], a.image.height); y++)
        for (int x = std::max(box[0], 0); x < std::min(box[2], a.image.width); x++) {
            const size_t at = size_t(y) * size_t(a.image.width) + size_t(x);
            int difference = 0;
            for (int shift : {0, 8, 16})
                difference +=
                    std::abs(int((a.image.pixels[at] >> shift) & 0xFF) - int((b.image.pixels[at] >> shift) & 0xFF));
            changed += difference > 60;
        }
    return changed;
}

// The Skip plates of the two puzzles with a cannon, clicked once they show: each puzzle counts as
// solved, its count full, and no shot leaves the cannon.
std::string skipWithTheCannon(const char *station) {
    return std::string("click ") + station +
           "\nuntil gun\nticks 2100\nclick skip_button\nticks 20\nrecord #won\nrecord #count_text\n"
           "until station_lock\n";
}

// From the cannon (512, 692) up to the top right corner of the escapement's field, right of the
// strands: the bead touches none of them, reaches the bridge and hangs there, one bead more on
// the bridge.
const char *kShootAtTheBareBridge = R"(click station_beads
until gun
ticks 50
record #count_text
click 776 102
ticks 150
record #count_text
screenshot bead_on_bridge render
quit
)";

// Records the puzzle's count and leaves it by its Back plate.
const std::string kCountAndLeave = "record #destroyed\nclick back_button\nuntil station_lock\n";

// The lock's first two swaps (six gems), the tray's first (three) and the wheel's first shot
// (six marbles), each puzzle left by its Back plate; the works' arrival saves the game.
const std::string kLeaveThePuzzlesHalfPlayed = kIntoTheLock + kLockFirstSwap + kLockSecondSwap + kCountAndLeave +
                                               kIntoTheTray + kTrayFirstSwap + kCountAndLeave + kIntoTheWheel +
                                               kWheelFirstShot + kCountAndLeave + "quit\n";

// Continued, the lock's board is full again: its first swap matches three gems of the nine, and
// the lock stays shut. The tray's board is full again too, and the wheel's chain starts over: its
// first shot takes six marbles of the nine.
const std::string kContinueIntoThePuzzles =
    "until continue_button\nwait 10\nclick continue_button\nuntil station_lock\nwait 10\n" + kIntoTheLock +
    "record #destroyed\n" + kLockFirstSwap + "record #won\n" + kCountAndLeave + kIntoTheTray + kCountAndLeave +
    kIntoTheWheel + "record #destroyed\n" + kWheelFirstShot + "record #destroyed\nquit\n";

}  // namespace

TEST(DemoTour, EveryPuzzlePlaysToAWinAndTheCreditsRoll) {
    TempFolder root;
    Player player(root.path(), std::filesystem::path(VY_DEMO_GAME_DIR) / "data.pak");
    const ProgramRun first = player.play(kReadTheGuide + kToTheWorks + kOpenTheLock + kFreeTheTray +
                                             kUntangleTheSpring + kFreeTheWheel + kIntoTheEscapement,
                                         "in_beads.png");
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_TRUE(first.killed) << first.log;
    EXPECT_EQ(replayErrors(first.log), "");
    EXPECT_EQ(first.log.find(", ERROR"), std::string::npos) << first.log;
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"#e_sg_chapter_current_page=-1", "#e_sg_chapter_total_pages=7",
                                        "#e_sg_chapter_current_page=-1", "#e_sg_chapter_current_page=1",
                                        "#e_sg_chapter_total_pages=7", "#e_sg_chapter_current_page=7", "#destroyed=9",
                                        "##tour_lock=1", "#count_text=Gems matched: 9/9", "#destroyed=9",
                                        "##tour_gems=1", "#count_text=Gems matched: 6/6", "#count_text=Crossings left: 7",
                                        "#count_text=Crossings left: 6", "#count_text=Crossings left: 1",
                                        "##tour_springs=1", "#count_text=Crossings left: 0", "#won=1",
                                        "##tour_marbles=1", "#count_text=Marbles gone: 9/9"}))
        << first.log;
    {
        SCOPED_TRACE("guide");
        const Shot page(player.shots / "shot_page");
        ASSERT_TRUE(page.valid());
        // The page is pale paper; its screenshot is the dark velvet of a puzzle.
        const std::vector<double> shot = page.meanOf("sg_image_01"), paper = page.mean(60, 160, 120, 220);
        ASSERT_EQ(shot.size(), 3u);
        ASSERT_EQ(paper.size(), 3u);
        EXPECT_LT(shot[0] + shot[1] + shot[2] + 150.0, paper[0] + paper[1] + paper[2]);
    }
    {
        SCOPED_TRACE("works");
        const Shot works(player.shots / "works");
        ASSERT_TRUE(works.valid());
        for (const char *station :
             {"station_lock", "station_gems", "station_springs", "station_marbles", "station_beads"})
            EXPECT_TRUE(busy(works, station)) << station;
    }
    // The lock's board holds three gems fewer in each of its three upper rows; the tray has lost
    // nine of its sixteen gems.
    EXPECT_TRUE(busy(Shot(player.shots / "lock_won"), "match3"));
    EXPECT_TRUE(Shot(player.shots / "gems_won").valid());
    EXPECT_TRUE(Shot(player.shots / "springs_won").valid());
    EXPECT_TRUE(Shot(player.shots / "marbles_won").valid());
    // The works and the puzzles have their music, the moves are heard (a swap that lines nothing
    // up slides back with a sound of its own), and each of the four wins its fanfare.
    EXPECT_EQ(countLines(first.log, "Replay: heard data/sounds/solve"), 4) << first.log;
    for (const char *sound : {"music/works@", "music/puzzles@", "sounds/swap", "sounds/swap_back", "sounds/match",
                              "sounds/shoot", "sounds/land", "sounds/burst"})
        EXPECT_GT(countLines(first.log, std::string("Replay: heard data/") + sound), 0) << sound;

    const ProgramRun second = player.play(kContinueAndFinish);
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(replayErrors(second.log), "");
    EXPECT_EQ(second.log.find(", ERROR"), std::string::npos) << second.log;
    EXPECT_EQ(player.records(), (std::vector<std::string>{"##tour_lock=1", "##tour_gems=1", "##tour_springs=1",
                                                          "##tour_marbles=1", "#won=1", "##tour_beads=1",
                                                          "#count_text=Beads left: 0", "credits:#credits_ended=1"}))
        << second.log;
    EXPECT_EQ(countLines(second.log, "Replay: heard data/sounds/solve"), 1) << second.log;
    for (const char *sound : {"sounds/shoot", "sounds/burst", "sounds/fall"})
        EXPECT_GT(countLines(second.log, std::string("Replay: heard data/") + sound), 0) << sound;
    {
        // The finale against the works as they were found: every station wears its green tick,
        // and the message stands over the backdrop, fully lit.
        SCOPED_TRACE("finale");
        const Shot finale(player.shots / "finale"), works(player.shots / "works");
        ASSERT_TRUE(finale.valid());
        ASSERT_TRUE(works.valid());
        for (const char *mark : {"done_lock", "done_gems", "done_springs", "done_marbles", "done_beads"}) {
            ASSERT_EQ(finale.boxes.count(mark), 1u) << mark;
            const std::vector<int> &box = finale.boxes.at(mark);
            // The tick's green disc turns the box from brass (more red than green) towards green.
            const std::vector<double> ticked = finale.meanOf(mark), bare = works.mean(box[0], box[1], box[2], box[3]);
            ASSERT_EQ(ticked.size(), 3u) << mark;
            ASSERT_EQ(bare.size(), 3u) << mark;
            EXPECT_GT(ticked[1] - ticked[0], bare[1] - bare[0] + 12.0)
                << mark << ": " << ticked[1] - ticked[0] << " vs " << bare[1] - bare[0];
            EXPECT_GT(changedPixels(finale, works, box), 48 * 48 / 2) << mark;
        }
        ASSERT_EQ(finale.boxes.count("works_message"), 1u);
        EXPECT_GT(changedPixels(finale, works, finale.boxes.at("works_message")), 1000);
        // Away from the message and the marks the works are as bright as before.
        EXPECT_LT(distance(finale.mean(40, 520, 240, 620), works.mean(40, 520, 240, 620)), 8.0);
    }

    // The game played to its end: Continue stays on the title, which says the story is told,
    // instead of the finale and the credits again. New game then (asked over the finished game and
    // answered Yes), quit in its first scene, is the game Continue finds: the workshop of a game
    // with no puzzle solved.
    const ProgramRun third = player.play(kContinueAfterTheEnd);
    EXPECT_EQ(third.exitCode, 0) << third.log;
    EXPECT_EQ(replayErrors(third.log), "") << third.log;
    EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=title"})) << third.log;
    EXPECT_EQ(Shot(player.shots / "title_again").boxes.count("finished_message"), 0u) << "no message before Continue";
    EXPECT_EQ(Shot(player.shots / "finished").boxes.count("finished_message"), 1u) << third.log;
    const ProgramRun fourth = player.play(kContinueTheNewGame);
    EXPECT_EQ(fourth.exitCode, 0) << fourth.log;
    EXPECT_EQ(replayErrors(fourth.log), "") << fourth.log;
    EXPECT_EQ(player.records(), (std::vector<std::string>{"##main_scene=workshop", "##tour_lock=0"})) << fourth.log;
}

TEST(DemoTour, TheHintPassesSolvedPuzzlesWhichOpenAgainOnlyForAMoment) {
    TempFolder root;
    Player player(root.path(), std::filesystem::path(VY_DEMO_GAME_DIR) / "data.pak");
    const ProgramRun run = player.play(std::string(kToTheWorks) + kAskForAHintInTheWorks + kUntangleTheSpring +
                                       reopenSolved("station_springs", "untangle_pin_03") + kOpenTheLock +
                                       reopenSolved("station_lock", "match3") + kAskForAHintInTheWorks + "quit\n");
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(run.log.find(", ERROR"), std::string::npos) << run.log;
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"hud:#hint_element=station_lock", "#count_text=Crossings left: 7",
                                        "#count_text=Crossings left: 6", "#count_text=Crossings left: 1",
                                        "##tour_springs=1", "#count_text=Crossings left: 0", "#won=1", "#destroyed=9",
                                        "##tour_lock=1", "#count_text=Gems matched: 9/9", "#won=1",
                                        "hud:#hint_element=station_gems"}))
        << run.log;
}

TEST(DemoTour, PuzzlesLeftHalfPlayedStartOverAfterContinue) {
    TempFolder root;
    Player player(root.path(), std::filesystem::path(VY_DEMO_GAME_DIR) / "data.pak");
    const ProgramRun first = player.play(kToTheWorks + kLeaveThePuzzlesHalfPlayed);
    ASSERT_TRUE(first.started);
    if (!headless(first)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(first.exitCode, 0) << first.log;
    EXPECT_EQ(replayErrors(first.log), "");
    EXPECT_EQ(player.records(), (std::vector<std::string>{"#destroyed=6", "#destroyed=3", "#destroyed=6"}))
        << first.log;

    const ProgramRun second = player.play(kContinueIntoThePuzzles);
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(replayErrors(second.log), "") << second.log;
    EXPECT_EQ(second.log.find(", ERROR"), std::string::npos) << second.log;
    EXPECT_EQ(player.records(), (std::vector<std::string>{"#destroyed=0", "#won=0", "#destroyed=3", "#destroyed=0",
                                                          "#destroyed=0", "#destroyed=6"}))
        << second.log;
}

TEST(DemoTour, SkipPlatesFireNoShot) {
    TempFolder root;
    Player player(root.path(), std::filesystem::path(VY_DEMO_GAME_DIR) / "data.pak");
    const ProgramRun run = player.play(std::string(kToTheWorks) + skipWithTheCannon("station_marbles") +
                                       skipWithTheCannon("station_beads") + "quit\n");
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(player.records(), (std::vector<std::string>{"#won=1", "#count_text=Marbles gone: 9/9", "#won=1",
                                                          "#count_text=Beads left: 0"}))
        << run.log;
    EXPECT_EQ(countLines(run.log, "Replay: heard data/sounds/shoot"), 0) << run.log;
    EXPECT_EQ(countLines(run.log, "Replay: heard data/sounds/solve"), 2) << run.log;
}

TEST(DemoTour, ABeadThatTouchesNoOtherStaysUnderTheBridge) {
    TempFolder root;
    Player player(root.path(), std::filesystem::path(VY_DEMO_GAME_DIR) / "data.pak");
    const ProgramRun run = player.play(kToTheWorks + kShootAtTheBareBridge);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(player.records(), (std::vector<std::string>{"#count_text=Beads left: 12", "#count_text=Beads left: 13"}))
        << run.log;
    EXPECT_EQ(countLines(run.log, "Replay: heard data/sounds/shoot"), 1) << run.log;
    EXPECT_EQ(countLines(run.log, "Replay: heard data/sounds/land"), 1) << "it came to rest: " << run.log;
}
