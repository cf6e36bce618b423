// The input routing (VyInputRouting): the tick's input step, Escape, the generic click, the HUD's
// turn and the wheel's signals.

#include "engine/content/components/VyContentInput.h"
#include "engine/content/components/VyContentOverclick.h"
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/package/VyContentInventory.h"
#include "engine/content/package/VyContentScripts.h"
#include "engine/content/package/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/scene/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyInputSnapshot.h"
#include "engine/script/VySceneScript.h"

#include <cmath>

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
    m_underPointerLast = state.targets.underPointer;
    state.clearTargets();
    VyTickPointer &pointer = state.pointer;
    pointer.clicked = false;
    pointer.pressedThisTick = false;

    // The scenes and the content's parts read the tick's input, and the pointer in it, through
    // input() from here on; the scripts read the pointer in their own cells.
    m_pointer.writePositionCells();
    VyContentInventory *inventory = m_context.inventory();
    if (inventory) inventory->updateInventorySlide();
    // The focused box of the active scene takes the tick's characters, keys and presses in their
    // order, before a click takes its focus away.
    if (ZSceneElement *focused = m_stack.activeScene() ? m_stack.activeScene()->findFocusedTextInput() : nullptr)
        for (const VyInputSnapshot::Stroke &stroke : input.strokes) focused->textInput()->take(stroke);

    if (input.buttonPressed[0]) {
        pointer.clicked = true;
        pointer.pressedThisTick = true;
        // Any click takes the keyboard focus away from every box (show and set_input_text may
        // have focused several); a click on a box gives it back in the update.
        if (m_stack.activeScene())
            while (ZSceneElement *focused = m_stack.activeScene()->findFocusedTextInput())
                focused->textInput()->focused = false;
    }
    raiseGenericClick();
    updateDrag();
    handleEscape();

    VyScene *active = m_stack.activeScene();
    if (!m_stack.isWaiting()) {
        if (active) {
            const int layer = active->cells.layer && active->cells.layer->isNumber()
                                  ? static_cast<int>(std::lround(active->cells.layer->number))
                                  : 0;
            // A popup drawn above the HUD takes the input first; what it leaves goes to the HUD,
            // and only then to a scene drawn below the HUD.
            bool taken = layer >= VyPopupStack::kUpperLayer && active->handleInput();
            if (!taken && m_stack.isHudShown() && active->isInventoryAllowed()) taken = handleHudInput();
            if (!taken && layer < VyPopupStack::kUpperLayer) active->handleInput();
        }
    } else if (pointer.clicked && active) {
        VyScriptFunction *dummy = active->script().dummyClickFunction;
        if (!VyContentScripts::isDeclared(dummy) && m_stack.root()) dummy = m_stack.root()->script().dummyClickFunction;
        if (VyContentScripts::isDeclared(dummy)) m_context.callScript(dummy, nullptr);
    }
    if (state.carried.takenElement) pointer.clicked = false;
    m_overclick.update();
    // The hover handlers see the element the pointer came onto and the one it left; an element
    // a popup opened over has been left already, so the pointer still on it enters it again.
    ZSceneElement *left = m_underPointerLast;
    if (m_leftForPopup) {
        pointer.mouseOut = m_leftForPopup;
        if (left == m_leftForPopup) left = nullptr;
        m_leftForPopup = nullptr;
    }
    if (state.targets.underPointer != left) {
        pointer.hoverEntered = state.targets.underPointer;
        if (left) pointer.mouseOut = left;
    }
}

void VyInputRouting::leaveHoveredElement() {
    if (ZSceneElement *under = m_stack.tickState().targets.underPointer) m_leftForPopup = under;
}

bool VyInputRouting::handleHudInput() {
    if (refusesHudInput(m_stack.activeScene()) || refusesHudInput(m_stack.mainScene())) return false;
    bool taken = false;
    if (VyScene *overHud = m_stack.layer(VySceneStack::Layer::OverHud)) taken = overHud->handleInput();
    if (VyScene *hud = m_stack.layer(VySceneStack::Layer::Hud); !taken && hud) taken = hud->handleInput();
    if (VyContentInventory *inventory = m_context.inventory(); inventory && inventory->handleBarInput()) taken = true;
    return taken;
}

void VyInputRouting::handleEscape() {
    if (m_stack.isWaiting() || !m_stack.input().keyPressed[VyInputSnapshot::kKeyEscape]) return;
    putBackTakenElement();
    m_stack.tickState().carried.heldItem = nullptr;
    VyScene *active = m_stack.activeScene();
    VyScriptFunction *escape = active ? active->script().escapeFunction : nullptr;
    if (!VyContentScripts::isDeclared(escape) && m_stack.root()) escape = m_stack.root()->script().escapeFunction;
    if (VyContentScripts::isDeclared(escape)) m_context.callScript(escape, nullptr);
}

void VyInputRouting::raiseGenericClick() {
    const VySceneTickState &tick = m_stack.tickState();
    VyScene *root = m_stack.root();
    if (!tick.pointer.clicked || !root) return;
    ZSceneElement *taken = tick.carried.takenElement;
    ZSceneElement *element = taken ? taken : m_underPointerLast;
    ZValue argument;
    if (element) {
        if (VyScene *scene = element->scene()) {
            ZValue index;
            index.setNumber(static_cast<float>(element->interaction.pointerIndex));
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
