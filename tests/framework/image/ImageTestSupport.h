/*
 * Turns codec calls into objects that a test can query: Decoded and Encoded run KImage in their
 * constructors, keep the success flag and the captured stderr, and release the buffer when they go
 * out of scope. OwnedImage supplies pixels for Encoded, and Encoded::bytes() can feed Decoded,
 * which closes a round trip. Other PNG input comes from a PngRecipe passed to writePng, or is put
 * together chunk by chunk with appendChunk and rawDeflate. GoogleTest allows one stderr capture at
 * a time, so neither wrapper may be built while another capture is running.
 */
#pragma once
// Fixtures for the codec tests: byte builders, PNG streams written through libpng, log capture.

#include "framework/image/KImage.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// Little-endian and in place: 0x1234 at offset 0 becomes 34 12. The buffer must already reach at +
// 1, because nothing is grown here.
inline void put16(Bytes &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void append(Bytes &b, std::initializer_list<int> values) {
    // The cast keeps the low eight bits, so callers can pass plain int expressions without
    // narrowing errors in the braces.
    for (int v : values) b.push_back(uint8_t(v));
}
inline Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline void append16(Bytes &b, uint32_t v) { append(b, {int(v & 0xFF), int((v >> 8) & 0xFF)}); }

// Decodes with a fresh record; the pixels are released by the caller (or by Decoded below).
struct Decoded {
    KImage image;
    bool ok = false;
    std::string log;

    Decoded(int format, const Bytes &data) {
        testing::internal::CaptureStderr();
        ok = image.decode(format, data.data(), data.size());
        log = testing::internal::GetCapturedStderr();
    }
    ~Decoded() { image.freePixels(); }
    Decoded(const Decoded &) = delete;
    Decoded &operator=(const Decoded &) = delete;

    // Rows are stored top to bottom without padding. Neither the coordinates nor the pointer is
    // checked, so assert ok first.
    uint32_t at(int x, int y) const { return image.pixels[size_t(y) * image.width + x]; }
};

// A decode that must fail: no pixels, and the log holds `logged` (an empty text: nothing logged).
inline void expectRejected(const Decoded &d, const std::string &name, const std::string &logged) {
    EXPECT_FALSE(d.ok) << name;
    EXPECT_EQ(d.image.pixels, nullptr) << name;
    if (!logged.empty()) {
        EXPECT_NE(d.log.find(logged), std::string::npos) << name << ": " << d.log;
    } else {
        EXPECT_EQ(d.log, "") << name;
    }
}

struct Encoded {
    // Starts as null so that the destructor's delete[] does nothing if encode never sets it.
    uint8_t *data = nullptr;
    size_t size = 0;
    bool ok = false;
    std::string log;

    Encoded(const KImage &image, int format) {
        testing::internal::CaptureStderr();
        ok = image.encode(&data, &size, format);
        log = testing::internal::GetCapturedStderr();
    }
    ~Encoded() { delete[] data; }
    Encoded(const Encoded &) = delete;
    Encoded &operator=(const Encoded &) = delete;

    // Returns a copy, which tests can cut or patch while data keeps its owner.
    Bytes bytes() const { return Bytes(data, data + size); }
};

// A record that owns a copy of the given words.
struct OwnedImage {
    KImage image;
    OwnedImage(int width, int height, const std::vector<uint32_t> &words, bool alpha) {
        image.width = width;
        image.height = height;
        image.hasAlpha = alpha;
        // Allocated with new[] because the record takes ownership and freePixels releases it. The
        // word count should equal width x height; it isn't checked against them.
        image.pixels = new uint32_t[words.size()];
        memcpy(image.pixels, words.data(), words.size() * 4);
    }
    ~OwnedImage() { image.freePixels(); }
    OwnedImage(const OwnedImage &) = delete;
    OwnedImage &operator=(const OwnedImage &) = delete;
};

// --- PNG streams ---------------------------------------------------------------------------------

struct PngRecipe {
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    Bytes rows;  // packed rows as the file stores them (without filter bytes)
    std::vector<png_color> palette;
    Bytes transparency;  // tRNS for palette pictures
    bool greyKey = false;
    // Read only when greyKey is set; it then becomes the tRNS colour in place of a list of palette
    // alphas.
    png_color_16 key{};
};

inline void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the output vector that writePng registered, so libpng's pieces are joined
    // in the order they arrive.
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A vector has nothing to flush, but libpng would fall back to its own FILE-based flush if it were
// given null.
inline void pngFlush(png_structp) {}

inline Bytes writePng(const PngRecipe &recipe) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler installed, libpng reports an error by jumping back here. The fixture
    // then comes back empty and the test is marked as failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colourType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty())
        png_set_PLTE(png, info, const_cast<png_colorp>(recipe.palette.data()), int(recipe.palette.size()));
    if (!recipe.transparency.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(recipe.transparency.data()), int(recipe.transparency.size()),
                     nullptr);
    if (recipe.greyKey) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(&recipe.key));
    png_write_info(png, info);
    // The row size is derived, not stated, so rows must hold equal, complete rows and height must
    // not be zero. A 9 x 9 picture with 8 bytes per pixel has 648 bytes, which gives 72 per row.
    const size_t rowBytes = recipe.rows.size() / recipe.height;
    std::vector<png_bytep> rows(recipe.height);
    for (int y = 0; y < recipe.height; ++y) rows[y] = const_cast<png_bytep>(recipe.rows.data() + rowBytes * y);
    // Takes the whole picture at once, so libpng can make the Adam7 passes itself from ordinary
    // full rows.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline void appendBig32(Bytes &b, uint32_t v) {
    append(b, {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

inline void appendChunk(Bytes &b, const char *type, const Bytes &body) {
    appendBig32(b, uint32_t(body.size()));
    // Marks the type field, after the length: a PNG chunk's CRC covers type and body but not the
    // length, hence body.size() + 4 below.
    const size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), body.begin(), body.end());
    appendBig32(b, uint32_t(crc32(0, b.data() + start, uInt(body.size() + 4))));
}

inline Bytes rawDeflate(const Bytes &data) {
    z_stream s{};
    // Negative window bits select raw deflate, without the zlib header and checksum that ordinary
    // PNG image data carries.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the initialised stream, so it is asked for after deflateInit2. With
    // that much room, a single Z_FINISH call can complete the stream.
    Bytes out(deflateBound(&s, uLong(data.size())) + 16);
    s.next_in = const_cast<Bytef *>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

}  // namespace imagetest
