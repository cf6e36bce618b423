/*
 * Holds double-to-int conversions within a range, maps random words onto integer ranges and fills
 * the shared trig tables, which read as zero until buildTrigTables has run.
 */
#include "engine/core/base/ZMath.h"

#include "framework/system/KRandom.h"

#include <climits>
#include <cmath>

float ZTrigTables::values[2 * ZTrigTables::kSize];

int truncateToRange(double x, int low, int high) {
    const int value = truncateToInt(x);
    return value < low ? low : value > high ? high : value;
}

int randomIntFrom(uint32_t r, int a, int b) {
    // Single precision throughout: r x 2^-32 may round up to 1.0, which the 0.95 keeps below b + 1.
    float unit = static_cast<float>(r) * 2.3283064e-10f;
    // With a = 1 and b = 3 the span is 2.95, so even a unit of 1.0 gives 3.95, which truncates to
    // 3.
    float span = static_cast<float>(b - a) + 0.95f;
    return truncateToInt(unit * span + static_cast<float>(a));
}

int randomInt(int a, int b) { return randomIntFrom(KRandom::next(), a, b); }

void buildTrigTables() {
    const float step = 9.58738e-5f;  // 2 pi / 65,536
    float *sine = ZTrigTables::sine();
    float *cosine = ZTrigTables::cosine();
    for (int i = 0; i < ZTrigTables::kSize; i++) {
        float angle = static_cast<float>(i) * step;
        sine[i] = std::sin(angle);
        cosine[i] = std::cos(angle);
    }
}
