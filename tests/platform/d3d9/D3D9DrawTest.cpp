// Clearing, drawing, render targets, stencil, the mask stage and blending, checked on read-back pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "D3D9TestSupport.h"

namespace vy::d3d9::test {
namespace {

TEST_F(DeviceTest, ClearCoversOnlyTheViewportAndRowsReadTopDown) {
    ASSERT_EQ(device_->clear(0, nullptr, D3D9CLEAR_TARGET, kRed, 1.0f, 0), D3D9_OK);
    D3D9Viewport vp{0, 0, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(device_->setViewport(vp), D3D9_OK);
    ASSERT_EQ(device_->clear(0, nullptr, D3D9CLEAR_TARGET, kBlue, 1.0f, 0), D3D9_OK);
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 0, 0) & 0xFFFFFF, kBlue & 0xFFFFFF);  // top-left corner
    EXPECT_EQ(pixel(pixels, 15, 7) & 0xFFFFFF, kBlue & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 16, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 0, 8) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 63, 47) & 0xFFFFFF, kRed & 0xFFFFFF);

    // A viewport larger than the target is refused.
    D3D9Viewport tooBig{0, 0, kWidth + 1, kHeight, 0.0f, 1.0f};
    EXPECT_EQ(device_->setViewport(tooBig), D3D9ERR_INVALIDCALL);
}

// What the device tells an observer of its GL work: every draw, a program's link, and inside a
// draw the first one with its combination of states (which a software driver builds code for).
std::vector<D3D9GlWork> g_work;
struct WorkObserver {
    WorkObserver() {
        g_work.clear();
        d3d9ObserveGlWork([](D3D9GlWork work) { g_work.push_back(work); }, [](D3D9GlWork) {});
    }
    ~WorkObserver() { d3d9ObserveGlWork(nullptr, nullptr); }
    // The work begun since the last call.
    std::vector<D3D9GlWork> take() { return std::exchange(g_work, {}); }
};

TEST_F(DeviceTest, TheFirstDrawOfEachStateIsToldApart) {
    WorkObserver observer;
    const std::vector<uint32_t> texels(8 * 8, kWhite);
    auto square = makeTexture(4, 4, texels), other = makeTexture(4, 4, texels), wide = makeTexture(6, 4, texels);
    ASSERT_TRUE(square && other && wide);
    using W = D3D9GlWork;
    struct Step {
        const char *name;
        D3D9Texture *texture;
        bool blend;
        std::vector<D3D9GlWork> work;
    };
    const Step steps[] = {
        {"first draw: its program is linked", square.get(), false, {W::Link, W::Draw, W::NewState}},
        {"the same state again", square.get(), false, {W::Draw}},
        {"another texture of the same kind", other.get(), false, {W::Draw}},
        {"blending on", other.get(), true, {W::Draw, W::NewState}},
        {"a side that is no power of two", wide.get(), true, {W::Draw, W::NewState}},
        {"back to the first state", square.get(), false, {W::Draw}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        device_->setTexture(0, step.texture);
        device_->setRenderState(D3D9RenderState::AlphaBlendEnable, step.blend ? 1 : 0);
        drawRect(10, 10, 14, 14, kWhite);
        readBackBuffer();  // hands the draw to the GL
        EXPECT_EQ(observer.take(), step.work);
    }
}

// Each texel lands on exactly one pixel, the texture's top row on the top, with both vertex kinds.
TEST_F(DeviceTest, TexturedQuadMapsTexelsOntoPixels) {
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i % 4) * 60;
    auto texture = makeTexture(4, 4, texels);
    ASSERT_TRUE(texture);
    device_->setTexture(0, texture.get());

    struct Case {
        const char *name;
        bool pretransformed;
    };
    for (const Case &c : {Case{"pre-transformed", true}, Case{"world, view and projection", false}}) {
        SCOPED_TRACE(c.name);
        device_->clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
        const float x = 10, y = 20;
        if (c.pretransformed) {
            drawRect(x, y, x + 4, y + 4, kWhite);
        } else {
            // The 2D view the framework uses: ortho of the view size, origin moved to the top-left, y up.
            device_->setTransform(D3D9TransformState::Projection,
                                  d3d9MatrixOrthoLH(float(kWidth), float(kHeight), 0, 1));
            D3D9Matrix view = D3D9Matrix::identity();
            view.m[3][0] = -float(kWidth / 2);
            view.m[3][1] = float(kHeight / 2);
            device_->setTransform(D3D9TransformState::View, view);
            LVertex v[4] = {{x - 0.5f, 0.5f - y, 0, kWhite, 0, 0},
                            {x + 4 - 0.5f, 0.5f - y, 0, kWhite, 1, 0},
                            {x - 0.5f, 0.5f - (y + 4), 0, kWhite, 0, 1},
                            {x + 4 - 0.5f, 0.5f - (y + 4), 0, kWhite, 1, 1}};
            device_->setFVF(kLFVF);
            ASSERT_EQ(device_->drawPrimitiveUP(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(LVertex)), D3D9_OK);
        }
        auto pixels = readBackBuffer();
        for (uint32_t ty = 0; ty < 4; ++ty)
            for (uint32_t tx = 0; tx < 4; ++tx)
                EXPECT_EQ(pixel(pixels, 10 + tx, 20 + ty) & 0xFFFFFF, texels[ty * 4 + tx] & 0xFFFFFF)
                    << tx << "," << ty;
        EXPECT_EQ(pixel(pixels, 9, 20) & 0xFFFFFF, 0u);
        EXPECT_EQ(pixel(pixels, 14, 20) & 0xFFFFFF, 0u);
        EXPECT_EQ(pixel(pixels, 10, 19) & 0xFFFFFF, 0u);
        EXPECT_EQ(pixel(pixels, 10, 24) & 0xFFFFFF, 0u);
    }
}

