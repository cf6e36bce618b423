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
    int n = m_forcedTicks;
    if (n != 0) m_forcedTicks = 0;
    else n = m_engine && m_engine->host ? m_engine->host->frameTickCount() : 1;
    m_accumulatedTime += m_engine && m_engine->host ? m_engine->host->frameMilliseconds() : 10.0;
    for (int i = 0; i < n; i++) {
        tick();
        // A content built for the switch is waited for here, so the swap comes at the same frame
        // however long its build took (not while it loads a profile's save: the ticks go on).
        if (m_engine && m_transition.state() == kTransitionSwitching && m_engine->contentReadyToSwap()) break;
    }
}

void VyContent::updateOnce() { tick(); }

void VyContent::tick() {
    m_tickCounter++;
    // What the scenes read as the time: time-animated pictures, effects, the particles `render`
    // draws, the classic match-3 clock.
    sceneTick().contentTick = m_tickCounter;
    VyVideo::updateClips(m_engine);
    if (!m_blocked) m_transition.update();
    m_popups.update();
    chooseActiveScene();
    resetHoverSounds();
    processInput();
    runScriptPasses();
    handleMissedUse();
    updateHud();
    updateScenes();
    if (m_inventory) {
        m_inventory->updateInventoryBar();
        m_inventory->updatePointerLights();
    }
    updateHoverSounds();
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

void VyContent::runScriptPasses() {
    forEachScriptContext(&VyContentScripts::tickTimedClosures);
    forEachScriptContext(&VyContentScripts::tickSignals);
    forEachScriptContext(&VyContentScripts::tickWaitingClosures);
    forEachScriptContext(&VyContentScripts::tickCommands);
    forEachScriptContext(&VyContentScripts::endTick);
}

// ---- active scene and busy model --------------------------------------------------------------

void VyContent::chooseActiveScene() {
    // Script timers still counting report through the script content's pending count (recounted
    // by every timed-closure pass).
    int32_t &tickBusy = sceneTick().busy;
    m_busyCounter += takePendingCount() + tickBusy;
    tickBusy = 0;
    setWaiting(m_busyCounter > 0);
    const int completed = takeCompletedTasks();
    m_blocked = m_busyCounter > m_busyBaseline || completed > 0;
    m_busyCounter = m_busyBaseline = 0;
    if (m_transition.state() != kTransitionIdle) m_busyCounter = m_busyBaseline = 1;
    m_busyCounter += m_popups.movingCount();

    const ZMiniSceneInfo *top = m_popups.top();
    VyScene *active = top ? top->scene : mainScene();
    setActiveScene(active);

    if (active != m_previousActive) {
        if (m_previousActive && !(active && isExactly(active->nonBlockingCell, 1.0f))) m_previousActive->pauseVideos();
        if (active) active->resumeVideos();
        m_previousActive = active;
    }
    if (m_activeSceneCell) {
        if (active) m_activeSceneCell->setObject(active, ZValueType::Scene);
        else m_activeSceneCell->clear();
    }
    if (m_root) {
        VySceneScript &root = m_root->script();
        VyContentScripts::raise(root.signal(waiting() ? "waiting" : "idle"));
        VyContentScripts::raise(root.signal("always"));
    }
}

void VyContent::forEachScriptContext(void (*pass)(VySceneScript &)) {
    auto run = [pass](VyScene *scene) {
        if (scene) pass(scene->script());
    };
    run(m_root);
    VyScene *main = mainScene();
    VyScene *active = activeScene();
    if (main && main != active && active && active->nonBlockingCell && active->nonBlockingCell->isNumber() &&
        active->nonBlockingCell->number > 0.0f)
        run(main);
    run(activeScene());
    if (isHudShown()) run(layer(Layer::Hud));
    run(layer(Layer::Inventory));
    run(layer(Layer::OverHud));
    run(layer(Layer::SystemMessages));
    run(layer(Layer::Pointers));
}

void VyContent::updateScenes() {
    auto run = [](VyScene *scene) {
        if (scene) scene->update();
    };
    run(m_root);
    if (isExactly(m_pausedCell, 1.0f)) {
        if (const ZMiniSceneInfo *top = m_popups.top()) run(top->scene);
    } else {
        if (mainScene() && !m_popups.isBlockingPopupOpen()) run(mainScene());
        for (const auto &record : m_popups.lower()) run(record->scene);
        if (isHudShown()) run(layer(Layer::Hud));
        for (const auto &record : m_popups.upper()) run(record->scene);
    }
    run(layer(Layer::OverHud));
    run(layer(Layer::SystemMessages));
    run(layer(Layer::Pointers));
    if (m_transition.visibility() < 1.0f && m_transitionSceneCell && m_transitionSceneCell->type == ZValueType::Scene)
        run(static_cast<VyScene *>(m_transitionSceneCell->object));
}

template <class F>
void VyContent::forEachHoverPassScene(F &&visit) {
    auto run = [&visit](VyScene *scene) {
        if (scene) visit(*scene);
    };
    run(m_root);
    run(mainScene());
    for (const auto &record : m_popups.lower()) run(record->scene);
    if (isHudShown()) run(layer(Layer::Hud));
    run(layer(Layer::Inventory));
    for (const auto &record : m_popups.upper()) run(record->scene);
    run(layer(Layer::OverHud));
    run(layer(Layer::SystemMessages));
    run(layer(Layer::Pointers));
}

void VyContent::resetHoverSounds() {
    forEachHoverPassScene([](VyScene &scene) {
        for (ZSceneElement *element : scene.rootGroup.elements)
            if (element) element->resetHoverSound();
    });
}

void VyContent::updateHoverSounds() {
    forEachHoverPassScene([this](VyScene &scene) {
        for (ZSceneElement *element : scene.rootGroup.elements)
            if (element) element->updateHoverSound(m_engine);
    });
}

// ---- input ------------------------------------------------------------------------------------

bool VyContent::isInVisibleArea(float x, float y) const {
    return layout().offsetX <= x && x < layout().offsetX + layout().visibleWidth && layout().offsetY <= y &&
           y < layout().offsetY + layout().visibleHeight;
}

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
            if (!taken && isHudShown() && active->isInventoryAllowed()) taken = handleHudInput();
            if (!taken && layer < VyPopupStack::kUpperLayer) active->handleInput();
        }
    } else if (pointer.clicked && active) {
        VyScriptFunction *dummy = active->script().dummyClickFunction;
        if (!VyContentScripts::isDeclared(dummy) && m_root) dummy = m_root->script().dummyClickFunction;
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
    if (VyScene *overHud = layer(Layer::OverHud)) taken = overHud->handleInput();
    if (VyScene *hud = layer(Layer::Hud); !taken && hud) taken = hud->handleInput();
    if (m_inventory && m_inventory->handleBarInput()) taken = true;
    return taken;
}

