// Clipping quads against a mask quad on the CPU (no device needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyMaskedDrawer.h"

namespace {

// Shoelace formula: the cross products of neighbouring points, with the last joined to the first,
// add up to twice the area. The absolute value makes the winding irrelevant. A 10 x 10 square sums
// to 200 or -200 and gives 100.
double area(const float *points, int count) {
    double sum = 0;
    for (int k = 0; k < count; k++) {
        const int n = (k + 1) % count;
        sum += double(points[2 * k]) * points[2 * n + 1] - double(points[2 * n]) * points[2 * k + 1];
    }
    return std::fabs(sum) / 2;
}

// Looks for the point at any position in the list, so the tests do not depend on which corner a
// clipped polygon starts with.
bool holdsPoint(const float *points, int count, float x, float y) {
    for (int k = 0; k < count; k++)
        if (std::fabs(points[2 * k] - x) < 1e-3f && std::fabs(points[2 * k + 1] - y) < 1e-3f) return true;
    return false;
}

struct ClipCase {
    const char *name;
    float quad[8];
    // May be above 0 while the area is 0: a quad that only touches the mask keeps the two points
    // of the shared edge.
    int count;    // points left
    double area;  // of what is left
};

TEST(MaskClip, QuadsAgainstAnUprightMask) {
    objects_test::engine();
    VyDrawnElement mask;  // 20..60 x 10..50
    mask.placeQuad(40, 30);
    mask.sizeQuad(40, 40);
    VyMaskedDrawer drawer;
    // Room for eight points, the most that a four-sided convex quad can have after four straight
    // cuts, as each cut adds at most one. The diamond case reaches it.
    float out[16];
    const float anyQuad[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_EQ(drawer.clipToMask(anyQuad, out), 0) << "no mask set";
    drawer.setMask(&mask);
    EXPECT_EQ(drawer.maskPicture(), nullptr) << "a mask without an image only clips";

    // For the diamond, the mask's corners lie 20 + 20 = 40 from the centre, measured along the
    // axes, but the diamond reaches only 30. Each corner thus loses a triangle with legs of 10, an
    // area of 50.
    const ClipCase cases[] = {
        {"wholly outside", {100, 100, 110, 100, 110, 110, 100, 110}, 0, 0},
        {"wholly inside", {30, 20, 40, 20, 40, 30, 30, 30}, 4, 100},
        {"over one corner", {10, 0, 30, 0, 30, 20, 10, 20}, 4, 100},
        {"on the mask's edges", {20, 10, 60, 10, 60, 50, 20, 50}, 4, 1600},
        {"touching an edge from outside", {0, 20, 20, 20, 20, 30, 0, 30}, 2, 0},
        {"a diamond over the mask", {40, 0, 70, 30, 40, 60, 10, 30}, 8, 1600 - 4 * 50},
        {"counter-clockwise corners", {10, 20, 10, 0, 30, 0, 30, 20}, 4, 100},
    };
    for (const ClipCase &c : cases) {
        const int count = drawer.clipToMask(c.quad, out);
        EXPECT_EQ(count, c.count) << c.name;
        if (count >= 3) {
            EXPECT_NEAR(area(out, count), c.area, 0.01) << c.name;
        }
    }
    // Inside: the corners come back unchanged.
    const float inside[8] = {30, 20, 40, 20, 40, 30, 30, 30};
    // The count is asserted, because the loop below reads four points and out still holds values
    // from earlier cases.
    ASSERT_EQ(drawer.clipToMask(inside, out), 4);
    for (int k = 0; k < 4; k++) EXPECT_TRUE(holdsPoint(out, 4, inside[2 * k], inside[2 * k + 1])) << k;
    // Over a corner: the overlap is the square 20..30 x 10..20.
    const float corner[8] = {10, 0, 30, 0, 30, 20, 10, 20};
    ASSERT_EQ(drawer.clipToMask(corner, out), 4);
    for (auto [x, y] : {std::pair{20.f, 10.f}, {30.f, 10.f}, {30.f, 20.f}, {20.f, 20.f}})
        EXPECT_TRUE(holdsPoint(out, 4, x, y)) << x << "," << y;
}

TEST(MaskClip, TurnedAndDegenerateMasks) {
    objects_test::engine();
    VyDrawnElement mask;
    mask.placeQuad(0, 0);
    mask.sizeQuad(20, 20);
    mask.turnQuad(45);
    VyMaskedDrawer drawer;
    drawer.setMask(&mask);
    float out[16];
    // A big quad over the turned mask leaves the mask itself.
    const float big[8] = {-50, -50, 50, -50, 50, 50, -50, 50};
    const int count = drawer.clipToMask(big, out);
    ASSERT_EQ(count, 4);
    // Turning keeps the area at 20 x 20 = 400. The mask's corners reach about 14.1 from the
    // origin, well inside the big quad.
    EXPECT_NEAR(area(out, count), 400, 0.05);

    // A mask of width or height 0 leaves nothing (and divides by nothing).
    for (auto [w, h] : {std::pair{0.f, 20.f}, {20.f, 0.f}, {0.f, 0.f}}) {
        mask.sizeQuad(w, h);
        // Set again after each resize, so the result does not depend on when the drawer reads the
        // mask's quad.
        drawer.setMask(&mask);
        EXPECT_EQ(drawer.clipToMask(big, out), 0) << w << " x " << h;
    }
    drawer.setMask(nullptr);
    EXPECT_EQ(drawer.maskElement(), nullptr);
    EXPECT_EQ(drawer.clipToMask(big, out), 0);
}

TEST(MaskClip, PolygonsOfAnyWinding) {
    const VyPolygon square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const VyPolygon reversed = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const VyPolygon triangle = {{5, -5}, {15, 5}, {5, 15}};
    // Which side of a clip edge is inside depends on the winding, so both orders of the same
    // square must give the same result.
    for (const VyPolygon *clip : {&square, &reversed}) {
        const VyPolygon result = VyMaskedDrawer::clipPolygon(triangle, *clip);
        std::vector<float> flat;
        for (VyPoint p : result) {
            flat.push_back(p.x);
            flat.push_back(p.y);
        }
        // The triangle's part in the square is its right half, 5..10 x 0..10 (its edges pass
        // through the corner (10, 0)).
        ASSERT_EQ(result.size(), 4u);
        EXPECT_NEAR(area(flat.data(), int(result.size())), 50, 1e-3);
    }
    // An empty polygon stays empty, and a clip shape of two points encloses no area and leaves
    // nothing.
    EXPECT_TRUE(VyMaskedDrawer::clipPolygon({}, square).empty());
    EXPECT_TRUE(VyMaskedDrawer::clipPolygon(triangle, {{0, 0}, {1, 1}}).empty());
}

}  // namespace
