#include "engine/content/package/VyContentModule.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptModule.h"
#include "framework/system/KLog.h"

VyContentModule::VyContentModule() {
    m_kinds.addPrefix("zz_", {"VyScene", nullptr, kVySceneZoomZone});
    m_kinds.addPrefix("mg_", {"VyScene", nullptr, kVySceneMiniGame});
    // The mini-game kinds a game may name, until their modules replace them.
    const VySceneKindEntry match3{"VyScenesMatch3", nullptr, kVySceneMiniGame};
    m_kinds.addName("alt_ho_match3", match3);
    m_kinds.addPrefix("match3_", match3);
    m_kinds.addName("zuma", {"VySceneZuma", nullptr, kVySceneMiniGame});
    m_kinds.addName("bubbleshooter", {"VySceneBubbleShooter", nullptr, kVySceneMiniGame});
    m_kinds.addName("mg_untangle", {"VySceneUntangle", nullptr, kVySceneMiniGame});
    m_kinds.addName("zz_untangle", {"VySceneUntangle", nullptr, kVySceneZoomZone});
    for (const char *className : {"VySceneStrategyGuide", "ZSceneCredits", "NSMatch3::ZMatch3"})
        m_kinds.addClass({className, nullptr, 0});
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
    // Looked up at each call: the content that is current then gets it, whichever built it.
    engine.forcedFullscreenHandler = [&engine] {
        VyContent *content = VyContent::of(engine.currentContent);
        VyScene *root = content ? content->rootScene() : nullptr;
        if (root) VyContentScripts::call(root->script().function("on_forced_fullscreen_mode"));
    };
}

void VyContentModule::stop(VyEngine &engine) { engine.forcedFullscreenHandler = nullptr; }
