// One tick of a scene: its elements' frame counters, its effects, its keyframe tracks, its elements in update
// order (parents before children) and the sort that keeps the element list in world-z order.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"

void VyScene::update() {
    updateCounter++;
    VySceneTickState *state = m_host ? &m_host->sceneTick() : nullptr;
    for (ZSceneElement *element : rootGroup.elements) element->updateFrameAnimation();
    effects.tick();
    for (ZSceneElementProperty *track : tracks) track->evaluate();
    for (int i = tracks.count() - 1; i >= 0; i--)
        if (tracks[i]->endsWithAnimation && !(tracks[i]->element && tracks[i]->element->animation.running))
            tracks.removeAt(i);
    for (ZSceneElement *element : updateOrder) element->update(state);
    sortElementsByZ();
    tickStep();
}

void VyScene::dropCurveTracks(const ZSceneElement &element) {
    for (int i = tracks.count() - 1; i >= 0; i--)
        if (tracks[i]->endsWithAnimation && tracks[i]->element == &element) tracks.removeAt(i);
}

void VyScene::sortElementsByZ() { sortElementsByWorldZ(rootGroup.elements); }

void VyScene::sortElementsByArea() { ::sortElementsByArea(rootGroup.elements); }
