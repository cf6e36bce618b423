// The scratch record of one scene tick: its results cleared for the next tick, its records written
// through its operations, and the questions asked of them.

#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"

// Holds the pointer and drag results that the steps of a tick pass to one another. Clearing leaves
// the pressed element and the drag progress alone, so one press can span many ticks: press sets
// progress to 0, dragPressed raises it each time it runs, and releasePressed or endDrag lets the
// element go. Targets are marked through a member pointer, which lets one operation serve each
// sort.
void VySceneTickState::clearTargets() {
    m_targets = VyPointerTargets();
    m_pointer = VyTickPointer();
    m_drag.started = m_drag.dragged = m_drag.released = nullptr;
    m_handlers.dropTargets.clear();
    m_handlers.useHandled = false;
}

bool VySceneTickState::anyHoverTarget() const {
    const VyPointerTargets &t = m_targets;
    // A hover in the slide or useTarget pair alone does not count.
    return t.look.hover || t.pick.hover || t.useOn.hover || t.goTo.hover || t.drag.hover || t.underPointer;
}

bool VySceneTickState::anyClickedTarget() const {
    const VyPointerTargets &t = m_targets;
    // For dragging, the pressed element counts here, not the drag pair's clicked.
    return t.look.clicked || t.pick.clicked || t.useOn.clicked || t.goTo.clicked || m_drag.pressed;
}

int32_t VySceneTickState::takeBusy() {
    const int32_t work = m_busy;
    m_busy = 0;
    return work;
}

void VySceneTickState::press(ZSceneElement *element, VyPoint grabOffset) {
    m_drag.pressed = element;
    m_drag.grabOffset = grabOffset;
    m_drag.progress = 0.0f;
}

ZSceneElement *VySceneTickState::dragPressed() {
    // Progress 0 means the first dragged tick: started is set then, and with progress at 1 on the
    // next tick only dragged is.
    if (m_drag.progress == 0.0f) m_drag.started = m_drag.pressed;
    m_drag.progress += 1.0f;
    m_drag.dragged = m_drag.pressed;
    return m_drag.pressed;
}

ZSceneElement *VySceneTickState::releasePressed() {
    m_drag.released = m_drag.pressed;
    m_drag.pressed = nullptr;
    return m_drag.released;
}

void VySceneTickState::endDrag(const ZSceneElement *element) {
    if (m_drag.pressed == element) m_drag.pressed = nullptr;
    if (m_drag.dragged == element) m_drag.dragged = nullptr;
    m_drag.progress = 0.0f;
}

void VySceneTickState::markTarget(VyPointerTargets::Pair VyPointerTargets::*which, ZSceneElement *element,
                                  bool clicked) {
    VyPointerTargets::Pair &pair = m_targets.*which;
    pair.hover = element;
    // Without clicked, a click marked earlier in the tick stays.
    if (clicked) pair.clicked = element;
}

void VySceneTickState::addDropTarget(ZSceneElement *target) {
    if (m_handlers.dropTargets.indexOf(target) < 0) m_handlers.dropTargets.append(target);
}

void VySceneTickState::forgetElementsOf(const VyScene &scene) {
    auto ours = [&scene](ZSceneElement *&element) {
        // Taken by reference, so the stored pointer itself is nulled.
        if (element && element->scene() == &scene) element = nullptr;
    };
    VyPointerTargets &t = m_targets;
    for (VyPointerTargets::Pair *pair : {&t.look, &t.pick, &t.useTarget, &t.goTo, &t.slide, &t.drag, &t.useOn}) {
        ours(pair->hover);
        ours(pair->clicked);
    }
    ours(t.underPointer);
    ours(t.clickedElement);
    ours(m_drag.pressed);
    ours(m_carried.takenElement);
}
