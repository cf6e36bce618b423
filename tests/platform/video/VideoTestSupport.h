#pragma once
// Shared pieces of the video player tests: an in-memory data source, tiny movies made on demand
// with the ffmpeg command-line tool, and waiting for the worker threads without a clock in the
// assertions.

#include "platform/video/TheoraDataSource.h"
#include "platform/video/TheoraVideoClip.h"
#include "platform/video/TheoraVideoManager.h"
#include "tests/support/TestMovies.h"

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
    MemoryDataSource(std::string name, std::vector<uint8_t> bytes, std::atomic<bool> *destroyed = nullptr)
        : mName(std::move(name)), mBytes(std::move(bytes)), mDestroyed(destroyed) {}
    ~MemoryDataSource() override {
        if (mDestroyed) *mDestroyed = true;
    }

    int read(void *buffer, int count) override {
        if (count <= 0 || mPosition >= mBytes.size()) return 0;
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

using namespace testmovies;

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
    if (name == "pattern.ogv") return patternRecipe() + "-c:v libtheora -q:v 10";
    if (name == "pattern.mp4") return patternRecipe() + "-c:v mpeg4 -q:v 2 -bf 2";
    if (name == "packed_a.ogv") return packedAlphaRecipe();
    if (name == "sound.ogg") return kFfmpeg + "-f lavfi -i \"sine=frequency=440:duration=0.2\" -c:a libvorbis";
    if (name == "thin.mkv")
        // One pixel wide: too narrow to hold two halves.
        return "head -c 96 /dev/zero | " + kFfmpeg +
               "-f rawvideo -pix_fmt rgb24 -s 1x16 -r 25 -i - -c:v ffv1 -pix_fmt yuv444p "
               "-f matroska";
    return {};
}

// The bytes of a test movie, made on first use.
inline std::vector<uint8_t> movieBytes(const std::string &name) {
    return madeMovie(fixtureFolder(), name, movieRecipe(name));
}

inline std::unique_ptr<TheoraDataSource> memorySource(const std::string &name, std::atomic<bool> *destroyed = nullptr) {
    return std::make_unique<MemoryDataSource>("data/movies/" + name, movieBytes(name), destroyed);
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
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            ++count;
        }
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

}  // namespace videotest
