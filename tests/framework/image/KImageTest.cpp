/*
 * Covers the parts of KImage that don't depend on one codec: choosing a format, releasing pixels
 * and resampling. The format tests show that decode and encode treat an unknown id differently,
 * since decode refuses it and encode falls back to BMP. The resampling tests compute or state
 * exact words, so a change in rounding or in the handling of transparent pixels shows up at once.
 * Resampling replaces the record's size and pixels in place, which is why the tests keep their own
 * copy of the source words.
 */
#include "framework/image/KImage.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

TEST(KImageFormat, ExtensionsMapToFormatIds) {
    struct Case {
        const char *name;
        int expected;
    } cases[] = {
        {"a.bmp", 0}, {"a.jpg", 1},   {"a.tga", 2},           {"data/Title.PNG", 3}, {"a.gif", 4},
        {"a.DdS", 5}, {"a.pvr", 6},   {"file.jpeg", -1},      {"noextension", -1},   {"dir.png/file", -1},
        {"a.", -1},   {"a.pngx", -1}, {"archive.tar.png", 3},
    };
    for (const Case &c : cases) EXPECT_EQ(KImage::getFormatFromExtension(c.name), c.expected) << c.name;
    EXPECT_EQ(KImage::getFormatFromExtension(nullptr), -1);
}

TEST(KImageFormat, DecodeRefusesUnknownIds) {
    const Bytes data(64, 0);
    // -1 is what getFormatFromExtension returns for an unknown name, and 7 is the first id above
    // the 6 of ".pvr".
    for (int id : {-1, 7, 100}) {
        KImage image;
        EXPECT_FALSE(image.decode(id, data.data(), data.size())) << id;
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(KImageFormat, EncodeWritesBmpForIdZeroAndUnknownIds) {
    OwnedImage img(1, 1, {0xFF102030}, false);
    for (int id : {0, -1, 42}) {
        Encoded e(img.image, id);
        ASSERT_TRUE(e.ok) << id;
        ASSERT_GE(e.size, 2u);
        EXPECT_EQ(e.data[0], 'B');
        EXPECT_EQ(e.data[1], 'M');
    }
    // A known format without an encoder doesn't fall back to BMP: it fails and says so in the log.
    Encoded gif(img.image, KImage::kFileGif);
    EXPECT_FALSE(gif.ok);
    EXPECT_NE(gif.log.find("GIF: encoding isn't supported"), std::string::npos);
    Encoded dds(img.image, KImage::kFileDds);
    EXPECT_FALSE(dds.ok);
    EXPECT_NE(dds.log.find("DDS: encoding of DDS images is not supported yet"), std::string::npos);
}

TEST(KImageFormat, FreePixelsReleasesAndClears) {
    KImage image;
    image.pixels = new uint32_t[4];
    image.freePixels();
    EXPECT_EQ(image.pixels, nullptr);
    // The second call must be harmless, because owners such as OwnedImage call freePixels again in
    // their destructor.
    image.freePixels();
}

TEST(KImageResample, HalvingAveragesBlocksOfFour) {
    // Each 2 x 2 block holds four different opaque values; channel sums divide by four.
    std::vector<uint32_t> words(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // v runs from 3 to 153, so v, v + 1 and 255 - v all fit in a byte and the three colour
            // channels differ, which exposes any mix-up between them.
            const uint32_t v = uint32_t(10 * (y * 4 + x) + 3);
            words[y * 4 + x] = 0xFF000000u | v << 16 | (v + 1) << 8 | (255 - v);
        }
    OwnedImage img(4, 4, words, true);
    img.image.resample(2, 2);
    ASSERT_EQ(img.image.width, 2);
    ASSERT_EQ(img.image.height, 2);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            // The top-left block has v = 3, 13, 43 and 53, which sum to 112. Its average is 28,
            // with 29 for v + 1 and 227 for 255 - v, so the expected word is 0xFF1C1DE3.
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += (words[(by * 2 + dy) * 4 + bx * 2 + dx] >> shift) & 0xFF;
                expected |= (sum / 4) << shift;
            }
            EXPECT_EQ(img.image.pixels[by * 2 + bx], expected) << bx << "," << by;
        }
}

TEST(KImageResample, BlocksWithTransparentPixelsTakeOneSourcePixel) {
    std::vector<uint32_t> words(16, 0xFF808080u);
    // Top-left block: two fully transparent pixels; top-right block: only one.
    words[0] = 0x00FF0000u;
    words[1] = 0x0000FF00u;
    // With rows of four words, the top-left block is words 0, 1, 4 and 5. This odd colour would
    // show in the result if the block were averaged.
    words[4] = 0xFF112233u;
    words[2] = 0x00000000u;
    OwnedImage img(4, 4, words, true);
    img.image.resample(2, 2);
    EXPECT_EQ(img.image.pixels[0], 0x00FF0000u);  // the block's top-left source pixel
    // One transparent pixel still averages: alpha (0 + 3 x 255) / 4, colour (0 + 3 x 128) / 4.
    EXPECT_EQ(img.image.pixels[1], 0xBF606060u);
    EXPECT_EQ(img.image.pixels[2], 0xFF808080u);
}

TEST(KImageResample, EnlargingAndOddSizesStayInsideTheSource) {
    std::vector<uint32_t> words = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
    OwnedImage img(3, 2, words, false);
    img.image.resample(7, 5);
    ASSERT_EQ(img.image.width, 7);
    ASSERT_EQ(img.image.height, 5);
    // The source is opaque throughout, so any mix of its pixels keeps alpha 255; a lower value
    // would mean that something else was read.
    for (int i = 0; i < 35; ++i) EXPECT_EQ(img.image.pixels[i] >> 24, 0xFFu);
    img.image.resample(1, 1);
    EXPECT_EQ(img.image.width, 1);
}

TEST(KImageResample, NothingHappensWithoutPixelsOrWithSameOrEmptySize) {
    KImage empty;
    empty.width = 4;
    empty.height = 4;
    empty.resample(2, 2);
    EXPECT_EQ(empty.width, 4);

    OwnedImage img(2, 2, {1, 2, 3, 4}, false);
    uint32_t *before = img.image.pixels;
    img.image.resample(2, 2);
    img.image.resample(0, 3);
    img.image.resample(3, -1);
    // The same pointer proves that no new buffer was made, which comparing only the size would
    // miss.
    EXPECT_EQ(img.image.pixels, before);
    EXPECT_EQ(img.image.width, 2);

    img.image.format = KImage::kFormatDxt1;  // blocks are never resampled
    img.image.resample(1, 1);
    EXPECT_EQ(img.image.width, 2);
}

}  // namespace
