#pragma once
// The gameplay module: gives every content package its inventory (items, bar, HUD message,
// pointer lights), installs the inventory built-ins and registers the hidden-object scene class
// with the scene factory. Listed after the content module, whose inventory maker and scene class
// table it fills when the engine starts. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyGameplayModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "gameplay"; }
    void start(VyEngine &engine) override;
};
