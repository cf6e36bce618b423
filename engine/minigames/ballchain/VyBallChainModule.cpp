/*
 * Wraps the construction of the ball-chain scene in a maker and adds it to the content module's
 * scene kinds; without that module nothing is registered.
 */
#include "engine/minigames/ballchain/VyBallChainModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/ballchain/VySceneZuma.h"

namespace {

std::unique_ptr<VyScene> makeZumaScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneZuma>(content, engine);
}

const VySceneKind &zumaKind() {
    // Static, so the reference handed out stays valid.
    static const VySceneKind kind({.className = "VySceneZuma", .maker = makeZumaScene});
    return kind;
}

}  // namespace

void VyBallChainModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) content->sceneKinds().addName("zuma", zumaKind());
}
