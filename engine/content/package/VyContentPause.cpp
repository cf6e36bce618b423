// The game window lost or regained the focus: what the content does about it (the paused menu
// behind its veil, the taken element put back, "on_resume").
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"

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
