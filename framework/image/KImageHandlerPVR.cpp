#include "framework/image/KImageHandlerPVR.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"
#include "platform/pvr/PvrTexture.h"

#include <cstring>
#include <vector>

using namespace imagecodec;

bool KImageHandlerPVR::decode(const uint8_t *data, size_t size, KImage *image) {
    uint32_t width = 0, height = 0;
    pvr::Result result = pvr::pictureSize(data, size, &width, &height);
    if (result != pvr::Result::Ok) {
        KSystem::log("PVR: cannot decode texture: %s", pvr::resultText(result));
        return false;
    }
    if (!sizeAcceptable(width, height)) {
        KSystem::log("PVR: image too large (%ux%u)", width, height);
        return false;
    }
    // As the GIF reader's: a header at the limit over a few bytes sets no half a gigabyte aside.
    result = pvr::checkLevelData(data, size);
    if (result == pvr::Result::TooShort) {
        KSystem::log("PVR: image of %ux%u is more than %zu bytes of data can hold, ERROR", width, height, size);
        return false;
    }
    if (result != pvr::Result::Ok) {
        KSystem::log("PVR: cannot decode texture: %s", pvr::resultText(result));
        return false;
    }
    uint32_t *pixels = allocatePixels(width, height);
    if (pixels == nullptr) {
        KSystem::log("PVR: out of memory");
        return false;
    }
    // The bytes red, green, blue, alpha of each pixel are decoded into its word, which they then
    // become as 0xAARRGGBB: no second picture-sized buffer.
    auto *bytes = reinterpret_cast<uint8_t *>(pixels);
    result = pvr::decodeInto(data, size, bytes);
    if (result != pvr::Result::Ok) {
        delete[] pixels;
        KSystem::log("PVR: cannot decode texture: %s", pvr::resultText(result));
        return false;
    }
    for (size_t i = 0, count = size_t(width) * height; i < count; ++i) {
        const uint8_t *in = bytes + i * 4;
        pixels[i] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
    return takePixels(image, pixels, int(width), int(height), true);
}

bool KImageHandlerPVR::encode(uint8_t **outData, size_t *outSize, const KImage *image, int) {
    if (!isEncodable(image)) return false;
    // 0xAARRGGBB words are blue, green, red, alpha bytes in memory.
    std::vector<uint8_t> file;
    const pvr::Result result = pvr::encodePvrtc4File(reinterpret_cast<const uint8_t *>(image->pixels),
                                                     uint32_t(image->width), uint32_t(image->height), &file);
    if (result != pvr::Result::Ok) {
        KSystem::log("PVR: cannot encode %dx%d texture: %s", image->width, image->height, pvr::resultText(result));
        return false;
    }
    uint8_t *out = allocateBytes(file.size());
    if (out == nullptr) return false;
    memcpy(out, file.data(), file.size());
    *outData = out;
    *outSize = file.size();
    return true;
}
