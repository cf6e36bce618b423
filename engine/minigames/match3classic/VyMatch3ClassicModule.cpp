/*
 * Maps the scene name "alt_ho_match3" and names with the prefix "match3_" to one shared scene
 * kind, whose maker builds a VyScenesMatch3. Starting the module looks up the content module and
 * fills its registry; without a content module nothing is registered.
 */
#include "engine/minigames/match3classic/VyMatch3ClassicModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/match3classic/VyScenesMatch3.h"

namespace {

std::unique_ptr<VyScene> makeScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VyScenesMatch3>(content, engine);
}

const VySceneKind &match3Kind() {
    static const VySceneKind kind({.className = "VyScenesMatch3", .maker = makeScene});
    return kind;
}

}  // namespace

void VyMatch3ClassicModule::registerSceneKinds(VySceneKindRegistry &kinds) {
    kinds.addName("alt_ho_match3", match3Kind());
    kinds.addPrefix("match3_", match3Kind());
}

void VyMatch3ClassicModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) registerSceneKinds(content->sceneKinds());
}
