#pragma once
// What a content package asks of its inventory: the item list, the bar along the bottom of the
// HUD, the HUD message and the pointer lights. The content calls these steps at fixed places of
// its load sequence and of its tick; the gameplay module implements them (VyInventory) and hands
// the content a fresh one through the content module's inventory maker. A content without one
// (tests of the content alone, tools) simply has no items.
//
// Owned by the content, which deletes it before its scenes; it sees its content only through its
// Context. Main thread only, except the two load steps, which run on the thread that builds the
// content.

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputSnapshot.h"

#include <cstdint>
#include <string>

class VyContentSaveParts;
class VyDrawnElement;
class VyInventoryItem;
class VyParticlePool;
class VyParticleSystemInstance;
class VyScene;
class VySceneStack;
class VySceneReplay;
class ZSceneElement;
class VySceneDrawState;
struct VySceneTickState;
struct VyScreenLayout;

class VyContentInventory {
public:
    // What an inventory (its bar, items and picking flights) reads and asks of its content.
    class Context {
    public:
        virtual ~Context() = default;
        // The content's scene stack: the engine (null: game.cfg then gives its defaults), the
        // scenes and layers the inventory draws and plays in, the tick's state (the held item,
        // the taken element, the click), its input (where the pointer is) and count, the waiting
        // and blocking, the popups, the screen; running work (a flight) reports itself there.
        virtual VySceneStack &stack() const = 0;
        // The content's folder under "data/".
        virtual const char *folder() const = 0;
        virtual VySceneDrawState &drawState() = 0;

        // The content's emitters: one started from the pool (see VySceneHost::startEmitter), and
        // the pool a finished one goes back to.
        virtual VyParticleSystemInstance *startEmitter(VyDrawnElement *element, VyDrawnElement *anchor, bool looping,
                                                       VyScene *scene, float x, float y, bool keepRunning) = 0;
        virtual VyParticlePool &particles() = 0;

        // The inventory's part of the game saves, observed by the content's saves (null: none).
        virtual VyContentSaveParts *saveParts() const = 0;
        virtual void setSaveParts(VyContentSaveParts *parts) = 0;
    };

    VyContentInventory() = default;
    VyContentInventory(const VyContentInventory &) = delete;
    VyContentInventory &operator=(const VyContentInventory &) = delete;
    virtual ~VyContentInventory() = default;

    // ---- load sequence ----
    // After the scene list was read and before the scenes build: reads the inventory list, creates
    // the items and binds their "#^" variables.
    virtual void loadInventory() = 0;
    // After the scripts were linked and their init blocks ran: finds the bar's HUD elements and
    // script names, sizes the bar, requests the items' images and gives them their default hover
    // handlers.
    virtual void initInventoryItems() = 0;

    // ---- per tick, at the places of the content's tick ----
    // At the start of the input step: the slide state machine.
    virtual void updateInventorySlide() = 0;
    // In the HUD input step after the over_hud and hud scenes: secondary-button drop, hovering and
    // taking items, the scroll arrows. True when the bar took the pointer.
    virtual bool handleBarInput() = 0;
    // Whether the bar is shown and the point (game coordinates) lies in the visible area and on
    // its "inventory_background": a use there was the bar's.
    virtual bool barHolds(float x, float y) = 0;
    // The HUD tick, while the HUD is shown and the game not paused: with an active scene the item
    // fades (not on a hidden-object main scene), then the HUD message.
    virtual void updateHud() = 0;
    // After the scene updates: scrolling and every bar item's layout.
    virtual void updateInventoryBar() = 0;
    virtual void updatePointerLights() = 0;
    // When a new main scene becomes current.
    virtual void resetInventorySlide() = 0;

    // ---- using items ----
    // In the input step after the scan: every element that an on_use handler offered to an item
    // still in play takes the use (and, for an item in the bar, the second use mark).
    virtual void markItemTargets() {}
    // The elements on_use handlers of this tick's scan offered to the item, or null.
    virtual const ZArray<ZSceneElement *, 0> *itemTargets(VyInventoryItem *item) { return nullptr; }
    // The item flies from the pointer back to its slot.
    virtual void flyBackToSlot(VyInventoryItem *item) {}

    // ---- a scene replayed from its loaded state ----
    // Re-points (VySceneReplay::mend) what the inventory keeps of the replayed scenes' old script
    // contexts and elements: the items' properties and function links, the picking flights.
    virtual void forgetReplayed(const VySceneReplay &replay) {}

    // ---- HUD message ----
    virtual void showHudMessage(const char *textKey, int ticks, bool onTop) = 0;

    // ---- what the script language sees of the items ----
    // The item of a name (looked up without interning), or null.
    virtual VyInventoryItem *findItem(const char *name) = 0;
    virtual const char *itemName(VyInventoryItem *item) = 0;
    virtual ZValue *itemMember(VyInventoryItem *item, const char *name) = 0;
    virtual ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) = 0;
    // An element of a scene holds one part of the item ("<item>_NN" slots).
    virtual void setItemHasParts(VyInventoryItem *item) = 0;

    // ---- what the pointer shows ----
    // Draws the held item centred on (x, y) with the pointer's alpha, pulsing with its hover
    // growth; nothing without one.
    virtual void drawHeldItem(float x, float y, float alpha) = 0;
    // The bar item under the pointer (null: none), whether a click would take it (it is picked and
    // nothing still flies to it), its pointer kind ("hover_pointer", 0 when not a number) and the
    // localisation key of its tooltip text ("inventory_<name>", "inventory_<name>_sNN" for a plus
    // item showing its NNth state picture, "inventory_iho_<name>").
    struct PointerItem {
        VyInventoryItem *item = nullptr;
        bool takes = false;
        int pointer = 0;
        std::string tooltipKey;
    };
    virtual PointerItem itemUnderPointer() = 0;
    // The tooltip that adding an item shows: the item's name (null: none), the ticks it has shown
    // and the ticks it shows; the pointer counts the timer.
    struct ItemTooltip {
        const char *name = nullptr;
        int timer = 0;
        int duration = 0;
    };
    virtual ItemTooltip &itemTooltip() = 0;
    // The pointer light playing (-1 none): the pointer sets it back to -1 once the light has run
    // through or the pointer changed. The lights start for the pointer index selected here.
    virtual int &pointerLight() = 0;
    virtual void selectPointer(int index) = 0;
};
