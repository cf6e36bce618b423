/*
 * Makes the strategy guide scene known to the content module's scene kinds, so that it can be
 * created by class name; an engine without a content module registers nothing.
 */
#include "engine/minigames/guide/VyStrategyGuideModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/guide/VySceneStrategyGuide.h"

namespace {

std::unique_ptr<VyScene> makeGuide(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneStrategyGuide>(content, engine);
}

const VySceneKind &guideKind() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const VySceneKind kind({.className = "VySceneStrategyGuide", .maker = makeGuide});
    return kind;
}

}  // namespace

void VyStrategyGuideModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) content->sceneKinds().addClass(guideKind());
}
