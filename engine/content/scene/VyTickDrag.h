#pragma once
// The press on a movable element and its drag: the scenes' input presses it (element and grab
// offset), the content's drag step drags it each tick the button is held and lets it go.
// started, dragged and released name the element on this tick only.
//
// A value record owned by the tick state (VySceneTickState::drag) and written only through its
// operations; observed pointers only. Main thread only.

#include "engine/objects/VyQuadTransform.h"

class ZSceneElement;

struct VyTickDrag {
    ZSceneElement *pressed = nullptr;
    VyPoint grabOffset;  // from the pointer to the pressed element's position
    ZSceneElement *started = nullptr;
    ZSceneElement *dragged = nullptr;
    ZSceneElement *released = nullptr;
    float progress = 0.0f;  // ticks the pressed element was dragged (0 until its first)
};
