#pragma once
// The effects that move or turn an element over time: move along a curved path to a point,
// rotate by an angle, rotate to an absolute angle in a chosen direction, and swing around a
// centre. They write the element's "x", "y", "angle" values and its pending transform; none
// draws. Owned by the effect list of the element's scene; main thread only.

#include "engine/objects/VyEffect.h"

// Moves the element along a quadratic Bezier curve to the target. The curve passes through an
// apex at its middle, `height` to the left of the direction of travel on the screen (0: a
// straight line).
class VyEffectMove : public VyEffect {
public:
    VyEffectMove(float height, VyEffectTarget *target, float targetX, float targetY, float seconds);
    void tick() override;

    float startX, startY;
    float targetX, targetY;
    float controlX = 0.0f, controlY = 0.0f;
};

// Turns the element by a relative angle; it reaches the target on the last running tick, whatever
// else turned it meanwhile.
class VyEffectRotate : public VyEffect {
public:
    VyEffectRotate(VyEffectTarget *target, float delta, float seconds);
    void tick() override;

    float targetAngle;  // degrees
};

// Turns the element to an absolute angle, forwards (increasing) or backwards.
class VyEffectRotateTo : public VyEffect {
public:
    VyEffectRotateTo(VyEffectTarget *target, float angle, bool backwards, float seconds);
    void tick() override;

    float targetAngle;  // in [0, 360)
    bool backwards;
};

// Swings the element about a centre by an angle, turning its own angle with it when the turn
// flag is exactly 1.
class VyEffectRotateAround : public VyEffect {
public:
    VyEffectRotateAround(float centreX, float centreY, VyEffectTarget *target, float angle, float turnFlag,
                         float seconds);
    void tick() override;

    float stepSin = 0.0f, stepCos = 1.0f;
    float endX = 0.0f, endY = 0.0f;
    float centreX, centreY;
    float stepAngle = 0.0f;  // degrees per tick
    float remaining;
    float endAngle = 0.0f;
    float turnFlag;
    bool positive;

private:
    bool turns() const { return turnFlag == 1.0f; }
};
