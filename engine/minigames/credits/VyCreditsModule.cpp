#include "engine/minigames/credits/VyCreditsModule.h"

#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/credits/ZSceneCredits.h"

namespace {

std::unique_ptr<VyScene> makeCredits(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<ZSceneCredits>(content, engine);
}

}  // namespace

void VyCreditsModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>())
        content->sceneKinds().addClass({"ZSceneCredits", makeCredits, 0});
}
