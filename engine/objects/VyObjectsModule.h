#pragma once
// The scene-object module: attaches the scene objects to every engine. It registers the particle
// definitions (resource kind 2) and the skeletal animations' atlases (kind 8) with the engine's
// resource manager. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyObjectsModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "objects"; }
    void attach(VyEngine &engine) override;
};
