// One tick of a scene: its elements' frame counters, its effects, its keyframe tracks, its elements in update
// order (parents before children) and the sort that keeps the element list in world-z order.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"

void VyScene::update() {
    lifecycle.updateCounter++;
    VySceneTickState *state = m_host ? &m_host->sceneTick() : nullptr;
    for (ZSceneElement *element : parts.rootGroup.elements) element->updateFrameAnimation();
    parts.effects.tick();
    for (ZSceneElementProperty *track : parts.tracks) track->evaluate();
    for (int i = parts.tracks.count() - 1; i >= 0; i--)
        if (parts.tracks[i]->endsWithAnimation &&
            !(parts.tracks[i]->element && parts.tracks[i]->element->animation.running))
            parts.tracks.removeAt(i);
    for (ZSceneElement *element : parts.updateOrder) element->update(state);
    sortElementsByZ();
    tickStep();
}

void VyScene::dropCurveTracks(const ZSceneElement &element) {
    for (int i = parts.tracks.count() - 1; i >= 0; i--)
        if (parts.tracks[i]->endsWithAnimation && parts.tracks[i]->element == &element) parts.tracks.removeAt(i);
}

void VyScene::sortElementsByZ() { sortElementsByWorldZ(parts.rootGroup.elements); }

void VyScene::sortElementsByArea() { ::sortElementsByArea(parts.rootGroup.elements); }
