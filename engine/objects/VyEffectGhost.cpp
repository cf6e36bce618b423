/*
 * Drives an element and two clones, the second cloned from the first, through a timed change of
 * scale, angle and alpha. Building goes through create, which hands the effect out only when both
 * clones exist; by then the constructor has fixed the start values and the step per tick for the
 * chosen mode. Each tick adds those steps to the scales held by the three drawn elements, and the
 * finishing tick releases the element's held scale and writes its saved numbers back. The
 * destructor has the clones deleted through the element.
 */
#include "engine/objects/VyEffectGhost.h"

#include <algorithm>

#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"

using Value = VyEffectTarget::Value;

namespace {

void addScale(VyEffectTarget *t, float dx, float dy) { t->effectDrawn().growHeldScale(dx, dy); }

void addAlpha(VyEffectTarget *t, float step) { t->setNumber(Value::A, t->number(Value::A) + step); }

// A clone's pending scale starts at its own "sx", "sy".
void startPendingScale(VyEffectTarget *t) {
    t->effectDrawn().holdScale(t->number(Value::Sx), t->number(Value::Sy));
}

}  // namespace

std::unique_ptr<VyEffectGhost> VyEffectGhost::create(VyEffectTarget *target, int mode, float seconds, bool countsBusy) {
    if (!target || !target->effectDrawn().renderable()) return nullptr;
    std::unique_ptr<VyEffectGhost> ghost(new VyEffectGhost(target, mode, seconds, countsBusy));
    // The constructor returns early when a clone cannot be made. Dropping the effect here runs the
    // destructor, which deletes the inner clone if only the outer one failed.
    if (!ghost->made()) return nullptr;
    return ghost;
}

VyEffectGhost::VyEffectGhost(VyEffectTarget *target, int ghostMode, float seconds, bool busy)
    : VyEffect(target, kVyEffectGhost), mode(ghostMode), countsBusy(busy) {
    totalTicks = effectTicks(seconds);
    // Read before any scale is held, because the finishing tick writes these numbers back.
    savedSx = target->number(Value::Sx);
    savedSy = target->number(Value::Sy);
    startPendingScale(target);

    innerClone = target->effectClone();
    if (!innerClone) return;
    startPendingScale(innerClone);
    VyWaveSettings wave;
    wave.columns = wave.rows = 10;
    wave.columnSpeed = wave.rowSpeed = 10.0f;
    wave.columnAmplitude = wave.rowAmplitude = 1.0f;
    wave.mode = 0;
    wave.shadeColour = 0;
    innerClone->effectDrawn().setWave(wave);
    outerClone = innerClone->effectClone();
    if (!outerClone) return;
    startPendingScale(outerClone);
    for (VyEffectTarget *clone : {innerClone, outerClone})
        if (VyRenderable *renderable = clone->effectDrawn().renderable()) renderable->blendMode = 2;

    const VyPendingTransform &element = target->effectDrawn().pending(), &inner = innerClone->effectDrawn().pending(),
                             &outer = outerClone->effectDrawn().pending();
    // Half the scale is the distance the element covers in both modes: from 1 down to 0.5 in kOut,
    // from 0.5 up to 1 in kIn.
    halfSx = element.sx * 0.5f;
    halfSy = element.sy * 0.5f;
    innerClone->setNumber(Value::A, 0.0f);
    outerClone->setNumber(Value::A, 0.0f);
    // No duration: the steps are taken over one tick (the effect finishes on its first anyway).
    const float T = float(std::max(totalTicks, 1u));
    if (mode == kOut) {
        // In kOut these hold the total growth, not a starting scale: the outer clone gains a tenth
        // (1 to 1.1), while the inner one gains its whole scale (1 to 2).
        outerStartSx = 0.1f * outer.sx;
        outerStartSy = 0.1f * outer.sy;
        // The element's own alpha is left to this fade; in kOut, tick changes the alpha of the
        // clones only.
        target->effectStartFade(false, int(totalTicks), true);
        elementStepSx = -halfSx / T;
        elementStepSy = -halfSy / T;
        outerStepSx = outerStartSx / T;
        outerStepSy = outerStartSy / T;
        innerStepSx = inner.sx / T;
        innerStepSy = inner.sy / T;
        innerClone->setNumber(Value::Angle, innerClone->number(Value::Angle) - 10.0f);
        angleStep = 10.0f / T;
        // For one second of 100 ticks, 0.05 over the first 20 ticks adds up to 1, and -0.02 over
        // the second half takes about 1 away again.
        alphaStepA = 0.05f * seconds;
        alphaStepB = -0.02f * seconds;
    } else {
        for (VyEffectTarget *t : {target, innerClone, outerClone}) t->effectSetVisible(true);
        // In kIn these are real starting scales, 2 and 1.1 times the clone's own, so the steps
        // below are negative and lead back to that own scale.
        innerStartSx = 2.0f * inner.sx;
        innerStartSy = 2.0f * inner.sy;
        outerStartSx = 1.1f * outer.sx;
        outerStartSy = 1.1f * outer.sy;
        target->setNumber(Value::A, 0.0f);
        elementStepSx = halfSx / T;
        elementStepSy = halfSy / T;
        outerStepSx = -(outerStartSx - outer.sx) / T;
        outerStepSy = -(outerStartSy - outer.sy) / T;
        innerStepSx = -(innerStartSx - inner.sx) / T;
        innerStepSy = -(innerStartSy - inner.sy) / T;
        // Held only after the steps have been worked out, since those need the scales from before.
        target->effectDrawn().holdScale(halfSx, halfSy);
        innerClone->effectDrawn().holdScale(innerStartSx, innerStartSy);
        outerClone->effectDrawn().holdScale(outerStartSx, outerStartSy);
        innerClone->setNumber(Value::Angle, innerClone->number(Value::Angle) + 10.0f);
        // Counted from the 0 set above, so the element heads for alpha 1 whatever alpha it had
        // before.
        elementAlphaStep = 1.0f / T;
        alphaStepA = -0.05f * seconds;
        alphaStepB = 0.02f * seconds;
        angleStep = -10.0f / T;
    }
}

