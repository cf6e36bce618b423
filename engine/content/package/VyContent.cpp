// The content package: construction, destruction, what its components see of it, the main scene,
// the load sequence, the fixed-tick update, the pause and the resume, and lookups.

#include "engine/content/package/VyContent.h"

#include "engine/content/package/VySceneList.h"
#include "engine/content/components/VyContentSaveParts.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneReplay.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/media/VyVideo.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyUploadQueue.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/script/VySceneScript.h"
#include "framework/text/KTextFace.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

VyContent::VyContent(VyEngine *engine, VyScriptRuntime &runtime, const char *folder, const char *name)
    : VySceneScriptContent(runtime), m_engine(engine), m_stack(*this, engine, m_parts) {
    ZStringTable &strings = ZStringTable::instance();
    m_name = name ? strings.intern(name) : nullptr;
    m_folder = strings.intern(folder ? folder : "");
    if (m_name) m_type = std::make_unique<ZContentType>(m_name);
    m_saves = std::make_unique<VyContentSaves>(m_engine, m_name, m_type && m_type->kind == 10, *this, m_stack, m_music,
                                               m_parts);
}

VyContent::~VyContent() {
    m_inventory.reset();
    if (VyScene *main = mainScene()) {
        if (main->identity().isSystem) main->pauseVideos();
        else main->unloadResources();
    }
    m_music.stop(m_engine);
    m_overclick.stopEmitter();
    m_stack.unloadSystemScenes();
    m_stack.clear();
}

// ---- lookups ----------------------------------------------------------------------------------

const VyScreenLayout &VyContent::layout() const {
    return m_engine ? m_engine->layout() : VySceneScriptContent::layout();
}

const char *VyContent::stateFolder() {
    const char *folder = m_engine && m_engine->host() ? m_engine->host()->stateFolder() : nullptr;
    return folder ? folder : "";
}

const VyConfiguration *VyContent::gameConfiguration() { return m_engine ? m_engine->config().gameConfig : nullptr; }

VyContent *VyContent::of(VySceneScript &script) { return dynamic_cast<VyContent *>(&script.content()); }

VyContent *VyContent::of(VyEngineContent *content) { return dynamic_cast<VyContent *>(content); }

// ---- what the parts ask of the content ------------------------------------------------------

void VyContent::PartsContext::itemHovered() {
    if (VyScene *root = m_content.m_stack.root())
        m_content.callScript(root->script().function("on_hover_inventory_item"), nullptr);
}

void VyContent::PartsContext::resetDrawView() { m_content.m_frame.drawState().setWorldView(VySceneDrawState::View{}); }

void VyContent::PartsContext::drawPointer() {
    m_content.m_overclick.drawEmitter();
    m_content.m_pointer.draw();
}

void VyContent::PartsContext::drawItemTooltip() {
    VyContentInventory *inventory = m_content.m_inventory.get();
    m_content.m_pointer.drawItemTooltip(inventory ? inventory->itemTooltip().name : nullptr);
}

const char *VyContent::localizedText(const char *key) const {
    VyLocale *locale = m_engine ? m_engine->module<VyLocale>() : nullptr;
    return locale && key ? locale->getLocalizedText(key, KTextFace::kEncodingUtf8) : nullptr;
}

void VyContent::PartsContext::mainSceneChanged() {
    if (m_content.m_inventory) m_content.m_inventory->resetInventorySlide();
}

void VyContent::PartsContext::hideItemTooltip() {
    if (m_content.m_inventory) m_content.m_inventory->itemTooltip().duration = 0;
}

void VyContent::PartsContext::stopAllEffects() {
    if (VyContentSaveParts *parts = m_content.m_saves->parts()) parts->finishPickings();
    m_content.stopEmitters();
    if (VyEngine *engine = m_content.m_engine)
        if (VyMedia *media = engine->module<VyMedia>()) media->stopAllSounds();
}

void VyContent::PartsContext::arrive() {
    VyContent &c = m_content;
    VyEngine *engine = c.m_engine;
    // Arriving at a location saves the game (a generated content keeps no save) and the profiles
    // (a game save writes the profile list with it).
    if (VyScene *main = c.mainScene(); main && main->identity().isGameplay && c.activeScene()) {
        const bool generated = engine && c.m_name && engine->packages().findGeneratedContent(c.m_name);
        if (generated || !c.m_saves->saveGame()) c.m_saves->saveProfileList();
    }
}

// ---- the hint search's way into the scripts ----

void VyContent::PartsContext::runHintPass(VyScene &scene, bool glitter) {
    VyScriptProbePass pass(m_content.probe(), glitter ? VyScriptProbePass::GlitterHint : VyScriptProbePass::Hint);
    scene.script().topBlock.tick(scene.script());
}

// ---- main scene -------------------------------------------------------------------------------

