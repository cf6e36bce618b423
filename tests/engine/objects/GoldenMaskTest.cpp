// Golden frames of masked drawing: soft masks (clipped polygons with the mask picture's alpha),
// masks without a picture (clip only), quads and triangles with given texture coordinates, and the
// stencil crop. The expected frames come from a per-pixel recipe: a pixel shows the picture where
// its centre lies in the drawn quad and in the mask quad, with the mask picture's alpha there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VySceneImage.h"
#include "framework/graphics/KGraphic.h"

namespace {

using namespace objects_test;
using GoldenMask = GoldenTest;

// Polygons sit one pixel to the right of batch quads on this device (see KGraphicD3D9).
constexpr float kPolygonShift = 1.0f;

// (a, b) of a point in the frame of a quad: TL + a (TR - TL) + b (BL - TL).
bool quadCoordinates(const float q[8], float x, float y, float &a, float &b) {
    const float ex = q[2] - q[0], ey = q[3] - q[1], fx = q[6] - q[0], fy = q[7] - q[1];
    const float det = ex * fy - ey * fx;
    if (det == 0) return false;
    const float dx = x - q[0], dy = y - q[1];
    a = (dx * fy - dy * fx) / det;
    b = (ex * dy - ey * dx) / det;
    return true;
}

bool insideQuad(const float q[8], float x, float y, float &a, float &b) {
    return quadCoordinates(q, x, y, a, b) && a >= 0 && a <= 1 && b >= 0 && b <= 1;
}

struct MaskRecipe {
    const Picture *picture;
    float source[4];  // left, top, right, bottom (right < left mirrors)
    float quad[8];    // drawn corners
    const Picture *mask = nullptr;
    float maskRect[4] = {};
    float maskQuad[8] = {};
    bool clip = true;  // pixels outside the mask quad stay clear
    float colour[4] = {1, 1, 1, 1};
    float shiftX = kPolygonShift;
    // Where the drawn and the mask picture really are, when that is less than their quads (atlas
    // sprites draw only their stored part); null: the quads themselves.
    const float *drawnClip = nullptr;
    const float *maskClip = nullptr;
};

void rasterMasked(std::vector<uint32_t> &frame, const MaskRecipe &r) {
    for (int py = 0; py < kFrame; py++) {
        for (int px = 0; px < kFrame; px++) {
            const float x = float(px) + 0.5f - r.shiftX, y = float(py) + 0.5f;
            float a, b, ma = 0, mb = 0;
            float ignored[2];
            if (!insideQuad(r.quad, x, y, a, b)) continue;
            if (r.drawnClip && !insideQuad(r.drawnClip, x, y, ignored[0], ignored[1])) continue;
            if (r.clip && !insideQuad(r.maskQuad, x, y, ma, mb)) continue;
            if (r.clip && r.maskClip && !insideQuad(r.maskClip, x, y, ignored[0], ignored[1])) continue;
            if (!r.clip) quadCoordinates(r.maskQuad, x, y, ma, mb);
            float texel[4];
            sample(*r.picture, r.source[0] + a * (r.source[2] - r.source[0]),
                   r.source[1] + b * (r.source[3] - r.source[1]), texel);
            float alpha = texel[3] * r.colour[3];
            if (r.mask) {
                float m[4];
                sample(*r.mask, r.maskRect[0] + ma * (r.maskRect[2] - r.maskRect[0]),
                       r.maskRect[1] + mb * (r.maskRect[3] - r.maskRect[1]), m);
                alpha *= m[3];
            }
            uint32_t &out = frame[size_t(py) * kFrame + size_t(px)];
            uint32_t result = 0xFF000000u;
            for (int k = 0; k < 3; k++) {
                const int shift = 16 - 8 * k;
                const float old = float((out >> shift) & 0xFF) / 255.0f;
                const float blended = texel[k] * r.colour[k] * alpha + old * (1 - alpha);
                result |= uint32_t(std::lround(std::clamp(blended, 0.0f, 1.0f) * 255.0f)) << shift;
            }
            out = result;
        }
    }
}

// Alpha rising across, opaque white colour.
Picture alphaRamp() {
    Picture p{16, 16, std::vector<uint32_t>(256)};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) p.pixels[size_t(y) * 16 + x] = uint32_t(x * 17) << 24 | 0xFFFFFFu;
    return p;
}

