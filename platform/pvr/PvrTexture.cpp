#include "platform/pvr/PvrTexture.h"
#include "platform/pvr/PvrBytes.h"

#include <cstring>
#include <new>

namespace pvr {
namespace {

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool isPvrtc4(uint64_t format) { return format == kFormatPvrtc4Rgb || format == kFormatPvrtc4Rgba; }
bool isPvrtc2(uint64_t format) { return format == kFormatPvrtc2Rgb || format == kFormatPvrtc2Rgba; }
bool isOpaquePvrtc(uint64_t format) { return format == kFormatPvrtc4Rgb || format == kFormatPvrtc2Rgb; }

}  // namespace

const char *resultText(Result result) {
    switch (result) {
        case Result::Ok: return "no error";
        case Result::TooShort: return "data too short";
        case Result::BadVersion: return "not a PVR v3 texture";
        case Result::UnsupportedFormat: return "unsupported pixel format";
        case Result::UnsupportedChannel: return "unsupported channel type";
        case Result::BadSize: return "unsupported texture size";
        case Result::NotPowerOfTwo: return "PVRTC needs power-of-two sides";
        case Result::OutOfMemory: return "out of memory";
    }
    return "unknown error";
}

Result readHeader(const uint8_t *data, size_t size, Header *header) {
    if (data == nullptr || size < kHeaderSize) return Result::TooShort;
    Header h;
    h.version = load32(data);
    if (h.version != kVersion) return Result::BadVersion;
    h.flags = load32(data + 4);
    h.pixelFormat = uint64_t(load32(data + 8)) | uint64_t(load32(data + 12)) << 32;
    h.colourSpace = load32(data + 16);
    h.channelType = load32(data + 20);
    h.height = load32(data + 24);
    h.width = load32(data + 28);
    h.depth = load32(data + 32);
    h.numSurfaces = load32(data + 36);
    h.numFaces = load32(data + 40);
    h.mipMapCount = load32(data + 44);
    h.metaDataSize = load32(data + 48);
    *header = h;
    return Result::Ok;
}

void writeHeader(const Header &h, uint8_t out[kHeaderSize]) {
    store32(out, h.version);
    store32(out + 4, h.flags);
    store32(out + 8, uint32_t(h.pixelFormat));
    store32(out + 12, uint32_t(h.pixelFormat >> 32));
    store32(out + 16, h.colourSpace);
    store32(out + 20, h.channelType);
    store32(out + 24, h.height);
    store32(out + 28, h.width);
    store32(out + 32, h.depth);
    store32(out + 36, h.numSurfaces);
    store32(out + 40, h.numFaces);
    store32(out + 44, h.mipMapCount);
    store32(out + 48, h.metaDataSize);
}

uint64_t levelDataSize(uint64_t pixelFormat, uint32_t width, uint32_t height) {
    uint64_t pixels = uint64_t(width) * height;
    if (isPvrtc4(pixelFormat)) return pvrtc4DataSize(width, height);
    if (isPvrtc2(pixelFormat)) return pvrtc2DataSize(width, height);
    if (pixelFormat == kFormatRgba8888 || pixelFormat == kFormatBgra8888) return pixels * 4;
    if (pixelFormat == kFormatRgb888) return pixels * 3;
    return 0;
}

Result decodeToRgba(const uint8_t *data, size_t size, std::vector<uint8_t> *rgba, uint32_t *width, uint32_t *height) {
    Header h;
    Result result = readHeader(data, size, &h);
    if (result != Result::Ok) return result;
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide || h.depth > 1)
        return Result::BadSize;

    const bool pvrtc = isPvrtc4(h.pixelFormat) || isPvrtc2(h.pixelFormat);
    if (pvrtc) {
        if (!isPowerOfTwo(h.width) || !isPowerOfTwo(h.height)) return Result::NotPowerOfTwo;
    } else if (h.pixelFormat == kFormatRgba8888 || h.pixelFormat == kFormatBgra8888 || h.pixelFormat == kFormatRgb888) {
        if (h.channelType != kChannelUnsignedByteNorm && h.channelType != kChannelUnsignedByte)
            return Result::UnsupportedChannel;
    } else {
        return Result::UnsupportedFormat;
    }

    uint64_t offset = uint64_t(kHeaderSize) + h.metaDataSize;
    uint64_t levelSize = levelDataSize(h.pixelFormat, h.width, h.height);
    if (offset + levelSize > size) return Result::TooShort;
    const uint8_t *level = data + offset;

    size_t pixelCount = size_t(h.width) * h.height;
    try {
        rgba->assign(pixelCount * 4, 0);
    } catch (const std::bad_alloc &) {
        return Result::OutOfMemory;
    }
    uint8_t *out = rgba->data();
    if (pvrtc) {
        if (isPvrtc2(h.pixelFormat)) decodePvrtc2(level, h.width, h.height, out);
        else decodePvrtc4(level, h.width, h.height, out);
        if (isOpaquePvrtc(h.pixelFormat))
            for (size_t i = 0; i < pixelCount; ++i) out[i * 4 + 3] = 255;
    } else if (h.pixelFormat == kFormatRgba8888) {
        memcpy(out, level, pixelCount * 4);
    } else if (h.pixelFormat == kFormatBgra8888) {
        for (size_t i = 0; i < pixelCount; ++i) {
            out[i * 4 + 0] = level[i * 4 + 2];
            out[i * 4 + 1] = level[i * 4 + 1];
            out[i * 4 + 2] = level[i * 4 + 0];
            out[i * 4 + 3] = level[i * 4 + 3];
        }
    } else {
        for (size_t i = 0; i < pixelCount; ++i) {
            memcpy(out + i * 4, level + i * 3, 3);
            out[i * 4 + 3] = 255;
        }
    }
    *width = h.width;
    *height = h.height;
    return Result::Ok;
}

Result encodePvrtc4File(const uint8_t *bgra, uint32_t width, uint32_t height, std::vector<uint8_t> *file) {
    if (bgra == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return Result::BadSize;
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) return Result::NotPowerOfTwo;

    Header h;
    h.pixelFormat = kFormatPvrtc4Rgba;
    h.width = width;
    h.height = height;
    uint64_t dataSize = pvrtc4DataSize(width, height);
    try {
        file->assign(kHeaderSize + dataSize, 0);
    } catch (const std::bad_alloc &) {
        return Result::OutOfMemory;
    }
    writeHeader(h, file->data());
    encodePvrtc4(bgra, width, height, file->data() + kHeaderSize);
    return Result::Ok;
}

}  // namespace pvr
