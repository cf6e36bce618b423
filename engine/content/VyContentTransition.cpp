// The main scene and its timed transitions: fade-out (with the camera zooming toward the element
// the switch came from), the switch with its resources, and the fade-in.

#include "engine/content/VyContent.h"
#include "engine/content/VyContentScripts.h"
#include "engine/content/VyScene.h"
#include "engine/content/VySceneCamera.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VySceneScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Used by phaseTicks when a scene has no time cell, and for a fade-in that has no main scene: 50
// ticks, half a second at 100 ticks per second.
constexpr int kDefaultFadeTicks = 50;

// The type tag is checked before the cast, because a cell's object may be of another kind; a null
// cell or any other type gives null.
VyScene *sceneOf(const ZValue *cell) {
    return cell && cell->type == ZValueType::Scene ? static_cast<VyScene *>(cell->object) : nullptr;
}

// The scene's fade-to scene ("#e_fade_to_scene" holding a scene), or null.
VyScene *fadeToSceneOf(VyScene *scene) {
    if (!scene) return nullptr;
    return sceneOf(scene->variable("#e_fade_to_scene"));
}

}  // namespace

// Converts seconds to ticks by rounding, so 0.25 gives 25. The result is at least 1: a time of 0
// still takes one step, and the fades never divide by zero.
int32_t VyContent::phaseTicks(const ZValue *seconds) {
    if (!seconds) return kDefaultFadeTicks;
    const int32_t ticks = static_cast<int32_t>(std::lround(static_cast<double>(seconds->numberOr0()) * 100.0));
    return ticks < 1 ? 1 : ticks;
}

void VyContent::setMainScene(VyScene *scene) {
    mainScene = scene;
    if (mainSceneCell) {
        if (scene) mainSceneCell->setObject(scene, ZValueType::Scene);
        else mainSceneCell->clear();
    }
    // The root cell holds the parent of a scene that has one, else the scene itself. It climbs a
    // single level.
    if (rootSceneCell) {
        VyScene *top = scene && scene->parentScene ? scene->parentScene : scene;
        if (top) rootSceneCell->setObject(top, ZValueType::Scene);
        else rootSceneCell->clear();
    }
}

// Reads the current main scene, so the answer changes with setMainScene. An unbound cell counts as
// hidden; a cell holding something other than a number counts as shown.
bool VyContent::isHudShown() const {
    return mainScene && mainScene->noHudCell &&
           !(mainScene->noHudCell->isNumber() && mainScene->noHudCell->number != 0.0f);
}

// A null or empty name requests a null target, which switchMainScene replaces by the configured
// startup scene.
void VyContent::gotoScene(const char *sceneName) {
    gotoScene(sceneName && sceneName[0] ? findScene(sceneName) : nullptr, nullptr);
}

void VyContent::gotoScene(VyScene *scene, ZSceneElement *element) {
    // Repeating the pending request must not restart the fade. A null target is not caught here.
    if (m_transitionTarget && m_transitionTarget == scene) return;
    m_transitionTarget = scene;
    m_transitionElement = element;
    if (mainScene) {
        m_transitionCounter = 0;
        m_transitionCount = phaseTicks(mainScene->closeTimeCell);
        // Starts the fade-out at the brightness now on screen. With 50 ticks and visibility 0.6
        // the counter becomes 50 - 30 = 20, so the next step shows 1 - 21/50 = 0.58 without a
        // jump.
        if (transitionVisibilityValue != 1.0f)
            m_transitionCounter =
                static_cast<int32_t>(static_cast<float>(m_transitionCount) -
                                     static_cast<float>(m_transitionCount) * transitionVisibilityValue);
        mainScene->leaving();
        // Interrupting a fade-in replaces the counter computed above: the next stepFadeOut reaches
        // the count and goes straight on to the switch.
        if (m_transitionState == kTransitionFadingIn) m_transitionCounter = m_transitionCount - 1;
        m_transitionState = kTransitionFadingOut;
    } else {
        m_transitionState = kTransitionSwitching;
    }
    music.requestSceneMusic(scene);
    busyCounter++;
    decodeSceneAhead(scene);
}

