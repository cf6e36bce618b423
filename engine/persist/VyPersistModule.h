#pragma once
// The persistence module: at engine start it installs the built-ins that keep script objects in
// XML stores (obj_to_store, store_to_obj; VyObjectStore) into the engine's script runtime. It
// starts after the script module, whose runtime it needs (none: nothing is installed).
//
// Owned by the engine's list of modules; holds nothing. Main thread.

#include "engine/core/engine/VyEngineModule.h"

class VyPersistModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "persist"; }
    void start(VyEngine &engine) override;
};