TEST_F(DeviceTest, RenderTargetRoundTripKeepsOrientation) {
    std::unique_ptr<D3D9Texture> target;
    ASSERT_EQ(
        device_->createTexture(32, 16, 1, D3D9USAGE_RENDERTARGET, D3D9Format::A8R8G8B8, D3D9Pool::Default, &target),
        D3D9_OK);
    D3D9Surface *surface = nullptr, *backBuffer = nullptr;
    ASSERT_EQ(target->getSurfaceLevel(0, &surface), D3D9_OK);
    ASSERT_EQ(device_->getBackBuffer(0, 0, &backBuffer), D3D9_OK);

    ASSERT_EQ(device_->setRenderTarget(0, surface), D3D9_OK);
    D3D9Viewport vp;
    device_->getViewport(&vp);
    EXPECT_EQ(vp.width, 32u);
    EXPECT_EQ(vp.height, 16u);
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, kGreen, 1.0f, 0);
    drawRect(0, 0, 4, 2, kRed);  // marks the top-left corner

    auto rt = readTarget(surface);
    EXPECT_EQ(pixel(rt, 0, 0, 32), kRed);
    EXPECT_EQ(pixel(rt, 3, 1, 32), kRed);
    EXPECT_EQ(pixel(rt, 4, 0, 32), kGreen);
    EXPECT_EQ(pixel(rt, 0, 15, 32), kGreen);

    // Draw the target onto the back buffer at (8, 8).
    ASSERT_EQ(device_->setRenderTarget(0, backBuffer), D3D9_OK);
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
    device_->setTexture(0, target.get());
    drawRect(8, 8, 40, 24, kWhite);
    device_->setTexture(0, nullptr);
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 8, 8) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 11, 9) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 12, 8) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 8, 23) & 0xFFFFFF, kGreen & 0xFFFFFF);

    // Render targets cannot be locked; their contents come back through getRenderTargetData, also into
    // level 0 of a system-memory texture.
    D3D9LockedRect locked;
    EXPECT_EQ(target->lockRect(0, &locked, nullptr, 0), D3D9ERR_INVALIDCALL);
    std::unique_ptr<D3D9Texture> copy;
    ASSERT_EQ(device_->createTexture(kWidth, kHeight, 1, 0, D3D9Format::X8R8G8B8, D3D9Pool::SystemMem, &copy), D3D9_OK);
    D3D9Surface *copyLevel = nullptr;
    copy->getSurfaceLevel(0, &copyLevel);
    ASSERT_EQ(device_->getRenderTargetData(backBuffer, copyLevel), D3D9_OK);
    EXPECT_EQ(device_->getRenderTargetData(surface, copyLevel), D3D9ERR_INVALIDCALL);  // sizes differ
    ASSERT_EQ(copyLevel->lockRect(&locked, nullptr, D3D9LOCK_READONLY), D3D9_OK);
    uint32_t copied = 0;
    std::memcpy(&copied, static_cast<uint8_t *>(locked.bits) + 9 * locked.pitch + 11 * 4, 4);
    EXPECT_EQ(copied & 0xFFFFFF, kRed & 0xFFFFFF);
    copyLevel->unlockRect();

    // The back buffer can be locked (it was made lockable) and reads top-down too.
    ASSERT_EQ(backBuffer->lockRect(&locked, nullptr, D3D9LOCK_READONLY), D3D9_OK);
    uint32_t first = 0;
    std::memcpy(&first, static_cast<uint8_t *>(locked.bits) + 8 * locked.pitch + 8 * 4, 4);
    EXPECT_EQ(first & 0xFFFFFF, kRed & 0xFFFFFF);
    backBuffer->unlockRect();

    // StretchRect copies between targets.
    device_->stretchRect(surface, nullptr, backBuffer, nullptr, D3D9TextureFilter::Point);
    pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 0, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 63, 47) & 0xFFFFFF, kGreen & 0xFFFFFF);
}

