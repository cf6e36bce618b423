#pragma once
// The pointer of a content: where it is, its shape, chosen every frame from what lies under it
// (the penalty shape while the over-click penalty runs, dimmed while the scripts wait), what the
// player carries on it, the tooltip naming the thing under it with its fades, the tooltip
// announcing an item just added to the inventory, and the pointer shown as the system's cursor
// when the game's option asks for it.
//
// Owned by its content (VyContent::pointer), which draws it last in its frame and counts its
// tooltips in the HUD step of its tick. It owns the sixteen system cursors and its text buffer; it
// observes the scenes, the elements and the inventory. It reads the content's scene stack, and asks
// the content the rest through its Context. The cursors are read where the content loads (any
// thread); everything else runs on the main thread.

#include "engine/content/scene/VyContentInventory.h"
#include "engine/objects/VyQuadTransform.h"

#include <cstdint>
#include <memory>
#include <string>

class KSystemCursor;
class VyEngine;
class VyScene;
class VySceneStack;
class VyTexture;
struct ZValue;
struct VySceneTickState;
struct VyScreenLayout;

class VyContentPointer {
public:
    // The pointer shapes: cells of the pointers layer's 4 x 4 sheet, or its "pointer_NN" elements.
    static constexpr int kShapeCount = 16;
    // The shape shown while the over-click penalty runs.
    static constexpr int kPenaltyShape = 14;
    // A tooltip fades out over this many ticks.
    static constexpr int kFadeOutTicks = 25;
    static constexpr int kPrefixBufferBytes = 4096;

    // The tooltip of the thing under the pointer.
    struct Tooltip {
        bool showing = false;
        std::string text;          // UTF-8, the text last shown (kept while it fades out)
        int32_t fadeInTicks = 0;   // ticks since the text appeared
        int32_t fadeOutTicks = 0;  // countdown while fading out
    };

    // What the pointer asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        // The inventory (null: the content has no items).
        virtual VyContentInventory *inventory() const = 0;
        // The over-click penalty runs: the pointer shows its penalty shape unless paused.
        virtual bool penaltyRunning() const = 0;
        // The localised text of a key (UTF-8), or null.
        virtual const char *localizedText(const char *key) const = 0;
        // The tooltip of a bar item came up: the root's "on_hover_inventory_item" runs.
        virtual void itemHovered() = 0;
        // The frame's world view goes back to the plain one (no camera, no offsets).
        virtual void resetDrawView() = 0;
    };

    // The pointer over the stack's scenes: it reads the engine (fonts, text drawing, the texture
    // binding, the options; none: the tooltips draw nothing and the system's cursor is never used),
    // the tick's targets and carried things, the screen, the scenes and layers, the pause, the
    // waiting and whether the system's pointer is over the window there.
    VyContentPointer(const VySceneStack &stack, Context &context);
    ~VyContentPointer();
    VyContentPointer(const VyContentPointer &) = delete;
    VyContentPointer &operator=(const VyContentPointer &) = delete;

    // The pointer with its shape, the carried item or element and the tooltip of what lies under
    // the pointer (world view reset).
    void draw();
    // The tooltip announcing an item added to the inventory (VyContentInventory::itemTooltip), by
    // the item's place in the bar; nothing without a name or once its time ran out.
    void drawItemTooltip(const char *itemName);
    // One tick of the tooltip counters and the item tooltip's timer (the HUD step).
    void tick();

    // The pointer shapes as system cursors, from "cursors\pointer_NN.cur" under the data folder;
    // null where the file is missing or damaged.
    void loadCursors();
    // With the "hardware_cursor" option on, the system's cursor shows the pointer: the cursor of
    // the pointer's shape (cursor 0 when that one is missing, the system's arrow without either)
    // becomes current, and the answer is true. False with the option off: the engine draws it.
    bool applySystemCursor();
    KSystemCursor *cursor(int shape) const {
        return shape >= 0 && shape < kShapeCount ? m_cursors[shape].get() : nullptr;
    }

    // The pointer is where the tick's input has it (wide-screen offsets included); the scripts
    // read that in the cells bound here (null: none), written at the start of each tick's input.
    void writePositionCells();
    void bindPositionCells(ZValue *x, ZValue *y) {
        m_xCell = x;
        m_yCell = y;
    }
    // The shape (kept from frame to frame, so a hidden pointer keeps it) and its alpha this frame.
    int shape() const { return m_shape; }
    void setShape(int shape) { m_shape = shape; }
    float alpha() const { return m_alpha; }
    const Tooltip &tooltip() const { return m_tooltip; }
    // The tooltip is gone at once, without a fade.
    void clearTooltip() { m_tooltip = Tooltip{}; }
    // Where the carried thing sits off the pointer (a hidden object's "#<name>_delta").
    float carryOffsetX() const { return m_carryOffsetX; }
    // The carried thing was put back: the next one sits on the pointer.
    void resetCarryOffset() { m_carryOffsetX = m_carryOffsetY = 0.0f; }

    // The first `count` characters of a UTF-8 text in a text encoding (0-5), ended by a zero code
    // unit, in a buffer of the pointer that the next call overwrites. A text too long for the
    // buffer is cut after its last whole character. Encoding 1 with count 1000000 gives the text
    // itself; a null text gives null.
    const char *textPrefix(const char *text, int count, int encoding);

private:
    // The steps of draw.
    void chooseShape(const VyContentInventory::PointerItem &under);
    bool drawCarried(float x, float y);
    void findElementTooltip(std::string &text) const;
    void findPortalTooltip(std::string &text) const;
    void drawShape(float x, float y);
    void drawTooltip(float x, float y);
    // One tooltip plane (left, middle and right pieces) around a text of width w.
    void drawTooltipPlane(float x, float y, float w, float fade);
    void unbindTexture() const;

    const VySceneStack &m_stack;
    Context &m_context;
    ZValue *m_xCell = nullptr;  // the root's "##pointer_x" and "##pointer_y"
    ZValue *m_yCell = nullptr;
    int32_t m_shape = 0;
    float m_alpha = 1.0f;
    float m_carryOffsetX = 0.0f;
    float m_carryOffsetY = 0.0f;
    Tooltip m_tooltip;
    std::unique_ptr<KSystemCursor> m_cursors[kShapeCount];
    alignas(4) char m_prefix[kPrefixBufferBytes] = {};
};
