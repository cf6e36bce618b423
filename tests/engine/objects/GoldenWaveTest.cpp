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

// One corner of the wave grid: sx, sy is its place in the picture in pixels, dx, dy its place in
// the frame. The two sway independently, and the difference between them is what stretches or
// squeezes a cell.
struct GridPoint {
    float sx, sy, dx, dy;
    // Shade weights: 1 gives a white vertex, 0 one in the full shade colour. The default of 1
    // matters, because waveReference writes no horizontal weight in the last column and no
    // vertical weight in the last row.
    float horizontal = 1, vertical = 1;
};

// A cell step's stretch against the whole quad along the quad edge (ex, ey), as a shade weight.
float weightOf(float stepX, float stepY, float sourceStep, float ex, float ey, float sourceSpan) {
    // This is the squared edge length. Dividing the dot product by it gives the step as a share of
    // the edge, whichever way the quad is turned.
    const float length = ex * ex + ey * ey;
    // Such steps do occur: the source shares of kColumns4 end in 1, 1, so its last cell has a
    // source step of 0 and stays unshaded.
    if (length == 0 || sourceStep == 0 || sourceSpan == 0) return 1;
    // s is the cell's share of the edge over its share of the picture, so below 1 means squeezed,
    // and stretched cells are capped at 1. The third row step of kRows4 covers 0.4988 of the edge
    // with 0.7926 of the picture, so s is about 0.629.
    const float s = std::min((stepX * ex + stepY * ey) / length * sourceSpan / sourceStep, 1.0f);
    // Shading runs from none at s = 1 to full at s = 0.5 and below: 0.629 gives about 0.26. A cell
    // folded backwards has a negative s and clamps to 0.
    return std::clamp(1 - (1 - s) * 2, 0.0f, 1.0f);
}

// Blends each colour channel from the shade (weight 0) to white (weight 1). The shade leaves alpha
// alone.
Vertex vertexOf(const GridPoint &p, float weight, const float shade[3], float alpha) {
    Vertex v{p.dx, p.dy, p.sx, p.sy};
    v.r = shade[0] + (1 - shade[0]) * weight;
    v.g = shade[1] + (1 - shade[1]) * weight;
    v.b = shade[2] + (1 - shade[2]) * weight;
    v.a = alpha;
    return v;
}

// Averages positions only; the weights of the result stay at 1. The callers pass the middle's
// weight of 1 themselves.
GridPoint middle(const GridPoint &a, const GridPoint &b) {
    return {(a.sx + b.sx) / 2, (a.sy + b.sy) / 2, (a.dx + b.dx) / 2, (a.dy + b.dy) / 2};
}

// One coloured quad of a shaded cell: source rectangle from corner a to corner c.
void shadedQuad(std::vector<uint32_t> &frame, const Picture &picture, const GridPoint &a, const GridPoint &c,
                const GridPoint *corners[4], const float weights[4], const float shade[3], float alpha) {
    // Corners run a's corner, across, down, and back, so corners and weights must come in that
    // same order. The picture coordinates are then set from a and c, which keeps the source an
    // upright rectangle even where the destination is turned.
    Vertex q[4];
    const float u[4] = {a.sx, c.sx, c.sx, a.sx}, v[4] = {a.sy, a.sy, c.sy, c.sy};
    for (int k = 0; k < 4; k++) {
        q[k] = vertexOf(*corners[k], weights[k], shade, alpha);
        q[k].u = u[k];
        q[k].v = v[k];
    }
    rasterQuad(frame, picture, q);
}

// The sway of one axis: the corners' destination and source shares, as the grid must compute them.
struct AxisWeights {
    // An axis of n cells has n + 1 corners, so five entries allow up to four cells. Destination
    // shares may leave 0..1 or run backwards; source shares stay within 0..1.
    int cells;
    float destination[5], source[5];
};

