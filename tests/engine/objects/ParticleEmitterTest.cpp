// Particle emitters: spawn counts and times, lifetimes, the start delay, the loop, the limit, the
// update modes and the particle multiplier, all with a fixed random source and the test as the
// clock (one update is one tick); the pool's free lists; and a golden frame of an emitter after
// some ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VySceneImage.h"
#include "framework/system/KRandom.h"
#include "tests/support/GameFolder.h"

namespace {

using namespace objects_test;

// Every draw is one half: ranged integers give their low end, fractions 0.5.
uint32_t half() { return 0x80000000u; }

// A small generator whose sequence the tests fix by seeding it.
uint32_t g_seed = 1;
uint32_t seeded() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return g_seed;
}

struct Emitter {
    explicit Emitter(const char *text, VyParticlePool::RandomSource random = half) {
        buildTrigTables();
        definition.setDefaults();
        definition.parse(nullptr, text);
        pool.setRandomSource(random);
        instance = std::make_unique<VyParticleSystemInstance>(&pool, &definition);
    }
    void start(bool looping = false) { instance->start(nullptr, looping, nullptr, nullptr, 0, 0); }
    // The ticks (1-based) on which the live count grew, over n ticks.
    std::vector<int> spawnTicks(int n, int mode = 2) {
        std::vector<int> ticks;
        for (int t = 1; t <= n; t++) {
            const int before = instance->liveCount();
            instance->update(mode);
            if (instance->liveCount() > before) ticks.push_back(t);
        }
        return ticks;
    }

    VyParticleSystem definition;
    VyParticlePool pool;
    std::unique_ptr<VyParticleSystemInstance> instance;
};

TEST(ParticleEmitter, LimitStopsMidSpawn) {
    // Every 10 ticks 3 particles, at most 5 in all: the second spawn stops after its second.
    Emitter e("E 10\nC 3\nZ 5\nL 10\n");
    e.start();
    e.instance->update(2);
    EXPECT_EQ(e.instance->liveCount(), 3);
    EXPECT_FALSE(e.instance->stopped);
    for (int t = 2; t <= 10; t++) e.instance->update(2);
    EXPECT_EQ(e.instance->liveCount(), 3);
    e.instance->update(2);
    EXPECT_EQ(e.instance->liveCount(), 5);
    EXPECT_TRUE(e.instance->stopped);
    EXPECT_EQ(e.instance->remaining, 0);
}

TEST(ParticleEmitter, LifetimeAndEnd) {
    // One particle of 5 ticks: alive after ticks 1 to 4, gone at tick 5, and the emitter ends.
    Emitter e("C 1\nZ 1\nL 0.05\n");
    e.start();
    for (int t = 1; t <= 4; t++) {
        e.instance->update(2);
        ASSERT_EQ(e.instance->liveCount(), 1) << "tick " << t;
        EXPECT_EQ(e.instance->particles()[0]->age, t);
        EXPECT_FLOAT_EQ(e.instance->particles()[0]->lifeProgress, float(t) / 5.0f);
    }
    EXPECT_TRUE(e.instance->running);
    e.instance->update(2);
    EXPECT_EQ(e.instance->liveCount(), 0);
    EXPECT_FALSE(e.instance->running);
    EXPECT_EQ(e.pool.freeParticles(), 1) << "the dead particle went back to the free list";
}

TEST(ParticleEmitter, SpawnTimes) {
    struct Case {
        const char *name;
        const char *text;
        bool looping;
        int ticks;
        std::vector<int> expected;
    } cases[] = {
        {"a delay of 5 ticks", "Q 0.05\nE 100\nL 10\n", false, 8, {5, 6, 7, 8}},
        {"every 3 ticks", "E 33.3\nL 10\n", false, 10, {1, 4, 7, 10}},
        {"duration 0.05 s, not looping", "Q 0 0 0.05\nE 100\nL 10\n", false, 10, {1, 2, 3, 4}},
        {"an empty spawn count", "C 0\nE 100\n", false, 5, {}},
    };
    for (const Case &c : cases) {
        Emitter e(c.text);
        e.start(c.looping);
        EXPECT_EQ(e.spawnTicks(c.ticks), c.expected) << c.name;
    }
}

TEST(ParticleEmitter, LoopPausesThenStartsAgain) {
    // Duration 100, loop length 150: emits, pauses 50 ticks, emits again.
    Emitter e("Q 0 0 1 1.5\nE 100\nL 10\n");
    e.start(true);
    const std::vector<int> ticks = e.spawnTicks(320);
    std::vector<int> expected;
    for (int t = 1; t <= 99; t++) expected.push_back(t);
    for (int t = 150; t <= 249; t++) expected.push_back(t);
    for (int t = 300; t <= 320; t++) expected.push_back(t);
    EXPECT_EQ(ticks, expected);
    EXPECT_TRUE(e.instance->running);
}

