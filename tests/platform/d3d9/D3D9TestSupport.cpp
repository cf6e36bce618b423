/*
 * Gives each test its own hidden window and device, and the drawing and reading helpers the tests
 * share. SetUp creates the window and then the device, and TearDown undoes this in reverse. Pixels
 * travel as tightly packed 32-bit values: makeTexture copies them row by row into a locked
 * texture, drawRect puts them on the target, and readTarget copies the target back through a
 * system-memory surface. The helpers report failures with EXPECT, so a test carries on after one.
 * savePng stands apart and needs no device.
 */
#include "D3D9TestSupport.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace vy::d3d9::test {

void DeviceTest::SetUp() {
    // Video and the OpenGL library stay up for the whole test program: unloading the driver
    // between tests leaves its allocations to the leak checker as unknown-module leaks.
    static const bool videoStarted = [] {
        // The static runs this once per program, so a failed start is remembered and fails each
        // later test as well.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        (void)SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    ASSERT_TRUE(videoStarted) << SDL_GetError();
    // A window with the depth and stencil the device asks for can be its back buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // SDL applies the GL attributes when it creates the window, so they have to be set before this
    // call.
    window_ = SDL_CreateWindow("d3d9 test", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    D3D9PresentParameters params;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    // Direct3D 9 allows locking the back buffer only when this flag was given at creation.
    params.flags = D3D9PRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Presents without waiting for the vertical blank, so tests do not run at the display's pace.
    params.presentationInterval = D3D9PRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(D3D9Adapter::createDevice(window_, D3D9CREATE_HARDWARE_VERTEXPROCESSING, &params, &device_), D3D9_OK);
    plainStates();
}

void DeviceTest::TearDown() {
    // GoogleTest calls TearDown even when SetUp failed, so both members may be null here. The
    // device goes first because it was created on the window.
    device_.reset();
    if (window_) SDL_DestroyWindow(window_);
}

void DeviceTest::plainStates() {
    D3D9Device &d = *device_;
    d.setRenderState(D3D9RenderState::Lighting, 0);
    d.setRenderState(D3D9RenderState::CullMode, uint32_t(D3D9Cull::None));
    d.setRenderState(D3D9RenderState::ZEnable, 0);
    d.setRenderState(D3D9RenderState::AlphaBlendEnable, 0);
    // Stage 0 already modulates colour by default but takes alpha from the texture alone; this
    // makes alpha texture times vertex colour too.
    d.setTextureStageState(0, D3D9TextureStageState::AlphaOp, uint32_t(D3D9TextureOp::Modulate));
    // The default is wrapping, which would let filtered edge pixels mix in the opposite side of
    // the texture.
    d.setSamplerState(0, D3D9SamplerState::AddressU, uint32_t(D3D9TextureAddress::Clamp));
    d.setSamplerState(0, D3D9SamplerState::AddressV, uint32_t(D3D9TextureAddress::Clamp));
}

std::vector<uint32_t> DeviceTest::readTarget(D3D9Surface *target) {
    D3D9SurfaceDesc desc = target->getDesc();
    std::unique_ptr<D3D9Surface> copy;
    // getRenderTargetData needs a system-memory surface of the same size and format as the target.
    EXPECT_EQ(device_->createOffscreenPlainSurface(desc.width, desc.height, desc.format, D3D9Pool::SystemMem, &copy),
              D3D9_OK);
    EXPECT_EQ(device_->getRenderTargetData(target, copy.get()), D3D9_OK);
    D3D9LockedRect locked;
    EXPECT_EQ(copy->lockRect(&locked, nullptr, D3D9LOCK_READONLY), D3D9_OK);
    std::vector<uint32_t> pixels(size_t(desc.width) * desc.height);
    // Rows are copied one at a time because pitch may exceed the width in bytes. The 4 bytes per
    // pixel mean the target must have a 32-bit format.
    for (uint32_t y = 0; y < desc.height; ++y)
        std::memcpy(&pixels[size_t(y) * desc.width], static_cast<uint8_t *>(locked.bits) + size_t(y) * locked.pitch,
                    desc.width * 4);
    copy->unlockRect();
    return pixels;
}

std::vector<uint32_t> DeviceTest::readBackBuffer() {
    D3D9Surface *bb = nullptr;
    EXPECT_EQ(device_->getBackBuffer(0, 0, &bb), D3D9_OK);
    return readTarget(bb);
}

std::unique_ptr<D3D9Texture> DeviceTest::makeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t> &pixels,
                                                     D3D9Format format) {
    std::unique_ptr<D3D9Texture> texture;
    EXPECT_EQ(device_->createTexture(w, h, 1, 0, format, D3D9Pool::Managed, &texture), D3D9_OK);
    // EXPECT does not stop the function, so this check keeps a failed creation from reaching the
    // lock.
    if (!texture) return nullptr;
    D3D9LockedRect locked;
    EXPECT_EQ(texture->lockRect(0, &locked, nullptr, 0), D3D9_OK);
    // Expects at least w * h entries in pixels and a format with 4 bytes per pixel.
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t *>(locked.bits) + size_t(y) * locked.pitch, &pixels[size_t(y) * w], w * 4);
    EXPECT_EQ(texture->unlockRect(0), D3D9_OK);
    return texture;
}

void DeviceTest::drawRect(float x1, float y1, float x2, float y2, uint32_t color) {
    // Pixel centres are on integers: the edges of pixel x are x - 0.5 and x + 0.5.
    TLVertex v[4] = {{x1 - 0.5f, y1 - 0.5f, 0, 1, color, 0, 0},
                     {x2 - 0.5f, y1 - 0.5f, 0, 1, color, 1, 0},
                     {x1 - 0.5f, y2 - 0.5f, 0, 1, color, 0, 1},
                     {x2 - 0.5f, y2 - 0.5f, 0, 1, color, 1, 1}};
    device_->setFVF(kTLFVF);
    EXPECT_EQ(device_->drawPrimitiveUP(D3D9PrimitiveType::TriangleStrip, 2, v, sizeof(TLVertex)), D3D9_OK);
}

bool savePng(const char *path, const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height) {
    FILE *file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this branch frees its structures and closes
    // the file for the failures after it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            // PNG wants the bytes in the order red, green, blue: 0xFF112233 is written as 11 22
            // 33, and alpha is dropped.
            row[x * 3] = uint8_t(p >> 16);
            row[x * 3 + 1] = uint8_t(p >> 8);
            row[x * 3 + 2] = uint8_t(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

}  // namespace vy::d3d9::test
