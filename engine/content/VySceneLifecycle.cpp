// A scene's resource life cycle (loaded with the scenes that go with it, on opening, on first
// open) and the steps the content runs when the scene becomes or stops being the main scene or a
// popup.

#include "engine/content/VyScene.h"
#include "engine/content/VySceneCamera.h"
#include "engine/content/VySceneScriptContent.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VyScriptRecords.h"

namespace {

// A child that is loaded and unloaded with its parent: not loaded on its own opening, and a zoom
// zone or no gameplay scene.
bool goesWithParent(VyScene &child) {
    return !child.variableIsOne("#lock_on_open") && (child.isZoomZone || !child.isGameplay);
}

template <class Step>
void forEachChild(VyScene &scene, Step step) {
    auto *sceneContent = dynamic_cast<VySceneScriptContent *>(&scene.content());
    if (!sceneContent) return;
    for (int i = 0; i < sceneContent->sceneCount(); i++) {
        VyScene *child = sceneContent->sceneAt(i);
        if (child && child != &scene && child->parentScene == &scene && goesWithParent(*child)) step(*child);
    }
}

}  // namespace

bool VyScene::variableIsOne(const char *variableName) {
    const ZValue *cell = variable(variableName);
    return cell && cell->isNumber() && cell->number == 1.0f;
}

void VyScene::raiseSignal(const char *signalName) {
    if (VyScriptSignal *signal = m_script->signal(signalName)) signal->fired = true;
}

void VyScene::loadResources() {
    const ZValue *fadeTo = variable("#e_fade_to_scene");
    if (fadeTo && fadeTo->type == ZValueType::Scene) {
        auto *other = static_cast<VyScene *>(fadeTo->object);
        if (other && other != this && other->isTopLevel && !other->resourcesLoaded) {
            other->loadResources();
            fadeToScene = other;
        }
    }
    resourcesLoaded = true;
    // The pointers layer always loads whole: it is drawn every frame.
    const char *pointers = ZStringTable::instance().find("pointers");
    const bool runtimeLoading = variableIsOne("#runtime_loading") && !(pointers && fullName == pointers);
    if (!runtimeLoading)
        for (ZSceneElement *element : rootGroup.elements) element->acquireResources();
    m_script->topBlock.preloadSounds(*m_script);
    forEachChild(*this, [](VyScene &child) { child.loadResources(); });
}

void VyScene::unloadResources() {
    if (resourcesLoaded) {
        // Under runtime loading only what drawing acquired on demand is held; release gives back
        // only uses that were taken either way.
        for (ZSceneElement *element : rootGroup.elements) element->releaseResources();
        m_script->releaseSounds();
        resourcesLoaded = false;
        effects.clear();
    }
    forEachChild(*this, [](VyScene &child) { child.unloadResources(); });
    if (VyScene *other = fadeToScene) {
        auto *sceneContent = dynamic_cast<VySceneScriptContent *>(&m_content);
        const VyScene *target = sceneContent ? sceneContent->transitionTarget() : nullptr;
        if (other->resourcesLoaded && other != target) {
            other->unloadResources();
            fadeToScene = nullptr;
        }
    }
}

void VyScene::loadOnOpen() {
    if (loadsOnFirstOpen) {
        if (loadedOnOpen) return;
        loadResources();
        loadedOnOpen = true;
    } else if (variableIsOne("#lock_on_open")) {
        loadResources();
    }
}

void VyScene::unloadOnClose() {
    if (loadsOnFirstOpen) {
        if (!loadedOnOpen) return;
        unloadResources();
        loadedOnOpen = false;
    } else if (variableIsOne("#lock_on_open") || variableIsOne("#runtime_loading")) {
        unloadResources();
    }
}

void VyScene::enter() {
    loadOnOpen();
    if (camera) {
        camera->zoom = 1.0f;
        camera->centreX = VyScreenLayout::offsetX + VyScreenLayout::centreX;
        camera->centreY = VyScreenLayout::offsetY + VyScreenLayout::centreY;
        camera->bounceX = camera->bounceY = 0.0f;
    }
    raiseSignal("enter");
    for (ZSceneElement *element : rootGroup.elements) {
        if (element->frameTime > 0.0f) element->frameTime = 0.0f;
        if (element->renderable) element->hoverAmount = 0.0f;
    }
}

void VyScene::entered() { raiseSignal("entered"); }

void VyScene::leaving() { raiseSignal("leaving"); }

void VyScene::leave() {
    unloadOnClose();
    raiseSignal("leave");
    isLeaving = true;
    m_script->flushTimedClosures();
    for (ZSceneElement *element : rootGroup.elements) element->dropClosures();
    isLeaving = false;
    if (VySceneTickState *state = tickState()) state->heldItem = nullptr;
}

void VyScene::open() {
    loadOnOpen();
    raiseSignal("open");
    for (ZSceneElement *element : rootGroup.elements)
        if (element->renderable) element->hoverAmount = 0.0f;
}

void VyScene::opened() { raiseSignal("opened"); }

void VyScene::close() { raiseSignal("close"); }

void VyScene::closed() {
    unloadOnClose();
    raiseSignal("closed");
}
