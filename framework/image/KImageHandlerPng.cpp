/*
 * Decodes PNG files into 0xAARRGGBB words and encodes such words as PNG, with libpng working on
 * memory buffers. Decoding first sends the file through a converter for the CgBI variant, then a
 * single stream reader handles both the plain and the converted bytes. The callbacks find the
 * handler through libpng's io pointer and move position_ through the current buffer. Each run sets
 * these members afresh, so one handler object can do only one decode or encode at a time. Library
 * errors are logged and jump back to the setjmp of the running function, which frees what it holds
 * and returns false.
 */
#include "framework/image/KImageHandlerPng.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/image/PngCgbi.h"
#include "framework/system/KSystem.h"

#include <cstring>
#include <vector>

using namespace imagecodec;

namespace {

// libpng requires that an error handler never returns. The jump lands in the setjmp of
// decodeStream or encode, so code after a failing libpng call does not run.
[[noreturn]] void libraryError(png_structp png, png_const_charp message) {
    KSystem::log("PNG: library error: %s", message);
    png_longjmp(png, 1);
}

void libraryWarning(png_structp, png_const_charp message) { KSystem::log("PNG: library warning: %s", message); }

// Deflate cannot shrink data by much more than a factor of 1032: image data that would need more
// is not in the file.
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

// Copies what is left and then raises an error if that is less than libpng asked for. With 10
// bytes left and 16 wanted, 10 are copied, position_ reaches the end and the decode fails.
void KImageHandlerPng::readCallback(png_structp png, png_bytep out, png_size_t length) {
    auto *self = static_cast<KImageHandlerPng *>(png_get_io_ptr(png));
    size_t left = self->size_ - self->position_;
    size_t count = length < left ? length : left;
    if (count) memcpy(out, self->data_ + self->position_, count);
    self->position_ += count;
    if (count < length) png_error(png, "Read Error: data ends early");
}

// position_ never exceeds size_, so the subtraction cannot wrap. A write that does not fit fails
// the whole encode; nothing is written in part.
void KImageHandlerPng::writeCallback(png_structp png, png_bytep in, png_size_t length) {
    auto *self = static_cast<KImageHandlerPng *>(png_get_io_ptr(png));
    if (length > self->size_ - self->position_) png_error(png, "Write Error: output buffer full");
    memcpy(self->out_ + self->position_, in, length);
    self->position_ += length;
}

// The bytes are already in the output buffer, so there is nothing to flush. It is still passed to
// libpng, which would otherwise put its own stdio flush in its place and treat the io pointer as a
// FILE.
void KImageHandlerPng::flushCallback(png_structp) {}

bool KImageHandlerPng::decode(const uint8_t *data, size_t size, KImage *image) {
    // The converted copy is owned here and not in decodeStream, because a longjmp there would skip
    // its destructor. It also has to outlive the decodeStream call, which reads from it without
    // copying.
    std::vector<uint8_t> plain;
    switch (pngcgbi::convertToPlain(data, size, &plain)) {
        case pngcgbi::Scan::Plain: return decodeStream(data, size, false, image);
        case pngcgbi::Scan::Converted: return decodeStream(plain.data(), plain.size(), true, image);
        case pngcgbi::Scan::Damaged: break;
    }
    return false;
}

// Nothing with a destructor lives in this function: library errors unwind with longjmp.
bool KImageHandlerPng::decodeStream(const uint8_t *data, size_t size, bool cgbi, KImage *image) {
    // The read callback depends on these three, so they are set before the first libpng read.
    data_ = data;
    size_ = size;
    position_ = 0;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, libraryError, libraryWarning);
    if (png_ == nullptr) {
        KSystem::log("PNG: k_png_create_read_struct failed to initialize for decoding");
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
        KSystem::log("PNG: k_png_create_info_struct failed to initialize for decoding");
        png_destroy_read_struct(&png_, nullptr, nullptr);
        return false;
    }

    // Both are assigned after setjmp, and without volatile their values would be indeterminate
    // after a longjmp. Starting at null lets the cleanup run delete[] whether or not they were
    // allocated yet.
    png_bytep *volatile rowPointers = nullptr;
    uint32_t *volatile pixels = nullptr;
    if (setjmp(png_jmpbuf(png_))) {
        delete[] rowPointers;
        delete[] pixels;
        png_destroy_read_struct(&png_, &info_, nullptr);
        return false;
    }
    // A larger width or height makes libpng raise an error while it reads the header.
    png_set_user_limits(png_, 65535, 65535);
    png_set_read_fn(png_, this, readCallback);
    png_read_info(png_, info_);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png_, info_, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    // The row size is still that of the file here, as no transformation is set yet; the extra byte
    // is each row's filter type. A 100x100 picture of 8-bit RGB needs (300 + 1) * 100 = 30100
    // bytes. A 1000-byte file may claim up to 1000 * 1032 + 4096 = 1036096, and anything above
    // that is refused before pixels are allocated.
    const uint64_t storedBytes = (uint64_t(png_get_rowbytes(png_, info_)) + 1) * height;
    if (!sizeAcceptable(width, height) || storedBytes > uint64_t(size) * kMaxDeflateRatio + 4096) {
        KSystem::log("PNG: image size %ux%u does not fit the data", unsigned(width), unsigned(height));
        png_destroy_read_struct(&png_, &info_, nullptr);
        return false;
    }

