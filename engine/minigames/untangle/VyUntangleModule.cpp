#include "engine/minigames/untangle/VyUntangleModule.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/untangle/VySceneUntangle.h"
#include "engine/script/VyScriptModule.h"

namespace {

std::unique_ptr<VyScene> makeUntangle(VyContent &content) {
    return std::make_unique<VySceneUntangle>(content, content.engine());
}

}  // namespace

void VyUntangleModule::start(VyEngine &engine) {
    if (VyContentModule *content = engine.module<VyContentModule>())
        content->sceneClasses().set(VySceneClassTable::kUntangle, makeUntangle);
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (script && script->runtime()) VySceneUntangle::installBuiltins(*script->runtime());
}
