#pragma once
// The demo game played by the built program in a test: a copy of the game folder (game.xml and
// one language's pack) with its own per-user folder, run headless on a replay file
// (tests/support/ProgramRun.h: what it logged, the values it recorded and its screenshots with the
// boxes of their named elements).

#include <filesystem>
#include <string>

#include "tests/support/ProgramRun.h"

namespace demoplay {

using endtoend::countLines;
using endtoend::distance;
using endtoend::headless;
using endtoend::ProgramRun;
using endtoend::replayErrors;
using endtoend::Shot;

// A game folder with game.xml and the pack of one language, and a per-user folder beside it.
struct Player : endtoend::ReplayPlayer {
    Player(const std::filesystem::path &root, const std::filesystem::path &pack) : ReplayPlayer(root) {
        std::filesystem::copy_file(std::filesystem::path(VY_DEMO_GAME_DIR) / "game.xml", folder / "game.xml");
        std::filesystem::copy_file(pack, folder / "data.pak");
    }
};

// In the drawer: the three coins and the gear found, one after the other.
inline const std::string kFindTheCoinsAndTheGear = R"(click ho_coin|1
ticks 60
click ho_coin|2
ticks 60
click ho_coin|3
ticks 60
click ho_gear
)";

// The thimble and the loupe, the drawer's last two.
inline const std::string kFindTheThimbleAndTheLoupe = R"(click ho_thimble
ticks 60
click ho_loupe
)";

// In the drawer: the three coins, the gear, the thimble and the loupe found, one after the other.
inline const std::string kFindTheSixObjects = kFindTheCoinsAndTheGear + "ticks 60\n" + kFindTheThimbleAndTheLoupe;

// The six objects found; the game goes back to the workshop.
inline const std::string kFindTheDrawersObjects = kFindTheSixObjects + "until lantern\n";

// The workshop's tasks, from the workshop just arrived in: the lantern lit, the drawer opened with
// the brass key and searched, and the wall clock wound in its close-up with the pinion the drawer
// gave (it flies into the bar on the way back), the close-up closed by a click beside the clock.
// The door up in the tower into the clock's works is open after it.
inline const std::string kDoTheWorkshopsTasks = "ticks 20\nclick lantern\nticks 20\nclick ^brass_key\nticks 20\n"
                                                "click workbench\nuntil ho_thimble\nticks 30\n" +
                                                kFindTheDrawersObjects +
                                                "ticks 150\nclick zz_clock\nticks 80\nclick ^pinion\nticks 20\n"
                                                "click clock_close\nticks 200\nclick 900 500\nticks 80\n";

}  // namespace demoplay
