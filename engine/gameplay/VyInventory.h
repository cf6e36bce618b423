#pragma once
// The inventory of one content package: its items, the bar of item slots along the bottom of the
// HUD, the HUD message and the pointer lights. The content calls the steps of VyContentInventory
// at their places of its load and its tick; the items and the picking animations use the bar
// through the public operations below.
//
//   VyInventory.cpp         items, the inventory list, the script view, the built-ins, saves
//   VyInventoryBar.cpp      adding and removing, scrolling, the slide state machine, the hot zone,
//                           the arrows, the bar input, the item fades, the bar's drawing
//   VyHudMessage.cpp        the HUD message and the pointer lights
//   VyInventoryUse.cpp      the targets items are used on, and the built-ins use and untake
//
// The bar, for those who fly things into it: an item enters it only through
// VyInventoryItem::add (which calls addToInventoryBar); the cell an item lands in is its target
// cell (targetLeft, targetTop, width, height); `scrollTo` brings an item into view at the next
// tick; `showTimer` keeps the bar shown for that many ticks; an item's `pendingPicks` counts the
// flights still going to it (the bar neither draws it empty nor lets it be taken meanwhile).
//
// Ownership: owned by its content (deleted before the content's scenes), whose save observes it
// as its save parts while it lives; owns the items. Scenes, elements and script functions are
// observed. Main thread only, except the two load steps, which run on the thread that builds the
// content.
//
// A picking animation that carries an item sets `pickingWithItem` while it flies (the bar slides
// in for it), and one that flies an item back to its slot sets the item's `flyingBack`.

#include "engine/content/element/VyElementDrawer.h"
#include "engine/content/scene/VyContentInventory.h"
#include "engine/content/components/VyContentSaveParts.h"
#include "engine/content/element/ZSceneElement.h"

#include <memory>
#include <string>
#include <vector>

class KTextFace;
class VyContent;
class VyEngine;
class VyInventoryItem;
class VyPickingAnimations;
class VyScene;
class VyScriptFunction;
class VyScriptRuntime;
class ZSceneElement;
class VySceneDrawState;
struct VySceneTickState;

class VyInventory final : public VyContentInventory, public VyContentSaveParts {
public:
    // Slide states of the bar.
    static constexpr int kHidden = 0;
    static constexpr int kSlidingIn = 1;
    static constexpr int kShown = 2;
    static constexpr int kSlidingOut = 3;

    explicit VyInventory(Context &context);
    ~VyInventory() override;

    // The inventory of a content, or null when it has none of this kind.
    static VyInventory *of(VyContent &content);
    // The inventory of the content a script runs in, or null.
    static VyInventory *of(VySceneScript &script);
    // The flights of picked things into the bar (VyPickingAnimations.h).
    VyPickingAnimations &picking() const { return *m_picking; }

    // Installs inventory_state, pick, use, untake and the interaction handlers into a runtime's
    // main table.
    static void installBuiltins(VyScriptRuntime &runtime);

    // What the inventory, its items and its flights see of their content.
    Context &context() const { return m_context; }
    VyEngine *engine() const;
    VySceneTickState &tickState() const;

    // ---- game.cfg, read at every use (defaults without the key or without an engine) ----
    float configFloat(const char *key, float fallback) const;
    int configInt(const char *key, int fallback) const;
    bool hasConfig(const char *key) const;
    // The inventory folder: "scenes.paths.inventory", else fallback.
    std::string inventoryFolder(const char *fallback) const;
    // The folder of the item pictures and close-up scenes: the Part's default is "data/interface/inventory/".
    std::string itemFolder() const { return inventoryFolder(kItemFolder); }
    static constexpr const char *kItemFolder = "data/interface/inventory/";
    static constexpr const char *kListFolder = "data/inventory/";

    // ---- items ----
    // Appends an item and binds the root variable (null: none) to it; returns the item.
    VyInventoryItem *addItem(std::unique_ptr<VyInventoryItem> item, const char *variable);
    const std::vector<std::unique_ptr<VyInventoryItem>> &items() const { return m_items; }
    // Plus items other than except that are picked and not used.
    int plusItemsInUse(const VyInventoryItem *except) const;
    // Attached items other than except whose frames come from that scene.
    int frameSceneUsers(const VyScene *scene, const VyInventoryItem *except) const;

