// The two shooting mini-games played to a win by the built program: a tiny game made by the test
// (game.xml, one scene with its script and pictures, loose files in the game folder) whose scene
// is the ball chain ("zuma") or the bubble shooter ("bubbleshooter"), run headless with a replay
// that waits for the game to be ready, shoots at a point and waits for the script's win sign.
// Both games use one ball kind, so what the random generator draws cannot change the play.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/image/KImage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

extern char **environ;

namespace {

// A PNG picture of w x h pixels of one colour (0xAARRGGBB), round when asked.
std::string picture(int w, int h, uint32_t colour, bool round = false) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h), colour);
    if (round)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const float dx = x + 0.5f - w * 0.5f, dy = y + 0.5f - h * 0.5f;
                if (dx * dx + dy * dy > w * w * 0.25f) pixels[static_cast<size_t>(y * w + x)] = 0;
            }
    const std::vector<uint8_t> png = encodePicture(pixels.data(), w, h, true, KImage::kFilePng);
    return std::string(png.begin(), png.end());
}

// A scene-file element: its name, picture, size and place.
std::string element(const std::string &name, const std::string &image, int w, int h, int x, int y, int z = 10) {
    std::ostringstream text;
    text << "O " << name << (image.empty() ? "" : ":" + image) << "\n";
    if (!image.empty()) text << "I " << image << "\n";
    if (w > 0 && h > 0) text << "W " << w << "\nH " << h << "\n";
    text << "X 1\nK 0 " << x << "\nY 1\nK 0 " << y << "\nZ 1\nK 0 " << z << "\nR 1\nK 0 1\nS 1\nK 0 1\n";
    return text.str();
}

// A game folder holding one scene of the given name as its start, with a 400 x 300 screen.
class TinyGame {
public:
    explicit TinyGame(const std::string &scene) : m_scene(scene) {
        m_root.write("game/game.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Game>
  <GameName>Shooting Range</GameName>
  <SafeGameName>ShootingRange</SafeGameName>
  <GameVersion>0.1</GameVersion>
  <ScreenWidth>400</ScreenWidth>
  <ScreenHeight>300</ScreenHeight>
  <WideScreen>no</WideScreen>
  <WideScreenWidth>400</WideScreenWidth>
  <HDResolution>no</HDResolution>
  <CollectorsEdition>no</CollectorsEdition>
</Game>
)");
        m_root.write("game/data/game.cfg", "textures.atlas=0\nstartup=" + scene + "\n");
        m_root.write("game/data/content.cfg", "main=main\n");
        m_root.write("game/data/main/scenes.cfg", "data/main/data/scenes/" + scene + "/" + scene + "\n");
        write("back.png", picture(400, 300, 0xFF203040));
        write("ball.png", picture(20, 20, 0xFFE0C020, true));
        write("bubble.png", picture(40, 40, 0xFF30C060, true));
        write("gun.png", picture(30, 30, 0xFF808080));
        write("sign.png", picture(8, 8, 0xFFFFFFFF));
    }

    // A file of the scene's folder.
    void write(const std::string &name, const std::string &bytes) const {
        m_root.write("game/data/main/data/scenes/" + m_scene + "/" + name, bytes);
    }

    struct Run {
        int exitCode = -1;
        std::string log;
        std::vector<std::string> records;
    };

    // Runs the program on the replay; a run that does not end within two minutes is killed.
    Run play(const std::string &replay) const {
        m_root.write("shots/replay.txt", replay);
        const std::string game = m_root / "game", shots = m_root / "shots", logFile = shots + "/log.txt";
        std::vector<std::string> environment = {"XDG_DATA_HOME=" + (m_root / "userdata"), "SDL_VIDEODRIVER=offscreen",
                                                "SDL_AUDIODRIVER=dummy", "VY_INPUT_REPLAY=" + shots + "/replay.txt",
                                                "VY_INPUT_REPLAY_OUT=" + shots};
        for (char **e = environ; *e; e++) {
            const std::string entry = *e;
            if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("SDL_", 0) != 0 && entry.rfind("VY_", 0) != 0)
                environment.push_back(entry);
        }
        std::vector<char *> envp;
        for (std::string &entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, game.c_str());
        char *argv[] = {const_cast<char *>(VY_RUNTIME_PROGRAM), nullptr};
        pid_t child = 0;
        Run run;
        const int spawned = posix_spawn(&child, VY_RUNTIME_PROGRAM, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        run.log = readFile(logFile);
        std::istringstream records(readFile(shots + "/record.txt"));
        for (std::string line; std::getline(records, line);) run.records.push_back(line);
        return run;
    }

private:
    TempFolder m_root;
    std::string m_scene;
};

