#pragma once
// Small records of scenes and their elements: hotspot polygons, wave-grid and text
// settings. Plain data; whoever holds them owns them as said at the holder.

#include <cstdint>
#include <vector>

struct ZScenePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A hotspot polygon: count points from the scene's point pool, and one spare slot after them that
// finishLoading makes a copy of the first point, closing the polygon.
struct ZSceneElementHotspot {
    static constexpr int kMaxPoints = 100;

    ZScenePoint *points = nullptr;
    int count = 0;
};

// The text settings of an element (scene record 'G').
struct ZTextStyle {
    bool centred = false;
    bool rightAligned = false;
    bool rotateWithElement = false;
    bool quadMode = false;
    bool wrap = false;
    int32_t outlineRadius = 0;
    float spacing = 0.0f;
};