VyEffectGhost::~VyEffectGhost() {
    if (outerClone) target->effectDeleteClone(outerClone);
    if (innerClone) target->effectDeleteClone(innerClone);
}

void VyEffectGhost::tick() {
    VyEffect::tick();
    // create refuses an effect without both clones, so this matters only if one of the public
    // pointers is cleared later.
    if (!made()) {
        finished = true;
        return;
    }
    if (finished) {
        target->effectDrawn().releaseScale();
        target->setNumber(Value::Sx, savedSx);
        target->setNumber(Value::Sy, savedSy);
        return;
    }
    if (countsBusy) target->effectCountBusy();
    const float T = float(std::max(totalTicks, 1u));
    // Position and angle are taken from the element on every running tick, so the clones follow it
    // when something else moves it.
    for (VyEffectTarget *clone : {innerClone, outerClone}) {
        clone->effectValue(Value::X) = target->effectValue(Value::X);
        clone->effectValue(Value::Y) = target->effectValue(Value::Y);
    }
    outerClone->effectValue(Value::Angle) = target->effectValue(Value::Angle);
    // The inner clone's lead over the element shrinks from 10 to 0: at tick 25 of 100 it is 7.5.
    innerClone->setNumber(Value::Angle, target->number(Value::Angle) + 10.0f - float(ticks) * 10.0f / T);
    const float p = float(ticks) / T * 100.0f;
    addScale(target, elementStepSx, elementStepSy);
    addScale(outerClone, outerStepSx, outerStepSy);
    addScale(innerClone, innerStepSx, innerStepSy);
    auto clonesAlpha = [this](float step) {
        addAlpha(innerClone, step);
        addAlpha(outerClone, step);
    };
    if (mode == kOut) {
        // Between 20 and 50 percent neither step applies and the clones keep their alpha; in kIn
        // that pause lies between 50 and 80 percent.
        if (p <= 20.0f) clonesAlpha(alphaStepA);
        if (p > 50.0f) clonesAlpha(alphaStepB);
    } else {
        addAlpha(target, elementAlphaStep);
        if (p <= 50.0f) clonesAlpha(alphaStepB);
        if (p > 80.0f) clonesAlpha(alphaStepA);
    }
}
