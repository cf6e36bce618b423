// Using held things: the drop of a taken element into the empty part of its scene, the first
// element that took the tick's click, and the use that nothing took (the held item flies back to
// its slot, the taken element is put back).

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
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

ZSceneElement *VyContent::pendingClickTarget() const {
    const VySceneTickState &s = sceneTick();
    const VyPointerTargets &t = s.targets;
    ZSceneElement *dragged = s.pointer.pressedThisTick ? s.drag.pressed : nullptr;
    for (ZSceneElement *element :
         {t.look.clicked, t.pick.clicked, t.useOn.clicked, t.goTo.clicked, t.slide.clicked, t.clickedElement, dragged})
        if (element) return element;
    return nullptr;
}

bool VyContent::dropTakenElementOnClick(VyScene *scene) {
    VySceneTickState &s = sceneTick();
    ZSceneElement *taken = s.carried.takenElement;
    if (!s.pointer.clicked || !taken) return false;
    const ZSceneElement *target = taken->extension() ? taken->extension()->carriedTarget() : nullptr;
    if (scene && (scene == taken->scene() || (target && scene == target->scene()))) {
        untakeElement(s.carried);
        s.pointer.clicked = false;
    }
    return true;
}

void VyContent::handleMissedUse() {
    VySceneTickState &s = sceneTick();
    if (!s.targets.useAttempt) return;
    s.targets.useAttempt = false;
    if (s.carried.takenElement && s.targets.useOn.clicked) {
        untakeElement(s.carried);
        s.handlers.useHandled = true;
    }
    if (s.handlers.useHandled || pendingClickTarget()) return;

    if (VyInventoryItem *item = s.carried.heldItem) {
        if (m_inventory) m_inventory->flyBackToSlot(item);
        const char *name = itemName(item);
        const ZSceneElement *on = s.targets.useTarget.clicked ? s.targets.useTarget.clicked : s.targets.underPointer;
        char key[1024];
        bool found = false;
        if (on && on->name()) {
            std::snprintf(key, sizeof key, "%s_miss_%s", name ? name : "", on->name());
            found = localizedText(key) != nullptr;
        }
        if (!found) std::snprintf(key, sizeof key, "%s_miss", name ? name : "");
        ZValue text;
        text.setText(ZStringTable::instance().intern(key));
        callScript(m_rootFunctions.invalidUse, &text);
    } else {
        callScript(m_rootFunctions.invalidUse, nullptr);
    }
    s.carried.heldItem = nullptr;
    untakeElement(s.carried);
}
