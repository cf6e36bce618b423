// Hit testing: polygons in both orientations, turned and scaled rectangles, one-bit masks, the
// camera undone (zoom, "CAMERA" element, "ignore_camera"), a zoom of 0, and the ".hit" reader's
// header checks.

#include "SceneTestSupport.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/draw/ZHitMask.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/core/base/ZMath.h"
#include "ContentTestSupport.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZIdentifiers.h"

#include <cmath>

namespace {

std::vector<uint8_t> maskFile(int32_t width, int32_t height, std::vector<uint8_t> bits) {
    std::vector<uint8_t> bytes;
    for (int32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(uint32_t(value) >> shift));
    for (uint8_t bit : bits) bytes.push_back(bit);
    return bytes;
}

class HitTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
        changeLayout(content, [](VyScreenLayout &layout) {
            layout.centreX = 400.0f;
            layout.centreY = 300.0f;
        });
    }

    // An element of the scene at (x, y), w x h, centred on its position, turned by angle.
    ZSceneElement &element(const char *name, float x, float y, float w, float h, float angle = 0.0f) {
        ZSceneElement *created = scene.pools().element().allocate();
        created->init(&scene, name);
        created->placeQuad(x, y);
        created->sizeQuad(w, h);
        created->turnQuad(angle);
        scene.elements().append(created);
        return *created;
    }

    // One hotspot polygon of the element, points relative to its position.
    void polygon(ZSceneElement &target, std::vector<ZScenePoint> points) {
        ZSceneElementHotspot *hotspot = scene.pools().hotspot().allocate();
        hotspot->points = scene.pools().point().allocate(static_cast<int>(points.size()) + 1);
        hotspot->count = static_cast<int>(points.size());
        for (size_t i = 0; i < points.size(); i++) hotspot->points[i] = points[i];
        target.hitArea().setHotspots(hotspot, 1);
        target.finishLoading();
    }

    VyScene &scene = content.addScene("data/scenes/hit", "hit");
};

struct PointCase {
    const char *what;
    float x, y;
    bool hit;
};

}  // namespace

TEST_F(HitTest, TurnedRectangles) {
    ZSceneElement &flat = element("flat", 100, 100, 40, 20);
    ZSceneElement &turned = element("turned", 300, 100, 40, 20, 90);
    const PointCase flatCases[] = {
        {"centre", 100, 100, true},
        {"left edge is inside", 80, 100, true},
        {"right edge is outside", 120, 100, false},
        {"past the top", 100, 89, false},
        {"inside the width", 115, 95, true},
    };
    for (const PointCase &c : flatCases) EXPECT_EQ(flat.hitTest({c.x, c.y}), c.hit) << c.what;
    // Turned by 90 degrees the box stands upright: 20 wide, 40 high.
    const PointCase turnedCases[] = {
        {"centre", 300, 100, true},         {"15 above", 300, 85, true},   {"15 to the right", 315, 100, false},
        {"5 to the right", 305, 100, true}, {"25 below", 300, 125, false},
    };
    for (const PointCase &c : turnedCases) EXPECT_EQ(turned.hitTest({c.x, c.y}), c.hit) << c.what;

    // A point 10 above the position of an element turned by 90 degrees is 10 along its local x.
    VyPoint local;
    turned.hitTest({300, 90}, &local);
    EXPECT_NEAR(local.x, 20 + 10, 1e-3);
    EXPECT_NEAR(local.y, 10, 1e-3);
    // The local point is given for a miss too.
    EXPECT_FALSE(flat.hitTest({0, 0}, &local));
    EXPECT_NEAR(local.x, -80, 1e-3);
    EXPECT_NEAR(local.y, -90, 1e-3);

    // An element without a size is never hit.
    EXPECT_FALSE(element("empty", 50, 50, 0, 0).hitTest({50, 50}));
}

