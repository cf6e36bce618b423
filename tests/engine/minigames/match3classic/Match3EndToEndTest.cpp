// A classic match-3 game played to a win by the built program: a tiny game made by the test (a
// 4 x 4 board on a 320 x 240 screen, pictures drawn here), no window system and no sound device,
// input from a replay file. One swap by two clicks matches the top row; a second swap matches a row
// whose fall makes a second match; the scene's script shows its banner after six figures.

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/image/KImage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

#ifdef VY_RUNTIME_PROGRAM

namespace fs = std::filesystem;

namespace {

// No shape on it: swapping (1,0) with (1,1) makes the top row of A, then swapping (1,3) with
// (1,2) makes a row of D, after which the figures above fall into a row of B.
const char *const kBoard[] = {"ABAC", "CABD", "DCDB", "BDCA"};
constexpr uint32_t kColours[] = {0xFFE04030u, 0xFF30B050u, 0xFF3060E0u, 0xFFE0C030u};

void writePng(const fs::path &path, int w, int h, uint32_t colour) {
    const std::vector<uint32_t> pixels(size_t(w) * size_t(h), colour);
    const std::vector<uint8_t> file = encodePicture(pixels.data(), w, h, true, KImage::kFilePng);
    writeFile(path.string(), std::string_view(reinterpret_cast<const char *>(file.data()), file.size()));
}

// A scene record of a picture element at (x, y).
std::string pictureElement(const std::string &name, int w, int h, int x, int y, int z) {
    return "O " + name + ":" + name + ".png\nI " + name + ".png\nW " + std::to_string(w) + "\nH " + std::to_string(h) +
           "\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) +
           "\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 " + std::to_string(z) + "\n";
}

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

struct Game {
    fs::path folder, out;

    explicit Game(const fs::path &root) : folder(root / "game"), out(root / "out") {
        fs::remove_all(root);
        const fs::path scene = folder / "data/main/match3_play";
        fs::create_directories(scene);
        fs::create_directories(out);
        writeFile((folder / "game.xml").string(),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Game>\n  <GameName>Match Test</GameName>\n"
                  "  <SafeGameName>MatchTest</SafeGameName>\n  <GameVersion>0.1</GameVersion>\n"
                  "  <ScreenWidth>320</ScreenWidth>\n  <ScreenHeight>240</ScreenHeight>\n"
                  "  <WideScreen>no</WideScreen>\n  <WideScreenWidth>320</WideScreenWidth>\n"
                  "  <HDResolution>no</HDResolution>\n  <CollectorsEdition>no</CollectorsEdition>\n</Game>\n");
        writeFile((folder / "data/game.cfg").string(), "textures.atlas=0\nstartup=match3_play\n");
        writeFile((folder / "data/content.cfg").string(), "main=main\n");
        writeFile((folder / "data/main/scenes.cfg").string(), "data/main/match3_play/match3_play\n");
        std::string records = pictureElement("table", 160, 160, 160, 120, 1);
        writePng(scene / "table.png", 160, 160, 0xFF202020u);
        for (int i = 0; i < 4; i++) {
            // The figure templates stand off the screen.
            const std::string name = "fig" + std::to_string(i);
            records += pictureElement(name, 40, 40, -100, -100, 2);
            writePng(scene / (name + ".png"), 40, 40, kColours[i]);
        }
        // Click targets at the centres of the cells the replay swaps, under the table; the banner
        // the script shows on a win.
        for (const auto &[column, row] : {std::pair{1, 0}, {1, 1}, {1, 2}, {1, 3}}) {
            const std::string name = "at_" + std::to_string(column) + "_" + std::to_string(row);
            records += pictureElement(name, 4, 4, 100 + 40 * column, 60 + 40 * row, 0);
            writePng(scene / (name + ".png"), 4, 4, 0x00000000u);
        }
        records += pictureElement("banner", 100, 20, 160, 220, 3);
        writePng(scene / "banner.png", 100, 20, 0xFFFFFFFFu);
        writeFile((scene / "match3_play.scene").string(), records);
        writeFile((scene / "match3_play.script").string(), sceneScript());
    }

    // Runs the program on the replay; the log, or an empty text when it did not end in time.
    std::string play(const std::string &replay) {
        const fs::path replayFile = out / "replay.txt", logFile = out / "log.txt";
        writeFile(replayFile.string(), replay);
        const pid_t child = fork();
        if (child < 0) return "";
        if (child == 0) {
            const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log < 0 || chdir(folder.c_str()) != 0) _exit(126);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            setenv("XDG_DATA_HOME", (folder.parent_path() / "userdata").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("VY_INPUT_REPLAY", replayFile.c_str(), 1);
            setenv("VY_INPUT_REPLAY_OUT", out.c_str(), 1);
            execl(VY_RUNTIME_PROGRAM, VY_RUNTIME_PROGRAM, static_cast<char *>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return readFile(logFile.string());
    }

    std::string records() const { return readFile((out / "record.txt").string()); }
};

}  // namespace

TEST(Match3EndToEnd, PlaysToAWinByClicks) {
    Game game(fs::temp_directory_path() / ("vy-match3-" + std::to_string(getpid())));
    const std::string log = game.play("until at_1_0\n"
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
    ASSERT_FALSE(log.empty()) << "the program did not end";
    EXPECT_EQ(log.find(", ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("is a plain scene"), std::string::npos) << log;
    EXPECT_EQ(game.records(), "#destroyed=0\n#destroyed=3\n#destroyed=9\n#won=1\n") << log;
}

#endif
