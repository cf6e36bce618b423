/*
 * Registers the match-3 scene class with the content module when the engine starts, so that
 * makeMatch3Scene builds its scenes; without a content module nothing is registered.
 */
#include "engine/minigames/match3/ZMatch3Module.h"

#include "engine/minigames/match3/ZMatch3.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"

namespace NSMatch3 {

namespace {

std::unique_ptr<VyScene> makeMatch3Scene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<ZMatch3>(content, engine);
}

const VySceneKind &match3Kind() {
    // Made on the first call and shared by later ones.
    static const VySceneKind kind({.className = "NSMatch3::ZMatch3", .maker = makeMatch3Scene});
    return kind;
}

}  // namespace

void ZMatch3Module::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) content->sceneKinds().addClass(match3Kind());
}

}  // namespace NSMatch3
