// The input step of a scene: the interaction marks set again by the script's scan, the drop
// target of a held item or a taken element, and the pointer routed to the frontmost element that
// takes it (the element list is in world-z order, smallest first).

#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

namespace {

constexpr uint16_t kScannedMarks = ZSceneElement::kMarkLook | ZSceneElement::kMarkPick | ZSceneElement::kMarkUseTarget |
                                   ZSceneElement::kMarkSecondUseTarget | ZSceneElement::kMarkMove |
                                   ZSceneElement::kMarkRotate | ZSceneElement::kMarkGoTo | ZSceneElement::kMarkClick |
                                   ZSceneElement::kMarkSlide;

}  // namespace

bool VyScene::handleInput() {
    if (!m_host) return false;
    VySceneTickState *state = &m_host->sceneTick();

    for (ZSceneElement *element : parts.rootGroup.elements) {
        element->interaction.marks &= static_cast<uint16_t>(~kScannedMarks);
        element->interaction.pointerIndex = -1;
        if (element->interaction.hasTextInput) element->interaction.marks |= ZSceneElement::kMarkClick;
    }

    // The event handlers mark the elements they handle instead of running.
    {
        VyScriptProbePass scan(content().probe(), VyScriptProbePass::Scan);
        m_script->topBlock.tick(*m_script);
    }

    markItemTargets();

    const bool dropTarget = findDropTarget(*state);
    if (!dropTarget && m_host && m_host->dropTakenElementOnClick(this)) return true;
    routePointer(*state, dropTarget);
    const char *hud = ZStringTable::instance().find("hud");
    finishInput(*state, !hud || identity.fullName != hud);

    if (state->anyHoverTarget()) return true;
    if (state->pointer.clicked)
        if (VyScriptFunction *dummy = m_script->function("on_dummy_click")) dummy->call(true, 0);
    return false;
}

void VyScene::markItemTargets() {
    for (VyScene *ancestor = identity.parentScene; ancestor; ancestor = ancestor->identity.parentScene) {
        if (ancestor->kind().marksSubSceneItemTargets()) {
            ancestor->markItemTargets();
            return;
        }
    }
    // The elements on_use handlers offered to the items this tick take the use (hidden-object
    // targets are the hidden-object scenes' to mark).
    if (m_host) m_host->markInventoryTargets();
}

bool VyScene::findDropTarget(VySceneTickState &state) {
    const VyPointerTargets &targets = state.targets();
    const VyInputSnapshot &input = m_host->input();
    const VyPoint pointer = pointerOf(input);
    const bool clicked = state.pointer.clicked;
    if (VyInventoryItem *held = state.carried().heldItem) {
        const ZArray<ZSceneElement *, 0> *itemTargets = m_host->itemTargets(held);
        const char *hud = ZStringTable::instance().find("hud");
        const bool ours = m_host->activeScene() == this || (hud && identity.fullName == hud);
        if (itemTargets && ours && pointerInVisibleArea(input, layout())) {
            // Later targets win.
            for (ZSceneElement *target : *itemTargets) {
                if (!target || target->scene() != this || !target->hitTest(pointer)) continue;
                state.markTarget(&VyPointerTargets::useOn, target, clicked);
                if (clicked) state.setItemUsed(held);
            }
        }
        return targets.useOn.hover != nullptr;
    }
    ZSceneElement *taken = state.carried().takenElement;
    bool overTarget = false;
    if (taken && dropCarried(state, *taken, overTarget)) return overTarget;
    // A taken element is dropped only on the active scene; the others let the pointer be.
    if (!taken) return false;
    if (m_host->activeScene() != this) return true;
    if (!pointerInVisibleArea(input, layout())) return false;
    for (ZSceneElement *target : state.handlers.dropTargets) {
        if (!target || !target->hitTest(pointer)) continue;
        state.markTarget(&VyPointerTargets::useOn, target, state.pointer.clicked);
        return true;
    }
    return false;
}

void VyScene::routePointer(VySceneTickState &state, bool handled) {
    const VyInputSnapshot &input = m_host->input();
    if (!pointerInVisibleArea(input, layout())) return;
    const bool clicked = state.pointer.clicked;
    const VyPoint pointer = pointerOf(input);
    // The visit goes on past the handled element until a hover sound was claimed: the front-most
    // element with one is heard even when the click went elsewhere.
    bool soundClaimed = false;
    for (ZSceneElement *element : parts.rootGroup.elements) {
        if (handled && soundClaimed) break;
        const bool takesPart = element->isVisible() || roundToInt(element->cells.proActive.numberOr0()) != 0;
        if (!takesPart || !element->hitTest(pointer)) continue;
        ZSceneElementHoverSound *hover = element->hoverSoundPart();
        if (!soundClaimed && hover && hover->sound) {
            hover->claim(element);
            soundClaimed = true;
        }
        if (handled) continue;

        if (element->hasMark(ZSceneElement::kMarkClick)) {
            if (element->isActive()) state.setUnderPointer(element);
            if (clicked) {
                state.setClickedElement(element);
                if (!takeClick(*element) && element->dragPart() && element->dragPart()->takeOnPress) {
                    if (m_host) m_host->clearMissedClicks();
                    element->take();
                }
            }
            handled = true;
        } else if (element->hasMark(ZSceneElement::kMarkLook)) {
            state.markTarget(&VyPointerTargets::look, element, clicked);
            handled = true;
        } else if (element->hasMark(ZSceneElement::kMarkPick)) {
            state.markTarget(&VyPointerTargets::pick, element, clicked);
            handled = true;
        } else if (element->hasMark(ZSceneElement::kMarkUseTarget)) {
            state.setUnderPointer(element);
            state.markTarget(&VyPointerTargets::useTarget, element, clicked);
            handled = true;
        } else if (element->hasMark(ZSceneElement::kMarkSlide)) {
            state.markTarget(&VyPointerTargets::slide, element, clicked);
            handled = true;
        } else if (element->hasMark(ZSceneElement::kMarkGoTo)) {
            state.setUnderPointer(element);
            state.markTarget(&VyPointerTargets::goTo, element, clicked);
            handled = true;
        } else if (element->hasMark(ZSceneElement::kMarkMove | ZSceneElement::kMarkRotate)) {
            state.setUnderPointer(element);
            state.markTarget(&VyPointerTargets::drag, element, false);
            if (clicked) {
                VyTickDrag &drag = state.drag;
                drag.pressed = element;
                drag.pressPosition = pointer;
                drag.grabOffset = {element->quad.x.numberOr0() - pointer.x, element->quad.y.numberOr0() - pointer.y};
                drag.progress = 0.0f;
            }
            handled = true;
        }
    }
}

void VyScene::finishInput(VySceneTickState &state, bool notHud) {
    if (state.anyClickedTarget() && m_host) {
        m_host->clearMissedClicks();
        m_host->endOverclickPenalty();
    }
    if (notHud && (state.carried().heldItem || state.carried().takenElement) && state.pointer.clicked)
        state.setUseAttempt(true);
}
