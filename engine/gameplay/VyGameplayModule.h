#pragma once
// The gameplay module: gives every content package its inventory (items, bar, HUD message,
// pointer lights), installs the inventory built-ins, registers the hidden-object scene kinds
// (VyHiddenObjectKind: "ho", "mho", "iho", "kho" and their "_" names) and keeps the hidden-object
// colours game.cfg gives. Listed after the content module, whose inventory maker and scene-kind
// registry it fills when the engine starts. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyEngine;
class VySceneKindRegistry;

class VyGameplayModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "gameplay"; }
    void start(VyEngine &engine) override;
    // The hidden-object kinds, as start registers them.
    static void registerSceneKinds(VySceneKindRegistry &kinds);

    // The colours of the hidden-object list's names (normal, complex, hidden, subzone; r, g, b
    // each, 0..1), read from data/game.cfg when the engine starts ("ho.color.normal_r" ...; 255
    // when absent).
    // Those of the engine's gameplay module, or the defaults (all 1) without one.
    static constexpr int kColourCount = 12;
    static const float *hoColorsOf(const VyEngine *engine);

private:
    float m_hoColors[kColourCount] = {};
};
