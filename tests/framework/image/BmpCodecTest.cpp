#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace imagetest;

namespace {

// A BMP with a 40-byte information header; `extra` (colour table or bit-field masks) follows it.
Bytes bmp(int32_t width, int32_t height, int bitCount, uint32_t compression, const Bytes &extra,
          const Bytes &pixelData) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(54 + extra.size() + pixelData.size()));
    put32(b, 10, uint32_t(54 + extra.size()));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, bitCount);
    put32(b, 30, compression);
    return b + extra + pixelData;
}

Bytes masks(uint32_t red, uint32_t green, uint32_t blue) {
    Bytes m(12);
    put32(m, 0, red);
    put32(m, 4, green);
    put32(m, 8, blue);
    return m;
}

// Colour table entries blue, green, red, reserved; entry i is (i, 2i, 3i) with reserved 7.
Bytes table(int entries) {
    Bytes t;
    for (int i = 0; i < entries; ++i) append(t, {i, (2 * i) & 255, (3 * i) & 255, 7});
    return t;
}
uint32_t entry(int i) {
    return 0xFF000000u | uint32_t((3 * i) & 255) << 16 | uint32_t((2 * i) & 255) << 8 | uint32_t(i);
}

TEST(BmpCodec, TrueColourRowsAndPadding) {
    // 3 x 2, 24 bits: 9 pixel bytes and 3 padding bytes per row, bottom row first.
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    Decoded up(KImage::kFileBmp, bmp(3, 2, 24, 0, {}, rows));
    ASSERT_TRUE(up.ok) << up.log;
    EXPECT_FALSE(up.image.hasAlpha);
    EXPECT_EQ(up.at(0, 1), 0xFF030201u);
    EXPECT_EQ(up.at(2, 0), 0xFF121110u);
    Decoded down(KImage::kFileBmp, bmp(3, -2, 24, 0, {}, rows));
    ASSERT_TRUE(down.ok);
    EXPECT_EQ(down.image.height, 2);
    EXPECT_EQ(down.at(0, 0), 0xFF030201u);

    Decoded argb(KImage::kFileBmp, bmp(1, 1, 32, 0, {}, {1, 2, 3, 4}));
    ASSERT_TRUE(argb.ok);
    EXPECT_TRUE(argb.image.hasAlpha);
    EXPECT_EQ(argb.at(0, 0), 0x04030201u);
}

TEST(BmpCodec, PalettePictures) {
    Decoded one(KImage::kFileBmp, bmp(10, 1, 1, 0, table(2), {0xA0, 0x40, 0, 0}));
    ASSERT_TRUE(one.ok) << one.log;
    EXPECT_EQ(one.at(0, 0), entry(1));
    EXPECT_EQ(one.at(1, 0), entry(0));
    EXPECT_EQ(one.at(2, 0), entry(1));
    EXPECT_EQ(one.at(9, 0), entry(1));

    Decoded four(KImage::kFileBmp, bmp(3, 1, 4, 0, table(16), {0x5F, 0x30, 0, 0}));
    ASSERT_TRUE(four.ok);
    EXPECT_EQ(four.at(0, 0), entry(5));
    EXPECT_EQ(four.at(1, 0), entry(15));
    EXPECT_EQ(four.at(2, 0), entry(3));

    Decoded eight(KImage::kFileBmp, bmp(2, 1, 8, 0, table(256), {200, 17, 0, 0}));
    ASSERT_TRUE(eight.ok);
    EXPECT_EQ(eight.at(0, 0), entry(200));
    EXPECT_EQ(eight.at(1, 0), entry(17));

    // The old 12-byte header: 16-bit sizes and 3-byte table entries.
    Bytes core(26, 0);
    core[0] = 'B';
    core[1] = 'M';
    put32(core, 10, 26 + 6);
    put32(core, 14, 12);
    put16(core, 18, 2);
    put16(core, 20, 1);
    put16(core, 22, 1);
    put16(core, 24, 1);
    core = core + Bytes{1, 2, 3, 4, 5, 6} + Bytes{0x40, 0, 0, 0};
    Decoded old(KImage::kFileBmp, core);
    ASSERT_TRUE(old.ok) << old.log;
    EXPECT_EQ(old.at(0, 0), 0xFF030201u);
    EXPECT_EQ(old.at(1, 0), 0xFF060504u);
}

