// Quad batches: what the add operations store, the ring and its flushes, the static buffer.
#include "GraphicsTestSupport.h"
#include "framework/graphics/KBatchD3D9.h"

namespace graphics_test {
namespace {

TEST_F(GraphicsTest, BatchWrapsItsRingWithTheSamePicture) {
    auto picture = solid(8, 8, 0xFF00FF00u, false);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocate(4));
    EXPECT_EQ(batch.getCapacity(), 24);
    KBatchD3D9::takeDrawCallCount();

    batch.beginBatch(picture.get());
    for (int i = 0; i < 6; ++i) batch.addBlit(0, 0, 8, 8, float(10 + 12 * i), 30);
    // The fifth quad flushed the first four and restarted the ring at 0.
    EXPECT_EQ(batch.getStart(), 0);
    EXPECT_EQ(batch.getCount(), 12);
    batch.endBatch();
    EXPECT_EQ(batch.getStart(), 12);
    EXPECT_EQ(KBatchD3D9::takeDrawCallCount(), 2);

    // The next batch appends after what was drawn.
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 10, 60, false, false);
    batch.addRect(30, 60, 38, 68, 1, 1, 1, 0);              // alpha 0: nothing
    batch.addTriangle(50, 60, 58, 60, 50, 68, 1, 1, 1, 1);  // textured at (0, 0)
    EXPECT_EQ(batch.getCount(), 9);
    batch.addTransformedTriangle(0, 0, 8, 0, 0, 8, 0, 0, 0, 1, 8, 0, 0, 1, 0, 8, 0, 1);  // wrong kind
    EXPECT_EQ(batch.getCount(), 9);
    batch.endBatch();
    EXPECT_EQ(batch.getStart(), 21);

    const auto out = readPixels();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(near(at(out, 10 + 12 * i + 4, 34), 0x00FF00)) << i;
    EXPECT_TRUE(near(at(out, 10, 60), 0x00FF00));
    EXPECT_TRUE(near(at(out, 17, 67), 0x00FF00));
    EXPECT_TRUE(near(at(out, 18, 60), 0x000000));
    EXPECT_TRUE(near(at(out, 34, 64), 0x000000));
    EXPECT_TRUE(near(at(out, 51, 61), 0x00FF00));
    EXPECT_TRUE(near(at(out, 57, 67), 0x000000));

    // Each present restarts the ring.
    KBatchD3D9::restartAll();
    EXPECT_EQ(batch.getStart(), 0);
}

// A batch cut off while it collects (every present restarts the rings, an allocation starts
// afresh) draws nothing of what it had collected, and the batches after it draw as usual.
TEST_F(GraphicsTest, BatchCutOffWhileCollectingDrawsAgainAfterwards) {
    auto picture = solid(8, 8, 0xFF00FF00u, false);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocate(4));
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 10, 10);
    KBatchD3D9::restartAll();
    batch.endBatch();
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 30, 10);
    batch.endBatch();

    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 50, 10);
    ASSERT_TRUE(batch.allocate(4));
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 70, 10);
    batch.endBatch();

    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 14, 14), 0x000000));
    EXPECT_TRUE(near(at(out, 34, 14), 0x00FF00));
    EXPECT_TRUE(near(at(out, 54, 14), 0x000000));
    EXPECT_TRUE(near(at(out, 74, 14), 0x00FF00));
}

TEST_F(GraphicsTest, BatchQuadGeometry) {
    std::vector<uint32_t> halves(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) halves[size_t(y) * 8 + x] = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    auto picture = fromPixels(halves, 8, 8, false);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocate(16));
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 10, 10, true, false);    // mirrored
    batch.addBlitFx(0, 0, 8, 8, 30, 10, 90, 1, 1);     // red half turned down
    batch.addBlitZoomAlpha(0, 0, 8, 8, 50, 10, 2, 1);  // 16 x 16 about (54, 14)
    const float source[4] = {0, 0, 8, 8};
    const float corners[8] = {80, 10, 96, 10, 96, 18, 80, 18};
    const float colours[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    batch.addColoredQuad(source, corners, colours);
    batch.addBlitToQuad(0, 0, 8, 0, 8, 8, 0, 8, 110, 10, 126, 10, 126, 26, 110, 26);
    batch.endBatch();
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 10, 12), 0x0000FF));
    EXPECT_TRUE(near(at(out, 17, 12), 0xFF0000));
    EXPECT_TRUE(near(at(out, 34, 11), 0x0000FF));
    EXPECT_TRUE(near(at(out, 34, 16), 0xFF0000));
    EXPECT_TRUE(near(at(out, 46, 6), 0xFF0000));
    EXPECT_TRUE(near(at(out, 61, 21), 0x0000FF));
    EXPECT_TRUE(near(at(out, 45, 14), 0x000000));
    EXPECT_TRUE(near(at(out, 80, 10), 0xFF0000, 20));  // white corner keeps the texture
    EXPECT_TRUE(near(at(out, 95, 17), 0x000000, 20));  // black corner darkens it
    EXPECT_TRUE(near(at(out, 111, 11), 0xFF0000));
    EXPECT_TRUE(near(at(out, 125, 25), 0x0000FF));
}

