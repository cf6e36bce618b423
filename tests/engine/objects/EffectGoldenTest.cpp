// Golden frames of the effects that draw an element in its place: one frame of each, compared
// whole with the frame the reference rasteriser makes from hand-computed geometry; and the
// per-tick numbers of those effects that do not show in one frame.

#include <cmath>
#include <memory>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyEffectBlackHole.h"
#include "engine/objects/VyEffectBrushCpu.h"
#include "engine/objects/VyEffectExplode.h"
#include "engine/objects/VyEffectGradient.h"
#include "engine/objects/VyEffectSand.h"
#include "engine/objects/VyRenderable.h"
#include "framework/system/KRandom.h"
#include "tests/engine/objects/EffectTestSupport.h"

namespace {

using namespace objects_test;
using namespace effects_test;

class EffectGolden : public GoldenTest, public EffectWorld {
protected:
    // An element showing a picture, placed at (x, y) with size w x h (base size too).
    TestTarget &pictured(VySceneImage *image, float x, float y, float w, float h, float angle = 0) {
        TestTarget &e = element();
        e.engine = objects_test::engine();
        e.setRenderable(image);
        e.baseWidth = w;
        e.baseHeight = h;
        place(e, x, y, w, h, angle);
        return e;
    }
    // The element's draw as the scene does it: through its drawing effect.
    void drawElement(TestTarget &e, float alpha = 1.0f) {
        EXPECT_TRUE(drawThroughEffect(e, alpha));
        objects_test::engine()->unbindTexture();
    }
    // The frame shows the whole 32 x 32 picture in the element's quad.
    void expectWholePicture(TestTarget &e, const Picture &picture) {
        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float source[8], destination[8];
        rectCorners(0, 0, 32, 32, source);
        e.quad().corners(destination);
        rasterQuad(expected, picture, source, destination);
        EXPECT_TRUE(framesNear(readFrame(), expected));
    }
};

TEST_F(EffectGolden, GradientReplacesTheImageAndTurnsWithTheElement) {
    VySceneImage *image = sceneImage("data/golden/gradient.png", ramp(16, 16));
    TestTarget &e = pictured(image, 32, 32, 40, 24, 30);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0.5f};
    list.append(std::make_unique<VyEffectGradient>(&e, red, blue));
    update();
    drawElement(e, 0.2f);  // the alpha plays no part

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    const Picture white{2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)};
    float corners[8];
    e.quad().corners(corners);
    Vertex q[4];
    for (int k = 0; k < 4; k++) {
        const float *c = k < 2 ? red : blue;
        const float u = (k == 1 || k == 2) ? 2.0f : 0.0f, v = k >= 2 ? 2.0f : 0.0f;
        q[k] = Vertex{corners[2 * k], corners[2 * k + 1], u, v, c[0], c[1], c[2], c[3]};
    }
    rasterQuad(expected, white, q);
    EXPECT_TRUE(framesNear(readFrame(), expected, 6, 12));
}

// A 4 x 4 grid right after the start: the top row is loose but has not moved, so the cells and
// the intact part make up the whole picture.
TEST_F(EffectGolden, SandStartsWhole) {
    const Picture picture = ramp(32, 32);
    VySceneImage *image = sceneImage("data/golden/sand.png", picture);
    TestTarget &e = pictured(image, 32, 32, 32, 32);
    auto *sand = static_cast<VyEffectSand *>(list.append(std::make_unique<VyEffectSand>(&e, 4, 4, 1.0f)));
    EXPECT_EQ(sand->ticks, 1u);
    EXPECT_EQ(e.drawingEffect(), sand);
    drawElement(e);
    expectWholePicture(e, picture);
}

// Which cells come loose, and where they drift, is drawn from the engine's generator: a seed
// replays the same fall.
TEST_F(EffectGolden, SandFallsTheSameWayFromTheSameSeed) {
    VySceneImage *image = sceneImage("data/golden/sand.png", ramp(32, 32));
    std::vector<std::vector<VyEffectSand::Cell>> falls;
    for (int run = 0; run < 2; run++) {
        TestTarget &e = pictured(image, 32, 32, 32, 32);
        KRandom::seed(2024);
        auto *sand = static_cast<VyEffectSand *>(list.append(std::make_unique<VyEffectSand>(&e, 8, 8, 1.0f)));
        update(30);
        falls.push_back(sand->cells);
        list.clear();
    }
    ASSERT_EQ(falls[0].size(), falls[1].size());
    int loose = 0;
    for (size_t i = 0; i < falls[0].size(); i++) {
        EXPECT_EQ(falls[0][i].x, falls[1][i].x) << i;
        EXPECT_EQ(falls[0][i].y, falls[1][i].y) << i;
        EXPECT_EQ(falls[0][i].speed, falls[1][i].speed) << i;
        if (falls[0][i].speed != 0.0f) loose++;
    }
    EXPECT_GT(loose, 0) << "the seed must leave some cells falling for the comparison to mean anything";
}