void VyContent::gotoScene(const char *sceneName) {
    m_stack.transition().gotoScene(sceneName && sceneName[0] ? findScene(sceneName) : nullptr, nullptr);
}

// ---- what the saves ask of the content -------------------------------------------------------

void VyContent::PartsContext::settleBeforeSave(VyScene *deciding) {
    VyContent &c = m_content;
    // The carried element goes back, a drag ends, pending work runs now, a location being left
    // is left, and flights land.
    if (ZSceneElement *taken = c.sceneTick().carried().takenElement) taken->untake();
    c.m_input.endDrag();
    const bool cutscene = deciding && deciding->identity().isCutscene;
    for (int round = 0; round < kMaxScenePendingRounds; round++) {
        int done = 0;
        if (deciding && !cutscene) {
            done += deciding->completePendingActions();
            const VyPopupStack &popups = c.m_stack.popups();
            for (const VyPopupStack::Stack *stack : {&popups.lower(), &popups.upper()})
                for (const auto &record : *stack)
                    if (record->scene) done += record->scene->completePendingActions();
        }
        for (VyScene *layer : {c.m_stack.layer(Layer::Hud), c.m_stack.layer(Layer::OverHud)})
            if (layer) done += layer->completePendingActions();
        if (done == 0) break;
    }
    if (c.m_stack.transition().state() == VySceneTransition::kFadingOut && deciding) {
        // The save names the scene being faded to: the one being left saves as it will be left.
        // Two rounds of script passes let the scripts answer its signals.
        deciding->leaving();
        deciding->leave();
        c.m_stack.runScriptPasses();
        c.m_stack.runScriptPasses();
    }
    if (VyContentSaveParts *parts = c.m_saves->parts()) parts->finishPickings();
    c.m_stack.endPause();
}

// ---- load sequence ----------------------------------------------------------------------------

void VyContent::setLoadingPercentage(float percentage) {
    if (m_engine) m_engine->packages().setLoadingPercentage(percentage);
}

void VyContent::addLoadingPercentage(float step) {
    if (m_engine) m_engine->packages().setLoadingPercentage(m_engine->packages().loadingPercentage() + step);
}

bool VyContent::load() {
    setLoadingPercentage(0.0f);
    particles().prefill();

    VySceneList(*this).createScenes();
    m_stack.findLayers();

    // Items exist before the scenes build, so that element names and "^name" words find them.
    if (m_inventory) m_inventory->loadInventory();
    loadAllScenes();
    // The particles layer has its elements only once it is built.
    m_overclick.startEmitter();
    m_system.setUp();

    const auto &scenes = m_stack.scenes();
    const float share = scenes.empty() ? 0.0f : 12.0f / static_cast<float>(scenes.size());
    for (const auto &scene : scenes) {
        VyContentScripts::link(scene->script());
        addLoadingPercentage(share);
    }
    for (const auto &scene : scenes) VyContentScripts::runInit(scene->script());
    if (m_inventory) m_inventory->initInventoryItems();
    m_saves->initProfileList();

    // The scene opened first has no fade-out before it to decode its pictures in: they are
    // decoded now (the init blocks have chosen how it loads), beside the system scenes' loads.
    m_stack.transition().decodeFirstScene(m_stack.systemScenesToPreload());
    preloadSystemScenes();

    if (VyScene *root = m_stack.root()) VyContentScripts::call(root->script().function("on_startup"));
    m_system.setLocalisationVariables();
    for (const auto &scene : m_stack.scenes()) scene->start();
    // The per-profile variables refer to the slot on_startup and the scenes' start left current.
    bindProfileReferences();
    for (const auto &scene : m_stack.scenes()) scene->onContentLoaded();
    setLoadingPercentage(100.0f);
    readGameSettings();
    // Built on the loader thread while another content plays, it leaves its pictures to reach the
    // device a few a frame: the heap their copies there take is faulted in here, off those frames.
    if (m_engine && !m_engine->onMainThread())
        if (VyResources *resources = m_engine->module<VyResources>()) resources->uploads().faultInRoom();
    return true;
}

void VyContent::readGameSettings() {
    m_cameraBounce.enabled = m_stack.configFloat("camera_bounce", 0.0f) == 1.0f;
    m_cameraBounce.xAmplitude = m_stack.configFloat("camera_bounce_x_amplitude", 0.0f);
    m_cameraBounce.xDecay = m_stack.configFloat("camera_bounce_x_decay", 1.0f);
    m_cameraBounce.xFrequency = m_stack.configFloat("camera_bounce_x_frequency", 0.0f);
    m_cameraBounce.yAmplitude = m_stack.configFloat("camera_bounce_y_amplitude", 0.0f);
    m_cameraBounce.yDecay = m_stack.configFloat("camera_bounce_y_decay", 1.0f);
    m_cameraBounce.yFrequency = m_stack.configFloat("camera_bounce_y_frequency", 0.0f);
    const float multiplier = m_stack.configFloat("particle_multiplier", 1.0f);
    m_particleMultiplier = multiplier < 0.0f ? 0.0f : multiplier > 1.0f ? 1.0f : multiplier;
    particles().setMultiplier(m_particleMultiplier);
    // The framework input belongs to the main thread: a content built on the loader thread leaves
    // it to the engine, which applies the same two settings at every resume.
    if (m_engine && !m_engine->packages().isLoading() && m_engine->onMainThread()) m_engine->applyInputSettings();
}

