#pragma once
// PVR texture files: the 52-byte v3 header, and the legacy headers before it (44 bytes, or 52 with
// the "PVR!" tag at byte 44); reading the top surface as 8-bit RGBA from PVRTC 4 bpp and 2 bpp and
// from uncompressed pixels (RGBA 8888, BGRA 8888, RGB 888, the 16-bit RGBA 4444, RGBA 5551 and
// RGB 565, luminance-alpha 88, alpha 8, luminance 8); writing 8-bit BGRA pixels as PVRTC 4 bpp
// RGBA in a v3 file. Failures are reported by result code only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvr {

enum class Result {
    Ok = 0,
    TooShort,            // the data ends before the header, metadata or texture data
    BadVersion,          // neither a v3 nor a legacy header (or one of the other byte order)
    UnsupportedFormat,   // a pixel format this reader does not handle
    UnsupportedChannel,  // channel type other than unsigned bytes
    BadSize,             // zero or oversized width or height, or a depth above one
    NotPowerOfTwo,       // PVRTC needs power-of-two sides
    OutOfMemory,
};

const char *resultText(Result result);

constexpr uint32_t kVersion = 0x03525650;  // "PVR\3" read as a little-endian word
constexpr size_t kHeaderSize = 52;

// Pixel-format ids (the 64-bit field of the header).
constexpr uint64_t kFormatPvrtc2Rgb = 0;
constexpr uint64_t kFormatPvrtc2Rgba = 1;
constexpr uint64_t kFormatPvrtc4Rgb = 2;
constexpr uint64_t kFormatPvrtc4Rgba = 3;

// Uncompressed formats: four channel names in the low word, their bit counts in the high word.
constexpr uint64_t channelFormat(char c0, char c1, char c2, char c3, int b0, int b1, int b2, int b3) {
    return uint64_t(uint8_t(c0)) | uint64_t(uint8_t(c1)) << 8 | uint64_t(uint8_t(c2)) << 16 |
           uint64_t(uint8_t(c3)) << 24 | uint64_t(b0) << 32 | uint64_t(b1) << 40 | uint64_t(b2) << 48 |
           uint64_t(b3) << 56;
}
constexpr uint64_t kFormatRgba8888 = channelFormat('r', 'g', 'b', 'a', 8, 8, 8, 8);
constexpr uint64_t kFormatBgra8888 = channelFormat('b', 'g', 'r', 'a', 8, 8, 8, 8);
constexpr uint64_t kFormatRgb888 = channelFormat('r', 'g', 'b', 0, 8, 8, 8, 0);
// 16-bit pixels are little-endian words, the first channel in the highest bits.
constexpr uint64_t kFormatRgba4444 = channelFormat('r', 'g', 'b', 'a', 4, 4, 4, 4);
constexpr uint64_t kFormatRgba5551 = channelFormat('r', 'g', 'b', 'a', 5, 5, 5, 1);
constexpr uint64_t kFormatRgb565 = channelFormat('r', 'g', 'b', 0, 5, 6, 5, 0);
constexpr uint64_t kFormatLa88 = channelFormat('l', 'a', 0, 0, 8, 8, 0, 0);
constexpr uint64_t kFormatA8 = channelFormat('a', 0, 0, 0, 8, 0, 0, 0);
constexpr uint64_t kFormatL8 = channelFormat('l', 0, 0, 0, 8, 0, 0, 0);

