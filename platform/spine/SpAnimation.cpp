/*
 * Works out the value of keyed timelines at a given time and blends it into a skeleton's bones,
 * slots and draw order. SpAnimation::apply wraps the times for looping, then runs the timelines in
 * stored order on the same skeleton, so a later one sees what an earlier one wrote. The pose
 * timelines find their key pair and curved fraction through SpCurveTimeline::span and leave the
 * skeleton alone before their first key. The event timeline poses nothing and instead compares its
 * keys with the interval between lastTime and time.
 */
#include "platform/spine/SpAnimation.h"

#include "platform/spine/SpSkeleton.h"

#include <algorithm>
#include <cmath>

namespace {

// Bezier coordinate at parameter t for control values p1 and p2 (ends at 0 and 1).
float bezier(float t, float p1, float p2) {
    float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// An angle difference brought into [-180, 180].
float wrapDegrees(float degrees) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350
    // becomes -10 and -190 becomes 170.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    else if (degrees < -180) degrees += 360;
    return degrees;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float SpCurve::apply(float percent) const {
    switch (type) {
        case Type::Linear: return percent;
        case Type::Stepped: return 0;
        case Type::Bezier: break;
    }
    // x(t) grows monotonically for control x values in [0, 1] (the file's range); find t with
    // x(t) = percent by halving, then answer y(t).
    float lo = 0, hi = 1;
    // Each step halves the interval, so 24 of them leave a width of 2^-24, about the resolution of
    // a float near 1.
    for (int i = 0; i < 24; ++i) {
        float mid = (lo + hi) / 2;
        if (bezier(mid, cx1, cx2) < percent) lo = mid;
        else hi = mid;
    }
    return bezier((lo + hi) / 2, cy1, cy2);
}

int SpCurveTimeline::span(float time, float &percent) const {
    percent = 0;
    // upper_bound gives the first key later than time, so the one before it is current. With keys
    // 0, 1, 2 and time 1 it gives 2, hence index 1. Of several keys at the same time the last one
    // wins, and an empty list gives -1.
    int index = int(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    // On the last key percent stays 0 and there is no next key, which is why callers test i + 1
    // before reading one.
    if (index < 0 || size_t(index) + 1 >= times.size()) return index;
    float length = times[index + 1] - times[index];
    float p = length > 0 ? (time - times[index]) / length : 1.0f;
    if (!(p >= 0)) p = 0;  // also NaN
    if (p > 1) p = 1;
    percent = curves[index].apply(p);
    return index;
}

void SpRotateTimeline::apply(SpSkeleton &skeleton, float, float time, std::vector<SpEvent> *, float alpha) const {
    float percent;
    int i = span(time, percent);
    if (i < 0) return;
    SpBone &bone = skeleton.bones()[boneIndex];
    float angle = angles[i];
    // Turns the short way between keys: from 170 to -170 the difference of -340 wraps to 20, so
    // half way gives 180.
    if (size_t(i) + 1 < times.size()) angle += wrapDegrees(angles[i + 1] - angles[i]) * percent;
    // The way from the present pose to the target is wrapped too, so mixing also takes the short
    // turn. The stored angle may leave [0, 360): from 350 to a target of 10 it becomes 370.
    float amount = wrapDegrees(bone.data->rotation + angle - bone.rotation);
    bone.rotation += amount * alpha;
}

void SpTranslateTimeline::apply(SpSkeleton &skeleton, float, float time, std::vector<SpEvent> *, float alpha) const {
    float percent;
    int i = span(time, percent);
    if (i < 0) return;
    SpBone &bone = skeleton.bones()[boneIndex];
    float x = xs[i], y = ys[i];
    if (size_t(i) + 1 < times.size()) {
        x = lerp(x, xs[i + 1], percent);
        y = lerp(y, ys[i + 1], percent);
    }
    if (scale) {
        bone.scaleX += (bone.data->scaleX * x - bone.scaleX) * alpha;
        bone.scaleY += (bone.data->scaleY * y - bone.scaleY) * alpha;
    } else {
        // Moves the present value part of the way to the target: setup 10, key 5, present 11 and
        // alpha 0.5 give 13.
        bone.x += (bone.data->x + x - bone.x) * alpha;
        bone.y += (bone.data->y + y - bone.y) * alpha;
    }
}

void SpColorTimeline::apply(SpSkeleton &skeleton, float, float time, std::vector<SpEvent> *, float alpha) const {
    float percent;
    int i = span(time, percent);
    if (i < 0) return;
    float c[4];
    for (int k = 0; k < 4; ++k) {
        // Key i owns the four values from i * 4, so the last channel of key 2 is at index 11.
        c[k] = rgba[i * 4 + k];
        if (size_t(i) + 1 < times.size()) c[k] = lerp(c[k], rgba[(i + 1) * 4 + k], percent);
    }
    SpSlot &slot = skeleton.slots()[slotIndex];
    slot.r += (c[0] - slot.r) * alpha;
    slot.g += (c[1] - slot.g) * alpha;
    slot.b += (c[2] - slot.b) * alpha;
    slot.a += (c[3] - slot.a) * alpha;
}

void SpAttachmentTimeline::apply(SpSkeleton &skeleton, float, float time, std::vector<SpEvent> *, float) const {
    float percent;
    int i = span(time, percent);
    if (i < 0) return;
    SpSlot &slot = skeleton.slots()[slotIndex];
    const SpAttachment *attachment = names[i].empty() ? nullptr : skeleton.getAttachment(slotIndex, names[i]);
    if (attachment != slot.attachment()) slot.setAttachment(attachment);
}

void SpEventTimeline::apply(SpSkeleton &, float lastTime, float time, std::vector<SpEvent> *events, float) const {
    if (!events) return;
    auto fire = [&](float after, float upTo) {
        for (size_t i = 0; i < times.size(); ++i) {
            // Open at the start and closed at the end, so consecutive calls fire a key once. A
            // first call with lastTime -1 includes a key at time 0.
            if (times[i] > after && times[i] <= upTo) events->push_back(keyEvents[i]);
        }
    };
    // With a duration of 2, going from 1.8 to 0.3 fires the keys above 1.8, then those from 0 to
    // 0.3.
    if (lastTime > time) {
        // Wrapped around a loop: the keys after lastTime, then those from the start.
        fire(lastTime, INFINITY);
        lastTime = -1;
    }
    fire(lastTime, time);
}

void SpDrawOrderTimeline::apply(SpSkeleton &skeleton, float, float time, std::vector<SpEvent> *, float) const {
    float percent;
    int i = span(time, percent);
    if (i < 0) return;
    std::vector<SpSlot *> &drawOrder = skeleton.drawOrder();
    std::vector<SpSlot> &slots = skeleton.slots();
    const std::vector<int> &order = orders[i];
    // The entries point into the skeleton's own slot vector, so they hold only while that vector
    // keeps its storage.
    drawOrder.resize(slots.size());
    if (order.empty()) {
        for (size_t k = 0; k < slots.size(); ++k) drawOrder[k] = &slots[k];
    } else {
        // A key that isn't empty must give a valid index for every slot; {2, 0, 1} draws slot 2
        // first.
        for (size_t k = 0; k < slots.size(); ++k) drawOrder[k] = &slots[order[k]];
    }
}

void SpDeformTimeline::apply(SpSkeleton &skeleton, float, float time, std::vector<SpEvent> *, float alpha) const {
    SpSlot &slot = skeleton.slots()[slotIndex];
    // The values fit one mesh only, so the timeline does nothing while the slot shows another
    // attachment.
    if (slot.attachment() != attachment) return;
    float percent;
    int i = span(time, percent);
    if (i < 0) return;
    const std::vector<float> &from = vertices[i];
    std::vector<float> &out = slot.attachmentVertices;
    // Nothing to blend from until the slot holds a deform of this size.
    if (out.size() != from.size()) {
        // Starting from zeros with alpha 1, the loop below stores the key's values whole.
        out.assign(from.size(), 0.0f);
        alpha = 1;
    }
    bool between = size_t(i) + 1 < times.size();
    for (size_t k = 0; k < from.size(); ++k) {
        // Neighbouring keys must have the same number of values, as k runs over the size of the
        // earlier one.
        float value = between ? lerp(from[k], vertices[i + 1][k], percent) : from[k];
        out[k] += (value - out[k]) * alpha;
    }
}

void SpAnimation::apply(SpSkeleton &skeleton, float lastTime, float time, bool loop, std::vector<SpEvent> *events,
                        float alpha) const {
    if (loop && duration > 0) {
        time = std::fmod(time, duration);
        // A wrapped -1 could become zero, as with a duration of 0.5, and a key at time 0 would
        // then not fire on the first apply.
        if (lastTime >= 0) lastTime = std::fmod(lastTime, duration);  // -1: nothing played yet
    }
    for (const auto &timeline : timelines) timeline->apply(skeleton, lastTime, time, events, alpha);
}
