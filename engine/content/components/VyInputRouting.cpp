// The input routing (VyInputRouting): the tick's input step, Escape, the generic click, the HUD's
// turn and the wheel's signals.

#include "engine/content/components/VyInputRouting.h"
#include "engine/content/components/VyOverclick.h"
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyInputSnapshot.h"
#include "engine/script/VySceneScript.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZStringTable.h"

#include <cmath>
#include <cstdio>

namespace {

// The scene's "#no_hud_input" is exactly 1: the HUD takes no input over it.
bool refusesHudInput(VyScene *scene) {
    const ZValue *cell = scene ? scene->variable("#no_hud_input") : nullptr;
    return cell && cell->isNumber() && cell->number == 1.0f;
}

}  // namespace

void VyInputRouting::processInput() {
    VySceneTickState &state = m_stack.tickState();
    const VyInputSnapshot &input = m_stack.input();
    m_underPointerLast = state.targets().underPointer;
    state.clearTargets();

    // The scenes and the content's parts read the tick's input, and the pointer in it, through
    // input() from here on; the scripts read the pointer in their own cells.
    m_pointer.writePositionCells();
    VyContentInventory *inventory = m_context.inventory();
    if (inventory) inventory->updateInventorySlide();
    // The focused box of the active scene takes the tick's characters, keys and presses in their
    // order, before a click takes its focus away.
    if (ZSceneElement *focused =
            m_stack.activeScene() ? m_stack.activeScene()->parts().findFocusedTextInput() : nullptr)
        for (const VyInputSnapshot::Stroke &stroke : input.strokes) focused->textInput()->take(stroke);

    if (input.buttonPressed[0]) {
        state.click();
        // Any click takes the keyboard focus away from every box (show and set_input_text may
        // have focused several); a click on a box gives it back in the update.
        if (m_stack.activeScene())
            while (ZSceneElement *focused = m_stack.activeScene()->parts().findFocusedTextInput())
                focused->textInput()->focused = false;
    }
    raiseGenericClick();
    updateDrag();
    handleEscape();

    VyScene *active = m_stack.activeScene();
    if (!m_stack.isWaiting()) {
        if (active) {
            const int layer = active->cells().layer && active->cells().layer->isNumber()
                                  ? static_cast<int>(std::lround(active->cells().layer->number))
                                  : 0;
            // A popup drawn above the HUD takes the input first; what it leaves goes to the HUD,
            // and only then to a scene drawn below the HUD.
            bool taken = layer >= VyPopupStack::kUpperLayer && active->handleInput();
            if (!taken && m_stack.isHudShown() && active->isInventoryAllowed()) taken = handleHudInput();
            if (!taken && layer < VyPopupStack::kUpperLayer) active->handleInput();
        }
    } else if (state.pointer().clicked && active) {
        VyScriptFunction *dummy = active->script().dummyClickFunction;
        if (!VyContentScripts::isDeclared(dummy) && m_stack.root()) dummy = m_stack.root()->script().dummyClickFunction;
        if (VyContentScripts::isDeclared(dummy)) m_context.callScript(dummy, nullptr);
    }
    if (state.carried().takenElement) state.useClick();
    m_overclick.update();
    // The hover handlers see the element the pointer came onto and the one it left; an element
    // a popup opened over has been left already, so the pointer still on it enters it again.
    ZSceneElement *left = m_underPointerLast;
    if (m_leftForPopup) {
        state.pointerLeft(m_leftForPopup);
        if (left == m_leftForPopup) left = nullptr;
        m_leftForPopup = nullptr;
    }
    if (state.targets().underPointer != left) {
        state.pointerEntered(state.targets().underPointer);
        if (left) state.pointerLeft(left);
    }
}

void VyInputRouting::leaveHoveredElement() {
    if (ZSceneElement *under = m_stack.tickState().targets().underPointer) m_leftForPopup = under;
}

