/*
 * Assembles GIF files byte by byte, with a small LZW writer of its own, and checks what the reader
 * makes of them. Indices become codes, codes become length-prefixed sub-blocks, and the file
 * builder wraps these in a screen header, colour tables and image descriptors. The writer has to
 * widen its codes at the same moments as the decoder, or the stream falls out of step. The tests
 * cover normal pictures, damaged code streams that keep what was decoded, and files that are
 * refused.
 */
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// Codes, least significant bit first, in data sub-blocks.
struct CodeWriter {
    Bytes bytes;
    uint32_t buffer = 0;
    int count = 0;
    // The code must fit in size bits, or its extra bits would spill into the next one. Fewer than
    // 8 bits stay behind after each call, so a 12-bit code never overflows the buffer. Example:
    // codes 4, 0, 6, 5 of three bits each give the byte 0x84 and leave 0x0B waiting.
    void write(int code, int size) {
        buffer |= uint32_t(code) << count;
        count += size;
        while (count >= 8) {
            bytes.push_back(uint8_t(buffer));
            buffer >>= 8;
            count -= 8;
        }
    }
    // Call this once, after the last write: it adds the partly filled byte, padded with zero bits,
    // but does not reset the count.
    Bytes blocks() {
        if (count > 0) bytes.push_back(uint8_t(buffer));
        Bytes out;
        // A sub-block's length is a single byte, so 600 bytes are split into 255, 255 and 90. A
        // zero length ends the chain.
        for (size_t at = 0; at < bytes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bytes.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + n);
        }
        out.push_back(0);
        return out;
    }
};

// LZW data that sends every index as its own code (the decoder still grows its table).
Bytes lzwLiterals(int minimumSize, const Bytes &indices) {
    CodeWriter w;
    const int clear = 1 << minimumSize;
    // Follows the decoder's table. With a minimum size of 2, clear is 4, end is 5, the first free
    // entry is 6 and codes start at 3 bits.
    int size = minimumSize + 1, next = clear + 2;
    bool first = true;
    w.write(clear, size);
    for (uint8_t index : indices) {
        w.write(index, size);
        // The first code after a clear adds no entry, because there is no earlier string to
        // extend; each later one adds one. From 6, the third index brings next to 8, which no
        // longer fits 3 bits, so codes are 4 bits wide from then on.
        if (!first) {
            ++next;
            if (next > (1 << size) - 1 && size < 12) ++size;
            // Restarts just before the 4096-entry table is full. The clear code still goes out at
            // the old width, and the index after it counts as a first one again.
            if (next == 4095) {
                w.write(clear, size);
                size = minimumSize + 1;
                next = clear + 2;
                first = true;
                continue;
            }
        }
        first = false;
    }
    w.write(clear + 1, size);
    Bytes out = {uint8_t(minimumSize)};
    return out + w.blocks();
}

// By default one pixel at the origin. An empty localTable means that the global one applies, and
// lzw holds the minimum code size byte as well as the sub-blocks.
struct GifImage {
    int left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    Bytes localTable;  // red, green, blue triples (a power of two of them)
    Bytes lzw;
};

// The header's size field n stands for 2^(n+1) entries of 3 bytes: 12 bytes give 1, 768 bytes give
// 7.
int tableBits(size_t bytes) {
    int bits = 0;
    while ((2u << bits) * 3 < bytes) ++bits;
    return bits;
}

Bytes gif(int screenWidth, int screenHeight, const Bytes &globalTable, int background,
          const std::vector<GifImage> &images, const Bytes &beforeImages = {}) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    append16(b, screenWidth);
    append16(b, screenHeight);
    // 0x80 marks a global table as present, with its size field in the low bits.
    append(b, {globalTable.empty() ? 0 : 0x80 | tableBits(globalTable.size()), background, 0});
    b = b + globalTable + beforeImages;
    for (const GifImage &image : images) {
        b.push_back(0x2C);
        append16(b, image.left);
        append16(b, image.top);
        append16(b, image.width);
        append16(b, image.height);
        int flags = image.interlaced ? 0x40 : 0;
        if (!image.localTable.empty()) flags |= 0x80 | tableBits(image.localTable.size());
        b.push_back(uint8_t(flags));
        b = b + image.localTable + image.lzw;
    }
    b.push_back(0x3B);
    return b + Bytes(16, 0);  // room for the reader's look-ahead
}

// Indices 0 to 3 are red, green, blue and white.
const Bytes kFourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

TEST(GifCodec, FirstImageDecodesThroughTheColourTable) {
    GifImage image;
    image.width = 2;
    image.height = 2;
    image.lzw = lzwLiterals(2, {0, 1, 2, 3});
    Decoded d(KImage::kFileGif, gif(2, 2, kFourColours, 0, {image}));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.image.width, 2);
    EXPECT_FALSE(d.image.hasAlpha);
    EXPECT_TRUE(d.image.highQuality);
    EXPECT_EQ(d.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d.at(1, 0), 0xFF00FF00u);
    EXPECT_EQ(d.at(0, 1), 0xFF0000FFu);
    EXPECT_EQ(d.at(1, 1), 0xFFFFFFFFu);
}

