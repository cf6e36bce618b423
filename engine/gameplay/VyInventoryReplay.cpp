// What the inventory keeps of scenes that were replayed from their loaded state: re-pointed at
// the new script contexts and elements (VySceneReplay), or cleared.

#include "engine/content/scene/VySceneReplay.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/gameplay/VyPlusInventoryItem.h"

void VyInventory::forgetReplayed(const VySceneReplay &replay) {
    for (const auto &item : m_items) {
        replay.mend(item->customProperties);
        if (auto *plus = dynamic_cast<VyPlusInventoryItem *>(item.get())) plus->forgetReplayed(replay);
    }
    for (VyScriptFunction **function :
         {&functions.take, &functions.pick, &functions.picked, &functions.diaryPicked, &functions.hover,
          &functions.scrolling, &functions.useInventory, &functions.scroll, &functions.scrollBegin,
          &functions.scrollEnd, &functions.slideIn, &functions.slideOut, &functions.untakeElement,
          &functions.genericRightClick})
        *function = replay.mend(*function);
    // A flight that raises a signal of an old context at its end raises its namesake (or none);
    // the element it carries stays the one picked (old elements are detached, not freed).
    for (VyPickingAnimation *record : m_picking->running()) record->signal = replay.mend(record->signal);
}

void VyPlusInventoryItem::forgetReplayed(const VySceneReplay &replay) { m_alwaysCheck = replay.mend(m_alwaysCheck); }
