#include "engine/objects/VyWaveGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"

namespace {

constexpr int kMax = VyWaveSettings::kMaxCells + 1;

struct GridVertex {
    float sx, sy;          // source point, texture pixels
    float dx, dy;          // destination point
    float horizontal = 1;  // shade weights: 1 is a cell at its full size
    float vertical = 1;
};

// Refilled on every draw; drawing runs on the main thread only.
GridVertex g_grid[kMax][kMax];  // [column][row]
float g_columnDestination[kMax], g_columnSource[kMax], g_rowDestination[kMax], g_rowSource[kMax];

// How much a grid step is stretched against the whole quad, as a shade weight: the step's length
// along the quad edge e, per source pixel, over the quad's length per source pixel. A stretched or
// even step is 1, a step squeezed to half its size or less 0. Measured along the quad's own edge,
// so that a turned quad shades like an upright one; a degenerate edge or step shades nothing.
float stretchWeight(float stepX, float stepY, float sourceStep, float edgeX, float edgeY, float sourceSpan) {
    const float edgeSquared = edgeX * edgeX + edgeY * edgeY;
    if (edgeSquared <= 0.0f || sourceStep == 0.0f || sourceSpan == 0.0f) return 1.0f;
    float s = (stepX * edgeX + stepY * edgeY) / edgeSquared * sourceSpan / sourceStep;
    if (!std::isfinite(s)) return 1.0f;
    s = std::min(s, 1.0f);
    return std::clamp(1.0f - (1.0f - s) * 2.0f, 0.0f, 1.0f);
}

void shadeColour(float weight, const float shade[3], float alpha, float *out) {
    for (int k = 0; k < 3; k++) out[k] = shade[k] + (1.0f - shade[k]) * weight;
    out[3] = alpha;
}

GridVertex midpoint(const GridVertex &a, const GridVertex &b) {
    return {(a.sx + b.sx) * 0.5f, (a.sy + b.sy) * 0.5f, (a.dx + b.dx) * 0.5f, (a.dy + b.dy) * 0.5f, 1.0f, 1.0f};
}

// One coloured quad: source rectangle from a to c, destination corners p0..p3 with weights w0..w3.
void addShadedQuad(VyTexture *texture, KBatch *batch, const GridVertex &a, const GridVertex &c,
                   const GridVertex *const corners[4], const float weights[4], const float shade[3], float alpha) {
    float source[4] = {a.sx, a.sy, c.sx, c.sy};
    float destination[8];
    float colours[16];
    for (int k = 0; k < 4; k++) {
        destination[2 * k] = corners[k]->dx;
        destination[2 * k + 1] = corners[k]->dy;
        shadeColour(weights[k], shade, alpha, colours + 4 * k);
    }
    if (!texture->adjustRects(source, destination)) return;
    batch->addColoredQuad(source, destination, colours);
}

}  // namespace

int waveWeights(int cells, float speed, float amplitude, int tick, float destination[11], float source[11]) {
    if (cells < 2) {
        destination[0] = source[0] = 0.0f;
        destination[1] = source[1] = 1.0f;
        return 1;
    }
    const int n = std::min(cells, VyWaveSettings::kMaxCells);
    for (int i = 0; i <= n; i++) {
        const float f = (float(tick) + 137.0f * float(i) + 1237.0f) * speed;
        const float share = float(i) / float(n);
        destination[i] = amplitude * 0.01f * ZTrigTables::cosDeg(0.63f * f) + share;
        if (i == 0) source[i] = 0.0f;
        else if (i == n) source[i] = 1.0f;
        else source[i] = std::clamp(amplitude * 0.026f * ZTrigTables::sinDeg(0.85f * f) + share, 0.0f, 1.0f);
    }
    return n;
}

