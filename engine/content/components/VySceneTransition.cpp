// The main scene's transition: fade-out (with the camera zooming toward the element the switch
// came from), the switch with its resources, the fade-in, and the transition scene's countdown.

#include "engine/content/components/VySceneTransition.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/components/VyContentMusic.h"
#include "engine/content/components/VyPopupStack.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyContentPackages.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyResources.h"
#include "engine/script/VySceneScript.h"
#include "engine/core/media/VySound.h"
#include "engine/core/resources/VyTexture.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KFrameTrace.h"

#include <algorithm>

// Carries the main scene from one scene to the next as a state machine that update() advances one
// step per call. gotoScene() records the target and starts the fade-out, or goes straight to the
// switching state when no main scene exists; the switch then swaps scenes and the fade-in ends in
// the idle state. All phases share one counter, tick total and visibility, where 1 is fully shown.
// The target's pictures can be decoded ahead and its resources acquired ahead, and those extra
// uses are held until the new scene has its own. A null target stands for the startup scene, which
// is looked up when needed.
VySceneTransition::VySceneTransition(VySceneStack &stack, Context &context) : m_stack(stack), m_context(context) {}

VySceneTransition::~VySceneTransition() { releaseResourcesLoadedAhead(); }

float VySceneTransition::configFloat(const char *key, float fallback) const {
    const VyEngine *engine = m_stack.engine();
    return engine ? engine->configFloat(key, fallback) : fallback;
}

// Tells a missing key from a configured value: on false, out keeps what the caller put in it.
bool VySceneTransition::configNumber(const char *key, float &out) const {
    const VyEngine *engine = m_stack.engine();
    if (!engine || !engine->hasConfigValue(key)) return false;
    out = engine->configFloat(key, 0.0f);
    return true;
}

// Repeating the current target is ignored, so the running fade does not start again. A different
// target drops what was loaded ahead for the previous one and aims the fade at the new scene.
void VySceneTransition::gotoScene(VyScene *scene, ZSceneElement *element) {
    if (m_target && m_target == scene) return;
    releaseResourcesLoadedAhead();
    m_target = scene;
    m_element = element;
    if (VyScene *mainScene = m_stack.mainScene()) {
        m_counter = 0;
        m_count = phaseTicks(mainScene->cells().closeTime);
        // A scene already partly faded continues from its present visibility instead of jumping
        // back to full. With 50 ticks and visibility 0.5 the counter starts at 25, and the next
        // step shows 1 - 26/50 = 0.48.
        if (m_visibility != 1.0f)
            m_counter = static_cast<int32_t>(static_cast<float>(m_count) - static_cast<float>(m_count) * m_visibility);
        mainScene->leaving();
        m_context.hideItemTooltip();
        // Interrupting a fade-in overrides the counter computed above: the next fade-out step
        // reaches the total and leaves the scene at once. This must be tested before the state is
        // overwritten.
        if (m_state == kFadingIn) m_counter = m_count - 1;
        m_state = kFadingOut;
    } else {
        m_state = kSwitching;
    }
    m_context.music().requestSceneMusic(scene);
    m_stack.reportBusy();
    decodeSceneAhead(scene);
}

// Appends to the caller's list, so several scenes can share one. A null result means the switch
// has nothing to load for this scene and leaves the list untouched; a non-null result can still
// come with an empty list. The conditions must match those under which switchMainScene calls
// loadResources.
VyResources *VySceneTransition::texturesToLoad(VyScene *scene, std::vector<VyTexture *> &textures) const {
    // The switch loads only a scene that is not loaded yet and does not load on its first opening.
    VyEngine *engine = m_stack.engine();
    if (!engine || !scene || scene->identity().isSystem || scene->lifecycle().resourcesLoaded() ||
        scene->lifecycle().loadsOnFirstOpen())
        return nullptr;
    VyResources *resources = engine->module<VyResources>();
    if (!resources) return nullptr;
    ZArray<const char *, 0> names;
    scene->namePicturesToLoad(names);
    resources->addTexturesOf(*engine, names, textures);
    return resources;
}

void VySceneTransition::decodeSceneAhead(VyScene *scene) {
    std::vector<VyTexture *> textures;
    VyResources *resources = texturesToLoad(scene, textures);
    // Nothing to decode leaves the earlier pictures and the remembered scene as they were.
    if (!resources) return;
    // The worker belongs to the main thread: a content being built on the loader thread decodes
    // on that thread and keeps the pictures for its switch. What was kept before is for another
    // scene, or decoded again now.
    if (m_stack.engine()->onMainThread()) {
        resources->decodeAhead().start(textures);
        m_firstPictures.clear();
    } else {
        m_firstPictures = VyDecodeAhead::decodeNow(textures);
    }
    m_decodedScene = scene;
}

