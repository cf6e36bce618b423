#pragma once
// One thing the player can carry: a key, a tool, a collection of parts. Every item of a content
// is made once when the content loads (VyInventory::loadInventory), lives in the content's item
// list for the life of the content and is bound to the root variable "#^<name>". Scripts read and
// write its members ("picked", "count", ...) through getMember; the bar (VyInventory) shows the
// items that are picked and not used, and places and draws each of them every tick (update, draw:
// VyInventoryItemLayout.cpp).
//
// Kinds override single operations: VyAparatusInventoryItem and VyGroupInventoryItem
// (VyInventoryItemKinds.h), VyPlusInventoryItem (VyPlusInventoryItem.h); kind 2 (VyInventoryIhoItem.h), the item of an
// interactive hidden-object strip, belongs to those scenes.
//
// Ownership: the inventory owns its items. An item observes its inventory, and owns its frame
// figures and its hover emitter's use (given back to the content's pool); its pictures are uses
// of the engine's resource manager, given back by release. Main thread only (items are made on
// the thread that builds the content, and only read there until it is swapped in).

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZValue.h"

#include <memory>
#include <string>
#include <vector>

class VyFigure;
class VyInventory;
class VyParticleSystemInstance;
class VySaveArchive;
class VyScene;
class VyTexture;
class ZSceneElement;
class ZSceneGroup;

class VyInventoryItem {
public:
    enum Kind { kPlain = 0, kAparatus = 1, kIho = 2, kPlus = 3, kGroup = 4 };
    static constexpr int kMaxParts = 16;
    static constexpr size_t kMaxPathLength = 259;

    // Interns the name (null: no name) and sets every default; runs the layout update once.
    VyInventoryItem(VyInventory &owner, const char *itemName, int kind = kPlain);
    VyInventoryItem(const VyInventoryItem &) = delete;
    VyInventoryItem &operator=(const VyInventoryItem &) = delete;
    // Releases what attach took.
    virtual ~VyInventoryItem();

    // ---- the operations each kind may change ----
    // Once, when the content has loaded its items: the hover emitter, and the item and part
    // pictures named (not yet resident).
    virtual void requestImages();
    // Makes the pictures resident and builds the frame figures; nothing when attached.
    virtual void attach();
    // Gives back what attach took; nothing unless attached.
    virtual void release();
    // One tick of layout in the bar (VyInventoryItemLayout.cpp).
    virtual void update();
    // Draws the item in its cell; upscaleSize is the size added at full hover growth.
    virtual void draw(float upscaleSize);
    // The one way an item enters the inventory: count units of it, and part (1..16, 0 none).
    virtual void add(int count, int part);
    // Leaves the inventory for now ("picked" 0).
    virtual void remove();
    // Used up for good.
    virtual void use();
    // The member cell of an interned name, or null.
    virtual ZValue *getMember(const char *memberName);
    // The item's state in a game save (nothing before file version 10); false on failure.
    virtual bool serialize(VySaveArchive &archive);
    // Adds the item's picture paths to a list of file names (no duplicates).
    virtual void collectResourceFiles(std::vector<std::string> &files);

    // ---- shared operations ----
    bool isPicked() const;
    bool isUsed() const;
    int getCount() const;
    int getTotalCount() const;
    int getMaxCount() const;
    // The hover handlers: "on_hover" once when the item becomes the hovered one, "on_hovering"
    // while it stays, "on_mouse_out" when it is left and the content is not busy.
    void updateHover();
    // Adds a figure for every parentless element of a frame-scene group to root, placed relative
    // to rootElement ("ROOT"); drawScene, when given, is the scene the figures draw in.
    void cloneFrameGroup(VyFigure &root, ZSceneGroup &group, ZSceneElement &rootElement, VyScene *drawScene);
    // The per-tick presence fade: towards 1 while picked and not used, else towards 0.
    void updatePresence();
    // The picture and the collected parts, the cell's size times scale, centred on (cx, cy).
    void drawAt(float cx, float cy, float scale, float alpha) const;
    // The item in the hand, drawn at the pointer in the same way with the pointer's alpha.
    virtual void drawHeld(float cx, float cy, float scale, float alpha) const { drawAt(cx, cy, scale, alpha); }
    // Centre of the item's cell.
    float centreX() const { return left + width * 0.5f; }
    float centreY() const { return top + height * 0.5f; }
    // "data/<content folder>/<inventory folder><name><suffix>.png", cut to kMaxPathLength.
    std::string imagePath(const char *suffix = "") const;

