#pragma once
// Shared pieces of the video player tests: an in-memory data source, tiny movies made on demand
// with the ffmpeg command-line tool, and waiting for the worker threads without a clock in the
// assertions.

#include "platform/video/TheoraDataSource.h"
#include "platform/video/TheoraVideoClip.h"
#include "platform/video/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace videotest {

class MemoryDataSource : public TheoraDataSource {
public:
    MemoryDataSource(std::string name, std::vector<uint8_t> bytes,
                     std::atomic<bool> *destroyed = nullptr)
        : mName(std::move(name)), mBytes(std::move(bytes)), mDestroyed(destroyed) {}
    ~MemoryDataSource() override {
        if (mDestroyed)
            *mDestroyed = true;
    }

    int read(void *buffer, int count) override {
        if (count <= 0 || mPosition >= mBytes.size())
            return 0;
        size_t n = std::min<size_t>(count, mBytes.size() - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return static_cast<int>(n);
    }
    std::string name() const override { return mName; }
    void seek(uint64_t position) override { mPosition = position; }
    uint64_t size() override { return mBytes.size(); }
    uint64_t tell() override { return mPosition; }

private:
    std::string mName;
    std::vector<uint8_t> mBytes;
    uint64_t mPosition = 0;
    std::atomic<bool> *mDestroyed;
};

// Every frame n of the test movies is one flat colour, so a decoded picture tells its number.
struct Rgb {
    int r, g, b;
};
inline Rgb patternColour(int frame) { return {20 * frame + 10, 128, 230 - 20 * frame}; }

constexpr int kFrames = 10;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr double kFps = 25.0;

// Made movies are kept in the test's working folder (the build folder) and shared between test
// processes; a file's name carries a hash of its recipe, so a changed recipe makes a new file.
inline std::filesystem::path fixtureFolder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::current_path() / "video_fixtures";
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// The shell command that writes each test movie, less its output file name.
inline std::string movieRecipe(const std::string &name) {
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    const std::string pattern =
        ffmpeg +
        "-f lavfi -i \"color=c=black:s=64x48:r=25,format=rgb24,"
        "geq=r='20*N+10':g='128':b='230-20*N'\" -frames:v 10 -pix_fmt yuv420p ";
    if (name == "pattern.ogv")
        return pattern + "-c:v libtheora -q:v 10";
    if (name == "pattern.mp4")
        return pattern + "-c:v mpeg4 -q:v 2 -bf 2";
    if (name == "packed_a.ogv")
        // Colour (200, 40, 90) on the left, a grey ramp 4 * x on the right.
        return ffmpeg +
               "-f lavfi -i \"color=c=0xC8285A:s=64x48:r=25\" "
               "-f lavfi -i \"color=c=black:s=64x48:r=25,format=gray,geq=lum='X*4'\" "
               "-filter_complex \"[0]format=yuv420p[c];[1]format=yuv420p[a];[c][a]hstack\" "
               "-frames:v 10 -c:v libtheora -q:v 10";
    if (name == "sound.ogg")
        return ffmpeg + "-f lavfi -i \"sine=frequency=440:duration=0.2\" -c:a libvorbis";
    if (name == "thin.mkv")
        // One pixel wide: too narrow to hold two halves.
        return "head -c 96 /dev/zero | " + ffmpeg +
               "-f rawvideo -pix_fmt rgb24 -s 1x16 -r 25 -i - -c:v ffv1 -pix_fmt yuv444p "
               "-f matroska";
    return {};
}

// The bytes of a test movie, made on first use.
inline std::vector<uint8_t> movieBytes(const std::string &name) {
    static std::mutex lock;
    static std::map<std::string, std::vector<uint8_t>> made;
    std::lock_guard guard(lock);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    const std::string recipe = movieRecipe(name);
    if (recipe.empty()) {
        ADD_FAILURE() << "no recipe for " << name;
        return {};
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016zx_", std::hash<std::string>{}(recipe));
    const std::filesystem::path file = fixtureFolder() / (hash + name);
    if (!std::filesystem::exists(file)) {
        // Written under a private name first: other test processes may want the same movie.
        const std::filesystem::path temp =
            fixtureFolder() / (std::to_string(::getpid()) + "_" + name);
        const std::string command = recipe + " \"" + temp.string() + "\"";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "making the movie failed: " << command;
            return {};
        }
        std::filesystem::rename(temp, file);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    made[name] = bytes;
    return bytes;
}

inline std::unique_ptr<TheoraDataSource> memorySource(const std::string &name,
                                                      std::atomic<bool> *destroyed = nullptr) {
    return std::make_unique<MemoryDataSource>("data/movies/" + name, movieBytes(name), destroyed);
}

// Waits for the workers: true once `ready` holds. The long limit only stops a hung test.
template <class Predicate> bool waitFor(Predicate ready) {
    for (int i = 0; i < 20000; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ready();
}

inline TheoraVideoFrame *waitForFrame(TheoraVideoClip *clip) {
    TheoraVideoFrame *frame = nullptr;
    waitFor([&] { return (frame = clip->getNextFrame()) != nullptr; });
    return frame;
}

// Lets the manager's update run until the clip sets its end mark.
inline bool runToEnd(TheoraVideoManager &manager, TheoraVideoClip *clip) {
    return waitFor([&] {
        manager.update(0.0f);
        return clip->isDone();
    });
}

// Mean colour of the frame's central block.
inline Rgb centreColour(const TheoraVideoFrame &frame) {
    int sum[3] = {};
    int count = 0;
    const int bpp = frame.getBytesPerPixel();
    for (int y = frame.getHeight() / 2 - 4; y < frame.getHeight() / 2 + 4; ++y)
        for (int x = frame.getWidth() / 2 - 4; x < frame.getWidth() / 2 + 4; ++x) {
            const uint8_t *p = frame.getBuffer() + y * frame.getStride() + x * bpp;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

inline ::testing::AssertionResult colourNear(Rgb actual, Rgb expected, int tolerance = 12) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << actual.r << ", " << actual.g << ", " << actual.b << ") expected ("
           << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

}  // namespace videotest
