#include "engine/minigames/untangle/VyUntangleModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/untangle/VySceneUntangle.h"
#include "engine/script/VyScriptModule.h"

namespace {

std::unique_ptr<VyScene> makeUntangle(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneUntangle>(content, engine);
}

}  // namespace

void VyUntangleModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) {
        VySceneKindRegistry &kinds = content->sceneKinds();
        kinds.addName("mg_untangle", {"VySceneUntangle", makeUntangle, kVySceneMiniGame});
        kinds.addName("zz_untangle", {"VySceneUntangle", makeUntangle, kVySceneZoomZone});
    }
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) VySceneUntangle::installBuiltins(*script->runtime());
}
