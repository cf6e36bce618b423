// The game window lost or regained the focus: what the content does about it (the paused menu
// behind its veil, the taken element put back, "on_resume").
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"

void VyContent::putBackTakenElement() {
    ZSceneElement *&taken = sceneTick().carried.takenElement;
    if (!taken) return;
    taken->untake();
    taken = nullptr;
    m_pointer.resetCarryOffset();
}

void VyContent::pause() {
    putBackTakenElement();
    m_frame.drawPausedMenu();
}

void VyContent::resume(float multiplier) {
    m_particleMultiplier = multiplier;
    if (VyScene *root = m_stack.root()) callScript(root->script().function("on_resume"), nullptr);
    m_resumeMark = 1;
    // The first update after the pause runs one tick, whatever time went by.
    m_stack.setForcedTicks(1);
}
