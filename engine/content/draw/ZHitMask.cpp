/*
 * Answers whether a point of a drawn picture lies on a solid pixel, using one bit per mask cell.
 * loadFor derives the mask's path from the picture's and hands the file's bytes to parse, which
 * checks the size and copies the bits. After that solidAt scales a point to a row and column and
 * leaves the lookup to bit, which also covers masks cut short.
 */
#include "engine/content/draw/ZHitMask.h"

#include "engine/core/base/VyResourceFile.h"
#include "framework/system/KLog.h"

#include <cstring>

namespace {

int32_t readInt32(const uint8_t *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Bit 10, for example, is in byte 1 at shift 7 - 2 = 5, the third bit from the top.
bool ZHitMask::bit(int64_t k) const {
    if (k < 0 || k >= static_cast<int64_t>(width) * height) return false;
    const int64_t byte = k / 8;
    if (byte >= static_cast<int64_t>(bits.size())) return false;
    return (bits[static_cast<size_t>(byte)] >> (7 - k % 8)) & 1;
}

bool ZHitMask::solidAt(float x, float y, float w, float h) const {
    // Truncated toward zero in floats; a cell rounded up to the width or height at the right or
    // bottom edge falls outside the mask and misses.
    const int row = static_cast<int>(static_cast<float>(height) / h * y);
    const int column = static_cast<int>(static_cast<float>(width) / w * x);
    // A column equal to the width would otherwise read the first bit of the next row; a row past
    // the bottom needs no test here because bit rejects its index.
    if (row < 0 || column < 0 || column >= width) return false;
    return bit(static_cast<int64_t>(row) * width + column);
}

std::string ZHitMask::pathFor(const char *picturePath) {
    if (!picturePath) return {};
    const char *dot = std::strrchr(picturePath, '.');
    if (!dot) return {};
    return std::string(picturePath, static_cast<size_t>(dot - picturePath)) + ".hit";
}

std::shared_ptr<ZHitMask> ZHitMask::parse(const uint8_t *data, size_t size, const char *source) {
    if (!source) source = "<mask>";
    if (!data || size < kHeaderSize) {
        KLog::error("Scene", "Hit mask %s is shorter than its header (%zu bytes)", source, size);
        return nullptr;
    }
    const int32_t width = readInt32(data);
    const int32_t height = readInt32(data + 4);
    // Widened before multiplying, so that two large sizes cannot overflow 32 bits ahead of the
    // limit test.
    const int64_t bitCount = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || bitCount > INT32_MAX) {
        KLog::error("Scene", "Hit mask %s has a bad size %d x %d", source, width, height);
        return nullptr;
    }
    auto mask = std::make_shared<ZHitMask>();
    mask->width = width;
    mask->height = height;
    // A 10 x 3 mask has 30 bits and wants 30 / 8 + 1 = 4 bytes; a 16 x 1 mask wants 3, the last
    // one spare.
    const size_t wanted = static_cast<size_t>(bitCount / 8 + 1);
    const size_t present = size - kHeaderSize;
    // The last byte is a spare the writer may leave out; only missing mask bits are worth a word.
    if (present * 8 < static_cast<size_t>(bitCount))
        KLog::warning("Scene", "Hit mask %s is cut short: %zu of %zu bytes", source, present, wanted);
    mask->bits.assign(data + kHeaderSize, data + kHeaderSize + (present < wanted ? present : wanted));
    return mask;
}

std::shared_ptr<ZHitMask> ZHitMask::loadFor(const char *picturePath) {
    const std::string path = pathFor(picturePath);
    if (path.empty()) return nullptr;
    VyResourceFile file;
    if (!file.readFile(path.c_str())) return nullptr;
    // parse copies the bits into the mask, so the mask does not depend on the file's buffer once
    // this returns.
    return parse(reinterpret_cast<const uint8_t *>(file.data), static_cast<size_t>(file.size), path.c_str());
}
