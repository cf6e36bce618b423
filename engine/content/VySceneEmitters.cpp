// The content's free-running particle emitters: started from an element's particle definition,
// ticked once per content tick, drawn by the scene they belong to and given back to the content's
// pool when they stop.

#include "engine/content/VySceneScriptContent.h"

#include <algorithm>

VySceneScriptContent::VySceneScriptContent(VyScriptRuntime &runtime) : VyScriptContent(runtime) {}

// The emitters are the pool's and go with it; the list only observes them.
VySceneScriptContent::~VySceneScriptContent() = default;

VyParticleSystemInstance *VySceneScriptContent::startEmitter(VyDrawnElement *element, VyDrawnElement *anchor,
                                                             bool looping, VyScene *scene, float x, float y,
                                                             bool keepRunning) {
    if (!element) return nullptr;
    VyParticleSystemInstance *emitter = m_particlePool.takeInstance();
    if (!emitter) return nullptr;
    emitter->start(element, looping, scene, anchor, x, y);
    if (keepRunning) m_runningEmitters.push_back(emitter);
    return emitter;
}

void VySceneScriptContent::updateEmitters() {
    for (size_t i = m_runningEmitters.size(); i-- > 0;) {
        VyParticleSystemInstance *emitter = m_runningEmitters[i];
        emitter->update(2);
        if (emitter->running) continue;
        // The last entry takes the freed place.
        m_runningEmitters[i] = m_runningEmitters.back();
        m_runningEmitters.pop_back();
        m_particlePool.giveBackInstance(emitter);
    }
}

void VySceneScriptContent::drawEmitters(VyScene *scene) {
    for (size_t i = m_runningEmitters.size(); i-- > 0;)
        if (m_runningEmitters[i]->scene == scene) m_runningEmitters[i]->draw(1.0f);
}

void VySceneScriptContent::stopEmitters() {
    for (VyParticleSystemInstance *emitter : m_runningEmitters) m_particlePool.giveBackInstance(emitter);
    m_runningEmitters.clear();
}
