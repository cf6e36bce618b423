/*
 * Passes the script module's runtime to installBuiltins, after checking that both the module and
 * its runtime exist.
 */
#include "engine/persist/VyPersistModule.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/persist/VyObjectStore.h"
#include "engine/script/VyScriptModule.h"

void VyPersistModule::start(VyEngine &engine) {
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) VyObjectStore::installBuiltins(*script->runtime());
}
