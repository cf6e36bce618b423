/*
 * Turns a scene name into a scene object in two steps: classOf picks a class name, then
 * createScene looks for that class's maker. An entry in the templates configuration decides first,
 * and the rules on the name itself apply only when there is none. The outcome is the maker's
 * scene, a plain VyScene when no maker is registered, or null when the entry names a class that is
 * not accepted. The configuration stays acquired from constructor to destructor.
 */
#include "engine/content/VySceneFactory.h"

#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/system/KLog.h"

#include <cstring>

namespace {

bool startsWith(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// Both tests are needed: "ho" does not begin with "ho_", and "ho_attic" is not equal to "ho". A
// name like "house" fails both. No argument may be null.
bool VySceneFactory::isNameOrPrefixed(const char *name, const char *word, const char *prefix) {
    return std::strcmp(name, word) == 0 || startsWith(name, prefix);
}

VySceneClassTable::Maker VySceneClassTable::find(const char *className) const {
    auto it = m_makers.find(className ? className : "");
    return it == m_makers.end() ? nullptr : it->second;
}

VySceneFactory::VySceneFactory(VyContent &content, const VySceneClassTable *classes)
    : m_content(content), m_classes(classes) {
    if (VyEngine *engine = content.engine()) {
        if (engine->resourceManager) {
            m_templates = engine->resourceManager->getConfiguration("data/templates.cfg");
            if (m_templates) engine->resourceManager->acquire(m_templates);
        }
    }
}

VySceneFactory::~VySceneFactory() {
    if (m_templates && m_content.engine() && m_content.engine()->resourceManager)
        m_content.engine()->resourceManager->release(m_templates);
}

const char *VySceneFactory::classOf(const char *sceneName) const {
    if (!sceneName) return nullptr;
    if (m_templates) {
        const char *key = ZStringTable::instance().find(sceneName);
        if (const VyConfigurationValue *value = key ? m_templates->findValue(key) : nullptr) {
            const char *className = value->value();
            // Returns the table's own constant instead of the value's text, so the result does not
            // depend on the configuration staying acquired.
            for (const char *known :
                 {VySceneClassTable::kStrategyGuide, VySceneClassTable::kCredits, VySceneClassTable::kMatch3})
                if (std::strcmp(className, known) == 0) return known;
            // Any other class in the entry ends here, even "VySceneHo"; the name rules below are
            // not tried.
            return nullptr;
        }
    }
    if (std::strcmp(sceneName, "alt_ho_match3") == 0 || startsWith(sceneName, "match3_"))
        return VySceneClassTable::kScenesMatch3;
    if (std::strcmp(sceneName, "zuma") == 0) return VySceneClassTable::kZuma;
    if (std::strcmp(sceneName, "bubbleshooter") == 0) return VySceneClassTable::kBubbleShooter;
    if (std::strcmp(sceneName, "mg_untangle") == 0 || std::strcmp(sceneName, "zz_untangle") == 0)
        return VySceneClassTable::kUntangle;
    // Prefixes are compared from the first character, so "iho_x" does not match "ho_" and goes on
    // to the next test.
    if (isNameOrPrefixed(sceneName, "mho", "mho_") || isNameOrPrefixed(sceneName, "ho", "ho_"))
        return VySceneClassTable::kHo;
    // createScene recognises this class by address, so the constant itself must be returned, not a
    // copy of its text.
    if (isNameOrPrefixed(sceneName, "iho", "iho_")) return VySceneClassTable::kIho;
    return "VyScene";
}

std::unique_ptr<VyScene> VySceneFactory::createScene(const char *sceneName) {
    const char *className = classOf(sceneName);
    if (!className) {
        KLog::error("Scene", "scene \"%s\" names an unknown class in data/templates.cfg and is not created",
                    sceneName ? sceneName : "");
        return nullptr;
    }
    if (std::strcmp(className, "VyScene") != 0) {
        if (VySceneClassTable::Maker maker = m_classes ? m_classes->find(className) : nullptr) return maker(m_content);
        KLog::warning("Scene", "%s is not built yet, scene \"%s\" is a plain scene", className, sceneName);
    }
    auto scene = std::make_unique<VyScene>(m_content, m_content.engine());
    // An interactive hidden-object scene's own class marks it; the plain stand-in does the same.
    if (className == VySceneClassTable::kIho) scene->isIho = true;
    return scene;
}