TEST(BmpCodec, SixteenAndThirtyTwoBitLayouts) {
    // 0x7FFF in 5-5-5 is white; 0xF800 in 5-6-5 is pure red.
    Decoded d555(KImage::kFileBmp, bmp(1, 1, 16, 0, {}, {0xFF, 0x7F, 0, 0}));
    ASSERT_TRUE(d555.ok);
    EXPECT_EQ(d555.at(0, 0), 0xFFF8F8F8u);
    Decoded d565(KImage::kFileBmp, bmp(2, 1, 16, 3, masks(0xF800, 0x7E0, 0x1F), {0x00, 0xF8, 0xE0, 0x07}));
    ASSERT_TRUE(d565.ok);
    EXPECT_EQ(d565.at(0, 0), 0xFFF80000u);
    EXPECT_EQ(d565.at(1, 0), 0xFF00FC00u);
    Decoded high(KImage::kFileBmp, bmp(1, 1, 32, 3, masks(0xFF000000u, 0xFF0000, 0xFF00), {9, 1, 2, 3}));
    ASSERT_TRUE(high.ok);
    EXPECT_FALSE(high.image.hasAlpha);
    EXPECT_EQ(high.at(0, 0), 0xFF030201u);
    Decoded low(KImage::kFileBmp, bmp(1, 1, 32, 3, masks(0xFF0000, 0xFF00, 0xFF), {1, 2, 3, 4}));
    ASSERT_TRUE(low.ok);
    EXPECT_TRUE(low.image.hasAlpha);
    EXPECT_EQ(low.at(0, 0), 0x04030201u);
    Decoded other(KImage::kFileBmp, bmp(1, 1, 32, 3, masks(0xF, 0xF0, 0xF00), {1, 2, 3, 4}));
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(other.at(0, 0), 0u);
}

TEST(BmpCodec, RunLengthEightBit) {
    // 4 x 3, bottom row first: literal (5, 6, 7) padded to even, run 1 x 8, end of row; delta
    // (1, 1), run 2 x 9, end of picture. The rest keeps the first table entry as stored (alpha 7).
    const Bytes data = {0, 3, 5, 6, 7, 0, 1, 8, 0, 0, 0, 2, 1, 1, 2, 9, 0, 1};
    Decoded d(KImage::kFileBmp, bmp(4, 3, 8, 1, table(256), data));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_FALSE(d.image.hasAlpha);
    EXPECT_EQ(d.at(0, 2), entry(5));
    EXPECT_EQ(d.at(2, 2), entry(7));
    EXPECT_EQ(d.at(3, 2), entry(8));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.at(x, 1), 0x07000000u) << x;
    EXPECT_EQ(d.at(0, 0), 0x07000000u);
    EXPECT_EQ(d.at(1, 0), entry(9));
    EXPECT_EQ(d.at(2, 0), entry(9));
    EXPECT_EQ(d.at(3, 0), 0x07000000u);
}

TEST(BmpCodec, RunLengthFourBitAndRunsThatWrap) {
    // 3 x 2: a run of 5 alternating nibbles 1, 2 wraps onto the second row; a literal of 1 nibble.
    const Bytes data = {5, 0x12, 0, 3, 0x34, 0x50, 0, 1};
    Decoded d(KImage::kFileBmp, bmp(3, 2, 4, 2, table(16), data));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.at(0, 1), entry(1));
    EXPECT_EQ(d.at(1, 1), entry(2));
    EXPECT_EQ(d.at(2, 1), entry(1));
    EXPECT_EQ(d.at(0, 0), entry(2));
    EXPECT_EQ(d.at(1, 0), entry(1));
    EXPECT_EQ(d.at(2, 0), entry(3));
}

TEST(BmpCodec, EncodingWritesBottomUpPaddedRows) {
    OwnedImage img(3, 2, {0x00030201u, 0x00060504u, 0x00090807u, 0x000C0B0Au, 0x000F0E0Du, 0x00121110u}, false);
    Encoded e(img.image, KImage::kFileBmp);
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.size, 54u + 2 * 12);
    const Bytes b = e.bytes();
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(b[10], 54);
    EXPECT_EQ(b[38], 0x13);  // 2835 pixels per metre
    // Bottom row first, blue (bits 16-23) first, then three zero bytes.
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 66), (Bytes{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0}));
    Decoded d(KImage::kFileBmp, b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.at(0, 0), 0xFF010203u);

    OwnedImage alpha(1, 1, {0x80332211u}, true);
    Encoded ea(alpha.image, KImage::kFileBmp);
    ASSERT_TRUE(ea.ok);
    Decoded da(KImage::kFileBmp, ea.bytes());
    ASSERT_TRUE(da.ok);
    EXPECT_TRUE(da.image.hasAlpha);
    EXPECT_EQ(da.at(0, 0), 0x80112233u);
}