TEST_F(EffectGolden, SandRowsComeLooseEveryFiveTicks) {
    VySceneImage *image = sceneImage("data/golden/sand.png", ramp(32, 32));
    TestTarget &e = pictured(image, 32, 32, 32, 32);
    auto *sand = static_cast<VyEffectSand *>(list.append(std::make_unique<VyEffectSand>(&e, 0, 10, 0.5f)));
    EXPECT_EQ(sand->columns, 1);
    EXPECT_EQ(sand->totalTicks, 100u);  // at least a second
    // Rows grow at tick counts 5, 10, ..., 45: the tenth at the 44th update.
    update(43);
    EXPECT_EQ(sand->activeRows, 9);
    update();
    EXPECT_EQ(sand->activeRows, 10);
    // Loose cells only fall.
    for (const auto &cell : sand->cells) EXPECT_GE(cell.y, 16.0f + 0.0f);

    // Grids from scripts are bounded before the cells are made; no picture: finished at once.
    auto *huge = static_cast<VyEffectSand *>(list.append(std::make_unique<VyEffectSand>(&e, 1 << 30, 1 << 30, 1)));
    EXPECT_EQ(huge->cells.size(), size_t(VyEffectSand::kMaxSide) * VyEffectSand::kMaxSide);
    TestTarget &bare = element();
    EXPECT_TRUE(list.append(std::make_unique<VyEffectSand>(&bare, 4, 4, 1))->finished);
}

// Pieces that do not move, turn or shrink make up the picture at the start.
TEST_F(EffectGolden, ExplodeStartsWhole) {
    const Picture picture = ramp(32, 32);
    VySceneImage *image = sceneImage("data/golden/explode.png", picture);
    TestTarget &e = pictured(image, 32, 32, 40, 40);
    VyEffectExplode::Settings still;
    still.parts = 4;
    still.minSpeed = still.maxSpeed = 0;
    still.rotationMin = still.rotationMax = 0;
    still.scaleXMin = still.scaleXMax = still.scaleYMin = still.scaleYMax = 1;
    auto *explode = static_cast<VyEffectExplode *>(list.append(std::make_unique<VyEffectExplode>(&e, still, 1.0f)));
    EXPECT_EQ(explode->pieces.size(), 16u);
    e.setDrawingEffect(explode);
    drawElement(e);
    expectWholePicture(e, picture);
}

TEST_F(EffectGolden, ExplodePiecesMove) {
    VySceneImage *image = sceneImage("data/golden/explode.png", ramp(32, 32));
    TestTarget &e = pictured(image, 32, 32, 40, 40);
    // One piece at the explosion point flies right at its speed.
    VyEffectExplode::Settings one;
    one.parts = 1;
    one.minSpeed = one.maxSpeed = 2;
    one.rotationMin = one.rotationMax = 3;
    auto *explode = static_cast<VyEffectExplode *>(list.append(std::make_unique<VyEffectExplode>(&e, one, 1.0f)));
    ASSERT_EQ(explode->pieces.size(), 1u);
    update(3);
    const VyEffectExplode::Piece &piece = explode->pieces[0];
    EXPECT_FLOAT_EQ(piece.quad.x.number, 38.0f);
    EXPECT_FLOAT_EQ(piece.quad.y.number, 32.0f);
    EXPECT_FLOAT_EQ(piece.quad.angle.number, 9.0f);

    // Delayed horizontal motion, gravity and sizes: 2.5 parts make 3 x 3 pieces of w / 2.5.
    VyEffectExplode::Settings delayed;
    delayed.parts = 2.5f;
    delayed.delayVelocityX = 100;  // ticks
    delayed.gravityY = 1;
    auto *grid = static_cast<VyEffectExplode *>(list.append(std::make_unique<VyEffectExplode>(&e, delayed, 2.0f)));
    EXPECT_EQ(grid->pieces.size(), 9u);
    EXPECT_FLOAT_EQ(grid->pieceWidth, 16.0f);
    std::vector<float> startX;
    for (const auto &p : grid->pieces) startX.push_back(p.quad.x.number);
    update(5);
    for (size_t i = 0; i < grid->pieces.size(); i++) EXPECT_EQ(grid->pieces[i].quad.x.number, startX[i]);

    // Parts from scripts are bounded; none at all makes no pieces.
    VyEffectExplode::Settings many;
    many.parts = 1e9f;
    EXPECT_LE(
        static_cast<VyEffectExplode *>(list.append(std::make_unique<VyEffectExplode>(&e, many, 1.0f)))->pieces.size(),
        size_t(VyEffectExplode::kMaxParts * VyEffectExplode::kMaxParts));
    many.parts = 0;
    EXPECT_TRUE(
        static_cast<VyEffectExplode *>(list.append(std::make_unique<VyEffectExplode>(&e, many, 1.0f)))->pieces.empty());
}

