#pragma once
// PVR v3 texture files: the 52-byte header, reading the top surface as 8-bit RGBA (32-bit and
// 24-bit pixels, PVRTC 4 bpp and 2 bpp), and writing 8-bit BGRA pixels as PVRTC 4 bpp RGBA. Failures are reported by result code only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvr {

enum class Result {
    Ok = 0,
    TooShort,            // the data ends before the header, metadata or texture data
    BadVersion,          // not a PVR v3 header (or one of the other byte order)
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

constexpr uint32_t kChannelUnsignedByteNorm = 0;
constexpr uint32_t kChannelUnsignedByte = 2;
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

// Bytes of the top mip level of one surface and face; 0 for an unsupported format.
uint64_t levelDataSize(uint64_t pixelFormat, uint32_t width, uint32_t height);

// Decodes the first surface, face and mip level of a PVR v3 file into width x height x 4 bytes
// of red, green, blue, alpha.
Result decodeToRgba(const uint8_t *data, size_t size, std::vector<uint8_t> *rgba, uint32_t *width, uint32_t *height);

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
