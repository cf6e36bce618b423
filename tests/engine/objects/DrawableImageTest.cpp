// Drawable and custom images: canvases built from an element's picture, erasing (hard, soft,
// repeated, out of range, on elements of no size), restoring, and golden frames of an erased
// canvas and of a picture rendered into a custom image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyCustomImage.h"
#include "engine/objects/VyDrawableImage.h"
#include "framework/graphics/KGraphic.h"

namespace {

using namespace objects_test;

// Alpha is the top byte of a pixel, so the shift leaves 0 to 255: 0xFF2040A0 gives 255.
int alphaAt(const VyDrawableImage &image, int x, int y) { return int(image.pixel(x, y) >> 24); }

// Recounts the alpha pixel by pixel, as a check on the running alphaSum that the image keeps. The
// largest canvas here, 200 x 100 at 255, adds up to 5,100,000, well within 32 bits.
uint32_t totalAlpha(const VyDrawableImage &image) {
    uint32_t sum = 0;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) sum += uint32_t(alphaAt(image, x, y));
    return sum;
}

// Fixture whose one element carries the picture a canvas is built from. Each call of canvas()
// gives that element a new picture and size, so a canvas has to be built after the element is set
// up. The element is a member and outlives the canvases a test holds.
class DrawableImage : public GoldenTest {
protected:
    // A canvas of a w x h opaque picture on an element of ew x eh units.
    std::unique_ptr<VyDrawableImage> canvas(const std::string &path, int w, int h, float ew, float eh) {
        // Both colours have alpha 255, so a pixel that was not erased can be compared with exactly
        // 255.
        VySceneImage *source = sceneImage(path, blocks(w, h, 2, 1, {0xFF2040A0u, 0xFFC08020u}));
        element.setRenderable(source);
        // The element is centred on 32, 32, yet erase() takes its point from the element's
        // top-left corner; the placement does not enter the coordinates used below.
        place(element, 32, 32, ew, eh);
        auto image = std::make_unique<VyDrawableImage>();
        image->buildFromElement(&element);
        return image;
    }

    VyDrawnElement element;
};

TEST_F(DrawableImage, BuildCopiesThePicture) {
    auto image = canvas("data/draw/build.png", 20, 10, 40, 20);
    ASSERT_TRUE(image->hasPixels());
    EXPECT_EQ(image->width, 20);
    EXPECT_EQ(image->height, 10);
    EXPECT_EQ(image->sourceKind, 1);
    EXPECT_STREQ(image->name, "data/draw/build.png");
    // 200 pixels of alpha 255 make 51000. Each colour fills half the picture, so red is (32 + 192)
    // * 100 = 22400.
    EXPECT_EQ(image->alphaSum, 255u * 200u);
    EXPECT_EQ(image->redSum, (0x20u + 0xC0u) * 100u);
    EXPECT_EQ(image->pixel(0, 0), 0xFF2040A0u);
    EXPECT_NE(image->graphic(), nullptr);

    // Without a picture there is nothing to copy: no pixels, no drawing, no erasing.
    VyDrawnElement bare;
    VyDrawableImage empty;
    empty.buildFromElement(&bare);
    empty.erase(1, 1, 5, 255, 1);
    empty.restore();
    EXPECT_FALSE(empty.hasPixels());
    EXPECT_EQ(empty.alphaSum, 0u);
}

