#pragma once
// The one-bit hit mask of a picture: which pixels of the element's drawn rectangle take the
// pointer. A ".hit" file lies next to the picture (same path, the extension replaced): two int32
// (width, height, little-endian), then the bits, most significant bit first, row after row with
// no padding between rows; a set bit is solid.
//
// Made by the element's loadHitMask and shared by the element with its copies (counted pointer);
// plain data, read on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ZHitMask {
    static constexpr int kHeaderSize = 8;

    // The bytes the file held after its header, at most the (width x height) / 8 + 1 the size
    // asks for; bits past them read as clear.
    std::vector<uint8_t> bits;
    int width = 0;
    int height = 0;

    // Bit k (row x width + column); false outside the mask.
    bool bit(int64_t k) const;
    // Whether the point (x, y) of a drawn rectangle of w x h (0 <= x < w, 0 <= y < h) lies on a
    // solid bit of the mask stretched over it.
    bool solidAt(float x, float y, float w, float h) const;

    // The ".hit" path of a picture: everything from its last '.' replaced; empty for a path
    // without '.'.
    static std::string pathFor(const char *picturePath);
    // Reads a mask from the bytes of a ".hit" file. A file too short for its header, or with a
    // negative size or one whose bit count does not fit 31 bits, gives a log line naming source and
    // no mask; a file shorter than its size asks for gives a warning and clear bits for the rest.
    static std::shared_ptr<ZHitMask> parse(const uint8_t *data, size_t size, const char *source);
    // Reads the mask file of a picture through the archive chain; null (silently) when there is
    // none.
    static std::shared_ptr<ZHitMask> loadFor(const char *picturePath);
};
