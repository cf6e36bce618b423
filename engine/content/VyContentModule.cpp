/*
 * Builds a content package on the script module's runtime, gives it an inventory if a maker is set
 * by then, and routes the engine's forced-fullscreen call to a script function of the current
 * content's root scene. Without a script runtime no package is built and the caller gets null.
 */
#include "engine/content/VyContentModule.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyContentScripts.h"
#include "engine/content/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptModule.h"
#include "framework/system/KLog.h"

std::unique_ptr<VyEngineContent> VyContentModule::createContent(VyEngine &engine, const char *folder,
                                                                const char *name) {
    VyScriptModule *scripts = engine.module<VyScriptModule>();
    if (!scripts || !scripts->runtime()) {
        KLog::error("Content", "content \"%s\" needs the script module, which this program lacks", name ? name : "");
        return nullptr;
    }
    auto content = std::make_unique<VyContent>(&engine, *scripts->runtime(), folder, name);
    if (m_inventoryMaker) content->setInventory(m_inventoryMaker(*content));
    return content;
}

// The handler keeps a reference to the engine and is stored in that same engine; stop clears it.
// With no current content, one of another class or one without a root scene, it does nothing.
void VyContentModule::start(VyEngine &engine) {
    // Looked up at each call: the content that is current then gets it, whichever built it.
    engine.forcedFullscreenHandler = [&engine] {
        VyContent *content = dynamic_cast<VyContent *>(engine.currentContent);
        VyScene *root = content ? content->rootScene() : nullptr;
        if (root) VyContentScripts::call(root->script().function("on_forced_fullscreen_mode"));
    };
}

void VyContentModule::stop(VyEngine &engine) { engine.forcedFullscreenHandler = nullptr; }
