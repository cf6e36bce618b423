/*
 * Forwards a scene's click, carried-element and held-item calls to the tick state got from
 * sceneTick(), keeping nothing itself, and tests the pointer against the visible area.
 */
#include "engine/content/scene/VySceneHost.h"

#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/engine/VyScreenLayout.h"

bool VySceneHost::clickedThisTick() { return sceneTick().pointer().clicked; }

ZSceneElement *VySceneHost::takenElement() { return sceneTick().carried().takenElement; }

void VySceneHost::setTakenElement(ZSceneElement *element) { sceneTick().setTakenElement(element); }

void VySceneHost::setHeldItem(VyInventoryItem *item) { sceneTick().setHeldItem(item); }

ZSceneElement *VySceneHost::releasedElement() { return sceneTick().drag().released; }

void VySceneHost::setReleasedElement(ZSceneElement *element) { sceneTick().setReleasedElement(element); }

void VySceneHost::forgetElementsOf(const VyScene &scene) { sceneTick().forgetElementsOf(scene); }

bool pointerInVisibleArea(const VyInputSnapshot &input, const VyScreenLayout &screen) {
    const float ox = screen.offsetX, oy = screen.offsetY;
    const VyPoint p = pointerOf(input);
    // The right and bottom edges are excluded: with offsetX 100 and visibleWidth 800, x passes
    // from 100 up to but not including 900.
    return p.x >= ox && p.x < ox + screen.visibleWidth && p.y >= oy && p.y < oy + screen.visibleHeight;
}