    VyInventory &inventory() const { return m_inventory; }
    int kind() const { return m_kind; }
    const char *name = nullptr;  // interned

    // ---- script members ----
    ZValue nameValue, index, x, y, picked, used, count, maxCount, totalCount;
    ZValue onHover, onHovering, onMouseOut, hoverPointer;
    ZPropertiesArray customProperties;

    // ---- bar state (written by the bar and the layout) ----
    int slotIndex = -1;          // place in the bar, -1 when not in it
    float animatedSlot = -1.0f;  // moves towards slotIndex by 0.04 a tick
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    float targetLeft = 0.0f, targetTop = 0.0f;  // the cell without animation
    float gapFrom = 0.0f, gapTo = 0.0f, gapDistance = 0.0f;
    float wobbleOffset = 0.0f;
    bool wobbleUp = false;
    float upscale = 0.0f;  // hover growth: 1 full, negative shrinks
    bool hoveredUpscaled = false;
    bool hoverFlag = false;
    float presence = 0.0f;
    float presenceTarget = 0.0f;
    float stripFade = 0.0f;  // 1 inside the visible window, fading over half a slot at its ends
    bool relayout = false;
    bool noSlide = false;
    // Picking animations flying to the item; flyingBack is set while one flies it back to its
    // slot (the bar then keeps it out of its cell).
    int pendingPicks = 0;
    bool flyingBack = false;
    VyParticleSystemInstance *hoverEmitter = nullptr;  // from the content's pool

    // ---- pictures and frames ----
    VyTexture *image = nullptr;
    bool hasParts = false;
    uint8_t partFlags[kMaxParts] = {};
    VyTexture *partImages[kMaxParts] = {};
    bool imagesRequested = false;
    bool frameAttached = false;
    VyScene *frameScene = nullptr;
    ZSceneElement *frameRoot = nullptr;
    std::unique_ptr<VyFigure> backFrame;
    std::unique_ptr<VyFigure> countFrame;
    // Elements on which on_use handlers of this tick's scan accept the item (emptied every tick).
    ZArray<ZSceneElement *, 0> usableOn;

protected:
    // The base layout and drawing, for kinds that add to them.
    void layoutUpdate();
    void drawBase(float upscaleSize);
    // Draws a texture into the axis-aligned rectangle with alpha (blend factors 4 and 5).
    void drawPicture(VyTexture *texture, float x1, float y1, float x2, float y2, float alpha) const;
    // Makes one frame tree (root without element, sized W x H, the group's figures) of the frame
    // scene; null without the group.
    std::unique_ptr<VyFigure> buildFrame(const char *groupName, float frameW, float frameH, VyScene *drawScene);
    // The item's alpha in the bar: strip-end fade x presence x the bar background's "a".
    float barAlpha() const;
    // Starts the hover emitter from the "particles" layer's "inventory_hover" at the cell centre
    // (nothing without the element or the content's particle pool, or when it runs already).
    void startHoverEmitter();
    void acquire(VyTexture *texture);
    void giveBack(VyTexture *&texture, bool forget);
    // Calls a hover handler with the item in its first formal parameter, locals kept.
    void callHandler(ZValue &handler);

private:
    VyInventory &m_inventory;  // observed; owns the item
    int m_kind;
};
