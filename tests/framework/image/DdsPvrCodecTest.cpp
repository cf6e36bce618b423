/*
 * Builds small DDS and PVR files in memory, decodes them through the common image reader and
 * checks the pixels, the picture's flags and the logged messages. DDS blocks must come through
 * untouched in their compressed format, while PVR data is turned into 32-bit words with alpha on
 * top and red above blue. PVR is also written and read back. The refusal tests damage one property
 * at a time, or declare a size that the body cannot back up.
 */
#include "ImageTestSupport.h"

#include "platform/pvr/PvrTexture.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace imagetest;

namespace {

// Makes a 128-byte header, which is the 4-byte magic and 124 bytes of fields, with height stored
// before width. The default flags value 4 says that the four-character code is valid. Payload byte
// i is i * 3 + 1, cut to 8 bits, so a test can tell which byte it got: byte 31 is 94.
Bytes dds(uint32_t width, uint32_t height, const char *code, size_t blockBytes, uint32_t flags = 4) {
    Bytes b(128, 0);
    memcpy(b.data(), "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 80, flags);
    memcpy(b.data() + 84, code, 4);
    for (size_t i = 0; i < blockBytes; ++i) b.push_back(uint8_t(i * 3 + 1));
    return b;
}

TEST(DdsCodec, BlocksOfTheFirstLevelAreKeptAsStored) {
    // 8 x 8 pixels are 2 x 2 blocks of 8 bytes, so the first level takes 32 bytes. The 100 bytes
    // after it must not disturb the decoding.
    Decoded dxt1(KImage::kFileDds, dds(8, 8, "DXT1", 32 + 100));
    ASSERT_TRUE(dxt1.ok);
    EXPECT_EQ(dxt1.image.format, KImage::kFormatDxt1);
    EXPECT_FALSE(dxt1.image.hasAlpha);
    EXPECT_FALSE(dxt1.image.highQuality);
    EXPECT_EQ(dxt1.image.width, 8);
    // pixels is typed as 32-bit words but holds raw blocks here, so it is read as bytes. Bytes 0
    // and 31 are the two ends of the first level.
    const auto *bytes = reinterpret_cast<const uint8_t *>(dxt1.image.pixels);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[31], 94);

    // 5 x 3 needs 2 x 1 blocks of 16 bytes.
    Decoded dxt5(KImage::kFileDds, dds(5, 3, "DXT5", 32));
    ASSERT_TRUE(dxt5.ok) << dxt5.log;
    EXPECT_EQ(dxt5.image.format, KImage::kFormatDxt5);
    EXPECT_TRUE(dxt5.image.hasAlpha);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(dxt5.image.pixels)[31], 94);
}

TEST(DdsCodec, OtherFilesAreRefused) {
    const Bytes small = dds(4, 4, "DXT1", 8);
    Bytes badMagic = small;
    badMagic[2] = 'X';
    struct Case {
        const char *name;
        Bytes data;
        const char *logged;
    } cases[] = {
        {"DXT3", dds(4, 4, "DXT3", 16), ""},
        {"flags", dds(4, 4, "DXT1", 8, 5), ""},
        {"magic", badMagic, ""},
        {"127 bytes", Bytes(small.begin(), small.begin() + 127), ""},
        {"blocks cut", dds(8, 8, "DXT5", 16 * 4 - 1), "DDS: file is too short"},
        {"huge", dds(0xFFFFFFFFu, 0xFFFFFFFFu, "DXT1", 8), "DDS: image too large"},
    };
    // Flags must be exactly 4, since 5 is refused although it contains that bit. The cut DXT5 file
    // has 63 of the 64 bytes that its four blocks need.
    for (const Case &c : cases) {
        Decoded d(KImage::kFileDds, c.data);
        expectRejected(d, c.name, c.logged);
    }
}

// A v3 file of RGBA 8888 pixels: the header, then the body as given.
Bytes pvrRgba(uint32_t width, uint32_t height, const Bytes &body) {
    // The body's length is not compared with the size, so a test can pass one that is too short.
    pvr::Header h;
    h.pixelFormat = pvr::kFormatRgba8888;
    h.width = width;
    h.height = height;
    Bytes file(pvr::kHeaderSize);
    pvr::writeHeader(h, file.data());
    return file + body;
}

TEST(PvrCodec, PixelsBecomeWordsWithRedAndBlueSwapped) {
    // The file stores red, green, blue, alpha. The bytes 11 22 33 44 become 0x44112233, where a
    // plain little-endian load would give 0x44332211.
    Decoded d(KImage::kFilePvr, pvrRgba(2, 1, {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD}));
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_TRUE(d.image.hasAlpha);
    EXPECT_TRUE(d.image.highQuality);
    EXPECT_EQ(d.at(0, 0), 0x44112233u);
    EXPECT_EQ(d.at(1, 0), 0xDDAABBCCu);
}

