#pragma once
// What the libFuzzer targets share: a game folder of their own, set up once before libFuzzer reads
// its arguments (fuzz/FuzzStart.cpp), and the input as text or as a file in it.
//
// The game folder is the framework's data path, but not the current folder: the process stays
// where it was started, so that a corpus folder, a dictionary or an artifact prefix given by a
// relative path is the one the user meant. Files of the game folder are named by full paths.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"

namespace fuzzing {

// Once per process: headless drivers, the game folder and the framework's paths fixed to it (the
// data path is taken from the current folder on first use), then back to the folder the process
// started in.
inline void start() {
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::error_code error;
        const std::filesystem::path startedIn = std::filesystem::current_path(error);
        gameFolder();
        KSystem::initialize();
        if (!error) std::filesystem::current_path(startedIn, error);
        return true;
    }();
    (void)started;
}

// The full path of a file of the game folder.
inline std::string gamePath(const std::string &name) { return (gameFolder() / name).string(); }

// The input as NUL-terminated text (a NUL inside it ends the text, as for a file read whole).
inline std::string text(const uint8_t *data, size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// Writes the input to a file of the game folder; its full path.
inline std::string writeInput(const uint8_t *data, size_t size, const std::string &name) {
    writeGameFile(name, text(data, size));
    return (gameFolder() / name).string();
}

// The input read as a stream of choices: bytes (0 once it is used up), numbers, and text.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return more() ? m_data[m_at++] : 0; }
    // Small whole numbers (-16 to 239) most of the time; any float (NaN, infinities, numbers of
    // any size) now and then.
    float number() {
        const uint8_t kind = byte();
        if (kind < 200) return float(int(byte()) - 16);
        uint32_t bits = 0;
        for (int i = 0; i < 4; i++) bits = bits << 8 | byte();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // What is left of the input.
    std::string rest() {
        std::string left(reinterpret_cast<const char *>(m_data) + m_at, m_size - m_at);
        m_at = m_size;
        return left;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

}  // namespace fuzzing
