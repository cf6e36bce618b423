#pragma once
// Sound files made by the tests themselves, and a fixture that runs the sound system over a
// mixer the test drives.

#include "framework/sound/KSound.h"
#include "framework/system/KSystem.h"
#include "platform/dsound/DSound.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

// The gain of volume 100 (table entry 99, -0.12 dB).
inline double fullVolumeGain() { return std::pow(10.0, -12 / 2000.0); }

// Runs every test over a sound system started afresh on a mixer the test drives.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        KSystem::initialize();
        dsound::setOutput(dsound::Output::Manual);
    }
    void TearDown() override {
        KSound::shutdown();
        dsound::setOutput(dsound::Output::Audio);
    }

    // Writes a file into the test's folder; its full name.
    std::string writeFile(const std::string &name, const Bytes &bytes) {
        const std::string path = folder / name;
        ::writeFile(path, std::string_view(bytes.data(), bytes.size()));
        return path;
    }

    // The next `frames` frames of output (interleaved stereo).
    static std::vector<int16_t> mix(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        dsound::Device *device = dsound::Device::current();
        EXPECT_NE(device, nullptr);
        if (device) device->mix(out.data(), frames);
        return out;
    }

    static bool allZero(const std::vector<int16_t> &v) {
        for (int16_t s : v)
            if (s != 0) return false;
        return true;
    }

    // The log lines written since `start` (a position in the in-memory log).
    static std::string logSince(int start) {
        return std::string(KSystem::memoryLog() + start, KSystem::memoryLogSize() - start);
    }
    // The in-memory log keeps only the start of a run; checks of log lines need room in it.
    static bool logHasRoom() { return KSystem::memoryLogSize() < KSystem::kMemoryLogSize - 512; }

    TempFolder folder;
};

}  // namespace soundtest
