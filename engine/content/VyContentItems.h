#pragma once
// What the content's pointer and tooltips ask of the inventory, which lives in a module above the
// content: the held item drawn at the pointer, the tooltip key of the item under the pointer and
// an item's place in the bar. The inventory implements it and hands it to the content
// (VyContent::items); without one, items draw nothing and have no tooltips.
//
// The content observes it; the inventory owns it and outlives the content's drawing. Main thread.

#include <cstddef>

class VyInventoryItem;

class VyContentItems {
public:
    virtual ~VyContentItems() = default;

    // Draws the held item (with its parts) centred on (x, y) at the pointer's alpha.
    virtual void drawHeldItem(VyInventoryItem &item, float x, float y, float alpha) = 0;
    // The localisation key of the tooltip of the item under the pointer ("inventory_<name>" and
    // its forms), at most size - 1 bytes; false when the item has none.
    virtual bool tooltipKey(VyInventoryItem &item, char *key, size_t size) = 0;
    // The item's position in the bar (game coordinates); false when it has none.
    virtual bool barPosition(VyInventoryItem &item, float &x, float &y) = 0;
};
