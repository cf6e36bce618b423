/*
 * Changes an element's numbers over time in three ways: one cell towards a target, the base size
 * growing and shrinking without end, and the scale swinging until it dies down. The two wobbles
 * check that the target is alive before touching it, since they can outlast it. The scale wobble
 * also puts the saved scale back when it ends.
 */
#include "engine/objects/VyEffectTick.h"

#include "engine/core/base/ZMath.h"
#include "engine/objects/VyEffectList.h"

using Value = VyEffectTarget::Value;

// ---- tick ----

VyEffectTick::VyEffectTick(VyEffectTarget *target, ZValue *cell, float targetValue, float seconds)
    : VyEffect(target, kVyEffectTick), targetValue(targetValue) {
    if (!(seconds > 0.0f)) seconds = 0.01f;
    totalTicks = effectTicks(seconds);
    // At least one tick is needed, as the step divides by the ticks remaining.
    if (totalTicks == 0) totalTicks = 1;
    if (cell && cell->isNumber()) value = cell;
    else finished = true;
}

void VyEffectTick::tick() {
    if (!value || !value->isNumber()) finished = true;
    if (!finished) {
        const float current = value->number;
        // Covers an equal share of the distance left, so outside changes to the cell are absorbed.
        // From 0 to 10 in 4 ticks: 2.5, 5, 7.5, and on the last the divisor is 1, which lands on
        // 10.
        value->setNumber(current + (targetValue - current) / float(totalTicks - ticks));
    }
    ticks++;
    if (ticks >= totalTicks) finished = true;
    else if (!finished) onTick.invoke(*this);
}

void VyEffectTick::supersede(VyEffect &other) {
    // Two ticks on one cell would pull it to different targets, so the other one ends. The kind is
    // tested first because the cast is valid only for this type.
    if (other.kind == kVyEffectTick && static_cast<VyEffectTick &>(other).value == value) other.finished = true;
}

// ---- wobble ----

VyEffectWobble::VyEffectWobble(VyEffectTarget *target, float step, float range)
    : VyEffect(target, kVyEffectWobble), baseWidth(target->effectBaseWidth()), baseHeight(target->effectBaseHeight()),
      step(step), range(range) {
    // Kept in the list of the scene whose script started it, which may outlive the element.
    outliveTarget();
    // A zero step replaces both settings, even a given range; a zero range alone replaces only
    // itself.
    if (this->step == 0.0f) {
        this->step = 0.2f;
        this->range = 7.0f;
    } else if (this->range == 0.0f) {
        this->range = 7.0f;
    }
}

void VyEffectWobble::tick() {
    if (!targetAlive() || target->number(Value::A) == 0.0f) return;
    float &w = target->effectBaseWidth();
    float &h = target->effectBaseHeight();
    if (!shrinking) {
        // One dimension changes per tick: width grows, then height, then width shrinks, then
        // height. The limit is tested before adding, so it can be passed by less than one step:
        // base 100, range 7 and step 2 stop at 108.
        if (w < baseWidth + range) w += step;
        else if (h < baseHeight + range) h += step;
        else shrinking = true;
    } else {
        if (w > baseWidth) w -= step;
        else if (h > baseHeight) h -= step;
        else shrinking = false;
    }
}

// ---- wobble once ----

VyEffectWobbleOnce::Settings VyEffectWobbleOnce::defaults(VyEffectTarget &target) {
    Settings settings;
    settings.baseSx = target.number(Value::Sx);
    settings.baseSy = target.number(Value::Sy);
    return settings;
}

VyEffectWobbleOnce::VyEffectWobbleOnce(VyEffectTarget *target, const Settings &settings)
    : VyEffect(target, kVyEffectWobbleOnce), savedSx(target->effectValue(Value::Sx)),
      savedSy(target->effectValue(Value::Sy)), savedWidth(target->effectBaseWidth()),
      savedHeight(target->effectBaseHeight()), settings(settings) {
    // Kept in the list of the scene whose script started it, which may outlive the element.
    outliveTarget();
    target->wobblingOnce = true;
}

VyEffectWobbleOnce::~VyEffectWobbleOnce() {
    finished = true;
    VyEffectWobbleOnce::finish();
}

void VyEffectWobbleOnce::tick() {
    if (!targetAlive() || target->number(Value::A) == 0.0f) {
        finished = true;
        return;
    }
    Settings &s = settings;
    phase += s.speed;
    if (phase > 360.0f) phase -= 360.0f;
    if (s.damping == 0.0f) s.decay = 1.0f;
    // Sine and cosine put the axes a quarter turn apart. With base 1, amplitudes 0.1 and factor 1,
    // phase 90 gives sx 1.1 and sy 1.0.
    const float sine = ZTrigTables::sinDeg(phase), cosine = ZTrigTables::cosDeg(phase);
    const float factor = s.damping != 0.0f ? s.decay : 1.0f;
    float gx = (s.baseSx != 0.0f ? s.baseSx : 1.0f) * (1.0f + s.amplitudeX * sine * factor);
    float gy = (s.baseSy != 0.0f ? s.baseSy : 1.0f) * (1.0f + s.amplitudeY * cosine * factor);
    if (s.smoothing != 0.0f) {
        const float sx = target->number(Value::Sx), sy = target->number(Value::Sy);
        // Moves only 1 / smoothing of the way to the wanted scale, so 4 covers a quarter per tick.
        gx = sx + (gx - sx) / s.smoothing;
        gy = sy + (gy - sy) / s.smoothing;
    }
    target->setNumber(Value::Sx, gx);
    target->setNumber(Value::Sy, gy);
    if (s.damping != 0.0f) {
        s.decay *= s.damping;
        // With damping 0.9, a decay of 1 drops below 0.01 after 44 ticks. With damping 0 this end
        // is never reached.
        if (s.decay < 0.01f) finished = true;
    }
}

void VyEffectWobbleOnce::finish() {
    // Runs at retirement and again from the destructor: the scale is restored once.
    if (m_restored || !targetAlive()) return;
    m_restored = true;
    target->wobblingOnce = false;
    target->effectValue(Value::Sx) = savedSx;
    target->effectValue(Value::Sy) = savedSy;
}