TEST_F(DrawableImage, EraseCases) {
    // 200 x 100 pixels on an element of 400 x 200 units: half a pixel per unit.
    struct Case {
        const char *name;
        // The point and radius are in element units, the amount in alpha steps. Hardness 1 takes
        // the full amount up to the edge, 0 fades it out towards the radius.
        float x, y, radius, amount, hardness;
        std::vector<std::pair<int, int>> cleared;  // pixels left with alpha 0
        std::vector<std::pair<int, int>> kept;     // pixels left whole
    } cases[] = {
        {"radius 10 covers 5 pixels",
         100,
         50,
         10,
         255,
         1,
         {{50, 25}, {54, 25}, {46, 25}, {50, 21}, {50, 29}},
         {{56, 25}, {44, 25}, {50, 19}, {50, 31}, {55, 30}}},
        {"an amount above 255 takes 255", 100, 50, 10, 900, 1, {{50, 25}, {53, 27}}, {{60, 25}}},
        {"a hardness above 1 counts as 1", 100, 50, 10, 255, 7, {{50, 25}, {54, 25}}, {{56, 25}}},
        {"the corner", 0, 0, 4, 255, 1, {{0, 0}, {1, 1}}, {{3, 0}, {0, 3}}},
        {"outside the canvas", -100, -100, 10, 255, 1, {}, {{0, 0}, {199, 99}}},
        {"a negative radius", 100, 50, -3, 255, 1, {}, {{50, 25}}},
        {"a huge radius clears all", 0, 0, 1e9f, 255, 1, {{0, 0}, {199, 99}, {100, 50}}, {}},
    };
    for (const Case &c : cases) {
        // A new canvas for each case, or the holes of earlier cases would show up among the kept
        // pixels.
        auto image = canvas("data/draw/erase.png", 200, 100, 400, 200);
        const uint32_t before = image->alphaSum;
        image->erase(c.x, c.y, c.radius, c.amount, c.hardness);
        for (auto [x, y] : c.cleared) EXPECT_EQ(alphaAt(*image, x, y), 0) << c.name << " at " << x << "," << y;
        for (auto [x, y] : c.kept) EXPECT_EQ(alphaAt(*image, x, y), 255) << c.name << " at " << x << "," << y;
        EXPECT_EQ(image->alphaSum, totalAlpha(*image)) << c.name;
        // The flag follows real change, not the call: the cases that miss the canvas or have a
        // negative radius must leave it false.
        EXPECT_EQ(image->dirty, image->alphaSum != before) << c.name;
    }
}

// One pixel per unit here. With hardness 0 the amount falls in a line with distance: 5 of 10 units
// out, 200 * (1 - 5 / 10) = 100 is taken and 155 stays.
TEST_F(DrawableImage, SoftEraseFallsToTheRadius) {
    auto image = canvas("data/draw/soft.png", 100, 100, 100, 100);
    image->erase(50, 50, 10, 200, 0);
    EXPECT_LE(alphaAt(*image, 50, 50), 255 - 190) << "near the centre nearly the full amount";
    EXPECT_NEAR(alphaAt(*image, 55, 50), 255 - 100, 2) << "half way: half the amount";
    EXPECT_EQ(alphaAt(*image, 60, 50), 255) << "at the radius nothing";
    EXPECT_LT(alphaAt(*image, 52, 50), alphaAt(*image, 57, 50));
}

TEST_F(DrawableImage, RepeatedEraseAndRestore) {
    auto image = canvas("data/draw/repeat.png", 40, 40, 40, 40);
    const uint32_t whole = image->alphaSum;
    for (int i = 0; i < 3; i++) {
        // The alpha goes 255, 155, 55, 0, so the third pass can take only 55 per pixel. Comparing
        // the two drops catches a sum that is lowered by the full 100.
        const uint32_t before = image->alphaSum, total = totalAlpha(*image);
        image->erase(20, 20, 6, 100, 1);
        EXPECT_EQ(before - image->alphaSum, total - totalAlpha(*image)) << "drops by exactly what was taken";
    }
    EXPECT_EQ(alphaAt(*image, 20, 20), 0) << "three times 100 stops at 0";
    // Restoring must bring back the sum and the flag along with the pixels, so the canvas counts
    // as unchanged again.
    image->restore();
    EXPECT_EQ(image->alphaSum, whole);
    EXPECT_EQ(alphaAt(*image, 20, 20), 255);
    EXPECT_FALSE(image->dirty);
}

TEST_F(DrawableImage, ElementOfNoSizeErasesNothing) {
    // Pixels per unit is picture size over element size, which has no usable value when a side is
    // zero or negative.
    for (auto [w, h] : {std::pair{0.0f, 10.0f}, {10.0f, 0.0f}, {-5.0f, 10.0f}}) {
        auto image = canvas("data/draw/nosize.png", 10, 10, w, h);
        const uint32_t before = image->alphaSum;
        image->erase(1, 1, 5, 255, 1);
        EXPECT_EQ(image->alphaSum, before) << w << " x " << h;
    }
}

