#pragma once
// What a frame reads to draw an element, kept apart from the element in a record of its own.
//
// A scene of thousands of elements is drawn every frame; each element's own record is large and
// most of it is of no use to the draw. The cells the draw reads (the world quad, the colour, the
// flips, the frame shown, the ignore-camera switch, the wave settings) and what the drawn element
// counts about its drawing live here instead, in records a content's pool hands out in the order
// they are asked for (VyDrawCellsPool): the elements of a scene, made one after the other, get
// neighbouring records, and a draw walking them reads memory in order. An element made outside a
// scene keeps one of its own.
//
// A record stays at its address as long as its element (scripts and tracks hold pointers to its
// cells). A pool's record that was given back is still readable memory while the pool lives, so a
// list that remembers an element's record can check whether it is still that element's (owner())
// without a dangling read.
//
// Threads: a record's cells belong to the thread that owns its element.

#include <atomic>
#include <cstdint>

#include "engine/core/base/ZValue.h"
#include "engine/objects/VyQuadTransform.h"

class VyRenderable;

// The wave settings of an element (cells that sway with time): the loader limits columns and
// rows to 10.
struct VyWaveSettings {
    static constexpr int kMaxCells = 10;

    int columns = 0;
    float columnSpeed = 1.0f;
    float columnAmplitude = 0.5f;
    int rows = 0;
    float rowSpeed = 1.0f;
    float rowAmplitude = 0.5f;
    // 0 or 1 plain cells; 2 shaded cells split into left and right halves; 3 or more shaded cells
    // split into upper and lower halves (low byte used).
    int mode = 1;
    uint32_t shadeColour = 0;  // 0xRRGGBB of the most compressed parts in the shaded modes

    // The element draws through the wave grid.
    bool active() const { return columns > 1 || rows > 1; }
};

struct alignas(64) VyDrawCells {
    // The element holding the record, or null while the record is free.
    const void *owner() const { return m_owner.load(std::memory_order_relaxed); }

    VyRenderable *renderable = nullptr;  // what the element shows, or none
    // Counts the changes to how the element draws (VyDrawnElement::drawRevision).
    uint32_t revision = 1;
    // A drawer's own summary of the element and the revision it was made at (0: none yet): the
    // drawer makes it again once the revision moved on. A cache of what the other cells say, so
    // a drawer that only reads the record keeps it.
    mutable uint32_t summaryRevision = 0;
    mutable uint8_t summary = 0;
    mutable const void *summaryScope = nullptr;  // what the summary holds for (the drawer's own)
    float frameTime = 0.0f;                      // ticks; renderables are asked for the frame at it rounded
    float hoverAmount = 0.0f;                    // 0..1, raised while the pointer is over the element

    VyQuadTransform quad;  // the world quad of the last transform step
    ZValue red;            // "r", 0..1 (1 by default)
    ZValue green;          // "g"
    ZValue blue;           // "b"
    ZValue alpha;          // "alpha", the element's own opacity (1 by default)
    ZValue flipX;          // "flip_x"
    ZValue flipY;          // "flip_y"
    ZValue currentFrame;   // "current_frame": the loop position / 100, for scripts (not drawn from)
    ZValue ignoreCamera;   // "ignore_camera": 1 draws on the plain screen
    VyWaveSettings wave;

    // The frame the element's picture shows: the frame time (the element's counter) rounded, halves
    // away from zero. "current_frame" is what scripts read of the loop, never what is drawn.
    int shownFrame() const;
    // A flip is on when its value is the number 1.
    bool flippedX() const { return flipX.isNumber() && flipX.number == 1.0f; }
    bool flippedY() const { return flipY.isNumber() && flipY.number == 1.0f; }

    // A free record of a pool's slab (the pool resets it when it hands it out).
    VyDrawCells() = default;
    // A record of defaults for owner, outside any pool.
    explicit VyDrawCells(const void *owner);

private:
    friend class VyDrawCellsPool;
    void reset();

    std::atomic<const void *> m_owner{nullptr};
};
