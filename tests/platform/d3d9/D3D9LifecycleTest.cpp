// Device loss and reset, out-of-memory texture creation, textures made on another thread.
#include <array>
#include <cstring>
#include <thread>

#include "D3D9TestSupport.h"

namespace vy::d3d9::test {
namespace {

// Puts the fixture's device through loss, failed resets, refused texture creation and use from a
// second thread, then checks the result codes and the pixels drawn afterwards. The device's test
// hooks inject a counted number of failures, so the order and number of calls after each hook are
// part of the test. Threads are joined before the device thread touches what they made, which is
// why no locks appear. The matrix test at the end needs no device and only checks arithmetic.
TEST_F(DeviceTest, ForcedLossReportsLostThenNotResetUntilReset) {
    D3D9Device &d = *device_;
    EXPECT_EQ(d.testCooperativeLevel(), D3D9_OK);
    d.testForceDeviceLost(2);
    // The count of 2 is used up by testCooperativeLevel alone. This call takes the first lost
    // answer, present and reset fail without consuming one, and the next poll takes the second. An
    // extra poll in between would shift the results below.
    EXPECT_EQ(d.testCooperativeLevel(), D3D9ERR_DEVICELOST);
    EXPECT_EQ(d.present(), D3D9ERR_DEVICELOST);
    D3D9PresentParameters params = d.presentParameters();
    EXPECT_EQ(d.reset(&params), D3D9ERR_DEVICELOST);  // cannot be reset while it reports lost
    EXPECT_EQ(d.testCooperativeLevel(), D3D9ERR_DEVICELOST);
    EXPECT_EQ(d.testCooperativeLevel(), D3D9ERR_DEVICENOTRESET);
    // Polling again does not advance the state: only a successful reset leads out of it.
    EXPECT_EQ(d.testCooperativeLevel(), D3D9ERR_DEVICENOTRESET);

    // Default-pool resources must be released before a reset.
    std::unique_ptr<D3D9Texture> target;
    std::unique_ptr<D3D9VertexBuffer> buffer;
    std::unique_ptr<D3D9Texture> managed;
    // Resources can still be created while the device waits for its reset. Two default-pool
    // resources are made so that each is shown to block the reset: after the target is gone, the
    // vertex buffer alone still does. The managed texture stays alive throughout and must not
    // block it.
    ASSERT_EQ(d.createTexture(64, 64, 1, D3D9USAGE_RENDERTARGET, D3D9Format::A8R8G8B8, D3D9Pool::Default, &target),
              D3D9_OK);
    ASSERT_EQ(d.createVertexBuffer(256, D3D9USAGE_DYNAMIC, kTLFVF, D3D9Pool::Default, &buffer), D3D9_OK);
    ASSERT_EQ(d.createTexture(16, 16, 1, 0, D3D9Format::A8R8G8B8, D3D9Pool::Managed, &managed), D3D9_OK);
    EXPECT_EQ(d.reset(&params), D3D9ERR_INVALIDCALL);
    target.reset();
    EXPECT_EQ(d.reset(&params), D3D9ERR_INVALIDCALL);
    buffer.reset();

    // A reset that fails leaves the device not reset; the next one succeeds.
    d.testFailResets(1);
    EXPECT_EQ(d.reset(&params), D3D9ERR_DEVICELOST);
    EXPECT_EQ(d.testCooperativeLevel(), D3D9ERR_DEVICENOTRESET);
    // A size different from the fixture's 64x48 makes a back buffer or viewport left over from
    // before the reset show up.
    params.backBufferWidth = 32;
    params.backBufferHeight = 16;
    ASSERT_EQ(d.reset(&params), D3D9_OK);
    EXPECT_EQ(d.testCooperativeLevel(), D3D9_OK);
    EXPECT_EQ(d.present(), D3D9_OK);

    // The new back buffer has the new size, and managed textures survived.
    D3D9Surface *bb = nullptr;
    ASSERT_EQ(d.getBackBuffer(0, 0, &bb), D3D9_OK);
    EXPECT_EQ(bb->getDesc().width, 32u);
    EXPECT_EQ(bb->getDesc().height, 16u);
    D3D9Viewport vp;
    d.getViewport(&vp);
    EXPECT_EQ(vp.width, 32u);
    // A Direct3D 9 reset returns render states to their defaults, lighting and culling included,
    // so the plain states are set again before drawing.
    plainStates();
    d.setTexture(0, managed.get());
    d.clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    drawRect(0, 0, 4, 4, 0xFFFFFFFF);  // the managed texture is still transparent black
    auto pixels = readBackBuffer();
    // Blending is off, so the transparent texel still overwrites the blue clear with black. The
    // width of 32 must be passed because pixel() assumes 64; the corner (31, 15) is then index 15
    // * 32 + 31 = 511, the last of 512.
    EXPECT_EQ(pixel(pixels, 1, 1, 32) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(pixels, 31, 15, 32) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(DeviceTest, TextureCreationCanBeMadeToRunOutOfMemory) {
    D3D9Device &d = *device_;
    std::unique_ptr<D3D9Texture> texture;
    // With true as the last argument the managed texture passes and leaves the single failure for
    // the render target after it. The same request then succeeds, so the failure does not stick.
    d.testFailTextureCreation(1, D3D9ERR_OUTOFVIDEOMEMORY, true);
    EXPECT_EQ(d.createTexture(16, 16, 1, 0, D3D9Format::A8R8G8B8, D3D9Pool::Managed, &texture), D3D9_OK);
    EXPECT_EQ(d.createTexture(16, 16, 1, D3D9USAGE_RENDERTARGET, D3D9Format::A8R8G8B8, D3D9Pool::Default, &texture),
              D3D9ERR_OUTOFVIDEOMEMORY);
    // The pointer held the managed texture from the first call, so a failed creation must clear it
    // and not leave the old object there.
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(d.createTexture(16, 16, 1, D3D9USAGE_RENDERTARGET, D3D9Format::A8R8G8B8, D3D9Pool::Default, &texture),
              D3D9_OK);

    // Without the last argument managed textures fail too: two requests use up the count and the
    // third goes through.
    d.testFailTextureCreation(2, D3D9ERR_OUTOFMEMORY);
    EXPECT_EQ(d.createTexture(16, 16, 1, 0, D3D9Format::DXT5, D3D9Pool::Managed, &texture), D3D9ERR_OUTOFMEMORY);
    EXPECT_EQ(d.createTexture(16, 16, 1, 0, D3D9Format::DXT5, D3D9Pool::Managed, &texture), D3D9ERR_OUTOFMEMORY);
    EXPECT_EQ(d.createTexture(16, 16, 1, 0, D3D9Format::DXT5, D3D9Pool::Managed, &texture), D3D9_OK);

    // Requests the device cannot meet.
    D3D9Caps caps;
    d.getDeviceCaps(&caps);
    EXPECT_GE(caps.maxTextureWidth, 1024u);
    // One texel above the reported limit is refused, as are a zero width and a block-compressed
    // render target.
    EXPECT_EQ(d.createTexture(caps.maxTextureWidth + 1, 4, 1, 0, D3D9Format::A8R8G8B8, D3D9Pool::Managed, &texture),
              D3D9ERR_INVALIDCALL);
    EXPECT_EQ(d.createTexture(0, 4, 1, 0, D3D9Format::A8R8G8B8, D3D9Pool::Managed, &texture), D3D9ERR_INVALIDCALL);
    EXPECT_EQ(d.createTexture(4, 4, 1, D3D9USAGE_RENDERTARGET, D3D9Format::DXT1, D3D9Pool::Default, &texture),
              D3D9ERR_INVALIDCALL);
}

TEST_F(DeviceTest, TexturesMadeOnAnotherThreadUploadAtFirstUse) {
    std::unique_ptr<D3D9Texture> texture;
    std::unique_ptr<D3D9Texture> doomed;
    std::thread loader([&] {
        // An ASSERT inside the lambda leaves only the lambda, so after a failure here the test
        // body still runs on past the join.
        ASSERT_EQ(device_->createTexture(2, 2, 1, 0, D3D9Format::X8R8G8B8, D3D9Pool::Managed, &texture), D3D9_OK);
        D3D9LockedRect locked;
        ASSERT_EQ(texture->lockRect(0, &locked, nullptr, 0), D3D9_OK);
        const uint32_t pixels[2] = {0x00FF00FF, 0x00FF00FF};  // alpha byte ignored for X8R8G8B8
        std::memcpy(locked.bits, pixels, 8);
        // The second row starts at pitch, which may be larger than the 8 bytes of pixels in a row.
        std::memcpy(static_cast<uint8_t *>(locked.bits) + locked.pitch, pixels, 8);
        ASSERT_EQ(texture->unlockRect(0), D3D9_OK);
        ASSERT_EQ(device_->createTexture(2, 2, 1, 0, D3D9Format::A8R8G8B8, D3D9Pool::Managed, &doomed), D3D9_OK);
    });
    loader.join();

    device_->setTexture(0, doomed.get());
    drawRect(0, 0, 2, 2, 0xFFFFFFFF);  // gives the second texture a GL object
    // Unbound first, so that the device is not left with a texture that another thread is about to
    // destroy.
    device_->setTexture(0, nullptr);
    // Destroyed on another thread: its GL object goes away on the device thread later.
    std::thread([&] { doomed.reset(); }).join();

    device_->setTexture(0, texture.get());
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawRect(0, 0, 2, 2, 0xFFFFFFFF);
    auto pixels = readBackBuffer();
    EXPECT_EQ(pixel(pixels, 1, 1), 0xFFFF00FF);
}

TEST_F(DeviceTest, ADiscardingLockNeitherClearsNorReadsBack) {
    std::unique_ptr<D3D9Texture> texture;
    ASSERT_EQ(device_->createTexture(2, 2, 1, 0, D3D9Format::X8R8G8B8, D3D9Pool::Managed, &texture), D3D9_OK);
    // Fills the 2x2 level with one colour and returns false if the lock is refused. Without the
    // discard flag the level must read as black, so a plain fill fits only a texture not yet
    // written.
    auto fill = [&](uint32_t flags, uint32_t colour) {
        D3D9LockedRect locked;
        if (texture->lockRect(0, &locked, nullptr, flags) != D3D9_OK) return false;
        for (int row = 0; row < 2; ++row) {
            auto *line = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + row * locked.pitch);
            EXPECT_TRUE(flags & D3D9LOCK_DISCARD || (line[0] == 0 && line[1] == 0)) << "a new texture is black";
            line[0] = line[1] = colour;
        }
        return texture->unlockRect(0) == D3D9_OK;
    };
    auto drawn = [&] {
        device_->setTexture(0, texture.get());
        device_->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        drawRect(0, 0, 2, 2, 0xFFFFFFFF);
        device_->setTexture(0, nullptr);
        return pixel(readBackBuffer(), 1, 1);
    };
    ASSERT_TRUE(fill(0, 0x00FF0000));
    EXPECT_EQ(drawn(), 0xFFFF0000u);  // uploaded: the managed texture lets its copy go
    // Away from the device thread an ordinary lock would need the pixels read back, which it
    // cannot; a lock that overwrites the whole level needs nothing back.
    bool readBack = true, discarded = false;
    // The flags start at the opposite of what is expected, so the checks cannot pass unless the
    // thread has run both fills.
    std::thread([&] {
        readBack = fill(0, 0x000000FF);
        discarded = fill(D3D9LOCK_DISCARD, 0x0000FF00);
    }).join();
    EXPECT_FALSE(readBack);
    EXPECT_TRUE(discarded);
    // Green proves that the discarding fill was uploaded and that the refused blue one left no
    // trace.
    EXPECT_EQ(drawn(), 0xFF00FF00u);
}

TEST(D3D9Matrices, OrthoProjectionsMapTheViewOntoClipSpace) {
    auto apply = [](const D3D9Matrix &m, float x, float y, float z) {
        float in[4] = {x, y, z, 1.0f}, out[4] = {};
        // Row vector times matrix, the Direct3D convention: translation sits in row 3, and w is
        // divided out at the end.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) out[c] += in[r] * m.m[r][c];
        return std::array<float, 3>{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    };
    // x = 400 * 2 / 800 = 1 and y = -300 * 2 / 600 = -1; z at the far plane gives 1.
    auto centred = apply(d3d9MatrixOrthoLH(800, 600, 0, 1), 400, -300, 1);
    EXPECT_FLOAT_EQ(centred[0], 1.0f);
    EXPECT_FLOAT_EQ(centred[1], -1.0f);
    EXPECT_FLOAT_EQ(centred[2], 1.0f);
    auto offCentre = apply(d3d9MatrixOrthoOffCenterLH(0, 800, 600, 0, 0, 1), 0, 0, 0);
    EXPECT_FLOAT_EQ(offCentre[0], -1.0f);
    EXPECT_FLOAT_EQ(offCentre[1], 1.0f);  // y = top maps to the top of clip space
    EXPECT_FLOAT_EQ(offCentre[2], 0.0f);
    D3D9Matrix t = D3D9Matrix::identity();
    t.m[3][0] = 5;
    // Two translations by 5 add up to 10.
    EXPECT_FLOAT_EQ((t * t).m[3][0], 10.0f);
}

}  // namespace
}  // namespace vy::d3d9::test
