#include "engine/content/scene/VySceneHost.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"

VyPoint VySceneHost::pointer() { return sceneTick().pointer; }

bool VySceneHost::clickedThisTick() { return sceneTick().clicked; }

ZSceneElement *VySceneHost::takenElement() { return sceneTick().takenElement; }

void VySceneHost::setTakenElement(ZSceneElement *element) { sceneTick().takenElement = element; }

void VySceneHost::setHeldItem(VyInventoryItem *item) { sceneTick().heldItem = item; }

ZSceneElement *VySceneHost::releasedElement() { return sceneTick().released; }

void VySceneHost::setReleasedElement(ZSceneElement *element) { sceneTick().released = element; }

void VySceneHost::forgetElementsOf(const VyScene &scene) {
    VySceneTickState &state = sceneTick();
    auto ours = [&scene](ZSceneElement *&element) {
        if (element && element->ownerScene == &scene) element = nullptr;
    };
    for (VySceneTickState::Pair *pair :
         {&state.look, &state.pick, &state.useTarget, &state.goTo, &state.slide, &state.drag, &state.useOn}) {
        ours(pair->hover);
        ours(pair->clicked);
    }
    ours(state.underPointer);
    ours(state.clickedElement);
    ours(state.pressed);
    ours(state.takenElement);
}
