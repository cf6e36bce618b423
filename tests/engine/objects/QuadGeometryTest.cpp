// The element quad's corners and the wave grid's sway weights.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyQuadTransform.h"
#include "engine/objects/VyWaveGrid.h"

namespace {

// Checks quad corners and wave weights against numbers worked out by hand or by formula. Each
// table row fills a quad's cells and gives eight expected floats, x then y, for the corners that
// are top-left, top-right, bottom-right and bottom-left before any turn. The corner and weight
// tests call objects_test::engine() first for the trigonometric tables that angles rely on; the
// reset test looks only at cell types and values and does without it.
struct CornerCase {
    const char *name;
    float x, y, w, h, pivotX, pivotY, angle;
    float expected[8];
};

TEST(QuadTransform, CornersFollowPivotAndAngle) {
    objects_test::engine();  // trigonometric tables
    const CornerCase cases[] = {
        {"reset", 0, 0, 0, 0, 0.5f, 0.5f, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"upright", 200, 100, 100, 50, 0.5f, 0.5f, 0, {150, 75, 250, 75, 250, 125, 150, 125}},
        {"quarter turn", 200, 100, 100, 50, 0.5f, 0.5f, 90, {175, 150, 175, 50, 225, 50, 225, 150}},
        {"minus a quarter is three quarters",
         200,
         100,
         100,
         50,
         0.5f,
         0.5f,
         -90,
         {225, 50, 225, 150, 175, 150, 175, 50}},
        {"three quarters", 200, 100, 100, 50, 0.5f, 0.5f, 270, {225, 50, 225, 150, 175, 150, 175, 50}},
        {"top-left pivot", 10, 20, 30, 40, 0, 0, 0, {10, 20, 40, 20, 40, 60, 10, 60}},
        {"half turn", 0, 0, 20, 10, 0.5f, 0.5f, 180, {10, 5, -10, 5, -10, -5, 10, -5}},
    };
    for (const CornerCase &c : cases) {
        VyQuadTransform quad;
        // The reset row leaves the quad as constructed, so it checks the initial state; its own
        // numbers are never written to the cells.
        if (std::string(c.name) != "reset") {
            quad.x.setNumber(c.x);
            quad.y.setNumber(c.y);
            quad.width.setNumber(c.w);
            quad.height.setNumber(c.h);
            quad.pivotX.setNumber(c.pivotX);
            quad.pivotY.setNumber(c.pivotY);
            quad.angle.setNumber(c.angle);
        }
        float corners[8];
        // Turns run counter-clockwise with y down: at 90 degrees an offset (dx, dy) from the pivot
        // becomes (dy, -dx). The top-left offset (-50, -25) becomes (-25, 50), which around (200,
        // 100) is (175, 150).
        quad.corners(corners);
        for (int k = 0; k < 8; k++) EXPECT_NEAR(corners[k], c.expected[k], 0.01f) << c.name << " value " << k;
    }
}

TEST(QuadTransform, ResetGivesNumbersWithACentredPivot) {
    VyQuadTransform quad;
    // Text in the cell means the isNumber() check passes only if reset() restores the type as well
    // as the value.
    quad.angle.setText("x");
    quad.reset();
    const ZValue *values[] = {&quad.x,          &quad.y,      &quad.width,  &quad.height, &quad.baseWidth,
                              &quad.baseHeight, &quad.pivotX, &quad.pivotY, &quad.angle};
    for (const ZValue *v : values) EXPECT_TRUE(v->isNumber());
    EXPECT_FLOAT_EQ(quad.pivotX.number, 0.5f);
    EXPECT_FLOAT_EQ(quad.pivotY.number, 0.5f);
    EXPECT_FLOAT_EQ(quad.angle.number, 0.0f);
}

TEST(WaveWeights, EdgesAndClamping) {
    objects_test::engine();
    // Ten cells, the most waveWeights gives, have eleven edges.
    float destination[11], source[11];
    // Fewer than two cells: just the two edges, no motion.
    for (int cells : {0, 1}) {
        EXPECT_EQ(waveWeights(cells, 1, 0.5f, 1234, destination, source), 1);
        EXPECT_FLOAT_EQ(destination[0], 0);
        EXPECT_FLOAT_EQ(destination[1], 1);
        EXPECT_FLOAT_EQ(source[0], 0);
        EXPECT_FLOAT_EQ(source[1], 1);
    }
    // More than ten cells are ten.
    EXPECT_EQ(waveWeights(15, 1, 0.5f, 0, destination, source), 10);

    for (int tick : {0, 37, 1000, 123456}) {
        const int n = waveWeights(4, 1.5f, 40.0f, tick, destination, source);
        ASSERT_EQ(n, 4);
        EXPECT_FLOAT_EQ(source[0], 0);
        EXPECT_FLOAT_EQ(source[4], 1);
        for (int i = 0; i <= 4; i++) {
            // For tick 0 and edge 0, f is 1855.5 and the angle 1168.965 degrees, so the sway is
            // 0.4 x 0.018, about 0.007. The outer destination edges therefore move too, while
            // source stays pinned at 0 and 1.
            const float f = (float(tick) + 137.0f * float(i) + 1237.0f) * 1.5f;
            EXPECT_NEAR(destination[i], 40.0f * 0.01f * std::cos(0.63f * f * float(M_PI) / 180.0f) + float(i) / 4, 1e-3)
                << tick << " " << i;
            EXPECT_GE(source[i], 0);
            EXPECT_LE(source[i], 1);
        }
    }
}

}  // namespace
