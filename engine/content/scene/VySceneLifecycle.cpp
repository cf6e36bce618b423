// A scene's resource life cycle (loaded with the scenes that go with it, on opening, on first
// open) and the steps the content runs when the scene becomes or stops being the main scene or a
// popup.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KFrameTrace.h"

namespace {

// A child that is loaded and unloaded with its parent: not loaded on its own opening, and a zoom
// zone or no gameplay scene.
bool goesWithParent(VyScene &child) {
    return !child.variableIsOne("#lock_on_open") && (child.identity.isZoomZone || !child.identity.isGameplay);
}

template <class Step>
void forEachChild(VyScene &scene, Step step) {
    VySceneHost *host = scene.host();
    if (!host) return;
    for (int i = 0; i < host->sceneCount(); i++) {
        VyScene *child = host->sceneAt(i);
        if (child && child != &scene && child->identity.parentScene == &scene && goesWithParent(*child)) step(*child);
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

// The scene's fade-to scene when loading this scene loads it too, else null.
VyScene *VyScene::fadeToSceneToLoad() {
    const ZValue *fadeTo = variable("#e_fade_to_scene");
    if (!fadeTo || fadeTo->type != ZValueType::Scene) return nullptr;
    auto *other = static_cast<VyScene *>(fadeTo->object);
    return other && other != this && other->identity.isTopLevel && !other->lifecycle.resourcesLoaded ? other : nullptr;
}

// Under runtime loading the elements acquire what they show when first drawn. The pointers layer
// always loads whole: it is drawn every frame.
bool VyScene::loadsElementsWhenDrawn() {
    const char *pointers = ZStringTable::instance().find("pointers");
    return variableIsOne("#runtime_loading") && !(pointers && identity.fullName == pointers);
}

void VyScene::loadResources() {
    KFrameTrace::Span span("scene load");
    if (VyScene *other = fadeToSceneToLoad()) {
        other->loadResources();
        lifecycle.fadeToScene = other;
    }
    lifecycle.resourcesLoaded = true;
    if (!loadsElementsWhenDrawn())
        for (ZSceneElement *element : parts.rootGroup.elements) element->acquireResources();
    {
        KFrameTrace::Span soundSpan("sounds");
        m_script->topBlock.preloadSounds(*m_script);
    }
    forEachChild(*this, [](VyScene &child) { child.loadResources(); });
}

void VyScene::scenesLoadedWith(std::vector<VyScene *> &scenes) {
    // One step along fade-to scenes: a scene faded to from the one faded to loads with it anyway.
    auto addWithChildren = [&scenes](VyScene &scene, const auto &self) -> void {
        scenes.push_back(&scene);
        forEachChild(scene, [&self](VyScene &child) { self(child, self); });
    };
    if (VyScene *other = fadeToSceneToLoad()) addWithChildren(*other, addWithChildren);
    addWithChildren(*this, addWithChildren);
}

void VyScene::namePicturesToLoad(ZArray<const char *, 0> &names) {
    std::vector<VyScene *> scenes;
    scenesLoadedWith(scenes);
    for (VyScene *scene : scenes) scene->namePicturesOfElements(names);
}

void VyScene::namePicturesOfElements(ZArray<const char *, 0> &names) {
    if (!loadsElementsWhenDrawn())
        for (ZSceneElement *element : parts.rootGroup.elements) {
            if (element->bookkeeping.resourcesAcquired) continue;
            if (element->renderable() && !element->links.prototype) element->renderable()->collectResourceNames(names);
            if (element->links.ownRenderable) element->links.ownRenderable->collectResourceNames(names);
        }
}

void VyScene::nameSoundsToLoad(std::vector<VySound *> &sounds) {
    std::vector<VyScene *> scenes;
    scenesLoadedWith(scenes);
    for (VyScene *scene : scenes) scene->m_script->topBlock.nameSoundsToPreload(*scene->m_script, sounds);
}

void VyScene::unloadResources() {
    if (lifecycle.resourcesLoaded) {
        // Under runtime loading only what drawing acquired on demand is held; release gives back
        // only uses that were taken either way.
        for (ZSceneElement *element : parts.rootGroup.elements) element->releaseResources();
        m_script->releaseSounds();
        lifecycle.resourcesLoaded = false;
        parts.effects.clear();
    }
    forEachChild(*this, [](VyScene &child) { child.unloadResources(); });
    if (VyScene *other = lifecycle.fadeToScene) {
        const VyScene *target = m_host ? m_host->transitionTarget() : nullptr;
        if (other->lifecycle.resourcesLoaded && other != target) {
            other->unloadResources();
            lifecycle.fadeToScene = nullptr;
        }
    }
}

void VyScene::loadOnOpen() {
    if (lifecycle.loadsOnFirstOpen) {
        if (lifecycle.loadedOnOpen) return;
        loadResources();
        lifecycle.loadedOnOpen = true;
    } else if (variableIsOne("#lock_on_open")) {
        loadResources();
    }
}

void VyScene::unloadOnClose() {
    if (lifecycle.loadsOnFirstOpen) {
        if (!lifecycle.loadedOnOpen) return;
        unloadResources();
        lifecycle.loadedOnOpen = false;
    } else if (variableIsOne("#lock_on_open") || variableIsOne("#runtime_loading")) {
        unloadResources();
    }
}

void VyScene::enter() {
    loadOnOpen();
    if (view.camera) {
        view.camera->zoom = 1.0f;
        view.camera->centreX = layout().offsetX + layout().centreX;
        view.camera->centreY = layout().offsetY + layout().centreY;
        view.camera->bounceX = view.camera->bounceY = 0.0f;
    }
    raiseSignal("enter");
    for (ZSceneElement *element : parts.rootGroup.elements) {
        if (element->frameTime > 0.0f) element->frameTime = 0.0f;
        if (element->renderable()) element->hoverAmount = 0.0f;
    }
}

void VyScene::entered() { raiseSignal("entered"); }

void VyScene::leaving() { raiseSignal("leaving"); }

void VyScene::leave() {
    unloadOnClose();
    raiseSignal("leave");
    lifecycle.isLeaving = true;
    m_script->flushTimedClosures();
    for (ZSceneElement *element : parts.rootGroup.elements) element->dropClosures();
    lifecycle.isLeaving = false;
    if (m_host) m_host->setHeldItem(nullptr);
}

void VyScene::open() {
    loadOnOpen();
    raiseSignal("open");
    for (ZSceneElement *element : parts.rootGroup.elements)
        if (element->renderable()) element->hoverAmount = 0.0f;
}

void VyScene::opened() { raiseSignal("opened"); }

void VyScene::close() { raiseSignal("close"); }

void VyScene::closed() {
    unloadOnClose();
    raiseSignal("closed");
}