// Uses the fade-out time to decode the target's pictures; switchMainScene ends this with finish().
// The conditions below match those under which it calls loadResources, so change both together.
void VyContent::decodeSceneAhead(VyScene *scene) {
    // The switch loads only a scene that is not loaded yet and does not load on its first opening.
    if (!m_engine || !scene || scene->isSystem || scene->resourcesLoaded || scene->loadsOnFirstOpen) return;
    VyResources *resources = m_engine->module<VyResources>();
    if (!resources) return;
    ZArray<const char *, 0> names;
    scene->namePicturesToLoad(names);
    std::vector<VyTexture *> textures;
    resources->addTexturesOf(*m_engine, names, textures);
    resources->decodeAhead().start(textures);
}

void VyContent::updateTransition() {
    if (blocked) return;
    switch (m_transitionState) {
        case kTransitionContentChange: stepContentChange(); return;
        case kTransitionSwitching:
            switchMainScene();
            // Runs in the same update as the switch, so the new scene gets its first fade-in step
            // at once. While the switch is still waiting, stepFadeIn returns without effect.
            stepFadeIn();
            break;
        case kTransitionFadingOut: stepFadeOut(); break;
        case kTransitionFadingIn: stepFadeIn(); break;
        default: break;
    }
    // Tested after the step: on the last fade-out tick the state is already switching, and the
    // camera is left alone.
    if (m_transitionState == kTransitionFadingOut) zoomCameraDuringFadeOut();
}

void VyContent::stepContentChange() {
    VyScene *transitionScene = sceneOf(transitionSceneCell);
    if (!transitionScene) return;
    // A negative countdown means none is running. For 0.5 seconds it starts at 50, and visibility
    // goes from 50/50 down to 1/50 before the state turns idle.
    if (m_contentChangeCountdown < 0) {
        const ZValue *time = transitionScene->variable("#transition_scene_time");
        m_contentChangeCountdown = static_cast<int32_t>(time ? time->numberOr0() * 100.0f : 0.0f);
        m_contentChangeTotal = m_contentChangeCountdown;
    }
    if (transitionVisibilityValue > 0.0f) {
        // A transition time of 0 has no steps to divide into: that one step shows nothing.
        transitionVisibilityValue = m_contentChangeTotal > 0 ? static_cast<float>(m_contentChangeCountdown) /
                                                                   static_cast<float>(m_contentChangeTotal)
                                                             : 0.0f;
        m_contentChangeCountdown--;
    }
    if (m_contentChangeCountdown <= 0) {
        m_contentChangeCountdown = -1;
        m_transitionState = kTransitionIdle;
    }
}

void VyContent::stepFadeOut() {
    VyScene *fadeTo = fadeToSceneOf(mainScene);
    // Counter 0 occurs only on the first step of a fade. The flag taken here later makes
    // switchMainScene skip its own music request.
    if (m_transitionCounter == 0 && fadeTo && fadeTo == m_transitionTarget) {
        VyContentScripts::call(fadeTo->script().function("e_fun_fade_to_scene"));
        m_fadeToRequestedMusic = music.pending;
    }
    m_transitionCounter++;
    if (m_transitionCounter < m_transitionCount) {
        transitionVisibilityValue =
            1.0f - static_cast<float>(m_transitionCounter) / static_cast<float>(m_transitionCount);
        return;
    }
    if (isHudShown() && layerHud) layerHud->leave();
    if (mainScene) mainScene->leave();
    // The scenes are collected first so that the loops do not walk record lists that closing a
    // popup may change.
    std::vector<VyScene *> open;
    for (const auto &record : m_upperPopups)
        if (record->scene) open.push_back(record->scene);
    for (const auto &record : m_lowerPopups)
        if (record->scene) open.push_back(record->scene);
    for (VyScene *scene : open) closePopupScene(scene, 0);
    // When the target is the fade-to scene, visibility keeps its last value: the quick switch
    // follows and brings it to 1 in a single step.
    if (!(fadeTo && fadeTo == m_transitionTarget)) transitionVisibilityValue = 0.0f;
    m_transitionState = kTransitionSwitching;
}

