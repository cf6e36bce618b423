#pragma once

// Pixel layout of the frames a clip delivers (the numbers are the engine's).
enum class TheoraOutputMode : int {
    RGB = 1,   // 3 bytes: red, green, blue
    RGBA = 2,  // 4 bytes: red, green, blue, alpha (255 unless the clip is alpha-packed)
};
