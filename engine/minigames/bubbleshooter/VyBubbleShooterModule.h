#pragma once
// The bubble-shooter module: registers the scene kind "bubbleshooter" with the content's scene factory when
// the engine starts. Listed after the content module. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyBubbleShooterModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "bubbleshooter"; }
    void start(VyEngine &engine) override;
};