TEST(BmpCodec, DamagedFilesAreRefused) {
    Bytes badOffset = bmp(2, 2, 24, 0, {}, Bytes(16, 0));
    put32(badOffset, 10, 0xFFFFFF00u);
    Bytes badHeader = bmp(1, 1, 24, 0, {}, Bytes(4, 0));
    put32(badHeader, 14, 20);
    struct Case {
        const char *name;
        Bytes data;
        const char *logged;  // empty: refused without a message
    } cases[] = {
        {"13 bytes", Bytes{'B', 'M'} + Bytes(11, 0), ""},
        {"no signature", Bytes{'M', 'B'} + Bytes(60, 0), ""},
        {"header size 20", badHeader, ""},
        {"header cut", Bytes{'B', 'M'} + Bytes(12, 0) + Bytes{40, 0, 0, 0} + Bytes(10, 0), "BMP: file is too short"},
        {"depth 7", bmp(1, 1, 7, 0, {}, Bytes(4, 0)), "BMP: unsupported bit depth of 7 for uncompressed data"},
        {"RLE8 of 4 bits", bmp(1, 1, 4, 1, table(16), Bytes(4, 0)), "BMP: unsupported bit depth of 4 for RLE8 method"},
        {"RLE4 of 8 bits", bmp(1, 1, 8, 2, table(256), Bytes(4, 0)), "BMP: unsupported bit depth of 8 for RLE4 method"},
        {"bit fields of 24 bits", bmp(1, 1, 24, 3, masks(1, 2, 3), Bytes(4, 0)),
         "BMP: unsupported bit depth of 24 for bitfields method"},
        {"compression 4", bmp(1, 1, 24, 4, {}, Bytes(4, 0)), "BMP: unsupported compression method 4"},
        {"offset past the end", badOffset, "BMP: pixel data offset"},
        {"rows past the end", bmp(100, 100, 24, 0, {}, Bytes(300, 0)), "BMP: file is too short"},
        {"huge", bmp(0x7FFFFFFF, 0x7FFFFFFF, 8, 1, table(256), {0, 1}), "BMP: unsupported image size"},
        {"negative width", bmp(-4, 4, 24, 0, {}, Bytes(64, 0)), "BMP: unsupported image size"},
        {"most negative height", bmp(4, INT_MIN, 24, 0, {}, Bytes(64, 0)), "BMP: unsupported image size"},
    };
    for (const Case &c : cases) {
        Decoded d(KImage::kFileBmp, c.data);
        expectRejected(d, c.name, c.logged);
    }
}

TEST(BmpCodec, RunLengthDataNeverWritesOutsideThePicture) {
    // Runs, deltas and literals that point past the picture, and literals cut by the file's end.
    const Bytes streams[] = {
        {255, 1, 255, 2, 255, 3},        // runs far longer than the picture
        {0, 2, 255, 255, 5, 1},          // a delta far outside
        {0, 2, 1, 0, 0, 200, 1, 2, 3},   // a literal longer than the data
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // more row ends than rows
        {0, 2},                          // a delta without its bytes
    };
    for (const Bytes &s : streams) {
        Decoded d8(KImage::kFileBmp, bmp(3, 2, 8, 1, table(256), s));
        EXPECT_TRUE(d8.ok);
        Decoded d4(KImage::kFileBmp, bmp(3, 2, 4, 2, table(16), s));
        EXPECT_TRUE(d4.ok);
    }
}

}  // namespace

TEST(BmpCodec, RunLengthPicturesLargerThanTheirDataCanPaintAreRefused) {
    // A few run-length bytes cannot paint millions of pixels; a small picture that ends early is
    // still decoded (the rest keeps the first table entry).
    const Bytes data = {4, 1, 0, 1};
    struct Case {
        int width, height;
        bool decodes;
    };
    for (const Case &test : {Case{8000, 4000, false}, Case{1000, 1000, true}}) {
        SCOPED_TRACE(test.width);
        Decoded d(KImage::kFileBmp, bmp(test.width, test.height, 8, 1, table(256), data));
        EXPECT_EQ(d.ok, test.decodes) << d.log;
        if (!test.decodes) {
            EXPECT_NE(d.log.find("run-length data can hold"), std::string::npos) << d.log;
        }
    }
}
