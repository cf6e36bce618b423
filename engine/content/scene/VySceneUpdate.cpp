// One tick of a scene: its elements' frame counters, its effects, its keyframe tracks, its elements in update
// order (parents before children) and the sort that keeps the element list in world-z order.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"

void VyScene::update() {
    m_lifecycle.countTick();
    VySceneTickState *state = m_host ? &m_host->sceneTick() : nullptr;
    for (ZSceneElement *element : m_parts.rootGroup.elements) element->updateFrameAnimation();
    m_parts.effects.tick();
    for (ZSceneElementProperty *track : m_parts.tracks) track->evaluate();
    for (int i = m_parts.tracks.count() - 1; i >= 0; i--)
        if (m_parts.tracks[i]->endsWithAnimation &&
            !(m_parts.tracks[i]->element && m_parts.tracks[i]->element->animation.running))
            m_parts.tracks.removeAt(i);
    for (ZSceneElement *element : m_parts.updateOrder) {
        if (!state) {
            element->update(nullptr);
            continue;
        }
        const ZSceneElement::PointerTargets targets{state->targets().underPointer, state->targets().clickedElement};
        state->busy += element->update(&targets);
    }
    sortElementsByZ();
    tickStep();
}

void VyScene::dropCurveTracks(const ZSceneElement &element) {
    for (int i = m_parts.tracks.count() - 1; i >= 0; i--)
        if (m_parts.tracks[i]->endsWithAnimation && m_parts.tracks[i]->element == &element) m_parts.tracks.removeAt(i);
}

void VyScene::sortElementsByZ() { sortElementsByWorldZ(m_parts.rootGroup.elements); }

void VyScene::sortElementsByArea() { ::sortElementsByArea(m_parts.rootGroup.elements); }
