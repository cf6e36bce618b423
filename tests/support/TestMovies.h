#pragma once
// Test movies made with the ffmpeg command-line tool. Every frame n of the pattern movies is one
// flat colour, so a decoded picture tells its number. A movie is made once and kept in a cache
// folder that test processes share; its file name carries a hash of its recipe, so a changed
// recipe makes a new file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testmovies {

constexpr int kFrames = 10;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct Rgb {
    int r, g, b;
};
inline Rgb patternColour(int frame) { return {20 * frame + 10, 128, 230 - 20 * frame}; }

inline ::testing::AssertionResult colourNear(Rgb actual, Rgb expected, int tolerance = 12) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ")";
}

// Waits for the player's worker threads: true once `ready` holds. The long limit only stops a
// hung test.
template <class Predicate>
bool waitFor(Predicate ready) {
    for (int i = 0; i < 20000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ready();
}

inline const std::string kFfmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";

// The pattern movie's input and frames (kFrames of kWidth x kHeight at 25 per second), less the
// encoder.
inline std::string patternRecipe() {
    return kFfmpeg + "-f lavfi -i \"color=c=black:s=64x48:r=25,format=rgb24,"
                     "geq=r='20*N+10':g='128':b='230-20*N'\" -frames:v 10 -pix_fmt yuv420p ";
}

// A movie twice as wide whose right half is the alpha of the left: colour (200, 40, 90) on the
// left, a grey ramp 4 * x on the right; Theora, less the container.
inline std::string packedAlphaRecipe() {
    return kFfmpeg + "-f lavfi -i \"color=c=0xC8285A:s=64x48:r=25\" "
                     "-f lavfi -i \"color=c=black:s=64x48:r=25,format=gray,geq=lum='X*4'\" "
                     "-filter_complex \"[0]format=yuv420p[c];[1]format=yuv420p[a];[c][a]hstack\" "
                     "-frames:v 10 -c:v libtheora -q:v 10";
}

// The bytes of movie `name` made by `recipe` (a shell command less its output file name), kept in
// the cache folder. Empty, with a test failure, when it cannot be made.
inline std::vector<uint8_t> madeMovie(const std::filesystem::path &cache, const std::string &name,
                                      const std::string &recipe) {
    static std::mutex lock;
    static std::map<std::string, std::vector<uint8_t>> made;
    std::lock_guard guard(lock);
    if (recipe.empty()) {
        ADD_FAILURE() << "no recipe for " << name;
        return {};
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016zx_", std::hash<std::string>{}(recipe));
    const std::filesystem::path file = cache / (hash + name);
    if (auto it = made.find(file.string()); it != made.end()) return it->second;
    std::filesystem::create_directories(cache);
    if (!std::filesystem::exists(file)) {
        // Written under a private name first: other test processes may want the same movie.
        const std::filesystem::path temp = cache / (std::to_string(::getpid()) + "_" + name);
        const std::string command = recipe + " \"" + temp.string() + "\"";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "making the movie failed: " << command;
            return {};
        }
        std::filesystem::rename(temp, file);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    made[file.string()] = bytes;
    return bytes;
}

}  // namespace testmovies
