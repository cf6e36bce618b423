/*
 * Cuts the element's frame into a grid of cells and lets them fall, row by row from the top. The
 * constructor fixes the source rectangle and grid, then runs one tick so that corners and cell
 * positions are filled before drawing. Each step re-reads the element's quad, loosens rows and
 * moves cells; drawing shows the untouched lower part as one quad and the loosened rows cell by
 * cell.
 */
#include "engine/objects/VyEffectSand.h"

#include <algorithm>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"
#include "framework/system/KRandom.h"

namespace {

// Dividing by 2^32 maps a 32-bit random value to 0..1; the cast to float can round the largest
// ones up to 1 itself.
float uniform() { return float(double(KRandom::next()) * (1.0 / 4294967296.0)); }

}  // namespace

VyEffectSand::VyEffectSand(VyEffectTarget *target, int columnCount, int rowCount, float seconds)
    : VyEffect(target, kVyEffectSand) {
    VyDrawnElement &element = target->effectDrawn();
    VyTexture *texture = element.renderable() ? element.renderable()->texture() : nullptr;
    // Leaving here keeps renderable null and cells empty, which draw() checks for.
    if (!texture || !texture->graphic) {
        finished = true;
        return;
    }
    renderable = element.renderable();
    renderable->frameRect(roundedFrameTime(element), sourceRect);
    columns = std::max(columnCount, 1);
    rows = std::max(rowCount, 1);
    if (columns > kMaxSide || rows > kMaxSide) {
        KLog::warning("Effects", "sand grid %d x %d cut to at most %d x %d", columns, rows, kMaxSide, kMaxSide);
        columns = std::min(columns, kMaxSide);
        rows = std::min(rows, kMaxSide);
    }
    drawsElement = true;
    cellSourceWidth = (sourceRect[2] - sourceRect[0]) / float(columns);
    cellSourceHeight = (sourceRect[3] - sourceRect[1]) / float(rows);
    cells.assign(size_t(columns) * size_t(rows), Cell{});
    // Written as a negation so that NaN also becomes one second.
    if (!(seconds >= 1.0f)) seconds = 1.0f;
    totalTicks = effectTicks(seconds);
    activeRows = 1;
    tick();
}

void VyEffectSand::tick() {
    if (!countTick()) return;
    linkDrawing();
    step();
}

void VyEffectSand::step() {
    target->effectDrawn().quad().corners(corners);
    // Only the top edge's x extent and the left edge's y extent are used, so cells are upright
    // rectangles.
    cellWidth = (corners[1].x - corners[0].x) / float(columns);
    cellHeight = (corners[3].y - corners[0].y) / float(rows);
    if (ticks % 5 == 0) activeRows = std::min(activeRows + 1, rows);
    for (int r = 0; r < activeRows; r++) {
        for (int c = 0; c < columns; c++) {
            Cell &cell = cells[size_t(r) * size_t(columns) + size_t(c)];
            // Speed 0 marks an attached cell, which is put back on the grid each step and so
            // follows a moving element. It has an even chance per step of coming loose and starts
            // to fall on the next one.
            if (cell.speed == 0.0f) {
                cell.x = corners[0].x + float(c) * cellWidth;
                cell.y = corners[0].y + float(r) * cellHeight;
                if (KRandom::next() & 1) cell.speed = 1.0f;
            } else {
                // Speed compounds: after 30 steps it is about 2.7. The random factor makes the
                // average fall per step half the speed.
                cell.speed *= 1.0333333f;
                const float u1 = uniform(), u2 = uniform();
                cell.y += cell.speed * u1;
                cell.x += (KRandom::next() & 1) ? -u2 : u2;
            }
        }
    }
}

void VyEffectSand::draw(float alpha) {
    if (!renderable || cells.empty()) return;
    VyTexture *texture = renderable->texture();
    VyEngine *engine = renderable->engine();
    if (!texture || !texture->graphic || !engine) return;
    engine->unbindTexture();
    VyTexture::bindTexture(engine, texture, 0);
    VyDrawnElement &element = target->effectDrawn();
    texture->graphic->setBlitColor(element.red().numberOr0(), element.green().numberOr0(), element.blue().numberOr0(), alpha);
    const float left = sourceRect[0], top = sourceRect[1], right = sourceRect[2], bottom = sourceRect[3];
    // The part not yet loose, cut at the same fraction of source and screen. With 10 rows, 3
    // active, a frame 100 high and a quad 200 high, it starts 30 down in the image and 60 down on
    // the screen.
    if (activeRows < rows) {
        const float cut = top + float(activeRows) * cellSourceHeight;
        const float down = float(activeRows) * (corners[3].y - corners[0].y) / float(rows);
        const float source[8] = {left, cut, right, cut, right, bottom, left, bottom};
        const float destination[8] = {corners[0].x, corners[0].y + down, corners[1].x, corners[1].y + down,
                                      corners[2].x, corners[2].y,        corners[3].x, corners[3].y};
        texture->drawQuad(engine, source, destination);
    }
    // Going from the lowest loose row upwards draws higher rows over lower ones. With 40 active
    // rows, only rows 39 to 10 are drawn.
    for (int r = activeRows - 1; r >= std::max(0, activeRows - kDrawnRows); r--) {
        for (int c = columns - 1; c >= 0; c--) {
            const Cell &cell = cells[size_t(r) * size_t(columns) + size_t(c)];
            const float u = left + float(c) * cellSourceWidth, v = top + float(r) * cellSourceHeight;
            const float source[8] = {
                u, v, u + cellSourceWidth, v, u + cellSourceWidth, v + cellSourceHeight, u, v + cellSourceHeight};
            const float destination[8] = {cell.x,
                                          cell.y,
                                          cell.x + cellWidth,
                                          cell.y,
                                          cell.x + cellWidth,
                                          cell.y + cellHeight,
                                          cell.x,
                                          cell.y + cellHeight};
            texture->drawQuad(engine, source, destination);
        }
    }
    engine->unbindTexture();
    // The tint was set on the picture's graphic, so it is put back to white for later draws.
    texture->graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
}