// Worked by hand for tick 100. Corner i of n cells: k = tick + 137 i + 1237, f = k * speed,
// destination = amplitude / 100 * cos(0.63 f degrees) + i / n, source = amplitude * 0.026 *
// sin(0.85 f degrees) + i / n clamped to 0..1, and exactly 0 and 1 at the two edges.
//
// Columns: speed 3, amplitude 25 (0.25 cos, 0.65 sin).
//   i  k     f     0.63 f mod 360  cos      0.85 f mod 360  sin
//   0  1337  4011    6.93           0.9927  169.35          0.1848
//   1  1474  4422  265.86          -0.0722  158.70          0.3633
//   2  1611  4833  164.79          -0.9650  148.05          0.5292
//   3  1748  5244   63.72           0.4428  137.40          0.6769
//   4  1885  5655  322.65           0.7949  126.75          0.8013
//   n = 2: destination 0.2482, -0.0181 + 0.5 = 0.4819, -0.2413 + 1 = 0.7588; source 0, 0.2361 + 0.5 = 0.7361, 1
//   n = 4: destination 0.2482, -0.0181 + 0.25 = 0.2320, -0.2413 + 0.5 = 0.2588, 0.1107 + 0.75 = 0.8607,
//          0.1987 + 1 = 1.1987; source 0, 0.2361 + 0.25 = 0.4861, 0.3440 + 0.5 = 0.8440, 0.44 + 0.75 -> 1, 1
//
// Rows: speed 2, amplitude 18 (0.18 cos, 0.468 sin).
//   i  k     f     0.63 f mod 360  cos      0.85 f mod 360  sin
//   0  1337  2674  244.62          -0.4286  112.90           0.9212
//   1  1474  2948   57.24           0.5411  345.80          -0.2453
//   2  1611  3222  229.86          -0.6447  218.70          -0.6252
//   3  1748  3496   42.48           0.7375   91.60           0.9996
//   4  1885  3770  215.10          -0.8181  324.50          -0.5807
//   n = 2: destination -0.0772, 0.0974 + 0.5 = 0.5974, -0.1160 + 1 = 0.8840; source 0, -0.1148 + 0.5 = 0.3852, 1
//   n = 4: destination -0.0772, 0.0974 + 0.25 = 0.3474, -0.1160 + 0.5 = 0.3840, 0.1328 + 0.75 = 0.8828,
//          -0.1473 + 1 = 0.8527; source 0, -0.1148 + 0.25 = 0.1352, -0.2926 + 0.5 = 0.2074, 0.47 + 0.75 -> 1, 1
//
// Fewer than two cells: the two edges only.
constexpr int kWaveTick = 100;
// Stands for an axis without a grid: one cell from edge to edge, with no sway even if the element
// has an amplitude and speed for that axis.
constexpr AxisWeights kEdgesOnly = {1, {0, 1}, {0, 1}};
constexpr AxisWeights kColumns2 = {2, {0.2482f, 0.4819f, 0.7588f}, {0, 0.7361f, 1}};
constexpr AxisWeights kColumns4 = {4, {0.2482f, 0.2320f, 0.2588f, 0.8607f, 1.1987f}, {0, 0.4861f, 0.8440f, 1, 1}};
constexpr AxisWeights kRows2 = {2, {-0.0772f, 0.5974f, 0.8840f}, {0, 0.3852f, 1}};
constexpr AxisWeights kRows4 = {4, {-0.0772f, 0.3474f, 0.3840f, 0.8828f, 0.8527f}, {0, 0.1352f, 0.2074f, 1, 1}};