TEST_F(EffectGolden, ExplodeSettingsFromAFunction) {
    VyScriptFunction settings;
    settings.properties.find(internText("parts"), true)->value.setNumber(6);
    settings.properties.find(internText("max_speed"), true)->value.setText(internText("fast"));
    settings.properties.find(internText("delay_rotate"), true)->value.setNumber(0.5f);
    ZValue value;
    value.setObject(&settings, ZValueType::Function);
    const VyEffectExplode::Settings s = VyEffectExplode::Settings::from(&value);
    EXPECT_EQ(s.parts, 6.0f);
    EXPECT_EQ(s.maxSpeed, 4.0f);  // text: the default
    EXPECT_EQ(s.delayRotate, 50.0f);
    ZValue number;
    number.setNumber(3);
    EXPECT_EQ(VyEffectExplode::Settings::from(&number).parts, 30.0f);
    EXPECT_EQ(VyEffectExplode::Settings::from(nullptr).minSpeed, 0.3f);
}

// The black hole after half its duration: each lattice point at R cos(acos(e0 / R) + k pi / 2T)
// from the target, points that came within 10 pixels stopped.
TEST_F(EffectGolden, BlackHoleHalfway) {
    const Picture picture = ramp(32, 32);
    VySceneImage *image = sceneImage("data/golden/hole.png", picture);
    TestTarget &e = pictured(image, 32, 32, 40, 40);
    const double tx = 28, ty = 36;
    auto *hole = static_cast<VyEffectBlackHole *>(list.append(std::make_unique<VyEffectBlackHole>(&e, 28, 36, 0.2f)));
    ASSERT_FALSE(hole->finished);
    const int k = 10, total = 20;
    update(k);

    // The farthest corner is the top right (52, 12); the centre lies towards it at an angle.
    const double cornerX = 52 - tx, cornerY = 12 - ty, centreX = 32 - tx, centreY = 32 - ty;
    const double d = std::hypot(cornerX, cornerY);
    const double R = d / std::cos(std::atan2(cornerY, cornerX) - std::atan2(centreY, centreX));
    EXPECT_NEAR(hole->radius, R, 1e-3);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    VyPoint grid[121];
    for (int r = 0; r <= 10; r++) {
        for (int c = 0; c <= 10; c++) {
            const double x0 = 12 + 4 * c - tx, y0 = 12 + 4 * r - ty, e0 = std::hypot(x0, y0);
            double scale = 1.0;
            for (int tick = 1; tick <= k; tick++) {
                const double e = e0 * scale;
                if (e < 10) break;
                scale = R * std::cos(std::acos(e / R) + M_PI / 2 / total) / e0;
            }
            grid[r * 11 + c] = {float(tx + x0 * scale), float(ty + y0 * scale)};
            EXPECT_NEAR(hole->grid[r * 11 + c].x, grid[r * 11 + c].x, 0.02f);
        }
    }
    drawElement(e);
    for (int r = 0; r < 10; r++) {
        for (int c = 0; c < 10; c++) {
            float source[8];
            rectCorners(3.2f * c, 3.2f * r, 3.2f * (c + 1), 3.2f * (r + 1), source);
            const VyPoint &a = grid[r * 11 + c], &b = grid[r * 11 + c + 1], &p = grid[(r + 1) * 11 + c + 1],
                          &q = grid[(r + 1) * 11 + c];
            const float destination[8] = {a.x, a.y, b.x, b.y, p.x, p.y, q.x, q.y};
            rasterQuad(expected, picture, source, destination);
        }
    }
    EXPECT_TRUE(framesNear(readFrame(), expected, 8, 24));

    // With the target on the centre, or no duration.
    TestTarget &centred = pictured(image, 32, 32, 40, 40);
    auto *onCentre =
        static_cast<VyEffectBlackHole *>(list.append(std::make_unique<VyEffectBlackHole>(&centred, 32, 32, 1.0f)));
    EXPECT_NEAR(onCentre->radius, std::hypot(20.0f, 20.0f), 1e-3f);  // never negative
    update(50);
    EXPECT_NEAR(onCentre->grid[0].x, 32 - 20 * std::cos(M_PI / 4), 0.05);  // halfway: cos 45 of the way
    EXPECT_TRUE(list.append(std::make_unique<VyEffectBlackHole>(&centred, 0, 0, 0.0f))->finished);
}