TEST(GifCodec, LongDataGrowsTheCodeWidthUpToTwelveBits) {
    // 6000 indices are enough to reach 12-bit codes and to restart the table once, after index
    // 3838, so the clear code in mid-stream is tested too.
    Bytes indices(100 * 60);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7) % 256);
    Bytes table(256 * 3);
    // The index goes into red alone, so each decoded pixel shows which index it came from.
    for (int i = 0; i < 256; ++i) table[i * 3] = uint8_t(i);
    GifImage image;
    image.width = 100;
    image.height = 60;
    image.lzw = lzwLiterals(8, indices);
    Decoded d(KImage::kFileGif, gif(100, 60, table, 0, {image}));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.log, "");
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(d.image.pixels[i], 0xFF000000u | uint32_t(indices[i]) << 16) << i;
}

TEST(GifCodec, CodeOfTheNextFreeEntryRepeatsThePreviousString) {
    // clear (4), 0, 6 (= next free: "0 0"), end (5), three bits each.
    GifImage image;
    image.width = 3;
    // Code 6 arrives before the decoder has finished that entry, so it must be the previous string
    // plus its own first index. The background is white, so an unpainted pixel would not pass as
    // red.
    image.lzw = {2, 2, 0x84, 0x0B, 0};
    Decoded d(KImage::kFileGif, gif(3, 1, kFourColours, 3, {image}));
    ASSERT_TRUE(d.ok) << d.log;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.at(x, 0), 0xFFFF0000u) << x;
}

