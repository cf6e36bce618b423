/*
 * Keeps pixel copies of both elements and recomposes the cut when a watched value differs from the
 * last tick's. Effects are made through create, because the constructor can fail while it reads
 * the pictures and makes its own; it also runs one tick at once. Later ticks compare and let
 * compose write the work buffer. draw uploads that buffer if it finds the changed flag set, then
 * blits the picture at the element's corners.
 */
#include "engine/objects/VyEffectBrushCpu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyPixelReader.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KGraphic.h"

namespace {

bool readPixels(VyEffectTarget &element, VyImagePixels &out) {
    VyRenderable *renderable = element.effectDrawn().renderable();
    if (!renderable || !renderable->texture()) return false;
    VyEngine *engine = renderable->engine() ? renderable->engine() : element.effectEngine();
    return readTexturePixels(engine, renderable->texture(), out);
}

}  // namespace

bool VyEffectBrushCpu::State::operator==(const State &other) const {
    return std::equal(values, values + 8, other.values);
}

std::unique_ptr<VyEffectBrushCpu> VyEffectBrushCpu::create(VyEffectTarget *target, VyEffectTarget *brush) {
    if (!target || !brush) return nullptr;
    std::unique_ptr<VyEffectBrushCpu> effect(new VyEffectBrushCpu(target, brush));
    // Both failures of the constructor show here, and the half-built effect is deleted before
    // anyone else gets it.
    if (effect->finished || !effect->m_picture) return nullptr;
    return effect;
}

VyEffectBrushCpu::VyEffectBrushCpu(VyEffectTarget *target, VyEffectTarget *brushElement)
    : VyEffect(target, kVyEffectBrushCpu), brush(brushElement) {
    VyImagePixels image, brushImage;
    if (!readPixels(*target, image) || !readPixels(*brush, brushImage)) {
        finished = true;
        return;
    }
    width = image.width;
    height = image.height;
    brushWidth = brushImage.width;
    brushHeight = brushImage.height;
    targetPixels = std::move(image.pixels);
    brushPixels = std::move(brushImage.pixels);
    work = targetPixels;
    m_picture.reset(KGraphic::create());
    if (!m_picture) {
        finished = true;
        return;
    }
    m_picture->setTextureQuality(true);
    m_picture->loadFromPixels(work.data(), width, height, true, true);
    // The largest count, so in practice countTick does not end the effect: at 100 ticks a second
    // it lasts about 497 days.
    totalTicks = 0xFFFFFFFFu;
    drawsElement = true;
    states[0] = currentState();
    states[0].values[0] += 2.0f;  // the first tick sees a change
    // stateIndex is still 0, so this tick fills states[1], finds it 2 away from states[0] and
    // composes.
    tick();
}

VyEffectBrushCpu::~VyEffectBrushCpu() {
    VyEngine *engine = target->effectEngine();
    // Members are freed after this body, so the picture is unbound first; otherwise the engine
    // would keep a pointer to a deleted picture.
    if (engine && m_picture && engine->boundPicture() == m_picture.get()) engine->unbindTexture();
}

VyEffectBrushCpu::State VyEffectBrushCpu::currentState() const {
    const VyQuadTransform &e = target->effectDrawn().quad(), &b = brush->effectDrawn().quad();
    return State{{e.x.numberOr0(), e.y.numberOr0(), b.x.numberOr0(), b.y.numberOr0(), e.width.numberOr0(),
                  e.height.numberOr0(), b.width.numberOr0(), b.height.numberOr0()}};
}

void VyEffectBrushCpu::tick() {
    if (!countTick()) return;
    linkDrawing();
    // The two slots take turns: after the flip, the other one holds the values of the last tick.
    stateIndex ^= 1;
    states[stateIndex] = currentState();
    if (states[stateIndex] == states[stateIndex ^ 1]) {
        changed = false;
        return;
    }
    changed = true;
    compose();
}

