/*
 * Takes DXT1 or DXT5 blocks out of a DDS file without unpacking them, so the record ends up in a
 * block format that resample leaves alone. The record is written only after the checks and the
 * allocation have passed.
 */
#include "framework/image/KImageHandlerDDS.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"

#include <cstring>

using namespace imagecodec;

// Only the first mip level of DXT1 and DXT5 files is kept, as the blocks the file stores.
bool KImageHandlerDDS::decode(const uint8_t *data, size_t size, KImage *image) {
    if (size < 128 || memcmp(data, "DDS ", 4) != 0 || read32(data + 80) != 4) return false;
    const uint32_t height = read32(data + 12);
    const uint32_t width = read32(data + 16);
    // Partial blocks count in full: 5 x 5 pixels take 2 x 2 blocks, 32 bytes in DXT1.
    const uint64_t blocks = (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4);

    int format;
    uint64_t dataSize;
    if (memcmp(data + 84, "DXT1", 4) == 0) {
        format = KImage::kFormatDxt1;
        dataSize = blocks * 8;
    } else if (memcmp(data + 84, "DXT5", 4) == 0) {
        format = KImage::kFormatDxt5;
        dataSize = blocks * 16;
    } else {
        return false;
    }
    // Must run before dataSize is used: with both sides at 0xFFFFFFFF, blocks * 16 is 2^64 and
    // wraps to 0, which would pass the length check.
    if (!sizeAcceptable(width, height)) {
        KSystem::log("DDS: image too large (%ux%u)", width, height);
        return false;
    }
    if (dataSize > size - 128) {
        KSystem::log("DDS: file is too short");
        return false;
    }
    // The extra word keeps the array non-empty for a picture without blocks.
    uint32_t *pixels = new (std::nothrow) uint32_t[dataSize / 4 + 1];
    if (pixels == nullptr) {
        KSystem::log("DDS: out of memory");
        return false;
    }
    memcpy(pixels, data + 128, dataSize);

    image->format = format;
    image->width = int(width);
    image->height = int(height);
    image->hasAlpha = format == KImage::kFormatDxt5;
    image->highQuality = false;
    image->pixels = pixels;
    return true;
}

bool KImageHandlerDDS::encode(uint8_t **, size_t *, const KImage *, int) {
    KSystem::log("DDS: encoding of DDS images is not supported yet");
    return false;
}
