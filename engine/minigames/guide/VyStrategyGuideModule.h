#pragma once
// The strategy guide module: registers the strategy-guide scene class with the content module's scene factory (the
// class a data/templates.cfg entry names) when the engine starts. Listed after the content
// module. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyStrategyGuideModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "strategy guide"; }
    void start(VyEngine &engine) override;
};
