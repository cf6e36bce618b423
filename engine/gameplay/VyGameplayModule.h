#pragma once
// The gameplay module: gives every content package its inventory (items, bar, HUD message,
// pointer lights), installs the inventory built-ins and registers the hidden-object scene kinds
// ("ho", "mho", "iho", "kho" and their "_" names). Listed after the content module, whose
// inventory maker and scene-kind registry it fills when the engine starts. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VySceneKindRegistry;

class VyGameplayModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "gameplay"; }
    void start(VyEngine &engine) override;
    // The hidden-object kinds, as start registers them.
    static void registerSceneKinds(VySceneKindRegistry &kinds);
};
