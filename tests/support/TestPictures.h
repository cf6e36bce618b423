#pragma once
// Picture files made by tests and benchmarks from 0xAARRGGBB words, with the project's encoders.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/image/KImage.h"

// The file image (a KImage file format id) of w x h words; empty when the encoder refuses.
inline std::vector<uint8_t> encodePicture(const uint32_t *pixels, int w, int h, bool hasAlpha, int fileFormat) {
    KImage image;
    image.width = w;
    image.height = h;
    image.hasAlpha = hasAlpha;
    const size_t count = size_t(w) * size_t(h);
    image.pixels = new uint32_t[count];
    std::copy(pixels, pixels + count, image.pixels);
    uint8_t *data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> out;
    if (image.encode(&data, &size, fileFormat)) out.assign(data, data + size);
    delete[] data;
    image.freePixels();
    return out;
}
