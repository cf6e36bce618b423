/*
 * Lends out particles and emitters from singly linked free lists and falls back to the block pools
 * when a list is empty. Objects are put in and taken out at the head, so the last one returned is
 * the next one reused.
 */
#include "engine/objects/VyParticlePool.h"

#include <algorithm>

#include "engine/core/base/ZMath.h"

VyParticlePool::VyParticlePool() = default;

void VyParticlePool::refillBatch() {
    // The seed count is noted before the values are drawn, so a reseeding in between makes the
    // batch look stale and the next draw refills it.
    m_batchSeed = KRandom::seedCount();
    KRandom::fill(m_batch, kBatchSize);
    m_batchNext = 0;
}

void VyParticlePool::prefill(int particles, int instances) {
    for (int i = 0; i < particles; i++) {
        VyParticle *particle = m_particles.allocate();
        if (!particle) break;
        giveBackParticle(particle);
    }
    for (int i = 0; i < instances; i++) {
        VyParticleSystemInstance *instance = m_instances.allocate();
        if (!instance) break;
        instance->m_pool = this;
        instance->next = m_freeInstances;
        m_freeInstances = instance;
        m_freeInstanceCount++;
    }
}

// Only the link is reset: a reused particle still holds its former values, so the emitter has to
// set them.
VyParticle *VyParticlePool::takeParticle() {
    VyParticle *particle = m_freeParticles;
    if (!particle) return m_particles.allocate();
    m_freeParticles = particle->next;
    particle->next = nullptr;
    m_freeParticleCount--;
    return particle;
}

// A particle may come back only once per take; twice in a row would make it its own successor.
void VyParticlePool::giveBackParticle(VyParticle *particle) {
    if (!particle) return;
    particle->next = m_freeParticles;
    m_freeParticles = particle;
    m_freeParticleCount++;
}

VyParticleSystemInstance *VyParticlePool::takeInstance() {
    VyParticleSystemInstance *instance = m_freeInstances;
    if (instance) {
        m_freeInstances = instance->next;
        m_freeInstanceCount--;
    } else {
        instance = m_instances.allocate();
        if (!instance) return nullptr;
    }
    instance->next = nullptr;
    instance->m_pool = this;
    return instance;
}

void VyParticlePool::giveBackInstance(VyParticleSystemInstance *instance) {
    if (!instance) return;
    instance->clear();
    instance->m_children.clear();
    instance->active = instance->running = false;
    instance->templ = nullptr;
    instance->owner = instance->anchor = nullptr;
    instance->scene = nullptr;
    instance->next = m_freeInstances;
    m_freeInstances = instance;
    m_freeInstanceCount++;
}

void VyParticlePool::setMultiplier(float value) {
    // NaN counts as the default.
    m_multiplier = value == value ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
}

int VyParticlePool::between(int a, int b) { return randomIntFrom(draw(), a, b); }
