#pragma once
// The credits module: registers the credits scene class with the content module's scene factory (the
// class a data/templates.cfg entry names) when the engine starts. Listed after the content
// module. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyCreditsModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "credits"; }
    void start(VyEngine &engine) override;
};