// Builds the expected frame from the hand-worked shares instead of the grid's own formula: it
// places all corners, then paints the cells plain or as two shaded halves each. Cells are painted
// column by column, top to bottom. That order shows, because swayed cells can fold over each other
// and are blended with alpha.
std::vector<uint32_t> waveReference(const Picture &picture, const VyDrawnElement &e, const AxisWeights &columnWeights,
                                    const AxisWeights &rowWeights, float alpha) {
    std::vector<uint32_t> frame = solidFrame(0xFF000000u);
    float q[8];
    const VyWaveSettings &w = e.wave();
    const int columns = columnWeights.cells, rows = rowWeights.cells;
    const float *cd = columnWeights.destination, *cs = columnWeights.source;
    const float *rd = rowWeights.destination, *rs = rowWeights.source;
    e.quad().corners(q);
    const float l = 0, t = 0, r = float(picture.width), b = float(picture.height);
    GridPoint g[11][11];
    for (int i = 0; i <= columns; i++) {
        for (int j = 0; j <= rows; j++) {
            // The column share is taken along the top and the bottom edge, and the row share then
            // runs between those two points, so turned quads need no special case. Shares beyond 1
            // extrapolate: 1.1987 on a quad 44 wide lands about 52.7 from its left edge.
            const float topX = q[0] + (q[2] - q[0]) * cd[i], topY = q[1] + (q[3] - q[1]) * cd[i];
            const float bottomX = q[6] + (q[4] - q[6]) * cd[i], bottomY = q[7] + (q[5] - q[7]) * cd[i];
            g[i][j] = {l + (r - l) * cs[i], t + (b - t) * rs[j], topX + (bottomX - topX) * rd[j],
                       topY + (bottomY - topY) * rd[j]};
        }
    }
    // Only the low byte selects the mode. Below 2 is plain, 2 shades left and right, and any other
    // value shades up and down, which is why the test can use 7 as well as 3.
    const int mode = w.mode & 0xFF;
    // Only the plain cells use the element's colour. The shaded ones take their vertex colours
    // from the shade and the weights, and just the alpha from here.
    const float colour[4] = {e.red().numberOr0(), e.green().numberOr0(), e.blue().numberOr0(), alpha};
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
    // Each column's weight is measured once, on the top row, and shared by all its corners, since
    // a column step is the same at each height of the quad. With kColumns4 the weights come out as
    // 0, 0, 1, 1, and the last corner keeps 1.
    for (int i = 0; i < columns; i++) {
        const float weight = weightOf(g[i + 1][0].dx - g[i][0].dx, g[i + 1][0].dy - g[i][0].dy,
                                      g[i + 1][0].sx - g[i][0].sx, q[2] - q[0], q[3] - q[1], r - l);
        for (int j = 0; j <= rows; j++) g[i][j].horizontal = weight;
    }
    // Row steps are measured against the left edge, from top left to bottom left, so a quarter
    // turn still compares like with like.
    for (int i = 0; i <= columns; i++)
        for (int j = 0; j < rows; j++)
            g[i][j].vertical = weightOf(g[i][j + 1].dx - g[i][j].dx, g[i][j + 1].dy - g[i][j].dy,
                                        g[i][j + 1].sy - g[i][j].sy, q[6] - q[0], q[7] - q[1], b - t);
    // Split from 0xRRGGBB into 0..1: 0x402010 becomes about 0.251, 0.125, 0.063.
    const float shade[3] = {float((w.shadeColour >> 16) & 0xFF) / 255, float((w.shadeColour >> 8) & 0xFF) / 255,
                            float(w.shadeColour & 0xFF) / 255};
    for (int i = 0; i < columns; i++) {
        for (int j = 0; j < rows; j++) {
            const GridPoint &a = g[i][j], &bb = g[i + 1][j], &c = g[i + 1][j + 1], &d = g[i][j + 1];
            // The cell is cut at its middle because the shade fades from both sides to none there,
            // which four corner colours alone could not show. The right side uses the weight of
            // the next column, so neighbouring cells meet in the same colour.
            if (mode == 2) {
                const GridPoint top = middle(a, bb), bottom = middle(d, c);
                const GridPoint *left[4] = {&a, &top, &bottom, &d};
                const float leftWeights[4] = {a.horizontal, 1, 1, d.horizontal};
                shadedQuad(frame, picture, a, bottom, left, leftWeights, shade, alpha);
                const GridPoint *right[4] = {&top, &bb, &c, &bottom};
                const float rightWeights[4] = {1, bb.horizontal, c.horizontal, 1};
                shadedQuad(frame, picture, top, c, right, rightWeights, shade, alpha);
            } else {
                // The same cut turned: upper and lower halves, with the vertical weights at the
                // outer edges and 1 along the middle.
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
        const AxisWeights &columns, &rows;
        int mode;
        float angle;
    } cases[] = {
        {"plain 4 x 2", kColumns4, kRows2, 1, 0},
        {"plain, columns only", kColumns2, kEdgesOnly, 0, 0},
        {"plain, turned", kColumns2, kRows4, 1, 30},
        {"shaded halves left and right", kColumns4, kRows2, 2, 0},
        {"shaded halves up and down", kColumns2, kRows4, 3, 0},
        {"shaded, a quarter turn", kColumns4, kRows2, 2, 90},
        {"shaded up and down, a quarter turn", kColumns2, kRows4, 7, 90},
    };
    for (const Case &c : cases) {
        clearFrame();
        VyDrawnElement element;
        element.setRenderable(image);
        element.setColour(1.0f, 0.75f, 1.0f);
        VyWaveSettings wave;
        wave.columns = c.columns.cells;
        // An edges-only axis is requested as 0 cells, while the reference still paints it as one
        // cell.
        wave.rows = c.rows.cells == 1 ? 0 : c.rows.cells;
        wave.mode = c.mode;
        // Amplitudes, speeds and kWaveTick are the inputs of the worked tables above. Changing one
        // of them means working out the shares again.
        wave.columnAmplitude = 25;
        wave.rowAmplitude = 18;
        wave.columnSpeed = 3;
        wave.rowSpeed = 2;
        wave.shadeColour = 0x402010;
        element.setWave(wave);
        place(element, 32.2f, 31.9f, 44, 36, c.angle);
        drawElementImage(element, 0.9f, 0, kWaveTick, nullptr);
        EXPECT_TRUE(framesNear(readFrame(), waveReference(picture, element, c.columns, c.rows, 0.9f), 8, 4)) << c.name;
    }
}

TEST_F(GoldenWave, OneColumnAndRowDrawsNoGridAndEmptyQuadsDrawNothing) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/wave_flat.png", picture);
    VyDrawnElement element;
    element.setRenderable(image);
    VyWaveSettings flat;
    // One cell each way counts as no grid, so the expected frame is a single ordinary quad,
    // whatever the tick.
    flat.columns = flat.rows = 1;
    element.setWave(flat);
    element.setFlips(true, false);  // flips show only without the grid
    place(element, 32, 32, 32, 32);
    drawElementImage(element, 1.0f, 0, 300, nullptr);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    // The source corners start at the picture's right edge, which mirrors it left to right as the
    // flip does.
    const float source[8] = {16, 0, 0, 0, 0, 16, 16, 16}, *none = nullptr;
    float destination[8];
    element.quad().corners(destination);
    rasterQuad(expected, picture, source, destination, none);
    EXPECT_TRUE(framesNear(readFrame(), expected));

    // Shaded grids of zero width or height, upright or turned: nothing drawn, nothing divided by 0.
    for (float angle : {0.0f, 90.0f}) {
        for (auto [w, h] : {std::pair{0.f, 20.f}, {20.f, 0.f}}) {
            clearFrame();
            VyWaveSettings shaded;
            // Three cells each way in a shaded mode make the grid measure its steps against the
            // quad's edges, one of which has no length here.
            shaded.columns = shaded.rows = 3;
            shaded.mode = 2;
            element.setWave(shaded);
            place(element, 32, 32, w, h, angle);
            drawElementImage(element, 1.0f, 0, 300, nullptr);
            EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF000000u), 8, 3)) << angle << " " << w << "x" << h;
        }
    }
}

}  // namespace
