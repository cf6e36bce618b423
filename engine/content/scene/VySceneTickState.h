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

#include "engine/content/scene/VyPointerTargets.h"
#include "engine/content/scene/VyTickCarried.h"
#include "engine/content/scene/VyTickDrag.h"
#include "engine/content/scene/VyTickHandlers.h"
#include "engine/content/scene/VyTickPointer.h"

#include <cstdint>

class VyInventoryItem;
class VyScene;
class ZSceneElement;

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