TEST(ParticleEmitter, ModesAndMultiplier) {
    {
        // Mode 1 lets the live particles finish without new ones; mode 0 holds the clock at 0.
        Emitter e("E 100\nL 0.1\n");
        e.start();
        e.spawnTicks(5);
        EXPECT_EQ(e.instance->liveCount(), 5);
        EXPECT_TRUE(e.spawnTicks(20, 1).empty());
        EXPECT_EQ(e.instance->liveCount(), 0);
        EXPECT_TRUE(e.instance->running) << "not stopped: the emitter waits";
        EXPECT_TRUE(e.spawnTicks(200, 0).empty());
        EXPECT_EQ(e.instance->frame, 0);
        EXPECT_EQ(e.spawnTicks(1, 2), std::vector<int>{1});
    }
    struct Case {
        float multiplier;
        int perSpawn;
    } cases[] = {{0.0f, 0}, {0.5f, 2}, {1.0f, 4}, {7.0f, 4}, {-1.0f, 0}};
    for (const Case &c : cases) {
        Emitter e("C 4\nL 10\n");
        e.pool.setMultiplier(c.multiplier);
        e.start();
        e.instance->update(2);
        EXPECT_EQ(e.instance->liveCount(), c.perSpawn) << "multiplier " << c.multiplier;
    }
}

TEST(ParticleEmitter, NoOrInvalidDefinitionDoesNothing) {
    VyParticlePool pool;
    VyParticleSystem invalid;
    invalid.setDefaults();
    invalid.parse(nullptr, "unknown line\n");
    VyParticleSystemInstance withInvalid(&pool, &invalid), withNone(&pool);
    for (VyParticleSystemInstance *instance : {&withInvalid, &withNone}) {
        instance->start(nullptr, true, nullptr, nullptr, 0, 0);
        for (int t = 0; t < 20; t++) instance->update(2);
        instance->preEmit();
        instance->draw(1.0f);
        EXPECT_EQ(instance->liveCount(), 0);
    }
}

TEST(ParticleEmitter, OwnerDefinitionAndChildren) {
    gameFolder();
    writeGameFile("data/particles/emit_child.particles", "C 2\nE 100\nL 10\n");
    writeGameFile("data/particles/emit_parent.particles", "C 1\nE 100\nL 10\nP emit_child.particles\n");
    VyResourceManager &m = *engine()->resourceManager();
    if (!m.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(m);
    buildTrigTables();

    VyDrawnElement owner;
    owner.setParticleSystem(VyParticleSystem::get(m, "data/particles/emit_parent.particles"));
    VyParticlePool pool;
    pool.setRandomSource(half);
    VyParticleSystemInstance instance(&pool);
    instance.start(&owner, false, nullptr, nullptr, 0, 0);
    ASSERT_EQ(instance.children().size(), 1u);
    instance.positionX = 12.0f;
    for (int t = 0; t < 3; t++) instance.update(2);
    EXPECT_EQ(instance.liveCount(), 3);
    EXPECT_EQ(instance.totalLiveCount(), 9);
    EXPECT_FLOAT_EQ(instance.children()[0]->positionX, 12.0f);

    // A restart gives the old particles back, the children's too.
    instance.start(&owner, false, nullptr, nullptr, 0, 0);
    EXPECT_EQ(instance.totalLiveCount(), 0);
    EXPECT_EQ(pool.freeParticles(), 9);
}

TEST(ParticleEmitter, PreEmitFillsToTheSteadyState) {
    Emitter e("E 100\nL 0.2\n");
    e.start(true);
    e.instance->preEmit();
    EXPECT_EQ(e.instance->liveCount(), 19) << "one particle a tick, each living 20 ticks";
}

TEST(ParticleEmitter, BandIsNeverInverted) {
    // Inner sizes above the outer ones: the band is widened to the inner size.
    g_seed = 7;
    Emitter e("H 0\nS 20 5\nT 12 3\nE 100\nC 20\nL 10\n", seeded);
    e.start();
    e.spawnTicks(10);
    ASSERT_EQ(e.instance->liveCount(), 200);
    for (const VyParticle *p : e.instance->particles()) {
        EXPECT_LE(std::fabs(p->x), 20.0f + 1e-3f);
        EXPECT_LE(std::fabs(p->y), 12.0f + 1e-3f);
        EXPECT_TRUE(std::fabs(std::fabs(p->x) - 20.0f) < 1e-3f || std::fabs(std::fabs(p->y) - 12.0f) < 1e-3f)
            << "on the rim: " << p->x << ", " << p->y;
    }
}

TEST(ParticleEmitter, EllipseRadiiFollowTheEmission) {
    // S 10 20 : 30 40 on an ellipse: the radius lies in [10, 20] at the start of emission.
    g_seed = 3;
    Emitter e("H 1\nS 10 20 : 30 40\nT 10 20 : 30 40\nE 100\nC 10\nL 10\n", seeded);
    e.start();
    e.spawnTicks(1);
    for (const VyParticle *p : e.instance->particles()) {
        const float r = std::hypot(p->x, p->y);
        EXPECT_GE(r, 10.0f * 0.99f);
        EXPECT_LE(r, 20.5f) << "one tick into emission the end range weighs 1 %";
    }
}

TEST(ParticleEmitter, PoolRecyclesParticlesAndEmitters) {
    VyParticlePool pool;
    pool.prefill(20, 3);
    EXPECT_EQ(pool.freeParticles(), 20);
    EXPECT_EQ(pool.freeInstances(), 3);
    VyParticleSystemInstance *a = pool.takeInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pool(), &pool);
    EXPECT_EQ(pool.freeInstances(), 2);
    VyParticle *p = pool.takeParticle();
    EXPECT_EQ(pool.freeParticles(), 19);
    pool.giveBackParticle(p);
    EXPECT_EQ(pool.takeParticle(), p) << "the last given back is taken first";
    pool.giveBackParticle(p);
    pool.giveBackInstance(a);
    EXPECT_EQ(pool.freeInstances(), 3);
    EXPECT_EQ(pool.takeInstance(), a);
    // Beyond the free list the pool makes more.
    for (int i = 0; i < 5; i++) EXPECT_NE(pool.takeInstance(), nullptr);
}

