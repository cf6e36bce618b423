// The input step of a scene: the interaction marks set again by the script's scan, the drop
// target of a held item or a taken element, and the pointer routed to the frontmost element that
// takes it (the element list is in world-z order, smallest first).

#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VyScenePointer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"

namespace {

constexpr uint16_t kScannedMarks = ZSceneElement::kMarkLook | ZSceneElement::kMarkPick | ZSceneElement::kMarkUseTarget |
                                   ZSceneElement::kMarkSecondUseTarget | ZSceneElement::kMarkMove |
                                   ZSceneElement::kMarkRotate | ZSceneElement::kMarkGoTo | ZSceneElement::kMarkClick |
                                   ZSceneElement::kMarkSlide;

}  // namespace

bool VyScene::handleInput() {
    if (!m_host) return false;
    VySceneTickState *state = &m_host->sceneTick();

    for (ZSceneElement *element : m_parts.rootGroup.elements) {
        element->interaction.marks &= static_cast<uint16_t>(~kScannedMarks);
        element->interaction.pointerIndex = -1;
        if (element->interaction.hasTextInput) element->interaction.marks |= ZSceneElement::kMarkClick;
    }

    // The event handlers mark the elements they handle instead of running.
    {
        VyScriptProbePass scan(content().probe(), VyScriptProbePass::Scan);
        m_script->topBlock.tick(*m_script);
    }

    markItemTargets();

    VyScenePointer pointer(*this, *state);
    const bool dropTarget = pointer.findDropTarget();
    if (!dropTarget && m_host && m_host->dropTakenElementOnClick(this)) return true;
    pointer.routePointer(dropTarget);
    const char *hud = ZStringTable::instance().find("hud");
    pointer.finishInput(!hud || m_identity.fullName != hud);

    if (state->anyHoverTarget()) return true;
    if (state->pointer.clicked)
        if (VyScriptFunction *dummy = m_script->function("on_dummy_click")) dummy->call(true, 0);
    return false;
}

void VyScene::markItemTargets() {
    for (VyScene *ancestor = m_identity.parentScene; ancestor; ancestor = ancestor->identity().parentScene) {
        if (ancestor->kind().marksSubSceneItemTargets()) {
            ancestor->markItemTargets();
            return;
        }
    }
    // The elements on_use handlers offered to the items this tick take the use (hidden-object
    // targets are the hidden-object scenes' to mark).
    if (m_host) m_host->markInventoryTargets();
}

