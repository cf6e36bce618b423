#pragma once
// Three small effects: a tween of a script number variable (VyEffectTick), an endless pulse of an
// element's image size (VyEffectWobble) and one damped wobble of its scale (VyEffectWobbleOnce).
// Owned by the effect list of the element's scene; main thread only.

#include "engine/objects/VyEffect.h"

// Moves a number variable to a target value over a duration; the value reaches the target on the
// last tick. The element only gives the effect its scene.
class VyEffectTick : public VyEffect {
public:
    // A cell that holds no number gives an effect that is already finished. At least one tick.
    VyEffectTick(VyEffectTarget *target, ZValue *value, float targetValue, float seconds);
    void tick() override;
    // A new tick on the same variable takes over, whatever its element.
    void supersede(VyEffect &other) override;

    ZValue *value = nullptr;  // the variable's cell; observed (the context's pools keep it)
    float targetValue;
};

// Pulses the element's image size: the width grows by step a tick up to range above its starting
// value, then the height, then both shrink back, without end. Removing the effect leaves the
// element at the size it had reached.
class VyEffectWobble : public VyEffect {
public:
    // Step 0 gives step 0.2 and range 7; range 0 gives range 7.
    VyEffectWobble(VyEffectTarget *target, float step, float range);
    void tick() override;

    float baseWidth, baseHeight;
    bool shrinking = false;
    float step;
    float range;
};

// One damped wobble of the element's "sx" and "sy"; the scale comes back when the effect ends, is
// removed or is deleted with its scene. An element wobbles once at a time (isActive).
class VyEffectWobbleOnce : public VyEffect {
public:
    struct Settings {
        float amplitudeX = -0.2f;
        float amplitudeY = -0.2f;
        float speed = 10.0f;  // degrees per tick
        float decay = 1.0f;
        float damping = 0.97f;   // 0: no damping
        float smoothing = 5.0f;  // 0: the scale jumps to its goal
        float baseSx = 0.0f;     // 0 counts as 1
        float baseSy = 0.0f;
    };

    // Settings whose base scale is the element's current "sx", "sy".
    static Settings defaults(VyEffectTarget &target);
    // True while the element has a running wobble-once, in whichever scene's list.
    static bool isActive(VyEffectTarget &target) { return target.wobblingOnce; }

    VyEffectWobbleOnce(VyEffectTarget *target, const Settings &settings);
    ~VyEffectWobbleOnce() override;
    void tick() override;
    // Restores the scale (once) and runs no callback.
    void finish() override;

    ZValue savedSx, savedSy;  // the raw values, restored as they were
    float savedWidth, savedHeight;
    float phase = 0.0f;
    Settings settings;

private:
    bool m_restored = false;
};
