// Move, rotate, rotate-to and rotate-around: per-tick values against hand-computed values, the
// finishing tick and the replacement rules.

#include "tests/engine/objects/EffectTestSupport.h"

#include <cmath>

#include "engine/objects/VyEffectMotion.h"

using namespace effects_test;
using Value = VyEffectTarget::Value;

namespace {

class EffectMotion : public EffectScene {
protected:
    VyEffect *run(std::unique_ptr<VyEffect> effect) { return list.append(std::move(effect)); }
};

}  // namespace

// Straight and curved moves: position after tick k of 100.
TEST_F(EffectMotion, MovePathTable) {
    struct Row {
        float height;
        float tx, ty;
        int tick;
        float x, y;
    };
    const Row rows[] = {
        {0, 200, 0, 1, 2, 0},
        {0, 200, 0, 50, 100, 0},
        {0, 200, 100, 25, 50, 25},
        // Height 100 to the right: the apex (100, -100) halfway; control (100, -200).
        {100, 200, 0, 50, 100, -100},
        {100, 200, 0, 25, 50, -75},
        {100, 200, 0, 100, 200, 0},
        // Negative height bends the other way.
        {-100, 200, 0, 50, 100, 100},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.height << " to " << r.tx << "," << r.ty << " tick " << r.tick);
        list.clear();
        TestTarget &e = element();
        run(std::make_unique<VyEffectMove>(r.height, &e, r.tx, r.ty, 1.0f));
        update(r.tick);
        EXPECT_NEAR(e.xCell.number, r.x, 1e-3f);
        EXPECT_NEAR(e.yCell.number, r.y, 1e-3f);
        EXPECT_TRUE(e.pending().positionSet);
        EXPECT_EQ(e.pending().x, e.xCell.number);
    }
}

TEST_F(EffectMotion, MoveSnapsToTargetAndCompletesOneTickLater) {
    TestTarget &e = element();
    e.xCell.setNumber(10.0f);
    TestCommand command("e****bb");
    command.setBlock(5, &block);
    start(std::make_unique<VyEffectMove>(30.0f, &e, 70.0f, -20.0f, 0.05f), command, 5);
    update(4);
    EXPECT_NE(e.xCell.number, 70.0f);
    update();  // tick 5: finished, snapped
    EXPECT_EQ(e.xCell.number, 70.0f);
    EXPECT_EQ(e.yCell.number, -20.0f);
    EXPECT_TRUE(scripting.closureRuns.empty());
    update();
    EXPECT_EQ(scripting.closureRuns.size(), 1u);
    // Negative durations count as 0 ticks: finished on the first tick.
    VyEffect *negative = run(std::make_unique<VyEffectMove>(0.0f, &e, 1.0f, 1.0f, -2.0f));
    EXPECT_EQ(negative->totalTicks, 0u);
    update();
    EXPECT_EQ(e.xCell.number, 1.0f);
}

// Rotate by 90 over a second from 30: the pending angle reaches 120 on tick 99; the finishing
// tick writes nothing; a turn by someone else meanwhile is absorbed.
TEST_F(EffectMotion, RotateReachesTargetOnLastRunningTick) {
    TestTarget &e = element();
    e.angleCell.setNumber(30.0f);
    VyEffect *effect = run(std::make_unique<VyEffectRotate>(&e, 90.0f, 1.0f));
    update();
    EXPECT_NEAR(e.angleCell.number, 30.0f + 90.0f / 99.0f, 1e-4f);
    update(49);
    e.angleCell.setNumber(e.angleCell.number + 17.0f);
    update(49);  // tick 99
    EXPECT_FLOAT_EQ(e.angleCell.number, 120.0f);
    EXPECT_FALSE(effect->finished);
    e.releaseAngle();
    update();  // tick 100
    EXPECT_TRUE(effect->finished);
    EXPECT_FALSE(e.pending().angleSet);
}

TEST_F(EffectMotion, RotateToTable) {
    struct Row {
        float from, to;
        bool backwards;
        float stored;   // target brought into [0, 360)
        float perTick;  // signed change on the first of 100 ticks
    };
    const Row rows[] = {
        {10, 350, false, 350, 340.0f / 99.0f},
        {10, 350, true, 350, -20.0f / 99.0f},
        {0, -90, false, 270, 270.0f / 99.0f},
        {370, 20, false, 20, 10.0f / 99.0f},
        {45, 45, false, 45, 0.0f},
        {100, 80, false, 80, 340.0f / 99.0f},
        {100, 80, true, 80, -20.0f / 99.0f},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.from << " to " << r.to << (r.backwards ? " backwards" : ""));
        list.clear();
        TestTarget &e = element();
        e.angleCell.setNumber(r.from);
        auto *effect =
            static_cast<VyEffectRotateTo *>(run(std::make_unique<VyEffectRotateTo>(&e, r.to, r.backwards, 1.0f)));
        EXPECT_EQ(effect->targetAngle, r.stored);
        update();
        EXPECT_NEAR(e.angleCell.number - r.from, r.perTick, 1e-3f);
        update(98);
        // The angle counts on from the element's own value (not normalised).
        const float total = r.perTick * 99.0f;
        EXPECT_NEAR(e.angleCell.number, r.from + total, 2e-2f);
    }
}

TEST_F(EffectMotion, RotateAroundTable) {
    struct Row {
        float x, y, cx, cy, angle, flag;
        float endX, endY, endAngle;
        int runningTicks;  // ticks until finished by the remaining angle
    };
    const Row rows[] = {
        {10, 0, 0, 0, 90, 1.0f, 0, 10, -90, 100},
        {10, 0, 0, 0, 90, 0.5f, 0, 10, 0, 100},  // only exactly 1 turns the element
        {5, 5, 5, 0, -180, 1.0f, 5, -5, 180, 100},
        {10, 0, 0, 0, 0, 1.0f, 10, 0, 0, 1},  // by 0: finished on the first tick
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.angle << " flag " << r.flag);
        list.clear();
        TestTarget &e = element();
        e.xCell.setNumber(r.x);
        e.yCell.setNumber(r.y);
        auto *effect = run(std::make_unique<VyEffectRotateAround>(r.cx, r.cy, &e, r.angle, r.flag, 1.0f));
        int ticks = 0;
        while (!effect->finished && ticks < 200) {
            update();
            ticks++;
        }
        EXPECT_EQ(ticks, r.runningTicks);
        EXPECT_NEAR(e.xCell.number, r.endX, 0.05f);
        EXPECT_NEAR(e.yCell.number, r.endY, 0.05f);
        EXPECT_NEAR(e.angleCell.number, r.endAngle, 0.05f);
        EXPECT_EQ(e.pending().angleSet, r.flag == 1.0f);
    }
}

// Rotate and rotate-to share a kind and replace each other; rotate-around is its own.
TEST_F(EffectMotion, RotateKindsReplaceEachOther) {
    TestTarget &e = element();
    TestCommand a("e**bb"), b("e***bb"), c("e*****bb");
    VyEffect *rotate = start(std::make_unique<VyEffectRotate>(&e, 90.0f, 1.0f), a, 3);
    VyEffect *around = start(std::make_unique<VyEffectRotateAround>(0.0f, 0.0f, &e, 90.0f, 1.0f, 1.0f), c, 6);
    VyEffect *rotateTo = start(std::make_unique<VyEffectRotateTo>(&e, 10.0f, false, 1.0f), b, 4);
    EXPECT_TRUE(rotate->finished);
    EXPECT_FALSE(around->finished);
    EXPECT_FALSE(rotateTo->finished);
}
