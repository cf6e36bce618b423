#pragma once
// The classic match-3 module: gives the scene factory the maker of VyScenesMatch3, the class it
// picks for the scene "alt_ho_match3", the scenes whose names begin with "match3_" and the
// templates class "VyScenesMatch3". Listed after the content module, whose class table it fills
// when the engine starts. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VySceneKindRegistry;

class VyMatch3ClassicModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "classic match-3"; }
    void start(VyEngine &engine) override;
    // The maker, as start registers it.
    static void registerSceneKinds(VySceneKindRegistry &kinds);
};
