#include "engine/minigames/match3classic/VyMatch3ClassicModule.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/match3classic/VyScenesMatch3.h"

namespace {

std::unique_ptr<VyScene> makeScene(VyContent &content) {
    return std::make_unique<VyScenesMatch3>(content, content.engine());
}

}  // namespace

void VyMatch3ClassicModule::registerSceneClass(VySceneClassTable &classes) {
    classes.set(VySceneClassTable::kScenesMatch3, makeScene);
}

void VyMatch3ClassicModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) registerSceneClass(content->sceneClasses());
}
