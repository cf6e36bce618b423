#pragma once
// The table-driven match-3 module: registers the scene class "NSMatch3::ZMatch3" with the scene
// factory, so that a scene data/templates.cfg names with it is made as a match-3 scene. Listed
// after the content module, whose class table it fills when the engine starts. Main thread.

#include "engine/core/engine/VyEngineModule.h"

namespace NSMatch3 {

class ZMatch3Module final : public VyEngineModule {
public:
    const char *moduleName() const override { return "match3"; }
    void start(VyEngine &engine) override;
};

}  // namespace NSMatch3
