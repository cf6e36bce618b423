#pragma once
// What a scene element's transform step keeps beside its member cells: the picture's size, the
// world values it writes, what the element inherits from its parent, a z set by scripts, and the
// parallax. A plain record the element holds by value; read and written by the element's code
// and the loaders, built-ins and kinds that serve it.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

struct ZSceneElementTransform {
    float baseWidth = 0.0f;  // picture size at scale 1
    float baseHeight = 0.0f;
    float worldZ = 0.0f;
    float worldScaleX = 1.0f;  // written by the transform step with the quad
    float worldScaleY = 1.0f;
    // x, y, z, a fourth, angle, a sixth, horizontal scale, vertical scale, a ninth (the fourth,
    // sixth and ninth are only kept and copied).
    bool inherit[9] = {true, true, true, true, true, true, true, true, true};
    // A z set by scripts: while on, the transform step copies it into "z" on every tick, as it
    // does the pending position, angle and colour, so that tracks cannot move it away.
    bool pendingZSet = false;
    float pendingZ = 0.0f;
    float parallaxX = 0.0f;  // eased pointer offset
    float parallaxY = 0.0f;
    float parallaxAmount = 0.0f;
    float parallaxSmoothing = 0.0f;
    int32_t parallaxOnX = 0;
    int32_t parallaxOnY = 0;
};