TEST_F(GoldenMask, ElementsThroughTheirMask) {
    const Picture picture = ramp(16, 16), maskPicture = alphaRamp();
    VySceneImage *image = sceneImage("data/golden/masked.png", picture);
    VySceneImage *maskImage = sceneImage("data/golden/mask.png", maskPicture);
    VySceneImage noPicture;
    noPicture.setImage(*engine(), "data/golden/no_such_mask.png");
    noPicture.acquire();

    struct Case {
        const char *name;
        bool maskPicture;
        float maskAngle;
        bool flipX;
        int edgePixels;
    } cases[] = {
        {"soft mask", true, 0, false, 0},
        {"soft mask, flipped picture", true, 0, true, 0},
        {"mask without a picture clips only", false, 0, false, 0},
        {"turned soft mask", true, 30, false, 24},
        {"turned mask without a picture", false, -20, false, 24},
    };
    VyMaskedDrawer drawer(engine());
    for (const Case &c : cases) {
        clearFrame();
        VyDrawnElement mask, element;
        mask.setRenderable(c.maskPicture ? static_cast<VyRenderable *>(maskImage) : &noPicture);
        place(mask, 32.3f, 32.2f, 40, 40, c.maskAngle);
        element.setRenderable(image);
        element.setMaskElement(&mask);
        if (c.flipX) element.setFlips(true, false);
        place(element, 24.1f, 26.1f, 32, 32);
        drawElementImage(element, 1.0f, 0, 0, &drawer);
        EXPECT_EQ(drawer.maskElement(), &mask) << c.name;

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        MaskRecipe recipe{&picture, {0, 0, 16, 16}, {}};
        if (c.flipX) std::swap(recipe.source[0], recipe.source[2]);
        element.quad().corners(recipe.quad);
        mask.quad().corners(recipe.maskQuad);
        if (c.maskPicture) {
            recipe.mask = &maskPicture;
            const float rect[4] = {0, 0, 16, 16};
            std::copy(rect, rect + 4, recipe.maskRect);
        }
        rasterMasked(expected, recipe);
        EXPECT_TRUE(framesNear(readFrame(), expected, 8, c.edgePixels)) << c.name;
    }
    noPicture.release();
}

TEST_F(GoldenMask, QuadsAndTrianglesWithGivenCoordinates) {
    const Picture picture = ramp(16, 16), maskPicture = alphaRamp();
    VySceneImage *image = sceneImage("data/golden/uv.png", picture);
    VySceneImage *maskImage = sceneImage("data/golden/uv_mask.png", maskPicture);
    VyDrawnElement mask;
    mask.setRenderable(maskImage);
    place(mask, 32, 32, 48, 48);
    VyMaskedDrawer drawer(engine());
    drawer.setMask(&mask);
    ASSERT_EQ(drawer.maskPicture(), maskImage->graphic());
    KGraphic *graphic = image->graphic();
    graphic->setBlitColor(1, 1, 1, 1);
    graphic->setBlendFactors(4, 5);

    // A quad with its own texture coordinates.
    const float source[8] = {0, 0, 16, 0, 16, 16, 0, 16};
    const float quad[8] = {12.2f, 14.1f, 44.2f, 14.1f, 44.2f, 38.1f, 12.2f, 38.1f};
    drawer.drawQuadUv(graphic, source, quad);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    MaskRecipe recipe{&picture, {0, 0, 16, 16}, {}};
    std::copy(quad, quad + 8, recipe.quad);
    recipe.mask = &maskPicture;
    const float maskRect[4] = {0, 0, 16, 16};
    std::copy(maskRect, maskRect + 4, recipe.maskRect);
    mask.quad().corners(recipe.maskQuad);
    rasterMasked(expected, recipe);
    EXPECT_TRUE(framesNear(readFrame(), expected, 8)) << "quad";

    // The same rectangle as a triangle list of (x, y, u, v) records.
    clearFrame();
    const float vertices[] = {12.2f, 14.1f, 0,  0, 44.2f, 14.1f, 16, 0,  12.2f, 38.1f, 0, 16,
                              44.2f, 14.1f, 16, 0, 44.2f, 38.1f, 16, 16, 12.2f, 38.1f, 0, 16};
    drawer.drawTriangles(graphic, vertices, 6, 2);
    std::vector<uint32_t> triangles = solidFrame(0xFF000000u);
    recipe.shiftX = 0;  // triangle lists sit where batch quads do
    rasterMasked(triangles, recipe);
    EXPECT_TRUE(framesNear(readFrame(), triangles, 8, 8)) << "triangles";

    // Without a mask picture neither draws anything.
    clearFrame();
    VySceneImage noPicture;
    noPicture.setImage(*engine(), "data/golden/no_such_uv_mask.png");
    mask.setRenderable(&noPicture);
    drawer.setMask(&mask);
    EXPECT_EQ(drawer.maskPicture(), nullptr);
    drawer.drawQuadUv(graphic, source, quad);
    drawer.drawTriangles(graphic, vertices, 6, 2);
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF000000u), 0));
}

