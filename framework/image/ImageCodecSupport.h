#pragma once
// Small helpers shared by the codecs: little-endian fields and pixel buffers.

#include "framework/image/KImage.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace imagecodec {

inline uint16_t read16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t read32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void write16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void write32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// True when a picture of this size may be decoded at all.
inline bool sizeAcceptable(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width <= 65535 && height <= 65535 && width * height <= KImage::kMaxPixelCount;
}

// Pictures up to this many pixels are decoded whatever their file holds: small enough to cost
// nothing, large enough for any real picture whose logical size exceeds its painted part.
constexpr int64_t kPixelsAlwaysAccepted = int64_t(1) << 20;

// True when a picture of `pixels` pixels may be allocated for a file whose data can paint at most
// `paintable` of them: a tiny file that declares a huge picture is damaged or hostile, and is
// refused before its canvas is allocated.
inline bool fileCanHold(int64_t pixels, int64_t paintable) {
    return pixels <= kPixelsAlwaysAccepted || pixels <= paintable;
}

// A pixel buffer for the record (released with delete[]); null when memory runs out.
inline uint32_t *allocatePixels(int64_t width, int64_t height) {
    return new (std::nothrow) uint32_t[size_t(width * height > 0 ? width * height : 1)];
}

// Hands decoded 0xAARRGGBB pixels (made by allocatePixels) to the record; true.
inline bool takePixels(KImage *image, uint32_t *pixels, int width, int height, bool hasAlpha) {
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    image->highQuality = true;
    image->pixels = pixels;
    return true;
}

// True when the record holds pixels an encoder can write.
inline bool isEncodable(const KImage *image) {
    return image != nullptr && image->pixels != nullptr && image->format == KImage::kFormatPixels &&
           image->width >= 1 && image->height >= 1;
}

// A new byte array for an encoder's result (released with delete[]).
inline uint8_t *allocateBytes(size_t size) { return new (std::nothrow) uint8_t[size ? size : 1]; }

// Words of the encoders' input: red in the low byte.
inline uint8_t redOf(uint32_t word) { return uint8_t(word); }
inline uint8_t greenOf(uint32_t word) { return uint8_t(word >> 8); }
inline uint8_t blueOf(uint32_t word) { return uint8_t(word >> 16); }
inline uint8_t alphaOf(uint32_t word) { return uint8_t(word >> 24); }

}  // namespace imagecodec
