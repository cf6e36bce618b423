/*
 * Keeps the drawer's pointer and the element's extension slot in step, down to destruction, which
 * empties the slot.
 */
#include "engine/content/element/VyElementDrawer.h"

VyElementDrawer::VyElementDrawer(Draws where, Drawing drawing)
    : VyElementExtension(&kExtensionKind, where), m_drawing(std::move(drawing)) {}

VyElementDrawer::~VyElementDrawer() { takeOff(); }

bool VyElementDrawer::hangOn(ZSceneElement &element) {
    if (m_element == &element) return true;
    // Refused before takeOff(), so the drawer stays where it hung.
    if (element.extension()) return false;
    takeOff();
    element.setExtension(this);
    m_element = &element;
    return true;
}

void VyElementDrawer::takeOff() {
    // Another extension put in the slot since then stays there.
    if (m_element && m_element->extension() == this) m_element->setExtension(nullptr);
    m_element = nullptr;
}

void VyElementDrawer::draw(ZSceneElement &element, float alpha, VySceneDrawState &state) {
    if (&element == m_element && m_drawing) m_drawing(alpha, state);
}
