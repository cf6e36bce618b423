#include "engine/content/package/VyContentModule.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/script/VyScriptModule.h"
#include "framework/system/KLog.h"

namespace {

// A gameplay sub-scene named "zz_..." is a zoom zone of its parent, one named "mg_..." a
// mini-game; both are plain scenes unless a module claims the name.
const VySceneKind &zoomZoneKind() {
    static const VySceneKind kind({.zoomZone = true});
    return kind;
}

const VySceneKind &miniGameKind() {
    static const VySceneKind kind({.miniGame = true});
    return kind;
}

}  // namespace

VyContentModule::VyContentModule() {
    m_kinds.addPrefix("zz_", zoomZoneKind());
    m_kinds.addPrefix("mg_", miniGameKind());
}

std::unique_ptr<VyEngineContent> VyContentModule::createContent(VyEngine &engine, const char *folder,
                                                                const char *name) {
    VyScriptModule *scripts = engine.module<VyScriptModule>();
    if (!scripts || !scripts->runtime()) {
        KLog::error("Content", "content \"%s\" needs the script module, which this program lacks", name ? name : "");
        return nullptr;
    }
    auto content = std::make_unique<VyContent>(&engine, *scripts->runtime(), folder, name);
    if (m_inventoryMaker) content->setInventory(m_inventoryMaker(content->inventoryContext()));
    return content;
}

void VyContentModule::start(VyEngine &engine) {
    VyLocale::useConfiguredFonts(engine, {"hud.tooltip.font"});
    // Looked up at each call: the content that is current then gets it, whichever built it.
    engine.hooks().forcedFullscreenHandler = [&engine] {
        VyContent *content = VyContent::of(engine.packages().current());
        VyScene *root = content ? content->rootScene() : nullptr;
        if (root) VyContentScripts::call(root->script().function("on_forced_fullscreen_mode"));
    };
}

void VyContentModule::stop(VyEngine &engine) { engine.hooks().forcedFullscreenHandler = nullptr; }