// Everything is counted in target pixels: world distances are scaled by the target's pixels per
// unit before they index either picture, and brush pixels outside the brush take nothing.
void VyEffectBrushCpu::compose() {
    target->effectDrawn().quad().corners(corners);
    brush->effectDrawn().quad().corners(brushCorners);
    // Starting from the untouched copy keeps cuts from adding up; otherwise a moving brush would
    // leave a trail.
    work = targetPixels;
    const float elementW = target->effectDrawn().quad().width.numberOr0();
    const float elementH = target->effectDrawn().quad().height.numberOr0();
    const float brushW = brush->effectDrawn().quad().width.numberOr0();
    const float brushH = brush->effectDrawn().quad().height.numberOr0();
    if (!(elementW > 0.0f) || !(elementH > 0.0f) || !(brushW > 0.0f) || !(brushH > 0.0f)) return;
    const float sx = float(width) / elementW, sy = float(height) / elementH;
    // px and py are target pixels per brush pixel. A 200 unit element of 100 pixels has sx = 0.5;
    // a 50 unit brush of 100 pixels then has px = 0.5 * 0.5 = 0.25, so one target column steps
    // over 4 brush columns.
    const float px = brushW / float(brushWidth) * sx, py = brushH / float(brushHeight) * sy;

    const float dx = brushCorners[0].x - corners[0].x, dy = brushCorners[0].y - corners[0].y;
    const float dr = brushCorners[1].x - corners[1].x, db = brushCorners[3].y - corners[3].y;
    const int startCol = dx >= 0.0f ? int(sx * dx) : 0;
    const int startRow = dy >= 0.0f ? int(sy * dy) : 0;
    const int endCol = std::min(int(sx * (dr < 0.0f ? elementW + dr : elementW)), width);
    const int endRow = std::min(int(sy * (db < 0.0f ? elementH + db : elementH)), height);
    // No overlap: a brush wholly to the right starts at or past the width, one wholly to the left
    // ends at or below 0.
    if (endCol <= startCol || endRow <= startRow) return;
    // Where the overlap starts inside the brush, in target pixels.
    const float bx = dx < 0.0f ? -dx * sx : 0.0f, by = dy < 0.0f ? -dy * sy : 0.0f;
    for (int row = startRow; row < endRow; row++) {
        const int brushRow = int((by + float(row - startRow)) / py);
        if (brushRow < 0 || brushRow >= brushHeight) continue;
        for (int col = startCol; col < endCol; col++) {
            const int brushCol = int((bx + float(col - startCol)) / px);
            if (brushCol < 0 || brushCol >= brushWidth) continue;
            const uint32_t ab = brushPixels[size_t(brushRow) * size_t(brushWidth) + size_t(brushCol)] >> 24;
            uint32_t &pixel = work[size_t(row) * size_t(width) + size_t(col)];
            const uint32_t a = pixel >> 24;
            // Only the top byte changes and it stops at 0: alpha 200 under brush alpha 60 becomes
            // 140, alpha 40 becomes 0.
            pixel = (pixel & 0x00FFFFFFu) | ((a > ab ? a - ab : 0u) << 24);
        }
    }
}

void VyEffectBrushCpu::draw(float alpha) {
    if (finished) {
        changed = false;
        return;
    }
    if (!m_picture) return;
    VyDrawnElement &element = target->effectDrawn();
    if (changed) {
        element.quad().corners(corners);
        m_picture->loadFromPixels(work.data(), width, height, true, true);
        changed = false;
    }
    if (VyEngine *engine = target->effectEngine()) engine->unbindTexture();
    m_picture->setBlendFactors(4, 5);
    m_picture->setBlitColor(element.red().numberOr0(), element.green().numberOr0(), element.blue().numberOr0(),
                            element.alpha().numberOr0() * alpha);
    const float w = float(width), h = float(height);
    m_picture->blitArbitraryQuad(0, 0, w, 0, w, h, 0, h, corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                                 corners[2].x, corners[2].y, corners[3].x, corners[3].y);
}
