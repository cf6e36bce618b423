/*
 * Picks a codec by file format id and does the pixel work that needs no codec. A file name gives
 * an id, the id gives a handler that lives for a single call, and that handler fills the record on
 * decode or reads it on encode. resample swaps in a new array and freePixels deletes the current
 * one, so a pointer taken from `pixels` earlier can dangle after either.
 */
#include "framework/image/KImage.h"

#include "framework/image/KImageHandlerBmp.h"
#include "framework/image/KImageHandlerDDS.h"
#include "framework/image/KImageHandlerGif.h"
#include "framework/image/KImageHandlerJpg.h"
#include "framework/image/KImageHandlerPVR.h"
#include "framework/image/KImageHandlerPng.h"
#include "framework/image/KImageHandlerTga.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// An id outside the seven gives null, which decode treats as failure and encode replaces by the
// BMP codec.
std::unique_ptr<KImageHandler> makeHandler(int fileFormat) {
    switch (fileFormat) {
        case KImage::kFileBmp: return std::make_unique<KImageHandlerBmp>();
        case KImage::kFileJpg: return std::make_unique<KImageHandlerJpg>();
        case KImage::kFileTga: return std::make_unique<KImageHandlerTga>();
        case KImage::kFilePng: return std::make_unique<KImageHandlerPng>();
        case KImage::kFileGif: return std::make_unique<KImageHandlerGif>();
        case KImage::kFileDds: return std::make_unique<KImageHandlerDDS>();
        case KImage::kFilePvr: return std::make_unique<KImageHandlerPVR>();
        default: return nullptr;
    }
}

}  // namespace

int KImage::getFormatFromExtension(const char *fileName) {
    if (fileName == nullptr) return -1;
    const char *dot = strrchr(fileName, '.');
    if (dot == nullptr) return -1;
    // The position in this list is the returned id, so the order must match KImage::FileFormat.
    static const char *const kExtensions[] = {"bmp", "jpg", "tga", "png", "gif", "dds", "pvr"};
    char extension[4] = {0, 0, 0, 0};
    // Copies up to three characters in lower case; the fourth step only looks for the terminator.
    // "A.PNG" gives "png" and id 3, "a.jpeg" gives -1, and a name ending in '.' leaves an empty
    // extension that matches nothing.
    for (int i = 0; i < 4; ++i) {
        char c = dot[1 + i];
        if (c == 0) break;
        if (i == 3) return -1;  // longer than three characters
        extension[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    for (int id = 0; id < 7; ++id)
        if (strcmp(extension, kExtensions[id]) == 0) return id;
    return -1;
}

bool KImage::decode(int fileFormat, const uint8_t *data, size_t size) {
    std::unique_ptr<KImageHandler> handler = makeHandler(fileFormat);
    if (!handler || data == nullptr) return false;
    return handler->decode(data, size, this);
}

bool KImage::encode(uint8_t **outData, size_t *outSize, int fileFormat) const {
    // Both outputs are cleared before any work, so a caller finds null and 0 when a codec refuses
    // without writing them.
    if (outData == nullptr || outSize == nullptr) return false;
    *outData = nullptr;
    *outSize = 0;
    std::unique_ptr<KImageHandler> handler = makeHandler(fileFormat);
    if (!handler || fileFormat == kFileBmp) handler = std::make_unique<KImageHandlerBmp>();
    return handler->encode(outData, outSize, this, 94);
}

// The null left behind makes a second call do nothing; width and height keep their values.
void KImage::freePixels() {
    delete[] pixels;
    pixels = nullptr;
}

// Each destination pixel averages the 2 x 2 source pixels around the centre of its footprint
// (clamped at the edges). Where two or more of those four are fully transparent, averaging would
// bleed their colour into the edge, so the nearest source pixel is taken instead.
void KImage::resample(int newWidth, int newHeight) {
    if (pixels == nullptr || format != kFormatPixels || newWidth < 1 || newHeight < 1 || width < 1 || height < 1)
        return;
    if (newWidth == width && newHeight == height) return;

    uint32_t *target = new (std::nothrow) uint32_t[size_t(newWidth) * size_t(newHeight)];
    if (target == nullptr) return;

    // Source pixels per destination pixel in 16.16 fixed point. From 4 to 2 columns stepX is
    // 131072; column 1 has px = 3 * 131072 / 2 = 196608, which is 3.0, so it averages source
    // columns 2 and 3.
    const int64_t stepX = int64_t(width) * 65536 / newWidth;
    const int64_t stepY = int64_t(height) * 65536 / newHeight;
    const double ratioX = double(width) / newWidth;
    const double ratioY = double(height) / newHeight;
    auto clampTo = [](int64_t v, int limit) { return int(v < 0 ? 0 : (v >= limit ? limit - 1 : v)); };

    for (int i = 0; i < newHeight; ++i) {
        int64_t py = (2 * int64_t(i) + 1) * stepY / 2;
        int y1 = clampTo(py >> 16, height);
        int y0 = clampTo((py >> 16) - 1, height);
        const uint32_t *row0 = pixels + size_t(y0) * width;
        const uint32_t *row1 = pixels + size_t(y1) * width;
        uint32_t *out = target + size_t(i) * newWidth;
        for (int j = 0; j < newWidth; ++j) {
            int64_t px = (2 * int64_t(j) + 1) * stepX / 2;
            int x1 = clampTo(px >> 16, width);
            int x0 = clampTo((px >> 16) - 1, width);
            const uint32_t four[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
            int transparent = 0;
            for (uint32_t p : four) transparent += (p >> 24) == 0;
            if (transparent >= 2) {
                // The position used here is the pixel's left and top edge, not its centre: from 4
                // to 2 columns, column 1 takes source column 2.
                int sx = clampTo(int64_t(std::floor(ratioX * j)), width);
                int sy = clampTo(int64_t(std::floor(ratioY * i)), height);
                out[j] = pixels[size_t(sy) * width + sx];
                continue;
            }
            uint32_t result = 0;
            // The four channels are averaged apart, alpha included. Four bytes sum to at most
            // 1020, so sum / 4 fits in 8 bits and cannot spill into the next channel.
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t p : four) sum += (p >> shift) & 0xFF;
                result |= (sum / 4) << shift;
            }
            out[j] = result;
        }
    }
    delete[] pixels;
    pixels = target;
    width = newWidth;
    height = newHeight;
}
