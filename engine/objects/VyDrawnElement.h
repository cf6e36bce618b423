#pragma once
// What the scene-object drawing code reads of a scene element: its renderable, its colour, flips,
// hover amount, frame time, world quad, wave settings and its crop and mask elements.
//
// The scene element of the content module (ZSceneElement) derives from this and keeps these
// members current: the transform step writes the quad, the element's property table maps the
// names "flip_x", "flip_y", "r", "g", "b" and "alpha" onto the value cells below, and "abs_x",
// "abs_y", "w", "h" onto the quad's values, and keeps the quad's base width and height at the
// size of the element's picture at scale 1 (particle sizes relative to their owner read them).
// The scene objects never see the content module, so renderables, the wave grid, the masked
// drawer and the particle emitters take a VyDrawnElement.
//
// Holds its draw record (VyDrawCells), where the cells a frame reads live: one from the pool it is
// handed (its content's, through its scene), given back when it goes, or else one of its own,
// freed when it goes. An element in a scene's element lists takes a pool's record: the scene's
// draw walk remembers records from frame to frame and checks them after their element may have
// gone (VyDrawCells::owner); one of its own is for elements drawn by their owner (tests, a
// match-3 board's figures). It owns nothing else: the renderable belongs to its scene's pool, the
// crop and mask elements to their scene. Main thread only (drawing).

#include <cstdint>

#include "engine/core/base/ZValue.h"
#include "engine/objects/VyDrawCells.h"
#include "engine/objects/VyEffectTarget.h"
#include "engine/objects/VyQuadTransform.h"

class VyDrawCellsPool;
class VyEffect;
class VyMaskedDrawer;
class VyParticleSystem;
class VyRenderable;

class VyDrawnElement {
public:
    // With a record of its own.
    VyDrawnElement() : VyDrawnElement(nullptr) {}
    // With its record from records, which outlives the element (null: a record of its own).
    explicit VyDrawnElement(VyDrawCellsPool *records);
    // A copy takes a record of its own: an element is copied only through what its class says.
    VyDrawnElement(const VyDrawnElement &) = delete;
    VyDrawnElement &operator=(const VyDrawnElement &) = delete;
    virtual ~VyDrawnElement();

    // A flip is on when its value is the number 1.
    bool flippedX() const { return m_cells->flippedX(); }
    bool flippedY() const { return m_cells->flippedY(); }

    // What changes how the element draws goes through calls that count the change (drawRevision),
    // so that a drawer keeping a summary of the element knows when to look again.
    VyRenderable *renderable() const { return m_cells->renderable; }  // what the element shows, or none
    void setRenderable(VyRenderable *renderable) {
        touchDraw();
        m_cells->renderable = renderable;
    }
    // Set for members of "crop_" and "mask_" groups.
    VyDrawnElement *cropElement() const { return m_cropElement; }
    void setCropElement(VyDrawnElement *element) {
        touchDraw();
        m_cropElement = element;
    }
    VyDrawnElement *maskElement() const { return m_maskElement; }
    void setMaskElement(VyDrawnElement *element) {
        touchDraw();
        m_maskElement = element;
    }
    // The effect that decides how the element draws (drawThroughEffect), or null. Set by the tick
    // of an effect that draws the element, cleared by that effect's destructor; observed.
    VyEffect *drawingEffect() const { return m_drawingEffect; }
    void setDrawingEffect(VyEffect *effect) {
        touchDraw();
        m_drawingEffect = effect;
    }
    // Counts the changes above (and those a derived element counts with touchDraw).
    uint32_t drawRevision() const { return m_cells->revision; }

    // The record of what a frame reads to draw the element (VyDrawCells.h): the cells below live
    // there, at the same address as long as the element.
    VyDrawCells &drawCells() { return *m_cells; }
    const VyDrawCells &drawCells() const { return *m_cells; }
    // The pool the record came from, or null when the element holds its own.
    VyDrawCellsPool *drawCellsPool() const { return m_records; }

private:
    VyDrawCellsPool *const m_records;
    VyDrawCells *const m_cells;

public:
    VyRenderable *previousRenderable = nullptr;  // what it showed before draw_init made a canvas
    ZValue &flipX;                               // "flip_x"
    ZValue &flipY;                               // "flip_y"
    ZValue &red;                                 // "r", 0..1 (1 by default)
    ZValue &green;                               // "g"
    ZValue &blue;                                // "b"
    ZValue &alpha;                               // "alpha", the element's own opacity (1 by default)
    float &hoverAmount;                          // 0..1, raised while the pointer is over the element
    float &frameTime;                            // ticks; renderables are asked for the frame at it rounded
    VyQuadTransform &quad;                       // the world quad of the last transform step
    VyWaveSettings &wave;
    // The particle definition the element's image names (".particles"), or none; the resource
    // manager's. Emitters owned by the element use it when they have no definition of their own.
    VyParticleSystem *particleSystem = nullptr;
    // A colour set over time by scripts (r, g, b, a): while pending it replaces the colour of the
    // element's particles.
    bool colourPending = false;
    float pendingColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Values the effects ask the transform step to take (VyPendingTransform::apply).
    VyPendingTransform pending;

protected:
    void touchDraw() { ++m_cells->revision; }

private:
    VyDrawnElement *m_cropElement = nullptr;
    VyDrawnElement *m_maskElement = nullptr;
    VyEffect *m_drawingEffect = nullptr;
};

// The element's frame time rounded to whole ticks (halves away from zero), the time at which its
// renderable is asked for its frame.
int roundedFrameTime(const VyDrawnElement &element);

// The element's image quad draw: the renderable's frame at `time` (ticks) drawn into the
// element's world quad with the opacity alpha. A masked element (maskElement set, and a masked
// drawer given) is drawn clipped through its mask; an element with more than one wave column or
// row through the wave grid (animated by sceneTick); any other by its renderable. Afterwards the
// blit colour of the picture drawn is white again. The caller sets up and ends a crop.
void drawElementImage(VyDrawnElement &element, float alpha, int time, int sceneTick, VyMaskedDrawer *masks);
// The same draw of a given source rectangle (left, top, right, bottom) into given destination
// corners (TL, TR, BR, BL): for elements that draw part of their picture into part of their quad.
void drawElementImageQuad(VyDrawnElement &element, float alpha, const float source[4], const float destination[8],
                          int sceneTick, VyMaskedDrawer *masks);
// The blit colour of the picture bound to the engine's batch and of the renderable's own picture
// white again, after a draw that may have tinted them.
void whitenBlitColours(VyRenderable &renderable);
