#include "engine/gameplay/VyGameplayModule.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/gameplay/VySceneIho.h"
#include "engine/script/VyScriptModule.h"

namespace {

std::unique_ptr<VyContentInventory> makeInventory(VyContentInventory::Context &context) {
    return std::make_unique<VyInventory>(context);
}

std::unique_ptr<VyScene> makeHoScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneHo>(content, engine);
}

std::unique_ptr<VyScene> makeIhoScene(VyScriptContent &content, VyEngine *engine) {
    return std::make_unique<VySceneIho>(content, engine);
}

}  // namespace

void VyGameplayModule::registerSceneKinds(VySceneKindRegistry &kinds) {
    kinds.addWord("ho", {"VySceneHo", makeHoScene, kVySceneHiddenObject});
    // A hidden-object scene shown as a zoom zone of its parent.
    kinds.addWord("mho", {"VySceneHo", makeHoScene, kVySceneHiddenObject | kVySceneZoomZone});
    kinds.addWord("iho", {"VySceneIho", makeIhoScene, kVySceneInteractiveHiddenObject});
    // The key hidden-object scene has no class of its own: a plain scene with its flag.
    kinds.addWord("kho", {"VyScene", nullptr, kVySceneKho});
}

void VyGameplayModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>()) {
        content->setInventoryMaker(makeInventory);
        registerSceneKinds(content->sceneKinds());
    }
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) VyInventory::installBuiltins(*script->runtime());
}
