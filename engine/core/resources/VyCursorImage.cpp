/*
 * Turns the bytes of a cursor file into one picture with its hotspot. load fetches the file and
 * hands its bytes to parse, which checks the directory, picks an entry and gives that entry's
 * bytes to readPng or readBitmap, depending on how they begin. Both readers hold the picture's own
 * size to kMaxSide before they copy its pixels out. parse works on a local image and moves it to
 * the caller as its last step, so a failure on the way leaves the caller with an empty picture.
 */
#include "engine/core/resources/VyCursorImage.h"

#include <cstring>

#include "engine/core/base/VyResourceFile.h"
#include "framework/image/KImage.h"
#include "framework/system/KLog.h"

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint16_t read16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would not fit.
uint32_t read32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Copies the bit pattern, so FF FF FF FF reads as -1 and the range checks on width and height can
// refuse it.
int32_t readSigned32(const uint8_t *p) {
    const uint32_t v = read32(p);
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

struct Entry {
    // Used only to rank the entries; the size given out comes from the picture itself.
    int width, height;  // as the directory gives them
    int hotspotX, hotspotY;
    uint32_t bytes, offset;
};

// Answers false in every case, so that a check can log and leave in one return statement.
bool fail(const char *source, const char *why) {
    KLog::error("Resource", "cursor %s is damaged: %s", source ? source : "(memory)", why);
    return false;
}

// A PNG picture, decoded by the framework's codec.
bool readPng(const uint8_t *data, size_t size, const char *source, VyCursorImage &out) {
    KImage image;
    if (!image.decode(KImage::kFilePng, data, size) || !image.pixels) {
        image.freePixels();
        return fail(source, "its PNG picture does not decode");
    }
    const bool fits = image.format == KImage::kFormatPixels && image.width > 0 && image.height > 0 &&
                      image.width <= VyCursorImage::kMaxSide && image.height <= VyCursorImage::kMaxSide;
    if (fits) {
        out.width = image.width;
        out.height = image.height;
        // Copied, because the decoder's buffer is freed just below, whether the picture fits or
        // not.
        out.pixels.assign(image.pixels, image.pixels + size_t(image.width) * size_t(image.height));
    }
    image.freePixels();
    return fits || fail(source, "its PNG picture is larger than 256 x 256");
}

// A bitmap picture: the info header, the palette, the colour rows and the AND mask.
bool readBitmap(const uint8_t *data, size_t size, const char *source, VyCursorImage &out) {
    // The fields read below reach up to byte 35, so the 40 bytes must be there first.
    if (size < 40) return fail(source, "a bitmap header is cut short");
    const uint32_t headerSize = read32(data);
    const int32_t width = readSigned32(data + 4);
    const int32_t doubleHeight = readSigned32(data + 8);
    const uint16_t planes = read16(data + 12);
    const uint16_t bits = read16(data + 14);
    const uint32_t compression = read32(data + 16);
    const uint32_t coloursUsed = read32(data + 32);
    // A longer header is accepted: the palette is looked for after headerSize bytes, not after 40.
    if (headerSize < 40 || headerSize > size) return fail(source, "a bitmap header has a wrong size");
    if (width < 1 || width > VyCursorImage::kMaxSide) return fail(source, "a bitmap is not 1 to 256 pixels wide");
    // A height of 64 means 32 colour rows and 32 mask rows. Negative heights fail the first test.
    if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > VyCursorImage::kMaxSide)
        return fail(source, "a bitmap's height does not hold its colour and mask rows");
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return fail(source, "a bitmap has an unknown pixel depth");
    if (compression != 0) return fail(source, "a bitmap is compressed");
    const int height = doubleHeight / 2;

    const uint32_t paletteMax = bits <= 8 ? 1u << bits : 0u;
    if (coloursUsed > paletteMax) return fail(source, "a bitmap's palette is too large");
    // A count of 0 stands for the full palette: 16 colours at 4 bits. Deeper pictures have none.
    const uint32_t paletteCount = bits <= 8 ? (coloursUsed ? coloursUsed : paletteMax) : 0u;
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    const size_t colourStride = (size_t(width) * bits + 31) / 32 * 4;
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    const size_t palette = headerSize;
    const size_t colours = palette + size_t(paletteCount) * 4;
    const size_t mask = colours + colourStride * size_t(height);
    // The parts follow one another, so this one check covers every read below. At 32 x 32 with 4
    // bits and a full palette: 40 + 64 bytes, 512 of colour and 128 of mask, 744 in all.
    if (mask + maskStride * size_t(height) > size) return fail(source, "a bitmap's rows run past its data");

    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::vector<uint8_t> masked(pixels.size());
    bool anyAlpha = false;
    for (int y = 0; y < height; y++) {
        // Row 0 of the result is the last one stored, so both row pointers count back from height
        // - 1.
        const uint8_t *row = data + colours + colourStride * size_t(height - 1 - y);
        const uint8_t *maskRow = data + mask + maskStride * size_t(height - 1 - y);
        for (int x = 0; x < width; x++) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            uint32_t colour = 0xFF000000u;  // 0xAARRGGBB
            if (bits == 32) {
                const uint8_t *p = row + size_t(x) * 4;
                colour = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                // Gathered over the whole picture: a single pixel with alpha keeps the mask from
                // being applied to any of them.
                anyAlpha = anyAlpha || p[3] != 0;
            } else if (bits == 24) {
                const uint8_t *p = row + size_t(x) * 3;
                colour |= uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the high bits. At 4 bits, x = 2 starts at bit 8: byte
                // 1, shifted by 4; x = 3 starts at bit 12: byte 1, shifted by 0.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette shows black.
                if (index < paletteCount) {
                    const uint8_t *p = data + palette + size_t(index) * 4;
                    colour |= uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                }
            }
            pixels[at] = colour;
            masked[at] = (maskRow[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    // Without alpha the mask decides: a set bit over black is transparent; over a colour the
    // screen would be inverted there, which a colour cursor cannot do: it shows black.
    if (!anyAlpha) {
        // Pictures of 24 bits or fewer always come through here, as only 32-bit ones set anyAlpha.
        for (size_t i = 0; i < pixels.size(); i++) {
            const uint32_t rgb = pixels[i] & 0xFFFFFFu;
            pixels[i] = !masked[i] ? 0xFF000000u | rgb : rgb != 0 ? 0xFF000000u : 0u;
        }
    }
    out.width = width;
    out.height = height;
    out.pixels = std::move(pixels);
    return true;
}

}  // namespace

bool VyCursorImage::parse(const uint8_t *data, size_t size, const char *source, VyCursorImage &out) {
    out = VyCursorImage{};
    if (!data || size < kHeaderSize) return fail(source, "its header is cut short");
    if (read16(data) != 0 || read16(data + 2) != 2) return fail(source, "it is not a cursor file");
    const size_t count = read16(data + 4);
    if (count == 0) return fail(source, "it holds no picture");
    // The count comes from 16 bits, so this is at most 6 + 65535 * 16 and cannot overflow.
    const size_t directoryEnd = kHeaderSize + count * kEntrySize;
    if (directoryEnd > size) return fail(source, "its directory runs past the end");

    // Every entry must lie in the file; the largest picture is the one shown.
    const Entry *best = nullptr;
    // Sized once and never grown, since best points into it.
    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; i++) {
        const uint8_t *p = data + kHeaderSize + i * kEntrySize;
        Entry &e = entries[i];
        e.width = p[0] ? p[0] : 256;
        e.height = p[1] ? p[1] : 256;
        e.hotspotX = read16(p + 4);
        e.hotspotY = read16(p + 6);
        e.bytes = read32(p + 8);
        e.offset = read32(p + 12);
        // Added in 64 bits: an offset of 0xFFFFFFF0 with 0x20 bytes would wrap to 0x10 in 32 bits
        // and pass.
        if (e.offset < directoryEnd || uint64_t(e.offset) + e.bytes > size)
            return fail(source, "a picture lies outside the file");
        if (!best || e.width * e.height > best->width * best->height) best = &e;
    }

    const uint8_t *picture = data + best->offset;
    // The length is tested first, so the comparison stays inside the entry's bytes.
    const bool png =
        best->bytes >= sizeof kPngSignature && std::memcmp(picture, kPngSignature, sizeof kPngSignature) == 0;
    VyCursorImage image;
    if (!(png ? readPng(picture, best->bytes, source, image) : readBitmap(picture, best->bytes, source, image)))
        return false;
    // Checked against the decoded size, not the directory's: a picture 32 wide takes a hotspot x
    // of 0 to 31.
    if (best->hotspotX >= image.width || best->hotspotY >= image.height)
        return fail(source, "its hotspot lies outside the picture");
    image.hotspotX = best->hotspotX;
    image.hotspotY = best->hotspotY;
    out = std::move(image);
    return true;
}

bool VyCursorImage::load(const char *path, VyCursorImage &out) {
    out = VyCursorImage{};
    VyResourceFile file;
    if (!path || !file.readFile(path)) return false;
    // parse copies the pixels out, so nothing in the result refers to file once it goes.
    return parse(reinterpret_cast<const uint8_t *>(file.data), size_t(file.size), path, out);
}
