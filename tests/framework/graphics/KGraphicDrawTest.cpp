// Pictures: blend presets, the blit family, masks, stencil crop, render targets and back-buffer
// reads, checked on pixels read back from the back buffer.
#include <algorithm>
#include <cmath>

#include "GraphicsTestSupport.h"
#include "framework/graphics/KD3D9DrawContext.h"

namespace graphics_test {
namespace {

using namespace vy::d3d9;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Expected channel of a blend: source s with alpha a over destination d, by preset.
float blend(int mode, float s, float a, float d) {
    switch (mode) {
        case 0:
        case 4: return std::min(1.0f, s * a + d);
        case 1: return s * a + d * (1 - a);
        case 2: return std::min(1.0f, s + d * (1 - a));
        case 3: return d * (1 - a);
        case 5: return d * s;
        default: return d;
    }
}

TEST_F(GraphicsTest, EveryBlendPresetCombinesAsItShould) {
    const float src[3] = {1.0f, 0.5f, 0.0f}, alpha = 0.5f, dst[3] = {0.2f, 0.4f, 0.6f};
    auto background = solid(16, 16, 0xFF336699u, false);
    auto sprite = solid(16, 16, 0x80FF8000u);
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        background->blitRect(0, 0, 16, 16, int16_t(mode * 20), 0);
        sprite->setAlphaMode(mode);
        sprite->blitAlphaRect(0, 0, 16, 16, int16_t(mode * 20), 0);
    }
    const auto out = readPixels();
    for (int mode = 0; mode <= 5; ++mode) {
        uint32_t expected = 0;
        for (int c = 0; c < 3; ++c) {
            const float a = 128.0f / 255.0f;
            (void)alpha;
            expected = expected << 8 | uint32_t(std::lround(blend(mode, src[c], a, dst[c]) * 255.0f));
        }
        EXPECT_TRUE(near(at(out, mode * 20 + 8, 8), expected, 4)) << "mode " << mode;
    }

    // Factor codes and the settings' clamping.
    KGraphicD3D9 picture;
    picture.setAlphaMode(5);
    picture.setAlphaMode(6);  // unknown preset keeps the factors
    EXPECT_EQ(picture.getSourceBlend(), 1);
    EXPECT_EQ(picture.getDestinationBlend(), 3);
    picture.setBlendFactors(11, 11);
    EXPECT_EQ(picture.getSourceBlend(), 5);
    EXPECT_EQ(picture.getDestinationBlend(), 2);
    picture.setBlendFactors(2, 10);
    EXPECT_EQ(picture.getSourceBlend(), 9);
    EXPECT_EQ(picture.getDestinationBlend(), 4);
    picture.setBlitColor(2, -1, 0.5f, 1);
    EXPECT_EQ(picture.getBlitColor()[0], 1.0f);
    EXPECT_EQ(picture.getBlitColor()[1], 0.0f);
    EXPECT_EQ(picture.getBlitColor()[2], 0.5f);
}

TEST_F(GraphicsTest, BlitsPlaceTexelsOnPixels) {
    // Left half red, right half green, 8 x 4.
    std::vector<uint32_t> halves(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) halves[size_t(y) * 8 + x] = x < 4 ? kRed : kGreen;
    auto picture = fromPixels(halves, 8, 4, false);

    picture->blitRect(0, 0, 8, 4, 10, 20);                         // 1:1
    picture->blitRect(0, 0, 8, 4, 30, 20, true, false);            // mirrored
    picture->blitRectFx(0, 0, 8, 4, 50, 20, 90, 1);                // turned counter-clockwise about its centre
    picture->blitAlphaRectFx(0, 0, 8, 4, 70, 20, 0, 2, 1.0f);      // zoomed about its centre
    picture->blitAlphaRectFx(0, 0, 8, 4, 90, 20, 0, 0, 1.0f);      // zoom 0: nothing
    picture->blitAlphaRectFx(0, 0, 8, 4, 90, 40, 0, 1, 0.0f);      // alpha 0: nothing
    picture->blitStretchedRect(0, 0, 8, 4, 10, 60, 50, 80, 1, 0);  // stretched to 40 x 20
    picture->blitArbitraryQuad(0, 0, 8, 0, 8, 4, 0, 4, 70, 60, 86, 60, 86, 68, 70, 68);
    const auto out = readPixels();

    EXPECT_TRUE(near(at(out, 10, 20), 0xFF0000));
    EXPECT_TRUE(near(at(out, 17, 23), 0x00FF00));
    EXPECT_TRUE(near(at(out, 18, 20), 0x000000));
    EXPECT_TRUE(near(at(out, 9, 20), 0x000000));
    EXPECT_TRUE(near(at(out, 30, 20), 0x00FF00));
    EXPECT_TRUE(near(at(out, 37, 20), 0xFF0000));

    // Centre (54, 22): the right (green) half turned up, the left (red) half down; 4 wide.
    EXPECT_TRUE(near(at(out, 54, 19), 0x00FF00));
    EXPECT_TRUE(near(at(out, 54, 24), 0xFF0000));
    EXPECT_TRUE(near(at(out, 51, 22), 0x000000));
    EXPECT_TRUE(near(at(out, 57, 22), 0x000000));

    // Zoom 2 about (74, 22): covers x 66..81, y 18..25.
    EXPECT_TRUE(near(at(out, 66, 18), 0xFF0000));
    EXPECT_TRUE(near(at(out, 81, 25), 0x00FF00));
    EXPECT_TRUE(near(at(out, 65, 22), 0x000000));
    EXPECT_TRUE(near(at(out, 82, 22), 0x000000));

    for (int y : {20, 40}) EXPECT_TRUE(near(at(out, 93, y + 1), 0x000000));

    EXPECT_TRUE(near(at(out, 10, 60), 0xFF0000));
    EXPECT_TRUE(near(at(out, 49, 79), 0x00FF00));
    EXPECT_TRUE(near(at(out, 50, 70), 0x000000));
    EXPECT_TRUE(near(at(out, 30, 80), 0x000000));

    EXPECT_TRUE(near(at(out, 71, 61), 0xFF0000));
    EXPECT_TRUE(near(at(out, 84, 66), 0x00FF00));
    EXPECT_TRUE(near(at(out, 87, 64), 0x000000));
}

TEST_F(GraphicsTest, ShapesAndTheBlackFill) {
    KGraphicD3D9 shapes;
    shapes.drawRect(10, 10, 20, 20, 0, 0, 1, 1);
    shapes.drawQuad(30, 10, 40, 10, 40, 20, 30, 20, 1, 1, 1, 1);
    shapes.drawLine(50, 15, 60, 15, 1, 0, 0, 1);
    shapes.plotPixel(70, 15, 0, 1, 0, 1.5f);  // alpha above 1 stays opaque
    KGraphicD3D9::fillRectBlack(34, 10, 36, 20, 1, 1, 1, 1.0f);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 15, 15), 0x0000FF));
    EXPECT_TRUE(near(at(out, 31, 15), 0xFFFFFF));
    EXPECT_TRUE(near(at(out, 35, 15), 0x000000));
    EXPECT_TRUE(near(at(out, 55, 15), 0xFF0000, 10));
    EXPECT_TRUE(near(at(out, 70, 15), 0x00FF00));
}

