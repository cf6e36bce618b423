/*
 * Reads BMP files into 32-bit pixels and writes records back as uncompressed BMP. decode turns
 * either header kind into one set of values, fills a colour table, checks the sizes against the
 * file and only then allocates; the pixel readers depend on those checks. Compression 1 and 2 go
 * through decodeRunLength, the other accepted kinds through decodeRows, and both place rows by
 * BmpLayout::targetRow. The record is changed only as the last step, so a failed decode leaves it
 * alone.
 */
#include "framework/image/KImageHandlerBmp.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace imagecodec;

namespace {

struct BmpLayout {
    int width;
    int height;  // absolute value
    bool topFirst;
    int bitCount;
    uint32_t compression;
    const uint8_t *data;
    size_t size;
    size_t pixelOffset;

    // Maps a row's position in the file to its row in the top-down buffer: with height 3 and
    // bottom-up storage, stored row 0 goes to row 2.
    size_t targetRow(int storedRow) const { return size_t(topFirst ? storedRow : height - 1 - storedRow); }
};

// Run-length data: pairs (count, value) and escapes (0, code). Positions past the end of a row
// continue on the next row; nothing is written past the last row or read past the data.
void decodeRunLength(const BmpLayout &bmp, bool fourBit, const uint32_t *colours, uint32_t *pixels) {
    const uint8_t *d = bmp.data;
    size_t p = bmp.pixelOffset;
    int64_t x = 0, y = 0;
    const int64_t width = bmp.width, height = bmp.height;
    // x may stand at or past the row end between calls and is wrapped only when a pixel is due. A
    // run that fills a row exactly therefore leaves y alone, and an end-of-line escape after it
    // moves down one row, not two. False means there is no room left, and decoding ends.
    auto put = [&](int index) -> bool {
        if (width == 0) return false;
        if (x >= width) {
            y += x / width;
            x %= width;
        }
        if (y >= height) return false;
        pixels[bmp.targetRow(int(y)) * width + x] = colours[index];
        ++x;
        return true;
    };

    // p never passes size here, as decode checks the start offset and the steps below check their
    // own advance; otherwise the unsigned subtraction would wrap.
    while (y < height && bmp.size - p >= 2) {
        const int count = d[p], value = d[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // In four-bit data the two halves of value alternate, high half first: count 3
                // with value 0x5A paints 5, 10, 5.
                int index = fourBit ? ((i & 1) ? value & 15 : value >> 4) : value;
                if (!put(index)) return;
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (bmp.size - p < 2) return;
            // Moves the position without painting; the pixels passed over keep the fill that
            // decode put there.
            x += d[p];
            y += d[p + 1];
            p += 2;
        } else {
            // Literal pixels, padded to an even number of bytes: five four-bit pixels take 3
            // bytes, and p moves on by 4.
            const size_t bytes = fourBit ? size_t(value + 1) / 2 : size_t(value);
            for (int i = 0; i < value; ++i) {
                const size_t at = p + (fourBit ? size_t(i) / 2 : size_t(i));
                if (at >= bmp.size) return;
                int index = fourBit ? ((i & 1) ? d[at] & 15 : d[at] >> 4) : d[at];
                if (!put(index)) return;
            }
            p += bytes + (bytes & 1);
            if (p > bmp.size) return;
        }
    }
}

// Position of the channels in 16-bit and 32-bit pixels. With Unknown, decodeRows writes nothing at
// those depths and the zero fill stays.
enum class FieldLayout { Rgb555, Rgb565, Argb8888, Rgbx8888Reversed, Unknown };

void decodeRows(const BmpLayout &bmp, const uint32_t *colours, FieldLayout fields, uint32_t *pixels) {
    // Rows are padded to whole 32-bit words: three 24-bit pixels take 9 bytes but have a stride of
    // 12.
    const size_t stride = (size_t(bmp.width) * bmp.bitCount + 31) / 32 * 4;
    for (int row = 0; row < bmp.height; ++row) {
        const uint8_t *in = bmp.data + bmp.pixelOffset + size_t(row) * stride;
        uint32_t *out = pixels + bmp.targetRow(row) * bmp.width;
        for (int x = 0; x < bmp.width; ++x) {
            switch (bmp.bitCount) {
                case 1: out[x] = colours[(in[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: out[x] = colours[(x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4]; break;
                case 8: out[x] = colours[in[x]]; break;
                case 16: {
                    const uint32_t v = read16(in + x * 2);
                    // Channels are shifted up without filling their low bits, so white, 0x7FFF,
                    // becomes 0xFFF8F8F8.
                    if (fields == FieldLayout::Rgb555)
                        out[x] = 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
                    else if (fields == FieldLayout::Rgb565)
                        out[x] = 0xFF000000u | ((v >> 11) & 31) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3;
                    break;
                }
                case 24: {
                    const uint8_t *s = in + x * 3;
                    out[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
                    break;
                }
                case 32: {
                    const uint8_t *s = in + x * 4;
                    if (fields == FieldLayout::Argb8888) out[x] = read32(s);
                    else if (fields == FieldLayout::Rgbx8888Reversed)
                        out[x] = 0xFF000000u | uint32_t(s[3]) << 16 | uint32_t(s[2]) << 8 | s[1];
                    break;
                }
            }
        }
    }
}

}  // namespace

bool KImageHandlerBmp::decode(const uint8_t *data, size_t size, KImage *image) {
    if (size < 14 || data[0] != 'B' || data[1] != 'M') return false;
    if (size < 18) {
        KSystem::log("BMP: file is too short");
        return false;
    }
    const uint32_t pixelOffset = read32(data + 10);
    const uint32_t headerSize = read32(data + 14);

    int64_t width, height;
    int bitCount;
    uint32_t compression = 0;
    uint64_t tableStart;
    size_t entryBytes;
    // The 12-byte header has unsigned 16-bit sizes and three-byte table entries, and compression
    // stays 0. From 40 bytes on, sizes are signed 32-bit values and table entries take four bytes.
    if (headerSize == 12) {
        if (size < 26) {
            KSystem::log("BMP: file is too short");
            return false;
        }
        width = read16(data + 18);
        height = read16(data + 20);
        bitCount = read16(data + 24);
        tableStart = 26;
        entryBytes = 3;
    } else if (headerSize >= 40) {
        if (size < 54) {
            KSystem::log("BMP: file is too short");
            return false;
        }
        width = int32_t(read32(data + 18));
        height = int32_t(read32(data + 22));
        bitCount = read16(data + 28);
        compression = read32(data + 30);
        tableStart = 14 + uint64_t(headerSize);
        entryBytes = 4;
    } else {
        return false;
    }

    // A negative height marks rows stored top first. In 64 bits even -2147483648 can be negated,
    // and the size check then refuses it.
    const bool topFirst = height < 0;
    if (topFirst) height = -height;
    if (width < 0 || !sizeAcceptable(width, height)) {
        KSystem::log("BMP: unsupported image size %lldx%lld", (long long)width, (long long)height);
        return false;
    }

    // The colour table; entries the file does not hold stay opaque black.
    uint32_t colours[256];
    std::fill(colours, colours + 256, 0xFF000000u);
    // Background for run-length pictures: the first table entry as stored, fourth byte included,
    // while colours[0] is forced opaque. Stored bytes 0, 0, 255, 0 give 0x00FF0000 here and
    // 0xFFFF0000 there.
    uint32_t firstStored = 0xFF000000u;
    const int tableEntries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    for (int i = 0; i < tableEntries; ++i) {
        const uint64_t at = tableStart + uint64_t(i) * entryBytes;
        if (at + entryBytes > size) break;
        const uint8_t *e = data + at;
        colours[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        if (i == 0 && entryBytes == 4) firstStored = read32(e);
        else if (i == 0) firstStored = colours[0];
    }

    BmpLayout bmp{int(width), int(height), topFirst, bitCount, compression, data, size, pixelOffset};
    bool hasAlpha = false;
    FieldLayout fields = FieldLayout::Unknown;
    switch (compression) {
        case 0:
            if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
                KSystem::log("BMP: unsupported bit depth of %d for uncompressed data", bitCount);
                return false;
            }
            if (bitCount == 16) fields = FieldLayout::Rgb555;
            if (bitCount == 32) {
                fields = FieldLayout::Argb8888;
                hasAlpha = true;
            }
            break;
        case 1:
            if (bitCount != 8) {
                KSystem::log("BMP: unsupported bit depth of %d for RLE8 method", bitCount);
                return false;
            }
            break;
        case 2:
            if (bitCount != 4) {
                KSystem::log("BMP: unsupported bit depth of %d for RLE4 method", bitCount);
                return false;
            }
            break;
        case 3: {
            if (bitCount != 16 && bitCount != 32) {
                KSystem::log("BMP: unsupported bit depth of %d for bitfields method", bitCount);
                return false;
            }
            if (size < 66) {
                KSystem::log("BMP: file is too short");
                return false;
            }
            // The masks are read at a fixed place, right after the first 40 header bytes (14 + 40
            // = 54), and are matched only as the whole sets below.
            const uint32_t red = read32(data + 54), green = read32(data + 58), blue = read32(data + 62);
            if (bitCount == 16 && red == 0x7C00 && green == 0x3E0 && blue == 0x1F) fields = FieldLayout::Rgb555;
            if (bitCount == 16 && red == 0xF800 && green == 0x7E0 && blue == 0x1F) fields = FieldLayout::Rgb565;
            if (bitCount == 32 && red == 0xFF000000u && green == 0xFF0000 && blue == 0xFF00)
                fields = FieldLayout::Rgbx8888Reversed;
            if (bitCount == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) {
                fields = FieldLayout::Argb8888;
                hasAlpha = true;
            }
            break;
        }
        default: KSystem::log("BMP: unsupported compression method %u", compression); return false;
    }

    // Must come before the subtractions below, which would wrap for an offset past the end.
    if (pixelOffset > size) {
        KSystem::log("BMP: pixel data offset %u out of range", pixelOffset);
        return false;
    }
    const bool runLength = compression == 1 || compression == 2;
    if (!runLength && width > 0 && height > 0) {
        const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
        // The last row may lack its padding: 3 x 2 pixels at 24 bits need 12 + 9 = 21 bytes, not
        // 24.
        const uint64_t needed = stride * uint64_t(height - 1) + (uint64_t(width) * bitCount + 7) / 8;
        if (needed > size - pixelOffset) {
            KSystem::log("BMP: file is too short");
            return false;
        }
    }

    // Each pair of run-length bytes paints at most 255 pixels.
    if (runLength && !fileCanHold(width * height, int64_t(size - pixelOffset) / 2 * 255)) {
        KSystem::log("BMP: image of %lldx%lld is more than %zu bytes of run-length data can hold, ERROR",
                     (long long)width, (long long)height, size_t(size - pixelOffset));
        return false;
    }

    uint32_t *pixels = allocatePixels(width, height);
    if (pixels == nullptr) {
        KSystem::log("BMP: out of memory");
        return false;
    }
    if (runLength) {
        // Escapes and an early end can leave pixels unpainted, so they need a value first.
        std::fill(pixels, pixels + size_t(width * height), firstStored);
        decodeRunLength(bmp, compression == 2, colours, pixels);
    } else {
        std::fill(pixels, pixels + size_t(width * height), 0u);
        decodeRows(bmp, colours, fields, pixels);
    }

    return takePixels(image, pixels, int(width), int(height), hasAlpha);
}

// The quality argument is unused, as nothing is compressed. outData and outSize are written only
// on success.
bool KImageHandlerBmp::encode(uint8_t **outData, size_t *outSize, const KImage *image, int) {
    if (!isEncodable(image)) return false;
    const int width = image->width, height = image->height;
    const int bytesPerPixel = image->hasAlpha ? 4 : 3;
    const size_t stride = (size_t(width) * bytesPerPixel + 3) / 4 * 4;
    // 14 bytes of file header and 40 of picture header, then the padded rows. The total must fit
    // the 32-bit size field written below.
    const size_t total = 54 + stride * height;
    if (total > UINT32_MAX) {
        KSystem::log("BMP: image too large (%dx%d)", width, height);
        return false;
    }
    uint8_t *out = allocateBytes(total);
    if (out == nullptr) return false;

    // Zeroes the row padding and the header fields not set below, among them compression, where 0
    // means uncompressed.
    memset(out, 0, total);
    out[0] = 'B';
    out[1] = 'M';
    write32(out + 2, uint32_t(total));
    write32(out + 10, 54);
    write32(out + 14, 40);
    write32(out + 18, uint32_t(width));
    write32(out + 22, uint32_t(height));
    write16(out + 26, 1);
    write16(out + 28, bytesPerPixel * 8);
    write32(out + 38, 2835);
    write32(out + 42, 2835);
    // The positive height written above means bottom-up storage, so the last row goes first.
    for (int row = 0; row < height; ++row) {
        const uint32_t *in = image->pixels + size_t(height - 1 - row) * width;
        uint8_t *p = out + 54 + size_t(row) * stride;
        for (int x = 0; x < width; ++x) {
            *p++ = blueOf(in[x]);
            *p++ = greenOf(in[x]);
            *p++ = redOf(in[x]);
            // Only records with alpha get a fourth byte; decode reads such a 32-bit file back with
            // hasAlpha set.
            if (bytesPerPixel == 4) *p++ = alphaOf(in[x]);
        }
    }
    *outData = out;
    *outSize = total;
    return true;
}