void VyContent::switchMainScene() {
    m_quickSwitch = false;
    if (m_transitionState != kTransitionSwitching) return;
    VyScene *fadeTo = fadeToSceneOf(mainScene);
    if (fadeTo && fadeTo == m_transitionTarget) {
        m_quickSwitch = true;
    } else if (m_transitionTarget && sceneOf(transitionSceneCell)) {
        // The transition scene plays first: the switch waits its time (T seconds: 100 T + 1 ticks).
        if (m_switchCountdown < 0) {
            const ZValue *time = sceneOf(transitionSceneCell)->variable("#transition_scene_time");
            m_switchCountdown = static_cast<int32_t>(time ? time->numberOr0() * 100.0f : 0.0f);
            // A negative time would otherwise look like a countdown not yet started, and the
            // switch would wait forever.
            if (m_switchCountdown < 0) m_switchCountdown = 0;
            return;
        }
        if (m_switchCountdown > 0) {
            m_switchCountdown--;
            return;
        }
        m_switchCountdown = -1;
    }
    if (!m_transitionTarget) {
        const VyConfiguration *config = gameConfiguration();
        char startup[64] = {};
        if (config) std::snprintf(startup, sizeof startup, "%s", config->getText("startup", ""));
        // The target is still null here if findScene finds nothing; the code after this checks
        // mainScene before using it.
        m_transitionTarget = findScene(startup);
    }
    if (m_engine) m_engine->loaderThread.reset();

    if (mainScene) {
        // A system scene keeps its resources and only pauses its videos, which is why the loading
        // below skips system scenes too.
        if (mainScene->isSystem) mainScene->pauseVideos();
        else mainScene->unloadResources();
    }
    // Emitters and looping script sounds started for the scene that goes end with it.
    stopEmitters();
    if (m_engine)
        if (VyMedia *media = m_engine->module<VyMedia>()) media->stopAllSounds();
    // Must come after the outgoing scene is unloaded, since until here mainScene is still that
    // scene.
    setMainScene(m_transitionTarget);
    // Cleared so that gotoScene does not take a later request for this scene as a repeat.
    m_transitionTarget = nullptr;
    if (m_inventory) m_inventory->resetInventorySlide();
    if (mainScene) {
        if (!mainScene->isSystem && !mainScene->resourcesLoaded && !mainScene->loadsOnFirstOpen)
            mainScene->loadResources();
        // What was decoded ahead and not taken is not needed now.
        if (m_engine)
            if (VyResources *resources = m_engine->module<VyResources>()) resources->decodeAhead().finish();
        mainScene->resumeVideos();
        // While this count is 0, VySceneDrawState::drawScene leaves its viewScale at 1 whatever
        // the camera says.
        mainScene->mainDrawCount = 0;
    }
    // Arriving at a location saves the game (a generated content keeps no save) and the profiles.
    if (mainScene && mainScene->isGameplay && activeScene) {
        if (!(m_engine && m_name && m_engine->findGeneratedContent(m_name))) saveGame();
        saveProfileList();
    }
    // isHudShown now answers for the new scene; stepFadeOut asked it about the old one before the
    // HUD left.
    if (isHudShown() && layerHud) layerHud->enter();
    if (mainScene) mainScene->enter();
    if (!m_fadeToRequestedMusic) music.requestSceneMusic(mainScene);
    m_fadeToRequestedMusic = false;

    forcedTicks = 1;
    if (m_engine && m_engine->host) m_engine->host->resetFrameTiming();
    // Drops the time accumulated so far, so that a slow load is not made up for with extra ticks.
    accumulatedTime = 0.0;

    m_transitionState = kTransitionFadingIn;
    m_transitionCounter = 0;
    // A count of 1 lets the stepFadeIn that follows in the same update finish at once.
    m_transitionCount = m_quickSwitch ? 1 : (mainScene ? phaseTicks(mainScene->openTimeCell) : kDefaultFadeTicks);
}