// The mask's alpha multiplies the picture: left half of the mask opaque, right half transparent.
TEST_F(GraphicsTest, MaskedOperationsMultiplyByTheMaskAlpha) {
    auto picture = solid(16, 16, kBlue, false);
    std::vector<uint32_t> maskPixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) maskPixels[size_t(y) * 16 + x] = x < 8 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    auto mask = fromPixels(maskPixels, 16, 16, true);

    // Two triangles covering (10, 10)-(26, 26).
    const float vertices[] = {10, 10, 0, 0, 26, 10, 16, 0, 10, 26, 0, 16, 26, 10, 16, 0, 26, 26, 16, 16, 10, 26, 0, 16};
    const float maskUv[] = {0, 0, 16, 0, 0, 16, 16, 0, 16, 16, 0, 16};
    picture->drawTriangleListWithMask(mask.get(), maskUv, vertices, 6, 2);
    picture->drawTriangleListWithMask(nullptr, maskUv, vertices, 6, 2);
    // More triangles than the vertices hold: nothing is drawn.
    const float shifted[] = {40, 10, 0, 0, 56, 10, 16, 0, 40, 26, 0, 16};
    picture->drawTriangleListWithMask(mask.get(), maskUv, shifted, 3, 2);
    picture->drawTriangleList(shifted, 3, 2);

    picture->blitWithMask(0, 0, 16, 16, mask.get(), 0, 0, 16, 16, 70, 10, 86, 26);
    const float square[] = {0, 0, 16, 0, 16, 16, 0, 16};
    const float target[] = {100, 10, 116, 10, 116, 26, 100, 26};
    picture->blitPolygonWithMask(mask.get(), square, square, target, 4);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 12, 18), 0x0000FF));
    EXPECT_TRUE(near(at(out, 22, 18), 0x000000));
    EXPECT_TRUE(near(at(out, 44, 12), 0x000000));
    EXPECT_TRUE(near(at(out, 72, 18), 0x0000FF));
    EXPECT_TRUE(near(at(out, 82, 18), 0x000000));
    EXPECT_TRUE(near(at(out, 103, 18), 0x0000FF));
    EXPECT_TRUE(near(at(out, 113, 18), 0x000000));
}

