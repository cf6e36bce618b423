// The clock's works of the demo game played by the built program: the title menu's Guide (the
// clockmaker's notebook, the demo's strategy guide) paged from its table of contents to its last
// page and closed, then a new game up through the loft and the tower into the works, and each of
// the five puzzles opened from its station and left by its Back plate. Screenshots are checked by
// regions, the guide's place by the variables it keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/DemoPlayer.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace demoplay;

const char *kToTheWorks = R"(until new_game_button
wait 10
click new_game_button
until lantern
wait 10
click portal_loft
until portal_tower
click portal_tower
until portal_clockworks
click portal_clockworks
until station_lock
wait 10
screenshot works station_lock station_gems station_springs station_marbles station_beads
)";

// Opens the puzzle of a station, waits for its element `shown`, takes a shot by the name of the
// station (with the boxes of `shown` and the Back plate) and goes back to the works.
std::string visit(const std::string &station, const std::string &shown) {
    return "click station_" + station + "\nuntil " + shown + "\nwait 20\nscreenshot " + station + " " + shown +
           " back_button\nclick back_button\nuntil station_lock\n";
}

// Clicks Next n times.
std::string turnPages(int n) {
    std::string replay;
    for (int i = 0; i < n; i++) replay += "click guide_next\nwait 20\n";
    return replay;
}

// Nine pages in two chapters: the first Next opens the first page, eight more reach the last
// (the seventh of the second chapter), and one more changes nothing. The fourth page of the
// second chapter shows a screenshot.
const std::string kReadTheGuide = "until guide_button\nwait 20\nclick guide_button\nuntil guide_next\nwait 10\n"
                                  "record #e_sg_chapter_current_page\nscreenshot contents sg_toc_title\n" +
                                  turnPages(3) +
                                  "record #e_sg_chapter_current_page\nrecord #e_sg_chapter_total_pages\n" +
                                  turnPages(3) + "screenshot shot_page sg_image_01 sg_text\n" + turnPages(4) +
                                  "record #e_sg_chapter_current_page\nclick guide_close\n";

// A box's mean colour stands out from the puzzles' velvet backdrop (its left border strip).
bool standsOut(const Shot &shot, const std::string &element) {
    return distance(shot.meanOf(element), shot.mean(shot.image.width * 40 / 1024, shot.image.height / 4,
                                                    shot.image.width * 80 / 1024, shot.image.height * 3 / 4)) > 12.0;
}

// Whether a box holds a picture with many colours (a board of gems), not a plain one: the mean
// distance of its pixels from their mean colour.
bool busy(const Shot &shot, const std::string &element) {
    const std::vector<double> mean = shot.meanOf(element);
    const std::vector<int> &box = shot.boxes.at(element);
    if (mean.size() != 3) return false;
    double sum = 0.0;
    long count = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], shot.image.height); y++)
        for (int x = std::max(box[0], 0); x < std::min(box[2], shot.image.width); x++, count++) {
            const uint32_t p = shot.image.pixels[size_t(y) * size_t(shot.image.width) + size_t(x)];
            sum += distance({double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)}, mean);
        }
    return count > 0 && sum / double(count) > 30.0;
}

}  // namespace

TEST(DemoTour, TheGuidePagesToItsEndAndEveryPuzzleOpens) {
    TempFolder root;
    Player player(root.path(), std::filesystem::path(VY_DEMO_GAME_DIR) / "data.pak");
    const std::string replay = kReadTheGuide + kToTheWorks + visit("lock", "match3") + visit("gems", "table") +
                               visit("springs", "untangle_pin_01") + visit("marbles", "gun") + visit("beads", "gun") +
                               "quit\n";
    const ProgramRun run = player.play(replay);
    ASSERT_TRUE(run.started);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(replayErrors(run.log), "");
    EXPECT_EQ(run.log.find(", ERROR"), std::string::npos) << run.log;
    EXPECT_EQ(player.records(),
              (std::vector<std::string>{"#e_sg_chapter_current_page=-1", "#e_sg_chapter_current_page=1",
                                        "#e_sg_chapter_total_pages=7", "#e_sg_chapter_current_page=7"}))
        << run.log;
    {
        SCOPED_TRACE("works");
        const Shot works(player.shots / "works");
        ASSERT_TRUE(works.valid());
        for (const char *station :
             {"station_lock", "station_gems", "station_springs", "station_marbles", "station_beads"})
            EXPECT_TRUE(busy(works, station)) << station;
    }
    for (const char *station : {"lock", "gems", "springs", "marbles", "beads"}) {
        SCOPED_TRACE(station);
        const Shot shot(player.shots / station);
        ASSERT_TRUE(shot.valid());
        EXPECT_TRUE(standsOut(shot, "back_button"));
    }
    EXPECT_TRUE(busy(Shot(player.shots / "lock"), "match3")) << "the board's gems";
    EXPECT_TRUE(busy(Shot(player.shots / "gems"), "table")) << "the tray's gems";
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
}
