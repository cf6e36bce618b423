#include "framework/image/KImageHandlerPVR.h"

#include "framework/image/ImageCodecSupport.h"
#include "framework/system/KSystem.h"
#include "platform/pvr/PvrTexture.h"

#include <cstring>
#include <vector>

using namespace imagecodec;

bool KImageHandlerPVR::decode(const uint8_t *data, size_t size, KImage *image) {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    const pvr::Result result = pvr::decodeToRgba(data, size, &rgba, &width, &height);
    if (result != pvr::Result::Ok) {
        KSystem::log("PVR: cannot decode texture: %s", pvr::resultText(result));
        return false;
    }
    uint32_t *pixels = allocatePixels(width, height);
    if (pixels == nullptr) {
        KSystem::log("PVR: out of memory");
        return false;
    }
    // Bytes red, green, blue, alpha become 0xAARRGGBB words.
    const uint8_t *in = rgba.data();
    for (size_t i = 0, count = size_t(width) * height; i < count; ++i, in += 4)
        pixels[i] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];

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
