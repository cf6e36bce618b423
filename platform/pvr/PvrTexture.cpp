/*
 * Turns the top picture of a PVR file into 8-bit RGBA, and BGRA pixels into a PVRTC 4 bpp v3 file.
 * The first word of the data picks the v3 or the legacy reader, and both reduce their header to
 * one Surface, so later steps need not know which header it was. The public reading calls keep no
 * state and parse the header afresh. decodeToRgba chains them so that sides and data length are
 * checked before memory is set aside and pixels are decoded last. PVRTC blocks go to their own
 * decoders; other layouts are unpacked here.
 */
#include "platform/pvr/PvrTexture.h"
#include "platform/pvr/PvrBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pvr {
namespace {

// A power of two has one set bit, which v - 1 clears: 8 & 7 is 0, while 12 & 11 is 8. Zero would
// pass that test too, so it is ruled out first.
bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// How the top level's pixels are stored, whichever header named them.
enum class Layout { None, Rgba8888, Bgra8888, Rgb888, Rgba4444, Rgba5551, Rgb565, La88, A8, L8, Pvrtc2, Pvrtc4 };

bool isPvrtc(Layout layout) { return layout == Layout::Pvrtc2 || layout == Layout::Pvrtc4; }

uint32_t bytesPerPixel(Layout layout) {
    switch (layout) {
        case Layout::Rgba8888:
        case Layout::Bgra8888: return 4;
        case Layout::Rgb888: return 3;
        case Layout::Rgba4444:
        case Layout::Rgba5551:
        case Layout::Rgb565:
        case Layout::La88: return 2;
        case Layout::A8:
        case Layout::L8: return 1;
        // PVRTC pixels have no whole number of bytes; layoutDataSize must take those layouts out
        // before it multiplies by this.
        default: return 0;
    }
}

struct V3Format {
    uint64_t id;
    Layout layout;
    // True when the format carries no alpha. readV3Surface passes it on for PVRTC alone, since
    // decodePixels already leaves alpha at 255 for the uncompressed formats marked here.
    bool opaque;
};
constexpr V3Format kV3Formats[] = {
    {kFormatPvrtc2Rgb, Layout::Pvrtc2, true},
    {kFormatPvrtc2Rgba, Layout::Pvrtc2, false},
    {kFormatPvrtc4Rgb, Layout::Pvrtc4, true},
    {kFormatPvrtc4Rgba, Layout::Pvrtc4, false},
    {kFormatRgba8888, Layout::Rgba8888, false},
    {kFormatBgra8888, Layout::Bgra8888, false},
    {kFormatRgb888, Layout::Rgb888, true},
    {kFormatRgba4444, Layout::Rgba4444, false},
    {kFormatRgba5551, Layout::Rgba5551, false},
    {kFormatRgb565, Layout::Rgb565, true},
    {kFormatLa88, Layout::La88, false},
    {kFormatA8, Layout::A8, false},
    {kFormatL8, Layout::L8, true},
};

// Returns a pointer into the constant table, so it stays valid; null means the id is not handled.
const V3Format *v3Format(uint64_t id) {
    for (const V3Format &format : kV3Formats)
        if (format.id == id) return &format;
    return nullptr;
}

// Pairs the low byte of the legacy flags word with a layout. There is no opaque field because one
// PVRTC type serves pictures with and without alpha; readLegacySurface settles that from the
// header.
struct LegacyFormat {
    uint32_t type;
    Layout layout;
};
constexpr LegacyFormat kLegacyFormats[] = {
    {kLegacyRgba4444, Layout::Rgba4444},
    {kLegacyRgba5551, Layout::Rgba5551},
    {kLegacyRgba8888, Layout::Rgba8888},
    {kLegacyRgb565, Layout::Rgb565},
    {kLegacyRgb888, Layout::Rgb888},
    {kLegacyL8, Layout::L8},
    {kLegacyLa88, Layout::La88},
    {kLegacyPvrtc2, Layout::Pvrtc2},
    {kLegacyPvrtc4, Layout::Pvrtc4},
    {kLegacyBgra8888, Layout::Bgra8888},
    {kLegacyA8, Layout::A8},
};

uint64_t layoutDataSize(Layout layout, uint32_t width, uint32_t height) {
    if (layout == Layout::Pvrtc4) return pvrtc4DataSize(width, height);
    if (layout == Layout::Pvrtc2) return pvrtc2DataSize(width, height);
    // Rows are taken as tightly packed, as decodePixels reads them: 100 x 50 pixels of Rgb565 need
    // 10000 bytes.
    return uint64_t(width) * height * bytesPerPixel(layout);
}

// The top level of the first surface: its layout, sides and place in the file.
struct Surface {
    Layout layout = Layout::None;
    bool opaque = false;   // alpha comes out 255 whatever the data holds (PVRTC without alpha)
    bool flipped = false;  // rows bottom-up
    uint32_t width = 0;
    uint32_t height = 0;
    // Kept in 64 bits because a v3 header can declare almost 4 GB of metadata before the pixels.
    uint64_t offset = 0;
};

// The limit also bounds later arithmetic: 16384 x 16384 x 4 is 2^30, which fits a 32-bit size_t.
// Only PVRTC needs power-of-two sides, so a 100 x 50 Rgb888 picture passes.
Result checkSides(uint32_t width, uint32_t height, Layout layout) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return Result::BadSize;
    if (isPvrtc(layout) && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return Result::NotPowerOfTwo;
    return Result::Ok;
}

// The surface is filled in before the last check, so its contents count only when the result is
// Ok.
Result readV3Surface(const uint8_t *data, size_t size, Surface *surface) {
    Header h;
    const Result result = readHeader(data, size, &h);
    if (result != Result::Ok) return result;
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide || h.depth > 1)
        return Result::BadSize;
    const V3Format *format = v3Format(h.pixelFormat);
    if (!format) return Result::UnsupportedFormat;
    if (!isPvrtc(format->layout)) {
        const bool bytes = h.channelType == kChannelUnsignedByteNorm || h.channelType == kChannelUnsignedByte;
        const bool shorts = h.channelType == kChannelUnsignedShortNorm || h.channelType == kChannelUnsignedShort;
        // Two-byte layouts may be labelled as bytes or as shorts, since both are read the same
        // way. Wider or narrower layouts labelled as shorts are refused.
        if (!bytes && !(shorts && bytesPerPixel(format->layout) == 2)) return Result::UnsupportedChannel;
    }
    surface->layout = format->layout;
    surface->opaque = format->opaque && isPvrtc(format->layout);
    surface->width = h.width;
    surface->height = h.height;
    // Widened before adding, so the largest metadata size gives 4294967347 and does not wrap to a
    // small offset. Whether the file reaches that far is tested in readWholeSurface.
    surface->offset = uint64_t(kHeaderSize) + h.metaDataSize;
    return checkSides(h.width, h.height, format->layout);
}