TEST_F(GoldenMask, StencilCropLimitsLaterDrawingUntilItEnds) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/cropped.png", picture);
    VyMaskedDrawer drawer(engine());
    VyDrawnElement crop, element, after;
    place(crop, 30.3f, 33.2f, 36, 24, 25);
    after.setRenderable(image);
    element.setRenderable(image);
    place(element, 32, 32, 64, 64);
    place(after, 10, 10, 16, 16);

    drawer.beginElementStencilMask(crop);
    drawElementImage(element, 1.0f, 0, 0, &drawer);
    drawer.endStencilMask();
    drawElementImage(after, 1.0f, 0, 0, &drawer);

    // The whole picture, kept where the crop quad covers a pixel's centre (untextured shapes sit
    // half a pixel up and left of batch quads), then the uncropped element over it.
    std::vector<uint32_t> full = solidFrame(0xFF000000u);
    float source[8], destination[8], cropQuad[8];
    rectCorners(0, 0, 16, 16, source);
    element.quad().corners(destination);
    rasterQuad(full, picture, source, destination);
    crop.quad().corners(cropQuad);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    for (int py = 0; py < kFrame; py++) {
        for (int px = 0; px < kFrame; px++) {
            float a, b;
            if (insideQuad(cropQuad, float(px), float(py), a, b))
                expected[size_t(py) * kFrame + px] = full[size_t(py) * kFrame + px];
        }
    }
    after.quad().corners(destination);
    rasterQuad(expected, picture, source, destination);
    EXPECT_TRUE(framesNear(readFrame(), expected, 8, 24));
}

// The picture with its trimmed margins put back as clear pixels.
Picture withMargins(const Picture &stored, int left, int top, int right, int bottom) {
    Picture full{stored.width + left + right, stored.height + top + bottom, {}};
    full.pixels.assign(size_t(full.width) * size_t(full.height), 0);
    for (int y = 0; y < stored.height; y++)
        for (int x = 0; x < stored.width; x++)
            full.pixels[size_t(y + top) * full.width + size_t(x + left)] = stored.at(x, y);
    return full;
}

// The quad's corners moved in by margins given in picture pixels (an upright quad).
void inset(const float quad[8], float scaleX, float scaleY, float left, float top, float right, float bottom,
           float out[8]) {
    rectCorners(quad[0] + left * scaleX, quad[1] + top * scaleY, quad[4] - right * scaleX, quad[5] - bottom * scaleY,
                out);
}

