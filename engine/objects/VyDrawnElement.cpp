/*
 * Gives a scene element access to its draw record and draws its picture into its world quad. The
 * colour, flip and quad setters write into the record the constructor took, while held values are
 * kept aside until VyPendingTransform::apply writes them into cells. drawElementImage finds the
 * source rectangle and the corners and hands them to drawElementImageQuad, which chooses the
 * masked, the wave or the plain draw and then turns the blit colours white again.
 */
#include "engine/objects/VyDrawnElement.h"

#include <algorithm>
#include <utility>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawCellsPool.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/VyWaveGrid.h"
#include "framework/graphics/KGraphic.h"

VyDrawnElement::VyDrawnElement(VyDrawCellsPool *records)
    : m_records(records), m_cells(records ? records->acquire(this) : new VyDrawCells(this)) {}

VyDrawnElement::~VyDrawnElement() {
    // Mirrors the constructor: a pool's record goes back to its pool, and only a record of its own
    // is deleted.
    if (m_records) m_records->release(m_cells);
    else delete m_cells;
}

// Writes the cells without counting a draw revision, unlike a change of renderable, crop, mask or
// drawing effect.
void VyDrawnElement::setColour(float r, float g, float b) {
    m_cells->red.setNumber(r);
    m_cells->green.setNumber(g);
    m_cells->blue.setNumber(b);
}

void VyDrawnElement::setColour(const ZValue &r, const ZValue &g, const ZValue &b) {
    m_cells->red = r;
    m_cells->green = g;
    m_cells->blue = b;
}

void VyDrawnElement::setFlips(const ZValue &x, const ZValue &y) {
    m_cells->flipX = x;
    m_cells->flipY = y;
}

void VyDrawnElement::setFlips(bool x, bool y) {
    m_cells->flipX.setNumber(x ? 1.0f : 0.0f);
    m_cells->flipY.setNumber(y ? 1.0f : 0.0f);
}

void VyDrawnElement::setPivot(float x, float y) {
    m_cells->quad.pivotX.setNumber(x);
    m_cells->quad.pivotY.setNumber(y);
}

void VyDrawnElement::placeQuad(float x, float y) {
    m_cells->quad.x.setNumber(x);
    m_cells->quad.y.setNumber(y);
}

void VyDrawnElement::sizeQuad(float width, float height) {
    m_cells->quad.width.setNumber(width);
    m_cells->quad.height.setNumber(height);
}

void VyDrawnElement::setPendingColour(const float rgba[4]) {
    std::copy(rgba, rgba + 4, m_pendingColour);
    m_colourPending = true;
}

void VyDrawnElement::holdPosition(float x, float y) {
    m_pending.positionSet = true;
    m_pending.x = x;
    m_pending.y = y;
}

void VyDrawnElement::holdAngle(float angle) {
    m_pending.angleSet = true;
    m_pending.angle = angle;
}

void VyDrawnElement::holdScale(float sx, float sy) {
    m_pending.sxSet = m_pending.sySet = true;
    m_pending.sx = sx;
    m_pending.sy = sy;
}

// Leaves the set flags alone: a held scale of 1 grown by 0.25 is applied as 1.25, while one that
// is not held is not applied.
void VyDrawnElement::growHeldScale(float dx, float dy) {
    m_pending.sx += dx;
    m_pending.sy += dy;
}

void VyDrawnElement::keepHeldAt(float x, float y, float angle) {
    if (m_pending.positionSet) {
        m_pending.x = x;
        m_pending.y = y;
    }
    if (m_pending.angleSet) m_pending.angle = angle;
}

int roundedFrameTime(const VyDrawnElement &element) { return roundToInt(element.frameTime()); }

namespace {

// The renderable's picture clipped to the element's mask (the mask is set by the caller).
void drawMasked(VyDrawnElement &element, float alpha, float rect[4], float quad[8], VyMaskedDrawer &masks) {
    // rect and quad may be changed in place, so the caller passes copies. adjustRects gets the
    // rectangle before any flip, and when it returns false nothing is drawn.
    VyRenderable *renderable = element.renderable();
    KGraphic *graphic = renderable->graphic();
    if (!graphic) return;
    if (VyTexture *texture = renderable->texture()) {
        if (!texture->adjustRects(rect, quad)) return;
    }
    // Flips mirror the source rectangle.
    if (element.flippedX()) std::swap(rect[0], rect[2]);
    if (element.flippedY()) std::swap(rect[1], rect[3]);
    float colour[4];
    renderableColour(&element, alpha, colour);
    // The masked path does not go through the renderable's own draw, so blend mode and colour are
    // set here.
    applyEngineBlendMode(graphic, renderable->blendMode);
    graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
    masks.drawQuad(graphic, rect, quad);
}

}  // namespace

void drawElementImage(VyDrawnElement &element, float alpha, int time, int sceneTick, VyMaskedDrawer *masks) {
    if (!element.renderable()) return;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The rectangle stays at zeros where frameRect does nothing, as for a drawable image, whose
    // draw does not use it.
    element.renderable()->frameRect(time, rect);
    float quad[8];
    element.quad().corners(quad);
    drawElementImageQuad(element, alpha, rect, quad, sceneTick, masks);
}

void drawElementImageQuad(VyDrawnElement &element, float alpha, const float source[4], const float destination[8],
                          int sceneTick, VyMaskedDrawer *masks) {
    VyRenderable *renderable = element.renderable();
    if (!renderable) return;
    float rect[4] = {source[0], source[1], source[2], source[3]};
    float quad[8];
    for (int k = 0; k < 8; k++) quad[k] = destination[k];

    // A mask goes before a wave. Without a masked drawer, a masked element falls through to the
    // wave or the plain draw.
    if (element.maskElement() && masks) {
        masks->setMask(element.maskElement());
        drawMasked(element, alpha, rect, quad, *masks);
    } else if (element.wave().active()) {
        drawWaveGrid(element, sceneTick, quad, alpha, rect[0], rect[1], rect[2], rect[3]);
    } else {
        // Corners run from the top left by way of the top right: the rectangle 0, 0, 64, 32
        // becomes (0, 0), (64, 0), (64, 32), (0, 32).
        const float corners[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        renderable->draw(&element, alpha, corners, quad);
    }

    whitenBlitColours(*renderable);
}

void whitenBlitColours(VyRenderable &renderable) {
    VyEngine *engine = renderable.engine();
    KGraphic *bound = engine ? engine->boundPicture() : nullptr;
    if (bound) bound->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The bound picture and the renderable's own may be the same, and one call is then enough.
    KGraphic *graphic = renderable.graphic();
    if (graphic && graphic != bound) graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}
