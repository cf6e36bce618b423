#pragma once
// The gameplay module: gives every content package its inventory (items, bar, HUD message,
// pointer lights) and installs the inventory built-ins. Listed after the content module, whose
// inventory maker it sets when the engine starts. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyGameplayModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "gameplay"; }
    void start(VyEngine &engine) override;
};
