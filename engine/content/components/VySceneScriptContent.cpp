/*
 * Answers the script language's questions about scenes, elements, groups, items, hints and sounds
 * by passing them to the objects that hold the answers, and runs the content's particle emitters.
 * A missing scene, element or group is answered with null, 0 or false, so a script can ask without
 * checking first. Inventory, hint search and engine are fetched through virtual getters at the
 * time of the call, so a derived content plugs in its own by overriding those. Emitters are taken
 * from the particle pool by startEmitter, stepped by updateEmitters, which returns the stopped
 * ones, and all handed back by stopEmitters.
 */
#include "engine/content/components/VySceneScriptContent.h"

#include "engine/content/components/VyHintSearch.h"
#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VySound.h"
#include "engine/script/VyScriptCommand.h"

#include <algorithm>

VySceneScript *VySceneScriptContent::sceneScript(VyScene *scene) { return scene ? &scene->script() : nullptr; }

const char *VySceneScriptContent::sceneName(VyScene *scene) { return scene ? scene->identity().fullName : nullptr; }

const char *VySceneScriptContent::sceneShortName(VyScene *scene) { return scene ? scene->identity().localName : nullptr; }

const char *VySceneScriptContent::sceneFolder(VyScene *scene) { return scene ? scene->identity().folder : nullptr; }

VyScene *VySceneScriptContent::parentScene(VyScene *scene) { return scene ? scene->identity().parentScene : nullptr; }

// Packs three marks of the identity into one bit set, so a scene can carry several: a gameplay
// scene that is also a zoom zone gives kVySceneGameplay | kVySceneZoomZone. No scene gives 0, the
// same as a scene with none of the marks.
int VySceneScriptContent::sceneFlags(VyScene *scene) {
    if (!scene) return 0;
    return (scene->identity().isGameplay ? kVySceneGameplay : 0) | (scene->identity().isZoomZone ? kVySceneZoomZone : 0) |
           (scene->identity().isMiniGame ? kVySceneMiniGame : 0);
}

const char *VySceneScriptContent::sceneKindScript(VyScene *scene) {
    return scene ? scene->kind().commonScript(*scene) : nullptr;
}

ZValue *VySceneScriptContent::sceneMember(VyScene *scene, const char *name) {
    return scene ? scene->getMember(name) : nullptr;
}

// The property list is searched by the interned name, so the text is interned first, even with
// create off. The result points at the value inside the property, so writing through it changes
// the scene's own property.
ZValue *VySceneScriptContent::sceneProperty(VyScene *scene, const char *name, bool create) {
    if (!scene || !name) return nullptr;
    ZNamedValue *property = scene->parts().customProperties().find(ZStringTable::instance().intern(name), create);
    return property ? &property->value : nullptr;
}

ZSceneElement *VySceneScriptContent::findElement(VyScene *scene, const char *name) {
    return scene ? scene->findElement(name) : nullptr;
}

ZSceneGroup *VySceneScriptContent::findGroup(VyScene *scene, const char *name) {
    return scene ? scene->findGroup(name) : nullptr;
}

const char *VySceneScriptContent::elementName(ZSceneElement *element) { return element ? element->name() : nullptr; }

VyScene *VySceneScriptContent::elementScene(ZSceneElement *element) { return element ? element->scene() : nullptr; }

ZValue *VySceneScriptContent::elementSelfValue(ZSceneElement *element) {
    return element ? &element->cells().selfCell() : nullptr;
}

void VySceneScriptContent::markElement(ZSceneElement *element) {
    if (element) element->bookkeeping().setModified(true);
}

ZValue *VySceneScriptContent::elementMember(ZSceneElement *element, const char *name) {
    return element ? element->getMember(name) : nullptr;
}

ZValue *VySceneScriptContent::elementProperty(ZSceneElement *element, const char *name, bool create) {
    ZNamedValue *property = element ? element->findCustomProperty(name, create) : nullptr;
    return property ? &property->value : nullptr;
}

const char *VySceneScriptContent::groupName(ZSceneGroup *group) { return group ? group->name() : nullptr; }

ZValue *VySceneScriptContent::groupSelfValue(ZSceneGroup *group) { return group ? group->selfValue() : nullptr; }

int VySceneScriptContent::groupElementCount(ZSceneGroup *group) { return group ? group->elements().count() : 0; }

