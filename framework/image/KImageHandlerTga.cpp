/*
 * Decodes TGA files, raw or run-length packed, into 0xAARRGGBB words, and encodes pictures as
 * uncompressed 24-bit or 32-bit files. Decoding reads the header and the optional colour map, then
 * checks the claimed size against the bytes left before it allocates the picture. Rows are then
 * filled one at a time, with the descriptor bits choosing the row and column direction. The pixel
 * reader hides the stored depth from both the raw and the packed path. Each failure after
 * allocation frees the pixels before returning.
 */
#include "framework/image/KImageHandlerTga.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"

#include <cstring>

using namespace imagecodec;

namespace {

// Turns one stored pixel into a word. The colour table is borrowed and must have 256 entries,
// since an 8-bit index is used without a check.
struct TgaPixelReader {
    int bytesPerPixel;
    int depth;
    const uint32_t *colourTable;

    uint32_t read(const uint8_t *p) const {
        switch (depth) {
            case 8: return colourTable[p[0]];
            case 15:
            case 16: {
                // Five bits per colour, widened by a shift, so the low three bits stay zero:
                // 0x7C00 gives 0xFFF80000. The top bit is ignored and the pixel is opaque.
                uint32_t v = read16(p);
                uint32_t r = ((v >> 10) & 31) << 3, g = ((v >> 5) & 31) << 3, b = (v & 31) << 3;
                return 0xFF000000u | r << 16 | g << 8 | b;
            }
            case 24: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            // Only depth 32 gets here, because decode rejects depths not listed in its switch.
            default: return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
};

}  // namespace

bool KImageHandlerTga::decode(const uint8_t *data, size_t size, KImage *image) {
    // The fixed header is 18 bytes, so the reads up to data[17] below need no further checks.
    if (size <= 17) {
        KSystem::log("TGA: file is too short");
        return false;
    }
    const int idLength = data[0];
    const int colourMapType = data[1];
    const int imageType = data[2];
    const int colourMapLength = read16(data + 5);
    const int colourMapEntryBits = data[7];
    const int width = read16(data + 12);
    const int height = read16(data + 14);
    const int depth = data[16];
    const int descriptor = data[17];

    size_t pos = 18 + size_t(idLength);
    if (pos > size) {
        KSystem::log("TGA: file is too short");
        return false;
    }

    // A picture without a colour map indexes a grey ramp.
    uint32_t colourTable[256];
    // Each step adds one to all three colours: index 128 gives 0xFF808080.
    for (uint32_t i = 0; i < 256; ++i) colourTable[i] = 0xFF000000u + i * 0x10101u;
    if (colourMapType != 0) {
        if (colourMapEntryBits != 24) {
            KSystem::log("TGA: unsupported color map entry size of %d bits", colourMapEntryBits);
            return false;
        }
        if (pos + size_t(colourMapLength) * 3 > size) {
            KSystem::log("TGA: file is too short");
            return false;
        }
        // Entries past 256 cannot be reached by an 8-bit index and are not stored, but pos still
        // moves over the whole map so that it lands on the pixel data.
        for (int i = 0; i < colourMapLength && i < 256; ++i) {
            const uint8_t *e = data + pos + size_t(i) * 3;
            colourTable[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        pos += size_t(colourMapLength) * 3;
    }

    TgaPixelReader reader{0, depth, colourTable};
    switch (depth) {
        case 8: reader.bytesPerPixel = 1; break;
        case 15:
        case 16: reader.bytesPerPixel = 2; break;
        case 24: reader.bytesPerPixel = 3; break;
        case 32: reader.bytesPerPixel = 4; break;
        default: KSystem::log("TGA: unsupported pixel depth of %d", depth); return false;
    }
    const size_t bpp = size_t(reader.bytesPerPixel);
    const bool runLength = (imageType & 8) != 0;
    const bool topFirst = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    const size_t remaining = size - pos;

    // Raw data has a known length, and this test is what keeps the unchecked reads in the row loop
    // inside the file. The product is 64-bit because 65535 * 65535 * 4 does not fit in 32 bits.
    if (!runLength && uint64_t(width) * height * bpp > remaining) {
        KSystem::log("TGA: file is too short");
        return false;
    }
    // Packets never cross rows and carry at most 128 pixels, so each row needs some bytes.
    if (runLength && uint64_t(height) * ((width + 127) / 128) * (1 + bpp) > remaining) {
        KSystem::log("TGA: end of file met while decompressing");
        return false;
    }
    if (!sizeAcceptable(width, height)) {
        KSystem::log("TGA: image too large (%dx%d)", width, height);
        return false;
    }
    uint32_t *pixels = allocatePixels(width, height);
    if (pixels == nullptr) {
        KSystem::log("TGA: out of memory");
        return false;
    }

    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom first unless the descriptor says otherwise: with height 4, stored
        // row 0 goes to output row 3.
        uint32_t *out = pixels + size_t(topFirst ? row : height - 1 - row) * width;
        auto put = [&](int column, uint32_t value) { out[rightToLeft ? width - 1 - column : column] = value; };
        if (!runLength) {
            for (int column = 0; column < width; ++column, pos += bpp) put(column, reader.read(data + pos));
            continue;
        }
        int column = 0;
        while (column < width) {
            if (pos >= size) {
                KSystem::log("TGA: end of file met while decompressing");
                delete[] pixels;
                return false;
            }
            const int header = data[pos++];
            // The low seven bits hold the count less one, and the top bit marks a run. Header 0x83
            // repeats one pixel 4 times; header 0x03 is followed by 4 separate pixels.
            const int count = (header & 127) + 1;
            // Without this test, put would write outside the current row.
            if (column + count > width) {
                KSystem::log("TGA: decompressing past the end of the current scanline at %d,%d; "
                             "length was %d",
                             column, row, count);
                delete[] pixels;
                return false;
            }
            const size_t needed = header < 128 ? bpp * count : bpp;
            // pos was below size before the header byte was taken, so the subtraction cannot wrap.
            if (needed > size - pos) {
                KSystem::log("TGA: end of file met while decompressing");
                delete[] pixels;
                return false;
            }
            if (header < 128) {
                for (int i = 0; i < count; ++i, pos += bpp) put(column++, reader.read(data + pos));
            } else {
                const uint32_t value = reader.read(data + pos);
                pos += bpp;
                for (int i = 0; i < count; ++i) put(column++, value);
            }
        }
    }

    // Only 32-bit pixels bring their own alpha; the reader made the others opaque.
    return takePixels(image, pixels, width, height, depth == 32);
}

bool KImageHandlerTga::encode(uint8_t **outData, size_t *outSize, const KImage *image, int) {
    if (!isEncodable(image)) return false;
    // The header stores each dimension in 16 bits.
    if (image->width > 65535 || image->height > 65535) {
        KSystem::log("TGA: image too large (%dx%d)", image->width, image->height);
        return false;
    }
    const int width = image->width, height = image->height;
    const size_t bpp = image->hasAlpha ? 4 : 3;
    const size_t total = 18 + size_t(width) * height * bpp;
    uint8_t *out = allocateBytes(total);
    if (out == nullptr) return false;

    // Fields left at zero mean no id, no colour map, and rows stored bottom first and left to
    // right, which is the order the loop below writes.
    memset(out, 0, 18);
    // Type 2 is uncompressed true colour.
    out[2] = 2;
    write16(out + 12, width);
    write16(out + 14, height);
    out[16] = image->hasAlpha ? 32 : 24;
    uint8_t *p = out + 18;
    for (int row = height - 1; row >= 0; --row) {
        const uint32_t *in = image->pixels + size_t(row) * width;
        for (int x = 0; x < width; ++x) {
            *p++ = blueOf(in[x]);
            *p++ = greenOf(in[x]);
            *p++ = redOf(in[x]);
            if (bpp == 4) *p++ = alphaOf(in[x]);
        }
    }
    *outData = out;
    *outSize = total;
    // The outputs are set only on success, and the buffer then belongs to the caller.
    return true;
}
