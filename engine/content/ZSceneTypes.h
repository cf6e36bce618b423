#pragma once
// Small records of scenes and their elements: hotspot polygons, hit masks, wave-grid and text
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

// The one-bit hit mask of a picture (rows of bytes, width x height).
struct ZHitMask {
    std::vector<uint8_t> bits;
    int width = 0;
    int height = 0;
};

// The wave-grid drawing parameters of an element (scene record 'T').
struct ZWaveGrid {
    static constexpr int kMaxCells = 10;

    int32_t columns = 0;
    float columnSpeed = 1.0f;
    float columnAmplitude = 0.5f;
    int32_t rows = 0;
    float rowSpeed = 1.0f;
    float rowAmplitude = 0.5f;
    int32_t mode = 0;  // low 8 bits
    int32_t shade = 0;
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

// The sprite-sheet settings of an element's plain picture (scene records 'm', 'f', 's', 'd', 'w',
// 'h'): columns x rows cells played at fps after holding the first frame for delay ticks.
struct ZSpriteSheet {
    int32_t blendMode = 0;  // low 8 bits
    float fps = 0.0f;
    int32_t firstFrame = 0;  // low 8 bits
    int16_t delay = 0;       // ticks
    int32_t columns = 1;
    int32_t rows = 1;
};
