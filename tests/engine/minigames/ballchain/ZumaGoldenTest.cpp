// A golden frame of the ball chain: three balls of two kinds on a straight path, turned with the
// path, and a shot in flight, drawn in place of the render element's picture.

#include "engine/minigames/ballchain/VySceneZuma.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "tests/engine/minigames/ShooterTestSupport.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

using namespace objects_test;

class ZumaGolden : public GoldenTest {
protected:
    // The game folder comes first: the framework fixes its data path when the window is made.
    void SetUp() override {
        gameFolder();
        GoldenTest::SetUp();
        ZStringTable::instance().registerPredefinedIdentifiers();
        content.root = &content.addScene("data", "game");
        auto made = std::make_unique<VySceneZuma>(content, engine());
        scene = made.get();
        content.scenes.push_back(std::move(made));
    }

    // An element showing a picture of the test.
    ZSceneElement &pictured(const char *name, VyRenderable *image, float x, float y, float w, float h) {
        ZSceneElement &e = addElement(*scene, name, x, y, w, h);
        e.setRenderable(image);
        return e;
    }

    ShooterContent content;
    VySceneZuma *scene = nullptr;
};

TEST_F(ZumaGolden, BallsTurnWithThePathAndTheShotFlies) {
    // Left half red, right half green, so that the quarter turn with the path shows.
    const Picture red = blocks(12, 12, 2, 1, {0xFFE02020u, 0xFF20E020u});
    const Picture blue = blocks(12, 12, 1, 1, {0xFF2040F0u});
    VySceneImage *redImage = sceneImage("data/golden/zuma_red.png", red);
    VySceneImage *blueImage = sceneImage("data/golden/zuma_blue.png", blue);
    ZSceneElement &a = addElement(*scene, "p_00", 0, 30);
    ZSceneElement &b = addElement(*scene, "p_01", 64, 30);
    setElementArray(*scene, "#zuma_main_points", {&a, &b});
    ZSceneElement &kind0 = pictured("ball_00", redImage, -50, -50, 12, 12);
    ZSceneElement &kind1 = pictured("ball_01", blueImage, -50, -50, 12, 12);
    setElementArray(*scene, "$ball", {&kind0, &kind1});
    pictured("gun", blueImage, 32, 60, 12, 12);
    pictured("place_00", redImage, 32, 60, 12, 12);
    pictured("place_01", blueImage, 50, 60, 12, 12);
    pictured("render", redImage, 32, 32, 64, 64);
    scene->reset();
    for (int i = 0; i < 3; i++) scene->update();
    ASSERT_TRUE(scene->isSetUp);
    for (const auto &[kind, at] : {std::pair{0, 10}, std::pair{1, 22}, std::pair{0, 34}}) {
        auto ball = std::make_unique<VyZumaBall>(*scene, kind == 0 ? &kind0 : &kind1);
        ball->kindIndex = kind;
        scene->placeBall(*ball, at);
        scene->chain.push_back(std::move(ball));
    }
    scene->bullet = std::make_unique<VyZumaBall>(*scene, &kind1);
    scene->bullet->figure->setX(40);
    scene->bullet->figure->setY(50);

    ZSceneElement *render = scene->findElement("render");
    VySceneDrawState drawState;
    render->extension()->draw(*render, 1.0f, drawState);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], corners[8];
    rectCorners(0, 0, 12, 12, source);
    for (const auto &ball : scene->chain) {
        ball->figure->corners(corners);
        rasterQuad(expected, ball->kindIndex == 0 ? red : blue, source, corners);
    }
    scene->bullet->figure->corners(corners);
    rasterQuad(expected, blue, source, corners);
    EXPECT_TRUE(framesNear(readFrame(), expected, 6, 24));
}

}  // namespace