void VyContent::stepFadeIn() {
    if (m_transitionState != kTransitionFadingIn) return;
    m_transitionCounter++;
    if (m_transitionCounter < m_transitionCount) {
        transitionVisibilityValue = static_cast<float>(m_transitionCounter) / static_cast<float>(m_transitionCount);
        return;
    }
    transitionVisibilityValue = 1.0f;
    if (mainScene) mainScene->entered();
    // A zoom zone waiting for this arrival opens only if its parent is the new main scene. The
    // request is dropped in either case, so it cannot open later in another scene.
    if (pendingZoomScene) {
        if (pendingZoomScene->isZoomZone && pendingZoomScene->parentScene == mainScene)
            openPopupScene(pendingZoomScene, pendingZoomElement, false);
        pendingZoomScene = nullptr;
        pendingZoomElement = nullptr;
    }
    m_transitionState = kTransitionIdle;
}

// Moves the camera from the screen centre toward the element as visibility v falls from 1 to 0.
// Without an element, as in a switch by name, there is no zoom.
void VyContent::zoomCameraDuringFadeOut() {
    if (!mainScene || !m_transitionElement || !mainScene->camera) return;
    float z = configFloat("scenes.transition.camera_zoom", 2.0f);
    // A hidden-object or mini-game target may replace the general zoom, but only with a positive
    // number; otherwise the general value stays.
    float special = 0.0f;
    if (m_transitionTarget && m_transitionTarget->hasKind(kVySceneHiddenObject) &&
        configNumber("scenes.transition_ho.camera_zoom", special) && special > 0.0f)
        z = special;
    else if (m_transitionTarget && m_transitionTarget->isMiniGame &&
             configNumber("scenes.transition_mg.camera_zoom", special) && special > 0.0f)
        z = special;
    if (!(z > 0.0f)) return;

    const float v = transitionVisibilityValue;
    const float ex = m_transitionElement->cx.numberOr0();
    const float ey = m_transitionElement->cy.numberOr0();
    const float ox = VyScreenLayout::offsetX, oy = VyScreenLayout::offsetY;
    const float cx = VyScreenLayout::centreX, cy = VyScreenLayout::centreY;
    const float w = VyScreenLayout::visibleWidth, h = VyScreenLayout::visibleHeight;
    VySceneCamera &camera = *mainScene->camera;
    // Goes from 1 at v = 1 to z at v = 0; with z = 2 and v = 0.5 it is 1.5.
    const float s = (1.0f - z) * v + z;
    camera.zoom = s;
    float x = (ox + cx - ex) * v + ex;
    // The limits widen with the zoom. With ox 0, cx 512 and w 1024 both are 512 at s = 1, which
    // pins the start to the centre; at s = 2 they are 0 and 1024.
    x = std::min(x, (ox + cx) * s);
    x = std::max(x, w - cx * s + ox * s);
    camera.centreX = x;
    float y = (oy + cy - ey) * v + ey;
    y = std::min(y, cy * s + oy);
    y = std::max(y, h - cy * s + oy);
    camera.centreY = y;

    if (cameraBounce.enabled) {
        // An element whose "block_bounce" is a non-zero number turns the bounce off for its own
        // transition.
        ZNamedValue *block = m_transitionElement->findCustomProperty("block_bounce", false);
        if (!(block && block->value.isNumber() && block->value.number != 0.0f)) camera.applyBounce(cameraBounce, v);
    }
}
