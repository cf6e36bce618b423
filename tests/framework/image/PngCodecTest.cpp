/*
 * Checks the PNG codec against streams from three sources: its own encoder, libpng through
 * writePng, and cgbiStream, which builds the CgBI variant by hand. Decoded words are expected with
 * alpha in the top byte, then red, green and blue, whatever the depth, palette or interlacing of
 * the file. PNG is lossless, so results are compared exactly. The last test cuts and patches valid
 * streams at fixed byte offsets, so it relies on the chunk layout that the encoder and cgbiStream
 * produce.
 */
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

TEST(PngCodec, AlphaRoundTripKeepsTheWords) {
    // Includes a fully transparent pixel and faint ones with strong colours, so premultiplying
    // anywhere on the way would change the words.
    const std::vector<uint32_t> words = {0x80112233u, 0xFFFFFFFFu, 0x00000000u, 0x7F010203u, 0x12ABCDEFu, 0xFF000000u};
    OwnedImage img(3, 2, words, true);
    Encoded e(img.image, KImage::kFilePng);
    ASSERT_TRUE(e.ok);
    Decoded d(KImage::kFilePng, e.bytes());
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.image.width, 3);
    EXPECT_EQ(d.image.height, 2);
    EXPECT_TRUE(d.image.hasAlpha);
    EXPECT_TRUE(d.image.highQuality);
    EXPECT_EQ(std::vector<uint32_t>(d.image.pixels, d.image.pixels + 6), words);
}

TEST(PngCodec, OpaqueEncodingReadsRedFromTheLowByte) {
    // Without alpha the encoder takes red from bits 0-7, so the decoded word has red and blue
    // swapped and alpha 255.
    OwnedImage img(2, 1, {0x00332211u, 0x12CCBBAAu}, false);
    Encoded e(img.image, KImage::kFilePng);
    ASSERT_TRUE(e.ok);
    Decoded d(KImage::kFilePng, e.bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.image.hasAlpha);
    EXPECT_EQ(d.at(0, 0), 0xFF112233u);
    EXPECT_EQ(d.at(1, 0), 0xFFAABBCCu);
}

TEST(PngCodec, PaletteWithTransparencyGivesAlpha) {
    PngRecipe recipe;
    recipe.width = 3;
    recipe.colourType = PNG_COLOR_TYPE_PALETTE;
    recipe.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The list is shorter than the palette on purpose: entries without a tRNS value are opaque, so
    // index 2 decodes with alpha 255.
    recipe.transparency = {0, 128};
    recipe.rows = {0, 1, 2};
    Decoded d(KImage::kFilePng, writePng(recipe));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_TRUE(d.image.hasAlpha);
    EXPECT_EQ(d.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(d.at(1, 0), 0x8000FF00u);
    EXPECT_EQ(d.at(2, 0), 0xFF0000FFu);
}

TEST(PngCodec, GreyPicturesOfEveryDepthBecomeGreyRgb) {
    struct Case {
        int depth;
        Bytes row;  // four pixels
        uint8_t expected[4];
    } cases[] = {
        {1, {0xA0}, {255, 0, 255, 0}},
        {2, {0x1B}, {0, 85, 170, 255}},
        {4, {0x05, 0xAF}, {0, 85, 170, 255}},
        {8, {0, 7, 200, 255}, {0, 7, 200, 255}},
        {16, {0x00, 0x10, 0x07, 0xFF, 0xC8, 0x01, 0xFF, 0xFF}, {0, 7, 200, 255}},
    };
    for (const Case &c : cases) {
        PngRecipe recipe;
        recipe.width = 4;
        recipe.bitDepth = c.depth;
        recipe.colourType = PNG_COLOR_TYPE_GRAY;
        recipe.rows = c.row;
        Decoded d(KImage::kFilePng, writePng(recipe));
        ASSERT_TRUE(d.ok) << c.depth << ": " << d.log;
        EXPECT_FALSE(d.image.hasAlpha);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.at(x, 0), 0xFF000000u | uint32_t(c.expected[x]) * 0x10101u) << c.depth << " bits, x " << x;
    }
}

TEST(PngCodec, SixteenBitColourAndInterlacedPicturesDecode) {
    PngRecipe recipe;
    recipe.width = 9;
    recipe.height = 9;
    recipe.bitDepth = 16;
    recipe.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    recipe.interlaced = true;
    // Samples are 16 bits, high byte first, so a pixel is red i, green 2i, blue 3 and full alpha.
    // The largest green is 2 x 80 = 160, which still fits in the high byte. Since i is also the
    // pixel's index, a misplaced interlace pass shows up as a wrong word.
    for (int i = 0; i < 81; ++i) append(recipe.rows, {i, 0, 2 * i, 0, 3, 0, 255, 255});
    Decoded d(KImage::kFilePng, writePng(recipe));
    ASSERT_TRUE(d.ok) << d.log;
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(d.image.pixels[i], 0xFF000003u | uint32_t(i) << 16 | uint32_t(2 * i) << 8) << i;
}

TEST(PngCodec, GreyWithAlphaIsRefused) {
    PngRecipe recipe;
    recipe.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    recipe.rows = {10, 20};
    Decoded d(KImage::kFilePng, writePng(recipe));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.image.pixels, nullptr);
    EXPECT_NE(d.log.find("PNG: unsupported number of channels (2)"), std::string::npos) << d.log;
}

