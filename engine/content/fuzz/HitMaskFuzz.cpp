// libFuzzer target for ".hit" mask files: the input is read as a mask, and when it gives one,
// every cell of a small rectangle stretched over it is looked up, as the hit test does.

#include "engine/content/draw/ZHitMask.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto mask = ZHitMask::parse(data, size, "fuzz.hit");
    if (!mask) return 0;
    int solid = 0;
    for (float y = 0.0f; y < 7.0f; y += 0.5f)
        for (float x = 0.0f; x < 9.0f; x += 0.5f) solid += mask->solidAt(x, y, 9.0f, 7.0f) ? 1 : 0;
    for (int64_t k = -1; k < 64; k++) solid += mask->bit(k) ? 1 : 0;
    return solid < 0;
}
