#pragma once
// A tiny game made by an end-to-end test and played by the built program: game.xml with a 400 x 300
// screen, one package whose start scene the test names, the files the test writes into the scene's
// folder or the game folder, and a headless run on a replay file with what it logged and recorded.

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

namespace tinygame {

// A PNG picture of w x h pixels of one colour (0xAARRGGBB), round when asked.
inline std::string picture(int w, int h, uint32_t colour, bool round = false) {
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
inline std::string element(const std::string &name, const std::string &image, int w, int h, int x, int y, int z = 10) {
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
    explicit TinyGame(const std::string &scene, const std::string &safeName = "TinyGame") : m_scene(scene) {
        m_root.write("game/game.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Game>
  <GameName>)" + safeName + R"(</GameName>
  <SafeGameName>)" + safeName + R"(</SafeGameName>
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
    }

    // A file of the scene's folder.
    void write(const std::string &name, const std::string &bytes) const {
        m_root.write("game/data/main/data/scenes/" + m_scene + "/" + name, bytes);
    }
    // A file of the game folder (a path below it).
    void writeGameFile(const std::string &path, const std::string &bytes) const { m_root.write("game/" + path, bytes); }

    struct Run {
        int exitCode = -1;
        std::string log;
        std::vector<std::string> records;
        std::string shots;  // the folder of the screenshots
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
        run.shots = shots;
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

inline bool headless(const TinyGame::Run &run) {
    return run.log.find("game window successfully created") != std::string::npos;
}

inline bool replayFailed(const std::string &log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("Replay:") != std::string::npos && line.find("ERROR") != std::string::npos) return true;
    return false;
}

}  // namespace tinygame