bool headless(const TinyGame::Run &run) {
    return run.log.find("game window successfully created") != std::string::npos;
}

bool replayFailed(const std::string &log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("Replay:") != std::string::npos && line.find("ERROR") != std::string::npos) return true;
    return false;
}

// The replay of both games: wait for the script's ready sign and a little more, click the aim
// element (a point on the playfield above the gun), wait for the win sign, record.
const char *kShootToWin = R"(until ready
wait 100
click aim
until won
record #won
record #destroyed
screenshot won
quit
)";

TEST(ShootersEndToEnd, BallChainPlaysToAWin) {
    TinyGame game("zuma");
    // A straight path across the screen at y 100, one ball kind, the gun below the middle.
    game.write("zuma.scene",
               element("render", "back.png", 400, 300, 200, 150, 1) + element("p_00", "", 0, 0, 0, 100) +
                   element("p_01", "", 0, 0, 400, 100) + element("ball_00", "ball.png", 20, 20, -50, -50) +
                   element("gun", "gun.png", 30, 30, 200, 270) + element("place_00", "ball.png", 20, 20, 200, 270, 20) +
                   element("place_01", "ball.png", 20, 20, 240, 285, 20) +
                   element("aim", "sign.png", 8, 8, 200, 100, 30) + element("ready", "sign.png", 8, 8, 10, 10) +
                   element("won", "sign.png", 8, 8, 390, 10));
    // The chain rolls 2 pixels a tick; once its front is past the middle the game is ready, and
    // three balls destroyed win it.
    game.write("zuma.script", R"(init {
  set #zuma_main_points_00 $p_00
  set #zuma_main_points_01 $p_01
  set #zuma_special_chance 0
  set #zuma_start_speed 2
  set #zuma_normal_speed 2
  set #zuma_normal_speed_after 1
  set #zuma_enable 1
  set #destroyed 0
  set #won 0
  hide $ready
  hide $won
}
fun first_ball_position %type %kind %x %y {
  if %x > 260 {
    show $ready
  }
}
fun onDestroyed %type %kind %x %y {
  add #destroyed 1
  if #destroyed > 2 {
    set #won 1
    set #zuma_enable 0
    show $won
  }
}
)");
    const TinyGame::Run run = game.play(kShootToWin);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(replayFailed(run.log)) << run.log;
    ASSERT_EQ(run.records.size(), 2u) << run.log;
    EXPECT_EQ(run.records[0], "#won=1");
    EXPECT_NE(run.records[1], "#destroyed=0");
}

TEST(ShootersEndToEnd, BubbleShooterPlaysToAWin) {
    TinyGame game("bubbleshooter");
    // The table is the whole screen; three random rows of the one kind hang from the top.
    game.write("bubbleshooter.scene",
               element("render", "back.png", 400, 300, 200, 150, 1) + element("table", "", 400, 300, 200, 150) +
                   element("bubble_00", "bubble.png", 40, 40, -50, -50) + element("gun", "gun.png", 30, 30, 200, 270) +
                   element("place_00", "bubble.png", 40, 40, 200, 270, 20) +
                   element("place_01", "bubble.png", 40, 40, 250, 285, 20) +
                   element("aim", "sign.png", 8, 8, 200, 100, 30) + element("ready", "sign.png", 8, 8, 10, 10) +
                   element("won", "sign.png", 8, 8, 390, 10));
    game.write("bubbleshooter.script", R"(init {
  set #_table $table
  set #destroyed 0
  set #won 0
  hide $won
}
fun onDestroyed %kind %x %y {
  add #destroyed 1
  if #destroyed > 2 {
    set #won 1
    show $won
  }
}
)");
    const TinyGame::Run run = game.play(kShootToWin);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(replayFailed(run.log)) << run.log;
    ASSERT_EQ(run.records.size(), 2u) << run.log;
    EXPECT_EQ(run.records[0], "#won=1");
}

}  // namespace