TEST_F(HitTest, PolygonsDecideAloneAndOnlyOneOrientationHolds) {
    // Counter-clockwise on the screen (y down): the orientation that holds points.
    ZSceneElement &ccw = element("ccw", 200, 200, 400, 400);
    polygon(ccw, {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}});
    ZSceneElement &cw = element("cw", 200, 200, 400, 400);
    // Three points are never re-ordered: a clockwise triangle holds nothing.
    polygon(cw, {{-50, -50}, {50, -50}, {0, 50}});
    const PointCase cases[] = {
        {"centre", 200, 200, true},
        {"inside near a corner", 245, 155, true},
        {"on an edge", 250, 200, true},
        {"outside the polygon but inside the rectangle", 300, 200, false},
    };
    for (const PointCase &c : cases) {
        EXPECT_EQ(ccw.hitTest({c.x, c.y}), c.hit) << c.what;
        // The rectangle is not tried either when a polygon exists.
        EXPECT_FALSE(cw.hitTest({c.x, c.y})) << c.what;
    }

    // Scaled by 2, the polygon keeps its size while the rectangle doubles.
    ccw.sizeQuad(800, ccw.quad().height.numberOr0());
    EXPECT_FALSE(ccw.hitTest({260, 200}));
    // A polygon of two points is ignored: the rectangle decides.
    ZSceneElement &line = element("line", 500, 500, 20, 20);
    polygon(line, {{0, 0}, {100, 100}});
    EXPECT_TRUE(line.hitTest({505, 505}));
    // Polygons turn with the element: the square turned by 45 degrees misses its old corner.
    ccw.turnQuad(45);
    EXPECT_FALSE(ccw.hitTest({245, 155}));
    EXPECT_TRUE(ccw.hitTest({200, 135}));
}

TEST_F(HitTest, MaskBitsRefineTheRectangle) {
    // 3 x 3, only the first bit set: the top-left ninth of the rectangle is solid.
    ZSceneElement &corner = element("corner", 150, 150, 300, 300);
    const std::vector<uint8_t> cornerFile = maskFile(3, 3, {0x80, 0x00});
    corner.parts().setHitMask(ZHitMask::parse(cornerFile.data(), cornerFile.size(), "corner.hit"));
    ASSERT_NE(corner.parts().hitMask(), nullptr);
    const PointCase cornerCases[] = {
        {"top-left ninth", 50, 50, true},
        {"next cell to the right", 150, 50, false},
        {"cell below", 50, 150, false},
        {"bottom-right", 299, 299, false},
    };
    for (const PointCase &c : cornerCases) EXPECT_EQ(corner.hitTest({c.x, c.y}), c.hit) << c.what;

    // Width 10: rows are not padded, row 1 starts at bit 10 (0x20 of the second byte).
    ZSceneElement &rows = element("rows", 50, 10, 100, 20);
    const std::vector<uint8_t> rowsFile = maskFile(10, 2, {0x00, 0x20, 0x00});
    rows.parts().setHitMask(ZHitMask::parse(rowsFile.data(), rowsFile.size(), "rows.hit"));
    ASSERT_NE(rows.parts().hitMask(), nullptr);
    EXPECT_TRUE(rows.hitTest({5, 15}));    // row 1, column 0
    EXPECT_FALSE(rows.hitTest({5, 5}));    // row 0, column 0
    EXPECT_FALSE(rows.hitTest({15, 15}));  // row 1, column 1

    // The mask stretches with the element.
    corner.placeQuad(300, 300);
    corner.sizeQuad(600, 600);
    EXPECT_TRUE(corner.hitTest({150, 150}));
    EXPECT_FALSE(corner.hitTest({250, 150}));
}

