/*
 * Checks how keyframe tracks turn an element's frame time into a cell value, and how idle motion
 * moves an element from tick to tick. The track tests load keys into a small fixture and read
 * values back by time, or let the track write into the element itself. The motion tests set
 * periods and amplitudes, call restart, then step update one tick at a time and read the element's
 * cells. A period of 1.0 spans 100 ticks, so the loop lengths below follow from the periods.
 */
#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/element/ZSceneElementProperty.h"
#include "engine/core/base/ZProducer.h"
#include "framework/system/KRandom.h"
#include "engine/core/base/ZIdentifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// A track over an element, its keys from pools of its own.
struct Track {
    explicit Track(std::vector<std::pair<int, float>> keys, bool angle = false) {
        // The capacity is exactly the number of keys given, so every fixture starts full and a
        // further addKey must fail.
        track.init(
            &element, static_cast<int>(keys.size()), times, values,
            &element.cells().animated(angle ? ZSceneElementCells::Animated::Angle : ZSceneElementCells::Animated::X));
        for (auto [t, v] : keys) track.addKey(t, v);
    }
    float at(float t) {
        // If valueAt fails without writing, the test goes on with -999, a value no case expects.
        float v = -999.0f;
        EXPECT_TRUE(track.valueAt(t, v));
        return v;
    }

    // The track is handed the addresses of the pools and the element, so they are declared before
    // it and outlive it on destruction.
    ZProducer<int32_t> times;
    ZProducer<float> values;
    ZSceneElement element;
    ZSceneElementProperty track;
};

TEST(KeyframeTrack, InterpolatesLoopsAndHoldsAtTheEdges) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, float>> keys;
        float time;
        float expected;
    };
    // Times beyond the last key wrap by that key's time, while the last key itself does not: 100
    // gives 10, not the value at 0. With keys at 20 and 100, time 110 becomes 10 and extends the
    // first segment backwards: 4 + (10 - 20) / 80 * 4 = 3.5. With keys out of order, time 60 stops
    // at the key at 80 and blends from the one before it: 1 + 60 / 80 = 1.75.
    const Case cases[] = {
        {"between two keys", {{0, 0}, {100, 10}}, 50, 5},
        {"past the last key the time wraps", {{0, 0}, {100, 10}}, 150, 5},
        {"before the first key the first value", {{0, 0}, {100, 10}}, -5, 0},
        {"on the last key", {{0, 0}, {100, 10}}, 100, 10},
        {"the frame time is rounded", {{0, 0}, {100, 100}}, 49.5f, 50},
        {"a last key time of 0 holds the last value", {{0, 3}, {0, 7}}, 250, 7},
        {"a single key", {{40, 6}}, 0, 6},
        {"a wrap before the first key reaches back along the first segment", {{20, 4}, {100, 8}}, 110, 3.5f},
        {"a wrap before equal first keys takes the second", {{20, 4}, {20, 6}, {100, 8}}, 110, 6},
        {"equal key times do not divide by zero", {{0, 1}, {50, 2}, {50, 6}, {100, 8}}, 50, 6},
        {"keys out of order stay between the keys found", {{0, 1}, {80, 2}, {40, 6}, {100, 8}}, 60, 1.75f},
        {"three keys, the second segment", {{0, 0}, {10, 10}, {30, 50}}, 20, 30},
    };
    for (const Case &c : cases) {
        Track t(c.keys);
        EXPECT_FLOAT_EQ(t.at(c.time), c.expected) << c.what;
        EXPECT_FALSE(std::isnan(t.at(c.time))) << c.what;
    }
}

TEST(KeyframeTrack, AnglesTakeTheShortWayRound) {
    // Results are not brought back under 360: going from 350 to 10 counts the end as 370, so
    // halfway is 360. In the next case 10 and 730 are the same direction, which leaves nothing to
    // turn.
    EXPECT_FLOAT_EQ(Track({{0, 350}, {100, 10}}, true).at(50), 360);
    EXPECT_FLOAT_EQ(Track({{0, 10}, {100, 730}}, true).at(50), 730);
    EXPECT_FLOAT_EQ(Track({{0, 0}, {100, 90}}, true).at(50), 45);
    EXPECT_FLOAT_EQ(lerpAngle(10, 10, 30, 60, 10), 60);  // equal times: the later key
}

TEST(KeyframeTrack, KeysBeyondTheCapacityAreIgnoredAndEvaluationWritesANumber) {
    Track t({{0, 1}, {10, 2}});
    EXPECT_FALSE(t.track.addKey(20, 3));
    EXPECT_EQ(t.track.count, 2);
    // Text in the cell first, so that the number found afterwards can only come from evaluate.
    // Frame time 5 lies halfway between the keys 1 and 2, hence 1.5.
    t.element.getMember(ZId::x)->setText("not a number");
    t.element.setFrameTime(5);
    t.element.animator().setFrameCount(10);
    t.track.evaluate();
    EXPECT_TRUE(t.element.cells().x().isNumber());
    EXPECT_FLOAT_EQ(t.element.cells().x().number, 1.5f);
    EXPECT_FLOAT_EQ(t.element.drawCells().currentFrame.number, 0.05f);

    // A track that was never initialised has no keys and must report that it has no value.
    ZSceneElementProperty empty;
    float v = 0;
    EXPECT_FALSE(empty.valueAt(3, v));
}

