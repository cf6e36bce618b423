// Using held things (VyInputRouting): the taken element put back or dropped into the empty part of
// its scene, the first element that took the tick's click, and the use that nothing took (the held
// item flies back to its slot, the taken element is put back).

#include "engine/content/components/VyContentInput.h"
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/package/VyContentInventory.h"
#include "engine/content/package/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"

#include <cstdio>

namespace {

// Puts the taken element back the element's own way (a hidden object through its scene) and
// forgets it.
void untakeElement(VyTickCarried &carried) {
    ZSceneElement *taken = carried.takenElement;
    if (!taken) return;
    taken->untake();
    carried.takenElement = nullptr;
}

}  // namespace

void VyInputRouting::putBackTakenElement() {
    ZSceneElement *&taken = m_stack.tickState().carried.takenElement;
    if (!taken) return;
    taken->untake();
    taken = nullptr;
    m_pointer.resetCarryOffset();
}

ZSceneElement *VyInputRouting::pendingClickTarget() const {
    const VySceneTickState &s = m_stack.tickState();
    const VyPointerTargets &t = s.targets;
    ZSceneElement *dragged = s.pointer.pressedThisTick ? s.drag.pressed : nullptr;
    for (ZSceneElement *element :
         {t.look.clicked, t.pick.clicked, t.useOn.clicked, t.goTo.clicked, t.slide.clicked, t.clickedElement, dragged})
        if (element) return element;
    return nullptr;
}

bool VyInputRouting::dropTakenElementOnClick(VyScene *scene) {
    VySceneTickState &s = m_stack.tickState();
    ZSceneElement *taken = s.carried.takenElement;
    if (!s.pointer.clicked || !taken) return false;
    const ZSceneElement *target = taken->extension() ? taken->extension()->carriedTarget() : nullptr;
    if (scene && (scene == taken->scene() || (target && scene == target->scene()))) {
        untakeElement(s.carried);
        s.pointer.clicked = false;
    }
    return true;
}

void VyInputRouting::handleMissedUse() {
    VySceneTickState &s = m_stack.tickState();
    if (!s.targets.useAttempt) return;
    s.targets.useAttempt = false;
    if (s.carried.takenElement && s.targets.useOn.clicked) {
        untakeElement(s.carried);
        s.handlers.useHandled = true;
    }
    if (s.handlers.useHandled || pendingClickTarget()) return;

    if (VyInventoryItem *item = s.carried.heldItem) {
        VyContentInventory *inventory = m_context.inventory();
        if (inventory) inventory->flyBackToSlot(item);
        const char *name = inventory ? inventory->itemName(item) : nullptr;
        const ZSceneElement *on = s.targets.useTarget.clicked ? s.targets.useTarget.clicked : s.targets.underPointer;
        char key[1024];
        bool found = false;
        if (on && on->name()) {
            std::snprintf(key, sizeof key, "%s_miss_%s", name ? name : "", on->name());
            found = m_context.localizedText(key) != nullptr;
        }
        if (!found) std::snprintf(key, sizeof key, "%s_miss", name ? name : "");
        ZValue text;
        text.setText(ZStringTable::instance().intern(key));
        m_context.callScript(m_context.invalidUseFunction(), &text);
    } else {
        m_context.callScript(m_context.invalidUseFunction(), nullptr);
    }
    s.carried.heldItem = nullptr;
    untakeElement(s.carried);
}
