/*
 * Drives one cell of an element from sorted time and value arrays. init must come first, since it
 * takes the arrays from the pools; addKey then fills them in order, and evaluate reads the
 * element's frame time, has valueAt find and blend the surrounding keys, and stores the result.
 */
#include "engine/content/element/ZSceneElementProperty.h"

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZProducer.h"

#include <cmath>

namespace {

// Where t falls between ta and tb: below 0 for a time wrapped to before the first key, which
// the first two keys then reach back to. 1 when the two times are equal or out of order, so that
// the later key holds.
float fraction(int32_t ta, int32_t tb, float t) {
    if (tb <= ta) return 1.0f;
    return (t - static_cast<float>(ta)) / static_cast<float>(tb - ta);
}

}  // namespace

float lerpAngle(int32_t ta, int32_t tb, float va, float vb, float t) {
    const float h = std::fabs(vb - va) - 180.0f;
    // A gap of exactly 180 degrees is left alone; beyond it the smaller angle is raised by whole
    // turns. From 350 to 10, h is 160 and vb becomes 370, so the result may pass 360.
    if (h > 0.0f) {
        const float raise = (std::floor(h / 360.0f) + 1.0f) * 360.0f;
        if (va < vb) va += raise;
        else vb += raise;
    }
    return va + (vb - va) * fraction(ta, tb, t);
}

void ZSceneElementProperty::init(ZSceneElement *owner, int keyCapacity, ZProducer<int32_t> &timePool,
                                 ZProducer<float> &valuePool, ZValue *targetCell) {
    element = owner;
    count = 0;
    target = targetCell;
    isAngle = owner && targetCell == &owner->cells().angle();
    times = timePool.allocate(keyCapacity);
    values = valuePool.allocate(keyCapacity);
    // If either array is lacking, a capacity of 0 makes addKey refuse before it writes through
    // null.
    capacity = times && values ? keyCapacity : 0;
}

bool ZSceneElementProperty::addKey(int32_t time, float value) {
    if (count >= capacity) return false;
    times[count] = time;
    values[count] = value;
    count++;
    return true;
}

bool ZSceneElementProperty::valueAt(float frameTime, float &value) const {
    if (count < 1) return false;
    if (count == 1) {
        value = values[0];
        return true;
    }
    int32_t t = roundToInt(frameTime);
    if (t < times[0]) {
        value = values[0];
        return true;
    }
    const int32_t last = times[count - 1];
    // The last key's own time is not wrapped, so its value is reached: with a last key at 100, 100
    // stays and 250 becomes 50.
    if (t > last) {
        if (last < 1) {
            value = values[count - 1];
            return true;
        }
        t %= last;
    }
    int lo = 0;
    int hi = count - 1;
    // Halves until lo and hi are neighbours; at least two keys remain here, so both indices are
    // valid.
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (t < times[mid]) hi = mid;
        else lo = mid;
    }
    const float at = static_cast<float>(t);
    if (isAngle) value = lerpAngle(times[lo], times[hi], values[lo], values[hi], at);
    else value = values[lo] + (values[hi] - values[lo]) * fraction(times[lo], times[hi], at);
    return true;
}

void ZSceneElementProperty::evaluate() const {
    float value = 0.0f;
    if (!target || !valueAt(element ? element->frameTime() : 0.0f, value)) return;
    target->setNumber(value);
    if (!element) return;
    // The test also keeps fmod from a zero divisor, which would give NaN.
    if (element->animator().animation().frameCount != 0)
        element->setCurrentFrame(
            std::fmod(element->frameTime(), static_cast<float>(element->animator().animation().frameCount)) * 0.01f);
    else element->setCurrentFrame(element->frameTime() * -0.01f);
}
