/*
 * Checks the JPEG codec by round trips, by streams from libraryJpeg with chosen components, and by
 * damaged files. Most tests encode a smoothWords picture, alter the bytes by cutting them or
 * patching the frame header, and decode the result. Two outcomes are kept apart: a stream cut in
 * its image data still yields a picture plus a warning in the log, while a bad header or size
 * yields no pixels. Colours are compared within a tolerance because JPEG is lossy, and the
 * encoder's input has red and blue in the opposite places to the decoder's output.
 */
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/TestJpeg.h"

using namespace imagetest;

namespace {

// A smooth opaque picture in the encoders' word order (red in the low byte).
std::vector<uint32_t> smoothWords(int width, int height) {
    // At 24 x 17, red peaks at 23 x 8 = 184 and green at 16 x 8 = 128, so both stay inside their
    // bytes. From coordinate 32 on, the product passes 255 and runs into the next channel, so
    // larger pictures suit only tests that don't compare colours.
    std::vector<uint32_t> words(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words[size_t(y) * width + x] = 0xFF000000u | uint32_t(x * 8) | uint32_t(y * 8) << 8 | 128u << 16;
    return words;
}

TEST(JpegCodec, EncodedPicturesDecodeCloseToTheOriginal) {
    const int width = 24, height = 17;
    const std::vector<uint32_t> words = smoothWords(width, height);
    OwnedImage img(width, height, words, false);
    Encoded e(img.image, KImage::kFileJpg);
    ASSERT_TRUE(e.ok);
    ASSERT_GT(e.size, 4u);
    // A JPEG stream opens with the marker FF D8 and closes with FF D9.
    EXPECT_EQ(e.data[0], 0xFF);
    EXPECT_EQ(e.data[1], 0xD8);
    EXPECT_EQ(e.data[e.size - 2], 0xFF);
    EXPECT_EQ(e.data[e.size - 1], 0xD9);

    // The size isn't a multiple of 8 in height, so the decoder must also drop the padding lines of
    // the last blocks.
    Decoded d(KImage::kFileJpg, e.bytes());
    ASSERT_TRUE(d.ok) << d.log;
    ASSERT_EQ(d.image.width, width);
    ASSERT_EQ(d.image.height, height);
    EXPECT_FALSE(d.image.hasAlpha);
    EXPECT_TRUE(d.image.highQuality);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t p = d.image.pixels[i], w = words[i];
        ASSERT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int((p >> 16) & 0xFF), int(w & 0xFF), 8) << i;        // red
        EXPECT_NEAR(int((p >> 8) & 0xFF), int((w >> 8) & 0xFF), 8) << i;  // green
        EXPECT_NEAR(int(p & 0xFF), int((w >> 16) & 0xFF), 8) << i;        // blue
    }
}

TEST(JpegCodec, GreyPicturesBecomeGreyWords) {
    Bytes samples(8 * 8);
    // The first 32 samples are the upper four rows, so the picture is dark above and light below.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i < 32 ? 40 : 200);
    Decoded d(KImage::kFileJpg, libraryJpeg(8, 8, 1, JCS_GRAYSCALE, samples));
    ASSERT_TRUE(d.ok) << d.log;
    // Rows 1 and 6 are sampled because they lie away from the edge between rows 3 and 4, where
    // compression distorts most.
    const uint32_t p = d.at(3, 1);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
    EXPECT_NEAR(int(p & 0xFF), 40, 6);
    EXPECT_NEAR(int(d.at(3, 6) & 0xFF), 200, 6);
}

TEST(JpegCodec, FourComponentPicturesAreRefused) {
    Decoded d(KImage::kFileJpg, libraryJpeg(8, 8, 4, JCS_CMYK, Bytes(8 * 8 * 4, 90)));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.image.pixels, nullptr);
    EXPECT_NE(d.log.find("Jpeg: unsupported number of color components (4)"), std::string::npos) << d.log;
}

TEST(JpegCodec, TruncatedPicturesAreStillProduced) {
    OwnedImage img(64, 64, smoothWords(64, 64), false);
    Encoded e(img.image, KImage::kFileJpg);
    ASSERT_TRUE(e.ok);
    Bytes cut = e.bytes();
    // Keeping two thirds leaves the headers whole but loses the end marker and part of the image
    // data, so the decoder runs out of input after the size is known.
    cut.resize(cut.size() * 2 / 3);
    Decoded d(KImage::kFileJpg, cut);
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.image.width, 64);
    EXPECT_EQ(d.image.height, 64);
    EXPECT_NE(d.log.find("jmem_src: fill_input_buffer: should not be called."), std::string::npos);
}

