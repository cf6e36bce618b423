#pragma once
// The ball-chain module: registers the scene kind "zuma" with the content's scene factory when
// the engine starts. Listed after the content module. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyBallChainModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "ballchain"; }
    void start(VyEngine &engine) override;
};
