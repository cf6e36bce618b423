/*
 * Checks rounding, truncation, random ranges and trigonometry tables against fixed inputs and
 * results, then the shared generator that supplies the random draws. The conversion helpers need
 * no setup, but the table lookups are only read once the tables are built. The generator keeps one
 * state for all callers, so both tests that draw from it seed it first. The last test lets two
 * threads draw at once and compares their pooled values with a std::mt19937 of the same seed.
 */
#include "engine/core/base/ZMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// 0.49999997f catches rounding done by adding 0.5f: that float sum is already 1.0 and would give
// 1, not 0. Values beyond int saturate, and NaN gives 0.
TEST(ZMath, RoundToIntHalvesAwayFromZero) {
    struct Case {
        float x;
        int expected;
    } cases[] = {{0.0f, 0},
                 {0.4f, 0},
                 {0.5f, 1},
                 {2.5f, 3},
                 {-0.5f, -1},
                 {-2.5f, -3},
                 {-2.4f, -2},
                 {0.49999997f, 0},
                 {1e10f, INT_MAX},
                 {-1e10f, INT_MIN},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case &c : cases) EXPECT_EQ(roundToInt(c.x), c.expected) << c.x;
}

// Fractions are cut towards zero, so 100.99 becomes 100 and is within range, while -7.0 is raised
// to -5. NaN gives 0, which lies inside this range.
TEST(ZMath, TruncationSaturatesAndHoldsToItsRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int truncated;
        int ranged;  // held to [-5, 100]
    } cases[] = {{2.9, 2, 2},         {-2.9, -2, -2},      {1e10, INT_MAX, 100}, {-1e10, INT_MIN, -5},
                 {inf, INT_MAX, 100}, {-inf, INT_MIN, -5}, {nan, 0, 0},          {2147483647.5, INT_MAX, 100},
                 {-7.0, -7, -5},      {100.99, 100, 100}};
    for (const Case &c : cases) {
        EXPECT_EQ(truncateToInt(c.x), c.truncated) << c.x;
        EXPECT_EQ(truncateToRange(c.x, -5, 100), c.ranged) << c.x;
    }
}

TEST(ZMath, RandomIntStaysInRange) {
    const uint32_t lowest = 0, highest = 0xFFFFFFFFu, middle = 0x80000000u;
    EXPECT_EQ(randomIntFrom(lowest, 0, 0), 0);
    EXPECT_EQ(randomIntFrom(highest, 0, 0), 0);
    EXPECT_EQ(randomIntFrom(lowest, 1, 6), 1);
    EXPECT_EQ(randomIntFrom(highest, 1, 6), 6);  // r x 2^-32 rounds to 1.0, still below 7
    // Halfway from 1 to 7 is 4, so the expected 3 shows that the scaled span stays just short of
    // 6.
    EXPECT_EQ(randomIntFrom(middle, 1, 6), 3);
    // With a negative low end the truncation goes towards zero: -3 only for r = 0.
    EXPECT_EQ(randomIntFrom(lowest, -3, 3), -3);
    // 0x01000000 is 1/256 of 2^32, and -3 + 7/256 is about -2.97, which truncates to -2.
    EXPECT_EQ(randomIntFrom(0x01000000u, -3, 3), -2);
    EXPECT_EQ(randomIntFrom(middle, -3, 3), 0);
    EXPECT_EQ(randomIntFrom(highest, -3, 3), 3);
}

TEST(ZMath, TrigTablesAtKnownAngles) {
    // Must run before the lookups below. A full turn is 65536 steps: 30 degrees is 5461.33, cut to
    // 5461, and -90 wraps to 65536 - 16384 = 49152.
    buildTrigTables();
    struct Case {
        float degrees;
        int index;
        float sine, cosine;
    } cases[] = {{0.0f, 0, 0.0f, 1.0f},        {90.0f, 16384, 1.0f, 0.0f},  {180.0f, 32768, 0.0f, -1.0f},
                 {-90.0f, 49152, -1.0f, 0.0f}, {450.0f, 16384, 1.0f, 0.0f}, {30.0f, 5461, 0.5f, 0.8660254f}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZTrigTables::index(c.degrees), c.index) << c.degrees;
        EXPECT_NEAR(ZTrigTables::sinDeg(c.degrees), c.sine, 2e-4f) << c.degrees;
        EXPECT_NEAR(ZTrigTables::cosDeg(c.degrees), c.cosine, 2e-4f) << c.degrees;
    }
    // The cosine table follows the sine table directly.
    EXPECT_EQ(ZTrigTables::sine() + ZTrigTables::kSize, ZTrigTables::cosine());
    EXPECT_EQ(ZTrigTables::index(1e30f), 0);
}

}  // namespace

#include "framework/system/KRandom.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(ZMath, RandomIntFromTheFrameworkGenerator) {
    KRandom::seed(1234);
    bool seen[7] = {};
    for (int i = 0; i < 2000; i++) {
        int value = randomInt(1, 6);
        // An ASSERT leaves the test at once, so a value out of range never gets to index seen
        // below.
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen[value] = true;
        ASSERT_EQ(randomInt(0, 0), 0);
    }
    for (int v = 1; v <= 6; v++) EXPECT_TRUE(seen[v]) << v;
}

// The main thread draws (particles, scripts) while a content's scripts draw on the loader thread:
// every value of the seed's sequence is handed out once, none twice, none torn.
TEST(ZMath, RandomDrawsOfTwoThreadsShareOneSequence) {
    constexpr uint32_t kSeed = 20240601;
    constexpr size_t kDraws = 50000;  // several regenerations of the state each
    KRandom::seed(kSeed);
    std::vector<uint32_t> loader(kDraws), main(kDraws);
    std::atomic<int> ready{0};
    // Both start drawing together, so that their draws overlap.
    auto draw = [&ready](std::vector<uint32_t> &values) {
        ready++;
        while (ready.load() < 2) std::this_thread::yield();
        for (uint32_t &value : values) value = KRandom::next();
    };
    std::thread other(draw, std::ref(loader));
    draw(main);
    other.join();

    std::vector<uint32_t> drawn = loader;
    drawn.insert(drawn.end(), main.begin(), main.end());
    std::mt19937 reference(kSeed);
    std::vector<uint32_t> expected(2 * kDraws);
    for (uint32_t &value : expected) value = reference();
    // How the two threads interleave differs from run to run, so only the sorted values can be
    // compared. A value drawn twice or skipped still shows as a difference.
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(drawn == expected);
}

}  // namespace
