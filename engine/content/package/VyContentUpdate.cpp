// The content's fixed-tick update: the tick sequence with the input routing's steps, the script
// passes and the scene updates, and the HUD step.

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/media/VyVideo.h"
#include "engine/script/VySceneScript.h"

void VyContent::callScript(VyScriptFunction *function, const ZValue *argument) {
    VyContentScripts::call(function, argument);
}

// ---- frame and tick ---------------------------------------------------------------------------

void VyContent::update() {
    const int n = m_stack.ticksThisFrame();
    bool swapNext = false;
    bool switchNext = false;
    for (int i = 0; i < n && !swapNext && !switchNext; i++) {
        tick();
        // A content built for the switch is waited for here, so the swap comes at the same frame
        // however long its build took (not while it loads a profile's save: the ticks go on).
        swapNext = m_engine && transitionState() == kTransitionSwitching && m_engine->packages().contentReadyToSwap();
        switchNext = m_stack.transition().switchesNextTick();
    }
    // The next frame loads the scene switched to (a content swapped in opens its first): it
    // starts as soon as this one is shown instead of waiting for its turn, which would only keep
    // this frame, drawn with the old scene faded out, longer on the screen. The frame's ticks stop
    // before the switch's, which comes first in that frame; the switch restarts the frame timing
    // in any case.
    // The frame before a swap shows the veil as well: the content swapped in loads the pictures
    // and sounds of the scene it opens first there.
    if (switchNext) m_stack.transition().loadSwitchResourcesAhead();
    if (VyContent *next = swapNext ? of(m_engine->packages().loadedContent()) : nullptr)
        next->m_stack.transition().loadSwitchResourcesAhead();
    VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
    if (host && (swapNext || switchNext)) host->resetFrameTiming();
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
        for (ZSceneElement *element : scene.parts().rootGroup.elements)
            if (ZSceneElementHoverSound *hover = element ? element->parts().hoverSound() : nullptr) hover->release();
    });
    // The tick's input, handed over by the engine's producer; without an engine the pointer is at
    // the screen's origin and nothing is pressed.
    setTickInput(m_engine ? m_engine->input().takeTick(layout())
                          : VyInputProducer().takeTickAt(layout().offsetX, layout().offsetY));
    m_input.processInput();
    m_stack.runScriptPasses();
    m_input.handleMissedUse();
    updateHud();
    m_stack.updateScenes();
    if (m_inventory) {
        m_inventory->updateInventoryBar();
        m_inventory->updatePointerLights();
    }
    // Late in the tick every element of those scenes moves its hover-sound level one step and
    // plays its hover sound when it owns it.
    m_stack.forEachHoverPassScene([this](VyScene &scene) {
        for (ZSceneElement *element : scene.parts().rootGroup.elements)
            if (ZSceneElementHoverSound *hover = element ? element->parts().hoverSound() : nullptr)
                hover->update(element, m_engine);
    });
    m_music.update();
    m_input.raiseWheelSignals();
    if (m_engine)
        if (VyMedia *media = m_engine->module<VyMedia>()) media->releaseFinishedSounds(*m_engine);
    // What the queued work queues in turn waits for the end of the next tick, so that work that
    // keeps queueing itself (an init block replaying its own scene) cannot hang the game.
    std::vector<std::function<void()>> work;
    work.swap(m_afterTick);
    for (auto &piece : work) piece();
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
