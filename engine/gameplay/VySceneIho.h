#pragma once
// The interactive hidden-object scene: instead of a list of names the HUD shows a strip of item
// silhouettes; each item is assembled from pieces ("iho_" + item name, optionally "_" and two
// digits) hidden in the scene and in its zoom-zone children. Every "sil_" element becomes a
// VyInventoryIhoItem; every piece is bound to its item and gets a generated task that makes it
// collectable. While it is the main scene the inventory bar hands its tick and its drawing to the
// strip; when every item is used the scene calls "iho_finished".
//
// Ownership: the scene owns its items. Main thread only (built on the content loader's thread).

#include "engine/content/scene/VyScene.h"
#include "engine/gameplay/VyInventoryIhoItem.h"

#include <memory>
#include <vector>

class VyInventory;

class VySceneIho : public VyScene {
public:
    VySceneIho(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VySceneIho() override;

    void init() override;
    void markItemTargets() override;
    // The strip's item of that name (its zoom zones ask it too); null when none.
    VyInventoryItem *findInventoryItem(const char *itemName) override;
    bool drawHudInventory(VySceneDrawState &state) override;
    bool updateHudInventory() override;
    // The strip's item order.
    bool serializeKind(VySaveArchive &archive) override;
    // Before a clean replay: the strip is emptied (init makes it again from the new elements).
    void clearPlayState() override;

    // Binds the "iho_" elements of a scene (this one or a child) to their items.
    void bindPieces(VyScene &scene);
    void sortItems();
    void updateStrip();
    void drawItems();
    VyInventoryIhoItem *findItem(const char *itemName) const;
    // The inventory the items belong to (null in a content without one).
    VyInventory *inventory() const;

    std::vector<std::unique_ptr<VyInventoryIhoItem>> items;  // strip order; owned
    VyIhoStrip strip;                                        // what the items read of the strip, refreshed every tick
    float stripX = 0.0f, stripY = 0.0f, stripWidth = 0.0f, stripHeight = 0.0f;
    float slotWidth = 0.0f, padding = 10.0f;
    int visibleCount = 5;
    int shownCount = 5;
    float scrollStep = 1.0f, scrollOffset = 0.0f, scrollRemaining = 0.0f;
    int tickCount = 0;
    bool finished = false;

private:
    void fillStrip();
};