// ---- idle motion ----

struct Motion {
    Motion() {
        element.cells().turnTo(0);
        element.cells().moveTo(100, 50);
        element.cells().setScale(1, 1);
        motion.init(&element);
        motion.settings.enabled = 1;
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; i++) motion.update();
    }
    ZSceneElement element;
    VyElementIdleMotion motion;
};

TEST(IdleMotion, SwingsDownThenBack) {
    Motion m;
    // One period covers one leg of the swing, from 0 to minus twice the amplitude: -20 after 100
    // ticks. The turn takes a tick of its own before the 100 ticks back.
    m.motion.settings.swingPeriod = 1.0f;
    m.motion.settings.swingAmplitude = 10.0f;
    m.motion.restart();
    m.run(1);
    EXPECT_NEAR(m.element.cells().angle().number, 0.0f, 0.01f);
    m.run(99);
    EXPECT_NEAR(m.element.cells().angle().number, -20.0f, 0.01f);
    m.run(1);  // the turn
    m.run(100);
    EXPECT_NEAR(m.element.cells().angle().number, 0.0f, 0.01f);
}

TEST(IdleMotion, DisabledFreezesEverything) {
    Motion m;
    // Replaces all settings, including the enabled flag the fixture had set.
    m.motion.settings = {};
    m.motion.settings.swingPeriod = 1.0f;
    m.motion.settings.swingAmplitude = 10.0f;
    m.motion.settings.swayPeriod = 1.0f;
    m.motion.settings.swayDistanceX = 5.0f;
    m.motion.restart();
    m.run(30);
    EXPECT_FLOAT_EQ(m.element.cells().angle().number, 0.0f);
    EXPECT_FLOAT_EQ(m.element.cells().x().number, 100.0f);
}

TEST(IdleMotion, SwaysAroundThePlacedPositionWithinItsDistance) {
    // Seeded before the motion exists, so that its random draws repeat from run to run.
    KRandom::seed(7);
    Motion m;
    m.motion.settings.swayPeriod = 1.0f;
    m.motion.settings.swayDistanceX = 10.0f;
    m.motion.restart();
    float low = 1e9f, high = -1e9f;
    // Long enough to reach both extremes, whose midpoint must then be the placed x of 100.
    for (int i = 0; i < 300; i++) {
        m.motion.update();
        low = std::min(low, m.element.cells().x().number);
        high = std::max(high, m.element.cells().x().number);
    }
    // The working distance is drawn between half and one and a half times the configured one.
    EXPECT_NEAR((low + high) / 2, 100.0f, 0.1f);
    EXPECT_GE(high - 100.0f, 5.0f - 0.01f);
    EXPECT_LE(high - 100.0f, 15.0f + 0.01f);
    EXPECT_FLOAT_EQ(m.element.cells().y().number, 50.0f);
}

TEST(IdleMotion, PulsesNeverDriveTheScaleBelowZeroAndOpacityBelowZeroIsIgnored) {
    KRandom::seed(11);
    Motion m;
    m.element.cells().setScale(0.2f, 0.2f);
    m.motion.settings.pulsePeriod = 0.5f;
    m.motion.settings.pulseAmplitudeX = 80.0f;
    m.motion.settings.pulseAmplitudeY = 80.0f;
    m.motion.settings.pulseRandom = 1;
    m.motion.settings.opacityPeriod = 0.5f;
    m.motion.settings.opacityAmplitude = -10.0f;
    m.motion.restart();
    for (int i = 0; i < 400; i++) {
        m.motion.update();
        // ASSERT ends the test at the first bad tick instead of reporting up to 400 of them.
        ASSERT_GE(m.element.cells().sx().number, 0.0f);
        ASSERT_GE(m.element.cells().sy().number, 0.0f);
        ASSERT_EQ(m.motion.opacityOffset(), 0.0f);
    }
}

TEST(IdleMotion, OpacityBreathesWithinItsAmplitude) {
    Motion m;
    m.motion.settings.opacityPeriod = 1.0f;
    m.motion.settings.opacityAmplitude = 20.0f;
    m.motion.restart();
    EXPECT_TRUE(m.motion.variesAlpha());
    float high = 0;
    for (int i = 0; i < 100; i++) {
        m.motion.update();
        // The offset's size is compared without its sign. Amplitudes are in hundredths, so 20
        // peaks at 0.2.
        high = std::max(high, std::fabs(m.motion.opacityOffset()));
    }
    EXPECT_NEAR(high, 0.2f, 0.001f);
}

TEST(IdleMotion, TheCurveRunsFromItsStartToItsEnd) {
    const ZScenePoint p0{0, 0}, p1{10, 20}, p2{20, 0};
    ZScenePoint start = VyElementIdleMotion::bezier(p0, p1, p2, 0);
    ZScenePoint middle = VyElementIdleMotion::bezier(p0, p1, p2, 0.5f);
    ZScenePoint end = VyElementIdleMotion::bezier(p0, p1, p2, 1);
    EXPECT_FLOAT_EQ(start.x, 0);
    EXPECT_FLOAT_EQ(middle.x, 10);
    // The curve is pulled towards the middle point without reaching it: y is 0.5 * 20 = 10 there,
    // not 20.
    EXPECT_FLOAT_EQ(middle.y, 10);
    EXPECT_FLOAT_EQ(end.x, 20);
}

}  // namespace
