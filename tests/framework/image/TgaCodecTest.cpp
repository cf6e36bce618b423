/*
 * Feeds hand-built TGA bytes to the decoder and small pictures to the encoder, then compares
 * pixels, header bytes and log text. Input files come from one builder that joins header, image id
 * and body, so a test can make the header disagree with the data behind it. Decoded pixels are
 * read as 0xAARRGGBB with y counted from the top, while the encoder takes blue in bits 16-23; a
 * picture that goes through both therefore comes back with red and blue exchanged.
 */
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// The body follows the image id directly and holds the colour map, if there is one, and then the
// pixels. Header fields without a parameter stay zero, among them the index of the first map
// entry. Lengths are not checked against the body, which is what lets the damaged cases promise
// more data than they carry.
Bytes tga(int imageType, int width, int height, int depth, int descriptor, const Bytes &body, int colourMapType = 0,
          int mapLength = 0, int mapBits = 0, int idLength = 0) {
    Bytes b(18, 0);
    b[0] = uint8_t(idLength);
    b[1] = uint8_t(colourMapType);
    b[2] = uint8_t(imageType);
    put16(b, 5, mapLength);
    b[7] = uint8_t(mapBits);
    put16(b, 12, width);
    put16(b, 14, height);
    b[16] = uint8_t(depth);
    b[17] = uint8_t(descriptor);
    b.insert(b.end(), idLength, 'i');
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(TgaCodec, BottomUpRowsByDefault) {
    // Stored rows: bottom row (blue, green), then top row (red, white).
    const Bytes body = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Decoded d(KImage::kFileTga, tga(2, 2, 2, 24, 0, body));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_FALSE(d.image.hasAlpha);
    EXPECT_EQ(d.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d.at(0, 1), 0xFF0000FFu);
    EXPECT_EQ(d.at(1, 1), 0xFF00FF00u);
}

TEST(TgaCodec, DescriptorSelectsRowAndColumnOrder) {
    const Bytes body = {1, 0, 0, 10, 2, 0, 0, 20, 3, 0, 0, 30, 4, 0, 0, 40};  // depth 32
    Decoded top(KImage::kFileTga, tga(2, 2, 2, 32, 0x20, body));
    ASSERT_TRUE(top.ok);
    EXPECT_TRUE(top.image.hasAlpha);
    EXPECT_EQ(top.at(0, 0), 0x0A000001u);
    EXPECT_EQ(top.at(1, 1), 0x28000004u);
    // Bit 0x20 puts the first stored row at the top and bit 0x10 stores rows from right to left.
    // With both set, the second stored pixel (blue 2, alpha 20) lands at 0,0 as 0x14000002.
    Decoded mirrored(KImage::kFileTga, tga(2, 2, 2, 32, 0x30, body));
    ASSERT_TRUE(mirrored.ok);
    EXPECT_EQ(mirrored.at(0, 0), 0x14000002u);
    EXPECT_EQ(mirrored.at(1, 0), 0x0A000001u);
}

TEST(TgaCodec, PixelDepthsAndColourMaps) {
    // 16 bits: red 31, green 0, blue 1 -> 0x7C01.
    Decoded d16(KImage::kFileTga, tga(2, 1, 1, 16, 0, {0x01, 0xFC}));
    ASSERT_TRUE(d16.ok);
    // The five-bit channels are shifted left by 3 with the low bits left at zero: 31 becomes 0xF8,
    // not 0xFF, and 1 becomes 0x08.
    EXPECT_EQ(d16.at(0, 0), 0xFFF80008u);

    // 8 bits with a colour map of two entries (blue, green, red).
    Decoded mapped(KImage::kFileTga, tga(1, 2, 1, 8, 0, {10, 20, 30, 40, 50, 60, 1, 0}, 1, 2, 24));
    ASSERT_TRUE(mapped.ok) << mapped.log;
    // Index 1 picks the second map entry, bytes 40, 50, 60 in blue, green, red order, which gives
    // 0x3C3228.
    EXPECT_EQ(mapped.at(0, 0), 0xFF3C3228u);
    EXPECT_EQ(mapped.at(1, 0), 0xFF1E140Au);

    // 8 bits without a map read a grey ramp; the image id is skipped.
    Decoded grey(KImage::kFileTga, tga(3, 2, 1, 8, 0, {0x40, 0xFF}, 0, 0, 0, 5));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.at(0, 0), 0xFF404040u);
    EXPECT_EQ(grey.at(1, 0), 0xFFFFFFFFu);
}

