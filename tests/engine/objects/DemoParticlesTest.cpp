// The demo game's particle definition (the workshop lantern's sparks), read from the staged game
// data with its picture, and run: it emits, its sparks rise, and they all die out once stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ObjectsTestSupport.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"

namespace {

using namespace objects_test;
using DemoParticles = GoldenTest;

const std::filesystem::path kParticles = std::filesystem::path(VY_DEMO_STAGE_DIR) / "data" / "particles";

uint32_t g_demoSeed = 11;
uint32_t demoSeeded() {
    g_demoSeed = g_demoSeed * 1664525u + 1013904223u;
    return g_demoSeed;
}

TEST_F(DemoParticles, LanternSparksLoadAndRise) {
    for (const char *name : {"lantern_sparks.particles", "spark.png"}) {
        const std::string bytes = readFile((kParticles / name).string());
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(writeFile(std::string("data/particles/") + name, bytes));
    }
    VyResourceManager &m = *engine()->resourceManager();
    if (!m.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(m);
    VyParticleSystem *sparks = VyParticleSystem::get(m, "data/particles/lantern_sparks.particles");
    ASSERT_NE(sparks, nullptr);
    EXPECT_FALSE(sparks->invalid);
    EXPECT_TRUE(sparks->wiggleX);
    ASSERT_NE(sparks->picture(), nullptr);
    sparks->acquireImages();
    EXPECT_NE(sparks->picture()->graphic(), nullptr) << "the spark picture loads";

    VyParticlePool pool;
    pool.setRandomSource(demoSeeded);
    VyDrawnElement lantern;
    place(lantern, 32, 48, 20, 30);
    VyParticleSystemInstance instance(&pool, sparks);
    instance.start(nullptr, true, nullptr, &lantern, 0, 0);
    for (int tick = 0; tick < 100; tick++) instance.update(2);
    EXPECT_GT(instance.liveCount(), 5);
    for (const VyParticle *p : instance.particles()) EXPECT_LT(p->vy, 0.0f) << "sparks fly up";
    instance.draw(1.0f);
    const std::vector<uint32_t> frame = readFrame();
    int lit = 0;
    for (uint32_t pixel : frame) lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 10) << "the sparks show";

    // Mode 1: no new sparks; the last dies within the longest life.
    for (int tick = 0; tick < 141; tick++) instance.update(1);
    EXPECT_EQ(instance.liveCount(), 0);
    sparks->releaseImages();
}

}  // namespace
