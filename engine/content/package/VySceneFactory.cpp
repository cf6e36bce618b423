/*
 * Turns a scene name into an unloaded scene in two steps: kindOf chooses the kind and make builds
 * from it. createScene runs both, while a caller that already holds a kind can go straight to
 * make. The templates configuration, held from constructor to destructor, is asked before the
 * registry's names.
 */
#include "engine/content/package/VySceneFactory.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/system/KLog.h"

#include <cstring>

VySceneFactory::VySceneFactory(VyContent &content, const VySceneKindRegistry *kinds)
    : m_content(content), m_kinds(kinds) {
    // Without an engine or resource manager m_templates stays null, and kindOf then goes by the
    // registry alone.
    if (VyEngine *engine = content.engine()) {
        if (engine->resourceManager()) {
            m_templates = engine->resourceManager()->getConfiguration("data/templates.cfg");
            if (m_templates) engine->resourceManager()->acquire(m_templates);
        }
    }
}

// Gives back the constructor's acquire through m_content, so the content must outlive the factory.
VySceneFactory::~VySceneFactory() {
    if (m_templates && m_content.engine() && m_content.engine()->resourceManager())
        m_content.engine()->resourceManager()->release(m_templates);
}

const char *VySceneFactory::templatesClass(const char *sceneName) const {
    if (!m_templates || !sceneName) return nullptr;
    const char *key = ZStringTable::instance().find(sceneName);
    const VyConfigurationValue *value = key ? m_templates->findValue(key) : nullptr;
    return value ? value->value() : nullptr;
}

const VySceneKind *VySceneFactory::kindOf(const char *sceneName) const {
    if (!sceneName) return nullptr;
    // A class from the templates decides alone: if the registry lacks it, or there is no registry,
    // the result is null and the scene's name is not tried.
    if (const char *className = templatesClass(sceneName)) return m_kinds ? m_kinds->findClass(className) : nullptr;
    const VySceneKind *kind = m_kinds ? m_kinds->findByName(sceneName) : nullptr;
    return kind ? kind : &VySceneKind::plain();
}

std::unique_ptr<VyScene> VySceneFactory::createScene(const char *sceneName) {
    const VySceneKind *kind = kindOf(sceneName);
    // A null name ends here as well as a refused class, hence the empty strings in the log call.
    if (!kind) {
        const char *className = templatesClass(sceneName);
        KLog::error("Scene",
                    "data/templates.cfg gives scene \"%s\" the class \"%s\", which no module registered: "
                    "the scene is not made",
                    sceneName ? sceneName : "", className ? className : "");
        return nullptr;
    }
    return make(*kind, sceneName);
}

std::unique_ptr<VyScene> VySceneFactory::make(const VySceneKind &kind, const char *sceneName) {
    // Only warns; the scene is still made below.
    if (!kind.hasMaker() && kind.className() && std::strcmp(kind.className(), "VyScene") != 0)
        KLog::warning("Scene", "no module makes %s, scene \"%s\" is a plain scene", kind.className(), sceneName);
    return kind.make(m_content, m_content.engine());
}
