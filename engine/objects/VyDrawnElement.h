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
    const VyDrawCells &drawCells() const { return *m_cells; }
    // The pool the record came from, or null when the element holds its own.
    VyDrawCellsPool *drawCellsPool() const { return m_records; }

    // ---- what a frame reads of the element, read here and changed through the calls below ----
    // The cells live in the draw record; scripts reach them through the derived element's member
    // lookup ("r", "g", "b", "alpha", "flip_x", "flip_y", "abs_x", ...).
    const ZValue &flipX() const { return m_cells->flipX; }  // "flip_x"
    const ZValue &flipY() const { return m_cells->flipY; }  // "flip_y"
    const ZValue &red() const { return m_cells->red; }      // "r", 0..1 (1 by default)
    const ZValue &green() const { return m_cells->green; }  // "g"
    const ZValue &blue() const { return m_cells->blue; }    // "b"
    const ZValue &alpha() const { return m_cells->alpha; }  // "alpha", its own opacity (1 by default)
    // 0..1, raised while the pointer is over the element.
    float hoverAmount() const { return m_cells->hoverAmount; }
    // Ticks; renderables are asked for the frame at it rounded.
    float frameTime() const { return m_cells->frameTime; }
    // The world quad of the last transform step.
    const VyQuadTransform &quad() const { return m_cells->quad; }
    const VyWaveSettings &wave() const { return m_cells->wave; }

    // Tints the element (each channel 0..1), or gives it the channel cells as scripts left them.
    void setColour(float r, float g, float b);
    void setColour(const ZValue &r, const ZValue &g, const ZValue &b);
    void setAlpha(float a) { m_cells->alpha.setNumber(a); }
    // Mirrors it: a flip is on when its cell is the number 1 (the cells as scripts left them, or
    // the numbers 1 and 0).
    void setFlips(const ZValue &x, const ZValue &y);
    void setFlips(bool x, bool y);
    void setHoverAmount(float amount) { m_cells->hoverAmount = amount; }
    // Shows the frame at ticks (frame animations and tracks run on from there).
    void setFrameTime(float ticks) { m_cells->frameTime = ticks; }
    // "current_frame": shows that frame in place of the frame time's.
    void setCurrentFrame(float frame) { m_cells->currentFrame.setNumber(frame); }
    // Sways the picture through the wave grid (a grid of 1 by 1 or less draws it plainly).
    void setWave(const VyWaveSettings &wave) { m_cells->wave = wave; }
    // Pivot of the world quad, as fractions of its size (0.5 = centre).
    void setPivot(float x, float y);
    // Places the world quad (its pivot at x, y) or sizes it, until the next transform step
    // places it again: for a drawer that shows the element somewhere else for one draw.
    void placeQuad(float x, float y);
    void sizeQuad(float width, float height);
    void turnQuad(float degrees) { m_cells->quad.angle.setNumber(degrees); }
    // The whole world quad: one taken from quad() back as it was, or one a drawer of its own made.
    void setQuad(const VyQuadTransform &quad) { m_cells->quad = quad; }

    // What it showed before draw_init made a canvas, or none.
    VyRenderable *previousRenderable() const { return m_previousRenderable; }
    // draw_init: keeps what the element shows now to show again later.
    void keepPreviousRenderable() { m_previousRenderable = renderable(); }

    // The particle definition the element's image names (".particles"), or none; the resource
    // manager's. Emitters owned by the element use it when they have no definition of their own.
    VyParticleSystem *particleSystem() const { return m_particleSystem; }
    void setParticleSystem(VyParticleSystem *system) { m_particleSystem = system; }

    // A colour set over time by scripts (r, g, b, a): while pending it replaces the colour of the
    // element's particles, and the transform step gives it to the element.
    bool colourPending() const { return m_colourPending; }
    const float *pendingColour() const { return m_pendingColour; }
    void setPendingColour(const float rgba[4]);
    void dropPendingColour() { m_colourPending = false; }

    // Values the effects and scripts ask the transform step to take (VyPendingTransform::apply):
    // each held value is written into its cell on every step until it is let go.
    const VyPendingTransform &pending() const { return m_pending; }
    void holdPosition(float x, float y);
    void holdAngle(float angle);
    void holdScale(float sx, float sy);
    // Moves the held scale on by dx, dy (held or not).
    void growHeldScale(float dx, float dy);
    void releasePosition() { m_pending.positionSet = false; }
    void releaseAngle() { m_pending.angleSet = false; }
    void releaseScale() { m_pending.sxSet = m_pending.sySet = false; }
    // Where a position or an angle is held, it is held at these instead (an element given another
    // parent keeps its place).
    void keepHeldAt(float x, float y, float angle);

protected:
    void touchDraw() { ++m_cells->revision; }
    // The derived element's own writes: its member cells, its transform step, copies and saves.
    VyDrawCells &editDrawCells() { return *m_cells; }
    VyPendingTransform &editPending() { return m_pending; }
    bool &editColourPending() { return m_colourPending; }
    float *editPendingColour() { return m_pendingColour; }

private:
    VyDrawCellsPool *const m_records;
    VyDrawCells *const m_cells;
    VyRenderable *m_previousRenderable = nullptr;
    VyParticleSystem *m_particleSystem = nullptr;
    bool m_colourPending = false;
    float m_pendingColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    VyPendingTransform m_pending;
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
