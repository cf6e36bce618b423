#pragma once
// Two item kinds that draw more than a picture in their bar cell.
//
// An aparatus item is framed by two element groups of the "hud" scene, "inventory_aparatus_back"
// drawn behind the item and "inventory_aparatus_front" in front of it.
//
// A group item is a set of elements of the content's "inventory_scene" layer: the group named like
// the item, whose elements all hang under its "<name>_root", and one group per collected part
// ("<name>_NN" under "<name>_root_NN"). The roots are placed and scaled into the item's cell every
// tick and the inventory scene draws the groups there.
//
// Ownership and threads: those of VyInventoryItem; groups and elements belong to their scenes.

#include "engine/gameplay/VyInventoryItem.h"

class VyAparatusInventoryItem final : public VyInventoryItem {
public:
    VyAparatusInventoryItem(VyInventory &owner, const char *itemName);
    void draw(float upscaleSize) override;

private:
    // Draws every element of the group centred on the item's cell with the item's alpha.
    void drawGroupAtItem(ZSceneGroup &group);
};

class VyGroupInventoryItem final : public VyInventoryItem {
public:
    VyGroupInventoryItem(VyInventory &owner, const char *itemName);
    ~VyGroupInventoryItem() override;

    void requestImages() override;
    void attach() override;
    void release() override;
    void update() override;
    void draw(float upscaleSize) override;

    // The item's own group first, then one per part found; each with its root element.
    std::vector<ZSceneGroup *> groups;
    std::vector<ZSceneElement *> roots;

private:
    // Group set-up errors, through the engine's error report and the log.
    void reportError(const char *text);
    void reportMissingRoot();
    void reportUnlinked(const ZSceneElement &element);
};