TEST_F(EffectGolden, StretchCopiesTable) {
    struct Row {
        float length, height;
        size_t whole;
        float partial;  // fraction of the last copy, 0 none
    };
    // At most 500 whole copies; what is left over past the last of them still gets its cut copy.
    const Row rows[] = {
        {1000, 52, 20, 0}, {120, 52, 2, 0.4f}, {1e6f, 52, 500, 0}, {30, 52, 0, 0.6f}, {30020, 52, 500, 0.4f}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.length);
        Recorder recorder(8, 50);
        TestTarget &chain = element();
        chain.setRenderable(&recorder);
        chain.baseWidth = 8;
        chain.baseHeight = r.height;
        chain.setAlpha(0.5f);
        TestTarget &from = element();
        TestTarget &to = element();
        place(from, 10, 20, 1, 1);
        place(to, 10, 20 + r.length, 1, 1);
        VyEffect *stretch = list.append(std::make_unique<VyEffectStretch>(&chain, &from, &to));
        EXPECT_EQ(chain.drawingEffect(), stretch);
        EXPECT_TRUE(drawThroughEffect(chain, 0.8f));
        ASSERT_EQ(recorder.draws.size(), r.whole + (r.partial > 0 ? 1 : 0));
        if (!recorder.draws.empty()) {
            EXPECT_FLOAT_EQ(recorder.draws[0].opacity, 0.4f);
            // Straight down: the first copy's centre half a step below the start.
            EXPECT_NEAR(chain.quad().angle.number, 0.0f, 1e-4f);
        }
        if (r.partial > 0) {
            const Recorder::Draw &last = recorder.draws.back();
            EXPECT_NEAR(last.source[5], 50.0f * r.partial, 1e-3f);  // the source's bottom edge cut
        }
        list.clear();
    }
    // Without the end elements: finished at once.
    TestTarget &lone = element();
    EXPECT_TRUE(list.append(std::make_unique<VyEffectStretch>(&lone, nullptr, nullptr))->finished);
}

TEST_F(EffectGolden, StretchFrame) {
    const Picture picture = ramp(8, 12);
    VySceneImage *image = sceneImage("data/golden/chain.png", picture);
    TestTarget &chain = pictured(image, 0, 0, 8, 12);
    TestTarget &from = element();
    TestTarget &to = element();
    place(from, 8, 32, 1, 1);
    place(to, 56, 40, 1, 1);
    list.append(std::make_unique<VyEffectStretch>(&chain, &from, &to));
    drawElement(chain);

    // Step 10 along the line; 4 whole copies and 0.866 of a fifth.
    const double length = std::hypot(48.0, 8.0), theta = std::atan2(8.0, 48.0);
    const int whole = int(length / 10);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    VyQuadTransform quad;
    quad.width.setNumber(8);
    quad.height.setNumber(12);
    quad.angle.setNumber(float(90 - theta * 180 / M_PI));
    for (int i = 0; i <= whole; i++) {
        quad.x.setNumber(float(8 + std::cos(theta) * 10 * (i + 0.5)));
        quad.y.setNumber(float(32 + std::sin(theta) * 10 * (i + 0.5)));
        float corners[8], source[8];
        quad.corners(corners);
        float bottom = 12;
        if (i == whole) {
            const float f = float(std::fmod(length, 10.0) / 10.0);
            for (int k : {4, 5}) corners[k] = corners[k - 2] + f * (corners[k] - corners[k - 2]);
            for (int k : {6, 7}) corners[k] = corners[k - 6] + f * (corners[k] - corners[k - 6]);
            bottom = 12 * f;
        }
        rectCorners(0, 0, 8, bottom, source);
        rasterQuad(expected, picture, source, corners);
    }
    EXPECT_TRUE(framesNear(readFrame(), expected, 8, 40));
}

}  // namespace

