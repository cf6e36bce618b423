/*
 * Draws an element's place on screen in two other ways. The gradient makes a tiny white picture
 * and four corner colours once, copies the element's quad corners on each tick and hands all of it
 * to the batch when drawn. The stretch keeps no geometry: each draw reads the current positions of
 * its two end elements and lays turned copies of the image between them, so both must stay alive
 * as long as it can draw.
 */
#include "engine/objects/VyEffectGradient.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"

using Value = VyEffectTarget::Value;

// ---- gradient ----

VyEffectGradient::VyEffectGradient(VyEffectTarget *target, const float colour1[4], const float colour2[4])
    : VyEffect(target, kVyEffectGradient) {
    // The largest tick count stands for no end: at 10 ms a tick it lasts about 497 days.
    totalTicks = 0xFFFFFFFFu;
    drawsElement = true;
    KGraphic *picture = KGraphic::create();
    if (picture) {
        // White, so that the picture brings no colour of its own to the corner colours.
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        picture->loadFromPixels(white, 2, 2, true, true);
        m_pictureTexture = std::make_unique<VyTexture>(picture);
    }
    // Corners run TL, TR, BR, BL with four floats each: 0 and 1 take the first colour, 2 and 3 the
    // second, so corner 2 fills floats 8 to 11.
    for (int corner = 0; corner < 4; corner++)
        std::copy(corner < 2 ? colour1 : colour2, (corner < 2 ? colour1 : colour2) + 4, cornerColours + 4 * corner);
}

VyEffectGradient::~VyEffectGradient() {
    VyEngine *engine = target ? target->effectEngine() : nullptr;
    // The batch must not keep a picture that goes.
    if (engine && m_pictureTexture && engine->boundPicture() == m_pictureTexture->graphic) engine->unbindTexture();
}

void VyEffectGradient::tick() {
    VyEffect::tick();
    // draw uses the corners of the latest tick; before the first one they are all zero and the
    // quad has no area.
    target->effectDrawn().quad().corners(corners);
}

void VyEffectGradient::draw(float) {
    VyEngine *engine = target->effectEngine();
    if (!engine || !engine->batch() || !m_pictureTexture || !m_pictureTexture->graphic) return;
    engine->bindPicture(m_pictureTexture->graphic, 0);
    engine->batch()->addColoredQuad(sourceRect, corners, cornerColours);
    engine->unbindTexture();
}

// ---- stretch ----

VyEffectStretch::VyEffectStretch(VyEffectTarget *target, VyEffectTarget *from, VyEffectTarget *to)
    : VyEffect(target, kVyEffectStretch) {
    drawsElement = true;
    totalTicks = 0xFFFFFFFFu;
    if (!target) {
        finished = true;
        return;
    }
    target->effectDrawn().setDrawingEffect(this);
    if (!from || !to) {
        finished = true;
        return;
    }
    fromElement = from;
    toElement = to;
    // draw places each copy by its centre, which needs the pivot in the middle.
    target->effectDrawn().setPivot(0.5f, 0.5f);
}

void VyEffectStretch::draw(float alpha) {
    // Comes first because an effect built without its end elements is finished and has null
    // pointers here.
    if (finished) return;
    VyDrawnElement &element = target->effectDrawn();
    if (!element.renderable() || !element.renderable()->graphic()) return;
    const float width = target->effectBaseWidth() * target->number(Value::Sx);
    const float step = target->effectBaseHeight() * target->number(Value::Sy) - 2.0f;
    // Written as negated comparisons so that NaN is turned away too; step is a divisor below and
    // must be above zero.
    if (!(width > 0.0f) || !(step > 0.0f)) return;
    const float opacity = element.alpha().numberOr0() * alpha;

    const VyQuadTransform &fromQuad = fromElement->effectDrawn().quad();
    const VyQuadTransform &toQuad = toElement->effectDrawn().quad();
    const float sx = fromQuad.x.numberOr0(), sy = fromQuad.y.numberOr0();
    const float ex = toQuad.x.numberOr0(), ey = toQuad.y.numberOr0();
    const float length = std::hypot(ex - sx, ey - sy);
    // Capped while still a float, so a huge length cannot overflow the int. An image 34 high gives
    // a step of 32, and a length of 100 then gives 3 whole copies.
    const int copies = int(std::min(length / step, float(kMaxCopies)));

    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    currentFrameRect(*target, rect);
    const float theta = std::atan2(ey - sy, ex - sx);
    // The element's quad turned along the line and moved from copy to copy (it keeps the last).
    VyQuadTransform quad = element.quad();
    // 0.31830987 is 1/pi, so this is 90 minus the line's angle in degrees. A line towards larger y
    // (90 degrees) gives 0: the unturned image already has its height along it.
    quad.angle.setNumber(90.0f - theta * 0.31830987f * 180.0f);
    element.turnQuad(quad.angle.number);
    const float vx = std::cos(theta) * step, vy = std::sin(theta) * step;
    // The first centre lies half a step along the line. With height 34 and step 32 that copy
    // covers -1 to 33 and the next 31 to 65, which gives the overlap of 2.
    float px = sx + vx * 0.5f, py = sy + vy * 0.5f;

    VyEngine *engine = element.renderable()->engine();
    if (engine) engine->unbindTexture();
    float corners[8];
    for (int i = 0; i < copies; i++) {
        quad.x.setNumber(px);
        quad.y.setNumber(py);
        element.placeQuad(px, py);
        quad.corners(corners);
        target->effectDrawImageQuad(opacity, corners, rect);
        px += vx;
        py += vy;
    }
    const float rest = std::fmod(length, step);
    if (rest > 0.0f) {
        // In the example above, 4 of the 100 are left over, so f is 4 / 32 = 0.125 of a copy.
        const float f = rest / step;
        quad.x.setNumber(px);
        quad.y.setNumber(py);
        element.placeQuad(px, py);
        quad.corners(corners);
        // The bottom edge is pulled towards the top edge, and the source with it.
        for (int k : {4, 5}) corners[k] = corners[k - 2] + f * (corners[k] - corners[k - 2]);
        for (int k : {6, 7}) corners[k] = corners[k - 6] + f * (corners[k] - corners[k - 6]);
        // The same fraction as for the corners, so the last image is cut off and not squashed.
        rect[3] = rect[1] + f * (rect[3] - rect[1]);
        target->effectDrawImageQuad(opacity, corners, rect);
    }
    if (engine) engine->unbindTexture();
}
