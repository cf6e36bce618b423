#include "engine/content/VyContentModule.h"

#include "engine/content/VyContent.h"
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
