#include "engine/minigames/ballchain/VyBallChainModule.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/ballchain/VySceneZuma.h"

namespace {

std::unique_ptr<VyScene> makeZumaScene(VyContent &content) {
    return std::make_unique<VySceneZuma>(content, content.engine());
}

}  // namespace

void VyBallChainModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>())
        content->sceneClasses().set(VySceneClassTable::kZuma, makeZumaScene);
}
