// A hidden window with a device, and helpers to draw and read pixels back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/D3D9.h"

namespace vy::d3d9::test {

inline constexpr uint32_t kWidth = 64;
inline constexpr uint32_t kHeight = 48;
inline constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                          kBlack = 0xFF000000;

// Pre-transformed vertex: screen position, colour, one texture coordinate set.
struct TLVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
inline constexpr uint32_t kTLFVF = D3D9FVF_XYZRHW | D3D9FVF_DIFFUSE | D3D9FVF_TEX1;

// Pre-transformed vertex with a second texture coordinate set (mask stage).
struct TL2Vertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v, u2, v2;
};
inline constexpr uint32_t kTL2FVF = D3D9FVF_XYZRHW | D3D9FVF_DIFFUSE | D3D9FVF_TEX2;

// Untransformed vertex (game units, y up).
struct LVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
inline constexpr uint32_t kLFVF = D3D9FVF_XYZ | D3D9FVF_DIFFUSE | D3D9FVF_TEX1;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pixels of the current render target... of the back buffer, top-down, 0xAARRGGBB.
    std::vector<uint32_t> readBackBuffer();
    std::vector<uint32_t> readTarget(D3D9Surface *target);
    uint32_t pixel(const std::vector<uint32_t> &pixels, uint32_t x, uint32_t y, uint32_t width = kWidth) {
        return pixels[size_t(y) * width + x];
    }
    // A texture filled from 0xAARRGGBB pixels.
    std::unique_ptr<D3D9Texture> makeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t> &pixels,
                                             D3D9Format format = D3D9Format::A8R8G8B8);
    // A quad covering pixels [x1, x2) x [y1, y2) with texture coordinates 0..1.
    void drawRect(float x1, float y1, float x2, float y2, uint32_t color);
    // States for plain drawing: stage 0 modulate, no lighting, no culling, no depth, blending off.
    void plainStates();

    SDL_Window *window_ = nullptr;
    std::unique_ptr<D3D9Device> device_;
};

// Writes 0xAARRGGBB top-down pixels as an 8-bit RGB PNG.
bool savePng(const char *path, const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height);

// Channel distance allowing for rounding.
inline bool near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

}  // namespace vy::d3d9::test
