/*
 * Works out where the four corners of a turned rectangle land on the screen; the point form
 * repacks the flat form's numbers.
 */
#include "engine/objects/VyQuadTransform.h"

#include "engine/core/base/ZMath.h"

void VyQuadTransform::reset() {
    x.setNumber(0);
    y.setNumber(0);
    width.setNumber(0);
    height.setNumber(0);
    baseWidth.setNumber(0);
    baseHeight.setNumber(0);
    pivotX.setNumber(0.5f);
    pivotY.setNumber(0.5f);
    angle.setNumber(0);
}

void VyQuadTransform::corners(float out[8]) const {
    const float a = angle.numberOr0();
    const float s = ZTrigTables::sinDeg(a), c = ZTrigTables::cosDeg(a);
    const float w = width.numberOr0(), h = height.numberOr0();
    const float px = pivotX.numberOr0(), py = pivotY.numberOr0();
    // Top-left is found by turning its offset from the pivot. A 100 x 40 quad at (0, 0), pivot
    // 0.5, angle 90 (s = 1, c = 0) gives x0 = -20, y0 = 50.
    const float x0 = x.numberOr0() - px * w * c - py * h * s;
    const float y0 = y.numberOr0() - py * h * c + px * w * s;
    out[0] = x0;
    out[1] = y0;
    out[2] = x0 + w * c;
    out[3] = y0 - w * s;
    out[4] = x0 + w * c + h * s;
    out[5] = y0 + h * c - w * s;
    out[6] = x0 + h * s;
    out[7] = y0 + h * c;
}

void VyQuadTransform::corners(VyPoint out[4]) const {
    float flat[8];
    corners(flat);
    for (int i = 0; i < 4; i++) out[i] = {flat[2 * i], flat[2 * i + 1]};
}