// A quad takes the picture's blit colour as it stands when the quad is added: a colour changed
// between two quads of one batch, set again to the same value, or clamped, shows on the quads
// after it, whichever add operation makes them.
TEST_F(GraphicsTest, BatchQuadsTakeTheBlitColourSetBeforeThem) {
    struct Step {
        float red, green, blue, alpha;
        uint32_t shown;  // over black
    };
    const Step steps[] = {
        {1, 0, 0, 1, 0xFF0000},      // red
        {0, 1, 0, 1, 0x00FF00},      // green
        {0, 1, 0, 1, 0x00FF00},      // the same colour again
        {2, -1, 0.5f, 3, 0xFF007F},  // clamped to 0..1
        {1, 1, 1, 0.5f, 0x7F7F7F},   // half opaque
        {1, 1, 1, 1, 0xFFFFFF},      // back to white
    };
    auto picture = solid(8, 8, 0xFFFFFFFFu, false);
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocate(4 * int(std::size(steps))));
    batch.beginBatch(picture.get());
    const float source[8] = {0, 0, 8, 0, 8, 8, 0, 8};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step &step = steps[i];
        picture->setBlitColor(step.red, step.green, step.blue, step.alpha);
        const float x = float(10 + 12 * i);
        const float corners[8] = {x, 10, x + 8, 10, x + 8, 18, x, 18};
        batch.addBlitToQuad(source, corners);
        batch.addBlitToQuad(0, 0, 8, 0, 8, 8, 0, 8, x, 30, x + 8, 30, x + 8, 38, x, 38);
        batch.addBlit(0, 0, 8, 8, x, 50);
        batch.addBlitFx(0, 0, 8, 8, x, 70, 0, 1, 1);
    }
    batch.endBatch();
    const auto out = readPixels();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const int x = int(10 + 12 * i) + 4;
        for (int y : {14, 34, 54, 74})
            EXPECT_TRUE(near(at(out, x, y), steps[i].shown)) << "step " << i << " at y " << y;
    }
}

TEST_F(GraphicsTest, PretransformedAndStaticBatches) {
    auto picture = solid(8, 8, 0xFFFFFFFFu, false);
    picture->setBlitColor(1, 1, 0, 1);
    KBatchD3D9 screen;
    ASSERT_TRUE(screen.allocateVertices(6, KBatch::kKindTransformed));
    screen.beginBatch(picture.get());
    // A pixel-exact square in screen pixels, as two pre-transformed triangles.
    screen.addTransformedTriangle(0, 0, 8, 0, 0, 8, 20, 20, 0, 1, 28, 20, 0, 1, 20, 28, 0, 1);
    screen.addTransformedTriangleAlpha(8, 0, 8, 8, 0, 8, 28, 20, 0, 1, 0.5f, 28, 28, 0, 1, 0.5f, 20, 28, 0, 1, 0.5f);
    screen.endBatch();
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 20, 20), 0xFFFF00));
    EXPECT_TRUE(near(at(out, 27, 27), 0x808000, 4));

    KBatchD3D9 model;
    EXPECT_FALSE(model.allocateVertices(6, 7));
    ASSERT_TRUE(model.allocateVertices(6, KBatch::kKindStatic3D));
    model.lockStatic();
    for (int i = 0; i < 6; ++i) model.setStaticVertex(i, float(i), 0, 0, 0, 0, 1, 0, 0);
    model.setStaticVertex(6, 0, 0, 0, 0, 0, 1, 0, 0);  // outside: ignored
    model.unlockStatic();
    model.drawStatic(-5, 9, picture.get());  // clamped to vertices 0-5
    model.drawStatic(6, 3, picture.get());   // beyond the buffer: nothing
}

}  // namespace
}  // namespace graphics_test