bool VyInputRouting::handleHudInput() {
    if (refusesHudInput(m_stack.activeScene()) || refusesHudInput(m_stack.mainScene())) return false;
    // Both layers take their input, over_hud's first; the bar after them.
    if (VyScene *overHud = m_stack.layer(VySceneStack::Layer::OverHud)) overHud->handleInput();
    if (VyScene *hud = m_stack.layer(VySceneStack::Layer::Hud)) hud->handleInput();
    VyContentInventory *inventory = m_context.inventory();
    if (inventory) inventory->handleBarInput();
    // The HUD keeps the pointer only over something it answers to: the bare bar, or an empty part
    // of a layer, leaves it to the scene below.
    const VyPointerTargets &t = m_stack.tickState().targets();
    bool targeted = t.underPointer || t.clickedElement;
    for (const VyPointerTargets::Pair *pair : {&t.look, &t.pick, &t.useTarget, &t.goTo, &t.slide, &t.drag, &t.useOn})
        targeted = targeted || pair->hover || pair->clicked;
    return targeted || (inventory && inventory->itemUnderPointer().item);
}

void VyInputRouting::handleEscape() {
    if (m_stack.isWaiting() || !m_stack.input().keyPressed[VyInputSnapshot::kKeyEscape]) return;
    putBackTakenElement();
    m_stack.tickState().setHeldItem(nullptr);
    VyScene *active = m_stack.activeScene();
    VyScriptFunction *escape = active ? active->script().escapeFunction : nullptr;
    if (!VyContentScripts::isDeclared(escape) && m_stack.root()) escape = m_stack.root()->script().escapeFunction;
    if (VyContentScripts::isDeclared(escape)) m_context.callScript(escape, nullptr);
}

void VyInputRouting::raiseGenericClick() {
    const VySceneTickState &tick = m_stack.tickState();
    VyScene *root = m_stack.root();
    if (!tick.pointer().clicked || !root) return;
    ZSceneElement *taken = tick.carried().takenElement;
    ZSceneElement *element = taken ? taken : m_underPointerLast;
    ZValue argument;
    if (element) {
        if (VyScene *scene = element->scene()) {
            ZValue index;
            index.setNumber(static_cast<float>(element->interaction().pointerIndex()));
            m_context.callScript(scene->script().function("callback_send_pointer_index"), &index);
        }
        argument.setObject(element, ZValueType::Element);
    } else {
        argument.setNumber(-1.0f);
    }
    m_context.callScript(root->script().function("on_generic_click"), &argument);
}

void VyInputRouting::raiseWheelSignals() {
    VyScene *active = m_stack.activeScene();
    if (!active) return;
    const int16_t wheel = m_stack.input().wheel;
    if (wheel > 0) VyContentScripts::raise(active->script().signal("mouse_wheel_up"));
    else if (wheel < 0) VyContentScripts::raise(active->script().signal("mouse_wheel_down"));
}

// Dragging (VyInputRouting): the element pressed by the scene input follows the pointer inside its
// move target while the primary button is held.

