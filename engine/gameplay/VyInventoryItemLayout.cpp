// An inventory item's place in the bar, one tick at a time, and its drawing in its cell.

#include "engine/content/components/VySceneStack.h"
#include "engine/gameplay/VyInventoryItem.h"

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/figure/VyFigure.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "framework/graphics/KGraphic.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads a numeric member; a null element, an unknown name or a value that is not a number gives
// the fallback.
float member(ZSceneElement *element, const char *name, float fallback = 0.0f) {
    const ZValue *value = element ? element->getMember(name) : nullptr;
    return value && value->isNumber() ? value->number : fallback;
}

// a moved towards b by step, stopping on b.
float approach(float a, float b, float step) { return a < b ? std::min(a + step, b) : std::max(a - step, b); }

}  // namespace

void VyInventoryItem::update() { layoutUpdate(); }

// Order matters here: the slot moves first, the cell's left edge follows from it, and the emitter
// and the script's x are set last from the finished cell.
void VyInventoryItem::layoutUpdate() {
    VyInventory &bar = m_inventory;
    // Pictures are attached on the first tick after they were requested. The call is virtual, so a
    // kind's own attach runs.
    if (imagesRequested && !frameAttached) attach();
    updateHover();

    ZSceneElement *background = bar.background;
    // The background's position is its centre, so half its size is taken off: abs_x 512 and w 800
    // put the left edge at 112.
    const float barLeft = background ? member(background, ZId::abs_x) - member(background, ZId::w) * 0.5f : 0.0f;
    const float barTop = background ? member(background, ZId::abs_y) - member(background, ZId::h) * 0.5f : 0.0f;
    const float w = bar.configFloat("hud.inventory.w", 76.0f);
    const float h = bar.configFloat("hud.inventory.h", 76.0f);
    const float dx = bar.configFloat("hud.inventory.dx", 76.0f);
    const float b1 = bar.configFloat("hud.inventory.bound1", 10.0f);
    const float b2 = bar.configFloat("hud.inventory.bound2", 11.0f);
    const bool centred = bar.configFloat("hud.inventory.center_pick", 0.0f) != 0.0f;
    const int visible = bar.configInt("hud.inventory.visible_items", 8);
    const bool wobble = bar.configInt("hud.inventory.wooble", 0) == 1;
    const float intensity = bar.configFloat("hud.inventory.wooble_intensity", 10.0f);
    const float speed = bar.configFloat("hud.inventory.upscale_speed", 3.0f);

    // One slot takes 25 ticks. Scripts see the fractional slot in index while the item slides.
    animatedSlot = approach(animatedSlot, static_cast<float>(slotIndex), 0.04f);
    index.setNumber(animatedSlot);

    // With the defaults, 76 - 10 - 11 leaves a cell of 55.
    width = w - b1 - b2;
    height = h - b1 - b2;
    top = barTop + b1;
    // Uses the whole slot and scroll index instead of the animated ones, so it tells where the
    // cell will come to rest.
    targetLeft = static_cast<float>(slotIndex - bar.scrollIndex) * dx + bar.originX + b1;
    targetTop = bar.originY + b1;

    VyInventoryItem *hovered = bar.hoveredItem;
    if (wobble) {
        // The default speed of 3 moves the offset 0.3 a tick, so a spread of 10 takes about 34
        // ticks.
        const float step = speed * 0.1f;
        // The items beside the hovered one make room for it; the hovered one stays in its place.
        if (hovered && hovered != this && bar.pointerOverBar) {
            // Items in higher slots than the hovered one move right, the others left.
            wobbleUp = animatedSlot > static_cast<float>(hovered->slotIndex);
            wobbleOffset = approach(wobbleOffset, wobbleUp ? intensity : -intensity, step);
        } else {
            // Back to 0 from whichever side the offset stands (a spread cut short can leave it on
            // the side opposite its direction).
            wobbleOffset = approach(wobbleOffset, 0.0f, step);
        }
    }

    // The slot counted from the first visible one; fractional while the item or the bar slides.
    const float r = animatedSlot - bar.scrollPosition;
    const int n = static_cast<int>(bar.bar.size());
    const float normalLeft = r * dx + barLeft + b1 + wobbleOffset;
    // Fewer items than visible places: the row is centred on the background instead of starting at
    // its left edge.
    if (centred && n < visible) {
        const float xc = member(background, ZId::abs_x);
        const float o = width * 0.5f;
        // With width 55, dx 76, centre 512, three items and no wobble, slot 0 is at 512 - 82.5 +
        // 11 = 440.5 and slot 1 at 516.5.
        const float finalLeft = static_cast<float>(slotIndex) * dx + xc - o * static_cast<float>(n) + b2 + wobbleOffset;
        if (n < 2) {
            left = xc - o + b2;
        } else {
            // A relayout request is consumed once. It starts a slide of half a cell towards the
            // gap: slots below gapIndex go right, the others left.
            if (relayout) {
                relayout = false;
                gapFrom = left;
                gapTo = slotIndex < bar.gapIndex ? gapFrom + o : gapFrom - o;
            }
            const bool below = slotIndex < bar.gapIndex;
            if (((below && gapFrom < gapTo) || (!below && gapFrom > gapTo)) && !noSlide) {
                // The slide runs 3 a tick. A half cell of 27.5 is down to 0.5 after nine ticks,
                // and the tenth puts the item in its final place. Clearing gapIndex makes later
                // tests treat slots from 0 up as not below the gap, so an item still sliding right
                // goes straight to its final place.
                if (std::fabs(gapTo - gapFrom) <= 3.0f) {
                    gapFrom = gapTo;
                    left = finalLeft;
                    bar.gapIndex = -1;
                } else {
                    gapFrom = approach(gapFrom, gapTo, 3.0f);
                    left = gapFrom;
                }
            } else {
                left = finalLeft;
            }
        }
        // The scrolled target computed above does not apply to a centred row.
        targetLeft = left;
    } else if (centred && n == visible && r != static_cast<float>(visible - 1)) {
        // When the row has just become full, items drift left to the normal place by at most 3 a
        // tick; a normal place further right is taken at once.
        left = std::max(normalLeft, left - 3.0f);
    } else {
        left = normalLeft;
    }

    // With 8 visible places, slots 0 to 7 show fully, 7.25 and -0.25 give 0.5, and from 7.5 or
    // -0.5 outwards nothing shows.
    const float v = static_cast<float>(visible);
    if (r >= 0.0f && r <= v - 1.0f) stripFade = 1.0f;
    else if (r >= -0.5f && r < 0.0f) stripFade = (r + 0.5f) * 2.0f;
    else if (r > v - 1.0f && r <= v - 0.5f) stripFade = (v - 0.5f - r) * 2.0f;
    else stripFade = 0.0f;

    // The default speed gives 0.03 a tick, about 34 ticks to full growth.
    const float g = speed * 0.01f;
    if (hovered == this) {
        upscale = std::min(1.0f, upscale + g);
        hoveredUpscaled = upscale >= bar.configFloat("hud.inventory.upscale_ps_factor", 0.5f);
    } else if (bar.heldItem() == this) {
        upscale = std::min(1.0f, upscale + bar.configFloat("hud.inventory.taken_upscale_speed", 1.0f) * 0.01f);
        // The exact comparison works because min returns 1 itself once the sum reaches it. The
        // held item then grows again from -1.
        if (upscale == 1.0f) upscale = -1.0f;  // a repeating pulse
    } else {
        hoveredUpscaled = false;
        if (!wobble) {
            // A negative value, as the held item's pulse can leave, goes to 0 at once; a positive
            // one shrinks step by step.
            upscale = upscale < 0.0f ? 0.0f : std::max(upscale - g, 0.0f);
        } else if (hovered && bar.pointerOverBar) {
            if (animatedSlot >= 0.0f) {
                // Only items exactly one slot from the hovered one shrink, down to -0.6. The
                // others climb back to 0 if they were below it.
                if (animatedSlot == hovered->animatedSlot + 1.0f || animatedSlot == hovered->animatedSlot - 1.0f)
                    upscale = std::max(upscale - g, -0.6f);
                else if (upscale < 0.0f) upscale = std::min(upscale + g, 0.0f);
            }
        } else {
            upscale = approach(upscale, 0.0f, g);
        }
    }

    // Runs after left and upscale are settled, so the emitter sits on this tick's cell.
    if (hoverEmitter) {
        hoverEmitter->offsetX = centreX();
        hoverEmitter->offsetY = centreY();
        hoverEmitter->update(hoveredUpscaled ? 2 : 0);
    }
    x.setNumber(left + width * 0.5f);
    // Measured from the bottom of the visible screen, not from the cell's top. Group items place
    // their roots by this x and y.
    y.setNumber(m_inventory.context().stack().layout().visibleHeight - h * 0.5f);
}

