// The content package: construction, destruction, what its components see of it, the main scene,
// the load sequence and lookups.

#include "engine/content/package/VyContent.h"

#include "engine/content/package/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/media/VyMedia.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/script/VySceneScript.h"
#include "framework/text/KTextFace.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

ZContentType::ZContentType(const char *contentName) {
    std::strncpy(name, contentName, kMaxName);
    if (std::strncmp(contentName, "main", kMaxName) == 0) kind = 10;
    else if (std::strncmp(contentName, "se", kMaxName) == 0) kind = 20;
    else if (std::strncmp(contentName, "ce", kMaxName) == 0) kind = 30;
}

VyContent::VyContent(VyEngine *engine, VyScriptRuntime &runtime, const char *folder, const char *name)
    : VySceneScriptContent(runtime), m_engine(engine) {
    ZStringTable &strings = ZStringTable::instance();
    m_name = name ? strings.intern(name) : nullptr;
    m_folder = strings.intern(folder ? folder : "");
    if (m_name) m_type = std::make_unique<ZContentType>(m_name);
    m_saves = std::make_unique<VyContentSaves>(m_engine, m_name, m_type && m_type->kind == 10, *this, m_music,
                                               m_savesContext);
}

VyContent::~VyContent() {
    m_inventory.reset();
    if (VyScene *main = mainScene()) {
        if (main->isSystem) main->pauseVideos();
        else main->unloadResources();
    }
    m_music.stop(m_engine);
    m_overclick.stopEmitter();
    unloadSystemScenes();
    m_popups.clear();
    setScenesInPlay(nullptr, nullptr);
    // Scenes go in reverse creation order, the root scene (whose context the others refer to) last.
    while (!m_scenes.empty()) m_scenes.pop_back();
}

// ---- lookups ----------------------------------------------------------------------------------

VyScene *VyContent::findScene(const char *name) {
    if (!name) return nullptr;
    const char *interned = ZStringTable::instance().find(name);
    if (!interned) return nullptr;
    for (const auto &scene : m_scenes)
        if (scene->fullName == interned) return scene.get();
    return nullptr;
}

const VyScreenLayout &VyContent::layout() const {
    return m_engine ? m_engine->layout() : VySceneScriptContent::layout();
}

const char *VyContent::stateFolder() {
    const char *folder = m_engine && m_engine->host ? m_engine->host->stateFolder() : nullptr;
    return folder ? folder : "";
}

const VyConfiguration *VyContent::gameConfiguration() { return m_engine ? m_engine->gameConfig : nullptr; }

VyContent *VyContent::of(VySceneScript &script) { return dynamic_cast<VyContent *>(&script.content()); }

VyContent *VyContent::of(VyEngineContent *content) { return dynamic_cast<VyContent *>(content); }

VyInventoryItem *VyContent::findInventoryItem(VyScene *, const char *name) {
    return m_inventory ? m_inventory->findItem(name) : nullptr;
}

const char *VyContent::itemName(VyInventoryItem *item) {
    return m_inventory && item ? m_inventory->itemName(item) : nullptr;
}

ZValue *VyContent::itemMember(VyInventoryItem *item, const char *name) {
    return m_inventory && item ? m_inventory->itemMember(item, name) : nullptr;
}

void VyContent::setItemHasParts(VyInventoryItem *item) {
    if (m_inventory && item) m_inventory->setItemHasParts(item);
}

ZValue *VyContent::itemProperty(VyInventoryItem *item, const char *name, bool create) {
    return m_inventory && item ? m_inventory->itemProperty(item, name, create) : nullptr;
}

int VyContent::configInt(const char *key, int fallback) const {
    return m_engine ? m_engine->configInt(key, fallback) : fallback;
}

float VyContent::configFloat(const char *key, float fallback) const {
    return m_engine ? m_engine->configFloat(key, fallback) : fallback;
}

// ---- what the components see ----------------------------------------------------------------

int VyContent::PopupContext::configInt(const char *key, int fallback) const {
    return m_content.configInt(key, fallback);
}

float VyContent::PopupContext::configFloat(const char *key, float fallback) const {
    return m_content.configFloat(key, fallback);
}

VyScene *VyContent::PopupContext::mainScene() const { return m_content.mainScene(); }

bool VyContent::PopupContext::isLeavingMainScene() const {
    return m_content.m_transition.state() == kTransitionFadingOut;
}

bool VyContent::PopupContext::isPortrait() const {
    const VyEngine *engine = m_content.m_engine;
    return engine && engine->host && engine->host->gameDescription().portraitMode;
}