// The picture with its frame header's size replaced.
Bytes withSize(Bytes file, int width, int height) {
    // Starts behind the two-byte start marker, and the i + 8 bound keeps the last patched byte
    // inside the file. C0 marks a baseline frame and C2 a progressive one. After the marker come
    // two length bytes and one precision byte, so height is at i + 5 and width at i + 7, both
    // big-endian.
    for (size_t i = 2; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = uint8_t(height >> 8);
            file[i + 6] = uint8_t(height);
            file[i + 7] = uint8_t(width >> 8);
            file[i + 8] = uint8_t(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

TEST(JpegCodec, TinyFilesThatDeclareHugePicturesAreRefused) {
    // One flat colour compresses to very little, which keeps the files under the 1000 bytes
    // asserted below.
    const Bytes samples(16 * 16 * 3, 100);
    struct Case {
        const char *what;
        Bytes file;
        const char *logged;
    };
    const Case cases[] = {
        // A sequential picture cannot hold more than 256 pixels per byte.
        {"sequential", withSize(libraryJpeg(16, 16, 3, JCS_RGB, samples), 4000, 4000), "more than"},
        // A progressive one keeps all its coefficients: the library's memory limit stops it.
        {"progressive", withSize(libraryJpeg(16, 16, 3, JCS_RGB, samples, true), 11000, 11000), "Jpeg: library error"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // Keeps the size limit meaningful: 1000 bytes at 256 pixels each allow 256000 pixels, far
        // below the declared 4000 x 4000 = 16 million.
        ASSERT_LT(test.file.size(), 1000u);
        Decoded d(KImage::kFileJpg, test.file);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.image.pixels, nullptr);
        EXPECT_NE(d.log.find(test.logged), std::string::npos) << d.log;
    }
}

TEST(JpegCodec, LibraryWarningsGoThroughTheLog) {
    OwnedImage img(64, 64, smoothWords(64, 64), false);
    Encoded e(img.image, KImage::kFileJpg);
    ASSERT_TRUE(e.ok);
    Bytes cut = e.bytes();
    cut.resize(cut.size() / 2);
    Decoded d(KImage::kFileJpg, cut);
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_NE(d.log.find("Jpeg: library warning: Premature end of JPEG file"), std::string::npos) << d.log;
    // Every line has the log's form "hh:mm:ss: Subject: text".
    size_t start = 0;
    while (start < d.log.size()) {
        const size_t end = d.log.find('\n', start);
        const std::string line = d.log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty()) {
            // The fixed colon positions 2, 5 and 8 belong to the "hh:mm:ss:" prefix, so a message
            // the library printed directly to stderr would fail here.
            EXPECT_TRUE(line.size() > 10 && line[2] == ':' && line[5] == ':' && line[8] == ':') << line;
        }
        // The last line may lack a newline; without this exit, npos + 1 would wrap to 0 and the
        // scan would start again.
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

TEST(JpegCodec, DamagedStreamsFailCleanly) {
    OwnedImage img(16, 16, smoothWords(16, 16), false);
    Encoded e(img.image, KImage::kFileJpg);
    ASSERT_TRUE(e.ok);
    const Bytes good = e.bytes();

    // Zero can stand for "not found" because the search begins at offset 2.
    size_t frame = 0;
    for (size_t i = 2; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) {
            frame = i;
            break;
        }
    ASSERT_NE(frame, 0u);
    Bytes huge = good;  // 65000 x 65000 in the frame header
    // 0xFDE8 is 65000, written high byte first into height and then into width.
    huge[frame + 5] = 0xFD;
    huge[frame + 6] = 0xE8;
    huge[frame + 7] = 0xFD;
    huge[frame + 8] = 0xE8;
    Bytes zero = good;  // zero lines
    zero[frame + 5] = 0;
    zero[frame + 6] = 0;

    struct Case {
        const char *name;
        Bytes data;
        const char *logged;
    } cases[] = {
        {"empty", {}, ""},
        {"not a jpeg", Bytes(100, 0x42), "Jpeg: library error"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30), "Jpeg: library error"},
        {"huge size", huge, "Jpeg: image too large"},
        {"zero height", zero, "Jpeg: library error"},
    };
    for (const Case &c : cases) {
        Decoded d(KImage::kFileJpg, c.data);
        // The rules are the same for all the cases: decode reports failure, leaves no pixels
        // behind and logs the expected text.
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.image.pixels, nullptr) << c.name;
        EXPECT_NE(d.log.find(c.logged), std::string::npos) << c.name << ": " << d.log;
    }
}

}  // namespace
