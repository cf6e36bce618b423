#pragma once
// Shared pieces of the media tests: every test program runs in a fresh game folder of its own
// (the data path is the current folder at start-up), files and data packs are written into it by
// the tests, and tiny movies are made on demand with the ffmpeg command-line tool.

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestMovies.h"
#include "tests/support/TestZip.h"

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
    std::vector<ZipItem> items;
    for (const auto &[name, bytes] : entries) items.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    return writeZip((folders().game / packName).string(), items);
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

using namespace testmovies;

inline std::string movieRecipe(const std::string &name) {
    if (name == "pattern.ogv") return patternRecipe() + "-c:v libtheora -q:v 10 -f ogg";
    if (name == "pattern.mp4") return patternRecipe() + "-c:v mpeg4 -q:v 2 -f mp4";
    if (name == "packed_a.ogv") return packedAlphaRecipe() + " -f ogg";
    if (name == "tone.ogg") return kFfmpeg + "-f lavfi -i \"sine=frequency=440:duration=0.3\" -c:a libvorbis -f ogg";
    return {};
}

// The bytes of a test movie, made on first use and kept in the start folder.
inline Bytes movieBytes(const std::string &name) {
    return madeMovie(folders().start / "media_fixtures", name, movieRecipe(name));
}

}  // namespace mediatest
