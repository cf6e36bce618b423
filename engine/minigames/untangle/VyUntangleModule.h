#pragma once
// The untangle module: registers the untangle scene class (the scenes "mg_untangle" and
// "zz_untangle") with the content module's scene factory and installs its two built-ins when the
// engine starts. Listed after the content and script modules. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyUntangleModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "untangle"; }
    void start(VyEngine &engine) override;
};
