#pragma once
// The text settings of a scene element (scene record 'G'). Plain data, held by value in the
// element's text part.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

struct ZTextStyle {
    bool centred = false;
    bool rightAligned = false;
    bool rotateWithElement = false;
    bool quadMode = false;
    bool wrap = false;
    int32_t outlineRadius = 0;
    float spacing = 0.0f;
};