void VyContent::PopupContext::reportBusy() { m_content.reportBusy(); }

bool VyContent::PointerContext::isPaused() const {
    const ZValue *paused = m_content.m_pausedCell;
    return paused && paused->isNumber() && paused->number >= 1.0f;
}

bool VyContent::PointerContext::isWaiting() const {
    return m_content.waiting() && m_content.m_transition.state() == kTransitionIdle;
}

VyPoint VyContent::InventoryContext::pointerPosition() const { return m_content.m_pointer.position(); }

bool VyContent::InventoryContext::isWaiting() const { return m_content.waiting(); }

void VyContent::PointerContext::itemHovered() {
    if (m_content.m_root) m_content.callScript(m_content.m_root->script().function("on_hover_inventory_item"), nullptr);
}

const char *VyContent::localizedText(const char *key) const {
    VyLocale *locale = m_engine ? m_engine->module<VyLocale>() : nullptr;
    return locale && key ? locale->getLocalizedText(key, KTextFace::kEncodingUtf8) : nullptr;
}

void VyContent::TransitionContext::setMainScene(VyScene *scene) {
    m_content.setMainScene(scene);
    if (m_content.m_inventory) m_content.m_inventory->resetInventorySlide();
}

VyScene *VyContent::TransitionContext::transitionScene() const {
    const ZValue *cell = m_content.m_transitionSceneCell;
    return cell && cell->type == ZValueType::Scene ? static_cast<VyScene *>(cell->object) : nullptr;
}

VyScene *VyContent::TransitionContext::startupScene() {
    const VyConfiguration *config = m_content.gameConfiguration();
    char startup[64] = {};
    if (config) std::snprintf(startup, sizeof startup, "%s", config->getText("startup", ""));
    return m_content.findScene(startup);
}

void VyContent::TransitionContext::leaveMainScene() {
    VyScene *hud = m_content.layer(Layer::Hud);
    if (m_content.isHudShown() && hud) hud->leave();
    if (VyScene *main = m_content.mainScene()) main->leave();
    m_content.m_popups.closeAllAtOnce();
}

void VyContent::TransitionContext::stopMainSceneEffects() {
    m_content.stopEmitters();
    if (VyEngine *engine = m_content.m_engine)
        if (VyMedia *media = engine->module<VyMedia>()) media->stopAllSounds();
}

void VyContent::TransitionContext::enterMainScene() {
    VyContent &c = m_content;
    VyEngine *engine = c.m_engine;
    // Arriving at a location saves the game (a generated content keeps no save) and the profiles
    // (a game save writes the profile list with it).
    if (VyScene *main = c.mainScene(); main && main->isGameplay && c.activeScene()) {
        const bool generated = engine && c.m_name && engine->findGeneratedContent(c.m_name);
        if (generated || !c.m_saves->saveGame()) c.m_saves->saveProfileList();
    }
    VyScene *hud = c.layer(Layer::Hud);
    if (c.isHudShown() && hud) hud->enter();
    if (VyScene *main = c.mainScene()) main->enter();
}

void VyContent::TransitionContext::restartTicks() {
    m_content.m_forcedTicks = 1;
    if (VyEngine *engine = m_content.m_engine)
        if (engine->host) engine->host->resetFrameTiming();
    m_content.m_accumulatedTime = 0.0;
}

void VyContent::TransitionContext::mainSceneEntered() {
    if (VyScene *main = m_content.mainScene()) main->entered();
    m_content.m_popups.openPendingZoom(m_content.mainScene());
}

// ---- main scene ---------------------------------------------------------------------------------

void VyContent::setMainScene(VyScene *scene) {
    setScenesInPlay(activeScene(), scene);
    if (m_mainSceneCell) {
        if (scene) m_mainSceneCell->setObject(scene, ZValueType::Scene);
        else m_mainSceneCell->clear();
    }
    if (m_rootSceneCell) {
        VyScene *top = scene && scene->parentScene ? scene->parentScene : scene;
        if (top) m_rootSceneCell->setObject(top, ZValueType::Scene);
        else m_rootSceneCell->clear();
    }
}

bool VyContent::isHudShown() const {
    VyScene *main = mainScene();
    return main && main->noHudCell && !(main->noHudCell->isNumber() && main->noHudCell->number != 0.0f);
}

void VyContent::gotoScene(const char *sceneName) {
    gotoScene(sceneName && sceneName[0] ? findScene(sceneName) : nullptr, nullptr);
}

// ---- what the saves ask of the content -------------------------------------------------------