namespace {

// The lower bound is applied first, then the upper one (a band narrower than nothing keeps the
// upper bound).
float limited(float value, float low, float high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

}  // namespace

void VyInputRouting::updateDrag() {
    VySceneTickState &state = m_stack.tickState();
    if (!state.drag().pressed) return;
    if (!m_stack.input().buttonHeld[0]) {
        state.releasePressed()->parts().stopDragging();
        return;
    }
    ZSceneElement *element = state.dragPressed();
    ZSceneElementDrag *drag = element->parts().drag();
    ZSceneElement *target = drag ? drag->moveTarget : nullptr;
    if (!target) return;
    drag->dragging = true;

    const VyPoint pointer = pointerOf(m_stack.input());
    const VyPoint grab = state.drag().grabOffset;
    const float px = pointer.x + grab.x, py = pointer.y + grab.y;
    const VyQuadTransform &band = target->quad();
    const float w = band.width.numberOr0(), h = band.height.numberOr0();
    const float ax = band.x.numberOr0(), ay = band.y.numberOr0();
    const float pivotX = band.pivotX.numberOr0(), pivotY = band.pivotY.numberOr0();
    const float x = limited(px, ax - w * pivotX, ax + (1.0f - pivotX) * w);
    const float y = limited(py, ay - h * pivotY, ay + (1.0f - pivotY) * h);
    const ZSceneElement *parent = element->links().parent();
    switch (drag->mode) {
        case 0: element->cells().moveTo(x, y); break;
        case 1: element->cells().moveXTo(x - (parent ? parent->quad().x.numberOr0() : 0.0f)); break;
        case 2: {
            element->findCustomProperty("forced_x", true)->value.setNumber(px);
            element->findCustomProperty("forced_y", true)->value.setNumber(py);
            element->cells().moveTo(px, py);
            if (VyScene *scene = element->scene()) {
                ZValue argument;
                argument.setObject(element, ZValueType::Element);
                m_context.callScript(scene->script().function("pre_process_move"), &argument);
            }
            break;
        }
        case 3: element->cells().moveYTo(y - (parent ? parent->quad().y.numberOr0() : 0.0f)); break;
        default: break;
    }
}

void VyInputRouting::endDrag() {
    VySceneTickState &state = m_stack.tickState();
    ZSceneElement *element = state.drag().pressed;
    if (!element || !element->parts().isDragging()) return;
    element->fireOnEndMove();
    // The drag is over: the button held on makes no new drag, its release no second end.
    element->parts().stopDragging();
    state.endDrag(element);
}

// Using held things (VyInputRouting): the taken element put back or dropped into the empty part of
// its scene, the first element that took the tick's click, and the use that nothing took (the held
// item flies back to its slot, the taken element is put back).

namespace {

// Puts the taken element back the element's own way (a hidden object through its scene) and
// forgets it.
void untakeElement(VySceneTickState &tick) {
    ZSceneElement *taken = tick.carried().takenElement;
    if (!taken) return;
    taken->untake();
    tick.setTakenElement(nullptr);
}

}  // namespace

void VyInputRouting::putBackTakenElement() {
    VySceneTickState &tick = m_stack.tickState();
    if (!tick.carried().takenElement) return;
    untakeElement(tick);
    m_pointer.resetCarryOffset();
}

ZSceneElement *VyInputRouting::pendingClickTarget() const {
    const VySceneTickState &s = m_stack.tickState();
    const VyPointerTargets &t = s.targets();
    ZSceneElement *dragged = pressedThisTick(m_stack.input()) ? s.drag().pressed : nullptr;
    for (ZSceneElement *element :
         {t.look.clicked, t.pick.clicked, t.useOn.clicked, t.goTo.clicked, t.slide.clicked, t.clickedElement, dragged})
        if (element) return element;
    return nullptr;
}

bool VyInputRouting::dropTakenElementOnClick(VyScene *scene) {
    VySceneTickState &s = m_stack.tickState();
    ZSceneElement *taken = s.carried().takenElement;
    if (!s.pointer().clicked || !taken) return false;
    const ZSceneElement *target = taken->extension() ? taken->extension()->carriedTarget() : nullptr;
    if (scene && (scene == taken->scene() || (target && scene == target->scene()))) {
        untakeElement(s);
        s.useClick();
    }
    return true;
}

void VyInputRouting::handleMissedUse() {
    VySceneTickState &s = m_stack.tickState();
    if (!s.targets().useAttempt) return;
    s.setUseAttempt(false);
    if (s.carried().takenElement && s.targets().useOn.clicked) {
        untakeElement(s);
        s.markUseHandled();
    }
    if (s.handlers().useHandled || pendingClickTarget()) return;
    const VyPoint at = pointerOf(m_stack.input());
    if (VyContentInventory *inventory = m_context.inventory(); inventory && inventory->barHolds(at.x, at.y)) return;

    if (VyInventoryItem *item = s.carried().heldItem) {
        VyContentInventory *inventory = m_context.inventory();
        if (inventory) inventory->flyBackToSlot(item);
        const char *name = inventory ? inventory->itemName(item) : nullptr;
        const VyPointerTargets &t = s.targets();
        const ZSceneElement *on = t.useTarget.clicked ? t.useTarget.clicked : t.underPointer;
        char key[1024];
        bool found = false;
        if (on && on->name()) {
            std::snprintf(key, sizeof key, "%s_miss_%s", name ? name : "", on->name());
            found = m_context.localizedText(key) != nullptr;
        }
        if (!found) std::snprintf(key, sizeof key, "%s_miss", name ? name : "");
        ZValue text;
        text.setText(ZStringTable::instance().intern(key));
        m_context.callScript(m_context.invalidUseFunction(), &text);
    } else {
        m_context.callScript(m_context.invalidUseFunction(), nullptr);
    }
    s.setHeldItem(nullptr);
    untakeElement(s);
}