TEST_F(DeviceTest, StencilMasksDrawing) {
    // Back buffer and render targets both carry a stencil buffer.
    std::unique_ptr<D3D9Texture> target;
    ASSERT_EQ(device_->createTexture(kWidth, kHeight, 1, D3D9USAGE_RENDERTARGET, D3D9Format::X8R8G8B8,
                                     D3D9Pool::Default, &target),
              D3D9_OK);
    D3D9Surface *rt = nullptr, *bb = nullptr;
    target->getSurfaceLevel(0, &rt);
    device_->getBackBuffer(0, 0, &bb);
    for (D3D9Surface *surface : {bb, rt}) {
        SCOPED_TRACE(surface == bb ? "back buffer" : "render target");
        D3D9Device &d = *device_;
        d.setRenderTarget(0, surface);
        d.clear(0, nullptr, D3D9CLEAR_TARGET | D3D9CLEAR_STENCIL, kBlack, 1.0f, 0);
        // Write 1 into the stencil under a rectangle without touching colour.
        d.setRenderState(D3D9RenderState::ColorWriteEnable, 0);
        d.setRenderState(D3D9RenderState::StencilEnable, 1);
        d.setRenderState(D3D9RenderState::StencilFunc, uint32_t(D3D9Cmp::Always));
        d.setRenderState(D3D9RenderState::StencilPass, uint32_t(D3D9StencilOp::Replace));
        d.setRenderState(D3D9RenderState::StencilRef, 1);
        drawRect(8, 8, 24, 16, kRed);
        // Draw everywhere where the stencil holds 1.
        d.setRenderState(D3D9RenderState::ColorWriteEnable, 0xF);
        d.setRenderState(D3D9RenderState::StencilFunc, uint32_t(D3D9Cmp::Equal));
        d.setRenderState(D3D9RenderState::StencilPass, uint32_t(D3D9StencilOp::Keep));
        drawRect(0, 0, float(kWidth), float(kHeight), kWhite);
        d.setRenderState(D3D9RenderState::StencilEnable, 0);
        auto pixels = readTarget(surface);
        EXPECT_EQ(pixel(pixels, 8, 8) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(pixel(pixels, 23, 15) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(pixel(pixels, 7, 8) & 0xFFFFFF, 0u);
        EXPECT_EQ(pixel(pixels, 24, 8) & 0xFFFFFF, 0u);
        EXPECT_EQ(pixel(pixels, 8, 16) & 0xFFFFFF, 0u);
    }
    device_->setRenderTarget(0, bb);
}

// Stage 1 passes colour through and multiplies alpha by the mask texture, with its own coordinates.
TEST_F(DeviceTest, MaskStageMultipliesAlpha) {
    auto picture = makeTexture(2, 2, {kWhite, kWhite, kWhite, kWhite});
    // Left column of the mask transparent, right column opaque.
    auto mask = makeTexture(2, 1, {0x00FFFFFF, 0xFFFFFFFF});
    D3D9Device &d = *device_;
    d.setTexture(0, picture.get());
    d.setTexture(1, mask.get());
    d.setTextureStageState(1, D3D9TextureStageState::ColorOp, uint32_t(D3D9TextureOp::SelectArg1));
    d.setTextureStageState(1, D3D9TextureStageState::ColorArg1, D3D9TA_CURRENT);
    d.setTextureStageState(1, D3D9TextureStageState::AlphaOp, uint32_t(D3D9TextureOp::Modulate));
    d.setTextureStageState(1, D3D9TextureStageState::AlphaArg1, D3D9TA_TEXTURE);
    d.setTextureStageState(1, D3D9TextureStageState::AlphaArg2, D3D9TA_CURRENT);
    d.setTextureStageState(1, D3D9TextureStageState::TexCoordIndex, 1);
    d.setSamplerState(1, D3D9SamplerState::AddressU, uint32_t(D3D9TextureAddress::Clamp));
    d.setRenderState(D3D9RenderState::AlphaBlendEnable, 1);
    d.setRenderState(D3D9RenderState::SrcBlend, uint32_t(D3D9Blend::SrcAlpha));
    d.setRenderState(D3D9RenderState::DestBlend, uint32_t(D3D9Blend::InvSrcAlpha));
    d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
    // The mask coordinates run the other way round than the picture's: opaque on the left.
    TL2Vertex v[4] = {{-0.5f, -0.5f, 0, 1, kWhite, 0, 0, 1, 0},
                      {31.5f, -0.5f, 0, 1, kWhite, 1, 0, 0, 0},
                      {-0.5f, 15.5f, 0, 1, kWhite, 0, 1, 1, 1},
                      {31.5f, 15.5f, 0, 1, kWhite, 1, 1, 0, 1}};
    d.setFVF(kTL2FVF);
    ASSERT_EQ(d.drawPrimitiveUP(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(TL2Vertex)), D3D9_OK);
    d.setTextureStageState(1, D3D9TextureStageState::ColorOp, uint32_t(D3D9TextureOp::Disable));
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 2, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(pixels, 29, 4) & 0xFFFFFF, 0u);
}

// A picture without alpha draws opaque whatever its fourth bytes hold; the same bytes as a picture
// with alpha are see-through.
TEST_F(DeviceTest, APictureWithoutAlphaDrawsOpaqueWhateverItsFourthByte) {
    struct Case {
        const char *name;
        D3D9Format format;
        uint32_t expected;
    };
    const uint32_t texel = 0x00FF8040;  // fourth byte zero
    D3D9Device &d = *device_;
    d.setRenderState(D3D9RenderState::AlphaBlendEnable, 1);
    d.setRenderState(D3D9RenderState::SrcBlend, uint32_t(D3D9Blend::SrcAlpha));
    d.setRenderState(D3D9RenderState::DestBlend, uint32_t(D3D9Blend::InvSrcAlpha));
    for (const Case &c : {Case{"without alpha", D3D9Format::X8R8G8B8, texel & 0xFFFFFF},
                          Case{"with alpha", D3D9Format::A8R8G8B8, kGreen & 0xFFFFFF}}) {
        SCOPED_TRACE(c.name);
        auto picture = makeTexture(2, 2, {texel, texel, texel, texel}, c.format);
        ASSERT_TRUE(picture);
        d.setTexture(0, picture.get());
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kGreen, 1.0f, 0);
        drawRect(0, 0, 8, 8, kWhite);
        d.setTexture(0, nullptr);
        auto pixels = readBackBuffer();
        EXPECT_EQ(pixel(pixels, 4, 4) & 0xFFFFFF, c.expected) << std::hex << pixel(pixels, 4, 4);
    }
}

