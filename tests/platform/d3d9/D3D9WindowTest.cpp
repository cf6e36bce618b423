// The back buffer as the window's own framebuffer against an off-screen one, merged draws, the GL
// calls a frame costs, and the texture copies the device keeps.
#include <cstring>
#include <thread>

#include "D3D9TestSupport.h"
#include "platform/d3d9/D3D9Internal.h"

namespace vy::d3d9::test {
namespace {

class BackBufferTest : public DeviceTest {
protected:
    // Makes the back buffer the window's (false) or an off-screen one (true).
    void useOffscreen(bool offscreen) {
        device_->testUseOffscreenBackBuffer(offscreen);
        D3D9PresentParameters params = device_->presentParameters();
        ASSERT_EQ(device_->reset(&params), D3D9_OK);
        ASSERT_EQ(device_->drawsToWindow(), !offscreen);
        plainStates();
    }

    // A frame that uses every place where rows meet GL: viewports and scissors away from the top,
    // culling, a texture, a copy out of and back into the back buffer, and a written lock.
    std::vector<uint32_t> drawFrame() {
        D3D9Device &d = *device_;
        d.clear(0, nullptr, D3D9CLEAR_TARGET | D3D9CLEAR_ZBUFFER | D3D9CLEAR_STENCIL, kBlack, 1.0f, 0);
        D3D9Viewport band{4, 6, 20, 10, 0.0f, 1.0f};
        d.setViewport(band);
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kBlue, 1.0f, 0);
        d.setViewport(D3D9Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});

        std::vector<uint32_t> texels = {kRed, kGreen, kBlue, kWhite};
        auto texture = makeTexture(2, 2, texels);
        d.setTexture(0, texture.get());
        drawRect(30, 2, 34, 6, kWhite);  // 2x2 texels on 4x4 pixels
        d.setTexture(0, nullptr);

        // Clockwise on screen is the front: culled with CW, kept with CCW.
        d.setRenderState(D3D9RenderState::CullMode, uint32_t(D3D9Cull::CW));
        drawRect(40, 2, 44, 6, kRed);
        d.setRenderState(D3D9RenderState::CullMode, uint32_t(D3D9Cull::CCW));
        drawRect(40, 8, 44, 12, kGreen);
        d.setRenderState(D3D9RenderState::CullMode, uint32_t(D3D9Cull::None));

        d.setRenderState(D3D9RenderState::ScissorTestEnable, 1);
        d.setScissorRect(D3D9Rect{2, 30, 12, 34});
        drawRect(0, 28, 20, 40, kGreen);
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kWhite, 1.0f, 0);  // only inside the scissor box
        d.setScissorRect(D3D9Rect{2, 30, 6, 34});
        d.clear(0, nullptr, D3D9CLEAR_TARGET, kRed, 1.0f, 0);
        d.setRenderState(D3D9RenderState::ScissorTestEnable, 0);

        // The top-left band copied to an off-screen target and back, lower down.
        std::unique_ptr<D3D9Texture> target;
        EXPECT_EQ(d.createTexture(16, 16, 1, D3D9USAGE_RENDERTARGET, D3D9Format::A8R8G8B8, D3D9Pool::Default, &target),
                  D3D9_OK);
        D3D9Surface *bb = nullptr, *level = nullptr;
        d.getBackBuffer(0, 0, &bb);
        target->getSurfaceLevel(0, &level);
        const D3D9Rect from{0, 0, 16, 16}, to{46, 30, 62, 46};
        EXPECT_EQ(d.stretchRect(bb, &from, level, nullptr, D3D9TextureFilter::Point), D3D9_OK);
        EXPECT_EQ(d.stretchRect(level, nullptr, bb, &to, D3D9TextureFilter::Point), D3D9_OK);
        target.reset();

        // A pixel written through a lock of the back buffer.
        D3D9LockedRect locked;
        const D3D9Rect one{60, 1, 61, 2};
        EXPECT_EQ(bb->lockRect(&locked, &one, 0), D3D9_OK);
        std::memcpy(locked.bits, &kGreen, 4);
        EXPECT_EQ(bb->unlockRect(), D3D9_OK);
        return readBackBuffer();
    }
};