void VyContent::updateHud() {
    m_pointer.tick();
    if (isExactly(m_pausedCell, 1.0f)) return;
    if (m_inventory && isHudShown()) m_inventory->updateHud();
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
    if (!VyContentScripts::isDeclared(escape) && m_root) escape = m_root->script().escapeFunction;
    if (VyContentScripts::isDeclared(escape)) callScript(escape, nullptr);
}

void VyContent::raiseGenericClick() {
    const VySceneTickState &tick = sceneTick();
    if (!tick.pointer.clicked || !m_root) return;
    ZSceneElement *taken = tick.carried.takenElement;
    ZSceneElement *element = taken ? taken : m_underPointerLast;
    ZValue argument;
    if (element) {
        if (VyScene *scene = element->ownerScene) {
            ZValue index;
            index.setNumber(static_cast<float>(element->pointerIndex));
            callScript(scene->script().function("callback_send_pointer_index"), &index);
        }
        argument.setObject(element, ZValueType::Element);
    } else {
        argument.setNumber(-1.0f);
    }
    callScript(m_root->script().function("on_generic_click"), &argument);
}

void VyContent::raiseWheelSignals() {
    if (!activeScene()) return;
    const int16_t wheel = input().wheel;
    if (wheel > 0) VyContentScripts::raise(activeScene()->script().signal("mouse_wheel_up"));
    else if (wheel < 0) VyContentScripts::raise(activeScene()->script().signal("mouse_wheel_down"));
}

bool VyContent::routeTextInputEvent(KEvent *event) {
    ZSceneElement *focused = event && activeScene() ? activeScene()->findFocusedTextInput() : nullptr;
    if (!focused) return false;
    return focused->textInput()->handleEvent(*event);
}
