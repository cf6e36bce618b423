/*
 * Makes the script runtime on start, keeping one that already exists, and destroys it on stop.
 */
#include "engine/script/VyScriptModule.h"

#include "engine/script/VyScriptRuntime.h"

VyScriptModule::VyScriptModule() = default;

VyScriptModule::~VyScriptModule() = default;

void VyScriptModule::start(VyEngine &) {
    if (!m_runtime) m_runtime = std::make_unique<VyScriptRuntime>();
}

void VyScriptModule::stop(VyEngine &) { m_runtime.reset(); }