void drawWaveGrid(VyDrawnElement &element, int tick, const float quad[8], float alpha, float left, float top,
                  float right, float bottom) {
    VyRenderable *renderable = element.renderable();
    VyEngine *engine = renderable ? renderable->engine() : nullptr;
    VyTexture *texture = renderable ? renderable->texture() : nullptr;
    if (!engine || !texture || !texture->graphic) return;

    const VyWaveSettings &wave = element.wave();
    const int columns =
        waveWeights(wave.columns, wave.columnSpeed, wave.columnAmplitude, tick, g_columnDestination, g_columnSource);
    const int rows = waveWeights(wave.rows, wave.rowSpeed, wave.rowAmplitude, tick, g_rowDestination, g_rowSource);

    const float tlx = quad[0], tly = quad[1], trx = quad[2], try_ = quad[3];
    const float brx = quad[4], bry = quad[5], blx = quad[6], bly = quad[7];
    for (int i = 0; i <= columns; i++) {
        const float u = g_columnDestination[i];
        const float topX = tlx + (trx - tlx) * u, topY = tly + (try_ - tly) * u;
        const float bottomX = blx + (brx - blx) * u, bottomY = bly + (bry - bly) * u;
        for (int j = 0; j <= rows; j++) {
            const float v = g_rowDestination[j];
            GridVertex &p = g_grid[i][j];
            p.sx = left + (right - left) * g_columnSource[i];
            p.sy = top + (bottom - top) * g_rowSource[j];
            p.dx = topX + (bottomX - topX) * v;
            p.dy = topY + (bottomY - topY) * v;
            p.horizontal = p.vertical = 1.0f;
        }
    }

    VyTexture::bindTexture(engine, texture, renderable->blendMode);
    float colour[4];
    renderableColour(&element, alpha, colour);
    texture->graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);

    const int mode = wave.mode & 0xFF;
    if (mode < 2) {
        for (int i = 0; i < columns; i++) {
            for (int j = 0; j < rows; j++) {
                const GridVertex &a = g_grid[i][j], &b = g_grid[i + 1][j], &c = g_grid[i + 1][j + 1],
                                 &d = g_grid[i][j + 1];
                const float source[8] = {a.sx, a.sy, b.sx, b.sy, c.sx, c.sy, d.sx, d.sy};
                const float destination[8] = {a.dx, a.dy, b.dx, b.dy, c.dx, c.dy, d.dx, d.dy};
                texture->drawQuad(engine, source, destination);
            }
        }
        return;
    }

    KBatch *batch = engine->batch();
    if (!batch) return;
    // Shade weights: horizontal ones per column along the top row, vertical ones per vertex down
    // its column; the last column and row stay at 1.
    for (int i = 0; i < columns; i++) {
        const GridVertex &a = g_grid[i][0], &b = g_grid[i + 1][0];
        const float weight = stretchWeight(b.dx - a.dx, b.dy - a.dy, b.sx - a.sx, trx - tlx, try_ - tly, right - left);
        for (int j = 0; j <= rows; j++) g_grid[i][j].horizontal = weight;
    }
    for (int i = 0; i <= columns; i++) {
        for (int j = 0; j < rows; j++) {
            const GridVertex &a = g_grid[i][j], &b = g_grid[i][j + 1];
            g_grid[i][j].vertical =
                stretchWeight(b.dx - a.dx, b.dy - a.dy, b.sy - a.sy, blx - tlx, bly - tly, bottom - top);
        }
    }

    const uint32_t rgb = wave.shadeColour;
    const float shade[3] = {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                            float(rgb & 0xFF) / 255.0f};
    for (int i = 0; i < columns; i++) {
        for (int j = 0; j < rows; j++) {
            const GridVertex &a = g_grid[i][j], &b = g_grid[i + 1][j], &c = g_grid[i + 1][j + 1], &d = g_grid[i][j + 1];
            if (mode == 2) {
                // Left and right halves, split at the midpoints of the top and bottom edges.
                const GridVertex top = midpoint(a, b), bottom = midpoint(d, c);
                const GridVertex *leftCorners[4] = {&a, &top, &bottom, &d};
                const float leftWeights[4] = {a.horizontal, 1.0f, 1.0f, d.horizontal};
                addShadedQuad(texture, batch, a, bottom, leftCorners, leftWeights, shade, alpha);
                const GridVertex *rightCorners[4] = {&top, &b, &c, &bottom};
                const float rightWeights[4] = {1.0f, b.horizontal, c.horizontal, 1.0f};
                addShadedQuad(texture, batch, top, c, rightCorners, rightWeights, shade, alpha);
            } else {
                // Upper and lower halves, split at the midpoints of the left and right edges.
                const GridVertex leftMid = midpoint(a, d), rightMid = midpoint(b, c);
                const GridVertex *upperCorners[4] = {&a, &b, &rightMid, &leftMid};
                const float upperWeights[4] = {a.vertical, b.vertical, 1.0f, 1.0f};
                addShadedQuad(texture, batch, a, rightMid, upperCorners, upperWeights, shade, alpha);
                const GridVertex *lowerCorners[4] = {&leftMid, &rightMid, &c, &d};
                const float lowerWeights[4] = {1.0f, 1.0f, c.vertical, d.vertical};
                addShadedQuad(texture, batch, leftMid, c, lowerCorners, lowerWeights, shade, alpha);
            }
        }
    }
}