TEST_F(HitTest, TheCameraIsUndone) {
    changeLayout(content, [](VyScreenLayout &layout) {
        layout.centreX = 400.0f;
        layout.centreY = 300.0f;
        layout.offsetX = 100.0f;
        layout.offsetY = 0.0f;
    });
    ZSceneElement &target = element("target", 450, 300, 20, 20);
    // An unmoved camera sits on the visible area's centre: the pointer is the scene point.
    EXPECT_TRUE(target.hitTest({450, 300}));
    EXPECT_FALSE(target.hitTest({550, 300}));

    // A "CAMERA" element that halves the world scale shows the scene twice as large about the
    // centre; an invisible one counts for nothing.
    ZSceneElement &camera = element("CAMERA", 400, 300, 10, 10);
    camera.transform().setWorldScale(0.5f, camera.transform().worldScaleY());
    camera.getMember(ZId::cx)->setNumber(400);
    camera.getMember(ZId::cy)->setNumber(300);
    EXPECT_TRUE(target.hitTest({600, 300}));
    EXPECT_FALSE(target.hitTest({550, 300}));
    // "ignore_camera" skips the camera element.
    target.getMember(ZId::ignore_camera)->setNumber(1);
    EXPECT_TRUE(target.hitTest({450, 300}));
    target.getMember(ZId::ignore_camera)->setNumber(0);
    camera.setVisible(false);
    EXPECT_TRUE(target.hitTest({450, 300}));

    // The view's toScenePoint undoes the same camera for text entry, whose points keep the view offset.
    camera.setVisible(true);
    VyPoint point{600, 300};
    point = scene.cameraView().toScenePoint(point);
    EXPECT_NEAR(point.x, 450 + 100, 1e-3);
    EXPECT_NEAR(point.y, 300, 1e-3);
}

TEST_F(HitTest, ZoomAndZoomsOfZeroOrBelow) {
    changeLayout(content, [](VyScreenLayout &layout) {
        layout.centreX = 400.0f;
        layout.centreY = 300.0f;
        layout.offsetX = 100.0f;
        layout.offsetY = 50.0f;
    });
    ZSceneElement &target = element("target", 450, 300, 20, 20);
    struct Case {
        const char *what;
        float zoom, centreX, x, y;
        bool hit;
    };
    // Zoom z about the camera centre (kx, ky): q = C + (k - C) / z + (p - C) / z - O / z.
    const Case cases[] = {
        {"zoom 1", 1.0f, 400, 550, 350, true},
        {"zoom 2 about the centre", 2.0f, 400, 600, 350, true},
        {"zoom 2, the unzoomed place misses", 2.0f, 400, 550, 350, false},
        {"zoom 2 with the centre moved right", 2.0f, 500, 500, 350, true},
        {"a popup closed to nothing", 0.0f, 400, 550, 350, false},
        {"a bounce just below 0", -1e-9f, 400, 550, 350, false},
        {"a bounce below 0 mirrors", -1.0f, 400, 450, 350, true},
    };
    for (const Case &c : cases) {
        VySceneView view;
        view.screen = content.layout();
        view.zoom = c.zoom;
        view.centreX = c.centreX;
        view.centreY = 300;
        VyPoint local{-1, -1};
        EXPECT_EQ(target.hitTest(view, {c.x, c.y}, &local), c.hit) << c.what;
        EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y)) << c.what;
        const VyPoint mapped = view.toScenePoint({c.x, c.y});
        EXPECT_TRUE(std::isfinite(mapped.x) && std::isfinite(mapped.y)) << c.what;
    }
    // The scene's own camera once init made it; entering the scene resets it.
    scene.view().makeCamera(scene);
    scene.view().camera()->setZoom(2.0f);
    EXPECT_TRUE(target.hitTest({500, 300}));
    EXPECT_FALSE(target.hitTest({450, 300}));
    scene.view().camera()->setZoom(0.0f);
    EXPECT_FALSE(target.hitTest({450, 300}));
    scene.enter();
    EXPECT_FLOAT_EQ(scene.view().camera()->zoom(), 1.0f);
    EXPECT_TRUE(target.hitTest({450, 300}));

    // Text entry's mapping: the horizontal offset comes off twice under a zoom, the vertical once.
    VySceneView view;
    view.screen = content.layout();
    view.zoom = 2.0f;
    view.centreX = 400;
    view.centreY = 300;
    const VyPoint mapped = view.toScenePoint({600, 400});
    EXPECT_NEAR(mapped.x, 400 + 50 - 100, 1e-3);
    EXPECT_NEAR(mapped.y, 300 + 25, 1e-3);
}