// The framework's blend presets, as factor pairs over a known background.
TEST_F(DeviceTest, BlendFactorsCombineSourceAndDestination) {
    struct Case {
        const char *name;
        D3D9Blend src, dst;
        uint32_t source, background, expected;
    };
    const Case cases[] = {
        {"additive", D3D9Blend::SrcAlpha, D3D9Blend::One, 0x80FF0000, 0xFF0000FF, 0xFF8000FF},
        {"normal", D3D9Blend::SrcAlpha, D3D9Blend::InvSrcAlpha, 0x80FF0000, 0xFF0000FF, 0xFF80007F},
        {"premultiplied", D3D9Blend::One, D3D9Blend::InvSrcAlpha, 0x80800000, 0xFF0000FF, 0xFF80007F},
        {"erase by alpha", D3D9Blend::Zero, D3D9Blend::InvSrcAlpha, 0x80FFFFFF, 0xFF0000FF, 0xFF00007F},
        {"multiply", D3D9Blend::Zero, D3D9Blend::SrcColor, 0xFF808080, 0xFF00FFFF, 0xFF008080},
        {"destination colour", D3D9Blend::DestColor, D3D9Blend::Zero, 0xFFFFFF00, 0xFF80FF40, 0xFF80FF00},
        // min(source alpha, 1 - destination alpha): an X8R8G8B8 destination reads alpha 1.
        {"saturated alpha", D3D9Blend::SrcAlphaSat, D3D9Blend::Zero, 0x40FFFFFF, 0xFFFFFFFF, 0xFF000000},
    };
    D3D9Device &d = *device_;
    d.setRenderState(D3D9RenderState::AlphaBlendEnable, 1);
    d.setRenderState(D3D9RenderState::ColorWriteEnable, 0x7);  // keep destination alpha at 1
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.setRenderState(D3D9RenderState::SrcBlend, uint32_t(c.src));
        d.setRenderState(D3D9RenderState::DestBlend, uint32_t(c.dst));
        d.clear(0, nullptr, D3D9CLEAR_TARGET, c.background, 1.0f, 0);
        drawRect(0, 0, 8, 8, c.source);
        auto pixels = readBackBuffer();
        EXPECT_TRUE(near(pixel(pixels, 4, 4) | 0xFF000000, c.expected))
            << std::hex << pixel(pixels, 4, 4) << " expected " << c.expected;
    }
}

// A stage with no texture reads white: its program takes the constant instead of sampling (veils and
// rectangles fill without a texture fetch), and the pixels are exactly those of the same quad over a
// white texture, for every alpha and the blends the framework uses, over a background of many colours.
TEST_F(DeviceTest, AnUntexturedQuadDrawsExactlyAsOverAWhiteTexture) {
    std::vector<uint32_t> backgroundTexels(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            backgroundTexels[size_t(y) * kWidth + x] = 0xFF000000 | (x * 4) << 16 | (y * 5) << 8 | ((x + y) * 2);
    auto background = makeTexture(kWidth, kHeight, backgroundTexels);
    auto white = makeTexture(1, 1, {kWhite});
    ASSERT_TRUE(background && white);
    struct Blend {
        const char *name;
        D3D9Blend src, dst;
    };
    const Blend blends[] = {{"normal", D3D9Blend::SrcAlpha, D3D9Blend::InvSrcAlpha},
                            {"additive", D3D9Blend::SrcAlpha, D3D9Blend::One},
                            {"multiply", D3D9Blend::Zero, D3D9Blend::SrcColor}};
    D3D9Device &d = *device_;
    // Columns of one pixel, each with its own alpha; four passes give every alpha from 0 to 255.
    auto drawOnce = [&](const Blend &blend, uint32_t colour, uint32_t pass, D3D9Texture *texture) {
        d.setRenderState(D3D9RenderState::AlphaBlendEnable, 0);
        d.setTexture(0, background.get());
        drawRect(0, 0, float(kWidth), float(kHeight), kWhite);
        d.setRenderState(D3D9RenderState::AlphaBlendEnable, 1);
        d.setRenderState(D3D9RenderState::SrcBlend, uint32_t(blend.src));
        d.setRenderState(D3D9RenderState::DestBlend, uint32_t(blend.dst));
        d.setTexture(0, texture);
        for (uint32_t x = 0; x < kWidth; ++x)
            drawRect(float(x), 0, float(x + 1), float(kHeight), ((x * 4 + pass) & 0xFF) << 24 | colour);
        return readBackBuffer();
    };
    for (const Blend &blend : blends)
        for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x7F3FC0u})
            for (uint32_t pass = 0; pass < 4; ++pass) {
                SCOPED_TRACE(std::string(blend.name) + " colour " + std::to_string(colour) + " pass " +
                             std::to_string(pass));
                const std::vector<uint32_t> overWhite = drawOnce(blend, colour, pass, white.get());
                const std::vector<uint32_t> untextured = drawOnce(blend, colour, pass, nullptr);
                EXPECT_EQ(untextured, overWhite);
            }
}

