// The variable tween and the two wobbles: per-tick values, replacement by variable, and that the
// wobbles give the element its size and scale back however they end.

#include "tests/engine/objects/EffectTestSupport.h"

#include "engine/objects/VyEffectTick.h"

using namespace effects_test;
using Value = VyEffectTarget::Value;

namespace {

class EffectTick : public EffectScene {};

}  // namespace

TEST_F(EffectTick, TweenTable) {
    struct Row {
        float from, to, seconds;
        int tick;
        float value;
    };
    const Row rows[] = {
        {0, 10, 1, 1, 0.1f}, {0, 10, 1, 50, 5.0f}, {0, 10, 1, 99, 9.9f}, {0, 10, 1, 100, 10.0f},
        {5, -5, 0.1f, 5, 0}, {3, 7, 0, 1, 7},      {3, 7, -1, 1, 7},  // 0 or less: one tick
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.from << " to " << r.to << " in " << r.seconds << " tick " << r.tick);
        list.clear();
        ZValue cell;
        cell.setNumber(r.from);
        TestTarget &e = element();
        list.append(std::make_unique<VyEffectTick>(&e, &cell, r.to, r.seconds));
        update(r.tick);
        EXPECT_NEAR(cell.number, r.value, 1e-4f);
    }
}

TEST_F(EffectTick, TweenCompletesAfterLastTickAndTickCallbackSeesMovedValue) {
    TestTarget &e = element();
    ZValue cell;
    cell.setNumber(0.0f);
    TestCommand command("v**bb");
    command.setFunction(3, &functionF);
    command.setBlock(4, &block);
    std::vector<float> seen;
    scripting.onCall = [&](VyScriptFunction &, uint32_t) { seen.push_back(cell.number); };
    start(std::make_unique<VyEffectTick>(&e, &cell, 4.0f, 0.04f), command, 3);
    update(4);
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(cell.number, 4.0f);
    EXPECT_TRUE(scripting.closureRuns.empty());
    update();
    EXPECT_EQ(scripting.closureRuns.size(), 1u);
}

// A second tween of the same variable takes over (the first completes); tweens of other variables
// and of the same element go on side by side.
TEST_F(EffectTick, SameVariableIsReplacedOthersRunSideBySide) {
    TestTarget &e = element();
    TestTarget &other = element();
    ZValue a, b;
    a.setNumber(0.0f);
    b.setNumber(0.0f);
    TestCommand c1("v**bb"), c2("v**bb"), c3("v**bb");
    VyEffect *first = start(std::make_unique<VyEffectTick>(&e, &a, 100.0f, 1.0f), c1, 3);
    VyEffect *onB = start(std::make_unique<VyEffectTick>(&e, &b, 100.0f, 1.0f), c2, 3);
    VyEffect *second = start(std::make_unique<VyEffectTick>(&other, &a, -100.0f, 1.0f), c3, 3);
    EXPECT_TRUE(first->finished);
    EXPECT_FALSE(onB->finished);
    EXPECT_FALSE(second->finished);
}

TEST_F(EffectTick, TweenOfNonNumberEndsAtNextPass) {
    TestTarget &e = element();
    ZValue text;
    text.setText("x");
    VyEffect *effect = list.append(std::make_unique<VyEffectTick>(&e, &text, 1.0f, 1.0f));
    EXPECT_TRUE(effect->finished);
    ZValue number;
    number.setNumber(0.0f);
    VyEffect *later = list.append(std::make_unique<VyEffectTick>(&e, &number, 1.0f, 1.0f));
    update();
    number.setText("changed");
    update();
    EXPECT_TRUE(later->finished);
    EXPECT_EQ(list.count(), 1);
    update();
    EXPECT_EQ(list.count(), 0);
}

// Wobble with the defaults from a 10 x 10 image: the width grows 0.2 a tick while below 17,
// then the height, then both shrink back.
TEST_F(EffectTick, WobbleCycle) {
    struct Settings {
        float step, range, expectStep, expectRange;
    };
    for (const Settings &s :
         {Settings{0, 0, 0.2f, 7}, Settings{0, 3, 0.2f, 7}, Settings{0.5f, 0, 0.5f, 7}, Settings{1, 2, 1, 2}}) {
        list.clear();
        TestTarget &e = element();
        auto *wobble =
            static_cast<VyEffectWobble *>(list.append(std::make_unique<VyEffectWobble>(&e, s.step, s.range)));
        EXPECT_EQ(wobble->step, s.expectStep);
        EXPECT_EQ(wobble->range, s.expectRange);
    }
    list.clear();
    TestTarget &e = element();
    list.append(std::make_unique<VyEffectWobble>(&e, 1.0f, 2.0f));
    // (width, height) after each tick.
    const float expected[][2] = {{11, 10}, {12, 10}, {12, 11}, {12, 12}, {12, 12}, {11, 12},
                                 {10, 12}, {10, 11}, {10, 10}, {10, 10}, {11, 10}};
    for (const auto &row : expected) {
        update();
        EXPECT_EQ(e.baseWidth, row[0]);
        EXPECT_EQ(e.baseHeight, row[1]);
    }
    // An element with "a" 0 does not pulse.
    e.aCell.setNumber(0.0f);
    update(3);
    EXPECT_EQ(e.baseWidth, 11.0f);
}

