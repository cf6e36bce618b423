#pragma once
// Cursor files (".cur") made by tests and the fuzz seeds from 0xAARRGGBB words: bitmap pictures of
// 1, 4, 8, 24 or 32 bits with their AND mask, and PNG pictures.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/TestPictures.h"

struct TestCursorPicture {
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    int bits = 32;  // 1, 4, 8, 24, 32; 0 for a PNG picture
    std::vector<uint32_t> pixels;
};

namespace test_cursors {

inline void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A bitmap without its file header. Pixels with alpha below 128 are masked (and black, unless
// the picture keeps its alpha in 32 bits); up to 8 bits the palette holds the colours in order of
// first use, and black for the masked ones.
inline std::vector<uint8_t> bitmap(const TestCursorPicture &c) {
    std::vector<uint32_t> palette;
    if (c.bits <= 8)
        for (uint32_t p : c.pixels)
            if (p >> 24 >= 128 && std::find(palette.begin(), palette.end(), p & 0xFFFFFFu) == palette.end())
                palette.push_back(p & 0xFFFFFFu);
    // Masked pixels take black, which shows nothing under a set mask bit.
    const bool anyMasked = std::any_of(c.pixels.begin(), c.pixels.end(), [](uint32_t p) { return p >> 24 < 128; });
    if (c.bits <= 8 && (anyMasked || palette.empty()) && std::find(palette.begin(), palette.end(), 0u) == palette.end())
        palette.push_back(0);
    const size_t colourStride = (size_t(c.width) * c.bits + 31) / 32 * 4;
    const size_t maskStride = (size_t(c.width) + 31) / 32 * 4;
    std::vector<uint8_t> b;
    put32(b, 40);
    put32(b, uint32_t(c.width));
    put32(b, uint32_t(c.height * 2));
    put16(b, 1);
    put16(b, uint32_t(c.bits));
    put32(b, 0);  // no compression
    put32(b, uint32_t((colourStride + maskStride) * size_t(c.height)));
    put32(b, 0);
    put32(b, 0);
    put32(b, c.bits <= 8 ? uint32_t(palette.size()) : 0u);
    put32(b, 0);
    for (uint32_t colour : palette) put32(b, colour);
    std::vector<uint8_t> colours(colourStride * size_t(c.height)), mask(maskStride * size_t(c.height));
    for (int y = 0; y < c.height; y++) {
        const int row = c.height - 1 - y;  // bottom-up
        for (int x = 0; x < c.width; x++) {
            const uint32_t p = c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
            const bool masked = p >> 24 < 128;
            uint8_t *out = colours.data() + colourStride * size_t(row);
            if (masked) mask[maskStride * size_t(row) + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            if (c.bits == 32) {
                for (int k = 0; k < 4; k++) out[size_t(x) * 4 + size_t(k)] = uint8_t(p >> (8 * k));
            } else if (c.bits == 24) {
                if (!masked)
                    for (int k = 0; k < 3; k++) out[size_t(x) * 3 + size_t(k)] = uint8_t(p >> (8 * k));
            } else {
                const uint32_t colour = masked ? 0u : p & 0xFFFFFFu;
                const uint32_t index = uint32_t(std::find(palette.begin(), palette.end(), colour) - palette.begin());
                const size_t bit = size_t(x) * size_t(c.bits);
                out[bit / 8] |= uint8_t(index << (8 - c.bits - int(bit % 8)));
            }
        }
    }
    b.insert(b.end(), colours.begin(), colours.end());
    b.insert(b.end(), mask.begin(), mask.end());
    return b;
}

}  // namespace test_cursors

// A cursor file of these pictures, in this order.
inline std::vector<uint8_t> makeCursorFile(const std::vector<TestCursorPicture> &pictures) {
    using namespace test_cursors;
    std::vector<std::vector<uint8_t>> images;
    for (const TestCursorPicture &c : pictures)
        images.push_back(c.bits == 0 ? encodePicture(c.pixels.data(), c.width, c.height, true, KImage::kFilePng)
                                     : bitmap(c));
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 2);
    put16(file, uint32_t(pictures.size()));
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); i++) {
        const TestCursorPicture &c = pictures[i];
        file.push_back(uint8_t(c.width & 0xFF));
        file.push_back(uint8_t(c.height & 0xFF));
        file.push_back(0);
        file.push_back(0);
        put16(file, uint32_t(c.hotspotX));
        put16(file, uint32_t(c.hotspotY));
        put32(file, uint32_t(images[i].size()));
        put32(file, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto &image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}
