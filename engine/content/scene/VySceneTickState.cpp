// The scratch record of one scene tick: its targets cleared for the next tick, and the questions
// asked of them.

#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/engine/VyScreenLayout.h"

void VySceneTickState::clearTargets() {
    look = pick = useTarget = goTo = slide = drag = useOn = Pair();
    itemUsed = nullptr;
    underPointer = nullptr;
    clickedElement = nullptr;
    dragStarted = dragged = released = nullptr;
    useAttempt = false;
    hoverEntered = mouseOut = nullptr;
    dropTargets.clear();
    useHandled = false;
}

bool VySceneTickState::anyHoverTarget() const {
    return look.hover || pick.hover || useOn.hover || goTo.hover || drag.hover || underPointer;
}

bool VySceneTickState::anyClickedTarget() const {
    return look.clicked || pick.clicked || useOn.clicked || goTo.clicked || pressed;
}

bool VySceneTickState::pointerInVisibleArea(const VyScreenLayout &screen) const {
    const float ox = screen.offsetX, oy = screen.offsetY;
    return pointer.x >= ox && pointer.x < ox + screen.visibleWidth && pointer.y >= oy &&
           pointer.y < oy + screen.visibleHeight;
}
