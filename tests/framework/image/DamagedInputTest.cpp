// Every decoder must survive any damage to a valid file: each prefix of it and each byte changed
// to a few other values must give either a clean refusal or a picture, never a read or write
// outside its buffers (this is what the sanitizer build checks).

#include "ImageTestSupport.h"

#include "platform/pvr/PvrTexture.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

std::vector<uint32_t> pattern(int width, int height) {
    std::vector<uint32_t> words(size_t(width) * height);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i * 2654435761u) | (i % 3 ? 0xFF000000u : 0);
    return words;
}

Bytes encoded(int format, int width, int height, bool alpha) {
    OwnedImage img(width, height, pattern(width, height), alpha);
    Encoded e(img.image, format);
    EXPECT_TRUE(e.ok) << format;
    return e.bytes();
}

void exercise(int format, const Bytes &good, const char *name) {
    {
        Decoded d(format, good);
        ASSERT_TRUE(d.ok) << name << " fixture: " << d.log;
    }
    auto check = [&](const Bytes &data) {
        Decoded d(format, data);
        if (d.ok) {
            ASSERT_NE(d.image.pixels, nullptr) << name;
            ASSERT_LE(int64_t(d.image.width) * d.image.height, KImage::kMaxPixelCount) << name;
        } else {
            ASSERT_EQ(d.image.pixels, nullptr) << name;
        }
    };
    for (size_t length = 0; length < good.size(); ++length) check(Bytes(good.begin(), good.begin() + length));
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(good[at] ^ 0x80), uint8_t(good[at] + 1)}) {
            Bytes data = good;
            data[at] = value;
            check(data);
        }
    }
}

TEST(DamagedInput, PngAndCgbi) {
    exercise(KImage::kFilePng, encoded(KImage::kFilePng, 7, 5, true), "png");
    // A CgBI stream made from plain image data: its CRCs are recomputed by the reader, so damage
    // reaches the image data itself.
    Bytes raw;
    for (int y = 0; y < 4; ++y) {
        raw.push_back(uint8_t(y % 5));
        for (int x = 0; x < 16; ++x) raw.push_back(uint8_t(x * 13 + y * 7));
    }
    Bytes cgbi = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    appendChunk(cgbi, "CgBI", Bytes{0x50, 0, 0x20, 2});
    Bytes header;
    appendBig32(header, 4);
    appendBig32(header, 4);
    append(header, {8, 6, 0, 0, 0});
    appendChunk(cgbi, "IHDR", header);
    appendChunk(cgbi, "IDAT", rawDeflate(raw));
    appendChunk(cgbi, "IEND", {});
    exercise(KImage::kFilePng, cgbi, "cgbi");
}

TEST(DamagedInput, Jpeg) { exercise(KImage::kFileJpg, encoded(KImage::kFileJpg, 16, 9, false), "jpeg"); }

TEST(DamagedInput, Tga) {
    exercise(KImage::kFileTga, encoded(KImage::kFileTga, 5, 3, true), "tga");
    Bytes rle(18, 0);
    rle[2] = 10;
    put16(rle, 12, 6);
    put16(rle, 14, 2);
    rle[16] = 24;
    rle = rle + Bytes{0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x85, 1, 1, 1};
    exercise(KImage::kFileTga, rle, "tga rle");
}

TEST(DamagedInput, Bmp) {
    exercise(KImage::kFileBmp, encoded(KImage::kFileBmp, 5, 3, false), "bmp");
    Bytes rle(54, 0);
    rle[0] = 'B';
    rle[1] = 'M';
    put32(rle, 10, 54 + 64);
    put32(rle, 14, 40);
    put32(rle, 18, 5);
    put32(rle, 22, 4);
    put16(rle, 28, 4);
    put32(rle, 30, 2);
    for (int i = 0; i < 16; ++i) append(rle, {i, i, i, 0});
    rle = rle + Bytes{3, 0x12, 0, 3, 0x45, 0x60, 0, 0, 0, 2, 1, 1, 4, 0x77, 0, 0, 2, 0xAB, 0, 1};
    exercise(KImage::kFileBmp, rle, "bmp rle4");
    put16(rle, 28, 8);
    put32(rle, 30, 1);
    exercise(KImage::kFileBmp, rle, "bmp rle8");
}

TEST(DamagedInput, Gif) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x81, 0, 0};
    gif = gif + Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    gif = gif + Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    gif = gif + Bytes{0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x40};
    // clear, 0, 6 (next free), 1, 2, end at 3 bits (the width grows to 4 bits after code 1).
    gif = gif + Bytes{2, 3, 0x84, 0x8B, 0x2, 0, 0x3B} + Bytes(13, 0);
    exercise(KImage::kFileGif, gif, "gif");
}

TEST(DamagedInput, DdsAndPvr) {
    Bytes dds(128 + 64, 7);
    memcpy(dds.data(), "DDS ", 4);
    put32(dds, 12, 8);
    put32(dds, 16, 8);
    put32(dds, 80, 4);
    memcpy(dds.data() + 84, "DXT5", 4);
    exercise(KImage::kFileDds, dds, "dds");
    exercise(KImage::kFilePvr, encoded(KImage::kFilePvr, 8, 16, true), "pvr");
}

}  // namespace
