/*
 * Builds a kind's scenes and holds the shared default kind.
 */
#include "engine/content/scene/VySceneKind.h"

#include "engine/content/scene/VyScene.h"

const VySceneKind &VySceneKind::plain() {
    static const VySceneKind kind;
    return kind;
}

std::unique_ptr<VyScene> VySceneKind::make(VyScriptContent &content, VyEngine *engine) const {
    // A null from the maker is passed on, without falling back to VyScene.
    if (m_traits.maker) return m_traits.maker(content, engine);
    return std::make_unique<VyScene>(content, engine);
}