TEST_F(DeviceTest, DxtTexturesDecodeOnBothPaths) {
    // An 8x4 DXT1 texture: the left block red, the right block blue.
    uint8_t blocks[16] = {};
    auto block = [&](int i, uint16_t color, uint32_t indices) {
        blocks[i * 8 + 0] = uint8_t(color);
        blocks[i * 8 + 1] = uint8_t(color >> 8);
        blocks[i * 8 + 2] = 0;  // second colour black, below the first: four-colour block
        blocks[i * 8 + 3] = 0;
        std::memcpy(&blocks[i * 8 + 4], &indices, 4);
    };
    block(0, 0xF800, 0);  // every texel takes colour 0
    block(1, 0x001F, 0);
    for (bool software : {false, true}) {
        SCOPED_TRACE(software ? "expanded on upload" : "native when available");
        if (software) device_->testUseSoftwareDxt(true);
        std::unique_ptr<D3D9Texture> texture;
        ASSERT_EQ(device_->createTexture(8, 4, 1, 0, D3D9Format::DXT1, D3D9Pool::Managed, &texture), D3D9_OK);
        D3D9LockedRect locked;
        ASSERT_EQ(texture->lockRect(0, &locked, nullptr, 0), D3D9_OK);
        EXPECT_EQ(locked.pitch, 16);  // one row of two 8-byte blocks
        std::memcpy(locked.bits, blocks, sizeof blocks);
        texture->unlockRect(0);
        // Block rows lock on block boundaries only.
        D3D9Rect odd{1, 0, 4, 4};
        EXPECT_EQ(texture->lockRect(0, &locked, &odd, 0), D3D9ERR_INVALIDCALL);

        device_->clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
        device_->setTexture(0, texture.get());
        drawRect(0, 0, 8, 4, kWhite);
        device_->setTexture(0, nullptr);
        auto pixels = readBackBuffer();
        EXPECT_EQ(pixel(pixels, 0, 0) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pixel(pixels, 3, 3) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pixel(pixels, 4, 0) & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(pixel(pixels, 7, 3) & 0xFFFFFF, 0x0000FFu);
    }
}

// The six pre-transformed vertices of an 8 x 8 square of one colour with its top-left pixel at (x, 0).
void writeSquareVertices(void *to, float x, uint32_t color) {
    const float x1 = x - 0.5f, x2 = x + 7.5f, y1 = -0.5f, y2 = 7.5f;
    const TLVertex q[6] = {{x1, y1, 0, 1, color, 0, 0}, {x2, y1, 0, 1, color, 0, 0}, {x1, y2, 0, 1, color, 0, 0},
                           {x2, y1, 0, 1, color, 0, 0}, {x2, y2, 0, 1, color, 0, 0}, {x1, y2, 0, 1, color, 0, 0}};
    std::memcpy(to, q, sizeof q);
}

TEST_F(DeviceTest, DynamicVertexBufferDiscardAndNoOverwrite) {
    D3D9Device &d = *device_;
    std::unique_ptr<D3D9VertexBuffer> buffer;
    ASSERT_EQ(d.createVertexBuffer(12 * sizeof(TLVertex), D3D9USAGE_DYNAMIC | D3D9USAGE_WRITEONLY, kTLFVF,
                                   D3D9Pool::Default, &buffer),
              D3D9_OK);
    d.setFVF(kTLFVF);
    ASSERT_EQ(d.setStreamSource(0, buffer.get(), 0, sizeof(TLVertex)), D3D9_OK);
    d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);

    void *data = nullptr;
    ASSERT_EQ(buffer->lock(0, 6 * sizeof(TLVertex), &data, D3D9LOCK_DISCARD), D3D9_OK);
    writeSquareVertices(data, 0, kRed);
    buffer->unlock();
    ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 0, 2), D3D9_OK);

    // Appending behind the drawn vertices keeps them.
    ASSERT_EQ(buffer->lock(6 * sizeof(TLVertex), 6 * sizeof(TLVertex), &data, D3D9LOCK_NOOVERWRITE), D3D9_OK);
    writeSquareVertices(data, 16, kGreen);
    buffer->unlock();
    ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 6, 2), D3D9_OK);
    ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 0, 4), D3D9_OK);  // both quads again

    // A discard restarts the ring; only what is written after it counts.
    ASSERT_EQ(buffer->lock(0, 6 * sizeof(TLVertex), &data, D3D9LOCK_DISCARD), D3D9_OK);
    writeSquareVertices(data, 32, kBlue);
    buffer->unlock();
    ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 0, 2), D3D9_OK);

    auto pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 3, 3) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 19, 3) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 35, 3) & 0xFFFFFF, kBlue & 0xFFFFFF);

    // Drawing past the end of the buffer, or while it is locked, is refused.
    EXPECT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 6, 3), D3D9ERR_INVALIDCALL);
    ASSERT_EQ(buffer->lock(0, 0, &data, 0), D3D9_OK);
    EXPECT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 0, 2), D3D9ERR_INVALIDCALL);
    buffer->unlock();
}