VyScene *VyContent::SavesContext::sceneToSave() {
    const VySceneTransition &transition = m_content.m_transition;
    return transition.state() == kTransitionFadingOut && transition.target() ? transition.target()
                                                                             : m_content.mainScene();
}

VyScene *VyContent::SavesContext::zoomZoneToSave(ZSceneElement *&from) {
    from = nullptr;
    if (m_content.m_transition.target()) return nullptr;
    // The upper stack's zoom zone, when both have one, is the one a load opens.
    for (auto *stack : {&m_content.m_popups.upper(), &m_content.m_popups.lower()}) {
        for (const auto &record : *stack) {
            if (!record->scene || !record->scene->isZoomZone || record->state == ZMiniSceneInfo::kClosing) continue;
            from = record->element;
            return record->scene;
        }
    }
    return nullptr;
}

bool VyContent::SavesContext::isSceneSaved(VyScene *scene) {
    return scene == m_content.layer(Layer::Hud) || scene == m_content.m_root || scene->isPlus || scene->isGameplay ||
           (scene->isSystem && scene->variableIsOne("#serialize"));
}

void VyContent::SavesContext::settleBeforeSave(VyScene *deciding) {
    VyContent &c = m_content;
    // The carried element goes back, a drag ends, pending work runs now, a location being left
    // is left, and flights land.
    if (ZSceneElement *taken = c.sceneTick().carried.takenElement) taken->untake();
    c.endDrag();
    const bool cutscene = deciding && deciding->isCutscene;
    for (int round = 0; round < VyScene::kMaxPendingRounds; round++) {
        int done = 0;
        if (deciding && !cutscene) {
            done += deciding->completePendingActions();
            for (auto *stack : {&c.m_popups.lower(), &c.m_popups.upper()})
                for (const auto &record : *stack)
                    if (record->scene) done += record->scene->completePendingActions();
        }
        for (VyScene *layer : {c.layer(Layer::Hud), c.layer(Layer::OverHud)})
            if (layer) done += layer->completePendingActions();
        if (done == 0) break;
    }
    if (c.m_transition.state() == kTransitionFadingOut && deciding) {
        // The save names the scene being faded to: the one being left saves as it will be left.
        // Two rounds of script passes let the scripts answer its signals.
        deciding->leaving();
        deciding->leave();
        c.runScriptPasses();
        c.runScriptPasses();
    }
    if (VyContentSaveParts *parts = c.m_saves->parts()) parts->finishPickings();
    if (c.m_pausedCell) c.m_pausedCell->setNumber(0.0f);
}

// ---- load sequence ----------------------------------------------------------------------------

void VyContent::setLoadingPercentage(float percentage) {
    if (m_engine) m_engine->setLoadingPercentage(percentage);
}

void VyContent::addLoadingPercentage(float step) {
    if (m_engine) m_engine->setLoadingPercentage(m_engine->loadingPercentage() + step);
}

bool VyContent::load() {
    beginLoad();
    return finishLoad();
}

void VyContent::beginLoad() {
    setLoadingPercentage(0.0f);
    particles().prefill();

    loadScenes();
    // In the order of Layer.
    static constexpr const char *kLayerNames[] = {"images",  "hud",       "over_hud",        "system_messages",
                                                  "journal", "particles", "inventory_scene", "pointers"};
    static_assert(std::size(kLayerNames) == kLayerCount);
    for (int i = 0; i < kLayerCount; i++) m_layers[i] = findScene(kLayerNames[i]);
    if (VyScene *particles = layer(Layer::Particles)) particles->isSystem = true;

    // Items exist before the scenes build, so that element names and "^name" words find them.
    if (m_inventory) m_inventory->loadInventory();
    loadAllScenes();
    // The particles layer has its elements only once it is built.
    m_overclick.startEmitter();
    setupSystem();
    bindEngineFunctions();

    const float share = m_scenes.empty() ? 0.0f : 12.0f / static_cast<float>(m_scenes.size());
    for (const auto &scene : m_scenes) {
        VyContentScripts::link(scene->script());
        addLoadingPercentage(share);
    }
    for (const auto &scene : m_scenes) VyContentScripts::runInit(scene->script());
    if (m_inventory) m_inventory->initInventoryItems();
    m_saves->initProfileList();

    // The scene opened first has no fade-out before it to decode its pictures in: they are
    // decoded now (the init blocks have chosen how it loads), beside the system scenes' loads.
    m_transition.decodeFirstScene(systemScenesToPreload());
}

bool VyContent::finishLoad() {
    preloadSystemScenes();

    if (m_root) VyContentScripts::call(m_root->script().function("on_startup"));
    setLocalisationVariables();
    for (const auto &scene : m_scenes) scene->start();
    for (const auto &scene : m_scenes) scene->onContentLoaded();
    setLoadingPercentage(100.0f);
    readGameSettings();
    return true;
}

