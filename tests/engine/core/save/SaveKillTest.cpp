// A real process killed in the middle of its saves: whenever the kill lands, the save loads, and
// it holds a number at least as new as the last save known to be complete.

#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestFiles.h"

namespace {

// Starts the helper saving from first on, waits until its first save is in place, lets it run
// for a while and kills it. False when the helper never got ready.
bool runAndKill(const std::string &stem, int first, std::chrono::microseconds runFor) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string number = std::to_string(first);
        execl(VY_SAVE_LOOP_HELPER, VY_SAVE_LOOP_HELPER, stem.c_str(), number.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char ready[6] = {};
    size_t got = 0;
    while (got < sizeof ready) {
        const ssize_t n = read(out[0], ready + got, sizeof ready - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(out[0]);
    std::this_thread::sleep_for(runFor);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return got == sizeof ready;
}

// The number of the save that loads, or -1.
int loadedNumber(const std::string &stem, VySaveLoad &result) {
    VySaveArchive archive;
    int32_t number = -1;
    result = VySaveFile::load(stem.c_str(), archive, [&number](VySaveArchive &opened) {
        int32_t head = -1, tail = -2;
        std::vector<uint8_t> filler(60000);
        if (!opened.serializeInt(head)) return false;
        for (int chunk = 0; chunk < 5; chunk++)
            if (!opened.serializeBytes(filler.data(), int(filler.size()))) return false;
        if (!opened.serializeInt(tail) || head != tail || !opened.atEnd()) return false;
        number = head;
        return true;
    });
    return number;
}

}  // namespace

TEST(SaveKill, APreviousSaveAlwaysLoadsAfterAKill) {
    TempFolder folder;
    const std::string stem = (folder / "profile_kill_main");
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(0, 30000);
    int complete = 0;  // the newest save known to be in place
    for (int round = 0; round < 12; round++) {
        ASSERT_TRUE(runAndKill(stem, complete + 1, std::chrono::microseconds(delay(random)))) << round;
        complete++;
        VySaveLoad result = VySaveLoad::Failed;
        const int number = loadedNumber(stem, result);
        ASSERT_TRUE(result == VySaveLoad::Loaded || result == VySaveLoad::LoadedBackup) << round;
        EXPECT_GE(number, complete) << "round " << round;
        complete = number;
    }
}