// Draws from a dynamic buffer are held back to be merged; a lock that writes their vertices again
// (discarding, plain, or breaking its no-overwrite promise), or the buffer's release, leaves what
// they drew as it was when they were made.
TEST_F(DeviceTest, HeldBackDrawsKeepTheirVerticesWhenTheirBufferIsWrittenAgain) {
    D3D9Device &d = *device_;
    d.setFVF(kTLFVF);
    d.setTexture(0, nullptr);
    constexpr uint32_t kQuad = 6 * sizeof(TLVertex);
    const struct {
        const char *what;
        uint32_t flags;  // of the second lock, over the first quad's vertices
        bool release;    // the buffer is released before anything else is drawn
    } cases[] = {{"discard", D3D9LOCK_DISCARD, false},
                 {"plain lock", 0, false},
                 {"broken no-overwrite promise", D3D9LOCK_NOOVERWRITE, false},
                 {"buffer released", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<D3D9VertexBuffer> buffer;
        ASSERT_EQ(d.createVertexBuffer(3 * kQuad, D3D9USAGE_DYNAMIC | D3D9USAGE_WRITEONLY, kTLFVF, D3D9Pool::Default,
                                       &buffer),
                  D3D9_OK);
        ASSERT_EQ(d.setStreamSource(0, buffer.get(), 0, sizeof(TLVertex)), D3D9_OK);
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
        void *data = nullptr;
        // Two quads drawn one after the other from the ring, merged into one held-back draw.
        ASSERT_EQ(buffer->lock(0, kQuad, &data, D3D9LOCK_DISCARD), D3D9_OK);
        writeSquareVertices(data, 0, kRed);
        buffer->unlock();
        ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 0, 2), D3D9_OK);
        ASSERT_EQ(buffer->lock(kQuad, kQuad, &data, D3D9LOCK_NOOVERWRITE), D3D9_OK);
        writeSquareVertices(data, 16, kGreen);
        buffer->unlock();
        ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 6, 2), D3D9_OK);
        if (c.release) {
            buffer.reset();
        } else {
            // Both quads written again elsewhere, and a third drawn from behind them.
            ASSERT_EQ(buffer->lock(0, 3 * kQuad, &data, c.flags), D3D9_OK);
            writeSquareVertices(data, 32, kBlue);
            writeSquareVertices(static_cast<uint8_t *>(data) + kQuad, 32, kBlue);
            writeSquareVertices(static_cast<uint8_t *>(data) + 2 * kQuad, 48, kWhite);
            buffer->unlock();
            ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 12, 2), D3D9_OK);
        }
        auto pixels = readBackBuffer();
        EXPECT_EQ(pixel(pixels, 3, 3) & 0xFFFFFF, kRed & 0xFFFFFF);
        EXPECT_EQ(pixel(pixels, 19, 3) & 0xFFFFFF, kGreen & 0xFFFFFF);
        EXPECT_EQ(pixel(pixels, 35, 3) & 0xFFFFFF, kBlack & 0xFFFFFF);
        EXPECT_EQ(pixel(pixels, 51, 3) & 0xFFFFFF, c.release ? kBlack & 0xFFFFFF : kWhite & 0xFFFFFF);
        d.setStreamSource(0, nullptr, 0, 0);
    }
}

// A buffer discarded and drawn from again and again while its earlier draws are held back, frame
// after frame (its copies taken in turn): every quad shows in its own colour.
TEST_F(DeviceTest, DiscardsWhileDrawsAreHeldBackKeepEveryQuad) {
    D3D9Device &d = *device_;
    d.setFVF(kTLFVF);
    d.setTexture(0, nullptr);
    std::unique_ptr<D3D9VertexBuffer> buffer;
    ASSERT_EQ(d.createVertexBuffer(6 * sizeof(TLVertex), D3D9USAGE_DYNAMIC | D3D9USAGE_WRITEONLY, kTLFVF,
                                   D3D9Pool::Default, &buffer),
              D3D9_OK);
    ASSERT_EQ(d.setStreamSource(0, buffer.get(), 0, sizeof(TLVertex)), D3D9_OK);
    const uint32_t colours[3] = {kRed, kGreen, kBlue};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
        for (int i = 0; i < 6; ++i) {
            void *data = nullptr;
            ASSERT_EQ(buffer->lock(0, 6 * sizeof(TLVertex), &data, D3D9LOCK_DISCARD), D3D9_OK);
            writeSquareVertices(data, float(10 * i), colours[(i + frame) % 3]);
            buffer->unlock();
            ASSERT_EQ(d.drawPrimitive(D3D9PrimitiveType::TriangleList, 0, 2), D3D9_OK);
        }
        auto pixels = readBackBuffer();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(pixel(pixels, 10 * i + 3, 3) & 0xFFFFFF, colours[(i + frame) % 3] & 0xFFFFFF) << i;
    }
    d.setStreamSource(0, nullptr, 0, 0);
}

// Frames of more vertices than one stream buffer holds: each takes the next buffer, and a buffer
// is written again frames later; every frame shows all its quads, the last one over the others.
TEST_F(DeviceTest, LongRunsOfMergedDrawsKeepEveryQuadAcrossFrames) {
    D3D9Device &d = *device_;
    d.setFVF(kTLFVF);
    d.setTexture(0, nullptr);
    const uint32_t colors[] = {kRed, kGreen, kBlue, kWhite, kRed, kGreen, kBlue};
    constexpr int kQuads = 8000;  // 1.3 MB of vertices a frame
    std::vector<TLVertex> vertices(size_t(kQuads) * 6);
    for (uint32_t frame = 0; frame < std::size(colors); ++frame) {
        SCOPED_TRACE(frame);
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
        for (int i = 0; i < kQuads; ++i) {
            // Quads along the top row, the last of them at the far corner in the frame's colour.
            const bool last = i == kQuads - 1;
            const float x1 = last ? 48.0f : float(i % 32), x2 = x1 + 8.0f, y1 = last ? 32.0f : 0.0f, y2 = y1 + 8.0f;
            const uint32_t color = last ? colors[frame] : kGreen;
            const TLVertex q[6] = {{x1, y1, 0, 1, color, 0, 0}, {x2, y1, 0, 1, color, 0, 0},
                                   {x1, y2, 0, 1, color, 0, 0}, {x2, y1, 0, 1, color, 0, 0},
                                   {x2, y2, 0, 1, color, 0, 0}, {x1, y2, 0, 1, color, 0, 0}};
            std::memcpy(&vertices[size_t(i) * 6], q, sizeof q);
        }
        ASSERT_EQ(d.drawPrimitiveUP(D3D9PrimitiveType::TriangleList, kQuads * 2, vertices.data(), sizeof(TLVertex)),
                  D3D9_OK);
        drawRect(0, 16, 8, 24, colors[frame]);  // a small draw after the long one
        auto pixels = readBackBuffer();
        EXPECT_EQ(pixel(pixels, 4, 4) & 0xFFFFFF, kGreen & 0xFFFFFF);
        EXPECT_EQ(pixel(pixels, 52, 36) & 0xFFFFFF, colors[frame] & 0xFFFFFF);
        EXPECT_EQ(pixel(pixels, 4, 20) & 0xFFFFFF, colors[frame] & 0xFFFFFF);
        EXPECT_EQ(pixel(pixels, 4, 28) & 0xFFFFFF, kBlack & 0xFFFFFF);
        d.present();
    }
}

