#pragma once
// What the scenes' per-tick update and input share with their content, in records each written by
// one side: the click (the content's input step), the targets under the pointer and
// clicked (the scenes' input), the drag of a pressed element (started by the scenes' input, moved
// by the content's drag step), what the player carries (the take and the inventory, through the
// host), and the marks of the interaction handlers. (The particle pool element emitters come from
// is the host's: VySceneHost::particles.)
//
// The content keeps one (VySceneHost::sceneTick), clears the tick's results at the start of every
// input step and reads them afterwards. Observed pointers only; main thread only.

#include "engine/core/base/ZArray.h"
#include "engine/objects/VyQuadTransform.h"

#include <cstdint>

class VyInventoryItem;
class VyScene;
class ZSceneElement;

// The click of this tick as the content's input step found it (VyInputRouting::processInput and
// the parts it runs: the drop of a taken element, the over-click); where the pointer is, is the
// tick's input's (VySceneHost::input).
struct VyTickPointer {
    // The primary button went down this tick, cleared again when a taken element, its drop or the
    // over-click's penalty used the click (whether it went down at all is the tick's input's:
    // pressedThisTick(input)).
    bool clicked = false;
    // After the scenes' input: the element the pointer came onto and the one it left.
    ZSceneElement *hoverEntered = nullptr;
    ZSceneElement *mouseOut = nullptr;
};

// What the scenes' input found under the pointer and where the click went (VyScene::handleInput
// and a kind's dropCarried); cleared every tick. Written only through the tick state's operations.
struct VyPointerTargets {
    // An element under the pointer, and the one a click went to.
    struct Pair {
        ZSceneElement *hover = nullptr;
        ZSceneElement *clicked = nullptr;
    };
    Pair look, pick, useTarget, goTo, slide, drag, useOn;
    ZSceneElement *underPointer = nullptr;
    ZSceneElement *clickedElement = nullptr;
    // The held item went onto one of its targets with this tick's click.
    VyInventoryItem *itemUsed = nullptr;
    // A click with something in hand went to a scene below the HUD; the content's missed-use step
    // takes it.
    bool useAttempt = false;
};

// The press on a movable element and its drag: the scenes' input presses (element, position,
// grab offset), the content's drag step moves it each tick the button is held and lets it go.
// started, dragged and released name the element on this tick only.
struct VyTickDrag {
    ZSceneElement *pressed = nullptr;
    VyPoint pressPosition;
    VyPoint grabOffset;
    ZSceneElement *started = nullptr;
    ZSceneElement *dragged = nullptr;
    ZSceneElement *released = nullptr;
    float progress = 0.0f;  // ticks the pressed element was dragged (0 until its first)
};

// What the pointer carries, kept across ticks: the inventory item in hand (the inventory's) and
// the element taken onto the pointer (its take and drop, through VySceneHost::setTakenElement).
// Written only through the tick state's operations.
struct VyTickCarried {
    VyInventoryItem *heldItem = nullptr;
    ZSceneElement *takenElement = nullptr;
};

// What the interaction handlers mark for each other: the elements that accept the taken element
// (the scan of on_use handlers with an element), whether an on_use handler answered this tick's
// click, and, kept across ticks, the element on_pressed holds until on_released and the item last
// over one of its targets.
struct VyTickHandlers {
    ZArray<ZSceneElement *, 0> dropTargets;
    bool useHandled = false;
    ZSceneElement *handlerPressed = nullptr;
    VyInventoryItem *lastUsedItem = nullptr;
};

struct VySceneTickState {
    // Clears this tick's results (the targets, the drag started, dragged and released, the element
    // entered and left, the drop targets and the handled use); kept across ticks: the press, the
    // carried things, the handlers' press and last item.
    void clearTargets();
    // Any target under the pointer (look, pick, use-on, goto or drag) or an element under it.
    bool anyHoverTarget() const;
    // Any clicked target (look, pick, use-on or goto) or a pressed element.
    bool anyClickedTarget() const;

    // ---- the targets (the scenes' input, a kind's dropCarried) ----
    const VyPointerTargets &targets() const { return m_targets; }
    // The pointer is over element as a target of that sort; with clicked the click went to it.
    void markTarget(VyPointerTargets::Pair VyPointerTargets::*which, ZSceneElement *element, bool clicked);
    void setUnderPointer(ZSceneElement *element) { m_targets.underPointer = element; }
    void setClickedElement(ZSceneElement *element) { m_targets.clickedElement = element; }
    // The held item went onto its use-on target with this tick's click.
    void setItemUsed(VyInventoryItem *item) { m_targets.itemUsed = item; }
    // A click with something in hand went to a scene below the HUD (false: the missed use took it).
    void setUseAttempt(bool attempt) { m_targets.useAttempt = attempt; }

    // ---- what the pointer carries (the take and drop, the inventory) ----
    const VyTickCarried &carried() const { return m_carried; }
    void setTakenElement(ZSceneElement *element) { m_carried.takenElement = element; }
    void setHeldItem(VyInventoryItem *item) { m_carried.heldItem = item; }

    // Nothing of the tick (the pointer targets, the pressed and the taken element) points into
    // scene any more: its elements are going away.
    void forgetElementsOf(const VyScene &scene);

    int32_t contentTick = 0;  // the content's tick counter (images animated by time)
    // Work still running this tick (element animations and fades, transitions, popups, closures),
    // counted by whatever runs: the content reads it as "waiting" at its next active-scene step and
    // starts the count again.
    int32_t busy = 0;
    VyTickPointer pointer;
    VyTickDrag drag;
    VyTickHandlers handlers;

private:
    VyPointerTargets m_targets;
    VyTickCarried m_carried;
};
