// Golden frames of what elements draw: each case draws into the 64 x 64 back buffer and compares
// the whole frame with the frame the reference rasteriser makes from the same recipe (picture
// pixels, source corners, destination corners, colour).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VySceneImage.h"

namespace {

using namespace objects_test;

using GoldenDraw = GoldenTest;

// Two elements share one sheet but show different cells, so the frame has to follow the time given
// to each draw and not some state kept in the image. Both land in the same back buffer and are
// checked by one comparison, which also catches pixels drawn outside either quad.
TEST_F(GoldenDraw, SpriteSheetFrames) {
    const Picture sheet = ramp(32, 16);
    VySceneImage *image = sceneImage("data/golden/sheet.png", sheet);
    image->columns = 4;
    image->rows = 2;
    image->fps = 8;  // a 100-tick cycle of 8 frames

    // The sheet's 4 x 2 cells are 8 x 8 pixels each, so the first element shows its cell at its
    // own size and the second stretches it to 24 x 16.
    VyDrawnElement unscaled, scaled;
    scaled.setRenderable(image);
    unscaled.setRenderable(image);
    place(unscaled, 20, 24, 8, 8);
    place(scaled, 44, 40, 24, 16);
    drawElementImage(unscaled, 1.0f, 40, 0, nullptr);  // frame 3: the last cell of the top row
    drawElementImage(scaled, 1.0f, 60, 0, nullptr);    // frame 4: the first cell of the bottom row

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    // Each frame lasts 100 / 8 = 12.5 ticks. Tick 40 is 3.2 frames in, so column 3 of row 0, x
    // from 24 to 32; tick 60 is 4.8 frames in, so frame 4, which wraps to column 0 of row 1, y
    // from 8 to 16.
    rectCorners(24, 0, 32, 8, source);
    unscaled.quad().corners(destination);
    rasterQuad(expected, sheet, source, destination);
    rectCorners(0, 8, 8, 16, source);
    scaled.quad().corners(destination);
    rasterQuad(expected, sheet, source, destination);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

// A flip leaves the destination quad alone and changes which source corner goes with each
// destination corner. The corners are x, y pairs running top left, top right, bottom right, bottom
// left, so a flip in x swaps 0 and 16 in the x values only.
TEST_F(GoldenDraw, Flips) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/flip.png", picture);
    struct Case {
        const char *name;
        float flipX, flipY;
        float source[8];
    } cases[] = {
        {"none", 0, 0, {0, 0, 16, 0, 16, 16, 0, 16}},
        {"x", 1, 0, {16, 0, 0, 0, 0, 16, 16, 16}},
        {"y", 0, 1, {0, 16, 16, 16, 16, 0, 0, 0}},
        {"both: half a turn", 1, 1, {16, 16, 0, 16, 0, 0, 16, 0}},
        {"2 is no flip", 2, 2, {0, 0, 16, 0, 16, 16, 0, 16}},
    };
    for (const Case &c : cases) {
        // The whole frame is compared, so anything left from the previous case would fail this
        // one.
        clearFrame();
        VyDrawnElement element;
        element.setRenderable(image);
        ZValue flipX, flipY;
        flipX.setNumber(c.flipX);
        flipY.setNumber(c.flipY);
        element.setFlips(flipX, flipY);
        place(element, 32, 32, 32, 32);
        drawElementImage(element, 1.0f, 0, 0, nullptr);
        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float destination[8];
        element.quad().corners(destination);
        rasterQuad(expected, picture, c.source, destination);
        EXPECT_TRUE(framesNear(readFrame(), expected)) << c.name;
    }
    // A flip given as text is off.
    clearFrame();
    VyDrawnElement element;
    element.setRenderable(image);
    ZValue text;
    text.setText("1");
    // Only the x flip is given as text; the element's own y flip is handed back unchanged, so the
    // expected corners are the plain unflipped ones.
    element.setFlips(text, element.flipY());
    place(element, 32, 32, 32, 32);
    drawElementImage(element, 1.0f, 0, 0, nullptr);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    rectCorners(0, 0, 16, 16, source);
    element.quad().corners(destination);
    rasterQuad(expected, picture, source, destination);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

// The hover picture is a second quad over the first, with the same corners and tint, and its
// opacity is the element's opacity times the hover amount.
TEST_F(GoldenDraw, HoverVariantDrawsOverThePicture) {
    const Picture picture = ramp(16, 16);
    const Picture hover = blocks(16, 16, 2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    // The variant is found by name, the picture's name with "_h" before the extension, so its file
    // is written before the image is set up.
    ASSERT_TRUE(writePicture("data/golden/door_h.png", hover));
    VySceneImage *image = sceneImage("data/golden/door.png", picture);
    // Stops the test on a null texture, because the next line reads its name.
    ASSERT_NE(image->hoverTexture(), nullptr);
    EXPECT_STREQ(image->hoverTexture()->name(), "data/golden/door_h.png");

    for (float amount : {0.0f, 0.5f, 1.0f}) {
        clearFrame();
        VyDrawnElement element;
        element.setRenderable(image);
        element.setHoverAmount(amount);
        element.setColour(0.5f, 1.0f, 1.0f);
        place(element, 32, 32, 48, 32);
        drawElementImage(element, 0.8f, 0, 0, nullptr);

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float source[8], destination[8];
        rectCorners(0, 0, 16, 16, source);
        element.quad().corners(destination);
        const float colour[4] = {0.5f, 1, 1, 0.8f};
        rasterQuad(expected, picture, source, destination, colour);
        // At amount 0 the picture alone is expected. At 0.5 the second pass has opacity 0.8 * 0.5
        // = 0.4, and at 1 it has 0.8, so the picture underneath still counts and must be
        // rasterised first.
        if (amount > 0) {
            const float hoverColour[4] = {0.5f, 1, 1, 0.8f * amount};
            rasterQuad(expected, hover, source, destination, hoverColour);
        }
        EXPECT_TRUE(framesNear(readFrame(), expected)) << "hover " << amount;
    }
}

// Destination corners are taken from the element's quad after placing it, so the comparison is
// about how the draw fills, samples and colours that quad. The width 0 case has no area, and the
// expected frame stays the plain background.
TEST_F(GoldenDraw, TurnedAndScaledQuads) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/turn.png", picture);
    struct Case {
        const char *name;
        float x, y, w, h, angle, pivotX, pivotY;
        float colour[4];
    } cases[] = {
        {"30 degrees", 32, 32, 40, 20, 30, 0.5f, 0.5f, {1, 1, 1, 1}},
        {"a quarter turn", 32, 32, 48, 24, 90, 0.5f, 0.5f, {1, 1, 1, 1}},
        {"-45 degrees about the top-left corner", 16.3f, 20.1f, 32, 32, -45, 0, 0, {1, 1, 1, 1}},
        {"stretched, tinted and translucent", 32, 32, 56, 12, 0, 0.5f, 0.5f, {1, 0.5f, 0.25f, 0.75f}},
        {"width 0 draws nothing", 32, 32, 0, 30, 10, 0.5f, 0.5f, {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        clearFrame();
        VyDrawnElement element;
        element.setRenderable(image);
        element.setColour(c.colour[0], c.colour[1], c.colour[2]);
        place(element, c.x, c.y, c.w, c.h, c.angle, c.pivotX, c.pivotY);
        // The element's colour holds only red, green and blue; the fourth value goes in as the
        // draw's opacity, while the reference rasteriser takes all four together.
        drawElementImage(element, c.colour[3], 0, 0, nullptr);

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float source[8], destination[8];
        rectCorners(0, 0, 16, 16, source);
        element.quad().corners(destination);
        rasterQuad(expected, picture, source, destination, c.colour);
        EXPECT_TRUE(framesNear(readFrame(), expected, 8, 16)) << c.name;
    }
}

TEST_F(GoldenDraw, AnimatedImageDrawsItsFrame) {
    // The first frame is one flat colour and the second a ramp, so drawing the wrong frame, or the
    // right one without its flip, gives a visibly different result.
    const Picture a = blocks(16, 16, 1, 1, {0xFFFF0000u}), b = ramp(16, 16);
    ASSERT_TRUE(writePicture("data/golden/anim/f_00.png", a));
    ASSERT_TRUE(writePicture("data/golden/anim/f_01.png", b));
    // The "xx" stands for a two-digit number running from 0 to 1, which names the two files
    // written above. One second is 100 ticks, so each frame lasts 50, and tick 150 is 50 ticks
    // into the second pass, where frame 1 begins.
    ASSERT_TRUE(writeFile("data/golden/anim/two.anim", "f_xx.png=0:1\nDuration=1\n"));
    auto owned = std::make_unique<VyAnimatedImage>();
    // The raw pointer stays usable after the move below, since moving a unique_ptr hands over the
    // object without relocating it; the fixture's list then owns the image.
    VyAnimatedImage *image = owned.get();
    ASSERT_TRUE(image->load(*engine(), "data/golden/anim", "two.anim"));
    image->acquire();
    m_images.push_back(std::move(owned));

    VyDrawnElement element;
    element.setRenderable(image);
    element.setFlips(true, false);
    place(element, 32, 32, 32, 32);
    drawElementImage(element, 1.0f, 150, 0, nullptr);  // half-way through the second pass: frame 1

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    // These are the corners of the "x" case in the Flips test: an animated image is expected to
    // follow the same flip rule as a scene image.
    const float flipped[8] = {16, 0, 0, 0, 0, 16, 16, 16};  // mirrored across
    std::copy(flipped, flipped + 8, source);
    element.quad().corners(destination);
    rasterQuad(expected, b, source, destination);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

}  // namespace