TEST_F(GoldenMask, AtlasSpritesDrawAndMaskAsIfTheirMarginsWereThere) {
    const Picture picture = ramp(16, 16);
    Picture maskStored{20, 20, std::vector<uint32_t>(400)};
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) maskStored.pixels[size_t(y) * 20 + x] = uint32_t(x * 12 + 15) << 24 | 0xFFFFFFu;
    // One page: the picture's 16 x 16 stored pixels at (8, 8) with margins 2, 3, 4, 1 (a 22 x 20
    // sprite) and the mask's 20 x 20 at (40, 8) with margins 4, 2, 0, 6 (24 x 28), clear around
    // them as the margins would be.
    Picture page{64, 64, std::vector<uint32_t>(64 * 64, 0)};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) page.pixels[size_t(y + 8) * 64 + 8 + x] = picture.at(x, y);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) page.pixels[size_t(y + 8) * 64 + 40 + x] = maskStored.at(x, y);
    ASSERT_TRUE(writePicture("data/atlas/objatlas_01.png", page));
    ASSERT_TRUE(writeFile("data/atlas/objatlas.map",
                          "pages=1\nformat=png\nobjpic=8,8,16,16,1:2,3,4,1\nobjmask=40,8,20,20,1:4,2,0,6\n"));
    ASSERT_TRUE(writeFile("data/atlas/atlas_map.cfg", "objatlas\n"));
    engine()->loadAtlasMaps();

    VySceneImage image, maskImage;
    image.setImage(*engine(), "objpic");
    maskImage.setImage(*engine(), "objmask");
    ASSERT_EQ(image.texture()->kind(), kVyResourceAtlasTexture);
    image.acquire();
    maskImage.acquire();
    ASSERT_NE(image.graphic(), nullptr);
    ASSERT_FLOAT_EQ(image.texture()->width, 22);
    const Picture full = withMargins(picture, 2, 3, 4, 1), maskFull = withMargins(maskStored, 4, 2, 0, 6);

    VyDrawnElement element, mask;
    element.setRenderable(&image);
    // At their own sizes: a whole sprite drawn larger keeps margins of its own size (the atlas
    // texture's rule), which no untrimmed picture would show.
    place(element, 30.2f, 30.1f, 22, 20);
    mask.setRenderable(&maskImage);
    place(mask, 34.3f, 33.2f, 24, 28);

    float drawn[8], drawnClip[8], maskQuad[8], maskClip[8];
    element.quad().corners(drawn);
    inset(drawn, 1, 1, 2, 3, 4, 1, drawnClip);
    mask.quad().corners(maskQuad);
    inset(maskQuad, 1, 1, 4, 2, 0, 6, maskClip);

    // Unmasked: the stored part where the whole sprite would be.
    drawElementImage(element, 1.0f, 0, 0, nullptr);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    MaskRecipe plain{&full, {0, 0, 22, 20}, {}};
    std::copy(drawn, drawn + 8, plain.quad);
    plain.clip = false;
    plain.shiftX = 0;
    plain.drawnClip = drawnClip;
    rasterMasked(expected, plain);
    EXPECT_TRUE(framesNear(readFrame(), expected, 8)) << "unmasked";

    // Masked by the other sprite: both pictures keep their places.
    clearFrame();
    VyMaskedDrawer drawer(engine());
    element.setMaskElement(&mask);
    drawElementImage(element, 1.0f, 0, 0, &drawer);
    std::vector<uint32_t> masked = solidFrame(0xFF000000u);
    MaskRecipe recipe{&full, {0, 0, 22, 20}, {}};
    std::copy(drawn, drawn + 8, recipe.quad);
    recipe.drawnClip = drawnClip;
    recipe.mask = &maskFull;
    const float maskRect[4] = {0, 0, 24, 28};
    std::copy(maskRect, maskRect + 4, recipe.maskRect);
    std::copy(maskQuad, maskQuad + 8, recipe.maskQuad);
    recipe.maskClip = maskClip;
    rasterMasked(masked, recipe);
    EXPECT_TRUE(framesNear(readFrame(), masked, 8)) << "masked";

    image.release();
    maskImage.release();
}

}  // namespace
