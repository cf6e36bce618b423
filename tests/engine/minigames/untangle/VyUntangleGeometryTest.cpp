// The untangle geometry: crossings, angles at a shared pin around the low-angle limit, the tangle
// marks, and the bounded tiling of a string.

#include "engine/minigames/untangle/VyUntangleGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace geometry = VyUntangleGeometry;

// Pins told apart by their address.
const char kPins[8] = {};
// Only the address matters, never the content. The index must stay within 0 to 7.
const void *pin(int i) { return &kPins[i]; }

// Takes each pin beside its place, while the struct holds both pins first and then both places.
// Pin and place are independent, so two different pins can lie on one spot.
VyUntangleSegment segment(int a, VyUntanglePoint pa, int b, VyUntanglePoint pb) { return {pin(a), pin(b), pa, pb}; }

// Two strings from pin 0 at the origin, the second turned by degrees from the first.
std::pair<VyUntangleSegment, VyUntangleSegment> fan(double degrees, float length = 100.0f) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return {segment(0, {0, 0}, 1, {length, 0}),
            segment(0, {0, 0}, 2, {float(length * std::cos(r)), float(length * std::sin(r))})};
}

// The answer may not depend on which string comes first, so each pair is asked both ways round.
TEST(UntangleGeometry, Crossings) {
    struct Case {
        const char *what;
        VyUntangleSegment s, t;
        bool cross;
    };
    // Meeting at an end is not a crossing: the T that stops at (50, 0) is free, and the one that
    // goes 5 past it is not. One shared pin never crosses, but two shared pins do. Strings on one
    // line count as crossing even with a gap between them, here from 10 to 50, and so does a
    // string shrunk to a point on the other's line.
    const Case cases[] = {
        {"an X", segment(0, {0, 0}, 1, {100, 100}), segment(2, {0, 100}, 3, {100, 0}), true},
        {"apart", segment(0, {0, 0}, 1, {100, 0}), segment(2, {0, 50}, 3, {100, 50}), false},
        {"a T just touching", segment(0, {0, 0}, 1, {100, 0}), segment(2, {50, 0}, 3, {50, 100}), false},
        {"a T through", segment(0, {0, 0}, 1, {100, 0}), segment(2, {50, -5}, 3, {50, 100}), true},
        {"sharing a pin", segment(0, {0, 0}, 1, {100, 0}), segment(0, {0, 0}, 2, {0, 100}), false},
        {"the same two pins", segment(0, {0, 0}, 1, {100, 40}), segment(1, {100, 40}, 0, {0, 0}), true},
        {"on one line, apart", segment(0, {0, 0}, 1, {10, 0}), segment(2, {50, 0}, 3, {90, 0}), true},
        {"parallel", segment(0, {0, 0}, 1, {100, 0}), segment(2, {0, 1}, 3, {100, 1}), false},
        {"pins on one spot", segment(0, {5, 5}, 1, {5, 5}), segment(2, {0, 0}, 3, {10, 10}), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(geometry::cross(c.s, c.t), c.cross) << c.what;
        EXPECT_EQ(geometry::cross(c.t, c.s), c.cross) << c.what << " (swapped)";
    }
}

TEST(UntangleGeometry, AnglesAtASharedPinAroundTheLimit) {
    struct Case {
        double degrees;
        bool sharp;  // below the default limit of 10
    };
    // The limit is approached to half a degree from both sides. 170 has to come back as 170 and
    // not as 10: the angle is between the directions leading away from the pin, not between the
    // two lines.
    for (const Case c : {Case{90, false}, Case{45, false}, Case{10.5, false}, Case{9.5, true}, Case{5, true},
                         Case{1, true}, Case{170, false}}) {
        const auto [s, t] = fan(c.degrees);
        EXPECT_NEAR(geometry::angleAtSharedPin(s, t), c.degrees, 0.05) << c.degrees;
        std::vector<uint8_t> tangled;
        EXPECT_EQ(geometry::markTangled({s, t}, geometry::kDefaultLowAngle, tangled), c.sharp) << c.degrees;
        // A sharp angle marks both strings of the pair, never just one.
        EXPECT_EQ(tangled, std::vector<uint8_t>(2, c.sharp ? 1 : 0)) << c.degrees;
    }
    // The shared pin found whichever ends the strings meet with.
    const auto [s, t] = fan(30);
    // Pins and places are swapped together. Swapping only one of them would move the shared pin
    // away from the origin.
    const VyUntangleSegment reversed = {t.pinB, t.pinA, t.b, t.a};
    EXPECT_NEAR(geometry::angleAtSharedPin(reversed, s), 30.0, 0.05);
    EXPECT_NEAR(geometry::angleAtSharedPin(s, reversed), 30.0, 0.05);
}

// An angle needs exactly one shared pin. With none there is nowhere to measure it, and with both
// there is no second direction, so each gives kNoAngle.
TEST(UntangleGeometry, NoAngleWithoutTwoOtherPins) {
    EXPECT_EQ(geometry::angleAtSharedPin(segment(0, {0, 0}, 1, {9, 0}), segment(2, {0, 5}, 3, {9, 5})),
              geometry::kNoAngle);
    EXPECT_EQ(geometry::angleAtSharedPin(segment(0, {0, 0}, 1, {9, 0}), segment(1, {9, 0}, 0, {0, 0})),
              geometry::kNoAngle);
    // Pin 1 lies on pin 0, so the first string has no direction. The answer is 0 and not kNoAngle,
    // and 0 is below any positive limit.
    EXPECT_EQ(geometry::angleAtSharedPin(segment(0, {0, 0}, 1, {0, 0}), segment(0, {0, 0}, 2, {9, 0})), 0.0f);
}

TEST(UntangleGeometry, TangleMarksOnlyThePairsThatMeetBadly) {
    // A square of four pins with its two diagonals crossing, and a fifth string far away.
    const std::vector<VyUntangleSegment> strings = {
        segment(0, {0, 0}, 1, {100, 100}),
        segment(2, {100, 0}, 3, {0, 100}),
        segment(0, {0, 0}, 2, {100, 0}),
        segment(5, {500, 500}, 6, {600, 500}),
    };
    std::vector<uint8_t> tangled;
    EXPECT_TRUE(geometry::markTangled(strings, geometry::kDefaultLowAngle, tangled));
    // The third string meets both diagonals at 45 degrees, well above the limit, so it stays free
    // although both its neighbours are tangled.
    EXPECT_EQ(tangled, (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_FALSE(geometry::markTangled({strings[0], strings[2], strings[3]}, 40.0f, tangled));
    EXPECT_TRUE(geometry::markTangled({strings[0], strings[2]}, 46.0f, tangled)) << "45 degrees at pin 0";
    // The marks of the call before are still in the vector, and an empty list of strings has to
    // clear them.
    EXPECT_FALSE(geometry::markTangled({}, 10.0f, tangled));
    EXPECT_TRUE(tangled.empty());
}

TEST(UntangleGeometry, TilingAlongAString) {
    // Each end is pulled in by one pixel, so 0 to 102 becomes 1 to 101. Tiles 11 wide overlap by
    // one and advance 10; 100 / 10 + 1 gives 11 tiles, the last starting right at the end.
    const geometry::Tiling tiling = geometry::tiling({0, 0}, {102, 0}, 11.0f, false);
    EXPECT_FLOAT_EQ(tiling.start.x, 1.0f);
    EXPECT_FLOAT_EQ(tiling.end.x, 101.0f);
    EXPECT_FLOAT_EQ(tiling.length, 100.0f);
    EXPECT_EQ(tiling.advance, 10);
    EXPECT_EQ(tiling.count, 11);
    EXPECT_FLOAT_EQ(tiling.tile(10).x, 101.0f);
    EXPECT_NEAR(tiling.rotation, 1.0f - 180.0f, 1e-3f) << "a is the direction from B to A";

    // 7.6 less the overlap is 6.6, which becomes a whole step of 7. The direction from B to A is
    // -90 degrees here, and the rotation is 1 minus that, 91.
    const geometry::Tiling down = geometry::tiling({10, 10}, {10, 60}, 7.6f, false);
    EXPECT_EQ(down.advance, 7);
    EXPECT_EQ(down.tile(1).y, 18.0f) << "11 + 7, whole pixels";
    EXPECT_NEAR(down.rotation, 1.0f + 90.0f, 1e-3f);

    EXPECT_EQ(geometry::tiling({0, 0}, {300, 0}, 20.0f, true).count, 1) << "a stretched string is one piece";
}

TEST(UntangleGeometry, TilingIsBoundedForTinyTilesAndFarPins) {
    struct Case {
        float width;
        float length;
        int advance;
        int count;
    };
    // The pulled-in length of 100 is 98, so a step of 1 gives 99 tiles. The step never falls below
    // 1, which keeps the count finite. A billion pixels in steps of 9 is cut at kMaxTiles, and a
    // width of 1e12 has its step cut to a value that fits an int.
    const Case cases[] = {
        {2.0f, 100.0f, 1, 99},  // step 2: one pixel on
        {1.0f, 100.0f, 1, 99},  // step 1 would never move
        {0.0f, 100.0f, 1, 99},  // a template scaled to nothing
        {-3.0f, 100.0f, 1, 99}, {10.0f, 1e9f, 9, geometry::kMaxTiles}, {1e12f, 100.0f, 1000000000, 1},
    };
    for (const Case &c : cases) {
        const geometry::Tiling tiling = geometry::tiling({0, 0}, {c.length, 0}, c.width, false);
        EXPECT_EQ(tiling.advance, c.advance) << c.width;
        EXPECT_EQ(tiling.count, c.count) << c.width << " " << c.length;
    }
    // Both pins on one spot leave a length of zero and no direction. There must still be one tile,
    // at a finite place.
    const geometry::Tiling nowhere = geometry::tiling({5, 5}, {5, 5}, 10.0f, false);
    EXPECT_EQ(nowhere.count, 1);
    EXPECT_TRUE(std::isfinite(nowhere.tile(0).x));
}

}  // namespace
