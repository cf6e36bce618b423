#pragma once
// The press on a movable element and its drag: the scenes' input presses (element, position,
// grab offset), the content's drag step moves it each tick the button is held and lets it go.
// started, dragged and released name the element on this tick only.
//
// A value record of the tick state (VySceneTickState::drag); observed pointers only. Main thread
// only.

#include "engine/objects/VyQuadTransform.h"

class ZSceneElement;

struct VyTickDrag {
    ZSceneElement *pressed = nullptr;
    VyPoint pressPosition;
    VyPoint grabOffset;
    ZSceneElement *started = nullptr;
    ZSceneElement *dragged = nullptr;
    ZSceneElement *released = nullptr;
    float progress = 0.0f;  // ticks the pressed element was dragged (0 until its first)
};