void VyContent::readGameSettings() {
    m_cameraBounce.enabled = configFloat("camera_bounce", 0.0f) == 1.0f;
    m_cameraBounce.xAmplitude = configFloat("camera_bounce_x_amplitude", 0.0f);
    m_cameraBounce.xDecay = configFloat("camera_bounce_x_decay", 1.0f);
    m_cameraBounce.xFrequency = configFloat("camera_bounce_x_frequency", 0.0f);
    m_cameraBounce.yAmplitude = configFloat("camera_bounce_y_amplitude", 0.0f);
    m_cameraBounce.yDecay = configFloat("camera_bounce_y_decay", 1.0f);
    m_cameraBounce.yFrequency = configFloat("camera_bounce_y_frequency", 0.0f);
    const float multiplier = configFloat("particle_multiplier", 1.0f);
    m_particleMultiplier = multiplier < 0.0f ? 0.0f : multiplier > 1.0f ? 1.0f : multiplier;
    particles().setMultiplier(m_particleMultiplier);
    // The framework input belongs to the main thread: a content built on the loader thread leaves
    // it to the engine, which applies the same two settings at every resume.
    if (m_engine && !m_engine->isLoading() && m_engine->onMainThread()) m_engine->applyInputSettings();
}

// System scenes without "#lock_on_open" = 1 are loaded once per content and stay loaded.
std::vector<VyScene *> VyContent::systemScenesToPreload() const {
    std::vector<VyScene *> preloaded;
    for (const auto &scene : m_scenes) {
        if (!scene->isSystem) continue;
        const ZValue *lock = scene->variable("#lock_on_open");
        if (lock && lock->isNumber() && lock->number == 1.0f) continue;
        preloaded.push_back(scene.get());
    }
    return preloaded;
}

void VyContent::preloadSystemScenes() {
    const std::vector<VyScene *> preloaded = systemScenesToPreload();
    for (VyScene *scene : preloaded) {
        if (m_engine) scene->loadResources();
        addLoadingPercentage(40.0f / static_cast<float>(preloaded.size()));
    }
    m_systemScenesLoaded = true;
}

void VyContent::unloadSystemScenes() {
    if (!m_systemScenesLoaded) return;
    for (const auto &scene : m_scenes) {
        if (!scene->isSystem) continue;
        const ZValue *lock = scene->variable("#lock_on_open");
        if (lock && lock->isNumber() && lock->number == 1.0f) continue;
        scene->unloadResources();
    }
    m_systemScenesLoaded = false;
}

void VyContent::cleanUp() {
    if (m_root) VyContentScripts::call(m_root->script().function("on_cleanup"));
}

void VyContent::signalContentLoaded() {
    if (activeScene()) VyContentScripts::raise(activeScene()->script().signal("content_loaded"));
}

// ---- the over-click's context, and the content's named particle emitters ----

bool VyContent::OverclickContext::isPaused() const {
    const ZValue *paused = m_content.m_pausedCell;
    return paused && paused->isNumber() && paused->number >= 1.0f;
}

void VyContent::OverclickContext::raiseMissedClick(VyScene &scene) {
    VyContentScripts::raise(scene.script().signal("dummy_click"));
}

void VyContent::OverclickContext::punish(VyScene &scene) { m_content.callScript(scene.punishmentFunction, nullptr); }

VyParticleSystemInstance *VyContent::OverclickContext::startPenaltyEmitter() {
    VyScene *particles = m_content.layer(Layer::Particles);
    ZSceneElement *element = particles ? particles->findElement("ho_punishment") : nullptr;
    return element ? m_content.startEmitter(element, nullptr, true, m_content.layer(Layer::Hud), 0.0f, 0.0f, false)
                   : nullptr;
}

void VyContent::OverclickContext::releaseEmitter(VyParticleSystemInstance &emitter) {
    m_content.particles().giveBackInstance(&emitter);
}

void VyContent::OverclickContext::unbindTexture() {
    if (m_content.m_engine) m_content.m_engine->unbindTexture();
}

VyParticleSystemInstance *VyContent::startNamedParticles(const char *name, ZSceneElement *anchor, bool looping,
                                                         VyScene *scene, float x, float y, bool keepRunning) {
    VyScene *particles = layer(Layer::Particles);
    ZSceneElement *element = particles && name ? particles->findElement(name) : nullptr;
    return element ? startEmitter(element, anchor, looping, scene, x, y, keepRunning) : nullptr;
}