// A legacy 44-byte header with 16-bit pixels comes into the same picture record.
TEST(PvrCodec, LegacyFilesBecomeTheSameWords) {
    Bytes file(pvr::kLegacyHeaderSize, 0);
    // Height (1) comes before width (2) in this header. The last two words are the data size, 2
    // pixels of 2 bytes, and the bits per pixel; the rest of the header stays zero.
    const uint32_t words[] = {pvr::kLegacyHeaderSize, 1, 2, 1, pvr::kLegacyRgb565, 4, 16};
    for (size_t w = 0; w < std::size(words); ++w)
        for (int i = 0; i < 4; ++i) file[w * 4 + size_t(i)] = uint8_t(words[w] >> (8 * i));
    file = file + Bytes{0x00, 0xF8, 0x1F, 0x00};  // red, blue
    Decoded d(KImage::kFilePvr, file);
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.image.width, 2);
    EXPECT_EQ(d.image.height, 1);
    // Full 5-bit fields widen to 0xFF, not 0xF8, and alpha is opaque because 5-6-5 has none.
    EXPECT_EQ(d.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d.at(1, 0), 0xFF0000FFu);
}

TEST(PvrCodec, EncodingWritesCompressedTexturesThatReadBack) {
    std::vector<uint32_t> words(16 * 8, 0xFF4080C0u);
    OwnedImage img(16, 8, words, true);
    Encoded e(img.image, KImage::kFilePvr);
    ASSERT_TRUE(e.ok) << e.log;
    // Four bits per pixel: 16 x 8 pixels take 64 bytes after the header.
    ASSERT_EQ(e.size, pvr::kHeaderSize + 16 * 8 / 2);
    pvr::Header h;
    ASSERT_EQ(pvr::readHeader(e.data, e.size, &h), pvr::Result::Ok);
    EXPECT_EQ(h.pixelFormat, pvr::kFormatPvrtc4Rgba);
    EXPECT_EQ(h.metaDataSize, 0u);
    EXPECT_EQ(h.width, 16u);
    EXPECT_EQ(h.height, 8u);

    Decoded d(KImage::kFilePvr, e.bytes());
    ASSERT_TRUE(d.ok);
    // PVRTC is lossy, so each colour channel may be off by up to 8, but alpha must return exactly.
    // The words keep the layout they were encoded from.
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t p = d.image.pixels[i];
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int((p >> 16) & 0xFF), 0x40, 8);
        EXPECT_NEAR(int((p >> 8) & 0xFF), 0x80, 8);
        EXPECT_NEAR(int(p & 0xFF), 0xC0, 8);
    }
}

// A picture above the pixel limit every reader keeps is refused from its header, before any
// memory is set aside for it or a block decoded: the header alone is enough to be told.
TEST(PvrCodec, PicturesAboveThePixelLimitAreRefusedFromTheHeader) {
    pvr::Header h;
    h.pixelFormat = pvr::kFormatPvrtc2Rgba;
    // 16384 x 16384 is twice the limit, which 16384 x 8192 just reaches.
    h.width = h.height = 16384;
    Bytes v3(pvr::kHeaderSize);
    pvr::writeHeader(h, v3.data());
    Bytes legacy(pvr::kLegacyHeaderSize, 0);
    const uint32_t words[] = {pvr::kLegacyHeaderSize, 16384, 16384, 1, pvr::kLegacyPvrtc4};
    for (size_t w = 0; w < std::size(words); ++w) put32(legacy, w * 4, words[w]);
    for (const Bytes &file : {v3, legacy}) {
        Decoded d(KImage::kFilePvr, file);
        EXPECT_FALSE(d.ok);
        EXPECT_NE(d.log.find("PVR: image too large (16384x16384)"), std::string::npos) << d.log;
    }
}

// At the limit the picture is allowed, but its 512 MiB of pixels are set aside only for a file
// that holds them: one whose level is cut short is refused with the header's check.
TEST(PvrCodec, APictureAtTheLimitNeedsItsBody) {
    // The 60 bytes in the message are the 52-byte header and the 8-byte body.
    Decoded d(KImage::kFilePvr, pvrRgba(16384, 8192, Bytes(8, 0x55)));
    expectRejected(d, "at the limit, body missing",
                   "PVR: image of 16384x8192 is more than 60 bytes of data can hold, ERROR");
}

TEST(PvrCodec, RefusalsAreLogged) {
    // A width of 6 is not a power of two, which PVRTC needs.
    OwnedImage img(6, 4, std::vector<uint32_t>(24, 0), false);
    Encoded e(img.image, KImage::kFilePvr);
    EXPECT_FALSE(e.ok);
    EXPECT_NE(e.log.find("PVR: cannot encode 6x4 texture"), std::string::npos) << e.log;

    // 60 zero bytes are longer than either header, so the refusal comes from the contents and not
    // from the length.
    Decoded d(KImage::kFilePvr, Bytes(60, 0));
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.log.find("PVR: cannot decode texture"), std::string::npos) << d.log;
}

}  // namespace