TEST_F(BackBufferTest, WindowAndOffscreenBackBuffersShowTheSameFrame) {
    ASSERT_TRUE(device_->drawsToWindow()) << "a window with depth and stencil is its own back buffer";
    const std::vector<uint32_t> window = drawFrame();
    useOffscreen(true);
    const std::vector<uint32_t> offscreen = drawFrame();
    useOffscreen(false);
    const std::vector<uint32_t> windowAgain = drawFrame();

    const struct {
        const char *what;
        uint32_t x, y, rgb;
    } expected[] = {
        {"outside everything", 1, 1, kBlack},
        {"viewport clear, top-left", 4, 6, kBlue},
        {"viewport clear, bottom-right", 23, 15, kBlue},
        {"below the viewport clear", 4, 16, kBlack},
        {"texel 0 at the top-left", 30, 2, kRed},
        {"texel 1 to its right", 33, 2, kGreen},
        {"texel 2 below", 30, 5, kBlue},
        {"clockwise culled", 41, 3, kBlack},
        {"counter-clockwise kept", 41, 9, kGreen},
        {"scissored draw", 7, 30, kWhite},
        {"scissored clear", 2, 33, kRed},
        {"outside the scissor", 1, 33, kBlack},
        {"copy of the viewport clear", 50, 36, kBlue},
        {"copy of the texture", 46 + 14, 30 + 2, kBlack},
        {"locked write", 60, 1, kGreen},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.what);
        EXPECT_TRUE(near(pixel(window, e.x, e.y) & 0xFFFFFF, e.rgb & 0xFFFFFF)) << std::hex << pixel(window, e.x, e.y);
        EXPECT_TRUE(near(pixel(offscreen, e.x, e.y) & 0xFFFFFF, e.rgb & 0xFFFFFF))
            << std::hex << pixel(offscreen, e.x, e.y);
    }
    int differing = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        differing += !near(window[i] & 0xFFFFFF, offscreen[i] & 0xFFFFFF);
        differing += !near(window[i] & 0xFFFFFF, windowAgain[i] & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(BackBufferTest, AWindowThatChangesSizeLeavesTheBackBufferOffscreenUntilTheReset) {
    const std::vector<uint32_t> before = drawFrame();
    SDL_SetWindowSize(window_, int(kWidth) * 2, int(kHeight) * 2);
    EXPECT_EQ(device_->present(), D3D9_OK);
    EXPECT_FALSE(device_->drawsToWindow());
    const std::vector<uint32_t> after = drawFrame();
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += !near(before[i] & 0xFFFFFF, after[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(device_->present(), D3D9_OK);

    SDL_SetWindowSize(window_, int(kWidth), int(kHeight));
    D3D9PresentParameters params = device_->presentParameters();
    ASSERT_EQ(device_->reset(&params), D3D9_OK);
    EXPECT_TRUE(device_->drawsToWindow());
}

// Counts GL calls for the scope of a test.
struct GlCounter {
    GlCounter() {
        d3d9CountGlCalls(true);
        d3d9TakeGlCounts();
    }
    ~GlCounter() { d3d9CountGlCalls(false); }
    D3D9GlCounts take() { return d3d9TakeGlCounts(); }
};

TEST_F(DeviceTest, ConsecutiveDrawsThatShareStateBecomeOneGlDraw) {
    std::vector<uint32_t> texels = {kRed, kGreen, kBlue, kWhite};
    auto a = makeTexture(2, 2, texels);
    auto b = makeTexture(1, 1, {kGreen});
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
    readBackBuffer();  // uploads nothing yet; settles the target
    GlCounter counter;
    device_->setFVF(kTLFVF);
    auto quad = [&](float x, float y, uint32_t color) {
        // Two triangles as a list, so that consecutive quads can merge.
        TLVertex v[6] = {{x - 0.5f, y - 0.5f, 0, 1, color, 0, 0}, {x + 3.5f, y - 0.5f, 0, 1, color, 1, 0},
                         {x - 0.5f, y + 3.5f, 0, 1, color, 0, 1}, {x + 3.5f, y - 0.5f, 0, 1, color, 1, 0},
                         {x + 3.5f, y + 3.5f, 0, 1, color, 1, 1}, {x - 0.5f, y + 3.5f, 0, 1, color, 0, 1}};
        EXPECT_EQ(device_->drawPrimitiveUP(D3D9PrimitiveType::TriangleList, 2, v, sizeof(TLVertex)), D3D9_OK);
    };
    device_->setTexture(0, a.get());
    for (int i = 0; i < 10; ++i) quad(float(i * 5), 0, kWhite);
    device_->setTexture(0, b.get());
    for (int i = 0; i < 10; ++i) quad(float(i * 5), 10, kWhite);
    device_->setTexture(0, a.get());
    quad(0, 20, kWhite);
    // The same texture changed between two draws: the first keeps the old picture.
    D3D9LockedRect locked;
    ASSERT_EQ(a->lockRect(0, &locked, nullptr, 0), D3D9_OK);
    EXPECT_EQ(std::memcmp(locked.bits, texels.data(), 4), 0) << "a lock after the upload reads the pixels back";
    std::memcpy(locked.bits, &kBlue, 4);
    ASSERT_EQ(a->unlockRect(0), D3D9_OK);
    quad(5, 20, kWhite);
    const std::vector<uint32_t> pixels = readBackBuffer();
    const D3D9GlCounts counts = counter.take();
    EXPECT_EQ(counts.draws, 4u) << "ten quads, ten more on another texture, then one on each side of a change";

    EXPECT_EQ(pixel(pixels, 45, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 45, 10) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 0, 20) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(pixel(pixels, 5, 20) & 0xFFFFFF, kBlue & 0xFFFFFF);
}

TEST_F(DeviceTest, AFrameLikeTheLastSendsOnlyItsVerticesAndDraw) {
    auto texture = makeTexture(1, 1, {kGreen});
    device_->setRenderState(D3D9RenderState::AlphaBlendEnable, 1);
    device_->setRenderState(D3D9RenderState::SrcBlend, uint32_t(D3D9Blend::SrcAlpha));
    device_->setRenderState(D3D9RenderState::DestBlend, uint32_t(D3D9Blend::InvSrcAlpha));
    auto frame = [&] {
        device_->beginScene();
        device_->clear(0, nullptr, D3D9CLEAR_TARGET, kBlack, 1.0f, 0);
        device_->setTexture(0, texture.get());
        drawRect(2, 2, 10, 10, kWhite);
        device_->setTexture(0, nullptr);
        drawRect(12, 2, 20, 10, kRed);
        device_->endScene();
        device_->present();
    };
    frame();
    GlCounter counter;
    frame();
    const D3D9GlCounts counts = counter.take();
    EXPECT_EQ(counts.draws, 2u);
    // Per draw: map, unmap and draw; a texture binding each; the clear's colour and clear.
    EXPECT_LE(counts.calls, 12u);
}

TEST_F(DeviceTest, AManagedTextureKeepsNoCopyOnceDrawnButLocksStillReadIt) {
    auto texture = makeTexture(2, 1, {kRed, kGreen});
    device_->setTexture(0, texture.get());
    drawRect(0, 0, 2, 1, kWhite);
    readBackBuffer();
    EXPECT_TRUE(texture->impl()->data.empty()) << "the upload let the copy go";

    // Another thread cannot read GL: it is told so instead of getting black pixels.
    D3D9Result elsewhere = D3D9_OK;
    std::thread([&] {
        D3D9LockedRect locked;
        elsewhere = texture->lockRect(0, &locked, nullptr, 0);
    }).join();
    EXPECT_EQ(elsewhere, D3D9ERR_INVALIDCALL);

    D3D9LockedRect locked;
    ASSERT_EQ(texture->lockRect(0, &locked, nullptr, D3D9LOCK_READONLY), D3D9_OK);
    const uint32_t *row = static_cast<const uint32_t *>(locked.bits);
    EXPECT_EQ(row[0], kRed);
    EXPECT_EQ(row[1], kGreen);
    texture->unlockRect(0);

    // System-memory textures are their copy.
    std::unique_ptr<D3D9Texture> system;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, D3D9Format::A8R8G8B8, D3D9Pool::SystemMem, &system), D3D9_OK);
    ASSERT_EQ(system->lockRect(0, &locked, nullptr, 0), D3D9_OK);
    system->unlockRect(0);
    device_->setTexture(0, system.get());
    drawRect(0, 0, 2, 2, kWhite);
    readBackBuffer();
    EXPECT_FALSE(system->impl()->data.empty());
}

}  // namespace
}  // namespace vy::d3d9::test