// ---- drawing ----------------------------------------------------------------------------------

float VyInventoryItem::barAlpha() const { return stripFade * presence * member(m_inventory.background, ZId::a, 1.0f); }

void VyInventoryItem::drawPicture(VyTexture *texture, float x1, float y1, float x2, float y2, float alpha) const {
    VyEngine *engine = m_inventory.engine();
    if (!texture || !texture->graphic || !engine) return;
    // The whole picture stretched over the rectangle, into the engine's batch in the plain blend.
    const float w = texture->width, h = texture->height;
    // Source corners are in texture pixels and in the same order as the quad's corners; the two
    // must match or the picture is turned or mirrored.
    const float source[8] = {0.0f, 0.0f, w, 0.0f, w, h, 0.0f, h};
    const float quad[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    VyTexture::bindTexture(engine, texture, 0);
    texture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, alpha);
    texture->drawQuad(engine, source, quad);
    // Resets the colour so that this item's alpha does not carry over to the graphic's next use.
    texture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void VyInventoryItem::draw(float upscaleSize) { drawBase(upscaleSize); }

void VyInventoryItem::drawAt(float cx, float cy, float scale, float alpha) const {
    const float halfW = scale * width * 0.5f, halfH = scale * height * 0.5f;
    // The parts are stretched over this same rectangle, so each part picture lines up with the
    // base picture as an overlay. Without a base picture no parts are drawn.
    drawPicture(image, cx - halfW, cy - halfH, cx + halfW, cy + halfH, alpha);
    if (!image || !hasParts) return;
    const int parts = std::min(getTotalCount(), kMaxParts);
    for (int i = 0; i < parts; i++)
        if (partFlags[i]) drawPicture(partImages[i], cx - halfW, cy - halfH, cx + halfW, cy + halfH, alpha);
}

void VyInventoryItem::drawBase(float upscaleSize) {
    VyEngine *engine = m_inventory.engine();
    const float alpha = barAlpha();
    const float cx = centreX(), cy = centreY();
    // An upscale of -0.6 with a size of 0.3 gives 0.82; full hover gives 1.3.
    const float scale = upscale * upscaleSize + 1.0f;
    if (backFrame) {
        // Clamped at 0 so that a strongly negative growth cannot turn the frame inside out.
        backFrame->setScaleX(std::max(scale, 0.0f));
        backFrame->setScaleY(std::max(scale, 0.0f));
        backFrame->setX(cx);
        backFrame->setY(cy);
        backFrame->draw(alpha);
        if (engine) engine->unbindTexture();
    }
    drawAt(cx, cy, scale, alpha);
    // The counter appears from a total of 2 upwards. It is drawn last, over the picture, and keeps
    // its size while the item grows.
    if (totalCount.numberOr0() > 1.5f && countFrame) {
        int fontHeight = 0;
        if (KTextFace *face = m_inventory.countFont()) fontHeight = face->getHeight();
        countFrame->setX(left + width - 3.0f + m_inventory.configFloat("hud.inventory.num.counter.x", 0.0f));
        // Half the font height is an integer division: top 10, height 55 and a font height of 25
        // give 10 + 55 - 23 + 12 = 54 before the configured offset.
        countFrame->setY(top + height - 23.0f + static_cast<float>(fontHeight / 2) +
                         m_inventory.configFloat("hud.inventory.num.counter.y", 0.0f));
        countFrame->draw(alpha);
        if (engine) engine->unbindTexture();
    }
}
