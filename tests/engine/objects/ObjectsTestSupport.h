#pragma once
// Shared by the scene-object tests: one hidden 64 x 64 window, one engine (resource manager and
// batch) kept to the end, picture files made from pixel recipes, a small reference rasteriser that
// computes the expected frame of a draw, and a whole-frame comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VySceneImage.h"
#include "framework/image/KImage.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

namespace objects_test {

inline constexpr int kFrame = 64;

inline KWindowD3D9 *window() { return testWindow(kFrame, kFrame); }

// Made after the window, so that its batch has a device.
inline VyEngine *engine() {
    static VyEngine *shared = [] {
        gameFolder();
        window();
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        auto *e = new VyEngine(nullptr, std::move(modules));
        e->createBatch();
        return e;
    }();
    return shared;
}

// A picture of w x h 0xAARRGGBB words, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A picture of solid blocks: cell (i, j) of a columns x rows grid has colours[j * columns + i].
inline Picture blocks(int w, int h, int columns, int rows, const std::vector<uint32_t> &colours) {
    Picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.pixels[size_t(y) * w + x] = colours[size_t((y * rows / h) * columns + x * columns / w)];
    return p;
}

inline bool writePicture(const std::string &path, const Picture &picture) {
    const std::vector<uint8_t> file =
        encodePicture(picture.pixels.data(), picture.width, picture.height, true, KImage::kFilePng);
    return !file.empty() && writeFile(path, std::string_view(reinterpret_cast<const char *>(file.data()), file.size()));
}

// ---- reference rasteriser ----
//
// The device's conventions: a pixel takes the colour at its centre (x + 0.5, y + 0.5 in game
// units for quads of the batch; polygons sit one pixel further right), textures are sampled
// bilinearly with texel centres at i + 0.5 and clamped at the edges, and colours blend with
// source alpha over the frame.

struct Vertex {
    float x, y;  // game units
    float u, v;  // texels of the picture
    float r = 1, g = 1, b = 1, a = 1;
    float mu = 0, mv = 0;  // texels of the mask picture
};

inline void sample(const Picture &p, float u, float v, float out[4]) {
    const float su = u - 0.5f, sv = v - 0.5f;
    const int x0 = int(std::floor(su)), y0 = int(std::floor(sv));
    const float fx = su - float(x0), fy = sv - float(y0);
    for (int k = 0; k < 4; k++) out[k] = 0;
    for (int j = 0; j < 2; j++) {
        for (int i = 0; i < 2; i++) {
            const int x = std::clamp(x0 + i, 0, p.width - 1), y = std::clamp(y0 + j, 0, p.height - 1);
            const float weight = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const uint32_t c = p.at(x, y);
            out[0] += weight * float((c >> 16) & 0xFF) / 255.0f;
            out[1] += weight * float((c >> 8) & 0xFF) / 255.0f;
            out[2] += weight * float(c & 0xFF) / 255.0f;
            out[3] += weight * float(c >> 24) / 255.0f;
        }
    }
}

// A frame of one opaque colour.
inline std::vector<uint32_t> solidFrame(uint32_t argb) { return std::vector<uint32_t>(size_t(kFrame) * kFrame, argb); }

// Barycentric weights of a pixel's sample point in a triangle; false outside it.
inline bool triangleWeights(const Vertex &a, const Vertex &b, const Vertex &c, float x, float y, float w[3]) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return false;
    w[0] = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
    w[1] = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
    w[2] = 1 - w[0] - w[1];
    return w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
}

// Blends the interpolated sample of one triangle into a pixel.
inline void shadePixel(uint32_t &out, const Picture &picture, const Vertex &a, const Vertex &b, const Vertex &c,
                       const float w[3], const Picture *mask) {
    auto mix = [&](float Vertex::*field) { return w[0] * (a.*field) + w[1] * (b.*field) + w[2] * (c.*field); };
    float texel[4];
    sample(picture, mix(&Vertex::u), mix(&Vertex::v), texel);
    float colour[4] = {texel[0] * mix(&Vertex::r), texel[1] * mix(&Vertex::g), texel[2] * mix(&Vertex::b),
                       texel[3] * mix(&Vertex::a)};
    if (mask) {
        float m[4];
        sample(*mask, mix(&Vertex::mu), mix(&Vertex::mv), m);
        colour[3] *= m[3];
    }
    uint32_t result = 0xFF000000u;
    for (int k = 0; k < 3; k++) {
        const int shift = 16 - 8 * k;
        const float old = float((out >> shift) & 0xFF) / 255.0f;
        const float blended = colour[k] * colour[3] + old * (1 - colour[3]);
        result |= uint32_t(std::lround(std::clamp(blended, 0.0f, 1.0f) * 255.0f)) << shift;
    }
    out = result;
}

