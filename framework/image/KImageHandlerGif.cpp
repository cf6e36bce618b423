/*
 * Decodes the first picture of a GIF file onto an opaque canvas. decode walks the blocks, settles
 * the colour table, fills the canvas with the background colour and hands over to decodeLzw, which
 * pulls codes through readCode and places rows by rowOrder. The reader state lives in members:
 * decodeLzw resets it on entry, except for in_ and end_, which must be set before the call.
 * Damaged compressed data does not fail the decode; what was painted stays and the rest keeps the
 * background.
 */
#include "framework/image/KImageHandlerGif.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"

#include <algorithm>
#include <cstring>

using namespace imagecodec;

namespace {

// Skips a chain of data sub-blocks up to the zero-length one; false when the data ends first.
bool skipSubBlocks(const uint8_t *data, size_t size, size_t *pos) {
    while (true) {
        if (*pos >= size) return false;
        size_t length = data[(*pos)++];
        if (length == 0) return true;
        if (length > size - *pos) return false;
        *pos += length;
    }
}

// The most pixels that LZW data of `bytes` bytes can give: codes are at least 2 bits wide, and
// the string of each code is at most one longer than any before it (4096 at most).
int64_t lzwPaintable(size_t bytes) {
    const int64_t codes = int64_t(bytes) * 4;
    constexpr int64_t kLongest = 4096;
    // The n-th code gives at most n + 1 pixels: 1 byte is 4 codes, so 2 + 3 + 4 + 5 = 4 * 7 / 2 =
    // 14 pixels.
    if (codes <= kLongest) return codes * (codes + 3) / 2;
    return kLongest * (kLongest + 3) / 2 + (codes - kLongest) * kLongest;
}

void readColourTable(const uint8_t *p, int entries, uint32_t *table) {
    for (int i = 0; i < entries; ++i, p += 3)
        table[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

bool KImageHandlerGif::decode(const uint8_t *data, size_t size, KImage *image) {
    if (size <= 12 || memcmp(data, "GIF", 3) != 0) return false;
    const int screenWidth = read16(data + 6);
    const int screenHeight = read16(data + 8);
    const int flags = data[10];
    const int background = data[11];

    uint32_t colours[256];
    // A grey ramp serves where no table supplies a colour: index 128 is 0xFF808080.
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u + i * 0x10101u;
    size_t pos = 13;
    if (flags & 0x80) {
        const int entries = 2 << (flags & 7);
        if (size < 26 + size_t(entries) * 3) return false;
        readColourTable(data + pos, entries, colours);
        pos += size_t(entries) * 3;
    }

    // Blocks up to the first image descriptor.
    while (true) {
        if (pos >= size) {
            KSystem::log("GIF: unexpected end of file");
            return false;
        }
        const int introducer = data[pos++];
        if (introducer == 0x2C) break;
        if (introducer != 0x21) return false;  // the trailer or an unknown block
        // ++pos passes the label byte unread, so extensions are skipped alike whatever their kind,
        // and transparency settings have no effect.
        if (pos >= size || (++pos, !skipSubBlocks(data, size, &pos))) {
            KSystem::log("GIF: unexpected end of file");
            return false;
        }
    }

    if (size - pos < 9) {
        KSystem::log("GIF: unexpected end of file");
        return false;
    }
    const int left = read16(data + pos);
    const int top = read16(data + pos + 2);
    const int width = read16(data + pos + 4);
    const int height = read16(data + pos + 6);
    const int imageFlags = data[pos + 8];
    pos += 9;
    if (imageFlags & 0x80) {
        const int entries = 2 << (imageFlags & 7);
        if (size - pos < size_t(entries) * 3 + 13) {
            KSystem::log("GIF: unexpected end of file");
            return false;
        }
        // Overwrites the colours from the start; when this table is shorter than the one before,
        // the later colours stay. The background index is looked up after this.
        readColourTable(data + pos, entries, colours);
        pos += size_t(entries) * 3;
    }
    // decodeLzw reads its first byte unchecked and relies on this test.
    if (pos >= size) {
        KSystem::log("GIF: unexpected end of file");
        return false;
    }

    // The canvas grows to hold a picture that reaches past the screen, so decodeLzw need not clip:
    // screen width 100, left 90 and width 20 give 110.
    const int canvasWidth = std::max(screenWidth, left + width);
    const int canvasHeight = std::max(screenHeight, top + height);
    if (!sizeAcceptable(canvasWidth, canvasHeight)) {
        KSystem::log("GIF: image too large (%dx%d)", canvasWidth, canvasHeight);
        return false;
    }
    if (!fileCanHold(int64_t(canvasWidth) * canvasHeight, lzwPaintable(size - pos))) {
        KSystem::log("GIF: image of %dx%d is more than %zu bytes of data can hold, ERROR", canvasWidth, canvasHeight,
                     size - pos);
        return false;
    }
    uint32_t *canvas = allocatePixels(canvasWidth, canvasHeight);
    if (canvas == nullptr) {
        KSystem::log("GIF: out of memory");
        return false;
    }
    std::fill(canvas, canvas + size_t(canvasWidth) * canvasHeight, colours[background]);

    in_ = data + pos;
    end_ = data + size;
    decodeLzw(Target{canvas, canvasWidth, left, top, width, height, (imageFlags & 0x40) != 0, colours});

    return takePixels(image, canvas, canvasWidth, canvasHeight, false);
}

bool KImageHandlerGif::encode(uint8_t **, size_t *, const KImage *, int) {
    KSystem::log("GIF: encoding isn't supported");
    return false;
}

// Gives the picture row of a stored row. Interlaced with height 10, the passes hold rows 0 8, then
// 4, then 2 6, then the odd ones; stored row 4 leaves 4 - 2 - 1 = 1 in the third pass, so 2 + 1 *
// 4 = 6.
int KImageHandlerGif::rowOrder(int row, int height, bool interlaced) {
    if (!interlaced) return row;
    const int pass1 = (height + 7) / 8, pass2 = (height + 3) / 8, pass3 = (height + 1) / 4;
    if (row < pass1) return row * 8;
    row -= pass1;
    if (row < pass2) return 4 + row * 8;
    row -= pass2;
    if (row < pass3) return 2 + row * 4;
    row -= pass3;
    return 1 + row * 2;
}

// The next code, least significant bit first across the data sub-blocks; -1 at the end of the data.
int KImageHandlerGif::readCode() {
    // At most 11 bits are waiting when a byte is added, so no more than 19 of the 32 are in use.
    // With 3-bit codes, byte 0x8C gives 4, then 1, and its top two bits wait for the next byte.
    while (bitCount_ < codeSize_) {
        if (blockLeft_ == 0) {
            if (in_ >= end_) return -1;
            blockLeft_ = *in_++;
            // A zero length counts as 256 here and does not end the data; end_ bounds the reads.
            if (blockLeft_ == 0) blockLeft_ = 256;
        }
        if (in_ >= end_) return -1;
        bitBuffer_ |= uint32_t(*in_++) << bitCount_;
        bitCount_ += 8;
        --blockLeft_;
    }
    const int code = int(bitBuffer_ & ((1u << codeSize_) - 1));
    bitBuffer_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return code;
}

void KImageHandlerGif::decodeLzw(const Target &t) {
    const int minimumSize = *in_++;
    if (minimumSize < 1 || minimumSize > 8) {
        KSystem::log("GIF: invalid LZW code size %d", minimumSize);
        return;
    }
    // With minimumSize 2, codes 0 to 3 are colours, 4 clears, 5 ends, the first table entry is 6,
    // and codes start 3 bits wide.
    const int clearCode = 1 << minimumSize;
    const int endCode = clearCode + 1;
    int nextFree = clearCode + 2;
    codeSize_ = minimumSize + 1;
    maxCode_ = (1 << codeSize_) - 1;
    blockLeft_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    error_ = false;

    const int64_t total = int64_t(t.width) * t.height;
    int64_t written = 0;
    auto emit = [&](int index) {
        if (written >= total) return;
        const int row = int(written / t.width), column = int(written % t.width);
        const size_t y = size_t(t.top + rowOrder(row, t.height, t.interlaced));
        t.canvas[y * t.canvasWidth + t.left + column] = t.colours[index];
        ++written;
    };

    int previous = -1;
    int firstChar = 0;
    while (written < total && !error_) {
        int code = readCode();
        if (code < 0 || code == endCode) break;
        if (code == clearCode) {
            codeSize_ = minimumSize + 1;
            maxCode_ = (1 << codeSize_) - 1;
            nextFree = clearCode + 2;
            code = readCode();
            if (code < 0 || code == endCode) break;
            // The table is empty after a clear code, so only a plain colour can follow; it adds no
            // entry.
            if (code >= clearCode) {
                KSystem::log("GIF: invalid LZW code");
                break;
            }
            emit(code);
            previous = code;
            firstChar = code;
            continue;
        }

        int depth = 0;
        int current;
        if (code < nextFree) {
            current = code;
        } else if (code == nextFree && previous >= 0) {
            // The code names the entry about to be made: the previous string plus its own first
            // value. At minimumSize 2, the codes 4, 1, 6 paint 1 and then 1 1. The repeated value
            // goes on the stack first because it is painted last.
            stack_[depth++] = uint8_t(firstChar);
            current = previous;
        } else {
            KSystem::log("GIF: invalid LZW code");
            break;
        }
        // Follows the prefixes back to a plain colour. This finds the string last value first, and
        // the stack turns it round.
        while (current > endCode) {
            if (depth >= kMaxCodes) {
                KSystem::log("GIF: stack overflow");
                error_ = true;
                break;
            }
            stack_[depth++] = suffix_[current];
            current = prefix_[current];
        }
        if (error_) break;
        if (depth >= kMaxCodes) {
            KSystem::log("GIF: stack overflow");
            break;
        }
        stack_[depth++] = uint8_t(current);
        const int newFirst = current;
        while (depth > 0) emit(stack_[--depth]);

        // The first code has no predecessor to extend, and a full table stays as it is until a
        // clear code.
        if (previous >= 0 && nextFree < kMaxCodes) {
            prefix_[nextFree] = previous;
            suffix_[nextFree] = uint8_t(newFirst);
            ++nextFree;
            // Codes widen once the next entry no longer fits: after entry 7 is added, nextFree is
            // 8 and 3-bit codes become 4 bits wide, up to 12.
            if (nextFree > maxCode_ && codeSize_ < 12) {
                ++codeSize_;
                maxCode_ = (1 << codeSize_) - 1;
            }
        }
        previous = code;
        firstChar = newFirst;
    }
}