TEST(GifCodec, CanvasCoversScreenAndImage) {
    GifImage image;
    image.left = 10;
    image.top = 5;
    image.width = 20;
    image.height = 20;
    image.lzw = lzwLiterals(2, Bytes(400, 1));
    Decoded d(KImage::kFileGif, gif(16, 16, kFourColours, 2, {image}));
    ASSERT_TRUE(d.ok) << d.log;
    // Each side is the larger of the screen and the image's far edge: max(16, 10 + 20) = 30 and
    // max(16, 5 + 20) = 25. What the image leaves free takes background index 2, blue.
    ASSERT_EQ(d.image.width, 30);
    ASSERT_EQ(d.image.height, 25);
    EXPECT_EQ(d.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(d.at(9, 24), 0xFF0000FFu);
    EXPECT_EQ(d.at(29, 4), 0xFF0000FFu);
    EXPECT_EQ(d.at(10, 5), 0xFF00FF00u);
    EXPECT_EQ(d.at(29, 24), 0xFF00FF00u);
}

TEST(GifCodec, InterlacedRowsArePlacedByPass) {
    Bytes table(8 * 3);
    for (int i = 0; i < 8; ++i) table[i * 3 + 1] = uint8_t(i);
    GifImage image;
    image.height = 8;
    image.interlaced = true;
    image.lzw = lzwLiterals(3, {0, 1, 2, 3, 4, 5, 6, 7});
    Decoded d(KImage::kFileGif, gif(1, 8, table, 0, {image}));
    ASSERT_TRUE(d.ok);
    // Passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2, so stored row 3 lands on row 6.
    const int canvasRowOfStoredRow[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    for (int stored = 0; stored < 8; ++stored)
        EXPECT_EQ(d.at(0, canvasRowOfStoredRow[stored]), 0xFF000000u | uint32_t(stored) << 8) << stored;
}

TEST(GifCodec, ExtensionsAreSkippedLocalTablesApplyAndOnlyTheFirstFrameCounts) {
    // The control block marks index 0 as transparent, yet that pixel is expected opaque. The
    // application block has two sub-blocks, so skipping has to follow the chain to its zero
    // length.
    const Bytes extensions = {0x21, 0xF9, 4, 1,   0,   0,   0, 0,             // graphic control
                              0x21, 0xFF, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};  // application
    GifImage first;
    first.width = 2;
    first.localTable = {9, 9, 9, 8, 8, 8};
    first.lzw = lzwLiterals(2, {0, 1});
    GifImage second = first;
    // If this frame were painted too, the first pixel would become 0x080808.
    second.lzw = lzwLiterals(2, {1, 1});
    Decoded d(KImage::kFileGif, gif(2, 1, kFourColours, 0, {first, second}, extensions));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.at(0, 0), 0xFF090909u);
    EXPECT_EQ(d.at(1, 0), 0xFF080808u);
}

TEST(GifCodec, BadCodesKeepWhatWasDecoded) {
    // clear (4), 1, then 7 (beyond the next free code 6).
    GifImage image;
    image.width = 3;
    CodeWriter w;
    w.write(4, 3);
    w.write(1, 3);
    w.write(7, 3);
    image.lzw = Bytes{2} + w.blocks();
    Decoded d(KImage::kFileGif, gif(3, 1, kFourColours, 2, {image}));
    ASSERT_TRUE(d.ok);
    EXPECT_NE(d.log.find("GIF: invalid LZW code"), std::string::npos);
    // Code 1 painted one green pixel before the bad code; the rest keeps the blue background.
    EXPECT_EQ(d.at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(d.at(1, 0), 0xFF0000FFu);

    // Image data that simply stops with the file: clear (4), 1, and two bits of nothing.
    image.lzw = {2, 1, 0x0C};
    Bytes stopped = gif(3, 1, kFourColours, 2, {image});
    // Keeps 25 bytes of header and colour table, the 10-byte descriptor and the 3 LZW bytes. The
    // trailer and the spare zeros are gone, so the data has no closing sub-block.
    stopped.resize(25 + 10 + 3);
    Decoded cut(KImage::kFileGif, stopped);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(cut.at(1, 0), 0xFF0000FFu);
    EXPECT_EQ(cut.at(2, 0), 0xFF0000FFu);
}

TEST(GifCodec, DamagedFilesAreRefused) {
    GifImage image;
    image.lzw = lzwLiterals(2, {0});
    const Bytes good = gif(1, 1, kFourColours, 0, {image});
    GifImage far = image;
    // An offset of 65535 plus one pixel makes the canvas 65536 on each side.
    far.left = 65535;
    far.top = 65535;
    struct Case {
        const char *name;
        Bytes data;
        const char *logged;  // empty: refused without a message
    } cases[] = {
        {"12 bytes", Bytes(good.begin(), good.begin() + 12), ""},
        {"no signature", Bytes{'J', 'I', 'F'} + Bytes(good.begin() + 3, good.end()), ""},
        {"short colour table", Bytes(good.begin(), good.begin() + 25), ""},
        {"trailer first", gif(1, 1, kFourColours, 0, {}), ""},
        {"unknown block", gif(1, 1, kFourColours, 0, {image}, {0x99}), ""},
        {"extension runs out", Bytes(good.begin(), good.begin() + 25) + Bytes{0x21, 0xFE, 50} + Bytes(20, 1),
         "GIF: unexpected end of file"},
        {"descriptor cut", Bytes(good.begin(), good.begin() + 10) + Bytes{0, 0, 0, 0x2C, 0, 0},
         "GIF: unexpected end of file"},
        {"huge canvas", gif(65535, 65535, kFourColours, 0, {far}), "GIF: image too large"},
        {"code size 12", gif(1, 1, kFourColours, 0, {GifImage{0, 0, 1, 1, false, {}, {12, 1, 0, 0}}}), ""},
    };
    for (const Case &c : cases) {
        Decoded d(KImage::kFileGif, c.data);
        // A minimum size of 12 would need 13-bit codes, past GIF's limit of 12. This case is
        // accepted, so it has to skip the rejection check below.
        if (std::string(c.name) == "code size 12") {
            // Nothing can be decoded, yet the canvas is still returned.
            EXPECT_TRUE(d.ok);
            EXPECT_NE(d.log.find("GIF: invalid LZW code size 12"), std::string::npos) << d.log;
            continue;
        }
        expectRejected(d, c.name, c.logged);
    }
}

}  // namespace

TEST(GifCodec, APictureLargerThanItsDataCanPaintIsRefusedBeforeTheCanvas) {
    struct Case {
        const char *what;
        int screenWidth, screenHeight, imageWidth, imageHeight;
        bool decodes;
    };
    // The canvas covers both screen and image, so either can make it huge. 9000 x 9000 is still
    // below the general pixel limit, so it is the small amount of data that gets it refused.
    const Case cases[] = {
        {"a huge logical screen", 6500, 6500, 1, 1, false},
        {"a huge image", 1, 1, 9000, 9000, false},
        {"a small screen around a tiny image", 300, 200, 1, 1, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        GifImage image;
        image.width = test.imageWidth;
        image.height = test.imageHeight;
        // The same three indices serve each case, whatever size the image claims, which keeps the
        // file under 80 bytes.
        image.lzw = lzwLiterals(2, {1, 2, 3});
        const Bytes file = gif(test.screenWidth, test.screenHeight, kFourColours, 0, {image});
        ASSERT_LT(file.size(), 80u);
        Decoded d(KImage::kFileGif, file);
        EXPECT_EQ(d.ok, test.decodes) << d.log;
        if (!test.decodes) {
            EXPECT_NE(d.log.find("GIF: image of "), std::string::npos) << d.log;
        }
    }
}