void VyContent::preloadSystemScenes() {
    // System scenes without "#lock_on_open" = 1 are loaded once per content and stay loaded.
    const std::vector<VyScene *> preloaded = m_stack.systemScenesToPreload();
    for (VyScene *scene : preloaded) {
        if (m_engine) scene->loadResources();
        addLoadingPercentage(40.0f / static_cast<float>(preloaded.size()));
    }
    m_stack.setSystemScenesLoaded();
}

void VyContent::cleanUp() {
    if (VyScene *root = m_stack.root()) VyContentScripts::call(root->script().function("on_cleanup"));
}

void VyContent::raiseActiveSignal(const char *signalName) {
    if (activeScene() && signalName) VyContentScripts::raise(activeScene()->script().signal(signalName));
}

void VyContent::signalContentLoaded() {
    if (activeScene()) VyContentScripts::raise(activeScene()->script().signal("content_loaded"));
}

void VyContent::showLoadingPercentage(float percentage) {
    if (VyScene *active = activeScene())
        if (ZValue *cell = active->variable("#e_content_loading_percentage")) cell->setNumber(percentage);
}

// ---- what the over-click asks, and the content's named particle emitters ----

void VyContent::PartsContext::raiseMissedClick(VyScene &scene) {
    VyContentScripts::raise(scene.script().signal("dummy_click"));
}

void VyContent::PartsContext::punish(VyScene &scene) {
    m_content.callScript(scene.cells().punishmentFunction, nullptr);
}

VyParticleSystemInstance *VyContent::PartsContext::startPenaltyEmitter() {
    const VySceneStack &stack = m_content.m_stack;
    VyScene *particles = stack.layer(Layer::Particles);
    ZSceneElement *element = particles ? particles->findElement("ho_punishment") : nullptr;
    return element ? m_content.startEmitter(element, nullptr, true, stack.layer(Layer::Hud), 0.0f, 0.0f, false)
                   : nullptr;
}

void VyContent::PartsContext::releaseEmitter(VyParticleSystemInstance &emitter) {
    m_content.particles().giveBackInstance(&emitter);
}

void VyContent::PartsContext::unbindTexture() {
    if (m_content.m_engine) m_content.m_engine->unbindTexture();
}

VyParticleSystemInstance *VyContent::startNamedParticles(const char *name, ZSceneElement *anchor, bool looping,
                                                         VyScene *scene, float x, float y, bool keepRunning) {
    VyScene *particles = m_stack.layer(Layer::Particles);
    ZSceneElement *element = particles && name ? particles->findElement(name) : nullptr;
    return element ? startEmitter(element, anchor, looping, scene, x, y, keepRunning) : nullptr;
}

void VyContent::mendReplayed(const VySceneReplay &replay) {
    VyContentSystem::RootFunctions &functions = m_system.rootFunctions();
    for (VyScriptFunction **function :
         {&functions.invalidUse, &functions.genericDummyUse, &functions.genericRightClick})
        *function = replay.mend(*function);
    m_hints.mendReplayed(replay);
}

void VyContent::loadAllScenes() {
    const auto &scenes = m_stack.scenes();
    const float n = scenes.empty() ? 1.0f : static_cast<float>(scenes.size());
    for (const auto &scene : scenes) {
        scene->script().loadSceneScripts();
        addLoadingPercentage(16.0f / n);
        scene->build();
        addLoadingPercentage(32.0f / n);
    }
    for (const auto &scene : scenes) scene->init();
}

// ---- the fixed-tick update: the tick sequence with the input routing's steps, the script passes and
// the scene updates, and the HUD step ----
void VyContent::callScript(VyScriptFunction *function, const ZValue *argument) {
    VyContentScripts::call(function, argument);
}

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
        for (ZSceneElement *element : scene.elements())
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
        for (ZSceneElement *element : scene.elements())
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

// ---- the game window lost or regained the focus: the paused menu behind its veil, the taken
// element put back, "on_resume" ----
void VyContent::pause() {
    putBackTakenElement();
    m_frame.drawPausedMenu();
}

void VyContent::resume(float multiplier) {
    m_particleMultiplier = multiplier;
    if (VyScene *root = m_stack.root()) callScript(root->script().function("on_resume"), nullptr);
    m_resumeMark = 1;
    // The first update after the pause runs one tick, whatever time went by.
    m_stack.setForcedTicks(1);
}