// The legacy header: its size word first (44, or 52 with the tag word at byte 44), then height,
// width, mip-map count, the flags word (pixel type in its low byte), data size, bit count, the
// four channel masks, the tag and the surface count.
constexpr uint32_t kLegacyHeaderSize = 44;
constexpr uint32_t kLegacyTaggedHeaderSize = 52;
constexpr uint32_t kLegacyTag = 0x21525650;  // "PVR!"
constexpr uint32_t kLegacyTwiddled = 0x200;
constexpr uint32_t kLegacyHasAlpha = 0x8000;
constexpr uint32_t kLegacyFlipped = 0x10000;  // rows stored bottom-up
// Legacy pixel types.
constexpr uint32_t kLegacyRgba4444 = 0x10;
constexpr uint32_t kLegacyRgba5551 = 0x11;
constexpr uint32_t kLegacyRgba8888 = 0x12;
constexpr uint32_t kLegacyRgb565 = 0x13;
constexpr uint32_t kLegacyRgb888 = 0x15;
constexpr uint32_t kLegacyL8 = 0x16;
constexpr uint32_t kLegacyLa88 = 0x17;
constexpr uint32_t kLegacyPvrtc2 = 0x18;
constexpr uint32_t kLegacyPvrtc4 = 0x19;
constexpr uint32_t kLegacyBgra8888 = 0x1A;
constexpr uint32_t kLegacyA8 = 0x1B;

constexpr uint32_t kChannelUnsignedByteNorm = 0;
constexpr uint32_t kChannelUnsignedByte = 2;
constexpr uint32_t kChannelUnsignedShortNorm = 4;
constexpr uint32_t kChannelUnsignedShort = 6;
constexpr uint32_t kColourSpaceLinear = 0;

// Largest side accepted when reading or writing.
constexpr uint32_t kMaxSide = 16384;

struct Header {
    uint32_t version = kVersion;
    uint32_t flags = 0;
    uint64_t pixelFormat = 0;
    uint32_t colourSpace = kColourSpaceLinear;
    uint32_t channelType = kChannelUnsignedByteNorm;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 1;
    uint32_t numSurfaces = 1;
    uint32_t numFaces = 1;
    uint32_t mipMapCount = 1;
    uint32_t metaDataSize = 0;
};

Result readHeader(const uint8_t *data, size_t size, Header *header);
void writeHeader(const Header &header, uint8_t out[kHeaderSize]);

// Decodes the first surface, face and mip level of a PVR file (v3 or legacy header) into width x
// height x 4 bytes of red, green, blue, alpha. Luminance gives grey, alpha 8 black with its
// alpha; formats without alpha are opaque.
Result decodeToRgba(const uint8_t *data, size_t size, std::vector<uint8_t> *rgba, uint32_t *width, uint32_t *height);
// The sides of that picture, from the header alone (the texture data is not looked at): a reader
// checks them before it sets any memory aside.
Result pictureSize(const uint8_t *data, size_t size, uint32_t *width, uint32_t *height);
// Ok when the file holds all the data of the level the header declares, else TooShort (or the
// header's own refusal): a header may promise half a gigabyte of pixels over a few bytes, so a
// reader checks this too before it allocates them.
Result checkLevelData(const uint8_t *data, size_t size);
// Decodes the picture into the caller's width x height x 4 bytes (the sides pictureSize gives).
Result decodeInto(const uint8_t *data, size_t size, uint8_t *rgba);

// Writes a whole PVR v3 file (header, no metadata, PVRTC 4 bpp RGBA data) from width x height x 4
// bytes of blue, green, red, alpha. Sides must be powers of two.
Result encodePvrtc4File(const uint8_t *bgra, uint32_t width, uint32_t height, std::vector<uint8_t> *file);

// PVRTC 4 bpp blocks for power-of-two sides. The block grid covers at least 8 x 8 pixels.
uint64_t pvrtc4DataSize(uint32_t width, uint32_t height);
void decodePvrtc4(const uint8_t *blocks, uint32_t width, uint32_t height, uint8_t *rgba);
void encodePvrtc4(const uint8_t *bgra, uint32_t width, uint32_t height, uint8_t *blocks);

// PVRTC 2 bpp blocks (8 x 4 pixels each) for power-of-two sides. The block grid covers at least
// 16 x 8 pixels.
uint64_t pvrtc2DataSize(uint32_t width, uint32_t height);
void decodePvrtc2(const uint8_t *blocks, uint32_t width, uint32_t height, uint8_t *rgba);

}  // namespace pvr
