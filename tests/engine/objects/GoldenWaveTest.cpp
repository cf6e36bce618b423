// Golden frames of the wave grid: plain cells, cells moving one way only, and both shaded modes,
// upright and turned by a quarter (where the shading must measure along the quad's own edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VySceneImage.h"
#include "engine/objects/VyWaveGrid.h"

namespace {

using namespace objects_test;
using GoldenWave = GoldenTest;

struct GridPoint {
    float sx, sy, dx, dy;
    float horizontal = 1, vertical = 1;
};

// A cell step's stretch against the whole quad along the quad edge (ex, ey), as a shade weight.
float weightOf(float stepX, float stepY, float sourceStep, float ex, float ey, float sourceSpan) {
    const float length = ex * ex + ey * ey;
    if (length == 0 || sourceStep == 0 || sourceSpan == 0) return 1;
    const float s = std::min((stepX * ex + stepY * ey) / length * sourceSpan / sourceStep, 1.0f);
    return std::clamp(1 - (1 - s) * 2, 0.0f, 1.0f);
}

Vertex vertexOf(const GridPoint &p, float weight, const float shade[3], float alpha) {
    Vertex v{p.dx, p.dy, p.sx, p.sy};
    v.r = shade[0] + (1 - shade[0]) * weight;
    v.g = shade[1] + (1 - shade[1]) * weight;
    v.b = shade[2] + (1 - shade[2]) * weight;
    v.a = alpha;
    return v;
}

GridPoint middle(const GridPoint &a, const GridPoint &b) {
    return {(a.sx + b.sx) / 2, (a.sy + b.sy) / 2, (a.dx + b.dx) / 2, (a.dy + b.dy) / 2};
}

// One coloured quad of a shaded cell: source rectangle from corner a to corner c.
void shadedQuad(std::vector<uint32_t> &frame, const Picture &picture, const GridPoint &a, const GridPoint &c,
                const GridPoint *corners[4], const float weights[4], const float shade[3], float alpha) {
    Vertex q[4];
    const float u[4] = {a.sx, c.sx, c.sx, a.sx}, v[4] = {a.sy, a.sy, c.sy, c.sy};
    for (int k = 0; k < 4; k++) {
        q[k] = vertexOf(*corners[k], weights[k], shade, alpha);
        q[k].u = u[k];
        q[k].v = v[k];
    }
    rasterQuad(frame, picture, q);
}

std::vector<uint32_t> waveReference(const Picture &picture, const VyDrawnElement &e, int tick, float alpha) {
    std::vector<uint32_t> frame = solidFrame(0xFF000000u);
    float cd[11], cs[11], rd[11], rs[11], q[8];
    const VyWaveSettings &w = e.wave;
    const int columns = waveWeights(w.columns, w.columnSpeed, w.columnAmplitude, tick, cd, cs);
    const int rows = waveWeights(w.rows, w.rowSpeed, w.rowAmplitude, tick, rd, rs);
    e.quad.corners(q);
    const float l = 0, t = 0, r = float(picture.width), b = float(picture.height);
    GridPoint g[11][11];
    for (int i = 0; i <= columns; i++) {
        for (int j = 0; j <= rows; j++) {
            const float topX = q[0] + (q[2] - q[0]) * cd[i], topY = q[1] + (q[3] - q[1]) * cd[i];
            const float bottomX = q[6] + (q[4] - q[6]) * cd[i], bottomY = q[7] + (q[5] - q[7]) * cd[i];
            g[i][j] = {l + (r - l) * cs[i], t + (b - t) * rs[j], topX + (bottomX - topX) * rd[j],
                       topY + (bottomY - topY) * rd[j]};
        }
    }
    const int mode = w.mode & 0xFF;
    const float colour[4] = {e.red.numberOr0(), e.green.numberOr0(), e.blue.numberOr0(), alpha};
    if (mode < 2) {
        for (int i = 0; i < columns; i++) {
            for (int j = 0; j < rows; j++) {
                const GridPoint *p[4] = {&g[i][j], &g[i + 1][j], &g[i + 1][j + 1], &g[i][j + 1]};
                float source[8], destination[8];
                for (int k = 0; k < 4; k++) {
                    source[2 * k] = p[k]->sx;
                    source[2 * k + 1] = p[k]->sy;
                    destination[2 * k] = p[k]->dx;
                    destination[2 * k + 1] = p[k]->dy;
                }
                rasterQuad(frame, picture, source, destination, colour);
            }
        }
        return frame;
    }
    for (int i = 0; i < columns; i++) {
        const float weight = weightOf(g[i + 1][0].dx - g[i][0].dx, g[i + 1][0].dy - g[i][0].dy,
                                      g[i + 1][0].sx - g[i][0].sx, q[2] - q[0], q[3] - q[1], r - l);
        for (int j = 0; j <= rows; j++) g[i][j].horizontal = weight;
    }
    for (int i = 0; i <= columns; i++)
        for (int j = 0; j < rows; j++)
            g[i][j].vertical = weightOf(g[i][j + 1].dx - g[i][j].dx, g[i][j + 1].dy - g[i][j].dy,
                                        g[i][j + 1].sy - g[i][j].sy, q[6] - q[0], q[7] - q[1], b - t);
    const float shade[3] = {float((w.shadeColour >> 16) & 0xFF) / 255, float((w.shadeColour >> 8) & 0xFF) / 255,
                            float(w.shadeColour & 0xFF) / 255};
    for (int i = 0; i < columns; i++) {
        for (int j = 0; j < rows; j++) {
            const GridPoint &a = g[i][j], &bb = g[i + 1][j], &c = g[i + 1][j + 1], &d = g[i][j + 1];
            if (mode == 2) {
                const GridPoint top = middle(a, bb), bottom = middle(d, c);
                const GridPoint *left[4] = {&a, &top, &bottom, &d};
                const float leftWeights[4] = {a.horizontal, 1, 1, d.horizontal};
                shadedQuad(frame, picture, a, bottom, left, leftWeights, shade, alpha);
                const GridPoint *right[4] = {&top, &bb, &c, &bottom};
                const float rightWeights[4] = {1, bb.horizontal, c.horizontal, 1};
                shadedQuad(frame, picture, top, c, right, rightWeights, shade, alpha);
            } else {
                const GridPoint leftMid = middle(a, d), rightMid = middle(bb, c);
                const GridPoint *upper[4] = {&a, &bb, &rightMid, &leftMid};
                const float upperWeights[4] = {a.vertical, bb.vertical, 1, 1};
                shadedQuad(frame, picture, a, rightMid, upper, upperWeights, shade, alpha);
                const GridPoint *lower[4] = {&leftMid, &rightMid, &c, &d};
                const float lowerWeights[4] = {1, 1, c.vertical, d.vertical};
                shadedQuad(frame, picture, leftMid, c, lower, lowerWeights, shade, alpha);
            }
        }
    }
    return frame;
}

TEST_F(GoldenWave, GridsOfEveryMode) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/wave.png", picture);
    struct Case {
        const char *name;
        int columns, rows, mode;
        float angle;
        int tick;
    } cases[] = {
        {"plain 3 x 2", 3, 2, 1, 0, 100},
        {"plain, columns only", 2, 0, 0, 0, 250},
        {"plain, turned", 3, 3, 1, 30, 400},
        {"shaded halves left and right", 4, 2, 2, 0, 100},
        {"shaded halves up and down", 2, 4, 3, 0, 700},
        {"shaded, a quarter turn", 4, 2, 2, 90, 100},
        {"shaded up and down, a quarter turn", 2, 4, 7, 90, 700},
    };
    for (const Case &c : cases) {
        clearFrame();
        VyDrawnElement element;
        element.renderable = image;
        element.green.setNumber(0.75f);
        element.wave.columns = c.columns;
        element.wave.rows = c.rows;
        element.wave.mode = c.mode;
        element.wave.columnAmplitude = 25;
        element.wave.rowAmplitude = 18;
        element.wave.columnSpeed = 3;
        element.wave.rowSpeed = 2;
        element.wave.shadeColour = 0x402010;
        place(element, 32.2f, 31.9f, 44, 36, c.angle);
        drawElementImage(element, 0.9f, 0, c.tick, nullptr);
        EXPECT_TRUE(framesNear(readFrame(), waveReference(picture, element, c.tick, 0.9f), 8, 4)) << c.name;
    }
}

