/*
 * Moves or turns an element a little on each tick until its time is up. The constructors fix the
 * goal, and for the curve and the orbit also the geometry, from the element's values at that
 * moment. The base tick runs first in each tick, and its finished flag decides between a step and
 * the ending. Except for the curve, which depends on the tick count alone, steps start from the
 * element's current numbers, so changes made elsewhere in between are carried along.
 */
#include "engine/objects/VyEffectMotion.h"

#include <cmath>

#include "engine/objects/VyDrawnElement.h"

using Value = VyEffectTarget::Value;

namespace {

constexpr float kHalfTurn = 3.1415927f;  // radians

// A number brought into [0, 360) by whole turns.
float normaliseDegrees(float angle) {
    // fmod of an infinity is NaN, which would then spread into the element's angle.
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, 360.0f);
    // fmod keeps the sign, so -30 becomes 330. A tiny negative number can round up to exactly 360
    // here, which the next line turns into 0.
    if (angle < 0.0f) angle += 360.0f;
    if (angle >= 360.0f) angle -= 360.0f;
    return angle;
}

void setPosition(VyEffectTarget &target, float x, float y) {
    target.setNumber(Value::X, x);
    target.setNumber(Value::Y, y);
    target.effectDrawn().holdPosition(x, y);
}

void setPendingAngle(VyEffectTarget &target, float angle) {
    target.effectDrawn().holdAngle(angle);
}

}  // namespace

// ---- move ----

VyEffectMove::VyEffectMove(float height, VyEffectTarget *target, float tx, float ty, float seconds)
    : VyEffect(target, kVyEffectMove), startX(target->number(Value::X)), startY(target->number(Value::Y)), targetX(tx),
      targetY(ty) {
    totalTicks = effectTicks(seconds);
    // The apex lies height away from the middle of the straight path, at right angles to it. From
    // (0, 0) to (200, 0) with height 50, d is 100 and the apex is (100, -50); a negative height
    // bends the path the other way.
    const float d = 0.5f * std::hypot(targetX - startX, targetY - startY);
    const float phi = std::atan2(startY - targetY, targetX - startX) + std::atan2(height, d);
    const float r = std::sqrt(d * d + height * height);
    const float apexX = startX + r * std::cos(phi);
    const float apexY = startY - r * std::sin(phi);
    // Chosen so that the quadratic curve passes through the apex at t = 0.5. In the example the
    // control point is (100, -100).
    controlX = 2.0f * apexX - 0.5f * (startX + targetX);
    controlY = 2.0f * apexY - 0.5f * (startY + targetY);
}

void VyEffectMove::tick() {
    VyEffect::tick();
    if (finished) {
        // Set directly, so the move ends exactly on its target; this also covers a duration of no
        // ticks, where the division below must not be reached.
        setPosition(*target, targetX, targetY);
        return;
    }
    const float t = float(ticks) / float(totalTicks);
    // A quadratic Bezier curve by repeated interpolation: halfway through the example, a is (50,
    // -50), b is (150, -50) and the result (100, -50).
    auto curve = [t](float start, float control, float end) {
        const float a = start + (control - start) * t;
        const float b = control + (end - control) * t;
        return a + (b - a) * t;
    };
    setPosition(*target, curve(startX, controlX, targetX), curve(startY, controlY, targetY));
}

// ---- rotate ----

VyEffectRotate::VyEffectRotate(VyEffectTarget *target, float delta, float seconds)
    : VyEffect(target, kVyEffectRotate), targetAngle(target->number(Value::Angle) + delta) {
    totalTicks = effectTicks(seconds);
}

void VyEffectRotate::tick() {
    VyEffect::tick();
    if (finished) return;
    const float current = target->number(Value::Angle);
    // Shares what is left among the ticks left: 90 with 3 to go gives 30. With one tick left the
    // whole rest is taken, so finishing sets nothing.
    setPendingAngle(*target, current + (targetAngle - current) / float(totalTicks - ticks));
}

// ---- rotate to ----

VyEffectRotateTo::VyEffectRotateTo(VyEffectTarget *target, float angle, bool backwards, float seconds)
    : VyEffect(target, kVyEffectRotate), targetAngle(normaliseDegrees(angle)), backwards(backwards) {
    totalTicks = effectTicks(seconds);
}

void VyEffectRotateTo::tick() {
    VyEffect::tick();
    if (finished) return;
    const float b = target->number(Value::Angle);
    // Only the distance is worked out from the normalised angle; the step goes onto b itself, so
    // an angle outside 0 to 360 does not jump.
    const float e = normaliseDegrees(b);
    float diff;
    // From 350 to 10 this gives 20 forwards and 340 backwards.
    if (!backwards) diff = targetAngle >= e ? targetAngle - e : 360.0f - e + targetAngle;
    else diff = targetAngle < e ? e - targetAngle : 360.0f - targetAngle + e;
    // Going backwards to the angle it already has gives 360, which becomes 0: the element stays
    // put and makes no full turn.
    diff = normaliseDegrees(diff);
    if (diff != 0.0f) diff /= float(totalTicks - ticks);
    setPendingAngle(*target, backwards ? b - diff : b + diff);
}

// ---- rotate around ----

VyEffectRotateAround::VyEffectRotateAround(float cx, float cy, VyEffectTarget *target, float angle, float flag,
                                           float seconds)
    : VyEffect(target, kVyEffectRotateAround), centreX(cx), centreY(cy), remaining(angle), turnFlag(flag),
      positive(angle > 0.0f) {
    totalTicks = effectTicks(seconds);
    // No ticks: the step is the whole angle, and the first tick finishes anyway.
    stepAngle = totalTicks ? angle / float(totalTicks) : angle;
    // The step's sine and cosine stay the same for the whole effect, so they are worked out once.
    const float stepRadians = stepAngle * (1.0f / 180.0f) * kHalfTurn;
    stepSin = std::sin(stepRadians);
    stepCos = std::cos(stepRadians);
    const float x0 = target->number(Value::X), y0 = target->number(Value::Y);
    const float a = angle * kHalfTurn / 180.0f;
    // Worked out from the start by the whole angle, free of the rounding that the single steps
    // build up. Around (0, 0), a turn of 90 takes (100, 0) to (0, 100).
    endX = cx + (x0 - cx) * std::cos(a) - (y0 - cy) * std::sin(a);
    endY = cy + (x0 - cx) * std::sin(a) + (y0 - cy) * std::cos(a);
    // The element's own angle counts the opposite way to the orbit, hence the minus here and in
    // tick.
    if (turns()) endAngle = target->number(Value::Angle) - angle;
}

void VyEffectRotateAround::tick() {
    VyEffect::tick();
    if (finished) {
        setPosition(*target, endX, endY);
        if (turns()) setPendingAngle(*target, endAngle);
        return;
    }
    const float x = target->number(Value::X), y = target->number(Value::Y);
    // Both new coordinates need the old x and y, so neither is stored before both are known.
    const float nx = centreX + stepCos * (x - centreX) - stepSin * (y - centreY);
    const float ny = centreY + stepCos * (y - centreY) + stepSin * (x - centreX);
    setPosition(*target, nx, ny);
    if (turns()) setPendingAngle(*target, target->number(Value::Angle) - stepAngle);
    remaining -= stepAngle;
    // Rounding may carry the remainder past zero without hitting it, so the sign of the first
    // angle tells which side counts as done. An angle of 0 ends on the first tick.
    if (remaining == 0.0f || (positive ? remaining < 0.0f : remaining > 0.0f)) finished = true;
}
