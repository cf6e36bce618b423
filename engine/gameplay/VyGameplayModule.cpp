#include "engine/gameplay/VyGameplayModule.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/gameplay/VySceneIho.h"
#include "engine/script/VyScriptModule.h"

namespace {

std::unique_ptr<VyContentInventory> makeInventory(VyContent &content) { return std::make_unique<VyInventory>(content); }

std::unique_ptr<VyScene> makeHoScene(VyContent &content) {
    return std::make_unique<VySceneHo>(content, content.engine());
}

std::unique_ptr<VyScene> makeIhoScene(VyContent &content) {
    return std::make_unique<VySceneIho>(content, content.engine());
}

}  // namespace

void VyGameplayModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) {
        content->setInventoryMaker(makeInventory);
        content->sceneClasses().set(VySceneClassTable::kHo, makeHoScene);
        content->sceneClasses().set(VySceneClassTable::kIho, makeIhoScene);
    }
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) VyInventory::installBuiltins(*script->runtime());
}