TEST_F(DrawableImage, ReleaseLosesTheErasing) {
    auto image = canvas("data/draw/release.png", 10, 10, 10, 10);
    image->erase(5, 5, 3, 255, 1);
    // Kept from before the release, so that the sum after acquire() can be shown to be larger: the
    // picture is loaded afresh, without the hole.
    const uint32_t erased = image->alphaSum;
    image->release();
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(image->graphic(), nullptr);
    image->acquire();
    EXPECT_TRUE(image->hasPixels());
    EXPECT_GT(image->alphaSum, erased);
    ZArray<const char *, 0> names;
    image->collectResourceNames(names);
    ASSERT_EQ(names.count(), 1);
    EXPECT_STREQ(names[0], "data/draw/release.png");
}

TEST_F(DrawableImage, GoldenErasedCanvas) {
    const Picture picture = ramp(16, 16);
    VySceneImage *source = sceneImage("data/draw/golden.png", picture);
    element.setRenderable(source);
    place(element, 32, 32, 32, 32);
    VyDrawableImage image;
    image.buildFromElement(&element);
    ASSERT_TRUE(image.hasPixels());
    // Two units per pixel: this hole is centred on pixel 4, 4 with a radius of 2.5, and the dent
    // below on pixel 12, 10 with a radius of 3.
    image.erase(8, 8, 5, 255, 1);    // a hole at the top-left quarter's centre
    image.erase(24, 20, 6, 128, 0);  // a soft dent lower right
    image.draw(&element, 1.0f, nullptr, nullptr);

    // The expected frame is made from the canvas's own pixels after erasing, so the comparison
    // tests the drawing and not how much was erased.
    Picture erased{16, 16, std::vector<uint32_t>(256)};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) erased.pixels[size_t(y) * 16 + size_t(x)] = image.pixel(x, y);
    // Without this check, an erase that did nothing would still give matching frames.
    EXPECT_LT(erased.at(4, 4) >> 24, 255u);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float s[8], d[8];
    rectCorners(0, 0, 16, 16, s);
    rectCorners(16, 16, 48, 48, d);
    rasterQuad(expected, erased, s, d);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

TEST_F(DrawableImage, GoldenRenderToTexture) {
    // A picture drawn into a custom image, which another element then shows.
    const Picture picture = ramp(16, 16);
    VySceneImage *source = sceneImage("data/draw/rendered.png", picture);
    VyDrawnElement drawn;
    drawn.setRenderable(source);
    place(drawn, 20, 24, 24, 16);

    VyCustomImage target;
    target.setEngine(engine());
    target.acquire();
    KGraphic *graphic = target.graphic();
    ASSERT_NE(graphic, nullptr);
    ASSERT_TRUE(graphic->makeRenderTarget(kFrame, kFrame, true, true, false));
    // Asked for before the drawing starts, as the expected frame is black wherever the picture
    // does not reach.
    graphic->requestClear();
    graphic->beginRenderToTarget();
    drawElementImage(drawn, 1.0f, 0, 0, nullptr);
    engine()->unbindTexture();
    graphic->endRenderToTarget();
    target.width = target.height = float(kFrame);

    // Wipes the screen between the two draws, so what is read back can only have come through the
    // custom image.
    clearFrame();
    VyDrawnElement shown;
    shown.setRenderable(&target);
    // Covers the frame from 0 to 64, one target pixel to one frame pixel.
    place(shown, 32, 32, 64, 64);
    drawElementImage(shown, 1.0f, 0, 0, nullptr);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float s[8], d[8];
    rectCorners(0, 0, 16, 16, s);
    // Because of that one-to-one size, the corners of the first element serve for the final frame
    // too: x 8 to 32, y 16 to 32. A target shown upside down would land at y 32 to 48 and fail.
    drawn.quad().corners(d);
    rasterQuad(expected, picture, s, d);
    EXPECT_TRUE(framesNear(readFrame(), expected, 8, 40));

    float rect[4] = {};
    target.frameRect(0, rect);
    EXPECT_EQ(rect[2], 64.0f);
    target.release();
    EXPECT_EQ(target.graphic(), nullptr);
}

}  // namespace