TEST(TgaCodec, RunLengthPackets) {
    // Row 0 (bottom): a run of 3 then one raw pixel; row 1: raw 2, run 2.
    const Bytes body = {0x82, 1, 2, 3, 0x00, 4, 5, 6, 0x01, 7, 8, 9, 10, 11, 12, 0x81, 13, 14, 15};
    // A packet byte holds the pixel count minus one in its low seven bits, and its top bit marks a
    // run: 0x82 repeats one pixel 3 times, 0x01 is followed by 2 separate pixels.
    Decoded d(KImage::kFileTga, tga(10, 4, 2, 24, 0, body));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.at(0, 1), 0xFF030201u);
    EXPECT_EQ(d.at(2, 1), 0xFF030201u);
    EXPECT_EQ(d.at(3, 1), 0xFF060504u);
    EXPECT_EQ(d.at(0, 0), 0xFF090807u);
    EXPECT_EQ(d.at(1, 0), 0xFF0C0B0Au);
    EXPECT_EQ(d.at(3, 0), 0xFF0F0E0Du);
}

TEST(TgaCodec, EncodedPicturesReadBack) {
    OwnedImage img(3, 2, {0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFF0C0B0Au, 0xFF0F0E0Du, 0xFF000000u}, false);
    Encoded e(img.image, KImage::kFileTga);
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.size, 18u + 3 * 2 * 3);
    EXPECT_EQ(e.data[2], 2);
    EXPECT_EQ(e.data[16], 24);
    EXPECT_EQ(e.data[17], 0);
    // The first stored pixel is the bottom-left one, written blue (bits 16-23) first.
    EXPECT_EQ(e.data[18], 0x0C);
    EXPECT_EQ(e.data[20], 0x0A);
    Decoded d(KImage::kFileTga, e.bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.at(0, 0), 0xFF010203u);
    EXPECT_EQ(d.at(1, 1), 0xFF0D0E0Fu);

    OwnedImage alpha(1, 1, {0x80332211u}, true);
    Encoded ea(alpha.image, KImage::kFileTga);
    ASSERT_TRUE(ea.ok);
    EXPECT_EQ(ea.size, 18u + 4);
    Decoded da(KImage::kFileTga, ea.bytes());
    ASSERT_TRUE(da.ok);
    EXPECT_EQ(da.at(0, 0), 0x80112233u);
}

TEST(TgaCodec, DamagedFilesAreRefusedWithTheirReason) {
    const Bytes run = {0x84, 1, 2, 3};  // a run of 5 pixels
    // Some cases miss by the smallest step: 17 bytes is one short of the header, and 47 is one
    // short of the 48 that 4 x 4 pixels of 3 bytes need. The run of 5 starts at column 4 of a row
    // 6 wide.
    struct Case {
        const char *name;
        Bytes data;
        std::string logged;
    } cases[] = {
        {"17 bytes", Bytes(17, 0), "TGA: file is too short"},
        {"id past the end", tga(2, 1, 1, 24, 0, {}, 0, 0, 0, 0), "TGA: file is too short"},
        {"map entries of 16 bits", tga(1, 1, 1, 8, 0, {0, 0, 0}, 1, 1, 16),
         "TGA: unsupported color map entry size of 16 bits"},
        {"map past the end", tga(1, 1, 1, 8, 0, {0, 0}, 1, 100, 24), "TGA: file is too short"},
        {"depth 7", tga(2, 1, 1, 7, 0, {0, 0, 0}), "TGA: unsupported pixel depth of 7"},
        {"pixels past the end", tga(2, 4, 4, 24, 0, Bytes(47, 0)), "TGA: file is too short"},
        {"run past the row end", tga(10, 6, 2, 24, 0, Bytes{0x83, 0, 0, 0} + run),
         "TGA: decompressing past the end of the current scanline at 4,0; length was 5"},
        {"end inside a packet", tga(10, 4, 1, 24, 0, {0x03, 1, 2, 3, 4, 5, 6}),
         "TGA: end of file met while decompressing"},
        {"huge run-length picture", tga(10, 65535, 65535, 32, 0, {0xFF, 1, 2, 3, 4}),
         "TGA: end of file met while decompressing"},
    };
    // Passing 200 to the builder would also append 200 id bytes and make the file valid up to
    // there, so only the header byte is changed.
    cases[1].data[0] = 200;  // id length beyond the data
    for (const Case &c : cases) {
        Decoded d(KImage::kFileTga, c.data);
        expectRejected(d, c.name, c.logged);
    }
}

}  // namespace
