#pragma once
// What the interaction handlers mark for each other: the elements that accept the taken element
// (the scan of on_use handlers with an element), whether an on_use handler answered this tick's
// click, and, kept across ticks, the element on_pressed holds until on_released.
//
// A value record owned by the tick state (VySceneTickState::handlers) and written only through its
// operations; observed pointers only. Main thread only.

#include "engine/core/base/ZArray.h"

class ZSceneElement;

struct VyTickHandlers {
    ZArray<ZSceneElement *, 0> dropTargets;
    bool useHandled = false;
    ZSceneElement *handlerPressed = nullptr;
};
