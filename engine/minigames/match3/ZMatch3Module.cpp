#include "engine/minigames/match3/ZMatch3Module.h"

#include "engine/minigames/match3/ZMatch3.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"

namespace NSMatch3 {

namespace {

std::unique_ptr<VyScene> makeMatch3Scene(VyContent &content) {
    return std::make_unique<ZMatch3>(content, content.engine());
}

}  // namespace

void ZMatch3Module::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>())
        content->sceneClasses().set(VySceneClassTable::kMatch3, makeMatch3Scene);
}

}  // namespace NSMatch3
