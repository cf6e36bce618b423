// The scratch record of one scene tick: its results cleared for the next tick, the targets and
// carried things written through its operations, and the questions asked of them.

#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"

void VySceneTickState::clearTargets() {
    m_targets = VyPointerTargets();
    drag.started = drag.dragged = drag.released = nullptr;
    pointer.hoverEntered = pointer.mouseOut = nullptr;
    handlers.dropTargets.clear();
    handlers.useHandled = false;
}

bool VySceneTickState::anyHoverTarget() const {
    const VyPointerTargets &t = m_targets;
    return t.look.hover || t.pick.hover || t.useOn.hover || t.goTo.hover || t.drag.hover || t.underPointer;
}

bool VySceneTickState::anyClickedTarget() const {
    const VyPointerTargets &t = m_targets;
    return t.look.clicked || t.pick.clicked || t.useOn.clicked || t.goTo.clicked || drag.pressed;
}

void VySceneTickState::markTarget(VyPointerTargets::Pair VyPointerTargets::*which, ZSceneElement *element,
                                  bool clicked) {
    VyPointerTargets::Pair &pair = m_targets.*which;
    pair.hover = element;
    if (clicked) pair.clicked = element;
}

void VySceneTickState::forgetElementsOf(const VyScene &scene) {
    auto ours = [&scene](ZSceneElement *&element) {
        if (element && element->scene() == &scene) element = nullptr;
    };
    VyPointerTargets &t = m_targets;
    for (VyPointerTargets::Pair *pair : {&t.look, &t.pick, &t.useTarget, &t.goTo, &t.slide, &t.drag, &t.useOn}) {
        ours(pair->hover);
        ours(pair->clicked);
    }
    ours(t.underPointer);
    ours(t.clickedElement);
    ours(drag.pressed);
    ours(m_carried.takenElement);
}