TEST(HitMaskFile, HeadersAreChecked) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool made;
        int width, height;
        size_t kept;
    };
    const std::vector<uint8_t> whole = maskFile(4, 4, {0xFF, 0xFF, 0x00});
    const Case cases[] = {
        {"empty file", {}, false, 0, 0, 0},
        {"header cut short", {4, 0, 0, 0, 4, 0}, false, 0, 0, 0},
        {"negative width", maskFile(-4, 4, {0xFF}), false, 0, 0, 0},
        {"negative height", maskFile(4, -1, {0xFF}), false, 0, 0, 0},
        {"bit count past 31 bits", maskFile(0x10000, 0x10000, {0xFF}), false, 0, 0, 0},
        {"whole", whole, true, 4, 4, 3},
        {"spare byte left out", maskFile(4, 4, {0xFF, 0xFF}), true, 4, 4, 2},
        {"bits cut short", maskFile(4, 4, {0xFF}), true, 4, 4, 1},
        {"bytes past the size are not kept", maskFile(1, 1, {0x80, 1, 2, 3}), true, 1, 1, 1},
        {"no bits at all", maskFile(0, 7, {}), true, 0, 7, 0},
    };
    for (const Case &c : cases) {
        auto mask = ZHitMask::parse(c.bytes.data(), c.bytes.size(), c.what);
        ASSERT_EQ(mask != nullptr, c.made) << c.what;
        if (!mask) continue;
        EXPECT_EQ(mask->width, c.width) << c.what;
        EXPECT_EQ(mask->height, c.height) << c.what;
        EXPECT_EQ(mask->bits.size(), c.kept) << c.what;
    }

    // Missing bytes read as clear bits; nothing outside the mask is solid.
    auto cut = ZHitMask::parse(cases[7].bytes.data(), cases[7].bytes.size(), "cut");
    EXPECT_TRUE(cut->bit(7));
    EXPECT_FALSE(cut->bit(8));
    EXPECT_FALSE(cut->bit(-1));
    EXPECT_FALSE(cut->bit(16));
    EXPECT_FALSE(cut->solidAt(3.9f, 3.9f, 4.0f, 4.0f));
    EXPECT_TRUE(cut->solidAt(0.0f, 1.5f, 4.0f, 4.0f));

    // Every prefix and every flipped byte of a whole file reads without harm.
    for (size_t n = 0; n <= whole.size(); n++) ZHitMask::parse(whole.data(), n, "prefix");
    for (size_t i = 0; i < whole.size(); i++) {
        std::vector<uint8_t> flipped = whole;
        flipped[i] ^= 0xFF;
        if (auto mask = ZHitMask::parse(flipped.data(), flipped.size(), "flipped"))
            for (int k = 0; k < 64; k++) mask->bit(k);
    }
}

TEST(HitMaskFile, FoundNextToThePicture) {
    gameFolder();
    EXPECT_EQ(ZHitMask::pathFor("data/rooms/door.png"), "data/rooms/door.hit");
    EXPECT_EQ(ZHitMask::pathFor("data/rooms.v2/door"), "data/rooms.hit");
    EXPECT_EQ(ZHitMask::pathFor("door"), "");
    const std::vector<uint8_t> bytes = maskFile(3, 3, {0x80, 0x00});
    writeGameFile("data/hitmask/door.hit", std::string(bytes.begin(), bytes.end()));
    auto mask = ZHitMask::loadFor("data/hitmask/door.png");
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->bit(0));
    EXPECT_EQ(ZHitMask::loadFor("data/hitmask/window.png"), nullptr);
    EXPECT_EQ(ZHitMask::loadFor("data/hitmask/door"), nullptr);
}
