#pragma once
// The small numeric routines every subsystem shares: rounding, the ranged random integer and the
// sine and cosine tables.

#include <climits>
#include <cstdint>

// Truncates towards zero as a cast does, but stays defined for any number (script numbers and
// game data may hold anything): values beyond the int range saturate, NaN gives 0. Inline, with
// roundToInt: a scene's draw rounds the frame of every element it draws.
inline int truncateToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3. Values beyond the int range saturate,
// NaN gives 0.
inline int roundToInt(float x) {
    const double value = x;
    return truncateToInt(value > 0.0 ? value + 0.5 : value - 0.5);
}

// truncateToInt(x) held to [low, high] (low <= high): for counts and steps that other integers
// are added to, where even a saturated value would overflow the sum.
int truncateToRange(double x, int low, int high);

// A random integer from a to b (a <= b) drawn from the framework's generator (KRandom): b comes a
// little less often than the others (a share of 0.95), and with a negative a the truncation
// towards zero favours 0.
int randomInt(int a, int b);

// The same formula on a given 32-bit random word r.
int randomIntFrom(uint32_t r, int a, int b);

// Sine and cosine of angles in degrees from two tables of 65,536 entries; the cosine table
// follows the sine table directly, so cos(i) is also entry i + 65,536 of `values`.
struct ZTrigTables {
    static constexpr int kSize = 65536;
    static constexpr float kIndexPerDegree = 182.04445f;

    static float values[2 * kSize];

    static float *sine() { return values; }
    static float *cosine() { return values + kSize; }

    // Index of an angle in degrees: truncated towards zero, low 16 bits, so negative angles and
    // angles above 360 wrap.
    static int index(float degrees) {
        const float scaled = degrees * kIndexPerDegree;
        // Beyond +-2^31 the low 16 bits of the truncation are all zero anyway.
        if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
        return static_cast<int>(static_cast<int64_t>(scaled) & 0xFFFF);
    }
    static float sinDeg(float degrees) { return values[index(degrees)]; }
    static float cosDeg(float degrees) { return values[kSize + index(degrees)]; }
};

// Fills ZTrigTables; run once at start-up.
void buildTrigTables();

// The empty operation bound wherever a slot has nothing to do.
inline void doNothing() {}
