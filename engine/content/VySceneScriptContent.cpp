/*
 * Answers the script side's questions about scenes, elements and groups by reading the objects
 * directly, so scripts need not know their layout. A null object gives null, or 0 for kinds and
 * counts, which lets callers chain lookups without testing each step. Values are handed out as
 * pointers into the objects, so a write through one changes the object itself. elementParam adds
 * the step from a command's parameter to an element.
 */
#include "engine/content/VySceneScriptContent.h"

#include "engine/content/VyScene.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VyScriptCommand.h"

// Do not keep this pointer across VyScene::replaceScript, which destroys the context and makes
// another.
VySceneScript *VySceneScriptContent::sceneScript(VyScene *scene) { return scene ? &scene->script() : nullptr; }

const char *VySceneScriptContent::sceneName(VyScene *scene) { return scene ? scene->fullName : nullptr; }

const char *VySceneScriptContent::sceneShortName(VyScene *scene) { return scene ? scene->localName : nullptr; }

const char *VySceneScriptContent::sceneFolder(VyScene *scene) { return scene ? scene->folder : nullptr; }

VyScene *VySceneScriptContent::parentScene(VyScene *scene) { return scene ? scene->parentScene : nullptr; }

// Combines two sources into one bit set: three flags of the scene, and three kinds masked out of
// kindFlags so that its other bits do not leak through. A gameplay scene that is also a zoom zone
// gives kVySceneGameplay | kVySceneZoomZone.
int VySceneScriptContent::sceneKinds(VyScene *scene) {
    if (!scene) return 0;
    return (scene->isGameplay ? kVySceneGameplay : 0) | (scene->isZoomZone ? kVySceneZoomZone : 0) |
           (scene->isMiniGame ? kVySceneMiniGame : 0) |
           (scene->kindFlags & (kVySceneHiddenObject | kVySceneInteractiveHiddenObject | kVySceneKho));
}

ZValue *VySceneScriptContent::sceneMember(VyScene *scene, const char *name) {
    return scene ? scene->getMember(name) : nullptr;
}

ZValue *VySceneScriptContent::sceneProperty(VyScene *scene, const char *name, bool create) {
    if (!scene || !name) return nullptr;
    // The name is interned even when create is false, so a mere lookup can add it to the string
    // table.
    ZNamedValue *property = scene->customProperties.find(ZStringTable::instance().intern(name), create);
    return property ? &property->value : nullptr;
}

ZSceneElement *VySceneScriptContent::findElement(VyScene *scene, const char *name) {
    return scene ? scene->findElement(name) : nullptr;
}

ZSceneGroup *VySceneScriptContent::findGroup(VyScene *scene, const char *name) {
    return scene ? scene->findGroup(name) : nullptr;
}

const char *VySceneScriptContent::elementName(ZSceneElement *element) { return element ? element->name : nullptr; }

VyScene *VySceneScriptContent::elementScene(ZSceneElement *element) { return element ? element->ownerScene : nullptr; }

ZValue *VySceneScriptContent::elementSelfValue(ZSceneElement *element) {
    return element ? &element->selfValue : nullptr;
}

void VySceneScriptContent::markElement(ZSceneElement *element) {
    if (element) element->modified = true;
}

ZValue *VySceneScriptContent::elementMember(ZSceneElement *element, const char *name) {
    return element ? element->getMember(name) : nullptr;
}

ZValue *VySceneScriptContent::elementProperty(ZSceneElement *element, const char *name, bool create) {
    ZNamedValue *property = element ? element->findCustomProperty(name, create) : nullptr;
    return property ? &property->value : nullptr;
}

const char *VySceneScriptContent::groupName(ZSceneGroup *group) { return group ? group->name : nullptr; }

ZValue *VySceneScriptContent::groupSelfValue(ZSceneGroup *group) { return group ? &group->selfValue : nullptr; }

int VySceneScriptContent::groupElementCount(ZSceneGroup *group) { return group ? group->elements.count() : 0; }

// Indexes run from 0 to count - 1: in a group of three, 2 gives the last element, while 3 and -1
// give null.
ZSceneElement *VySceneScriptContent::groupElement(ZSceneGroup *group, int index) {
    return group && index >= 0 && index < group->elements.count() ? group->elements[index] : nullptr;
}

// Gives null for a missing parameter, a value of another type or an element value without an
// object. The type test must come before the cast, which checks nothing itself. Marking happens
// only once the element is known to be there, so a rejected parameter marks nothing.
ZSceneElement *elementParam(VySceneScript &script, VyScriptCommand &command, int i, bool mark) {
    ZValue *value = command.param(script, i);
    if (!value || value->type != ZValueType::Element || !value->object) return nullptr;
    auto *element = static_cast<ZSceneElement *>(value->object);
    if (mark) script.content().markElement(element);
    return element;
}

VyScene *VySceneScriptContent::groupScene(ZSceneGroup *group) { return group ? group->owner : nullptr; }
