#include "engine/minigames/guide/VyStrategyGuideModule.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/guide/VySceneStrategyGuide.h"

namespace {

std::unique_ptr<VyScene> makeGuide(VyContent &content) {
    return std::make_unique<VySceneStrategyGuide>(content, content.engine());
}

}  // namespace

void VyStrategyGuideModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>())
        content->sceneClasses().set(VySceneClassTable::kStrategyGuide, makeGuide);
}