void VySceneTransition::decodeFirstScene(const std::vector<VyScene *> &loadedNow) {
    VyScene *scene = m_target ? m_target : m_stack.startupScene();
    VyEngine *engine = m_stack.engine();
    VyResources *resources = engine ? engine->module<VyResources>() : nullptr;
    // On the loader thread the scenes loaded now decode there anyway: nothing to gain.
    if (!resources || !engine->onMainThread() || loadedNow.empty()) {
        decodeSceneAhead(scene);
        return;
    }
    // Their loads come first and take the pictures in the worker's order: the worker and the
    // main thread decode side by side.
    ZArray<const char *, 0> names;
    for (VyScene *loaded : loadedNow) loaded->namePicturesToLoad(names);
    std::vector<VyTexture *> textures;
    resources->addTexturesOf(*engine, names, textures);
    // Appended after the scenes loaded now, so the first scene's pictures come last in the
    // worker's order. The result can be ignored because the list is simply not extended when the
    // scene needs nothing.
    texturesToLoad(scene, textures);
    resources->decodeAhead().start(textures);
    m_firstPictures.clear();
    // Remembered so that setFirstScene, given the same scene, does not request the decoding a
    // second time.
    m_decodedScene = scene;
}

void VySceneTransition::setFirstScene(VyScene *scene) {
    // A null scene is stored as null, not replaced by the startup scene: switchMainScene plays the
    // transition scene only for an explicit target.
    m_target = scene;
    VyScene *first = scene ? scene : m_stack.startupScene();
    if (first != m_decodedScene) decodeSceneAhead(first);
}

void VySceneTransition::update() {
    switch (m_state) {
        case kContentChange: stepContentChange(); return;
        case kSwitching:
            // The content switched to is not ready: this one stays as it is, faded out.
            if (m_stack.engine() && m_stack.engine()->packages().switchOnHold()) return;
            switchMainScene();
            // Does nothing while the switch is still counting down, since the state is then
            // unchanged. Once the switch is done, the new scene gets its first fade-in step in
            // this same tick.
            stepFadeIn();
            break;
        case kFadingOut: stepFadeOut(); break;
        case kFadingIn: stepFadeIn(); break;
        default: break;
    }
    // Tested after the step, so the tick that ends the fade-out no longer moves the camera of the
    // scene just left.
    if (m_state == kFadingOut) zoomCameraDuringFadeOut();
}

void VySceneTransition::stepContentChange() {
    VyScene *transitionScene = m_stack.transitionScene();
    if (!transitionScene) return;
    // A negative countdown means not started. A time of 0.5 gives 50 steps, showing 50/50 first
    // and 1/50 last, after which the state becomes idle.
    if (m_contentChangeCountdown < 0) {
        const ZValue *time = transitionScene->variable("#transition_scene_time");
        m_contentChangeCountdown = static_cast<int32_t>(time ? time->numberOr0() * 100.0f : 0.0f);
        m_contentChangeTotal = m_contentChangeCountdown;
    }
    if (m_visibility > 0.0f) {
        // A transition time of 0 has no steps to divide into: that one step shows nothing.
        m_visibility = m_contentChangeTotal > 0
                           ? static_cast<float>(m_contentChangeCountdown) / static_cast<float>(m_contentChangeTotal)
                           : 0.0f;
        m_contentChangeCountdown--;
    }
    if (m_contentChangeCountdown <= 0) {
        m_contentChangeCountdown = -1;
        m_state = kIdle;
    }
}

void VySceneTransition::stepFadeOut() {
    const bool crossFade = crossFades();
    // Checked before the counter goes up, so the target's function is called once at the start,
    // even for a fade of one tick. A fade that resumes with a counter above 0 skips it.
    if (m_counter == 0 && crossFade) {
        VyContentScripts::call(m_target->script().function("e_fun_fade_to_scene"));
        // A music request pending here makes switchMainScene leave out its own request for the new
        // scene.
        m_fadeToRequestedMusic = m_context.music().isPending();
    }
    m_counter++;
    // With 4 ticks the visibility goes 0.75, 0.5, 0.25, and the fourth tick leaves the scene.
    if (m_counter < m_count) {
        m_visibility = 1.0f - static_cast<float>(m_counter) / static_cast<float>(m_count);
        return;
    }
    m_stack.leaveMainScene();
    // A cross-fade keeps its last visibility for the moment; the quick switch that follows sets it
    // to 1.
    if (!crossFade) m_visibility = 0.0f;
    m_state = kSwitching;
}

