// The pointer routed through one scene for one tick.

#include "engine/content/scene/VyScenePointer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptContent.h"

// Works out what the pointer means for one scene in one tick and leaves the answer in the shared
// tick state. findDropTarget looks for a place for a held item or taken element, and its result
// fits the handled argument of routePointer, which then only claims a hover sound. routePointer
// walks the scene's elements and gives the pointer to the first one under it that carries a mark.
// finishInput reads the clicked targets the other two marked, so it has to run after them.
bool VyScenePointer::findDropTarget() {
    VySceneTickState &state = m_state;
    VySceneHost *host = m_scene.host();
    const VyPointerTargets &targets = state.targets();
    const VyInputSnapshot &input = host->input();
    const VyPoint pointer = pointerOf(input);
    const bool clicked = state.pointer().clicked;
    // A held item goes before a taken element: this branch returns in each case, so the taken
    // element is not looked at while an item is held.
    if (VyInventoryItem *held = state.carried().heldItem) {
        const ZArray<ZSceneElement *, 0> *itemTargets = host->itemTargets(held);
        const char *hud = ZStringTable::instance().find("hud");
        // The name is compared by address, which works because find returns the interned text. If
        // "hud" was never interned, hud is null and only the active scene counts.
        const bool ours = host->activeScene() == &m_scene || (hud && m_scene.identity().fullName == hud);
        if (itemTargets && ours && pointerInVisibleArea(input, m_scene.layout())) {
            // Later targets win.
            for (ZSceneElement *target : *itemTargets) {
                // The item's targets come from the host and may belong to other scenes, so those
                // are passed over, as are null entries.
                if (!target || target->scene() != &m_scene || !target->hitTest(pointer)) continue;
                state.markTarget(&VyPointerTargets::useOn, target, clicked);
                if (clicked) state.setItemUsed(held);
            }
        }
        // The answer is the tick state's hover target, not whether this loop found a match.
        return targets.useOn.hover != nullptr;
    }
    ZSceneElement *taken = state.carried().takenElement;
    bool overTarget = false;
    // When dropCarried returns true the scene's own rule has decided and overTarget is the answer;
    // on false the general rule below applies.
    if (taken && m_scene.dropCarried(state, *taken, overTarget)) return overTarget;
    // A taken element is dropped only on the active scene; the others let the pointer be.
    if (!taken) return false;
    // True although no target was marked, so the pointer counts as handled here.
    if (host->activeScene() != &m_scene) return true;
    if (!pointerInVisibleArea(input, m_scene.layout())) return false;
    // The first target hit wins here, unlike the held item's loop above.
    for (ZSceneElement *target : state.handlers().dropTargets) {
        if (!target || !target->hitTest(pointer)) continue;
        state.markTarget(&VyPointerTargets::useOn, target, state.pointer().clicked);
        return true;
    }
    return false;
}

void VyScenePointer::routePointer(bool handled) {
    VySceneTickState &state = m_state;
    VySceneHost *host = m_scene.host();
    const VyInputSnapshot &input = host->input();
    if (!pointerInVisibleArea(input, m_scene.layout())) return;
    const bool clicked = state.pointer().clicked;
    const VyPoint pointer = pointerOf(input);
    // The visit goes on past the handled element until a hover sound was claimed: the front-most
    // element with one is heard even when the click went elsewhere.
    bool soundClaimed = false;
    for (ZSceneElement *element : m_scene.elements()) {
        if (handled && soundClaimed) break;
        // An invisible element still takes part when its proActive number rounds to something
        // other than zero.
        const bool takesPart = element->isVisible() || roundToInt(element->cells().proActive().numberOr0()) != 0;
        if (!takesPart || !element->hitTest(pointer)) continue;
        ZSceneElementHoverSound *hover = element->parts().hoverSound();
        if (!soundClaimed && hover && hover->sound) {
            hover->claim(element);
            soundClaimed = true;
        }
        if (handled) continue;

        // The marks are tried in this order and the first one present decides. An element with
        // none of them leaves handled false, so the pointer passes on to the elements behind it.
        if (element->interaction().hasMark(ZSceneElement::kMarkClick)) {
            // An inactive element is not reported as under the pointer, yet it still handles it
            // and so covers what lies behind.
            if (element->cells().isActive()) state.setUnderPointer(element);
            if (clicked) {
                state.setClickedElement(element);
                if (!m_scene.takeClick(*element) && element->parts().drag() && element->parts().drag()->takeOnPress) {
                    if (host) host->clearMissedClicks();
                    element->take();
                }
            }
            handled = true;
        } else if (element->interaction().hasMark(ZSceneElement::kMarkLook)) {
            state.markTarget(&VyPointerTargets::look, element, clicked);
            handled = true;
        } else if (element->interaction().hasMark(ZSceneElement::kMarkPick)) {
            state.markTarget(&VyPointerTargets::pick, element, clicked);
            handled = true;
        } else if (element->interaction().hasMark(ZSceneElement::kMarkUseTarget)) {
            state.setUnderPointer(element);
            state.markTarget(&VyPointerTargets::useTarget, element, clicked);
            handled = true;
        } else if (element->interaction().hasMark(ZSceneElement::kMarkSlide)) {
            state.markTarget(&VyPointerTargets::slide, element, clicked);
            handled = true;
        } else if (element->interaction().hasMark(ZSceneElement::kMarkGoTo)) {
            state.setUnderPointer(element);
            state.markTarget(&VyPointerTargets::goTo, element, clicked);
            handled = true;
        } else if (element->interaction().hasMark(ZSceneElement::kMarkMove | ZSceneElement::kMarkRotate)) {
            state.setUnderPointer(element);
            // Marked as not clicked; the press is recorded apart, with the element's offset from
            // the pointer. An element at x 100 pressed at 130 gives -30, and adding the pointer's
            // position gives 100 back.
            state.markTarget(&VyPointerTargets::drag, element, false);
            if (clicked)
                state.press(element, {element->quad().x.numberOr0() - pointer.x,
                                      element->quad().y.numberOr0() - pointer.y});
            handled = true;
        }
    }
}

void VyScenePointer::finishInput(bool notHud) {
    VySceneTickState &state = m_state;
    VySceneHost *host = m_scene.host();
    if (state.anyClickedTarget() && host) {
        host->clearMissedClicks();
        host->endOverclickPenalty();
    }
    // Set whether or not a target was hit.
    if (notHud && (state.carried().heldItem || state.carried().takenElement) && state.pointer().clicked)
        state.setUseAttempt(true);
}
