#pragma once
// The built program played by an end-to-end test, as a player would start it: in a game folder,
// with a per-user folder of its own, no window system (SDL's offscreen driver) and no sound
// device, its input from a replay file. What it logged, the values the replay recorded and its
// screenshots with the boxes of their named elements are read back. The test program defines
// VY_RUNTIME_PROGRAM, the path of the program.
//
// Main thread of the test only.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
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

extern char **environ;

namespace endtoend {

namespace fs = std::filesystem;

struct ProgramRun {
    bool started = false;              // the program could be started
    bool killed = false;               // killed by the test once killAfter showed up
    int exitCode = -1;                 // the exit code when it ended by itself
    int endSignal = 0;                 // the signal that ended it, when one did
    std::string log;                   // what it wrote to stderr and stdout
    std::vector<std::string> records;  // the values record wrote, in order
    fs::path shots;                    // the folder of the screenshots
};

// A game folder ("game"), the folder of the replay, its screenshots, record.txt and the log
// ("shots") and the per-user folder ("userdata"), side by side under one root.
struct ReplayPlayer {
    fs::path folder;
    fs::path shots;

    explicit ReplayPlayer(const fs::path &root) : folder(root / "game"), shots(root / "shots") {
        fs::create_directories(folder);
        fs::create_directories(shots);
    }

    // Plays the replay; when killAfter names a file of the shots folder, the program is killed
    // with SIGKILL as soon as that file exists. A program still running after two minutes is killed
    // too (and counts as not ending). extra holds "NAME=value" entries of the program's
    // environment that replace the test's own.
    ProgramRun play(const std::string &replay, const std::string &killAfter = "",
                    const std::vector<std::string> &extra = {}) const {
        const fs::path replayFile = shots / "replay.txt";
        writeFile(replayFile.string(), replay);
        const fs::path logFile = shots / "log.txt";
        std::error_code ignored;
        fs::remove(shots / "record.txt", ignored);
        if (!killAfter.empty()) fs::remove(shots / killAfter, ignored);
        ProgramRun run;
        run.shots = shots;
        // The program's environment: the test's own, but for the window system, the sound device,
        // the per-user folder and the replay.
        std::vector<std::string> environment = {
            "XDG_DATA_HOME=" + (folder.parent_path() / "userdata").string(), "SDL_VIDEODRIVER=offscreen",
            "SDL_AUDIODRIVER=dummy", "VY_INPUT_REPLAY=" + replayFile.string(), "VY_INPUT_REPLAY_OUT=" + shots.string()};
        environment.insert(environment.end(), extra.begin(), extra.end());
        auto replaced = [&extra](const std::string &entry) {
            return std::any_of(extra.begin(), extra.end(), [&entry](const std::string &own) {
                return own.compare(0, own.find('=') + 1, entry, 0, entry.find('=') + 1) == 0;
            });
        };
        for (char **e = environ; *e; e++) {
            const std::string entry = *e;
            if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("SDL_", 0) != 0 && entry.rfind("VY_", 0) != 0 &&
                !replaced(entry))
                environment.push_back(entry);
        }
        std::vector<char *> envp;
        for (std::string &entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        char *argv[] = {const_cast<char *>(VY_RUNTIME_PROGRAM), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, VY_RUNTIME_PROGRAM, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return run;
        run.started = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        for (;;) {
            if (waitpid(child, &status, WNOHANG) == child) break;
            const bool timedOut = std::chrono::steady_clock::now() > deadline;
            if (timedOut || (!killAfter.empty() && fs::exists(shots / killAfter))) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                run.killed = !timedOut;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!run.killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.endSignal = WTERMSIG(status);
        run.log = readFile(logFile.string());
        run.records = records();
        return run;
    }

    // The values record wrote, in order.
    std::vector<std::string> records() const {
        std::vector<std::string> lines;
        std::istringstream in(readFile((shots / "record.txt").string()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// The program made its window: where there is no headless OpenGL it could not, and the test
// has nothing to check.
inline bool headless(const ProgramRun &run) {
    return run.log.find("game window successfully created") != std::string::npos;
}

// The replay's error lines of the log, one a line; empty when it played every command.
inline std::string replayErrors(const std::string &log) {
    std::string errors;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("Replay:") != std::string::npos && line.find("ERROR") != std::string::npos) errors += line + "\n";
    return errors;
}
inline bool replayFailed(const std::string &log) { return !replayErrors(log).empty(); }

// How many lines of the log hold `text`.
inline int countLines(const std::string &log, const std::string &text) {
    int count = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
    return count;
}

// The run ended by itself with exit code 0, having played every command of its replay.
inline void expectCleanRun(const ProgramRun &run) {
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(replayFailed(run.log)) << run.log;
}

// A screenshot with the boxes of its named elements.
struct Shot {
    KImage image;
    std::map<std::string, std::vector<int>> boxes;

    explicit Shot(const fs::path &stem) {
        const std::string png = readFile(stem.string() + ".png");
        image.decode(KImage::kFilePng, reinterpret_cast<const uint8_t *>(png.data()), png.size());
        std::istringstream in(readFile(stem.string() + ".txt"));
        for (std::string name; in >> name;) {
            std::vector<int> &box = boxes[name];
            for (int value; box.size() < (name == "size" ? 2u : 4u) && in >> value;) box.push_back(value);
        }
    }
    ~Shot() { image.freePixels(); }
    Shot(const Shot &) = delete;
    Shot &operator=(const Shot &) = delete;
    bool valid() const { return image.pixels && image.width > 0 && image.height > 0; }

    // The mean colour (red, green, blue) of a rectangle, clipped to the picture.
    std::vector<double> mean(int x1, int y1, int x2, int y2) const {
        x1 = std::max(x1, 0), y1 = std::max(y1, 0);
        x2 = std::min(x2, image.width), y2 = std::min(y2, image.height);
        double sum[3] = {};
        long count = 0;
        for (int y = y1; y < y2; y++)
            for (int x = x1; x < x2; x++, count++) {
                const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
                sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
            }
        if (!count) return {};
        return {sum[0] / double(count), sum[1] / double(count), sum[2] / double(count)};
    }
    std::vector<double> meanOf(const std::string &element) const {
        auto it = boxes.find(element);
        if (it == boxes.end()) return {};
        const std::vector<int> &b = it->second;
        return mean(b[0], b[1], b[2], b[3]);
    }
};

// The distance between two mean colours (red, green, blue); -1 when either is missing.
inline double distance(const std::vector<double> &a, const std::vector<double> &b) {
    if (a.size() != 3 || b.size() != 3) return -1.0;
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace endtoend
