// The demo game's moving pictures, drawn through the scene objects: the workshop lantern's sprite
// sheet and the gear's .anim, taken from the staged game data that the build makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ObjectsTestSupport.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VySceneImage.h"

namespace {

using namespace objects_test;
using DemoArt = GoldenTest;

const std::filesystem::path kWorkshop =
    std::filesystem::path(VY_DEMO_STAGE_DIR) / "data" / "adventure" / "data" / "scenes" / "workshop";

// A staged picture, decoded for the reference, and copied into the test's game folder.
Picture stagedPicture(const char *name) {
    const std::string bytes = readFile((kWorkshop / name).string());
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(writeFile(std::string("data/scenes/workshop/") + name, bytes));
    KImage image;
    Picture picture;
    if (!image.decode(KImage::kFilePng, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())) return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.assign(image.pixels, image.pixels + size_t(image.width) * size_t(image.height));
    image.freePixels();
    return picture;
}

TEST_F(DemoArt, LanternSpriteSheetFlickers) {
    const Picture sheet = stagedPicture("lantern.png");
    ASSERT_EQ(sheet.width, 384);
    ASSERT_EQ(sheet.height, 160);
    // The workshop scene's settings: 4 columns, 1 row, 8 frames a second (a 50-tick cycle).
    VySceneImage *image = sceneImage("data/scenes/workshop/lantern.png", sheet);
    image->columns = 4;
    image->rows = 1;
    image->fps = 8;
    for (auto [time, frame] : {std::pair{0, 0}, {12, 0}, {13, 1}, {25, 2}, {38, 3}, {50, 0}}) {
        float rect[4];
        image->frameRect(time, rect);
        EXPECT_FLOAT_EQ(rect[0], 96.0f * float(frame)) << time;
        EXPECT_FLOAT_EQ(rect[2], 96.0f * float(frame + 1)) << time;
        EXPECT_FLOAT_EQ(rect[3], 160) << time;
    }

    VyDrawnElement lantern;
    lantern.setRenderable(image);
    place(lantern, 32, 32, 36, 60);
    drawElementImage(lantern, 1.0f, 30, 0, nullptr);  // frame 2
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    rectCorners(192, 0, 288, 160, source);
    lantern.quad().corners(destination);
    rasterQuad(expected, sheet, source, destination);
    const std::vector<uint32_t> actual = readFrame();
    EXPECT_TRUE(framesNear(actual, expected, 8));
    int lit = 0;
    for (uint32_t p : actual) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 200) << "the lantern shows";
}

TEST_F(DemoArt, GearAnimationTurnsAndJams) {
    Picture frames[4];
    for (int k = 0; k < 4; k++) frames[k] = stagedPicture(("gear_0" + std::to_string(k) + ".png").c_str());
    ASSERT_TRUE(writeFile("data/scenes/workshop/gear_turn.anim", readFile((kWorkshop / "gear_turn.anim").string())));
    auto owned = std::make_unique<VyAnimatedImage>();
    VyAnimatedImage *gear = owned.get();
    ASSERT_TRUE(gear->load(*engine(), "data/scenes/workshop", "gear_turn.anim"));
    gear->acquire();
    m_images.push_back(std::move(owned));
    ASSERT_EQ(gear->animations.count(), 2);
    EXPECT_EQ(gear->animations[0]->frames.count(), 4);
    EXPECT_EQ(gear->animations[1]->frames.count(), 6);

    VyDrawnElement element;
    element.setRenderable(gear);
    place(element, 32, 32, 64, 64);
    // The turning loop: 40 ticks for four frames.
    for (auto [time, frame] : {std::pair{0, 0}, {10, 1}, {35, 3}, {45, 0}}) {
        clearFrame();
        drawElementImage(element, 1.0f, time, 0, nullptr);
        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float source[8], destination[8];
        rectCorners(0, 0, 64, 64, source);
        element.quad().corners(destination);
        rasterQuad(expected, frames[frame], source, destination);
        EXPECT_TRUE(framesNear(readFrame(), expected, 8)) << "turning at " << time;
    }
    // The jam plays once on the clock of the element that selects it (which starts its counter
    // again) and stays on its last frame (gear_02). Its six frames share 0.6 s, a little over 60
    // ticks, so the second one starts at tick 11.
    ASSERT_TRUE(gear->setAnimation("jam"));
    for (auto [time, frame] : {std::pair{0, 0}, {10, 0}, {11, 1}, {25, 2}, {55, 2}, {100, 2}, {130, 2}}) {
        float rect[4];
        gear->frameRect(time, rect);
        EXPECT_EQ(gear->texture()->name(), std::string("data/scenes/workshop/gear_0") + std::to_string(frame) + ".png")
            << "jam at " << time;
    }
    EXPECT_TRUE(gear->current->finished);
}

}  // namespace
