#pragma once
// What the scenes' per-tick update and input share with their content: the content's tick count
// and the work still running, the click (the content's input step), the targets under the pointer
// and clicked (the scenes' input), the drag of a pressed element (pressed by the scenes' input,
// moved by the content's drag step), what the player carries (the take and the inventory, through
// the host), and the marks of the interaction handlers. (The particle pool element emitters come
// from is the host's: VySceneHost::particles.)
//
// The content keeps one (VySceneHost::sceneTick), clears the tick's results at the start of every
// input step and reads them afterwards. Everyone reads its records through the const accessors
// and changes them only through the operations below. Observed pointers only; main thread only.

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
    // Clears this tick's results (the click, the targets, the drag started, dragged and released,
    // the element entered and left, the drop targets and the handled use); kept across ticks: the
    // press, the carried things, the element a handler holds pressed.
    void clearTargets();
    // Any target under the pointer (look, pick, use-on, goto or drag) or an element under it.
    bool anyHoverTarget() const;
    // Any clicked target (look, pick, use-on or goto) or a pressed element.
    bool anyClickedTarget() const;

    // ---- the content's clock and the work it waits for ----
    // The content's tick counter (images animated by time, effects, the particles): 0 until the
    // first tick starts.
    int32_t contentTick() const { return m_contentTick; }
    // A new tick starts: the counter goes on by one.
    void advanceTick() { m_contentTick++; }
    // Work still running this tick (element animations and fades, transitions, popups, closures),
    // added by whatever runs: the content takes it as "waiting" at its next active-scene step,
    // and the count starts again.
    int32_t busy() const { return m_busy; }
    void addBusy(int32_t work) { m_busy += work; }
    int32_t takeBusy();

    // ---- the click (the content's input step, the over-click) ----
    const VyTickPointer &pointer() const { return m_pointer; }
    // The primary button went down this tick.
    void click() { m_pointer.clicked = true; }
    // Something used this tick's click up (a taken element, its drop, the over-click's penalty):
    // nothing after it takes the click.
    void useClick() { m_pointer.clicked = false; }
    // After the scenes' input: the pointer came onto element, or left it.
    void pointerEntered(ZSceneElement *element) { m_pointer.hoverEntered = element; }
    void pointerLeft(ZSceneElement *element) { m_pointer.mouseOut = element; }

    // ---- the press and drag of a movable element ----
    const VyTickDrag &drag() const { return m_drag; }
    // This tick's click pressed element, grabOffset from the pointer to the element's position.
    void press(ZSceneElement *element, VyPoint grabOffset);
    // The button is still held: the pressed element is dragged this tick (and started on its
    // first). Returns it.
    ZSceneElement *dragPressed();
    // The button is up: the pressed element is let go (released this tick). Returns it.
    ZSceneElement *releasePressed();
    // The drag of element is over: it is pressed and dragged no more, and a new press drags from
    // its first tick again.
    void endDrag(const ZSceneElement *element);
    // The element the on_end_move handlers see as the one whose drag ended.
    void setReleasedElement(ZSceneElement *element) { m_drag.released = element; }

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

    // ---- the interaction handlers' marks ----
    const VyTickHandlers &handlers() const { return m_handlers; }
    // The scan found an on_use handler on target for the taken element (once each).
    void addDropTarget(ZSceneElement *target);
    // An on_use handler answered this tick's click.
    void markUseHandled() { m_handlers.useHandled = true; }
    // on_pressed holds element until on_released lets it go (null).
    void holdPressed(ZSceneElement *element) { m_handlers.handlerPressed = element; }

    // Nothing of the tick (the pointer targets, the pressed and the taken element) points into
    // scene any more: its elements are going away.
    void forgetElementsOf(const VyScene &scene);

private:
    int32_t m_contentTick = 0;
    int32_t m_busy = 0;
    VyTickPointer m_pointer;
    VyTickDrag m_drag;
    VyTickHandlers m_handlers;
    VyPointerTargets m_targets;
    VyTickCarried m_carried;
};