// A quad of the batch: corners TL, TR, BR, BL, drawn as the triangles TL-TR-BL and TR-BR-BL. A
// pixel on the shared diagonal is drawn once.
inline void rasterQuad(std::vector<uint32_t> &frame, const Picture &picture, const Vertex q[4]) {
    for (int py = 0; py < kFrame; py++) {
        for (int px = 0; px < kFrame; px++) {
            const float x = float(px) + 0.5f, y = float(py) + 0.5f;
            float w[3];
            uint32_t &out = frame[size_t(py) * kFrame + size_t(px)];
            if (triangleWeights(q[0], q[1], q[3], x, y, w)) shadePixel(out, picture, q[0], q[1], q[3], w, nullptr);
            else if (triangleWeights(q[1], q[2], q[3], x, y, w)) shadePixel(out, picture, q[1], q[2], q[3], w, nullptr);
        }
    }
}

// The same picture region (source corners) over destination corners, one colour.
inline void rasterQuad(std::vector<uint32_t> &frame, const Picture &picture, const float source[8],
                       const float destination[8], const float colour[4] = nullptr) {
    Vertex q[4];
    for (int k = 0; k < 4; k++) {
        q[k] = Vertex{destination[2 * k], destination[2 * k + 1], source[2 * k], source[2 * k + 1]};
        if (colour) {
            q[k].r = colour[0];
            q[k].g = colour[1];
            q[k].b = colour[2];
            q[k].a = colour[3];
        }
    }
    rasterQuad(frame, picture, q);
}

// ---- frames ----

inline void clearFrame(uint32_t argb = 0xFF000000u) {
    window()->setClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                            float(argb & 0xFF) / 255.0f, 1.0f);
    window()->setWorldView(0, 0, 0, 1, true);
}

inline std::vector<uint32_t> readFrame() {
    engine()->unbindTexture();
    return readBackBuffer(kFrame, kFrame);
}

// Whole-frame comparison: every pixel within tolerance per channel, except at most
// `edgePixels` pixels (for turned edges, where the device's sub-pixel snapping decides pixels
// whose centres lie on an edge).
inline ::testing::AssertionResult framesNear(const std::vector<uint32_t> &actual, const std::vector<uint32_t> &expected,
                                             int tolerance = 6, int edgePixels = 0) {
    int bad = 0;
    std::string first;
    for (int y = 0; y < kFrame; y++) {
        for (int x = 0; x < kFrame; x++) {
            const uint32_t a = actual[size_t(y) * kFrame + x] & 0xFFFFFF,
                           e = expected[size_t(y) * kFrame + x] & 0xFFFFFF;
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF)) > tolerance) near = false;
            if (near) continue;
            if (++bad <= 5) {
                char text[80];
                std::snprintf(text, sizeof text, " (%d,%d) 0x%06X expected 0x%06X", x, y, a, e);
                first += text;
            }
        }
    }
    if (bad <= edgePixels) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ:" << first;
}

// ---- golden-frame fixture ----

// Every texel its own colour: red across, green down, blue by the 8 x 8 cell.
inline Picture ramp(int w, int h) {
    Picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.pixels[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 255 / (w - 1)) << 16 |
                                          uint32_t(y * 255 / (h - 1)) << 8 | uint32_t((x / 8 + 4 * (y / 8)) * 30 + 20);
    return p;
}

inline void place(VyDrawnElement &e, float x, float y, float w, float h, float angle = 0, float pivotX = 0.5f,
                  float pivotY = 0.5f) {
    VyQuadTransform quad;
    quad.x.setNumber(x);
    quad.y.setNumber(y);
    quad.width.setNumber(w);
    quad.height.setNumber(h);
    quad.angle.setNumber(angle);
    quad.pivotX.setNumber(pivotX);
    quad.pivotY.setNumber(pivotY);
    e.setQuad(quad);
}

// Source corners TL, TR, BR, BL of a rectangle.
inline void rectCorners(float l, float t, float r, float b, float out[8]) {
    const float corners[8] = {l, t, r, t, r, b, l, b};
    std::copy(corners, corners + 8, out);
}

class GoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window(), nullptr) << "no OpenGL window";
        ASSERT_NE(engine()->batch(), nullptr);
        clearFrame();
    }
    void TearDown() override {
        for (auto &image : m_images) image->release();
        engine()->unbindTexture();
    }

    // A scene image of a picture file made from the recipe, acquired for the test.
    VySceneImage *sceneImage(const std::string &path, const Picture &picture) {
        EXPECT_TRUE(writePicture(path, picture));
        auto image = std::make_unique<VySceneImage>();
        image->setImage(*engine(), path.c_str());
        image->acquire();
        EXPECT_NE(image->graphic(), nullptr) << path;
        m_images.push_back(std::move(image));
        return static_cast<VySceneImage *>(m_images.back().get());
    }

    std::vector<std::unique_ptr<VyRenderable>> m_images;
};

}  // namespace objects_test
