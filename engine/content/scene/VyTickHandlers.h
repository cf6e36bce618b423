#pragma once
// What the interaction handlers mark for each other: the elements that accept the taken element
// (the scan of on_use handlers with an element), whether an on_use handler answered this tick's
// click, and, kept across ticks, the element on_pressed holds until on_released and the item last
// over one of its targets.
//
// A value record of the tick state (VySceneTickState::handlers); observed pointers only. Main
// thread only.

#include "engine/core/base/ZArray.h"

class VyInventoryItem;
class ZSceneElement;

struct VyTickHandlers {
    ZArray<ZSceneElement *, 0> dropTargets;
    bool useHandled = false;
    ZSceneElement *handlerPressed = nullptr;
    VyInventoryItem *lastUsedItem = nullptr;
};