Result readLegacySurface(const uint8_t *data, size_t size, Surface *surface) {
    // The shorter header must be present before any field is read; the tag at byte 44 lies beyond
    // it and needs the longer check below.
    if (size < kLegacyHeaderSize) return Result::TooShort;
    const uint32_t headerSize = load32(data);
    if (headerSize == kLegacyTaggedHeaderSize) {
        if (size < kLegacyTaggedHeaderSize) return Result::TooShort;
        if (load32(data + 44) != kLegacyTag) return Result::BadVersion;
    } else if (headerSize != kLegacyHeaderSize) {
        return Result::BadVersion;
    }
    const uint32_t flags = load32(data + 16);
    const uint32_t type = flags & 0xFF;
    Layout layout = Layout::None;
    for (const LegacyFormat &format : kLegacyFormats)
        if (format.type == type) layout = format.layout;
    if (layout == Layout::None) return Result::UnsupportedFormat;
    // Twiddled (Morton-ordered) uncompressed pixels are not read; PVRTC blocks are always so.
    if ((flags & kLegacyTwiddled) && !isPvrtc(layout)) return Result::UnsupportedFormat;
    surface->layout = layout;
    // PVRTC counts as opaque only when both signs of alpha are absent: the flag is clear and the
    // alpha mask at byte 40 is zero.
    surface->opaque = isPvrtc(layout) && !(flags & kLegacyHasAlpha) && load32(data + 40) == 0;
    surface->flipped = (flags & kLegacyFlipped) != 0;
    surface->height = load32(data + 4);
    surface->width = load32(data + 8);
    surface->offset = headerSize;
    return checkSides(surface->width, surface->height, layout);
}

// Scales a field of the given width to 0..255, rounding down: 4-bit 8 gives 8 * 255 / 15 = 136.
// The mask drops higher bits, so callers only shift the field down.
uint8_t expand(uint32_t value, int bits) {
    const uint32_t top = (1u << bits) - 1;
    return uint8_t((value & top) * 255 / top);
}