TEST(ParticleEmitter, PoolDrawsTheFrameworkSequenceAndDropsItAfterASeed) {
    // The pool takes the framework's values ahead, in batches: a seed still fixes what it draws,
    // and a seed given while it holds values from the old sequence takes effect at once.
    VyParticlePool pool;
    pool.setRandomSource(half);
    EXPECT_EQ(pool.draw(), half());
    pool.setRandomSource(nullptr);
    for (uint32_t seed : {5u, 6u, 5u}) {
        KRandom::seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 150; i++) ASSERT_EQ(pool.draw(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(ParticleEmitter, WiggleIsATriangleWave) {
    struct Case {
        float age, period, amplitude, expected;
    } cases[] = {
        {0, 100, 10, -5},  {25, 100, 10, 0}, {50, 100, 10, 5}, {75, 100, 10, 0},
        {150, 100, 10, 5}, {10, 0, 10, 0},   {10, -4, 10, 0},  {10, NAN, 10, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(VyParticleSystemInstance::wiggleOffset(c.age, c.period, c.amplitude), c.expected, 1e-4f)
            << c.age << " / " << c.period;
}

// ---- golden frame ----

using GoldenParticles = GoldenTest;

TEST_F(GoldenParticles, EmitterAfterTicks) {
    // A 4 x 4 particle picture; one particle every 10 ticks, flying right at 1 unit a tick from the
    // anchor, 6 units square, red fading to black over a life of 1 s, no fades of alpha.
    gameFolder();
    const Picture dot = blocks(4, 4, 1, 1, {0xFFFFFFFFu});
    ASSERT_TRUE(writePicture("data/particles/golden_dot.png", dot));
    writeGameFile("data/particles/golden.particles",
                  "H 1\nS 0\nT 0\nE 10\nC 1\nV 100\nD 0\nL 1\nX 12\nO A 1\nF 0 0\nR 255 0\nG 0\nB 0\n"
                  "I golden_dot.png\n");
    VyResourceManager &m = *engine()->resourceManager();
    if (!m.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(m);
    VyParticleSystem *definition = VyParticleSystem::get(m, "data/particles/golden.particles");
    ASSERT_NE(definition, nullptr);
    definition->acquireImages();

    VyParticlePool pool;
    pool.setRandomSource(half);
    VyDrawnElement anchor;
    place(anchor, 8, 32, 10, 10);
    VyParticleSystemInstance instance(&pool, definition);
    instance.start(nullptr, true, nullptr, &anchor, 0, 0);
    for (int t = 0; t < 45; t++) instance.update(2);
    ASSERT_EQ(instance.liveCount(), 5);
    instance.draw(1.0f);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    for (int age : {45, 35, 25, 15, 5}) {
        const float x = 8.0f + float(age), f = float(age) / 100.0f;
        float source[8], destination[8];
        rectCorners(0, 0, 4, 4, source);
        rectCorners(x - 3, 29, x + 3, 35, destination);
        const float colour[4] = {1.0f - f, 0.0f, 0.0f, 1.0f};
        rasterQuad(expected, dot, source, destination, colour);
    }
    EXPECT_TRUE(framesNear(readFrame(), expected));
    definition->releaseImages();
}

}  // namespace
