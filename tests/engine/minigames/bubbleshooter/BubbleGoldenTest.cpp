// A golden frame of the bubble shooter: bubbles of two kinds in the hexagonal field (an even and
// a shifted row) and a shot in flight, drawn in place of the render element's picture.

#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "tests/engine/minigames/ShooterTestSupport.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

using namespace objects_test;

// The game folder comes first: the framework fixes its data path when the window is made.
class BubbleGolden : public GoldenTest {
protected:
    void SetUp() override {
        gameFolder();
        GoldenTest::SetUp();
    }
};

TEST_F(BubbleGolden, BubbleFieldAndShot) {
    ZStringTable::instance().registerPredefinedIdentifiers();
    ShooterContent content;
    content.root = &content.addScene("data", "game");
    auto made = std::make_unique<VySceneBubbleShooter>(content, engine());
    VySceneBubbleShooter &scene = *made;
    content.scenes.push_back(std::move(made));

    const Picture green = blocks(16, 16, 1, 2, {0xFF20E020u, 0xFF108010u});
    const Picture violet = blocks(16, 16, 1, 1, {0xFFC040E0u});
    VySceneImage *greenImage = sceneImage("data/golden/bubble_green.png", green);
    VySceneImage *violetImage = sceneImage("data/golden/bubble_violet.png", violet);
    ZSceneElement &table = addElement(scene, "table", 32, 32, 64, 64);
    scene.variable("#_table")->setObject(&table, ZValueType::Element);
    ZSceneElement &kind0 = addElement(scene, "bubble_00", -50, -50, 16, 16);
    ZSceneElement &kind1 = addElement(scene, "bubble_01", -50, -50, 16, 16);
    kind0.setRenderable(greenImage);
    kind1.setRenderable(violetImage);
    setElementArray(scene, "$bubble", {&kind0, &kind1});
    for (const char *name : {"gun", "place_00", "place_01", "render"})
        addElement(scene, name, 32, 56, 16, 16).setRenderable(greenImage);
    // The preset of a layout too small for the grid leaves the field empty for the test to fill.
    scene.variable("#_combination")->setNumber(150);
    scene.variable("#e_start_with_random_rows")->setNumber(1);
    scene.reset();
    for (int i = 0; i < 4; i++) scene.update();
    ASSERT_TRUE(scene.ready);
    scene.clean();
    ASSERT_TRUE(scene.grid.build(0, 0, 64, 64, 16));
    scene.putBubble(*scene.grid.at(0, 0), 0);
    scene.putBubble(*scene.grid.at(0, 1), 1);
    scene.putBubble(*scene.grid.at(1, 0), 0);
    scene.bullet = std::make_unique<VyBubble>(scene, &kind1, 1);
    scene.bullet->moveTo(40, 48);

    ZSceneElement *render = scene.findElement("render");
    VySceneDrawState drawState;
    render->extension()->draw(*render, 1.0f, drawState);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], corners[8];
    rectCorners(0, 0, 16, 16, source);
    for (const auto &bubble : scene.field) {
        bubble->figure->corners(corners);
        rasterQuad(expected, bubble->kind == 0 ? green : violet, source, corners);
    }
    scene.bullet->figure->corners(corners);
    rasterQuad(expected, violet, source, corners);
    EXPECT_TRUE(framesNear(readFrame(), expected, 6, 16));
}

}  // namespace