// Needs a surface that passed readWholeSurface, and room in out for four bytes per pixel. Nothing
// here checks bounds.
void decodePixels(const Surface &s, const uint8_t *level, uint8_t *out) {
    const size_t count = size_t(s.width) * s.height;
    switch (s.layout) {
        case Layout::Pvrtc2: decodePvrtc2(level, s.width, s.height, out); break;
        case Layout::Pvrtc4: decodePvrtc4(level, s.width, s.height, out); break;
        case Layout::Rgba8888: memcpy(out, level, count * 4); break;
        default:
            for (size_t i = 0; i < count; ++i) {
                const uint8_t *in = level + i * bytesPerPixel(s.layout);
                uint8_t *px = out + i * 4;
                // The second byte is fetched only for two-byte layouts; for A8 or L8 it could lie
                // past the end at the last pixel. Bytes 00 F8 form 0xF800, which as Rgb565 is full
                // red.
                const uint32_t word = uint32_t(in[0]) | (bytesPerPixel(s.layout) == 2 ? uint32_t(in[1]) << 8 : 0);
                // These starting values supply what a layout lacks: black for A8, full alpha for
                // Rgb888, Rgb565 and L8.
                uint8_t r = 0, g = 0, b = 0, a = 255;
                switch (s.layout) {
                    case Layout::Bgra8888: r = in[2], g = in[1], b = in[0], a = in[3]; break;
                    case Layout::Rgb888: r = in[0], g = in[1], b = in[2]; break;
                    case Layout::Rgba4444:
                        r = expand(word >> 12, 4), g = expand(word >> 8, 4), b = expand(word >> 4, 4);
                        a = expand(word, 4);
                        break;
                    case Layout::Rgba5551:
                        r = expand(word >> 11, 5), g = expand(word >> 6, 5), b = expand(word >> 1, 5);
                        a = expand(word, 1);
                        break;
                    case Layout::Rgb565:
                        r = expand(word >> 11, 5), g = expand(word >> 5, 6), b = expand(word, 5);
                        break;
                    case Layout::La88: r = g = b = in[0], a = in[1]; break;
                    case Layout::A8: a = in[0]; break;
                    case Layout::L8: r = g = b = in[0]; break;
                    default: break;
                }
                px[0] = r, px[1] = g, px[2] = b, px[3] = a;
            }
    }
    // Has to follow decoding, which writes an alpha of its own for each pixel.
    if (s.opaque)
        for (size_t i = 0; i < count; ++i) out[i * 4 + 3] = 255;
    // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places and row 2
    // stays. The height is at least 1 here, so height - 1 cannot wrap.
    if (s.flipped)
        for (uint32_t top = 0, bottom = s.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out + size_t(top) * s.width * 4, out + size_t(top + 1) * s.width * 4,
                             out + size_t(bottom) * s.width * 4);
}

}  // namespace

const char *resultText(Result result) {
    switch (result) {
        case Result::Ok: return "no error";
        case Result::TooShort: return "data too short";
        case Result::BadVersion: return "not a PVR texture";
        case Result::UnsupportedFormat: return "unsupported pixel format";
        case Result::UnsupportedChannel: return "unsupported channel type";
        case Result::BadSize: return "unsupported texture size";
        case Result::NotPowerOfTwo: return "PVRTC needs power-of-two sides";
        case Result::OutOfMemory: return "out of memory";
    }
    return "unknown error";
}

// Checks only the length and the version word; judging sides and format is left to readV3Surface.
// The header is written only on success.
Result readHeader(const uint8_t *data, size_t size, Header *header) {
    if (data == nullptr || size < kHeaderSize) return Result::TooShort;
    Header h;
    h.version = load32(data);
    if (h.version != kVersion) return Result::BadVersion;
    h.flags = load32(data + 4);
    // The low word comes first, matching the ids built by channelFormat: channel names low, bit
    // counts high.
    h.pixelFormat = uint64_t(load32(data + 8)) | uint64_t(load32(data + 12)) << 32;
    h.colourSpace = load32(data + 16);
    h.channelType = load32(data + 20);
    h.height = load32(data + 24);
    h.width = load32(data + 28);
    h.depth = load32(data + 32);
    h.numSurfaces = load32(data + 36);
    h.numFaces = load32(data + 40);
    h.mipMapCount = load32(data + 44);
    h.metaDataSize = load32(data + 48);
    *header = h;
    return Result::Ok;
}

