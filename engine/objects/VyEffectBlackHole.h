#pragma once
// Sucks an element's image into a point: an 11 x 11 lattice over the element's quad moves towards
// the target every tick so that the whole image collapses into it over the duration, far parts
// faster than near ones; the image is drawn as a 10 x 10 mesh between the lattice points. The
// lattice is fixed to the screen at construction. Owned by the effect list; main thread only.

#include "engine/objects/VyEffect.h"
#include "engine/objects/VyQuadTransform.h"

class VyEffectBlackHole : public VyEffect {
public:
    static constexpr int kSide = 11;  // lattice points per row and column

    // Without a picture or with no duration the effect is created finished.
    VyEffectBlackHole(VyEffectTarget *target, float targetX, float targetY, float seconds);
    void tick() override;
    void draw(float alpha) override;

    VyPoint grid[kSide * kSide];  // row by row
    VyPoint targetPoint;
    float radius = 0.0f;
    VyPoint centre;
};
