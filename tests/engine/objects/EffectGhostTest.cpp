// The ghost effect: the element's pending scale, its "a" and the two clones per tick, the fade
// it starts, the busy count, and that the clones go with the effect.

#include "tests/engine/objects/EffectTestSupport.h"

#include "engine/objects/VyEffectGhost.h"

using namespace effects_test;
using Value = VyEffectTarget::Value;

namespace {

class EffectGhost : public EffectScene {
protected:
    TestTarget &ghosted() {
        TestTarget &e = element();
        e.setRenderable(&image);
        e.sxCell.setNumber(2.0f);
        e.xCell.setNumber(30.0f);
        e.angleCell.setNumber(5.0f);
        return e;
    }
    Recorder image;
};

}  // namespace

TEST_F(EffectGhost, GhostInOverOneSecond) {
    TestTarget &e = ghosted();
    e.visible = false;
    auto ghost = VyEffectGhost::create(&e, VyEffectGhost::kIn, 1.0f, true);
    ASSERT_NE(ghost, nullptr);
    auto *effect = static_cast<VyEffectGhost *>(list.append(std::move(ghost)));
    ASSERT_EQ(targets.size(), 3u);  // the element and its two clones
    auto &inner = static_cast<TestTarget &>(*effect->innerClone);
    auto &outer = static_cast<TestTarget &>(*effect->outerClone);
    EXPECT_TRUE(e.visible);
    EXPECT_EQ(inner.renderable()->blendMode, 2);
    EXPECT_EQ(image.blendMode, 0);  // the element's own renderable is not touched
    EXPECT_EQ(inner.wave().columns, 10);
    EXPECT_EQ(e.aCell.number, 0.0f);
    EXPECT_FLOAT_EQ(e.pending().sx, 1.0f);      // half
    EXPECT_FLOAT_EQ(inner.pending().sx, 4.0f);  // twice
    EXPECT_FLOAT_EQ(outer.pending().sx, 2.2f);  // 1.1 times

    struct Row {
        int tick;
        float elementA, elementSx, innerSx, outerSx, cloneA, innerAngle;
    };
    // After tick k of 100: the element's sx 1 + k/100, inner 4 - 2k/100, outer 2.2 - 0.2k/100;
    // clones' "a" +0.02 a tick while p <= 50, then still, then -0.05 a tick above 80.
    const Row rows[] = {
        {1, 0.01f, 1.01f, 3.98f, 2.198f, 0.02f, 14.9f},
        {50, 0.50f, 1.50f, 3.00f, 2.100f, 1.00f, 10.0f},
        {80, 0.80f, 1.80f, 2.40f, 2.040f, 1.00f, 7.0f},
        {99, 0.99f, 1.99f, 2.02f, 2.002f, 0.05f, 5.1f},
    };
    int done = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.tick);
        update(r.tick - done);
        done = r.tick;
        EXPECT_NEAR(e.aCell.number, r.elementA, 1e-4f);
        EXPECT_NEAR(e.sxCell.number, r.elementSx, 1e-4f);
        EXPECT_NEAR(inner.sxCell.number, r.innerSx, 1e-4f);
        EXPECT_NEAR(outer.sxCell.number, r.outerSx, 1e-4f);
        EXPECT_NEAR(inner.aCell.number, r.cloneA, 1e-4f);
        EXPECT_NEAR(inner.angleCell.number, r.innerAngle, 1e-4f);
        EXPECT_EQ(inner.xCell.number, 30.0f);
        EXPECT_EQ(outer.angleCell.number, 5.0f);
    }
    EXPECT_EQ(e.busy, 99);
    update();                                   // tick 100: finished, the scale from before
    EXPECT_NEAR(e.aCell.number, 0.99f, 1e-5f);  // 99 running ticks of 0.01
    EXPECT_EQ(e.sxCell.number, 2.0f);
    EXPECT_FALSE(e.pending().sxSet);
    update();  // retired: the clones go
    EXPECT_EQ(targets.size(), 1u);
}

TEST_F(EffectGhost, GhostOutFadesTheElementAndSwellsTheClones) {
    TestTarget &e = ghosted();
    auto *effect =
        static_cast<VyEffectGhost *>(list.append(VyEffectGhost::create(&e, VyEffectGhost::kOut, 0.5f, false)));
    ASSERT_EQ(e.fades.size(), 1u);
    EXPECT_EQ(e.fades[0], (std::vector<int>{0, 50, 1}));  // hide over 50 ticks, fx
    auto &inner = static_cast<TestTarget &>(*effect->innerClone);
    auto &outer = static_cast<TestTarget &>(*effect->outerClone);
    EXPECT_EQ(inner.angleCell.number, -5.0f);
    update(10);  // p = 20: clones' "a" + 0.025 a tick
    EXPECT_NEAR(inner.aCell.number, 0.25f, 1e-5f);
    EXPECT_NEAR(e.sxCell.number, 2.0f - 1.0f * 10 / 50, 1e-5f);
    EXPECT_NEAR(outer.sxCell.number, 2.0f + 0.2f * 10 / 50, 1e-5f);
    EXPECT_NEAR(inner.sxCell.number, 2.0f + 2.0f * 10 / 50, 1e-5f);
    update(40);
    EXPECT_EQ(e.busy, 0);  // the fx form keeps nothing waiting
    EXPECT_EQ(e.sxCell.number, 2.0f);
    // Removed while running: the clones go at once.
    TestTarget &again = ghosted();
    VyEffect *removed = list.append(VyEffectGhost::create(&again, VyEffectGhost::kOut, 1.0f, true));
    update();
    EXPECT_TRUE(list.remove(removed->id));
    update();
    EXPECT_EQ(targets.size(), 2u);
}

TEST_F(EffectGhost, NothingWithoutARenderableOrAClone) {
    TestTarget &bare = element();
    EXPECT_EQ(VyEffectGhost::create(&bare, VyEffectGhost::kIn, 1.0f, true), nullptr);
    TestTarget &lonely = ghosted();
    lonely.cloneStore = nullptr;
    EXPECT_EQ(VyEffectGhost::create(&lonely, VyEffectGhost::kIn, 1.0f, true), nullptr);
}
