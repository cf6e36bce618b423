#pragma once
// What the libFuzzer targets share: a game folder of their own (the current folder, as for the
// game), set up once, and the input as text or as a file in it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/system/KSystem.h"
#include "tests/support/GameFolder.h"

namespace fuzzing {

// Once per process: headless drivers, the game folder, the framework's paths.
inline void start() {
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        gameFolder();
        KSystem::initialize();
        return true;
    }();
    (void)started;
}

// The input as NUL-terminated text (a NUL inside it ends the text, as for a file read whole).
inline std::string text(const uint8_t *data, size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// Writes the input to a file of the game folder; its full path.
inline std::string writeInput(const uint8_t *data, size_t size, const std::string &name) {
    writeGameFile(name, text(data, size));
    return (gameFolder() / name).string();
}

}  // namespace fuzzing