// The stencil crop of the scene objects: the crop shape fills the stencil, then only pixels inside
// it take the following drawing.
TEST_F(GraphicsTest, StencilCropLimitsDrawing) {
    D3D9Device *device = window()->getDevice();
    device->clear(0, nullptr, D3D9CLEAR_STENCIL, 0, 1.0f, 0);
    device->setRenderState(D3D9RenderState::ColorWriteEnable, 0);
    device->setRenderState(D3D9RenderState::StencilEnable, 1);
    device->setRenderState(D3D9RenderState::StencilFunc, uint32_t(D3D9Cmp::Always));
    device->setRenderState(D3D9RenderState::StencilPass, uint32_t(D3D9StencilOp::Replace));
    device->setRenderState(D3D9RenderState::StencilRef, 1);
    device->setRenderState(D3D9RenderState::StencilMask, 0xFF);
    KGraphicD3D9 shapes;
    shapes.drawRect(20, 20, 40, 40, 1, 1, 1, 1);
    device->setRenderState(D3D9RenderState::ColorWriteEnable, 0xF);
    device->setRenderState(D3D9RenderState::StencilFunc, uint32_t(D3D9Cmp::Equal));
    device->setRenderState(D3D9RenderState::StencilPass, uint32_t(D3D9StencilOp::Keep));
    auto picture = solid(64, 64, kGreen, false);
    picture->blitRect(0, 0, 64, 64, 0, 0);
    device->setRenderState(D3D9RenderState::StencilEnable, 0);
    picture->blitRect(0, 0, 4, 4, 100, 100);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 25, 25), 0x00FF00));
    EXPECT_TRUE(near(at(out, 39, 39), 0x00FF00));
    EXPECT_TRUE(near(at(out, 10, 10), 0x000000));
    EXPECT_TRUE(near(at(out, 45, 30), 0x000000));
    EXPECT_TRUE(near(at(out, 101, 101), 0x00FF00));
}

TEST_F(GraphicsTest, RenderTargetsStackAndReturnToTheBackBuffer) {
    const bool nonSquare = window()->supportsNonSquareTextures();
    KGraphicD3D9 small;
    ASSERT_TRUE(small.makeRenderTarget(10, 10, true, true, false));
    EXPECT_EQ(small.getTextureWidth(), 64.0f);
    KGraphicD3D9 wide;
    ASSERT_TRUE(wide.makeRenderTarget(100, 30, true, true, false));
    EXPECT_EQ(wide.getTextureWidth(), 128.0f);
    EXPECT_EQ(wide.getTextureHeight(), nonSquare ? 64.0f : 128.0f);
    EXPECT_FALSE(wide.isContentLost());

    auto red = solid(8, 8, kRed, false);
    auto blue = solid(8, 8, kBlue, false);
    // Outer target: red square; inner target drawn in between; back in the outer one the red stays
    // (no clear) and a blue square joins it.
    wide.beginRenderToTarget();
    EXPECT_TRUE(window()->isRenderingToTarget());
    red->blitRect(0, 0, 8, 8, 0, 0);
    small.beginRenderToTarget();
    blue->blitRect(0, 0, 8, 8, 1, 1);
    small.endRenderToTarget();
    EXPECT_EQ(KD3D9DrawContext::get().targetStack[0], &wide);
    blue->blitRect(0, 0, 8, 8, 20, 0);
    wide.endRenderToTarget();
    EXPECT_FALSE(window()->isRenderingToTarget());
    EXPECT_EQ(KD3D9DrawContext::get().targetStack[0], nullptr);

    wide.blitAlphaRect(0, 0, 100, 30, 10, 50);
    small.blitAlphaRect(0, 0, 10, 10, 130, 50);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 13, 53), 0xFF0000));
    EXPECT_TRUE(near(at(out, 33, 53), 0x0000FF));
    EXPECT_TRUE(near(at(out, 60, 70), 0x000000));  // cleared to transparent when made
    EXPECT_TRUE(near(at(out, 131, 51), 0x0000FF));
    EXPECT_TRUE(near(at(out, 130, 50), 0x000000));

    // Five nested begins keep the last four; four ends return to the back buffer.
    KGraphicD3D9 targets[5];
    for (auto &t : targets) ASSERT_TRUE(t.makeRenderTarget(16, 16, true, false, false));
    for (auto &t : targets) t.beginRenderToTarget();
    EXPECT_EQ(KD3D9DrawContext::get().targetStack[0], &targets[4]);
    EXPECT_EQ(KD3D9DrawContext::get().targetStack[3], &targets[1]);
    for (int i = 0; i < 3; ++i) targets[4].endRenderToTarget();
    EXPECT_TRUE(window()->isRenderingToTarget());
    targets[4].endRenderToTarget();
    EXPECT_FALSE(window()->isRenderingToTarget());

    // A target left open is closed at the present.
    targets[0].beginRenderToTarget();
    KGraphicD3D9::closeOpenRenderTargets();
    EXPECT_FALSE(window()->isRenderingToTarget());
    EXPECT_EQ(KD3D9DrawContext::get().targetStack[0], nullptr);
}

