#pragma once
// A pointer picture for the system's cursor, read from a cursor file (".cur"): a directory of
// pictures of one pointer at several sizes, each with the hotspot the pointer's position falls on.
//
// The file, little-endian: a 6-byte header (reserved 0, type 2, entry count), then one 16-byte
// entry a picture (width and height as bytes, 0 meaning 256; colour count; reserved; hotspot x
// and y as uint16; the picture's byte count and file offset as uint32). A picture is a PNG file,
// or a bitmap without its file header: an info header (at least 40 bytes) whose height counts the
// colour rows and the mask rows together, a palette for 1, 4 and 8 bits, the colour rows, then
// the one-bit AND mask (a set bit is transparent); rows run bottom-up and are padded to four
// bytes. A 32-bit picture carries its alpha, unless all of it is 0: the mask gives it then.
//
// Plain data, made on any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

struct VyCursorImage {
    static constexpr int kMaxSide = 256;

    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down

    // The largest picture of a cursor file (the first of that size). A file that does not hold
    // together (its header, its directory, the chosen picture, a hotspot outside the picture, data
    // past the end) gives a log line naming source, and false.
    static bool parse(const uint8_t *data, size_t size, const char *source, VyCursorImage &out);
    // Reads a cursor file through the archive chain ('\' in the path is a separator): false,
    // silently, when there is none; false with a log line when it is damaged.
    static bool load(const char *path, VyCursorImage &out);
};
