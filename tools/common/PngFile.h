#pragma once
// Writing a picture as a PNG file, for the build tools that draw the demo game's pictures and
// fonts: 8 bits a channel, RGBA, rows top-down. Header-only; a tool that includes it links libpng.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vytools {

// Writes width x height RGBA pixels (width * 4 bytes a row, the top row first) to path. False when
// the file cannot be made or written.
inline bool writePngRgba(const std::string &path, const uint8_t *rgba, int width, int height) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgba + size_t(y) * size_t(width) * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

}  // namespace vytools