// One look at a frame as a picture: a red marker in the top-left corner, green in the bottom-right.
// A filtered picture shows the same pixels wherever its quads lie: one texel a pixel with pixel
// centres on texel centres (where the device may take the nearest texel instead of filtering), off
// that grid by part of a pixel, scaled, and quads of both kinds merged into one draw in either
// order. Each pixel inside a quad is compared with bilinear filtering of the texels worked out here.
TEST_F(DeviceTest, FilteredPicturesShowTheSamePixelsOnAndOffThePixelGrid) {
    constexpr int kTexels = 8;
    std::vector<uint32_t> checker(kTexels * kTexels);
    for (int i = 0; i < kTexels * kTexels; ++i) checker[size_t(i)] = ((i % kTexels + i / kTexels) & 1) ? kWhite : kBlack;
    auto texture = makeTexture(kTexels, kTexels, checker);
    ASSERT_TRUE(texture);
    // The brightness filtering gives at texel coordinates (tu, tv), the edges clamped.
    auto filtered = [&](double tu, double tv) {
        const double x = tu - 0.5, y = tv - 0.5;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        auto texel = [&](int i, int j) {
            i = std::clamp(i, 0, kTexels - 1);
            j = std::clamp(j, 0, kTexels - 1);
            return ((i + j) & 1) ? 255.0 : 0.0;
        };
        return texel(x0, y0) * (1 - fx) * (1 - fy) + texel(x0 + 1, y0) * fx * (1 - fy) +
               texel(x0, y0 + 1) * (1 - fx) * fy + texel(x0 + 1, y0 + 1) * fx * fy;
    };
    // A quad's left and top edges on the screen (pixel centres are whole), its size in pixels and
    // the texture coordinates at its edges.
    struct Quad {
        float left, top, width, height, u0, u1, v0, v1;
    };
    const Quad onGrid{9.5f, 9.5f, 8, 8, 0, 1, 0, 1}, halfOver{30.0f, 9.5f, 8, 8, 0, 1, 0, 1};
    struct Case {
        const char *name;
        std::vector<Quad> quads;
        bool throughTransforms = false;  // else pre-transformed
    };
    const Case cases[] = {
        {"one texel a pixel", {onGrid}},
        {"one texel a pixel, turned round", {{9.5f, 9.5f, 8, 8, 1, 0, 1, 0}}},
        {"half a pixel over", {halfOver}},
        {"half a pixel down", {{9.5f, 10.0f, 8, 8, 0, 1, 0, 1}}},
        {"twice the size", {{9.5f, 9.5f, 16, 16, 0, 1, 0, 1}}},
        {"a quarter texel down", {{9.5f, 9.5f, 8, 8, 0, 1, 0.25f / kTexels, 1 + 0.25f / kTexels}}},
        {"on the grid, then off it, in one draw", {onGrid, halfOver}},
        {"off the grid, then on it, in one draw", {halfOver, onGrid}},
        {"one texel a pixel through the transforms", {onGrid}, true},
        {"half a pixel over through the transforms", {halfOver}, true},
    };
    D3D9Device &d = *device_;
    d.setSamplerState(0, D3D9SamplerState::MagFilter, uint32_t(D3D9TextureFilter::Linear));
    d.setSamplerState(0, D3D9SamplerState::MinFilter, uint32_t(D3D9TextureFilter::Linear));
    // The 2D view the framework uses: ortho of the view size, origin moved to the top-left, y up.
    d.setTransform(D3D9TransformState::Projection, d3d9MatrixOrthoLH(float(kWidth), float(kHeight), 0, 1));
    D3D9Matrix view = D3D9Matrix::identity();
    view.m[3][0] = -float(kWidth / 2);
    view.m[3][1] = float(kHeight / 2);
    d.setTransform(D3D9TransformState::View, view);
    d.setTexture(0, texture.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlue, 1.0f, 0);
        for (const Quad &q : c.quads) {
            const float r = q.left + q.width, b = q.top + q.height;
            if (c.throughTransforms) {
                const LVertex v[6] = {{q.left, -q.top, 0, kWhite, q.u0, q.v0}, {r, -q.top, 0, kWhite, q.u1, q.v0},
                                      {q.left, -b, 0, kWhite, q.u0, q.v1},     {r, -q.top, 0, kWhite, q.u1, q.v0},
                                      {r, -b, 0, kWhite, q.u1, q.v1},          {q.left, -b, 0, kWhite, q.u0, q.v1}};
                d.setFVF(kLFVF);
                ASSERT_EQ(d.drawPrimitiveUP(D3D9PrimitiveType::TriangleList, 2, v, sizeof(LVertex)), D3D9_OK);
            } else {
                const TLVertex v[6] = {{q.left, q.top, 0, 1, kWhite, q.u0, q.v0}, {r, q.top, 0, 1, kWhite, q.u1, q.v0},
                                       {q.left, b, 0, 1, kWhite, q.u0, q.v1},     {r, q.top, 0, 1, kWhite, q.u1, q.v0},
                                       {r, b, 0, 1, kWhite, q.u1, q.v1},          {q.left, b, 0, 1, kWhite, q.u0, q.v1}};
                d.setFVF(kTLFVF);
                ASSERT_EQ(d.drawPrimitiveUP(D3D9PrimitiveType::TriangleList, 2, v, sizeof(TLVertex)), D3D9_OK);
            }
        }
        auto pixels = readBackBuffer();
        for (const Quad &q : c.quads) {
            // The pixels inside the quad, its edge pixels left to the fill rule.
            const int x1 = int(std::ceil(q.left)) + 1, x2 = int(std::ceil(q.left + q.width)) - 2;
            const int y1 = int(std::ceil(q.top)) + 1, y2 = int(std::ceil(q.top + q.height)) - 2;
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x) {
                    const double tu = kTexels * (q.u0 + (x - q.left) / q.width * (q.u1 - q.u0));
                    const double tv = kTexels * (q.v0 + (y - q.top) / q.height * (q.v1 - q.v0));
                    const auto expected = uint32_t(std::lround(filtered(tu, tv)));
                    const uint32_t grey = 0xFF000000 | expected << 16 | expected << 8 | expected;
                    EXPECT_TRUE(near(pixel(pixels, uint32_t(x), uint32_t(y)), grey))
                        << x << "," << y << ": " << std::hex << pixel(pixels, uint32_t(x), uint32_t(y)) << " expected "
                        << grey;
                }
        }
    }
}