// A CgBI stream: blue first, premultiplied, image data as raw deflate data.
Bytes cgbiStream(int width, int height, const Bytes &bgraRows, uint32_t cgbiLength = 4) {
    Bytes raw;
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        // PNG rows begin with a filter byte; 0 means that the row is stored unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), bgraRows.begin() + y * rowBytes, bgraRows.begin() + (y + 1) * rowBytes);
    }
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Stands before IHDR, which is what sets such streams apart from ordinary PNG. The length is a
    // parameter so that a test can declare something other than 4.
    appendChunk(out, "CgBI", Bytes(cgbiLength, 0x20));
    Bytes header;
    appendBig32(header, width);
    appendBig32(header, height);
    // Bit depth 8, colour type 6 (RGB with alpha), then default compression and filter, and no
    // interlacing.
    append(header, {8, 6, 0, 0, 0});
    appendChunk(out, "IHDR", header);
    Bytes deflated = rawDeflate(raw);
    // Split the image data over two chunks, as such files often do.
    const size_t half = deflated.size() / 2;
    appendChunk(out, "IDAT", Bytes(deflated.begin(), deflated.begin() + half));
    appendChunk(out, "IDAT", Bytes(deflated.begin() + half, deflated.end()));
    appendChunk(out, "IEND", {});
    return out;
}

TEST(PngCodec, CgbiSwapsRedAndBlueAndUndoesPremultiplication) {
    // Stored bytes per pixel: blue, green, red, alpha.
    const Bytes rows = {
        25, 50, 100, 128,  // (200, 100, 50) at alpha 128, premultiplied
        10, 20, 200, 100,  // red 200 x 255 / 100 is clamped to 255
        10, 20, 30,  0,    // alpha 0 keeps the colours
        1,  2,  3,   255,
    };
    Decoded d(KImage::kFilePng, cgbiStream(2, 2, rows));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_TRUE(d.image.hasAlpha);
    // Integer division rounds down, so the original 200, 100, 50 come back as 199, 99, 49: undoing
    // the premultiplication is not exact.
    EXPECT_EQ(d.at(0, 0), 0x80C76331u);  // 100*255/128 = 199, 50*255/128 = 99, 25*255/128 = 49
    EXPECT_EQ(d.at(1, 0), 0x64FF3319u);  // 255, 20*255/100 = 51, 10*255/100 = 25
    EXPECT_EQ(d.at(0, 1), 0x001E140Au);
    EXPECT_EQ(d.at(1, 1), 0xFF030201u);
}

TEST(PngCodec, CgbiChunkOfWrongLengthIsReported) {
    Decoded d(KImage::kFilePng, cgbiStream(1, 1, {1, 2, 3, 4}, 5));
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.log.find("Incorrect CgBI chunk length"), std::string::npos) << d.log;
}

TEST(PngCodec, DamagedStreamsFailCleanly) {
    std::vector<uint32_t> words(64 * 16);
    // The multiplier scatters the values so that they hardly compress, which makes the image data
    // long enough for the cut at half the file to fall inside it.
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i * 2654435761u);
    OwnedImage img(64, 16, words, true);
    Encoded e(img.image, KImage::kFilePng);
    ASSERT_TRUE(e.ok);
    const Bytes good = e.bytes();
    const Bytes cgbi = cgbiStream(2, 2, Bytes(16, 7));

    struct Case {
        const char *name;
        Bytes data;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut in the image data", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"cgbi cut short", Bytes(cgbi.begin(), cgbi.begin() + cgbi.size() - 20)},
        {"cgbi garbage data", cgbi},
    };
    Bytes huge = good;
    // IHDR width and height 60000 x 60000 with the original CRC: the size is refused first.
    for (int i = 0; i < 2; ++i) {
        // Width occupies bytes 16 to 19 and height 20 to 23, big-endian; 0x0000EA60 is 60000.
        huge[16 + i * 4] = 0;
        huge[17 + i * 4] = 0;
        huge[18 + i * 4] = 0xEA;
        huge[19 + i * 4] = 0x60;
    }
    huge[29] ^= 0xFF;
    cases.push_back({"huge size", huge});
    Bytes hugeValidCrc = huge;
    // The CRC covers the 4 type bytes from offset 12 and the 13 header bytes, 17 in all, and is
    // stored big-endian at offset 29. With it valid, the size itself has to cause the refusal.
    uint32_t crc = uint32_t(crc32(0, hugeValidCrc.data() + 12, 17));
    for (int i = 0; i < 4; ++i) hugeValidCrc[29 + i] = uint8_t(crc >> (24 - 8 * i));
    cases.push_back({"huge size, valid crc", hugeValidCrc});
    // Damage the image data of the CgBI stream: the first data chunk starts at offset 49.
    const size_t firstLength = size_t(cgbi[49]) << 24 | cgbi[50] << 16 | cgbi[51] << 8 | cgbi[52];
    // Data begins 8 bytes after the chunk does, behind length and type. Index 5 is the "cgbi
    // garbage data" entry, so new cases must go after it or this index must change too.
    for (size_t i = 0; i < firstLength; ++i) cases[5].data[57 + i] = 0xFF;

    for (const Case &c : cases) {
        Decoded d(KImage::kFilePng, c.data);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.image.pixels, nullptr) << c.name;
        // For empty input only the failure and the missing pixels are required; the log isn't
        // examined.
        if (!c.data.empty()) {
            EXPECT_NE(d.log.find("PNG: "), std::string::npos) << c.name;
        }
    }
}

}  // namespace
