// The page turn and the rope: per-tick geometry of the strips and of the spring chain, what they
// draw through the images, and the bounds on sizes from scripts.

#include <cmath>
#include <memory>
#include <vector>

#include "engine/objects/VyEffectChangePage.h"
#include "engine/objects/VyEffectRope.h"
#include "engine/objects/VyRenderable.h"
#include "tests/engine/objects/EffectTestSupport.h"

using namespace effects_test;

namespace {

class EffectPage : public EffectScene {
protected:
    TestTarget &page(float width = 540) {
        TestTarget &e = element();
        e.placeQuad(300, 200);
        e.sizeQuad(width, 100);
        e.baseHeight = 100;
        return e;
    }
    Recorder front, back;
};

}  // namespace

TEST_F(EffectPage, StripsTurnInOrder) {
    TestTarget &e = page();
    auto *turn =
        static_cast<VyEffectChangePage *>(list.append(std::make_unique<VyEffectChangePage>(&e, &front, &back, true)));
    // Flat: 270 strips of one pixel over half the page.
    EXPECT_FLOAT_EQ(turn->strips[0].xRight, 1.0f);
    EXPECT_FLOAT_EQ(turn->strips[269].xLeft, 269.0f);
    update();
    const float lead = 0.05235988f, follow = 0.011635529f;
    struct Row {
        int strip;
        float angle;
    };
    for (const Row &r : {Row{0, lead}, Row{1, lead - follow}, Row{4, lead - 4 * follow}}) {
        EXPECT_NEAR(turn->strips[r.strip].angle, r.angle, 1e-6f) << r.strip;
    }
    EXPECT_NEAR(turn->strips[0].xRight, std::cos(lead), 1e-5f);
    EXPECT_NEAR(turn->strips[0].yRight, -std::sin(lead), 1e-5f);
    EXPECT_NEAR(turn->strips[1].xLeft, turn->strips[0].xRight, 1e-6f);
    EXPECT_NEAR(turn->strips[0].shade, std::cos(lead), 1e-6f);
    // Strips that would dip below the baseline keep their old angle: none lies below it.
    for (const auto &strip : turn->strips) EXPECT_LE(strip.yRight, 1e-4f);

    // Sixty 3-degree steps fall just short of pi in single precision; the next one is clamped.
    update(59);
    EXPECT_LT(turn->strips[0].angle, 3.1415927f);
    update();
    EXPECT_EQ(turn->strips[0].angle, 3.1415927f);
    int ticks = 61;
    while (!turn->finished && ticks < 400) {
        update();
        ticks++;
    }
    EXPECT_LE(ticks, 270);
    for (const auto &strip : turn->strips) EXPECT_NEAR(strip.angle, 3.1415927f, 1e-5f);
}

TEST_F(EffectPage, DrawShadesStripsAndLeavesTheColour) {
    for (bool direction : {true, false}) {
        SCOPED_TRACE(direction);
        TestTarget &e = page();
        e.setColour(0.75f, 1.0f, 1.0f);
        front.draws.clear();
        back.draws.clear();
        VyEffect *turn = list.append(std::make_unique<VyEffectChangePage>(&e, &front, &back, direction));
        update();  // the lead strip lifts; the strips past the first few lie flat
        EXPECT_TRUE(drawThroughEffect(e, 1.0f));
        EXPECT_EQ(front.draws.size() + back.draws.size(), 270u);
        // The element keeps the last strip's shade: strip 269 lies flat, so 1.
        EXPECT_FLOAT_EQ(e.red().number, 1.0f);
        EXPECT_FLOAT_EQ(e.green().number, 1.0f);
        EXPECT_FLOAT_EQ(e.blue().number, 1.0f);
        // Strip 269 is still flat, drawn from the front at full shade, 269..270 px from the spine,
        // mirrored to the left and read from the mirrored source when the page lies left.
        const Recorder::Draw &flat = front.draws.back();
        EXPECT_FLOAT_EQ(flat.red, 1.0f);
        EXPECT_NEAR(flat.destination[0], direction ? 300 + 269.0f : 300 - 269.0f, 0.01f);
        EXPECT_FLOAT_EQ(flat.source[0], direction ? 538.0f : 540.0f - 538.0f);
        EXPECT_FLOAT_EQ(flat.destination[1], 150.0f);  // base y - base height / 2
        EXPECT_FLOAT_EQ(flat.destination[5], 250.0f);
        list.remove(turn->id);
    }
}

TEST_F(EffectPage, SecondTurnFinishesTheFirst) {
    TestTarget &e = page();
    TestCommand a("eee*bb"), b("eee*bb");
    VyEffect *first = start(std::make_unique<VyEffectChangePage>(&e, &front, &back, true), a, 4);
    start(std::make_unique<VyEffectChangePage>(&e, &front, &back, true), b, 4);
    EXPECT_TRUE(first->finished);
}

