#pragma once
// Breaks an element's image into a square grid of pieces that fly away from an explosion point,
// turning, slowing, falling and shrinking, each fading out at the end of its own random lifetime.
// The tuning comes from named numbers: custom properties of a script function given to the
// built-in, each with a default. Owned by the effect list; main thread only.

#include <vector>

#include "engine/core/base/ZValue.h"
#include "engine/objects/VyEffect.h"
#include "engine/objects/VyQuadTransform.h"

class VyEffectExplode : public VyEffect {
public:
    // Pieces per side beyond this are not made (the setting comes from scripts).
    static constexpr float kMaxParts = 100.0f;

    struct Piece {
        VyQuadTransform quad;  // x, y the piece's centre
        float srcLeft = 0.0f, srcTop = 0.0f, srcRight = 0.0f, srcBottom = 0.0f;
        float vx = 0.0f, vy = 0.0f;
        float alpha = 1.0f;
        float life = 0.0f;  // ticks
        float rotationSpeed = 0.0f;
        float airFriction = 1.0f;
        float scaleXGoal = 1.0f, scaleYGoal = 1.0f;
    };

    struct Settings {
        float parts = 30.0f;
        float angleOffset = 30.0f;
        float gravityX = 0.0f, gravityY = 0.0f;
        float minSpeed = 0.3f, maxSpeed = 4.0f;
        float airFrictionMin = 1.0f, airFrictionMax = 1.0f;
        float offsetExplodeX = 0.0f, offsetExplodeY = 0.0f;
        float rotationMin = -5.0f, rotationMax = 5.0f;
        float scaleXMin = 0.02f, scaleXMax = 0.003f;
        float scaleYMin = 0.02f, scaleYMax = 0.003f;
        // Delays in ticks (seconds x 100).
        float delayGravity = 0.0f, delayAirFriction = 0.0f, delayRotate = 0.0f;
        float delayVelocityX = 0.0f, delayVelocityY = 0.0f, delayScaleX = 0.0f, delayScaleY = 0.0f;

        // From a script function's custom properties (numbers only); anything else keeps the
        // defaults.
        static Settings from(const ZValue *settings);
    };

    VyEffectExplode(VyEffectTarget *target, const Settings &settings, float seconds);
    void tick() override;
    // The alpha is not used.
    void draw(float alpha) override;

    std::vector<Piece> pieces;
    float pieceWidth = 0.0f, pieceHeight = 0.0f;
    Settings settings;
};
