#pragma once

#include "framework/image/KImageHandler.h"

#include <png.h>

// PNG through libpng, reading from and writing to memory. Also reads the CgBI variant (raw
// deflate image data, blue-first and premultiplied pixels) by rewriting it into a plain PNG first.
class KImageHandlerPng : public KImageHandler {
public:
    bool decode(const uint8_t *data, size_t size, KImage *image) override;
    bool encode(uint8_t **outData, size_t *outSize, const KImage *image, int quality) override;

private:
    bool decodeStream(const uint8_t *data, size_t size, bool cgbi, KImage *image);

    static void readCallback(png_structp png, png_bytep out, png_size_t length);
    static void writeCallback(png_structp png, png_bytep in, png_size_t length);
    static void flushCallback(png_structp png);

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    // The memory stream: input when decoding, output when encoding.
    const uint8_t *data_ = nullptr;
    uint8_t *out_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};
