#include "engine/content/scene/VySceneHost.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"

bool VySceneHost::clickedThisTick() { return sceneTick().pointer.clicked; }

ZSceneElement *VySceneHost::takenElement() { return sceneTick().carried.takenElement; }

void VySceneHost::setTakenElement(ZSceneElement *element) { sceneTick().carried.takenElement = element; }

void VySceneHost::setHeldItem(VyInventoryItem *item) { sceneTick().carried.heldItem = item; }

ZSceneElement *VySceneHost::releasedElement() { return sceneTick().drag.released; }

void VySceneHost::setReleasedElement(ZSceneElement *element) { sceneTick().drag.released = element; }

void VySceneHost::forgetElementsOf(const VyScene &scene) {
    VySceneTickState &state = sceneTick();
    auto ours = [&scene](ZSceneElement *&element) {
        if (element && element->scene() == &scene) element = nullptr;
    };
    VyPointerTargets &t = state.targets;
    for (VyPointerTargets::Pair *pair : {&t.look, &t.pick, &t.useTarget, &t.goTo, &t.slide, &t.drag, &t.useOn}) {
        ours(pair->hover);
        ours(pair->clicked);
    }
    ours(t.underPointer);
    ours(t.clickedElement);
    ours(state.drag.pressed);
    ours(state.carried.takenElement);
}

bool pointerInVisibleArea(const VyInputSnapshot &input, const VyScreenLayout &screen) {
    const float ox = screen.offsetX, oy = screen.offsetY;
    const VyPoint p = pointerOf(input);
    return p.x >= ox && p.x < ox + screen.visibleWidth && p.y >= oy && p.y < oy + screen.visibleHeight;
}
