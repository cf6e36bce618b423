#include "engine/content/VyContentScripts.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"

namespace VyContentScripts {

void link(VySceneScript &script) { script.link(); }

// The passes below run once the language's run-time passes are part of the script module; until
// then a content loads, links and updates, and its scripts' blocks do not run.
void runInit(VySceneScript &) {}
void tickTimedClosures(VySceneScript &) {}
void tickSignals(VySceneScript &) {}
void tickWaitingClosures(VySceneScript &) {}
void tickCommands(VySceneScript &) {}
void endTick(VySceneScript &) {}

bool isDeclared(const VyScriptFunction *function) {
    return function && (function->declaration || function->nativeHandler);
}

void call(VyScriptFunction *, const ZValue *) {}

void raise(VyScriptSignal *signal) {
    if (signal) signal->raiseRequest = true;
}

}  // namespace VyContentScripts
