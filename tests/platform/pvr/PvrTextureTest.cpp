/*
 * Tests the PVR texture code with small files and blocks built in memory. The helpers assemble v3
 * files, legacy files and single PVRTC blocks, so that each expected pixel can be worked out by
 * hand. The first tests call the block decoders directly, with identical blocks where the
 * modulation is under test and one odd block where blending between blocks is. The later ones go
 * through decodeToRgba with whole files, covering pixel formats, legacy flags and the refusal of
 * damaged input. Encoded pictures are checked by decoding them again.
 */
#include "platform/pvr/PvrTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes the low byte first whatever the host's byte order: 0x80000000 becomes 00 00 00 80.
void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// One PVRTC 4 bpp block: modulation word, then colour word.
std::array<uint8_t, 8> block(uint32_t modulation, uint32_t colours) {
    // The modulation word comes first. Bit 0 of the colour word is not colour: it selects the
    // modulation mode, which is why tests add | 1 to a colour word.
    std::array<uint8_t, 8> b{};
    put32(b.data(), modulation);
    put32(b.data() + 4, colours);
    return b;
}

// Builds a v3 file. The metadata is left as zero bytes between header and body, so a decoder that
// forgets to skip it reads zeros and not pixels.
std::vector<uint8_t> file(uint64_t format, uint32_t width, uint32_t height, const std::vector<uint8_t> &body,
                          uint32_t metaData = 0) {
    pvr::Header h;
    h.pixelFormat = format;
    h.width = width;
    h.height = height;
    h.metaDataSize = metaData;
    std::vector<uint8_t> out(pvr::kHeaderSize + metaData);
    pvr::writeHeader(h, out.data());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A legacy file: the 44-byte header (52 bytes with its tag word), then the pixels.
std::vector<uint8_t> legacyFile(uint32_t flags, uint32_t width, uint32_t height, const std::vector<uint8_t> &body,
                                bool tagged = false, uint32_t alphaMask = 0) {
    std::vector<uint8_t> out(tagged ? pvr::kLegacyTaggedHeaderSize : pvr::kLegacyHeaderSize, 0);
    // The first word is the header's own size, 44 or 52, by which a reader tells the two layouts
    // apart.
    put32(out.data(), uint32_t(out.size()));
    // Height comes before width in the legacy header, the reverse of this function's parameters.
    put32(out.data() + 4, height);
    put32(out.data() + 8, width);
    put32(out.data() + 16, flags);
    put32(out.data() + 20, uint32_t(body.size()));
    // A mask other than zero says that the picture has alpha even when the alpha flag is not set;
    // the legacy flag test relies on it.
    put32(out.data() + 40, alphaMask);
    if (tagged) {
        put32(out.data() + 44, pvr::kLegacyTag);
        put32(out.data() + 48, 1);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Returns ints, not bytes, so that a failed comparison prints numbers and not characters. The
// caller keeps x and y inside the picture, since nothing is checked here.
std::array<int, 4> pixel(const std::vector<uint8_t> &rgba, uint32_t width, uint32_t x, uint32_t y) {
    const uint8_t *p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Opaque colour A = pure red, opaque colour B = pure blue.
constexpr uint32_t kRedToBlue = 0x80000000u | 31u << 16 | 0x8000u | 31u << 10;
// Every row of the block holds the modulation values 0, 1, 2, 3 from left to right.
constexpr uint32_t kRamp = 0xE4E4E4E4u;

// Two by two blocks, in Morton order (0,0), (0,1), (1,0), (1,1), with colour A alone (modulation
// 0): only block (1,0) is black.
std::vector<uint8_t> blackBlockAmongWhite() {
    // Colour A ends in 0x7FFE and not 0x7FFF because bit 0 is the mode bit. Its blue thus has four
    // bits, and all four set still expand to 255.
    const uint32_t white = 0x80000000u | 0x7FFF0000u | 0x8000u | 0x7FFEu;
    const uint32_t black = 0x80000000u | 0x8000u;
    std::vector<uint8_t> blocks;
    // The row coordinate takes the lowest bit of the Morton index, so the third entry, index 2, is
    // the block at column 1, row 0.
    for (uint32_t colours : {white, white, black, white}) {
        auto b = block(0, colours);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    return blocks;
}

TEST(Pvrtc4, HeaderRoundTripsAndRejectsOthers) {
    pvr::Header h;
    h.pixelFormat = pvr::kFormatPvrtc4Rgba;
    h.width = 64;
    h.height = 32;
    h.metaDataSize = 12;
    // The buffer holds the header alone. The metadata size of 12 is merely a number to carry
    // through the round trip, and readHeader does not ask for those bytes.
    uint8_t bytes[pvr::kHeaderSize];
    pvr::writeHeader(h, bytes);
    EXPECT_EQ(bytes[0], 'P');
    EXPECT_EQ(bytes[3], 3);
    pvr::Header back;
    ASSERT_EQ(pvr::readHeader(bytes, sizeof bytes, &back), pvr::Result::Ok);
    EXPECT_EQ(back.pixelFormat, h.pixelFormat);
    EXPECT_EQ(back.width, 64u);
    EXPECT_EQ(back.height, 32u);
    EXPECT_EQ(back.metaDataSize, 12u);
    // A header one byte short is refused before its fields are used.
    EXPECT_EQ(pvr::readHeader(bytes, sizeof bytes - 1, &back), pvr::Result::TooShort);
    // The first four bytes are 'P', 'V', 'R' and 3; a wrong first byte makes it another kind of
    // file.
    bytes[0] = 'X';
    EXPECT_EQ(pvr::readHeader(bytes, sizeof bytes, &back), pvr::Result::BadVersion);
}

TEST(Pvrtc4, StandardModulationMixesTheTwoColours) {
    std::vector<uint8_t> blocks;
    // Four equal blocks fill the 8 x 8 picture. Blending equal block colours changes nothing, so
    // the modulation alone decides each pixel.
    for (int i = 0; i < 4; ++i) {
        auto b = block(kRamp, kRedToBlue);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> rgba(8 * 8 * 4);
    pvr::decodePvrtc4(blocks.data(), 8, 8, rgba.data());
    // Weights 0, 3/8, 5/8 and 1 of colour B, rounded.
    const std::array<int, 4> expected[4] = {{255, 0, 0, 255}, {159, 0, 96, 255}, {96, 0, 159, 255}, {0, 0, 255, 255}};
    // The byte E4 is 11 10 01 00 in binary and is read from its low bits, giving 0, 1, 2, 3 for
    // each row of four pixels; x & 3 picks the matching entry. For value 1, red is 255 * 5 / 8 =
    // 159 and blue 255 * 3 / 8 = 96.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel(rgba, 8, x, y), expected[x & 3]) << x << "," << y;
}

TEST(Pvrtc4, PunchThroughModeHalvesAndClearsAlpha) {
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i) {
        // With the mode bit set, values 1 and 2 both mean an even mix, 127.5 rounded to 128, and
        // value 2 also clears alpha. Values 0 and 3 are still the pure colours.
        auto b = block(kRamp, kRedToBlue | 1);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> rgba(8 * 8 * 4);
    pvr::decodePvrtc4(blocks.data(), 8, 8, rgba.data());
    EXPECT_EQ(pixel(rgba, 8, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 8, 1, 0), (std::array<int, 4>{128, 0, 128, 255}));
    EXPECT_EQ(pixel(rgba, 8, 2, 0), (std::array<int, 4>{128, 0, 128, 0}));
    EXPECT_EQ(pixel(rgba, 8, 3, 0), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(Pvrtc4, TranslucentColoursExpandTheirBits) {
    // A: alpha 3 -> 6/15, red 15, green 0, blue 7; B: alpha 7 -> 14/15, all colour 0.
    const uint32_t colours = 7u << 28 | 3u << 12 | 15u << 8 | 7u << 1;
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i) {
        auto b = block(0xFFFF0000u, colours);  // rows 0, 1 colour A; rows 2, 3 colour B
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> rgba(8 * 8 * 4);
    pvr::decodePvrtc4(blocks.data(), 8, 8, rgba.data());
    // The factor 17 is 255 / 15 and widens a four-bit value to a byte: 6 gives 102 and 14 gives
    // 238. The three-bit blue 7 expands to a full 255.
    EXPECT_EQ(pixel(rgba, 8, 0, 0), (std::array<int, 4>{255, 0, 255, 6 * 17}));
    EXPECT_EQ(pixel(rgba, 8, 0, 2), (std::array<int, 4>{0, 0, 0, 14 * 17}));
}

TEST(Pvrtc4, BlockColoursBlendBetweenBlockCentresAndWrap) {
    // 8 x 8: two by two blocks.
    const std::vector<uint8_t> blocks = blackBlockAmongWhite();
    std::vector<uint8_t> rgba(8 * 8 * 4);
    pvr::decodePvrtc4(blocks.data(), 8, 8, rgba.data());
    // The centre of a 4 x 4 block lies at offset (2, 2), where its own colour counts alone. The
    // picture is grey, so one channel is enough to check.
    EXPECT_EQ(pixel(rgba, 8, 6, 2)[0], 0);    // centre of block (1,0)
    EXPECT_EQ(pixel(rgba, 8, 2, 6)[0], 255);  // centre of block (0,1)
    // Pixel 4 is two pixels from the centres at 2 and 6. Half of 255 is 127.5, and the blend drops
    // the fraction.
    EXPECT_EQ(pixel(rgba, 8, 4, 2)[0], 127);  // half way between (0,0) and (1,0)
    // (0, 0) lies between the centres of all four blocks (wrapping): three white, one black.
    EXPECT_EQ(pixel(rgba, 8, 0, 0)[0], 191);
}

TEST(Pvrtc4, EncodedPicturesDecodeCloseToTheOriginal) {
    const uint32_t w = 32, h = 16;
    std::vector<uint8_t> bgra(w * h * 4);
    // Smooth gradients suit a format that blends colours between blocks. The sharp step in alpha
    // lies at row 8, on an edge between block rows.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t *p = &bgra[(y * w + x) * 4];
            p[0] = uint8_t(x * 8);        // blue
            p[1] = uint8_t(y * 16);       // green
            p[2] = uint8_t(255 - x * 8);  // red
            p[3] = uint8_t(y < 8 ? 255 : 128);
        }
    std::vector<uint8_t> out;
    ASSERT_EQ(pvr::encodePvrtc4File(bgra.data(), w, h, &out), pvr::Result::Ok);
    EXPECT_EQ(out.size(), pvr::kHeaderSize + pvr::pvrtc4DataSize(w, h));
    // Four bits a pixel: 32 * 16 / 2 = 256 bytes, which is 32 blocks of 8 bytes.
    EXPECT_EQ(out.size(), pvr::kHeaderSize + w * h / 2);

    std::vector<uint8_t> rgba;
    uint32_t dw = 0, dh = 0;
    ASSERT_EQ(pvr::decodeToRgba(out.data(), out.size(), &rgba, &dw, &dh), pvr::Result::Ok);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    long error = 0;
    for (uint32_t i = 0; i < w * h; ++i) {
        // The source is BGRA and the decoded picture RGBA, so red and blue are compared crosswise.
        error += std::abs(rgba[i * 4 + 0] - bgra[i * 4 + 2]);
        error += std::abs(rgba[i * 4 + 1] - bgra[i * 4 + 1]);
        error += std::abs(rgba[i * 4 + 2] - bgra[i * 4 + 0]);
        error += std::abs(rgba[i * 4 + 3] - bgra[i * 4 + 3]);
    }
    // The limit is a mean difference per channel. With 32 * 16 * 4 = 2048 channel values the sum
    // has to stay below 24576.
    EXPECT_LT(double(error) / (w * h * 4), 12.0);
}

TEST(Pvrtc4, FlatColourSurvivesEncoding) {
    const uint32_t w = 8, h = 8;
    std::vector<uint8_t> bgra(w * h * 4);
    // With one colour everywhere there is nothing to blend, so what error remains comes from
    // rounding the colour to the few bits of a block.
    for (uint32_t i = 0; i < w * h; ++i) {
        bgra[i * 4 + 0] = 40;
        bgra[i * 4 + 1] = 200;
        bgra[i * 4 + 2] = 120;
        bgra[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> out, rgba;
    ASSERT_EQ(pvr::encodePvrtc4File(bgra.data(), w, h, &out), pvr::Result::Ok);
    uint32_t dw, dh;
    ASSERT_EQ(pvr::decodeToRgba(out.data(), out.size(), &rgba, &dw, &dh), pvr::Result::Ok);
    for (uint32_t i = 0; i < w * h; ++i) {
        // A five-bit channel has steps of about 8 and a four-bit one steps of 17. The nearest
        // four-bit level to 40 is 34, which is within the tolerance. Opaque alpha must come back
        // exactly.
        EXPECT_NEAR(rgba[i * 4 + 0], 120, 8);
        EXPECT_NEAR(rgba[i * 4 + 1], 200, 8);
        EXPECT_NEAR(rgba[i * 4 + 2], 40, 8);
        EXPECT_EQ(rgba[i * 4 + 3], 255);
    }
}

// 2 bpp: blocks of 8 x 4 pixels; 16 x 8 is a grid of two by two blocks.
std::vector<uint8_t> sameBlocks(int count, uint32_t modulation, uint32_t colours) {
    // Equal blocks make the order in the file irrelevant and leave nothing to blend, so a test
    // sees the modulation alone.
    std::vector<uint8_t> blocks;
    for (int i = 0; i < count; ++i) {
        auto b = block(modulation, colours);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    return blocks;
}

using Rgba = std::array<int, 4>;
// Red mixed towards blue by 0, 5, 6, 7 and 8 eighths, rounded.
constexpr Rgba kRed{255, 0, 0, 255}, kFive{96, 0, 159, 255}, kSix{64, 0, 191, 255}, kSeven{32, 0, 223, 255},
    kBlue{0, 0, 255, 255};

TEST(Pvrtc2, ModulationModes) {
    struct Texel {
        uint32_t x, y;
        Rgba expected;
    };
    // In the interpolated cases half the pixels are stored, those where x + y is even, with two
    // bits each. The others are averages of stored neighbours.
    const struct Case {
        const char *name;
        uint32_t modulation;
        bool interpolated;
        // Pixels whose results tell the modes apart. Under "four neighbours", (1, 0) sees 8, 5, 5
        // and 5 eighths: 23 / 4 rounds to 6. Under "left and right", (3, 2) lies between 5 and 8:
        // 6.5 rounds to 7, while (4, 1) ignores the 8 below it and stays at 5. Under "above and
        // below", those two pixels swap roles.
        std::vector<Texel> texels;
    } cases[] = {
        // One bit a pixel: row 0 is blue on the left half, row 1 all blue, rows 2 and 3 red.
        {"direct", 0x0000FF0Fu, false, {{0, 0, kBlue}, {3, 0, kBlue}, {4, 0, kRed}, {7, 1, kBlue}, {5, 3, kRed}}},
        // Every stored pixel holds 2 (5/8) but the first, which repeats its high bit (8/8). Others
        // average their four neighbours, across block edges and wrapping at the picture's edges.
        {"four neighbours",
         0xAAAAAAAAu,
         true,
         {{0, 0, kBlue}, {2, 0, kFive}, {1, 0, kSix}, {3, 0, kFive}, {7, 0, kSix}, {0, 7, kSix}, {3, 2, kFive}}},
        // Bit 0 set, bit 20 clear: left and right only; the centre pixel (4, 2) repeats its high bit.
        {"left and right", 0xAAAAAAABu, true, {{0, 0, kBlue}, {4, 2, kBlue}, {3, 2, kSeven}, {4, 1, kFive}}},
        // Bit 0 and bit 20 set: above and below only.
        {"above and below", 0xAABAAAABu, true, {{4, 2, kBlue}, {3, 2, kFive}, {4, 1, kSeven}, {4, 3, kSeven}}},
    };
    for (const Case &c : cases) {
        // Bit 0 of the colour word selects the interpolated mode. Without it each pixel has one
        // bit that picks red or blue outright.
        const std::vector<uint8_t> blocks = sameBlocks(4, c.modulation, kRedToBlue | (c.interpolated ? 1 : 0));
        std::vector<uint8_t> rgba(16 * 8 * 4);
        pvr::decodePvrtc2(blocks.data(), 16, 8, rgba.data());
        for (const Texel &t : c.texels)
            EXPECT_EQ(pixel(rgba, 16, t.x, t.y), t.expected) << c.name << " " << t.x << "," << t.y;
    }
}

// The same four blocks as in the 4 bpp test, now 8 pixels wide, so the centres lie at x = 4 and 12
// while the rows stay as they were.
TEST(Pvrtc2, BlockColoursBlendBetweenBlockCentresAndWrap) {
    const std::vector<uint8_t> blocks = blackBlockAmongWhite();
    std::vector<uint8_t> rgba(16 * 8 * 4);
    pvr::decodePvrtc2(blocks.data(), 16, 8, rgba.data());
    EXPECT_EQ(pixel(rgba, 16, 12, 2)[0], 0);   // centre of block (1,0)
    EXPECT_EQ(pixel(rgba, 16, 4, 6)[0], 255);  // centre of block (0,1)
    EXPECT_EQ(pixel(rgba, 16, 8, 2)[0], 127);  // half way between (0,0) and (1,0)
    // Pixel 10 is six of the eight pixels from the white centre to the black one, which leaves a
    // quarter of 255: 63.75, cut to 63.
    EXPECT_EQ(pixel(rgba, 16, 10, 2)[0], 63);  // three quarters of the way
    EXPECT_EQ(pixel(rgba, 16, 0, 0)[0], 191);  // between all four centres, wrapping: one black
    EXPECT_EQ(pixel(rgba, 16, 12, 2)[3], 255);
}

TEST(Pvrtc2, FilesOfEverySideDecode) {
    // Translucent colours: A has alpha 3 (6/15), B alpha 7 (14/15); the RGB format ignores alpha.
    const uint32_t colours = 7u << 28 | 3u << 12 | 15u << 8 | 7u << 1;
    // The grid is never smaller than two by two blocks, so 8 x 8 and 4 x 4 both need 4. For 8 x 32
    // the single column counts as two: 2 * 8 = 16 blocks.
    const struct {
        uint32_t width, height, blocks;
    } sides[] = {{16, 8, 4}, {8, 8, 4}, {4, 4, 4}, {32, 8, 8}, {8, 32, 16}, {64, 64, 128}};
    for (const auto &side : sides) {
        ASSERT_EQ(pvr::pvrtc2DataSize(side.width, side.height), side.blocks * 8u) << side.width << "x" << side.height;
        for (const uint64_t format : {pvr::kFormatPvrtc2Rgba, pvr::kFormatPvrtc2Rgb}) {
            // The low half of the modulation word is set, so rows 0 and 1 show colour B and rows 2
            // and 3 colour A.
            const auto f = file(format, side.width, side.height, sameBlocks(int(side.blocks), 0x0000FFFFu, colours));
            std::vector<uint8_t> rgba;
            uint32_t w = 0, h = 0;
            ASSERT_EQ(pvr::decodeToRgba(f.data(), f.size(), &rgba, &w, &h), pvr::Result::Ok);
            ASSERT_EQ(w, side.width);
            ASSERT_EQ(h, side.height);
            const int alphaA = format == pvr::kFormatPvrtc2Rgb ? 255 : 6 * 17;
            const int alphaB = format == pvr::kFormatPvrtc2Rgb ? 255 : 14 * 17;
            EXPECT_EQ(pixel(rgba, w, 0, 0), (Rgba{0, 0, 0, alphaB}));  // rows 0 and 1 take colour B
            // Row 3 is the last row of the 4 x 4 picture, so this check fits the smallest size as
            // well.
            EXPECT_EQ(pixel(rgba, w, w - 1, 3), (Rgba{255, 0, 255, alphaA}));
        }
    }
}

TEST(PvrFile, UncompressedPixelsAreReturnedAsRgba) {
    const std::vector<uint8_t> rgbaBody = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> rgba;
    uint32_t w, h;
    // Eight bytes of metadata stand before the pixels. The result matches the body only if they
    // are skipped.
    auto f = file(pvr::kFormatRgba8888, 2, 1, rgbaBody, 8);
    ASSERT_EQ(pvr::decodeToRgba(f.data(), f.size(), &rgba, &w, &h), pvr::Result::Ok);
    EXPECT_EQ(rgba, rgbaBody);

    f = file(pvr::kFormatBgra8888, 2, 1, rgbaBody);
    ASSERT_EQ(pvr::decodeToRgba(f.data(), f.size(), &rgba, &w, &h), pvr::Result::Ok);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    f = file(pvr::kFormatRgb888, 2, 1, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(pvr::decodeToRgba(f.data(), f.size(), &rgba, &w, &h), pvr::Result::Ok);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

// Every uncompressed format, two pixels of it, read from a v3 file and from both legacy headers.
TEST(PvrFile, UncompressedFormatsOfBothHeadersBecomeRgba) {
    // Packed pixels are little-endian words, and a channel is scaled by 255 over its maximum with
    // the fraction dropped. In RGBA 5551 the bytes 3E 04 make 0x043E: red 0, green 16, blue 31,
    // alpha 0, and 16 * 255 / 31 gives 131. In RGB 565 the bytes 01 04 make 0x0401: green 32 gives
    // 129 and blue 1 gives 8.
    struct Case {
        const char *name;
        uint64_t format;
        uint32_t legacyType;
        std::vector<uint8_t> body;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"RGBA 8888", pvr::kFormatRgba8888, pvr::kLegacyRgba8888, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"BGRA 8888", pvr::kFormatBgra8888, pvr::kLegacyBgra8888, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"RGB 888", pvr::kFormatRgb888, pvr::kLegacyRgb888, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        // Little-endian words: red in the top bits.
        {"RGBA 4444",
         pvr::kFormatRgba4444,
         pvr::kLegacyRgba4444,
         {0x0F, 0xF0, 0x34, 0x12},
         {255, 0, 0, 255, 0x11, 0x22, 0x33, 0x44}},
        {"RGBA 5551",
         pvr::kFormatRgba5551,
         pvr::kLegacyRgba5551,
         {0x01, 0xF8, 0x3E, 0x04},
         {255, 0, 0, 255, 0, 131, 255, 0}},
        {"RGB 565", pvr::kFormatRgb565, pvr::kLegacyRgb565, {0x00, 0xF8, 0x01, 0x04}, {255, 0, 0, 255, 0, 129, 8, 255}},
        {"luminance-alpha 88",
         pvr::kFormatLa88,
         pvr::kLegacyLa88,
         {10, 200, 30, 40},
         {10, 10, 10, 200, 30, 30, 30, 40}},
        {"alpha 8", pvr::kFormatA8, pvr::kLegacyA8, {128, 0}, {0, 0, 0, 128, 0, 0, 0, 0}},
        {"luminance 8", pvr::kFormatL8, pvr::kLegacyL8, {7, 250}, {7, 7, 7, 255, 250, 250, 250, 255}},
    };
    for (const Case &c : cases) {
        // The same two pixels go into three containers, so the result must not depend on which
        // header describes them.
        const std::pair<const char *, std::vector<uint8_t>> files[] = {
            {"v3", file(c.format, 2, 1, c.body)},
            {"legacy", legacyFile(c.legacyType, 2, 1, c.body)},
            {"legacy tagged", legacyFile(c.legacyType, 2, 1, c.body, true)},
        };
        for (const auto &[container, bytes] : files) {
            SCOPED_TRACE(std::string(c.name) + " in " + container);
            std::vector<uint8_t> rgba;
            uint32_t w = 0, h = 0;
            ASSERT_EQ(pvr::decodeToRgba(bytes.data(), bytes.size(), &rgba, &w, &h), pvr::Result::Ok);
            EXPECT_EQ(w, 2u);
            EXPECT_EQ(h, 1u);
            EXPECT_EQ(rgba, c.rgba);
            // One byte less of pixels is refused.
            EXPECT_EQ(pvr::decodeToRgba(bytes.data(), bytes.size() - 1, &rgba, &w, &h), pvr::Result::TooShort);
        }
    }
    // The packed formats also come with 16-bit channel types in a v3 header.
    std::vector<uint8_t> shorts = file(pvr::kFormatRgb565, 1, 1, {0x00, 0xF8});
    // The channel type is the word at offset 20 of a v3 header. It is patched in place because
    // file() leaves that field at its default.
    put32(shorts.data() + 20, pvr::kChannelUnsignedShortNorm);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(pvr::decodeToRgba(shorts.data(), shorts.size(), &rgba, &w, &h), pvr::Result::Ok);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 0, 0, 255}));
}

// A legacy file's flags: rows stored bottom-up, PVRTC blocks with or without alpha.
TEST(PvrFile, LegacyFlagsFlipRowsAndSayWhetherPvrtcHasAlpha) {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    // One pixel a row makes the flip visible: the rows 10, 20, 30 come out as 30, 20, 10.
    auto f = legacyFile(pvr::kLegacyL8 | pvr::kLegacyFlipped, 1, 3, {10, 20, 30});
    ASSERT_EQ(pvr::decodeToRgba(f.data(), f.size(), &rgba, &w, &h), pvr::Result::Ok);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{30, 30, 30, 255, 20, 20, 20, 255, 10, 10, 10, 255}));

    // Translucent block colours: alpha comes through with the alpha flag or mask, else 255.
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; i++) {
        // Modulation 0 shows colour A alone. Its half 0x3C3C has the opaque bit clear and alpha 3,
        // which decodes to 6 * 17 = 102.
        auto b = block(0, 0x3C3C0000u | 0x3C3Cu);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    struct Case {
        const char *name;
        std::vector<uint8_t> legacy;
        // The v3 format whose decoded pixels the legacy file must match. The expected picture is
        // thus decoded from the same blocks and not written out by hand.
        uint64_t sameAs;
    } cases[] = {
        {"alpha flag", legacyFile(pvr::kLegacyPvrtc4 | pvr::kLegacyTwiddled | pvr::kLegacyHasAlpha, 8, 8, blocks),
         pvr::kFormatPvrtc4Rgba},
        {"alpha mask", legacyFile(pvr::kLegacyPvrtc4 | pvr::kLegacyTwiddled, 8, 8, blocks, true, 1),
         pvr::kFormatPvrtc4Rgba},
        {"no alpha", legacyFile(pvr::kLegacyPvrtc4 | pvr::kLegacyTwiddled, 8, 8, blocks), pvr::kFormatPvrtc4Rgb},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> expected;
        const auto v3 = file(c.sameAs, 8, 8, blocks);
        ASSERT_EQ(pvr::decodeToRgba(v3.data(), v3.size(), &expected, &w, &h), pvr::Result::Ok);
        ASSERT_EQ(pvr::decodeToRgba(c.legacy.data(), c.legacy.size(), &rgba, &w, &h), pvr::Result::Ok);
        EXPECT_EQ(rgba, expected);
        // Equality alone would also hold if both decoders lost the alpha, so its value is checked
        // as well.
        if (c.sameAs == pvr::kFormatPvrtc4Rgb) EXPECT_EQ(rgba[3], 255);
        else EXPECT_LT(rgba[3], 255);
    }
}

// What a reader learns before it allocates the pixels: the sides, then whether the data is all
// there. Every refusal of the decoder is given there already.
pvr::Result refusedBeforeThePixels(const std::vector<uint8_t> &file) {
    uint32_t w = 0, h = 0;
    // pictureSize comes first because its refusals, such as a bad size or an unsupported format,
    // take precedence over missing data.
    const pvr::Result sides = pvr::pictureSize(file.data(), file.size(), &w, &h);
    return sides != pvr::Result::Ok ? sides : pvr::checkLevelData(file.data(), file.size());
}

// Both paths must give the same result for each file: the checks made before any pixels are
// allocated, and the full decode.
TEST(PvrFile, DamagedOrUnsupportedFilesAreRefused) {
    // Four blocks of 8 bytes, exactly what an 8 x 8 picture needs at 4 bpp.
    const std::vector<uint8_t> blocks(32, 0);
    // Each row has one fault, so the expected result cannot come from another. The 12 x 8 picture,
    // for one, has all its 48 bytes. In "huge" the sides multiply to 2^60 pixels, which a 32-bit
    // product would turn into 0. The "metadata past end" row is patched after the table by its
    // index 3, so it has to stay the fourth.
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        pvr::Result expected;
    } cases[] = {
        {"empty", {}, pvr::Result::TooShort},
        {"header only", file(pvr::kFormatPvrtc4Rgba, 8, 8, {}), pvr::Result::TooShort},
        {"short data", file(pvr::kFormatPvrtc4Rgba, 8, 8, std::vector<uint8_t>(31)), pvr::Result::TooShort},
        {"metadata past end", file(pvr::kFormatPvrtc4Rgba, 8, 8, blocks, 0), pvr::Result::TooShort},
        {"not power of two", file(pvr::kFormatPvrtc4Rgba, 12, 8, std::vector<uint8_t>(48)), pvr::Result::NotPowerOfTwo},
        {"zero width", file(pvr::kFormatRgba8888, 0, 8, {}), pvr::Result::BadSize},
        {"huge", file(pvr::kFormatRgba8888, 0x40000000, 0x40000000, {}), pvr::Result::BadSize},
        {"2 bpp short data", file(pvr::kFormatPvrtc2Rgba, 16, 8, std::vector<uint8_t>(31)), pvr::Result::TooShort},
        {"2 bpp smallest grid cut", file(pvr::kFormatPvrtc2Rgb, 4, 4, std::vector<uint8_t>(24)), pvr::Result::TooShort},
        {"2 bpp not power of two", file(pvr::kFormatPvrtc2Rgba, 24, 8, std::vector<uint8_t>(48)),
         pvr::Result::NotPowerOfTwo},
        {"unknown format", file(uint64_t(7), 16, 8, blocks), pvr::Result::UnsupportedFormat},
        // 2^27 pixels, the most a picture may have: 512 MiB of pixels over eight bytes.
        {"at the limit, body missing", file(pvr::kFormatRgba8888, 16384, 8192, std::vector<uint8_t>(8)),
         pvr::Result::TooShort},
        {"PVRTC at the limit, body missing", file(pvr::kFormatPvrtc4Rgba, 16384, 8192, blocks), pvr::Result::TooShort},
    };
    // A metadata size that points far beyond the data.
    put32(cases[3].data.data() + 48, 0xFFFFFFF0u);
    for (auto &c : cases) {
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(refusedBeforeThePixels(c.data), c.expected) << c.name;
        EXPECT_EQ(pvr::decodeToRgba(c.data.data(), c.data.size(), &rgba, &w, &h), c.expected) << c.name;
    }
}

TEST(PvrFile, DamagedOrUnsupportedLegacyFilesAreRefused) {
    const std::vector<uint8_t> two(4, 0);
    std::vector<uint8_t> wrongTag = legacyFile(pvr::kLegacyRgb565, 2, 1, two, true);
    // The tag fills bytes 44 to 47, so this spoils its last byte and leaves the rest of the file
    // intact.
    wrongTag[47] = '?';
    // The cut headers are 40 of 44 bytes and 48 of 52. The second holds a whole untagged header,
    // but its size word still says 52, so it is too short.
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        pvr::Result expected;
    } cases[] = {
        {"header cut", std::vector<uint8_t>(wrongTag.begin(), wrongTag.begin() + 40), pvr::Result::TooShort},
        {"tagged header cut", std::vector<uint8_t>(wrongTag.begin(), wrongTag.begin() + 48), pvr::Result::TooShort},
        {"wrong tag", wrongTag, pvr::Result::BadVersion},
        {"other header size",
         [&] {
             auto f = legacyFile(pvr::kLegacyRgb565, 2, 1, two);
             // A header size of 48 is neither of the two known ones, so the layout is unknown and
             // the file is refused by its version.
             put32(f.data(), 48);
             return f;
         }(),
         pvr::Result::BadVersion},
        {"RGB 555", legacyFile(0x14, 2, 1, two), pvr::Result::UnsupportedFormat},
        {"an older type", legacyFile(0x02, 2, 1, two), pvr::Result::UnsupportedFormat},
        {"twiddled pixels", legacyFile(pvr::kLegacyRgb565 | pvr::kLegacyTwiddled, 2, 1, two),
         pvr::Result::UnsupportedFormat},
        {"zero height", legacyFile(pvr::kLegacyRgb565, 2, 0, two), pvr::Result::BadSize},
        {"huge", legacyFile(pvr::kLegacyA8, 0x40000000, 0x40000000, two), pvr::Result::BadSize},
        {"PVRTC not power of two", legacyFile(pvr::kLegacyPvrtc4, 12, 8, std::vector<uint8_t>(48)),
         pvr::Result::NotPowerOfTwo},
        {"PVRTC cut", legacyFile(pvr::kLegacyPvrtc2, 16, 8, std::vector<uint8_t>(31)), pvr::Result::TooShort},
        {"at the limit, body missing", legacyFile(pvr::kLegacyRgba8888, 8192, 16384, two), pvr::Result::TooShort},
    };
    for (auto &c : cases) {
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(refusedBeforeThePixels(c.data), c.expected) << c.name;
        EXPECT_EQ(pvr::decodeToRgba(c.data.data(), c.data.size(), &rgba, &w, &h), c.expected) << c.name;
    }
    // Every prefix of a good file is refused.
    const std::vector<uint8_t> good = legacyFile(pvr::kLegacyRgba4444, 2, 1, two, true);
    // The good file has 52 + 4 = 56 bytes. The loop cuts it inside the size word, the fields, the
    // tag and the pixels in turn. Which error comes back is left open, as it depends on the place
    // of the cut.
    for (size_t n = 0; n < good.size(); n++) {
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        EXPECT_NE(pvr::decodeToRgba(good.data(), n, &rgba, &w, &h), pvr::Result::Ok) << n;
    }
}

TEST(PvrFile, EncodingNeedsPowerOfTwoSides) {
    // Large enough for each size tried below; its content does not matter, because results and
    // sizes are all that is checked.
    std::vector<uint8_t> bgra(12 * 8 * 4), out;
    EXPECT_EQ(pvr::encodePvrtc4File(bgra.data(), 12, 8, &out), pvr::Result::NotPowerOfTwo);
    EXPECT_EQ(pvr::encodePvrtc4File(bgra.data(), 0, 8, &out), pvr::Result::BadSize);
    // A 4 x 4 picture still fills the smallest block grid of 8 x 8 pixels.
    ASSERT_EQ(pvr::encodePvrtc4File(bgra.data(), 4, 4, &out), pvr::Result::Ok);
    // Two by two blocks of 8 bytes make 32, although 4 x 4 pixels at 4 bpp would need only 8.
    EXPECT_EQ(out.size(), pvr::kHeaderSize + 32);
}

}  // namespace
