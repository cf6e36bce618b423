#pragma once
// A small fixed generator (xorshift) for the build tools that draw and synthesise the demo game's
// pictures and sounds: the same seed gives the same stars, clutter and noise on every build.

#include <cstdint>

namespace vytools {

struct XorShift32 {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

}  // namespace vytools
