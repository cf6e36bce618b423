#pragma once
// The geometry of the untangle puzzle: whether two strings cross, the angle at which two strings
// meet at a shared pin, the tangle check over every pair of strings, and the tiles a string is
// drawn with. Pins are told apart by identity (the element), not by position.
//
// Plain functions on values; any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

struct VyUntanglePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One string as the check sees it: its two pins and where they are.
struct VyUntangleSegment {
    const void *pinA = nullptr;
    const void *pinB = nullptr;
    VyUntanglePoint a;
    VyUntanglePoint b;
};

namespace VyUntangleGeometry {

// Angle reported for two strings that share no pin, or no two other pins.
constexpr float kNoAngle = 1000.0f;
// Default of "#UNTANGLE_LOW_ANGLE" (degrees).
constexpr float kDefaultLowAngle = 10.0f;
// A string is drawn with at most this many tiles, however long it is or however small its tile.
constexpr int kMaxTiles = 4096;

// The two strings cross: each segment shortened by 1 at both ends (strings that only share a pin
// do not cross there); collinear segments count as crossing.
bool cross(const VyUntangleSegment &s, const VyUntangleSegment &t);
// The angle in degrees at the pin the two strings share, between the directions to their other
// pins; kNoAngle without a shared pin or two different other pins. 0 when a pin sits on the shared
// one.
float angleAtSharedPin(const VyUntangleSegment &s, const VyUntangleSegment &t);
// Marks every string that crosses another or meets one at a pin at less than lowAngle degrees
// (tangled is resized to the strings); true when any is.
bool markTangled(const std::vector<VyUntangleSegment> &strings, float lowAngle, std::vector<uint8_t> &tangled);

// How a string is tiled from pin A to pin B: from start to end (each 1 inside its pin), turned to
// rotation degrees, one tile every advance along length.
struct Tiling {
    VyUntanglePoint start;
    VyUntanglePoint end;
    float length = 0.0f;
    float rotation = 0.0f;
    int advance = 1;  // tile width less one overlapping pixel; at least 1
    int count = 1;    // tiles drawn (one when stretched)

    // Where tile i is drawn, each coordinate rounded to a whole pixel.
    VyUntanglePoint tile(int i) const;
};
// tileWidth: the template's width times its horizontal scale. A stretched string is one tile.
Tiling tiling(VyUntanglePoint a, VyUntanglePoint b, float tileWidth, bool stretched);

}  // namespace VyUntangleGeometry
