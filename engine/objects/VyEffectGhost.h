#pragma once
// Fades an element in or out while two waving, additive copies of it shrink onto it (ghost in)
// or swell away from it (ghost out). The copies are clones in the element's scene, made and
// deleted by the effect; at the end the element has its scale from before. Owned by the effect
// list; main thread only.

#include <memory>

#include "engine/objects/VyEffect.h"

class VyEffectGhost : public VyEffect {
public:
    enum Mode : int32_t { kOut = 1, kIn = 2 };

    // Null when the element has no renderable or its scene cannot clone it. countsBusy: the plain
    // built-ins keep the content waiting every tick, the "_fx" forms do not.
    static std::unique_ptr<VyEffectGhost> create(VyEffectTarget *target, int mode, float seconds, bool countsBusy);
    ~VyEffectGhost() override;
    void tick() override;

    VyEffectTarget *innerClone = nullptr;  // owned through the scene (effectDeleteClone)
    VyEffectTarget *outerClone = nullptr;
    float halfSx = 0, halfSy = 0;
    float innerStartSx = 0, innerStartSy = 0;
    float elementStepSx = 0, elementStepSy = 0;
    float innerStepSx = 0, innerStepSy = 0;
    float alphaStepA = 0, alphaStepB = 0;
    float outerStartSx = 0, outerStartSy = 0;
    float outerStepSx = 0, outerStepSy = 0;
    float angleStep = 0;
    int32_t mode = kOut;
    float elementAlphaStep = 0;
    float savedSx = 0, savedSy = 0;
    bool countsBusy = true;

private:
    VyEffectGhost(VyEffectTarget *target, int mode, float seconds, bool countsBusy);
    bool made() const { return innerClone && outerClone; }
};
