#pragma once
// A plus item: an inventory item with a close-up of its own, the content's scene of the same name,
// which opens as a popup when the player takes the item from the bar. Its bar picture follows its
// "state" among numbered state pictures ("<name>_sNN.png"), and the content's "inventory_plus"
// scene frames it (groups "back", "front_inactive", "front_active") instead of the plain frame.
//
// Ownership and threads: those of VyInventoryItem; the close-up and frame scenes are observed.

#include "engine/gameplay/VyInventoryItem.h"

class VySceneReplay;
class VyScriptFunction;

class VyPlusInventoryItem final : public VyInventoryItem {
public:
    // A name ending in "_sNN" loses that suffix. The close-up scene is the content's scene of the
    // item's name; without it the list reader drops the item.
    VyPlusInventoryItem(VyInventory &owner, const char *itemName);
    ~VyPlusInventoryItem() override;

    void requestImages() override;
    void attach() override;
    void release() override;
    void update() override;
    void draw(float upscaleSize) override;
    ZValue *getMember(const char *memberName) override;
    bool serialize(VySaveArchive &archive) override;
    void collectResourceFiles(std::vector<std::string> &files) override;

    // Opens the close-up: the hand is emptied, its "on_click_item" runs, and it opens as a popup.
    void onClick();

    VyScene *closeUpScene() const { return m_closeUp; }
    // The close-up's "always_check" of its new script context after the close-up was replayed
    // (VyInventoryReplay.cpp).
    void forgetReplayed(const VySceneReplay &replay);
    // State numbers from the inventory list, in file order.
    std::vector<int> states;
    ZValue state, markActive, isPlus, disableScene, disableTemplate;
    int currentState = 0;

private:
    void drawFrame(VyFigure *frame, float scale, float alpha);

    VyScene *m_closeUp = nullptr;
    VyScriptFunction *m_alwaysCheck = nullptr;
    std::vector<VyTexture *> m_stateImages;  // uses of the resource manager, while attached
    int m_updates = 0;
    VyScene *m_plusScene = nullptr;
    ZSceneElement *m_plusRoot = nullptr;
    std::unique_ptr<VyFigure> m_back, m_frontActive, m_frontInactive;
};