// Depends on both the current main scene and the target, so it has to be asked before a switch
// replaces the one and clears the other.
bool VySceneTransition::crossFades() const {
    const VyScene *main = m_stack.mainScene();
    return main && m_target && m_target == main->lifecycle().fadeToScene();
}

bool VySceneTransition::switchesNextTick() const {
    if (m_state != kSwitching || !m_target) return false;
    // A switch on hold waits as many ticks as the profile's save takes.
    if (m_stack.engine() && m_stack.engine()->packages().switchOnHold()) return false;
    // Mirrors the waits in switchMainScene: a countdown of 0 passes on the next tick, while -1
    // means the next tick merely starts the countdown.
    return crossFades() || !m_stack.transitionScene() || m_switchCountdown == 0;
}

// Pictures decoded for another scene are not handed over and stay here. Without the resources
// module the matching pictures are dropped.
void VySceneTransition::handOverFirstPictures(VyScene *scene) {
    VyEngine *engine = m_stack.engine();
    if (m_firstPictures.empty() || scene != m_decodedScene || !engine) return;
    if (VyResources *resources = engine->module<VyResources>())
        resources->decodeAhead().adopt(std::move(m_firstPictures));
    m_firstPictures.clear();
}

// Can be called repeatedly: a scene already loaded ahead returns early, and a changed target first
// gives back the previous scene's resources. While the loader runs nothing is acquired.
void VySceneTransition::loadSwitchResourcesAhead() {
    VyScene *scene = m_target ? m_target : m_stack.startupScene();
    if (!scene || scene == m_loadedAheadFor) return;
    releaseResourcesLoadedAhead();
    VyEngine *engine = m_stack.engine();
    VyResourceManager *manager = engine ? engine->resourceManager() : nullptr;
    if (!manager || engine->packages().isLoaderRunning()) return;
    std::vector<VyTexture *> textures;
    if (!texturesToLoad(scene, textures)) return;
    KFrameTrace::Span span("switch ahead");
    handOverFirstPictures(scene);
    m_loadedAheadFor = scene;
    // The manager is kept with the list so that each use is released by the one that took it.
    m_loadedAheadBy = manager;
    // The pictures decoded ahead for the scene are taken now.
    for (VyTexture *texture : textures) {
        manager->acquire(texture);
        m_loadedAhead.push_back(texture);
    }
    {
        KFrameTrace::Span soundSpan("sounds");
        std::vector<VySound *> sounds;
        scene->nameSoundsToLoad(sounds);
        for (VySound *sound : sounds)
            if (sound->useCount() == 0) {
                manager->acquire(sound);
                m_loadedAhead.push_back(sound);
            }
    }
    for (VyTexture *texture : textures)
        if (texture->graphic && texture->graphic->isUploadPending()) {
            KFrameTrace::Span uploadSpan("upload");
            texture->graphic->preload();
        }
}

void VySceneTransition::releaseResourcesLoadedAhead() {
    // The manager is null only while the list is empty, so calling this with nothing loaded ahead,
    // or twice in a row, is harmless.
    for (VyResource *resource : m_loadedAhead) m_loadedAheadBy->release(resource);
    m_loadedAhead.clear();
    m_loadedAheadFor = nullptr;
    m_loadedAheadBy = nullptr;
}

