// Using items: the elements on_use handlers offer to the items, the flight of a held item back to
// its slot, and the built-ins use (units of an item used up) and untake (what the pointer carries
// let go).

#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/gameplay/VyInteractionBuiltins.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"

#include <algorithm>

void VyInventory::markItemTargets() {
    for (const auto &item : m_items) {
        if (!item->used.isNumber() || item->used.number != 0.0f) continue;
        uint16_t marks = ZSceneElement::kMarkUseTarget;
        if (item->isPicked()) marks |= ZSceneElement::kMarkSecondUseTarget;
        for (ZSceneElement *element : item->usableOn)
            if (element) element->interaction().addMarks(marks);
    }
}

const ZArray<ZSceneElement *, 0> *VyInventory::itemTargets(VyInventoryItem *item) {
    return item ? &item->usableOn : nullptr;
}

void VyInventory::flyBackToSlot(VyInventoryItem *item) {
    if (item) m_picking->startPicking(VyPickingAnimation::kBackToSlot, nullptr, item, nullptr);
}

namespace {

// use item count: count units (1 by default, none when negative, at most what the item has) are
// taken from "count" and "max_count"; with none left at all the item is used up, with none in
// hand it leaves the bar for now. Without an item: the item used at this tick's click.
void runUse(VySceneScript &script, VyScriptCommand &command) {
    VyInventory *inventory = VyInventory::of(script);
    const ZValue *value = command.param(script, 0);
    VyInventoryItem *item = value && value->type == ZValueType::InventoryItem
                                ? static_cast<VyInventoryItem *>(value->object)
                                : (inventory ? inventory->tickState().targets().itemUsed : nullptr);
    if (!item) return;
    const ZValue *amount = command.param(script, 1);
    const int n = amount && amount->isNumber() ? roundToInt(amount->number) : 1;
    const int count = item->getCount();
    const int d = n < 0 ? 0 : std::min(count, n);
    item->count.setNumber(static_cast<float>(count - d));
    item->maxCount.setNumber(static_cast<float>(item->getMaxCount() - d));
    if (item->getMaxCount() == 0) item->use();
    else if (item->getCount() == 0) item->remove();
}

// untake v: the taken element is put back; the held item is let go, and with v the number 1 it
// flies back to its slot.
void runUntake(VySceneScript &script, VyScriptCommand &command) {
    VyInventory *inventory = VyInventory::of(script);
    if (!inventory) return;
    VySceneTickState &tick = inventory->tickState();
    const VyTickCarried &carried = tick.carried();
    if (ZSceneElement *taken = carried.takenElement) {
        taken->untake();
        tick.setTakenElement(nullptr);
    }
    VyInventoryItem *held = carried.heldItem;
    if (!held) return;
    const ZValue *value = command.param(script, 0);
    if (value && value->isNumber() && value->number == 1.0f) inventory->flyBackToSlot(held);
    inventory->setHeldItem(nullptr);
}

}  // namespace

void installUseBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::use, runUse);
    runtime.setHandler(ZId::untake, runUntake);
}