TEST_F(EffectPage, RopeRefusesAndBoundsSizes) {
    TestTarget &e = element();
    EXPECT_EQ(VyEffectRope::create(&e, 0.5f, 3, true), nullptr);
    EXPECT_EQ(VyEffectRope::create(&e, 100, 2, true), nullptr);
    struct Row {
        int pieces;
        bool setCount;
        float count;
        size_t masses, samples;
    };
    const Row rows[] = {{3, false, 0, 3, 50},
                        {20, true, 10, 20, 20},
                        {5, true, 80, 5, 80},
                        {1 << 30, false, 0, VyEffectRope::kMaxPieces, 50},
                        {3, true, 1e9f, 3, VyEffectRope::kMaxSamples}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pieces);
        TestTarget &t = element();
        if (r.setCount) t.effectProperty(internText("pieces_count"), true)->setNumber(r.count);
        auto rope = VyEffectRope::create(&t, 100, r.pieces, true);
        ASSERT_NE(rope, nullptr);
        EXPECT_EQ(rope->simulation.masses.size(), r.masses);
        EXPECT_EQ(rope->samples.size(), r.samples);
        EXPECT_EQ(t.drawingEffect(), rope.get());
    }
}

TEST_F(EffectPage, RopeBezierAndPins) {
    std::vector<VyEffectRope::Mass> masses(3);
    masses[0].position = {0, 0};
    masses[1].position = {1, 2};
    masses[2].position = {2, 0};
    std::vector<VyPoint> scratch;
    const VyPoint mid = VyEffectRope::bezierPoint(masses, 0.5f, scratch);
    EXPECT_FLOAT_EQ(mid.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.y, 1.0f);

    // Pinned ends: the rope hangs between two elements and follows them.
    TestTarget &rope = element();
    TestTarget &left = element();
    TestTarget &right = element();
    left.placeQuad(100, 50);
    right.placeQuad(200, 50);
    rope.effectProperty(internText("rope_control_01"), true)->setObject(&left, ZValueType::Element);
    rope.effectProperty(internText("rope_control_03"), true)->setObject(&right, ZValueType::Element);
    rope.xCell.setNumber(100);
    rope.yCell.setNumber(50);
    auto *effect = static_cast<VyEffectRope *>(list.append(VyEffectRope::create(&rope, 150, 3, true)));
    update();
    const auto &m = effect->simulation.masses;
    EXPECT_TRUE(m[0].fixed && m[2].fixed && !m[1].fixed);
    EXPECT_FLOAT_EQ(m[0].position.x, 100.0f);
    EXPECT_FLOAT_EQ(m[2].position.x, 200.0f);
    EXPECT_GT(m[1].position.y, 50.0f);  // sags
    EXPECT_FLOAT_EQ(effect->samples.front().x, 100.0f);
    EXPECT_FLOAT_EQ(effect->samples.back().x, 200.0f);
    right.placeQuad(right.quad().x.numberOr0(), 80);
    update();
    EXPECT_FLOAT_EQ(effect->samples.back().y, 80.0f);

    // Nothing pinned: it falls.
    TestTarget &free = element();
    auto *falling = static_cast<VyEffectRope *>(list.append(VyEffectRope::create(&free, 100, 4, false)));
    update();
    const float y1 = falling->simulation.masses[0].position.y;
    update(10);
    EXPECT_GT(falling->simulation.masses[0].position.y, y1);
}

// Segments carry the whole image; joints fan between bends, from the halves of the image.
TEST_F(EffectPage, RopeDrawsSegmentsAndJoints) {
    for (bool joints : {false, true}) {
        Recorder image;
        TestTarget &rope = element();
        rope.setRenderable(&image);
        rope.sizeQuad(10, rope.quad().height.numberOr0());
        rope.effectProperty(internText("pieces_count"), true)->setNumber(5);
        auto *effect = static_cast<VyEffectRope *>(list.append(VyEffectRope::create(&rope, 100, 5, joints)));
        update();
        // A bent polyline of samples: right, then down, then right.
        const VyPoint bent[5] = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}};
        std::copy(bent, bent + 5, effect->samples.begin());
        EXPECT_TRUE(drawThroughEffect(rope, 1.0f));
        // 4 segments; with joints 3 bends of 6 fan pieces each.
        EXPECT_EQ(image.draws.size(), joints ? 4u + 18u : 4u);
        // The first segment runs right, half the width to each side, source shrunk by a pixel.
        const Recorder::Draw &segment = image.draws[0];
        EXPECT_NEAR(segment.destination[1], 5.0f, 1e-3f);
        EXPECT_NEAR(segment.destination[3], -5.0f, 1e-3f);
        EXPECT_FLOAT_EQ(segment.source[0], 1.0f);
        EXPECT_FLOAT_EQ(segment.source[2], 539.0f);
        list.clear();
    }
}