    // ---- VyContentInventory ----
    void loadInventory() override;
    void initInventoryItems() override;
    void updateInventorySlide() override;
    bool handleBarInput() override;
    bool barHolds(float x, float y) override;
    void updateHud() override;
    void updateInventoryBar() override;
    void updatePointerLights() override;
    void resetInventorySlide() override;
    void showHudMessage(const char *textKey, int ticks, bool onTop) override;
    VyInventoryItem *findItem(const char *name) override;
    const char *itemName(VyInventoryItem *item) override;
    ZValue *itemMember(VyInventoryItem *item, const char *name) override;
    ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) override;
    void setItemHasParts(VyInventoryItem *item) override;
    // (VyInventoryReplay.cpp)
    void forgetReplayed(const VySceneReplay &replay) override;
    // (VyInventoryUse.cpp)
    void markItemTargets() override;
    const ZArray<ZSceneElement *, 0> *itemTargets(VyInventoryItem *item) override;
    void flyBackToSlot(VyInventoryItem *item) override;
    void drawHeldItem(float x, float y, float alpha) override;
    PointerItem itemUnderPointer() override;
    ItemTooltip &itemTooltip() override { return tooltip; }
    int &pointerLight() override { return lights.current; }
    void selectPointer(int index) override { lights.selectedPointer = index; }
    int itemCount() const { return static_cast<int>(m_items.size()); }

    // ---- the inventory's part of the content's game saves (the content observes this) ----
    bool serializeHudMessage(VyScriptSaveArchive &archive) override;
    // 'I' records for every item whose "max_count" is a number above 0, then 'K' for the bar.
    bool writeItems(VyScriptSaveArchive &archive) override;
    // An item the content lacks is read into a plain item of that name made for the read.
    bool readItem(VyScriptSaveArchive &archive) override;
    void readBarEntry(const char *itemName) override;
    void finishPickings() override;

    // ---- the bar (VyInventoryBar.cpp) ----
    void addToInventoryBar(VyInventoryItem *item);
    void removeFromInventoryBar(VyInventoryItem *item);
    void moveInventoryBar(int fromFrame, int toFrame);
    bool isPointerInInventoryZone() const;
    void updateInventoryScrollArrows();
    void updateInventoryItemFades();
    // Sets the scroll index and a speed that gets there in 40 ticks (the native "scroll_inventory").
    void scrollTo(int index);
    // The bar's drawing: hover emitters, the items, their count texts.
    void drawBar();
    // Calls a root function when it is declared: with a value (locals kept) or without (reset).
    void callFunction(VyScriptFunction *function, const ZValue *argument);
    void callWithNumber(VyScriptFunction *function, float number);
    // The held item (the pointer shows it).
    VyInventoryItem *heldItem() const;
    void setHeldItem(VyInventoryItem *item);
    // The font of the count texts ("hud.inventory.font"), or null.
    KTextFace *countFont() const;
    // The content is busy (a blocking action runs).
    bool contentBlocked() const;

    std::vector<VyInventoryItem *> bar;  // slot order
    int visibleSlots = 8;
    int gapIndex = -1;
    bool pointerOverBar = false;
    float scrollPosition = 0.0f;
    int scrollIndex = 0;
    float scrollSpeed = 0.0f;
    VyInventoryItem *scrollToItem = nullptr;
    VyInventoryItem *takeCandidate = nullptr;
    VyInventoryItem *hoveredItem = nullptr;
    int slideState = kHidden;
    int hideCountdown = 0;
    int showTimer = 0;
    int slideOutTimeout = 0;
    float originX = 0.0f, originY = 0.0f;
    bool leftArrowEnabled = false;
    bool rightArrowEnabled = false;
    // A picking animation carrying an item is in flight (the bar slides in for it).
    bool pickingWithItem = false;
    // The item tooltip that add shows.
    ItemTooltip tooltip;

    // "hud" scene elements, found at set-up.
    ZSceneElement *background = nullptr;
    ZSceneElement *background2 = nullptr;
    ZSceneElement *leftArrow = nullptr;
    ZSceneElement *rightArrow = nullptr;
    ZSceneElement *pickupBack = nullptr;
    ZSceneElement *pickupFront = nullptr;

    // Root names, found or created at set-up.
    struct Functions {
        VyScriptFunction *take = nullptr, *pick = nullptr, *picked = nullptr, *diaryPicked = nullptr, *hover = nullptr,
                         *scrolling = nullptr, *useInventory = nullptr, *scroll = nullptr, *scrollBegin = nullptr,
                         *scrollEnd = nullptr, *slideIn = nullptr, *slideOut = nullptr, *untakeElement = nullptr,
                         *genericRightClick = nullptr;
    } functions;
    ZValue *overrideAnimCell = nullptr;  // "#e_override_inventory_anim"
    ZValue *indexCell = nullptr;         // "##inventory_index"
    ZValue *forceCell = nullptr;         // "#force_inventory"
    ZValue *itemsCell = nullptr;         // "##inventory_items"
    ZValue *pickedCell = nullptr;        // "##picked_inventory"

    // ---- HUD message and pointer lights (VyHudMessage.cpp) ----
    // The message's alpha at a counter value.
    float messageAlpha(int counter) const;
    void updateHudMessage();
    // The message stops showing and the face gets back its own picture.
    void stopHudMessage();
    struct Message {
        bool showing = false;
        bool onTop = false;
        int duration = 0;
        int counter = 0;
        float minBackAlpha = 0.0f;
        ZSceneElement *back = nullptr, *text = nullptr, *face = nullptr;
    } message;
    struct Lights {
        static constexpr int kCount = 16;
        int current = -1;
        float counter = 0.0f;
        int timeout = 0;
        int selectedPointer = 0;
        ZSceneElement *elements[kCount] = {};
    } lights;

private:
    void findHudElements();
    bool overrideAnimation() const;
    void slideTo(int state, bool in);
    // What is drawn after the background: the main scene's own HUD inventory (a hidden-object
    // list) in place of the bar, else the bar.
    void drawOnBackground(VySceneDrawState &state);

    Context &m_context;                                     // observed; its content owns this
    std::vector<std::unique_ptr<VyInventoryItem>> m_items;  // list order
    std::unique_ptr<VyPickingAnimations> m_picking;         // stepped by the HUD tick
    VyElementDrawer m_backgroundDrawer;                     // drawOnBackground, on background
};