ZSceneElement *VySceneScriptContent::groupElement(ZSceneGroup *group, int index) {
    // Valid indexes run from 0 to count - 1; -1 or the count itself gives null.
    return group && index >= 0 && index < group->elements().count() ? group->elements()[index] : nullptr;
}

ZSceneElement *elementParam(VySceneScript &script, VyScriptCommand &command, int i, bool mark) {
    ZValue *value = command.param(script, i);
    // The type is tested before the cast, since object holds other kinds of things for other value
    // types. An Element value with a null object counts as no element.
    if (!value || value->type != ZValueType::Element || !value->object) return nullptr;
    auto *element = static_cast<ZSceneElement *>(value->object);
    // The mark is set even if the caller only reads the element; a caller that must leave it
    // unmarked passes mark = false.
    if (mark) script.content().markElement(element);
    return element;
}

VyScene *VySceneScriptContent::groupScene(ZSceneGroup *group) { return group ? group->owner() : nullptr; }

// The content's free-running particle emitters: started from an element's particle definition,
// ticked once per content tick, drawn by the scene they belong to and given back to the content's
// pool when they stop.

VySceneScriptContent::VySceneScriptContent(VyScriptRuntime &runtime) : VyScriptContent(runtime) {}

// The emitters are the pool's and go with it; the list only observes them.
VySceneScriptContent::~VySceneScriptContent() = default;

// Gives null without an element or when the pool hands out no instance. With keepRunning off the
// emitter is started but not listed, so updateEmitters, drawEmitters and stopEmitters pass it by,
// and ticking it and giving it back falls to whoever holds the returned pointer.
VyParticleSystemInstance *VySceneScriptContent::startEmitter(VyDrawnElement *element, VyDrawnElement *anchor,
                                                             bool looping, VyScene *scene, float x, float y,
                                                             bool keepRunning) {
    if (!element) return nullptr;
    VyParticleSystemInstance *emitter = m_particlePool.takeInstance();
    if (!emitter) return nullptr;
    emitter->start(element, looping, scene, anchor, x, y);
    if (keepRunning) m_runningEmitters.push_back(emitter);
    return emitter;
}

void VySceneScriptContent::updateEmitters() {
    // Runs backwards so that entries can be removed on the way: with three emitters and number 1
    // stopped, number 2 moves into place 1 after its own update and the loop goes on to 0, so none
    // is stepped twice or missed.
    for (size_t i = m_runningEmitters.size(); i-- > 0;) {
        VyParticleSystemInstance *emitter = m_runningEmitters[i];
        emitter->update(2);
        if (emitter->running) continue;
        // The last entry takes the freed place.
        m_runningEmitters[i] = m_runningEmitters.back();
        // Off the list before it returns to the pool, so the list does not keep an instance the
        // pool may hand out again. For the last entry the copy above is onto itself and only the
        // pop counts.
        m_runningEmitters.pop_back();
        m_particlePool.giveBackInstance(emitter);
    }
}

void VySceneScriptContent::drawEmitters(VyScene *scene) {
    // Testing i before lowering it lets the unsigned index reach 0 and stop there; an empty list
    // does not enter the loop.
    for (size_t i = m_runningEmitters.size(); i-- > 0;)
        if (m_runningEmitters[i]->scene == scene) m_runningEmitters[i]->draw(1.0f);
}

void VySceneScriptContent::stopEmitters() {
    // The list is cleared only after the loop, as removing entries inside it would upset the
    // iteration.
    for (VyParticleSystemInstance *emitter : m_runningEmitters) m_particlePool.giveBackInstance(emitter);
    m_runningEmitters.clear();
}

bool VySceneScriptContent::exploredPortal(ZSceneElement **element) {
    // Without a hint search, which is this class's own case, no portal is reported and *element
    // stays as the caller left it.
    VyHintSearch *search = hintSearch();
    return search && search->exploredPortal(element);
}

int VySceneScriptContent::addHintCandidate(ZSceneElement *element, VyInventoryItem *item) {
    VyHintSearch *search = hintSearch();
    // Without a hint search the candidate is dropped and 0 comes back; otherwise the search's own
    // result is passed on.
    return search ? search->addCandidate(element, item) : 0;
}

void VySceneScriptContent::addHintTask(VyScriptTask *task) {
    if (VyHintSearch *search = hintSearch()) search->addTask(task);
}