TEST_F(GraphicsTest, BackBufferReadsStayInside) {
    auto picture = solid(4, 4, kGreen, false);
    picture->blitRect(0, 0, 4, 4, kWidth - 2, kHeight - 2);
    KGraphicD3D9 reader;
    std::vector<uint32_t> out(16, 0x12345678u);
    ASSERT_TRUE(reader.readBackBufferPixels(kWidth - 2, kHeight - 2, 4, 4, out.data()));
    EXPECT_EQ(out[0], 0xFF00FF00u);
    EXPECT_EQ(out[5], 0xFF00FF00u);
    EXPECT_EQ(out[2], 0x12345678u);
    EXPECT_EQ(out[15], 0x12345678u);
    std::fill(out.begin(), out.end(), 0x12345678u);
    ASSERT_TRUE(reader.readBackBufferPixels(-2, -2, 4, 4, out.data()));
    EXPECT_EQ(out[0], 0x12345678u);
    EXPECT_EQ(out[10], 0xFF000000u);

    // Grab: the picture holds the view and draws it back.
    KGraphicD3D9 grabbed;
    ASSERT_TRUE(grabbed.grabBackBuffer());
    EXPECT_EQ(grabbed.getWidth(), float(kWidth));
    clear(0xFF000000u);
    grabbed.blitRect(0, 0, kWidth, kHeight, 0, 0);
    EXPECT_TRUE(near(at(readPixels(), kWidth - 1, kHeight - 1), 0x00FF00));
}

// Each blit samples with its own picture's filter, however the pictures and their qualities take
// turns: asking a picture for the filter it already has, or for another between two of its blits,
// while another picture with the other filter was drawn in between.
TEST_F(GraphicsTest, EachBlitSamplesWithItsPicturesFilter) {
    const std::vector<uint32_t> halves = {kRed, kGreen};
    auto first = fromPixels(halves, 2, 1, false);
    auto second = fromPixels(halves, 2, 1, false);
    struct Step {
        KGraphicD3D9 *picture;
        bool linear;
    };
    const Step steps[] = {{first.get(), true},  {second.get(), false}, {first.get(), true},
                          {first.get(), false}, {first.get(), false},  {second.get(), true},
                          {second.get(), true}, {first.get(), true},   {second.get(), false}};
    clear(0xFF000000u);
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].picture->setTextureQuality(steps[i].linear);
        const float y = float(i) * 4.0f;
        steps[i].picture->blitStretchedRect(0, 0, 2, 1, 0, y, 40, y + 4, 1, 0);
    }
    const auto out = readPixels();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        // Just left of the middle: the nearest texel is pure red, a filtered one mixes in green.
        const uint32_t pixel = at(out, 19, int(i) * 4 + 2);
        if (steps[i].linear) {
            EXPECT_GT((pixel >> 8) & 0xFFu, 0x40u) << std::hex << pixel;
            EXPECT_GT((pixel >> 16) & 0xFFu, 0x40u) << std::hex << pixel;
        } else {
            EXPECT_TRUE(near(pixel, 0xFF0000)) << std::hex << pixel;
        }
    }
}

// One composed frame saved as a picture file for a look by eye.
TEST_F(GraphicsTest, ComposedFrameIsSaved) {
    clear(0xFF203040u);
    std::vector<uint32_t> checker(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) checker[size_t(y) * 32 + x] = ((x / 8 + y / 8) % 2) ? 0xFFFFD040u : 0xFF4060FFu;
    auto picture = fromPixels(checker, 32, 32, false);
    picture->setTextureQuality(true);
    picture->blitRect(0, 0, 32, 32, 8, 8);
    picture->blitRectFx(0, 0, 32, 32, 56, 8, 30, 1);
    picture->blitAlphaRectFx(0, 0, 32, 32, 104, 8, -15, 1.3f, 0.6f);
    picture->blitStretchedRect(0, 0, 32, 32, 8, 60, 72, 100, 1, 0);
    KGraphicD3D9 shapes;
    shapes.drawLine(80, 60, 150, 110, 1, 1, 1, 1);
    shapes.drawRect(100, 70, 140, 90, 1, 0, 0, 0.5f);
    EXPECT_TRUE(window()->saveBackBuffer("graphics_frame.png", KImage::kFilePng));
}

}  // namespace
}  // namespace graphics_test
