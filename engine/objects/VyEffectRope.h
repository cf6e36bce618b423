#pragma once
// Turns an element's image into a hanging rope: a chain of point masses joined by damped springs
// falls under gravity, masses named by the element's custom properties "rope_control_01" ...
// follow other elements, and the image is drawn as stretched segments along a smooth (Bezier)
// curve through the chain, with optional rounded joints. Endless. Owned by the effect list; main
// thread only.

#include <memory>
#include <vector>

#include "engine/objects/VyEffect.h"
#include "engine/objects/VyQuadTransform.h"

class VyEffectRope : public VyEffect {
public:
    // Pieces and samples from scripts are bounded before anything is allocated (each sample costs
    // a pass over all masses every tick).
    static constexpr int kMaxPieces = 99;
    static constexpr int kMaxSamples = 500;

    struct Mass {
        float mass = 0.5f;
        bool fixed = false;
        VyPoint position, velocity, force, extra;
    };
    struct Linker {
        int a = 0, b = 0;  // the two masses
        float stiffness = 50000.0f;
        float restLength = 0.0f;
        float damping = 0.02f;
    };
    struct Simulation {
        std::vector<Mass> masses;
        std::vector<Linker> springs;
        VyPoint gravity{0.0f, 9810.0f};
        float airFriction = 2.0f;
        // One step of 0.002 seconds.
        void step();
    };

    // Null (nothing starts) for a length below 1 or fewer than 3 pieces.
    static std::unique_ptr<VyEffectRope> create(VyEffectTarget *target, float length, int pieces, bool joints);
    VyEffectRope(float length, VyEffectTarget *target, int pieces, bool joints);
    void tick() override;
    void draw(float alpha) override;

    // The point at t of the Bezier curve over the control points (de Casteljau, in scratch).
    static VyPoint bezierPoint(const std::vector<Mass> &masses, float t, std::vector<VyPoint> &scratch);

    float totalMass;
    float length;
    int pieceCount;
    bool joints;
    Simulation simulation;
    std::vector<VyPoint> samples;

private:
    std::vector<VyPoint> m_scratch;
};