void VySceneScriptContent::addHintPortal(ZSceneElement *element, VyScene *scene, bool toExplore) {
    if (VyHintSearch *search = hintSearch()) search->addPortal(element, scene, toExplore);
}

bool VySceneScriptContent::hintPortalExplored(VyScene *scene) {
    VyHintSearch *search = hintSearch();
    return search && search->portalExplored(scene);
}

VyInventoryItem *VySceneScriptContent::findInventoryItem(VyScene *scene, const char *name) {
    // A scene answers for its scripts (an interactive hidden-object scene with its strip's items).
    if (scene) return scene->findInventoryItem(name);
    // Reached only without a scene: a scene's answer is final, even a null one, and does not fall
    // back to the content's inventory. VySceneStack::itemBarPosition passes a null scene to get
    // here.
    VyContentInventory *items = inventory();
    return items ? items->findItem(name) : nullptr;
}

const char *VySceneScriptContent::itemName(VyInventoryItem *item) {
    VyContentInventory *items = inventory();
    // The item is read only through the inventory, so both must be there; itemMember and
    // itemProperty keep the same rule.
    return items && item ? items->itemName(item) : nullptr;
}

ZValue *VySceneScriptContent::itemMember(VyInventoryItem *item, const char *name) {
    VyContentInventory *items = inventory();
    return items && item ? items->itemMember(item, name) : nullptr;
}

ZValue *VySceneScriptContent::itemProperty(VyInventoryItem *item, const char *name, bool create) {
    VyContentInventory *items = inventory();
    return items && item ? items->itemProperty(item, name, create) : nullptr;
}

void VySceneScriptContent::markInventoryTargets() {
    if (VyContentInventory *items = inventory()) items->markItemTargets();
}

const ZArray<ZSceneElement *, 0> *VySceneScriptContent::itemTargets(VyInventoryItem *item) {
    VyContentInventory *items = inventory();
    return items ? items->itemTargets(item) : nullptr;
}

void VySceneScriptContent::setItemHasParts(VyInventoryItem *item) {
    if (VyContentInventory *items = inventory(); items && item) items->setItemHasParts(item);
}

// ---- the engine's reports and sounds ---------------------------------------------------------

namespace {

// Lets the sound calls treat a content without an engine and an engine without a resource manager
// alike.
VyResourceManager *resourcesOf(const VyEngine *engine) { return engine ? engine->resourceManager() : nullptr; }

}  // namespace

void VySceneScriptContent::reportEngineError(const char *text) {
    if (VyEngine *host = engine()) host->reportError(text);
}

VySound *VySceneScriptContent::getSound(const char *path) {
    VyResourceManager *manager = resourcesOf(engine());
    // The null given for a missing path or manager is accepted by soundName, soundUseCount and the
    // variant calls, so they need no check before them.
    return manager && path ? VySound::get(*manager, path) : nullptr;
}

const char *VySceneScriptContent::soundName(VySound *sound) { return sound ? sound->name() : nullptr; }

void VySceneScriptContent::acquireSoundResource(VySound *sound) {
    if (VyResourceManager *manager = resourcesOf(engine())) manager->acquire(sound);
}

void VySceneScriptContent::releaseSoundResource(VySound *sound) {
    if (VyResourceManager *manager = resourcesOf(engine())) manager->release(sound);
}

int VySceneScriptContent::soundUseCount(VySound *sound) { return sound ? sound->useCount() : 0; }

bool VySceneScriptContent::soundMarkedForPlaying(VySound *sound) { return sound && sound->loadedForPlaying; }

void VySceneScriptContent::markSoundForPlaying(VySound *sound, bool on) {
    // Only sets the flag that soundMarkedForPlaying reads; the sound is neither acquired nor
    // released.
    if (sound) sound->loadedForPlaying = on;
}

bool VySceneScriptContent::loadsSoundsAtRunTime() {
    const VyEngine *host = engine();
    // The setting sits in the game description of the engine's host; with the engine or the host
    // missing the answer is false.
    return host && host->host() && host->host()->gameDescription().runtimeSoundLoading;
}

int VySceneScriptContent::soundVariantCount(VySound *sound) { return sound ? sound->alternatives.count() : 0; }

VySound *VySceneScriptContent::soundVariant(VySound *sound, int index) {
    // With three alternatives the indexes 0, 1 and 2 answer, and 3 gives null.
    return sound && index >= 0 && index < sound->alternatives.count() ? sound->alternatives[index] : nullptr;
}