TEST_F(GoldenWave, OneColumnAndRowDrawsNoGridAndEmptyQuadsDrawNothing) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/wave_flat.png", picture);
    VyDrawnElement element;
    element.renderable = image;
    element.wave.columns = element.wave.rows = 1;
    element.flipX.setNumber(1);  // flips show only without the grid
    place(element, 32, 32, 32, 32);
    drawElementImage(element, 1.0f, 0, 300, nullptr);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    const float source[8] = {16, 0, 0, 0, 0, 16, 16, 16}, *none = nullptr;
    float destination[8];
    element.quad.corners(destination);
    rasterQuad(expected, picture, source, destination, none);
    EXPECT_TRUE(framesNear(readFrame(), expected));

    // Shaded grids of zero width or height, upright or turned: nothing drawn, nothing divided by 0.
    for (float angle : {0.0f, 90.0f}) {
        for (auto [w, h] : {std::pair{0.f, 20.f}, {20.f, 0.f}}) {
            clearFrame();
            element.wave = VyWaveSettings{};
            element.wave.columns = element.wave.rows = 3;
            element.wave.mode = 2;
            place(element, 32, 32, w, h, angle);
            drawElementImage(element, 1.0f, 0, 300, nullptr);
            EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF000000u), 8, 3)) << angle << " " << w << "x" << h;
        }
    }
}

}  // namespace