// Uses the same offsets as readHeader, height before width included, so the two must change
// together. The buffer must hold all 52 bytes.
void writeHeader(const Header &h, uint8_t out[kHeaderSize]) {
    store32(out, h.version);
    store32(out + 4, h.flags);
    store32(out + 8, uint32_t(h.pixelFormat));
    store32(out + 12, uint32_t(h.pixelFormat >> 32));
    store32(out + 16, h.colourSpace);
    store32(out + 20, h.channelType);
    store32(out + 24, h.height);
    store32(out + 28, h.width);
    store32(out + 32, h.depth);
    store32(out + 36, h.numSurfaces);
    store32(out + 40, h.numFaces);
    store32(out + 44, h.mipMapCount);
    store32(out + 48, h.metaDataSize);
}

namespace {

Result readSurface(const uint8_t *data, size_t size, Surface *surface) {
    if (data == nullptr || size < 4) return Result::TooShort;
    // A legacy file begins with its own header size, 44 or 52, so its first word cannot equal the
    // v3 version word.
    return load32(data) == kVersion ? readV3Surface(data, size, surface) : readLegacySurface(data, size, surface);
}

}  // namespace

Result pictureSize(const uint8_t *data, size_t size, uint32_t *width, uint32_t *height) {
    Surface surface;
    const Result result = readSurface(data, size, &surface);
    if (result != Result::Ok) return result;
    *width = surface.width;
    *height = surface.height;
    return Result::Ok;
}

namespace {

Result readWholeSurface(const uint8_t *data, size_t size, Surface *surface) {
    const Result result = readSurface(data, size, surface);
    if (result != Result::Ok) return result;
    const uint64_t levelSize = layoutDataSize(surface->layout, surface->width, surface->height);
    // The offset is compared first because the subtraction is unsigned: with size 100 and offset
    // 120 it would wrap to a huge number and let the level through.
    if (surface->offset > size || levelSize > size - surface->offset) return Result::TooShort;
    return Result::Ok;
}

}  // namespace

Result checkLevelData(const uint8_t *data, size_t size) {
    Surface surface;
    return readWholeSurface(data, size, &surface);
}

// Nothing is written unless the result is Ok. The buffer's size cannot be checked here, so the
// caller must have taken it from pictureSize on the same data.
Result decodeInto(const uint8_t *data, size_t size, uint8_t *rgba) {
    Surface surface;
    const Result result = readWholeSurface(data, size, &surface);
    if (result != Result::Ok) return result;
    decodePixels(surface, data + surface.offset, rgba);
    return Result::Ok;
}

Result decodeToRgba(const uint8_t *data, size_t size, std::vector<uint8_t> *rgba, uint32_t *width, uint32_t *height) {
    uint32_t w = 0, h = 0;
    Result result = pictureSize(data, size, &w, &h);
    // Comes before the allocation, so a short file with large declared sides is turned away
    // without memory being set aside.
    if (result == Result::Ok) result = checkLevelData(data, size);
    if (result != Result::Ok) return result;
    try {
        rgba->assign(size_t(w) * h * 4, 0);
    } catch (const std::bad_alloc &) {
        return Result::OutOfMemory;
    }
    result = decodeInto(data, size, rgba->data());
    if (result != Result::Ok) return result;
    *width = w;
    *height = h;
    return Result::Ok;
}

Result encodePvrtc4File(const uint8_t *bgra, uint32_t width, uint32_t height, std::vector<uint8_t> *file) {
    // A null picture is reported as BadSize too.
    if (bgra == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return Result::BadSize;
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) return Result::NotPowerOfTwo;

    // The default fields declare one surface, one face, one mip level and no metadata, so the
    // blocks start right at byte 52.
    Header h;
    h.pixelFormat = kFormatPvrtc4Rgba;
    h.width = width;
    h.height = height;
    uint64_t dataSize = pvrtc4DataSize(width, height);
    try {
        // The buffer must have its full size before the two writes below, which go through raw
        // pointers. A 4 x 4 picture still takes a grid of 8 x 8 pixels: 52 + 32 = 84 bytes.
        file->assign(kHeaderSize + dataSize, 0);
    } catch (const std::bad_alloc &) {
        return Result::OutOfMemory;
    }
    writeHeader(h, file->data());
    encodePvrtc4(bgra, width, height, file->data() + kHeaderSize);
    return Result::Ok;
}

}  // namespace pvr
