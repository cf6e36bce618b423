// A scene's named group of elements: its name and self value, and the crop or mask its name
// gives its members.

#include "engine/content/scene/ZSceneGroup.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZStringTable.h"

#include <cstring>

void ZSceneGroup::init(VyScene *scene, const char *groupName) {
    owner = scene;
    name = ZStringTable::instance().intern(groupName ? groupName : "");
    selfValue.setObject(this, ZValueType::Group);
    changed = false;
}

void ZSceneGroup::bindCropOrMask() {
    if (!owner || !name) return;
    const bool crop = std::strncmp(name, "crop_", 5) == 0;
    const bool mask = std::strncmp(name, "mask_", 5) == 0;
    if (!crop && !mask) return;
    ZSceneElement *shape = owner->findElement(name);
    if (!shape) return;
    if (mask) {
        if (!shape->renderable()) return;
        shape->setVisible(false);
    }
    for (ZSceneElement *member : elements) {
        if (crop) member->setCropElement(shape);
        else member->setMaskElement(shape);
    }
}