void VySceneTransition::switchMainScene() {
    m_quickSwitch = false;
    if (m_state != kSwitching) return;
    m_context.stopAllEffects();
    VyScene *mainScene = m_stack.mainScene();
    // A cross-fade skips the transition scene. The result is stored now because the fade-in length
    // is chosen after the target has been cleared.
    if (crossFades()) {
        m_quickSwitch = true;
    } else if (VyScene *transitionScene = m_target ? m_stack.transitionScene() : nullptr) {
        // The transition scene plays first: the switch waits its time (T seconds: 100 T + 1 ticks).
        if (m_switchCountdown < 0) {
            const ZValue *time = transitionScene->variable("#transition_scene_time");
            m_switchCountdown = static_cast<int32_t>(time ? time->numberOr0() * 100.0f : 0.0f);
            // A negative time would read as not started and begin the countdown again on every
            // tick, so it becomes 0.
            if (m_switchCountdown < 0) m_switchCountdown = 0;
            return;
        }
        if (m_switchCountdown > 0) {
            m_switchCountdown--;
            return;
        }
        // Back to not started, ready for the next switch.
        m_switchCountdown = -1;
    }
    if (!m_target) m_target = m_stack.startupScene();
    VyEngine *engine = m_stack.engine();
    if (engine) engine->packages().waitForLoader();
    // Has to come before loadResources below, which can then take the decoded pictures. Pictures
    // kept for any other scene are dropped right after.
    handOverFirstPictures(m_target);
    m_firstPictures.clear();
    m_decodedScene = nullptr;

    // The old scene unloads before the new one loads. Resources acquired ahead still have their
    // extra use at this point, so those shared by both scenes stay in use in between.
    if (mainScene) {
        if (mainScene->identity().isSystem) mainScene->pauseVideos();
        else mainScene->unloadResources();
    }
    VyScene *next = m_target;
    // Cleared so that a later gotoScene to this same scene is not ignored as a repeat.
    m_target = nullptr;
    m_stack.setMainScene(next);
    mainScene = m_stack.mainScene();
    if (mainScene) {
        if (!mainScene->identity().isSystem && !mainScene->lifecycle().resourcesLoaded() &&
            !mainScene->lifecycle().loadsOnFirstOpen())
            mainScene->loadResources();
        // What was decoded ahead and not taken is not needed now.
        if (engine)
            if (VyResources *resources = engine->module<VyResources>()) resources->decodeAhead().finish();
        mainScene->resumeVideos();
        mainScene->view().resetMainDraws();
    }
    // The scene holds its own uses now.
    releaseResourcesLoadedAhead();
    m_context.arrive();
    m_context.mainSceneChanged();
    m_stack.enterMainScene();
    if (!m_fadeToRequestedMusic) m_context.music().requestSceneMusic(mainScene);
    m_fadeToRequestedMusic = false;
    m_stack.restartTicks();

    m_state = kFadingIn;
    m_counter = 0;
    // One tick for a cross-fade: the fade-in step that follows in the same update counts to 1 and
    // shows the scene fully.
    m_count = m_quickSwitch ? 1 : phaseTicks(mainScene ? mainScene->cells().openTime : nullptr);
}

// With 4 ticks the visibility goes 0.25, 0.5, 0.75, and the fourth tick sets exactly 1 and reports
// the scene as entered.
void VySceneTransition::stepFadeIn() {
    if (m_state != kFadingIn) return;
    m_counter++;
    if (m_counter < m_count) {
        m_visibility = static_cast<float>(m_counter) / static_cast<float>(m_count);
        return;
    }
    m_visibility = 1.0f;
    m_stack.mainSceneEntered();
    m_state = kIdle;
}

void VySceneTransition::zoomCameraDuringFadeOut() {
    VyScene *mainScene = m_stack.mainScene();
    if (!mainScene || !m_element || !mainScene->view().camera()) return;
    float z = configFloat("scenes.transition.camera_zoom", 2.0f);
    float special = 0.0f;
    // The target's own kind key wins, then the mini-game key, then the general zoom. A special
    // value that is missing or not positive falls through to the next choice.
    const char *kindKey = m_target ? m_target->kind().transitionZoomKey() : nullptr;
    if (kindKey && configNumber(kindKey, special) && special > 0.0f) z = special;
    else if (m_target && m_target->identity().isMiniGame && configNumber("scenes.transition_mg.camera_zoom", special) &&
             special > 0.0f)
        z = special;
    if (!(z > 0.0f)) return;

    const float v = m_visibility;
    const float ex = m_element->cells().cx().numberOr0();
    const float ey = m_element->cells().cy().numberOr0();
    const VyScreenLayout &screen = m_stack.layout();
    const float ox = screen.offsetX, oy = screen.offsetY;
    const float cx = screen.centreX, cy = screen.centreY;
    const float w = screen.visibleWidth, h = screen.visibleHeight;
    VySceneCamera &camera = *mainScene->view().camera();
    // Zoom runs from 1 at full visibility to z at none: with z = 2 and v = 0.5 it is 1.5.
    const float s = (1.0f - z) * v + z;
    camera.setZoom(s);
    // Moves from the screen centre at v = 1 to the element at v = 0, then is held within limits
    // that widen with the zoom. With offset 0, centre 512, element 1000, z = 1.5 and v = 0.5, x is
    // 756, s is 1.25, and the upper limit 512 * 1.25 brings x down to 640.
    float x = (ox + cx - ex) * v + ex;
    x = std::min(x, (ox + cx) * s);
    x = std::max(x, w - cx * s + ox * s);
    float y = (oy + cy - ey) * v + ey;
    y = std::min(y, cy * s + oy);
    y = std::max(y, h - cy * s + oy);
    camera.moveTo(x, y);

    if (const VyCameraBounce &bounce = m_context.cameraBounce(); bounce.enabled) {
        ZNamedValue *block = m_element->findCustomProperty("block_bounce", false);
        // A missing, non-numeric or zero property leaves the bounce on; a non-zero number on the
        // element turns it off.
        if (!(block && block->value.isNumber() && block->value.number != 0.0f)) camera.applyBounce(bounce, v);
    }
}
