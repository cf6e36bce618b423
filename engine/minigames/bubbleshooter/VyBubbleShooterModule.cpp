/*
 * Gives the content module a maker that builds a VySceneBubbleShooter for each "bubbleshooter"
 * scene; without that module nothing is registered.
 */
#include "engine/minigames/bubbleshooter/VyBubbleShooterModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"

namespace {

std::unique_ptr<VyScene> makeBubbleShooterScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneBubbleShooter>(content, engine);
}

const VySceneKind &bubbleShooterKind() {
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static const VySceneKind kind({.className = "VySceneBubbleShooter", .maker = makeBubbleShooterScene});
    return kind;
}

}  // namespace

void VyBubbleShooterModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>())
        content->sceneKinds().addName("bubbleshooter", bubbleShooterKind());
}
