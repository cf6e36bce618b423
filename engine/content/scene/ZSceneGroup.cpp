// A scene's named group of elements: its name and self value, its members as scripts and saves
// change them, and the crop or mask its name gives its members.

#include "engine/content/scene/ZSceneGroup.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZStringTable.h"

#include <cstring>

void ZSceneGroup::init(VyScene *scene, const char *groupName) {
    m_owner = scene;
    m_name = ZStringTable::instance().intern(groupName ? groupName : "");
    m_selfValue.setObject(this, ZValueType::Group);
    m_elements.clear();
    m_changed = false;
}

void ZSceneGroup::keepDeclaration(int32_t first, int32_t last) {
    m_declared[0] = first;
    m_declared[1] = last;
}

// The shape is the scene element that bears the group's full name, prefix included: group
// "mask_door" takes element "mask_door". Only the elements that are members at the time of the
// call get it; a later add() or append() does not pass it on.
void ZSceneGroup::bindCropOrMask() {
    if (!m_owner || !m_name) return;
    const bool crop = std::strncmp(m_name, "crop_", 5) == 0;
    const bool mask = std::strncmp(m_name, "mask_", 5) == 0;
    if (!crop && !mask) return;
    ZSceneElement *shape = m_owner->findElement(m_name);
    if (!shape) return;
    if (mask) {
        // This test comes before the shape is hidden, so a mask element with nothing to render
        // keeps its visibility and the members stay unmasked.
        if (!shape->renderable()) return;
        shape->setVisible(false);
    }
    for (ZSceneElement *member : m_elements) {
        if (crop) member->setCropElement(shape);
        else member->setMaskElement(shape);
    }
}

bool ZSceneGroup::add(ZSceneElement *element) {
    if (m_elements.indexOf(element) >= 0) return false;
    m_changed = true;
    m_elements.append(element);
    return true;
}

bool ZSceneGroup::remove(ZSceneElement *element) {
    m_changed = true;
    const int index = m_elements.indexOf(element);
    if (index < 0) return false;
    m_elements.removeAt(index);
    return true;
}

void ZSceneGroup::replaceMembers() {
    m_elements.clear();
    m_changed = true;
}

void ZSceneGroup::sortByWorldZ() { sortElementsByWorldZ(m_elements); }

std::vector<ZSceneGroup::DrawPlace> &ZSceneGroup::drawPlaces(size_t count) {
    // Places below count survive the resize and may still name an element that has since moved or
    // left, so compare a place's element with the current member before using its record.
    m_drawPlaces.resize(count);
    return m_drawPlaces;
}
