#pragma once
// Packing of float colour channels into the device's 32-bit A8R8G8B8 words, shared by pictures and
// batches. Each channel is clamped to 0..1 (an alpha of 1.5 stays opaque rather than wrapping),
// then multiplied by 255 and truncated toward zero.

#include <cstdint>

namespace KGraphicsColor {

inline float clampUnit(float value) {
    if (!(value > 0.0f)) return 0.0f;  // also NaN
    return value < 1.0f ? value : 1.0f;
}

inline uint32_t channel(float value) { return uint32_t(clampUnit(value) * 255.0f); }

inline uint32_t pack(float r, float g, float b, float a) {
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace KGraphicsColor
