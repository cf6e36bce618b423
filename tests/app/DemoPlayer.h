#pragma once
// The demo game played by the built program in a test: a copy of the game folder (game.xml and
// one language's pack) with its own per-user folder, run headless on a replay file; what it
// logged, the values it recorded and its screenshots with the boxes of their named elements.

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
#include <sys/wait.h>
#include <unistd.h>

#include "framework/image/KImage.h"
#include "tests/support/TestFiles.h"

namespace demoplay {

namespace fs = std::filesystem;

struct ProgramRun {
    bool started = false;  // the program could be started
    bool killed = false;   // killed by the test once killAfter showed up
    int exitCode = -1;     // the exit code when it ended by itself
    std::string log;       // what it wrote to stderr and stdout
};

// A game folder with game.xml and the pack of one language, and a per-user folder beside it.
struct Player {
    fs::path folder;
    fs::path shots;

    Player(const fs::path &root, const fs::path &pack) : folder(root / "game"), shots(root / "shots") {
        fs::create_directories(folder);
        fs::create_directories(shots);
        fs::copy_file(fs::path(VY_DEMO_GAME_DIR) / "game.xml", folder / "game.xml");
        fs::copy_file(pack, folder / "data.pak");
    }

    // Plays the replay; when killAfter names a file of the shots folder, the program is killed
    // with SIGKILL as soon as that file exists. A program still running after two minutes is killed
    // too (and counts as not ending).
    ProgramRun play(const std::string &replay, const std::string &killAfter = "") {
        const fs::path replayFile = shots / "replay.txt";
        writeFile(replayFile.string(), replay);
        const fs::path logFile = shots / "log.txt";
        std::error_code ignored;
        fs::remove(shots / "record.txt", ignored);
        if (!killAfter.empty()) fs::remove(shots / killAfter, ignored);
        ProgramRun run;
        const pid_t child = fork();
        if (child < 0) return run;
        if (child == 0) {
            const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log < 0 || chdir(folder.c_str()) != 0) _exit(126);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            setenv("XDG_DATA_HOME", (folder.parent_path() / "userdata").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("VY_INPUT_REPLAY", replayFile.c_str(), 1);
            setenv("VY_INPUT_REPLAY_OUT", shots.c_str(), 1);
            execl(VY_RUNTIME_PROGRAM, VY_RUNTIME_PROGRAM, static_cast<char *>(nullptr));
            _exit(127);
        }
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
        run.log = readFile(logFile.string());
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

inline bool headless(const ProgramRun &run) {
    return run.log.find("game window successfully created") != std::string::npos;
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

// The replay's error lines in a log, one a line; empty when the replay ran clean.
inline std::string replayErrors(const std::string &log) {
    std::string errors;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("Replay:") != std::string::npos && line.find("ERROR") != std::string::npos) errors += line + "\n";
    return errors;
}

}  // namespace demoplay
