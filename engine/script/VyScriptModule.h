#pragma once
// The script module: attaches the script language to every engine. At engine start it makes the
// engine's script runtime (the registry with the main built-in table at position 0 and the shared
// pools of variable records and script arrays); at engine stop, after the contents went, it
// drops it. Contents reach the runtime through engine.module<VyScriptModule>()->runtime(); the
// modules that build built-in handlers install them there when they start (after this module).
// Main thread.

#include "engine/core/engine/VyEngineModule.h"

#include <memory>

class VyScriptRuntime;

class VyScriptModule final : public VyEngineModule {
public:
    VyScriptModule();
    ~VyScriptModule() override;

    const char *moduleName() const override { return "script"; }
    void start(VyEngine &engine) override;
    void stop(VyEngine &engine) override;

    // The engine's runtime between start and stop, else null.
    VyScriptRuntime *runtime() const { return m_runtime.get(); }

private:
    std::unique_ptr<VyScriptRuntime> m_runtime;
};
