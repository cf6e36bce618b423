#pragma once
// The particle pools of a content package: the particles and emitters it hands out, their free
// lists, the particle multiplier of data/game.cfg and the random source emitters draw from.
//
// Particles and emitters come from pools of blocks of 100 and are never freed singly: an emitter
// gives its dead particles back to the free list, and the user of an emitter gives it back with
// giveBackInstance, so that emitting allocates nothing once the lists are warm. Everything goes
// with the pool, which therefore outlives every emitter it handed out (the content holds it).
// Emitters made on the heap (children of an emitter) use the pool for their particles only.
//
// Main thread only.

#include <cstdint>

#include "engine/core/base/ZProducer.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "framework/system/KRandom.h"

class VyParticlePool {
public:
    using RandomSource = uint32_t (*)();

    static constexpr int kPrefillParticles = 1000;
    static constexpr int kPrefillInstances = 100;

    VyParticlePool();
    VyParticlePool(const VyParticlePool &) = delete;
    VyParticlePool &operator=(const VyParticlePool &) = delete;

    // Fills the free lists with the content's start-up numbers (1000 particles, 100 emitters).
    void prefill(int particles = kPrefillParticles, int instances = kPrefillInstances);

    // A particle from the free list, else from the pool; null when memory runs out.
    VyParticle *takeParticle();
    void giveBackParticle(VyParticle *particle);
    // An emitter from the free list, else from the pool (its particles come from this pool); null
    // when memory runs out. The emitter is as constructed, without a definition of its own.
    VyParticleSystemInstance *takeInstance();
    // Clears the emitter's particles (back to the free list) and puts it on the free list.
    void giveBackInstance(VyParticleSystemInstance *instance);

    // data/game.cfg "particle_multiplier", clamped to 0..1 (the content sets it when it loads and
    // when the game resumes); scales every spawn count.
    float multiplier() const { return m_multiplier; }
    void setMultiplier(float value);

    // The random source: the framework's generator, unless a test sets its own (null goes back).
    // The framework's values are taken a batch at a time: an emitter draws a dozen per particle,
    // and one lock per value would cost a busy frame more than the particles themselves.
    void setRandomSource(RandomSource source) {
        m_random = source;
        m_batchNext = kBatchSize;
    }
    uint32_t draw() {
        if (m_random) return m_random();
        if (m_batchNext == kBatchSize || m_batchSeed != KRandom::seedCount()) refillBatch();
        return m_batch[m_batchNext++];
    }
    // A fraction in [0, 1).
    float unit() { return float(draw()) * 2.3283064e-10f; }
    // An integer from a to b, b a little less often (the engine's ranged random integer).
    int between(int a, int b);

    // Counts for tests and benchmarks.
    int freeParticles() const { return m_freeParticleCount; }
    int freeInstances() const { return m_freeInstanceCount; }

private:
    static constexpr int kBatchSize = 64;
    void refillBatch();

    ZProducer<VyParticle> m_particles;
    ZProducer<VyParticleSystemInstance> m_instances;
    VyParticle *m_freeParticles = nullptr;  // linked through VyParticle::next
    VyParticleSystemInstance *m_freeInstances = nullptr;
    int m_freeParticleCount = 0;
    int m_freeInstanceCount = 0;
    float m_multiplier = 1.0f;
    RandomSource m_random = nullptr;  // a test's own source, else the batches
    uint32_t m_batch[kBatchSize];
    int m_batchNext = kBatchSize;  // kBatchSize: empty
    uint32_t m_batchSeed = 0;      // KRandom::seedCount() when the batch was drawn
};
