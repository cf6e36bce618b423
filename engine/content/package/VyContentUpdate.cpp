// The content's fixed-tick update: the tick sequence, the active scene and the busy model, the
// script passes, the scene updates and the input routing.

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/media/VyVideo.h"
#include "engine/script/VySceneScript.h"

#include <cmath>

void VyContent::callScript(VyScriptFunction *function, const ZValue *argument) {
    VyContentScripts::call(function, argument);
}

// ---- frame and tick ---------------------------------------------------------------------------

void VyContent::update() {
    const int n = m_stack.ticksThisFrame();
    for (int i = 0; i < n; i++) {
        tick();
        // A content built for the switch is waited for here, so the swap comes at the same frame
        // however long its build took (not while it loads a profile's save: the ticks go on).
        if (m_engine && transitionState() == kTransitionSwitching && m_engine->packages().contentReadyToSwap()) break;
    }
}

void VyContent::updateOnce() { tick(); }

void VyContent::tick() {
    m_stack.startTick();
    VyVideo::updateClips(m_engine);
    if (!m_stack.isBlocked()) m_stack.transition().update();
    m_stack.popups().update();
    m_stack.chooseActiveScene();
    // Before the input every element of the hover-pass scenes has its hover-sound target cleared
    // (the scene's hover pass claims one again).
    m_stack.forEachHoverPassScene([](VyScene &scene) {
        for (ZSceneElement *element : scene.rootGroup.elements)
            if (element) element->resetHoverSound();
    });
    processInput();
    m_stack.runScriptPasses();
    handleMissedUse();
    updateHud();
    m_stack.updateScenes();
    if (m_inventory) {
        m_inventory->updateInventoryBar();
        m_inventory->updatePointerLights();
    }
    // Late in the tick every element of those scenes moves its hover-sound level one step and
    // plays its hover sound when it owns it.
    m_stack.forEachHoverPassScene([this](VyScene &scene) {
        for (ZSceneElement *element : scene.rootGroup.elements)
            if (element) element->updateHoverSound(m_engine);
    });
    m_music.update();
    raiseWheelSignals();
    if (m_engine)
        if (VyMedia *media = m_engine->module<VyMedia>()) media->releaseFinishedSounds(*m_engine);
    // What the queued work queues in turn waits for the end of the next tick, so that work that
    // keeps queueing itself (an init block replaying its own scene) cannot hang the game.
    std::vector<std::function<void()>> work;
    work.swap(m_afterTick);
    for (auto &piece : work) piece();
}

// ---- input ------------------------------------------------------------------------------------

void VyContent::processInput() {
    VySceneTickState &state = sceneTick();
    m_underPointerLast = state.targets.underPointer;
    state.clearTargets();
    VyTickPointer &pointer = state.pointer;
    pointer.clicked = false;
    pointer.pressedThisTick = false;

    // The tick's input, handed over by the engine's producer; without an engine the pointer is at
    // the screen's origin and nothing is pressed. The scenes and the content's parts read it
    // through input() from here on.
    setTickInput(m_engine ? m_engine->input().takeTick(layout())
                          : VyInputProducer().takeTickAt(layout().offsetX, layout().offsetY));
    m_pointer.moveTo(input().pointerX, input().pointerY);
    pointer.position = m_pointer.position();
    if (m_inventory) m_inventory->updateInventorySlide();
    // The focused box of the active scene takes the tick's characters, keys and presses in their
    // order, before a click takes its focus away.
    if (ZSceneElement *focused = activeScene() ? activeScene()->findFocusedTextInput() : nullptr)
        for (const VyInputSnapshot::Stroke &stroke : input().strokes) focused->textInput()->take(stroke);

    if (input().buttonPressed[0]) {
        pointer.clicked = true;
        pointer.pressedThisTick = true;
        // Any click takes the keyboard focus away from every box (show and set_input_text may
        // have focused several); a click on a box gives it back in the update.
        if (activeScene())
            while (ZSceneElement *focused = activeScene()->findFocusedTextInput())
                focused->textInput()->focused = false;
    }
    raiseGenericClick();
    updateDrag();
    handleEscape();

    VyScene *active = activeScene();
    if (!waiting()) {
        if (active) {
            const int layer = active->layerCell && active->layerCell->isNumber()
                                  ? static_cast<int>(std::lround(active->layerCell->number))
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
        if (VyContentScripts::isDeclared(dummy)) callScript(dummy, nullptr);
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

void VyContent::leaveHoveredElement() {
    if (ZSceneElement *under = sceneTick().targets.underPointer) m_leftForPopup = under;
}

bool VyContent::handleHudInput() {
    if (isExactly(activeScene() ? activeScene()->variable("#no_hud_input") : nullptr, 1.0f) ||
        isExactly(mainScene() ? mainScene()->variable("#no_hud_input") : nullptr, 1.0f))
        return false;
    bool taken = false;
    if (VyScene *overHud = m_stack.layer(Layer::OverHud)) taken = overHud->handleInput();
    if (VyScene *hud = m_stack.layer(Layer::Hud); !taken && hud) taken = hud->handleInput();
    if (m_inventory && m_inventory->handleBarInput()) taken = true;
    return taken;
}

void VyContent::updateHud() {
    m_pointer.tick();
    if (m_stack.isPausedAtOne()) return;
    if (m_inventory && m_stack.isHudShown()) m_inventory->updateHud();
    // The free-running emitters (the multiplier may have changed at a resume).
    particles().setMultiplier(m_particleMultiplier);
    m_overclick.updateEmitter();
    updateEmitters();
}

void VyContent::handleEscape() {
    if (waiting() || !input().keyPressed[VyInputSnapshot::kKeyEscape]) return;
    putBackTakenElement();
    sceneTick().carried.heldItem = nullptr;
    VyScene *active = activeScene();
    VyScriptFunction *escape = active ? active->script().escapeFunction : nullptr;
    if (!VyContentScripts::isDeclared(escape) && m_stack.root()) escape = m_stack.root()->script().escapeFunction;
    if (VyContentScripts::isDeclared(escape)) callScript(escape, nullptr);
}

void VyContent::raiseGenericClick() {
    const VySceneTickState &tick = sceneTick();
    VyScene *root = m_stack.root();
    if (!tick.pointer.clicked || !root) return;
    ZSceneElement *taken = tick.carried.takenElement;
    ZSceneElement *element = taken ? taken : m_underPointerLast;
    ZValue argument;
    if (element) {
        if (VyScene *scene = element->scene()) {
            ZValue index;
            index.setNumber(static_cast<float>(element->interaction.pointerIndex));
            callScript(scene->script().function("callback_send_pointer_index"), &index);
        }
        argument.setObject(element, ZValueType::Element);
    } else {
        argument.setNumber(-1.0f);
    }
    callScript(root->script().function("on_generic_click"), &argument);
}

void VyContent::raiseWheelSignals() {
    if (!activeScene()) return;
    const int16_t wheel = input().wheel;
    if (wheel > 0) VyContentScripts::raise(activeScene()->script().signal("mouse_wheel_up"));
    else if (wheel < 0) VyContentScripts::raise(activeScene()->script().signal("mouse_wheel_down"));
}
