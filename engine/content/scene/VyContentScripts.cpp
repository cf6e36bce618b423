#include "engine/content/scene/VyContentScripts.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

namespace VyContentScripts {

namespace {

// Linking and the init pass point the content's main and active scenes at the context's own
// scenes while they run and clear them afterwards: the content's choice comes back.
template <class Pass>
void withContentScenesKept(VySceneScript &script, Pass pass) {
    VyScriptContent &content = script.content();
    VySceneHost *host = content.sceneHost();
    VyScene *main = host ? host->mainScene() : nullptr;
    VyScene *active = host ? host->activeScene() : nullptr;
    pass();
    content.setScenesInPlay(active, main);
}

}  // namespace

void link(VySceneScript &script) {
    withContentScenesKept(script, [&script] { script.link(); });
}

void runInit(VySceneScript &script) {
    withContentScenesKept(script, [&script] { script.runInit(); });
}
void tickTimedClosures(VySceneScript &script) { script.tickTimedClosures(); }
void tickSignals(VySceneScript &script) { script.tickSignals(); }
void tickWaitingClosures(VySceneScript &script) { script.tickWaitingClosures(); }
void tickCommands(VySceneScript &script) { script.tickCommands(); }
void endTick(VySceneScript &script) { script.endTick(); }

bool isDeclared(const VyScriptFunction *function) {
    return function && (function->declaration || function->nativeHandler);
}

void call(VyScriptFunction *function, const ZValue *argument) {
    if (!function) return;
    if (argument) function->callWithArgument(argument);
    else function->call(true, 0);
}

void raise(VyScriptSignal *signal) {
    if (signal) signal->raiseRequest = true;
}

}  // namespace VyContentScripts
