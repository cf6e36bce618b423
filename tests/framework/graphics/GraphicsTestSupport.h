// One hidden game window for the whole test program, and helpers to make pictures and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/KGraphicD3D9.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

namespace graphics_test {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;

inline KWindowD3D9 *window() { return testWindow(kWidth, kHeight); }

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window(), nullptr) << "no OpenGL window";
        clear(0xFF000000u);
    }

    // Clears the back buffer (the whole game view) to an opaque colour.
    static void clear(uint32_t argb) {
        window()->setClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                                1.0f);
        window()->setWorldView(0, 0, 0, 1, true);
    }

    static std::vector<uint32_t> readPixels() { return readBackBuffer(kWidth, kHeight); }
    static uint32_t at(const std::vector<uint32_t> &pixels, int x, int y) {
        return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu;
    }

    // A picture filled with one 0xAARRGGBB colour.
    static std::unique_ptr<KGraphicD3D9> solid(int w, int h, uint32_t argb, bool alpha = true) {
        std::vector<uint32_t> pixels(size_t(w) * h, argb);
        auto picture = std::make_unique<KGraphicD3D9>();
        EXPECT_TRUE(picture->loadFromPixels(pixels.data(), w, h, true, alpha));
        return picture;
    }
    static std::unique_ptr<KGraphicD3D9> fromPixels(const std::vector<uint32_t> &pixels, int w, int h,
                                                    bool alpha = true) {
        auto picture = std::make_unique<KGraphicD3D9>();
        EXPECT_TRUE(picture->loadFromPixels(pixels.data(), w, h, true, alpha));
        return picture;
    }
};

// Makes the test window's device take any texture size, or ask for powers of two, for a scope.
class TextureSizeRule {
public:
    explicit TextureSizeRule(bool anySize) : m_was(window()->takesAnyTextureSize()) {
        window()->setTakesAnyTextureSize(anySize);
    }
    ~TextureSizeRule() { window()->setTakesAnyTextureSize(m_was); }
    TextureSizeRule(const TextureSizeRule &) = delete;
    TextureSizeRule &operator=(const TextureSizeRule &) = delete;

private:
    bool m_was;
};

// A side of the picture's device texture (0 without one).
inline uint32_t deviceSide(const KGraphicD3D9 &picture, bool height) {
    vy::d3d9::D3D9SurfaceDesc desc{};
    if (!picture.getTexture() || picture.getTexture()->getLevelDesc(0, &desc) != vy::d3d9::D3D9_OK) return 0;
    return height ? desc.height : desc.width;
}

// Encodes pixels as a file image (KImage file format id).
inline std::vector<uint8_t> encode(const std::vector<uint32_t> &pixels, int w, int h, bool alpha, int fileFormat) {
    if (alpha) return encodePicture(pixels.data(), w, h, true, fileFormat);
    // Without alpha the encoders read red from the low byte.
    std::vector<uint32_t> swapped(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        swapped[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    }
    return encodePicture(swapped.data(), w, h, false, fileFormat);
}

inline bool writeFile(const std::string &path, const void *data, size_t size) {
    return ::writeFile(path, std::string_view(static_cast<const char *>(data), size));
}

inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 3) {
    return rgbNear(actual, expected, tolerance);
}

}  // namespace graphics_test