TEST_F(DeviceTest, SavedFrameShowsTopLeftAtTheTop) {
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF202040, 1.0f, 0);
    drawRect(2, 2, 18, 10, kRed);
    drawRect(46, 38, 62, 46, kGreen);
    device_->present();
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 3, 3) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 60, 44) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_TRUE(savePng("d3d9_frame.png", pixels, kWidth, kHeight));
}

}  // namespace
}  // namespace vy::d3d9::test

namespace vy::d3d9::test {
namespace {

// Lit, depth-tested geometry without vertex colours (position, normal, texture coordinates).
TEST_F(DeviceTest, LightingAndDepthTestShadeStaticGeometry) {
    struct NVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    D3D9Device &d = *device_;
    d.setTransform(D3D9TransformState::Projection,
                   d3d9MatrixOrthoOffCenterLH(0, float(kWidth), float(kHeight), 0, 0, 1));
    d.setRenderState(D3D9RenderState::ZEnable, 1);
    d.setRenderState(D3D9RenderState::ZWriteEnable, 1);
    d.setRenderState(D3D9RenderState::Lighting, 1);
    d.setRenderState(D3D9RenderState::Ambient, 0xFF202020);
    D3D9Material material;
    material.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    d.setMaterial(material);
    D3D9Light light;
    light.type = D3D9LightType::Directional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = {0.0f, 0.0f, 1.0f};  // into the screen, onto faces whose normal points back at the viewer
    d.setLight(0, light);
    d.lightEnable(0, true);
    d.clear(0, nullptr, D3D9CLEAR_TARGET | D3D9CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    auto quad = [&](float x1, float y1, float x2, float y2, float z, float nz) {
        NVertex v[4] = {{x1 - 0.5f, y1 - 0.5f, z, 0, 0, nz, 0, 0},
                        {x2 - 0.5f, y1 - 0.5f, z, 0, 0, nz, 1, 0},
                        {x1 - 0.5f, y2 - 0.5f, z, 0, 0, nz, 0, 1},
                        {x2 - 0.5f, y2 - 0.5f, z, 0, 0, nz, 1, 1}};
        d.setFVF(D3D9FVF_XYZ | D3D9FVF_NORMAL | D3D9FVF_TEX1);
        ASSERT_EQ(d.drawPrimitiveUP(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(NVertex)), D3D9_OK);
    };
    quad(0, 0, 16, 16, 0.25f, -1.0f);  // near, facing the light: red plus ambient
    quad(8, 8, 24, 24, 0.75f, -1.0f);  // farther: hidden where it overlaps the first
    quad(32, 0, 48, 16, 0.5f, 1.0f);   // facing away: ambient only
    auto pixels = readBackBuffer();
    EXPECT_TRUE(near(pixel(pixels, 10, 10), 0xFFFF2020)) << std::hex << pixel(pixels, 10, 10);
    EXPECT_TRUE(near(pixel(pixels, 20, 20), 0xFFFF2020)) << std::hex << pixel(pixels, 20, 20);
    EXPECT_TRUE(near(pixel(pixels, 40, 8), 0xFF202020)) << std::hex << pixel(pixels, 40, 8);
    EXPECT_EQ(pixel(pixels, 60, 40) & 0xFFFFFF, 0u);

    // Drawn later but behind: the depth test keeps the near quad.
    d.setRenderState(D3D9RenderState::Lighting, 0);
    drawRect(0, 0, 4, 4, 0xFF00FF00);  // pre-transformed at z 0 passes
    quad(0, 0, 16, 16, 0.9f, -1.0f);   // unlit, white vertices, behind: fails
    pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 2, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(near(pixel(pixels, 10, 10), 0xFFFF2020));
}

}  // namespace
}  // namespace vy::d3d9::test
