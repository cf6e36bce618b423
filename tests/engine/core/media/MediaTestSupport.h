#pragma once
// Shared pieces of the media tests: every test program runs in a fresh game folder of its own
// (the data path is the current folder at start-up), files and data packs are written into it by
// the tests, and tiny movies are made on demand with the ffmpeg command-line tool.

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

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

namespace mediatest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The folder the test program started in (the build folder): made movies are kept there between
// runs; and the fresh game folder the tests run in.
struct Folders {
    fs::path start;
    fs::path game;
};
Folders &folders();

inline void writeFile(const std::string &name, const Bytes &bytes) {
    const fs::path path = folders().game / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}
inline void writeText(const std::string &name, const std::string &text) {
    writeFile(name, Bytes(text.begin(), text.end()));
}
inline void removeFile(const std::string &name) {
    std::error_code ignored;
    fs::remove(folders().game / name, ignored);
}

// A zip data pack in the game folder, entries deflated.
inline bool writePack(const std::string &packName, const std::map<std::string, Bytes> &entries) {
    const std::string path = (folders().game / packName).string();
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto &[name, bytes] : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// A mono 16-bit PCM WAV file of a short tone.
inline Bytes wavTone(int frames = 2205, int rate = 22050) {
    Bytes out;
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto tag = [&](const char *t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    const uint32_t dataBytes = uint32_t(frames) * 2;
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(uint32_t(rate));
    put32(uint32_t(rate) * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int i = 0; i < frames; ++i) put16(uint16_t(int16_t((i % 50) * 400 - 10000)));
    return out;
}

// Movies: every frame n is one flat colour, so a decoded picture tells its number.
constexpr int kFrames = 10;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
struct Rgb {
    int r, g, b;
};
inline Rgb patternColour(int frame) { return {20 * frame + 10, 128, 230 - 20 * frame}; }

inline std::string movieRecipe(const std::string &name) {
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    const std::string pattern = ffmpeg +
                                "-f lavfi -i \"color=c=black:s=64x48:r=25,format=rgb24,"
                                "geq=r='20*N+10':g='128':b='230-20*N'\" -frames:v 10 -pix_fmt yuv420p ";
    if (name == "pattern.ogv") return pattern + "-c:v libtheora -q:v 10 -f ogg";
    if (name == "pattern.mp4") return pattern + "-c:v mpeg4 -q:v 2 -f mp4";
    if (name == "packed_a.ogv")
        // Colour (200, 40, 90) on the left, a grey ramp 4 * x on the right.
        return ffmpeg +
               "-f lavfi -i \"color=c=0xC8285A:s=64x48:r=25\" "
               "-f lavfi -i \"color=c=black:s=64x48:r=25,format=gray,geq=lum='X*4'\" "
               "-filter_complex \"[0]format=yuv420p[c];[1]format=yuv420p[a];[c][a]hstack\" "
               "-frames:v 10 -c:v libtheora -q:v 10 -f ogg";
    if (name == "tone.ogg") return ffmpeg + "-f lavfi -i \"sine=frequency=440:duration=0.3\" -c:a libvorbis -f ogg";
    return {};
}

// The bytes of a test movie, made on first use and kept in the start folder.
inline Bytes movieBytes(const std::string &name) {
    static std::mutex lock;
    static std::map<std::string, Bytes> made;
    std::lock_guard guard(lock);
    if (auto it = made.find(name); it != made.end()) return it->second;
    const std::string recipe = movieRecipe(name);
    if (recipe.empty()) {
        ADD_FAILURE() << "no recipe for " << name;
        return {};
    }
    const fs::path cache = folders().start / "media_fixtures";
    fs::create_directories(cache);
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016zx_", std::hash<std::string>{}(recipe));
    const fs::path file = cache / (hash + name);
    if (!fs::exists(file)) {
        // Written under a private name first: other test processes may want the same movie.
        const fs::path temp = cache / (std::to_string(::getpid()) + "_" + name);
        const std::string command = recipe + " \"" + temp.string() + "\"";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "making the movie failed: " << command;
            return {};
        }
        fs::rename(temp, file);
    }
    std::ifstream in(file, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    made[name] = bytes;
    return bytes;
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

inline ::testing::AssertionResult colourNear(Rgb actual, Rgb expected, int tolerance = 12) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

// Everything written to standard error (the log's copy) while the object lives.
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() {
        if (!m_taken) testing::internal::GetCapturedStderr();
    }
    std::string text() {
        m_taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool m_taken = false;
};

}  // namespace mediatest
