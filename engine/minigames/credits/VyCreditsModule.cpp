/*
 * Gives the content module a scene kind whose maker builds a ZSceneCredits; when the engine has no
 * content module, nothing is registered.
 */
#include "engine/minigames/credits/VyCreditsModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/credits/ZSceneCredits.h"

namespace {

std::unique_ptr<VyScene> makeCredits(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<ZSceneCredits>(content, engine);
}

const VySceneKind &creditsKind() {
    // Static, so the reference handed to addClass outlives the call.
    static const VySceneKind kind({.className = "ZSceneCredits", .maker = makeCredits});
    return kind;
}

}  // namespace

void VyCreditsModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) content->sceneKinds().addClass(creditsKind());
}
