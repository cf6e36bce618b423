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

// Finds or creates the signal of the scene's script and fires it.
void raiseSignal(VyScene &scene, const char *signalName) {
    if (VyScriptSignal *signal = scene.script().signal(signalName)) signal->fired = true;
}

// A child that is loaded and unloaded with its parent: not loaded on its own opening, and a zoom
// zone or no gameplay scene.
bool goesWithParent(VyScene &child) {
    return !child.variableIsOne("#lock_on_open") && (child.identity().isZoomZone || !child.identity().isGameplay);
}

template <class Step>
void forEachChild(VyScene &scene, Step step) {
    VySceneHost *host = scene.host();
    if (!host) return;
    for (int i = 0; i < host->sceneCount(); i++) {
        VyScene *child = host->sceneAt(i);
        if (child && child != &scene && child->identity().parentScene == &scene && goesWithParent(*child)) step(*child);
    }
}

// The scene's fade-to scene when loading this scene loads it too, else null.
VyScene *fadeToSceneToLoad(VyScene &scene) {
    const ZValue *fadeTo = scene.variable("#e_fade_to_scene");
    if (!fadeTo || fadeTo->type != ZValueType::Scene) return nullptr;
    auto *other = static_cast<VyScene *>(fadeTo->object);
    return other && other != &scene && other->identity().isTopLevel && !other->lifecycle().resourcesLoaded() ? other : nullptr;
}

// Under runtime loading the elements acquire what they show when first drawn. The pointers layer
// always loads whole: it is drawn every frame.
bool loadsElementsWhenDrawn(VyScene &scene) {
    const char *pointers = ZStringTable::instance().find("pointers");
    return scene.variableIsOne("#runtime_loading") && !(pointers && scene.identity().fullName == pointers);
}

// The scenes loadResources loads with scene, in its order: the fade-to scene to load and its
// children, then the scene and its children.
void scenesLoadedWith(VyScene &scene, std::vector<VyScene *> &scenes) {
    // One step along fade-to scenes: a scene faded to from the one faded to loads with it anyway.
    auto addWithChildren = [&scenes](VyScene &added, const auto &self) -> void {
        scenes.push_back(&added);
        forEachChild(added, [&self](VyScene &child) { self(child, self); });
    };
    if (VyScene *other = fadeToSceneToLoad(scene)) addWithChildren(*other, addWithChildren);
    addWithChildren(scene, addWithChildren);
}

// The pictures of scene's own elements that loadResources acquires and nothing holds.
void namePicturesOfElements(VyScene &scene, ZArray<const char *, 0> &names) {
    if (!loadsElementsWhenDrawn(scene))
        for (ZSceneElement *element : scene.elements()) {
            if (element->bookkeeping.resourcesAcquired) continue;
            if (element->renderable() && !element->links.prototype) element->renderable()->collectResourceNames(names);
            if (element->links.ownRenderable) element->links.ownRenderable->collectResourceNames(names);
        }
}

}  // namespace

bool VyScene::variableIsOne(const char *variableName) {
    const ZValue *cell = variable(variableName);
    return cell && cell->isNumber() && cell->number == 1.0f;
}




void VyScene::loadResources() {
    KFrameTrace::Span span("scene load");
    if (VyScene *other = fadeToSceneToLoad(*this)) {
        other->loadResources();
        m_lifecycle.setFadeToScene(other);
    }
    m_lifecycle.setResourcesLoaded(true);
    if (!loadsElementsWhenDrawn(*this))
        for (ZSceneElement *element : m_parts.rootGroup.elements) element->acquireResources();
    {
        KFrameTrace::Span soundSpan("sounds");
        m_script->topBlock.preloadSounds(*m_script);
    }
    forEachChild(*this, [](VyScene &child) { child.loadResources(); });
}


void VyScene::namePicturesToLoad(ZArray<const char *, 0> &names) {
    std::vector<VyScene *> scenes;
    scenesLoadedWith(*this, scenes);
    for (VyScene *scene : scenes) namePicturesOfElements(*scene, names);
}


void VyScene::nameSoundsToLoad(std::vector<VySound *> &sounds) {
    std::vector<VyScene *> scenes;
    scenesLoadedWith(*this, scenes);
    for (VyScene *scene : scenes) scene->m_script->topBlock.nameSoundsToPreload(*scene->m_script, sounds);
}

void VyScene::unloadResources() {
    if (m_lifecycle.resourcesLoaded()) {
        // Under runtime loading only what drawing acquired on demand is held; release gives back
        // only uses that were taken either way.
        for (ZSceneElement *element : m_parts.rootGroup.elements) element->releaseResources();
        m_script->releaseSounds();
        m_lifecycle.setResourcesLoaded(false);
        m_parts.effects.clear();
    }
    forEachChild(*this, [](VyScene &child) { child.unloadResources(); });
    if (VyScene *other = m_lifecycle.fadeToScene()) {
        const VyScene *target = m_host ? m_host->transitionTarget() : nullptr;
        if (other->lifecycle().resourcesLoaded() && other != target) {
            other->unloadResources();
            m_lifecycle.setFadeToScene(nullptr);
        }
    }
}

void VyScene::loadOnOpen() {
    if (m_lifecycle.loadsOnFirstOpen()) {
        if (m_lifecycle.loadedOnOpen()) return;
        loadResources();
        m_lifecycle.setLoadedOnOpen(true);
    } else if (variableIsOne("#lock_on_open")) {
        loadResources();
    }
}

void VyScene::unloadOnClose() {
    if (m_lifecycle.loadsOnFirstOpen()) {
        if (!m_lifecycle.loadedOnOpen()) return;
        unloadResources();
        m_lifecycle.setLoadedOnOpen(false);
    } else if (variableIsOne("#lock_on_open") || variableIsOne("#runtime_loading")) {
        unloadResources();
    }
}

void VyScene::enter() {
    loadOnOpen();
    if (m_view.camera()) {
        m_view.camera()->zoom = 1.0f;
        m_view.camera()->centreX = layout().offsetX + layout().centreX;
        m_view.camera()->centreY = layout().offsetY + layout().centreY;
        m_view.camera()->bounceX = m_view.camera()->bounceY = 0.0f;
    }
    raiseSignal(*this, "enter");
    for (ZSceneElement *element : m_parts.rootGroup.elements) {
        if (element->frameTime > 0.0f) element->frameTime = 0.0f;
        if (element->renderable()) element->hoverAmount = 0.0f;
    }
}

void VyScene::entered() { raiseSignal(*this, "entered"); }

void VyScene::leaving() { raiseSignal(*this, "leaving"); }

void VyScene::leave() {
    unloadOnClose();
    raiseSignal(*this, "leave");
    m_lifecycle.setLeaving(true);
    m_script->flushTimedClosures();
    for (ZSceneElement *element : m_parts.rootGroup.elements) element->dropClosures();
    m_lifecycle.setLeaving(false);
    if (m_host) m_host->setHeldItem(nullptr);
}

void VyScene::open() {
    loadOnOpen();
    raiseSignal(*this, "open");
    for (ZSceneElement *element : m_parts.rootGroup.elements)
        if (element->renderable()) element->hoverAmount = 0.0f;
}

void VyScene::opened() { raiseSignal(*this, "opened"); }

void VyScene::close() { raiseSignal(*this, "close"); }

void VyScene::closed() {
    unloadOnClose();
    raiseSignal(*this, "closed");
}