    // From here on every picture is steered towards 8-bit colour samples. The requests must come
    // before png_read_update_info, which works them into the row size and bit depth queried
    // afterwards.
    if (bitDepth == 16) png_set_strip_16(png_);
    if (bitDepth < 8) png_set_packing(png_);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png_);
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png_);
        png_set_gray_to_rgb(png_);
    }
    // A tRNS chunk holds palette alphas or one transparent colour. Expanding it gives the rows a
    // real alpha channel, so such a picture counts as four channels and gets no filler.
    const bool transparency = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    if (transparency) png_set_tRNS_to_alpha(png_);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png_);
    // The channels the picture has before the rows are made into 0xAARRGGBB words: grey with alpha
    // (two channels) is not taken.
    const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : transparency                            ? 4
                                                                   : 3;
    // Rows are read straight into the picture's words: blue, green, red, alpha in memory, with an
    // opaque alpha byte added after the colours of pictures without one.
    png_set_bgr(png_);
    if (channels == 3) png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png_, info_);

    const int depth = png_get_bit_depth(png_, info_);
    if (depth != 8) {
        KSystem::log("PNG: unsupported bit depth (%d)", depth);
        png_destroy_read_struct(&png_, &info_, nullptr);
        return false;
    }
    if (channels != 3 && channels != 4) {
        KSystem::log("PNG: unsupported number of channels (%d)", channels);
        png_destroy_read_struct(&png_, &info_, nullptr);
        return false;
    }
    // The row pointers below are exactly width words apart, so a longer row would run into the
    // next one. The error goes through the setjmp cleanup.
    if (png_get_rowbytes(png_, info_) != size_t(width) * 4) png_error(png_, "unexpected row size");

    rowPointers = new (std::nothrow) png_bytep[height + 1];
    pixels = allocatePixels(width, height);
    // Raising an error here frees whichever of the two allocations succeeded, together with the
    // libpng structs.
    if (rowPointers == nullptr || pixels == nullptr) png_error(png_, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rowPointers[y] = reinterpret_cast<png_bytep>(pixels + size_t(y) * width);
    png_read_image(png_, rowPointers);
    // Reads the chunks after the image data; an error there still discards the finished picture.
    png_read_end(png_, nullptr);
    png_destroy_read_struct(&png_, &info_, nullptr);
    delete[] rowPointers;

    // Works on the finished words, so it has to follow the last row read; the final argument says
    // whether the alpha byte came from the file or is filler.
    if (cgbi) pngcgbi::fixPixels(pixels, size_t(width) * height, channels == 4);

    return takePixels(image, pixels, int(width), int(height), channels == 4);
}

// Nothing with a destructor lives in this function: library errors unwind with longjmp.
bool KImageHandlerPng::encode(uint8_t **outData, size_t *outSize, const KImage *image, int) {
    if (!isEncodable(image)) return false;
    const size_t width = size_t(image->width), height = size_t(image->height);
    const bool alpha = image->hasAlpha;

    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, libraryError, libraryWarning);
    if (png_ == nullptr) {
        KSystem::log("PNG: k_png_create_write_struct failed to initialize for encoding");
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
        KSystem::log("PNG: k_png_create_info_struct failed to initialize for encoding");
        png_destroy_write_struct(&png_, nullptr);
        return false;
    }

    // Raw pixels take at most 4 bytes each, so 6 leaves room for filter bytes and chunk overhead,
    // and the constant covers tiny pictures. For 10x10 this is 4696 bytes.
    const size_t capacity = width * height * 6 + 4096;
    uint8_t *volatile buffer = allocateBytes(capacity);
    uint8_t *volatile row = new (std::nothrow) uint8_t[width * 4];
    if (setjmp(png_jmpbuf(png_))) {
        delete[] buffer;
        delete[] row;
        png_destroy_write_struct(&png_, &info_);
        return false;
    }
    // Tested only after setjmp, so that a failed allocation takes the same cleanup path as a
    // library error.
    if (buffer == nullptr || row == nullptr) png_error(png_, "out of memory");
    memset(buffer, 255, capacity);
    // When encoding, size_ is the capacity of the output and position_ the number of bytes written
    // so far.
    out_ = buffer;
    size_ = capacity;
    position_ = 0;
    png_set_write_fn(png_, this, writeCallback, flushCallback);
    png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png_, info_);
    for (size_t y = 0; y < height; ++y) {
        const uint32_t *in = image->pixels + y * width;
        uint8_t *out = row;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            // PNG wants red, green, blue, alpha bytes whatever the machine's word layout:
            // 0x80112233 becomes 11 22 33 80. The row buffer holds 4 bytes per pixel, which also
            // covers the 3-byte case.
            if (alpha) {
                *out++ = uint8_t(p >> 16);
                *out++ = uint8_t(p >> 8);
                *out++ = uint8_t(p);
                *out++ = uint8_t(p >> 24);
            } else {
                *out++ = redOf(p);
                *out++ = greenOf(p);
                *out++ = blueOf(p);
            }
        }
        png_write_row(png_, row);
    }
    // Writes out the final chunk, so position_ is the file's length only after this call.
    png_write_end(png_, info_);
    png_destroy_write_struct(&png_, &info_);
    delete[] row;

    *outData = buffer;
    *outSize = position_;
    return true;
}