TEST_F(EffectTick, WobbleRemovedOrClearedKeepsTheSizeItReached) {
    for (bool clear : {false, true}) {
        TestTarget &e = element();
        VyEffect *wobble = list.append(std::make_unique<VyEffectWobble>(&e, 0.0f, 0.0f));
        update(40);
        EXPECT_GT(e.baseWidth, 16.0f);
        const float width = e.baseWidth, height = e.baseHeight;
        EXPECT_GT(height, 10.0f);
        if (clear) {
            list.clear();
        } else {
            EXPECT_TRUE(list.remove(wobble->id));
        }
        EXPECT_EQ(e.baseWidth, width);
        EXPECT_EQ(e.baseHeight, height);
    }
}

TEST_F(EffectTick, WobbleOnceTicksAndRestoresScaleOnce) {
    TestTarget &e = element();
    e.sxCell.setNumber(2.0f);
    VyEffectWobbleOnce::Settings settings = VyEffectWobbleOnce::defaults(e);
    EXPECT_EQ(settings.baseSx, 2.0f);
    settings.smoothing = 0.0f;
    EXPECT_FALSE(VyEffectWobbleOnce::isActive(e));
    list.append(std::make_unique<VyEffectWobbleOnce>(&e, settings));
    EXPECT_TRUE(VyEffectWobbleOnce::isActive(e));
    update();
    // Phase 10, decay 1: sx = 2 (1 - 0.2 sin 10), sy = 1 (1 - 0.2 cos 10).
    EXPECT_NEAR(e.sxCell.number, 2.0f * (1.0f - 0.2f * 0.17364818f), 1e-4f);
    EXPECT_NEAR(e.syCell.number, 1.0f - 0.2f * 0.98480775f, 1e-4f);
    update();
    // Phase 20, decay 0.97.
    EXPECT_NEAR(e.sxCell.number, 2.0f * (1.0f - 0.2f * 0.34202014f * 0.97f), 1e-4f);
    // Decay below 0.01 ends it: 0.97^k < 0.01 at k = 152; retired a tick later.
    update(150);
    EXPECT_TRUE(VyEffectWobbleOnce::isActive(e));
    update(2);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(VyEffectWobbleOnce::isActive(e));
    EXPECT_EQ(e.sxCell.number, 2.0f);
    EXPECT_EQ(e.syCell.number, 1.0f);
}

// The wobbles may be kept by another scene's list than their element's: an element that goes
// first leaves them ticking and ending without touching it.
TEST_F(EffectTick, WobblesOutliveTheirElement) {
    for (bool clear : {false, true}) {
        auto gone = std::make_unique<TestTarget>(&list, &script());
        list.append(std::make_unique<VyEffectWobble>(gone.get(), 0.0f, 0.0f));
        list.append(std::make_unique<VyEffectWobbleOnce>(gone.get(), VyEffectWobbleOnce::defaults(*gone)));
        update(2);
        gone.reset();
        if (!clear) update(3);
        list.clear();
        EXPECT_EQ(list.count(), 0);
    }
}

TEST_F(EffectTick, WobbleOnceWithoutDampingRunsUntilRemovedAndSmooths) {
    TestTarget &e = element();
    VyEffectWobbleOnce::Settings settings = VyEffectWobbleOnce::defaults(e);
    settings.damping = 0.0f;
    VyEffect *effect = list.append(std::make_unique<VyEffectWobbleOnce>(&e, settings));
    update();
    // Smoothing 5: a fifth of the way to the goal 1 - 0.2 sin 10.
    EXPECT_NEAR(e.sxCell.number, 1.0f + (1.0f - 0.2f * 0.17364818f - 1.0f) / 5.0f, 1e-5f);
    update(500);
    EXPECT_FALSE(effect->finished);
    e.sxCell.setNumber(0.3f);  // whatever it is now, removal restores the scale from before
    EXPECT_TRUE(list.remove(effect->id));
    EXPECT_EQ(e.sxCell.number, 1.0f);
    EXPECT_FALSE(VyEffectWobbleOnce::isActive(e));
    // An element whose "a" is 0 ends it.
    e.aCell.setNumber(0.0f);
    VyEffect *hidden = list.append(std::make_unique<VyEffectWobbleOnce>(&e, settings));
    update();
    EXPECT_TRUE(hidden->finished);
}
