// Pictures whose sides are not powers of two: every draw that reaches a picture's edge looks the
// same on a device that takes any texture size as on one that pads pictures to powers of two.
#include <functional>

#include "GraphicsTestSupport.h"
#include "framework/graphics/KBatchD3D9.h"

namespace graphics_test {
namespace {

// A 13 x 7 picture of distinct colours, half transparent in its right column, so that filtering
// and sources past its edges show what lies beyond them.
std::vector<uint32_t> patchwork(bool alpha) {
    std::vector<uint32_t> pixels(13 * 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint32_t a = alpha && x == 12 ? 0x80u : 0xFFu;
            pixels[size_t(y) * 13 + x] = a << 24 | uint32_t(40 + x * 16) << 16 | uint32_t(60 + y * 30) << 8 |
                                         uint32_t((x * 7 + y * 11) % 5 * 50);
        }
    return pixels;
}

// The same drawing on a device that pads to powers of two and on one that takes any size gives the
// same frame: linear filtering at the edges, sources reaching past them (the held item is drawn from
// its whole texture size), wrap and mirror modes, turned and zoomed blits, batches and masks.
TEST_F(GraphicsTest, PictureEdgesLookAsTheyDidPadded) {
    using Draw = std::function<void(KGraphicD3D9 & picture, KGraphicD3D9 & opaque)>;
    const struct {
        const char *name;
        Draw draw;
    } cases[] = {
        {"scaled, linear",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) { p.blitStretchedRect(0, 0, 13, 7, 5, 5, 70, 40, 1, 0); }},
        {"whole texture size into the picture's box",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) {
             p.blitStretchedRect(0, 0, p.getTextureWidth(), p.getTextureHeight(), 5, 5, 70, 40, 1, 0);
         }},
        {"source past the edge, 1:1", [](KGraphicD3D9 &p, KGraphicD3D9 &) { p.blitAlphaRectF(0, 0, 20, 10, 9, 11); }},
        {"opaque source past the edge", [](KGraphicD3D9 &, KGraphicD3D9 &o) { o.blitRectF(0, 0, 20, 10, 9, 11); }},
        {"opaque, scaled, linear",
         [](KGraphicD3D9 &, KGraphicD3D9 &o) { o.blitStretchedRect(0, 0, 13, 7, 5, 5, 70, 40, 1, 0); }},
        {"wrap, scaled",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) {
             p.setTextureWrap(1);
             p.blitStretchedRect(0, 0, 13, 7, 5, 5, 70, 40, 1, 0);
         }},
        {"mirror, scaled",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) {
             p.setTextureWrap(2);
             p.blitStretchedRect(0, 0, 13, 7, 5, 5, 70, 40, 1, 0);
         }},
        {"turned and zoomed",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) { p.blitAlphaRectFxF(0, 0, 13, 7, 30, 20, 30, 4, 1); }},
        {"arbitrary quad",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) {
             p.blitArbitraryQuad(0, 0, 16, 0, 16, 8, 0, 8, 10, 5, 80, 12, 70, 50, 4, 40);
         }},
        {"batch",
         [](KGraphicD3D9 &p, KGraphicD3D9 &) {
             KBatchD3D9 batch;
             ASSERT_TRUE(batch.allocate(4));
             batch.beginBatch(&p);
             batch.addBlitZoomAlpha(0, 0, 16, 8, 30, 20, 4, 1);
             batch.endBatch();
         }},
        {"mask past its edge",
         [](KGraphicD3D9 &p, KGraphicD3D9 &o) { o.blitWithMask(0, 0, 13, 7, &p, 0, 0, 16, 8, 5, 5, 70, 40); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> frames[2];
        for (const bool anySize : {false, true}) {
            const TextureSizeRule rule(anySize);
            clear(0xFF406080u);
            auto picture = fromPixels(patchwork(true), 13, 7, true);
            auto opaque = fromPixels(patchwork(false), 13, 7, false);
            picture->setTextureQuality(true);
            opaque->setTextureQuality(true);
            c.draw(*picture, *opaque);
            frames[anySize] = readPixels();
        }
        int drawn = 0, differ = 0;
        for (size_t i = 0; i < frames[0].size(); ++i) {
            drawn += (frames[0][i] & 0xFFFFFFu) != 0x406080u;
            differ += !near(frames[1][i] & 0xFFFFFFu, frames[0][i] & 0xFFFFFFu, 3);
        }
        EXPECT_GT(drawn, 40);
        EXPECT_EQ(differ, 0);
    }
}

// Wrapped and mirrored, a picture repeats at its texture size, not at its own: a 13-pixel-wide
// picture in its 16-wide texture repeats every 16 columns with 3 clear ones (mirrored, every 32,
// the second copy turned round), whatever sizes the device takes and whenever the mode was set.
TEST_F(GraphicsTest, WrapAndMirrorRepeatAtTheTextureSize) {
    const struct {
        const char *name;
        int mode;
        bool anySize, modeBeforeLoad;
    } cases[] = {
        {"wrap, padded device", 1, false, false},    {"wrap, any size", 1, true, false},
        {"wrap set before the load", 1, true, true}, {"mirror, padded device", 2, false, false},
        {"mirror, any size", 2, true, false},
    };
    const std::vector<uint32_t> pixels = patchwork(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TextureSizeRule rule(c.anySize);
        clear(0xFF406080u);
        auto picture = std::make_unique<KGraphicD3D9>();
        if (c.modeBeforeLoad) picture->setTextureWrap(c.mode);
        ASSERT_TRUE(picture->loadFromPixels(pixels.data(), 13, 7, true, true));
        picture->setTextureWrap(c.mode);
        picture->blitAlphaRectF(0, 0, 64, 7, 0, 20);
        const std::vector<uint32_t> frame = readPixels();
        for (int x = 0; x < 64; ++x) {
            int column = c.mode == 1 ? x % 16 : x % 32;
            if (column >= 16) column = 31 - column;
            const uint32_t expected = column < 13 ? pixels[size_t(3) * 13 + size_t(column)] & 0xFFFFFFu : 0x406080u;
            EXPECT_TRUE(near(at(frame, x, 23), expected)) << "column " << x;
        }
    }
}

}  // namespace
}  // namespace graphics_test
