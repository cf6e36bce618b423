// The untangle strings as the scene's draw shows them: tiles of the template's picture laid along
// the line between two pins, just before the elements at the strings' depth; the tangled look
// while the string is tangled; nothing once the puzzle is over, unless the strings are kept.

#include "engine/minigames/untangle/VySceneUntangle.h"

#include "tests/engine/minigames/SceneGoldenTest.h"

namespace {

using namespace objects_test;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kPlain = 0xFFE0E0E0u;
constexpr uint32_t kTangled = 0xFFE02020u;

class UntangleDraw : public SceneGoldenTest {
protected:
    void SetUp() override {
        SceneGoldenTest::SetUp();
        auto made = std::make_unique<VySceneUntangle>(content, engine());
        scene = made.get();
        {
            VyScene::Identity named = scene->identity();
            named.fullName = ZStringTable::instance().intern("mg_untangle");
            scene->setIdentity(named);
        }
        content.scenes.push_back(std::move(made));
    }

    // An element of the scene at (x, y), w x h, at depth z, showing the picture when one is given.
    ZSceneElement &element(const char *name, VyRenderable *picture, float x, float y, float w, float h, float z) {
        ZSceneElement *e = scene->pools().element().allocate();
        e->init(scene, name);
        e->setRenderable(picture);
        e->transform().setBaseSize(w, h);
        e->cells().setDepth(z);
        e->cells().moveTo(x, y);
        place(*e, x, y, w, h);
        scene->elements().append(e);
        return *e;
    }

    std::vector<uint32_t> drawn() { return SceneGoldenTest::drawn(*scene); }

    VySceneUntangle *scene = nullptr;
};

// A frame with the string's band: tiles 8 wide centred on the pulled-in line from x 9 to 55 every
// 7 pixels, 4 high about y 32.
std::vector<uint32_t> bandFrame(uint32_t colour) {
    std::vector<uint32_t> frame = solidFrame(kBlack);
    for (int y = 30; y < 34; y++)
        for (int x = 5; x < 55; x++) frame[size_t(y) * kFrame + x] = colour;
    return frame;
}

TEST_F(UntangleDraw, StringsAreTiledBetweenTheirPinsInTheSceneDraw) {
    VySceneImage *plain = sceneImage("data/golden/untangle_string.png", blocks(8, 4, 1, 1, {kPlain}));
    VySceneImage *tangled = sceneImage("data/golden/untangle_string_tangled.png", blocks(8, 4, 1, 1, {kTangled}));
    // The templates sit outside the frame; being pictures at the strings' depth, each has the
    // strings drawn before it.
    element("untangle_string", plain, -100, -100, 8, 4, 3);
    element("untangle_string_tangled", tangled, -100, -100, 8, 4, 3);
    ZSceneElement &a = element("untangle_pin_a", nullptr, 8, 32, 4, 4, 5);
    ZSceneElement &b = element("untangle_pin_b", nullptr, 56, 32, 4, 4, 5);
    scene->start();
    ASSERT_TRUE(scene->armed);
    ASSERT_TRUE(scene->newUntangleString(&a, &b));

    // Turned edges of the tiles (a degree off the horizontal) may take a pixel either way.
    EXPECT_TRUE(framesNear(drawn(), bandFrame(kPlain), 6, 12));
    scene->strings()[0]->tangled = true;
    EXPECT_TRUE(framesNear(drawn(), bandFrame(kTangled), 6, 12));

    // The puzzle is over: the strings go, unless they are kept.
    scene->armed = false;
    EXPECT_TRUE(framesNear(drawn(), solidFrame(kBlack)));
    scene->keepStrings = true;
    EXPECT_TRUE(framesNear(drawn(), bandFrame(kTangled), 6, 12));
}

}  // namespace