namespace {

// The brush: an opaque 8 x 8 brush over a 32 x 32 picture drawn at its size cuts a hole of its
// shape, which moves with the brush and closes behind it.
TEST_F(EffectGolden, BrushCutsAHoleThatFollows) {
    const Picture picture = ramp(32, 32);
    VySceneImage *image = sceneImage("data/golden/brush_target.png", picture);
    VySceneImage *brushImage =
        sceneImage("data/golden/brush.png", Picture{8, 8, std::vector<uint32_t>(64, 0xFF00FF00u)});
    TestTarget &e = pictured(image, 32, 32, 32, 32);
    TestTarget &brush = pictured(brushImage, 24, 24, 8, 8);
    auto created = VyEffectBrushCpu::create(&e, &brush);
    ASSERT_NE(created, nullptr);
    auto *effect = static_cast<VyEffectBrushCpu *>(list.append(std::move(created)));
    EXPECT_TRUE(effect->changed);  // the construction's tick composed once
    drawElement(e);
    Picture holed = picture;
    for (int y = 4; y < 12; y++)
        for (int x = 4; x < 12; x++) holed.pixels[size_t(y) * 32 + size_t(x)] &= 0x00FFFFFFu;
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    rectCorners(0, 0, 32, 32, source);
    e.quad().corners(destination);
    rasterQuad(expected, holed, source, destination);
    EXPECT_TRUE(framesNear(readFrame(), expected, 6, 8));

    // Nothing moves: nothing is composed again.
    update();
    EXPECT_FALSE(effect->changed);
    // Away from the element: the picture is whole again.
    place(brush, 200, 200, 8, 8);
    update();
    EXPECT_TRUE(effect->changed);
    EXPECT_EQ(effect->work, effect->targetPixels);

    // A brush or target without a readable picture: nothing.
    TestTarget &bare = element();
    EXPECT_EQ(VyEffectBrushCpu::create(&e, &bare), nullptr);
    EXPECT_EQ(VyEffectBrushCpu::create(&bare, &brush), nullptr);
}

// The overlap is counted in target pixels throughout: an element drawn at twice its size with a
// brush hanging over its left edge. Brush pixels are never read outside the brush.
TEST_F(EffectGolden, BrushOverlapInPixelsTable) {
    VySceneImage *image = sceneImage("data/golden/brush_target.png", ramp(32, 32));
    VySceneImage *brushImage =
        sceneImage("data/golden/brush.png", Picture{8, 8, std::vector<uint32_t>(64, 0xFF00FF00u)});
    struct Row {
        float brushX, brushY, brushSize;
        int col0, col1, row0, row1;  // the hole, in target pixels (end exclusive)
    };
    const Row rows[] = {
        {4, 20, 16, 0, 6, 6, 14},      // over the left edge
        {60, 60, 16, 26, 32, 26, 32},  // over the bottom-right corner
        {32, 32, 200, 0, 32, 0, 32},   // a brush far larger than the element
        {-50, 20, 16, 0, 0, 0, 0},     // beside it
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.brushX << "," << r.brushY);
        TestTarget &e = pictured(image, 32, 32, 64, 64);
        TestTarget &brush = pictured(brushImage, r.brushX, r.brushY, r.brushSize, r.brushSize);
        auto effect = VyEffectBrushCpu::create(&e, &brush);
        ASSERT_NE(effect, nullptr);
        int holes = 0;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                const bool inHole = x >= r.col0 && x < r.col1 && y >= r.row0 && y < r.row1;
                const uint32_t a = effect->work[size_t(y) * 32 + size_t(x)] >> 24;
                EXPECT_EQ(a, inHole ? 0u : 255u) << x << "," << y;
                holes += a == 0;
            }
        }
        EXPECT_EQ(holes, (r.col1 - r.col0) * (r.row1 - r.row0));
    }
}

}  // namespace
