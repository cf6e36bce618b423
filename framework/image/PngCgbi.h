#pragma once
// The CgBI variant of PNG: a "CgBI" chunk before IHDR, image data as raw deflate data without the
// zlib wrapper, pixels blue first and (with alpha) premultiplied.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngcgbi {

enum class Scan { Plain, Converted, Damaged };

// Rewrites a CgBI stream into a plain PNG stream in `out`: the CgBI chunk is dropped, the image
// data is re-wrapped as one zlib stream in a single IDAT chunk and every CRC is recomputed.
// Plain PNG data (or data that is no PNG at all) gives Scan::Plain and leaves `out` alone.
// Damaged CgBI data logs the reason and gives Scan::Damaged.
Scan convertToPlain(const uint8_t *data, size_t size, std::vector<uint8_t> *out);

// Pixels of a decoded CgBI picture, as 0xAARRGGBB words after a plain decode that took the
// stored blue for red: swaps red and blue and undoes the premultiplication (clamped to 255).
void fixPixels(uint32_t *pixels, size_t count, bool premultiplied);

}  // namespace pngcgbi
