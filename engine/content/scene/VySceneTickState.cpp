// The scratch record of one scene tick: its results cleared for the next tick, and the questions
// asked of them.

#include "engine/content/scene/VySceneTickState.h"

void VySceneTickState::clearTargets() {
    targets = VyPointerTargets();
    drag.started = drag.dragged = drag.released = nullptr;
    pointer.hoverEntered = pointer.mouseOut = nullptr;
    handlers.dropTargets.clear();
    handlers.useHandled = false;
}

bool VySceneTickState::anyHoverTarget() const {
    const VyPointerTargets &t = targets;
    return t.look.hover || t.pick.hover || t.useOn.hover || t.goTo.hover || t.drag.hover || t.underPointer;
}

bool VySceneTickState::anyClickedTarget() const {
    const VyPointerTargets &t = targets;
    return t.look.clicked || t.pick.clicked || t.useOn.clicked || t.goTo.clicked || drag.pressed;
}
