#pragma once
// What the scenes' per-tick update and input share with their content: the busy count of the
// tick, the pointer and its click, the pointer targets the scene input fills (pairs under the
// pointer and clicked), the pressed, held and taken things. (The particle pool element emitters
// come from is the host's: VySceneHost::particles.)
//
// The content keeps one (VySceneHost::sceneTick), clears the targets at the start of
// every input step and reads them afterwards. Observed pointers only; main thread only.

#include "engine/core/base/ZArray.h"
#include "engine/objects/VyQuadTransform.h"

#include <cstdint>

class VyInventoryItem;
class ZSceneElement;
struct VyScreenLayout;

struct VySceneTickState {
    // An element under the pointer, and the one a click went to.
    struct Pair {
        ZSceneElement *hover = nullptr;
        ZSceneElement *clicked = nullptr;
    };

    // Clears this tick's click results (the pairs, the elements under the pointer and clicked,
    // the drag started, dragged and released, the item used, the use attempt); kept across ticks: pressed, held, taken.
    void clearTargets();
    // Any target under the pointer (look, pick, use-on, goto or drag) or an element under it.
    bool anyHoverTarget() const;
    // Any clicked target (look, pick, use-on or goto) or a pressed element.
    bool anyClickedTarget() const;
    // The pointer lies in the visible area of the screen (offsets included; left and top
    // inclusive).
    bool pointerInVisibleArea(const VyScreenLayout &screen) const;

    // Work still running this tick (element animations and fades, transitions, popups, closures):
    // the content reads it as "waiting" at its next active-scene step.
    int32_t busy = 0;

    VyPoint pointer;  // game coordinates, view offsets included
    bool clicked = false;
    Pair look, pick, useTarget, goTo, slide, drag, useOn;
    VyInventoryItem *itemUsed = nullptr;
    ZSceneElement *underPointer = nullptr;
    ZSceneElement *clickedElement = nullptr;
    ZSceneElement *pressed = nullptr;
    VyPoint pressPosition;
    VyPoint grabOffset;
    // This tick's drag: the pressed element on the first tick it is held, every tick it is held,
    // and on the tick the button was let go.
    ZSceneElement *dragStarted = nullptr;
    ZSceneElement *dragged = nullptr;
    ZSceneElement *released = nullptr;
    float dragProgress = 0.0f;  // ticks the pressed element was dragged (0 until its first)
    bool useAttempt = false;
    VyInventoryItem *heldItem = nullptr;
    ZSceneElement *takenElement = nullptr;

    // What the interaction handlers read besides the pairs: the element the pointer entered and
    // the one it left this tick, whether the primary button went down this tick, the elements
    // that accept the taken element (filled by the scan of on_use handlers with an element), and
    // whether an on_use handler answered this tick's click. Kept across ticks: the element
    // on_pressed holds until on_released, and the item last over one of its targets.
    ZSceneElement *hoverEntered = nullptr;
    ZSceneElement *mouseOut = nullptr;
    bool pressedThisTick = false;
    ZArray<ZSceneElement *, 0> dropTargets;
    bool useHandled = false;
    ZSceneElement *handlerPressed = nullptr;
    VyInventoryItem *lastUsedItem = nullptr;

    int32_t contentTick = 0;  // the content's tick counter (images animated by time)
};
