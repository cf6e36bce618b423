#pragma once
// One hidden game window for the whole test program, on the OpenGL renderer, with the graphics
// layer plugged in: made at the first call (with that call's size) and kept to the end, so
// pictures always have a device. Null when no OpenGL device could be had.

#include "framework/graphics/KGraphicD3D9.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

inline KWindowD3D9 *testWindow(int width, int height) {
    static KWindowD3D9 *shared = [&] {
        KSystem::initialize();
        KSystem::rendererType = 3;
        KGraphicD3D9::installDeviceHooks();
        auto *window = new KWindowD3D9();
        if (!window->createGameWindow(width, height, 32, true, "test")) {
            delete window;
            return static_cast<KWindowD3D9 *>(nullptr);
        }
        return window;
    }();
    return shared;
}

// The back buffer's top-left width x height pixels, 0xAARRGGBB, top row first.
inline std::vector<uint32_t> readBackBuffer(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    KGraphicD3D9 reader;
    EXPECT_TRUE(reader.readBackBufferPixels(0, 0, width, height, pixels.data()));
    return pixels;
}

// Channel-wise comparison of 0xRRGGBB values with a tolerance.
inline ::testing::AssertionResult rgbNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) {
            char text[64];
            snprintf(text, sizeof text, "0x%06X, expected 0x%06X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}
