// The game window lost or regained the focus: what the content does about it (the paused menu
// behind its veil, the taken element put back, "on_resume").
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"

#include <string_view>

void VyContent::putBackTakenElement() {
    ZSceneElement *&taken = sceneTick().carried.takenElement;
    if (!taken) return;
    taken->untake();
    taken = nullptr;
    m_pointer.resetCarryOffset();
}

VyScene *VyContent::pausedMenu() const {
    for (const auto &scene : m_stack.scenes())
        if (scene->fullName && std::string_view(scene->fullName) == "paused_menu") return scene.get();
    return nullptr;
}

bool VyContent::hasPausedMenu() const { return pausedMenu() != nullptr; }

void VyContent::pause() {
    putBackTakenElement();
    VyScene *menu = pausedMenu();
    if (!menu || !whiteTexture()) return;
    m_drawState.masks = maskedDrawer();
    m_drawState.host = m_engine ? m_engine->host() : nullptr;
    drawBlackVeil(0.75f);
    if (menu->camera) {
        menu->camera->centreX = layout().offsetX + layout().centreX;
        menu->camera->centreY = layout().offsetY + layout().centreY;
    }
    drawScene(menu, 1.0f);
    if (m_engine) m_engine->unbindTexture();
}

void VyContent::resume(float multiplier) {
    m_particleMultiplier = multiplier;
    if (VyScene *root = m_stack.root()) callScript(root->script().function("on_resume"), nullptr);
    m_resumeMark = 1;
    // The first update after the pause runs one tick, whatever time went by.
    m_stack.setForcedTicks(1);
}
