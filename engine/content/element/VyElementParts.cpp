/*
 * Creates an element's optional parts on first write: make() allocates the common slots, and each
 * make call then fills its own part once and returns the same one afterwards. Reading allocates
 * nothing.
 */
#include "engine/content/element/VyElementParts.h"

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyShader.h"
#include "engine/script/VyScriptClosure.h"

// Defined here, where the types included above are complete for destroying the slots.
VyElementParts::VyElementParts() = default;
VyElementParts::~VyElementParts() = default;

VyElementParts::Slots &VyElementParts::make() {
    if (!m_slots) m_slots = std::make_unique<Slots>();
    return *m_slots;
}

ZSceneElementHoverSound &VyElementParts::makeHoverSound() {
    std::unique_ptr<ZSceneElementHoverSound> &hoverSound = make().hoverSound;
    if (!hoverSound) hoverSound = std::make_unique<ZSceneElementHoverSound>();
    return *hoverSound;
}

ZSceneElementDrag &VyElementParts::makeDrag() {
    std::unique_ptr<ZSceneElementDrag> &part = make().drag;
    if (!part) part = std::make_unique<ZSceneElementDrag>();
    return *part;
}

ZSceneElementPickup &VyElementParts::makePickup() {
    std::unique_ptr<ZSceneElementPickup> &part = make().pickup;
    if (!part) part = std::make_unique<ZSceneElementPickup>();
    return *part;
}

const std::shared_ptr<ZHitMask> &VyElementParts::hitMask() const {
    // The result is a reference, so the empty answer needs an object that outlives the call.
    static const std::shared_ptr<ZHitMask> kNone;
    return m_slots ? m_slots->hitMask : kNone;
}

void VyElementParts::setHitMask(std::shared_ptr<ZHitMask> mask) {
    // Clearing the mask of an element without slots allocates nothing.
    if (mask || m_slots) make().hitMask = std::move(mask);
}
