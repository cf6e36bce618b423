/*
 * Registers one scene class under two names, differing only in the kind flag each carries, and
 * hands the scene's built-ins to the script runtime.
 */
#include "engine/minigames/untangle/VyUntangleModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/untangle/VySceneUntangle.h"
#include "engine/script/VyScriptModule.h"

namespace {

std::unique_ptr<VyScene> makeUntangle(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneUntangle>(content, engine);
}

// The board as a mini-game of its location, or as one of its zoom zones.
const VySceneKind &untangleKind(bool zoomZone) {
    // Both kinds are built at the first call and live until the program ends, so the references
    // handed to the registry stay valid.
    static const VySceneKind miniGame({.className = "VySceneUntangle", .maker = makeUntangle, .miniGame = true});
    static const VySceneKind zone({.className = "VySceneUntangle", .maker = makeUntangle, .zoomZone = true});
    return zoomZone ? zone : miniGame;
}

}  // namespace

void VyUntangleModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) {
        VySceneKindRegistry &kinds = content->sceneKinds();
        kinds.addName("mg_untangle", untangleKind(false));
        kinds.addName("zz_untangle", untangleKind(true));
    }
    // Independent of the registration above: without a content module the built-ins still go in,
    // provided a runtime exists.
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) VySceneUntangle::installBuiltins(*script->runtime());
}
