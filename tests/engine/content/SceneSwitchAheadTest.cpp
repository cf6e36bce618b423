// The frame before a main-scene switch (the old scene faded out, the next tick switches) loads the
// pictures of the scene switched to, so that the switch's frame only draws it; the use counts
// after the switch are the ones a switch without that step leaves, and pictures the old scene
// holds are left to the switch.

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptModule.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string aheadPicture(uint32_t colour) {
    // Sixty-four pixels make the 8 x 8 picture; the string returned holds raw PNG bytes, not text.
    const std::vector<uint32_t> pixels(64, colour);
    const std::vector<uint8_t> png = encodePicture(pixels.data(), 8, 8, true, KImage::kFilePng);
    return std::string(png.begin(), png.end());
}

// A scene file of two 8 x 8 elements: "floor" shows the scene's own picture, "rug" one that both
// scenes show.
std::string aheadScene(const std::string &floor) {
    std::string text;
    for (const auto &[name, picture] : {std::pair<std::string, std::string>{"floor", floor}, {"rug", "rug.png"}})
        text += "O " + name + ":" + picture + "\nI " + picture +
                "\nW 8\nH 8\nX 1\nK 0 20\nY 1\nK 0 20\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 10\n";
    return text;
}

// Runs an engine over two scenes written to disk, b to start in and c to switch to, and lets the
// tests count the uses of their pictures. Each scene has a floor picture of its own and both share
// one rug, which separates a picture to be loaded ahead from one the old scene still holds.
class SceneSwitchAhead : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        // The pictures need a device to be uploaded to, so without a window the test is skipped
        // before an engine exists.
        if (!testWindow(64, 64)) GTEST_SKIP() << "no OpenGL device";
        // Both scenes in one folder: their "rug.png" is one picture.
        const std::string folder = "data/rooms/data/scenes/r/";
        writeGameFile("data/rooms/scenes.cfg", folder + "b\n" + folder + "c\n");
        for (const char *scene : {"b", "c"}) {
            writeGameFile(folder + scene + ".scene", aheadScene(std::string(scene) + "_floor.png"));
            writeGameFile(folder + scene + "_floor.png", aheadPicture(0xFF2040C0u));
        }
        writeGameFile(folder + "rug.png", aheadPicture(0xFF40C020u));
        engine = TestEngineBuilder()
                     .with<VyResources>()
                     .with<VyScriptModule>()
                     .with<VyContentModule>()
                     .gameCfg("startup=b\n")
                     .contentCfg("main=rooms\n")
                     .start();
        content = dynamic_cast<VyContent *>(engine->packages().current());
        ASSERT_NE(content, nullptr);
        content->updateOnce();
        ASSERT_NE(content->mainScene(), nullptr);
        ASSERT_STREQ(content->mainScene()->identity().localName, "b");
    }
    void TearDown() override {
        // A skipped SetUp leaves no engine, hence the check; otherwise the loader has to come to
        // rest before the engine is destroyed.
        if (engine) engine->packages().waitForLoader();
        engine.reset();
    }

    // Null when the scene, the element or its picture can't be found, so the tests check the
    // result before using it.
    VyTexture *texture(const char *scene, const char *element) {
        VyScene *owner = content->findScene(engine->intern(scene));
        ZSceneElement *shown = owner ? owner->findElement(element) : nullptr;
        return shown && shown->renderable() ? shown->renderable()->texture() : nullptr;
    }

    // Frames until the one after which the next tick switches the main scene (at most 100).
    bool updateToTheSwitch() {
        // The limit turns a switch that never comes into a failed test instead of an endless loop.
        for (int frame = 0; frame < 100; frame++) {
            content->update();
            if (content->stack().transition().switchesNextTick()) return true;
        }
        return false;
    }

    std::unique_ptr<VyEngine> engine;
    VyContent *content = nullptr;
};

TEST_F(SceneSwitchAhead, TheSceneSwitchedToIsLoadedTheFrameBefore) {
    VyTexture *floor = texture("c", "floor");
    VyTexture *rug = texture("b", "rug");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(rug, nullptr);
    // Both scenes must reach the same texture object, or the rug's count would say nothing about
    // the old scene's hold on it.
    ASSERT_EQ(texture("c", "rug"), rug);
    ASSERT_EQ(floor->useCount(), 0);
    const int rugUses = rug->useCount();
    ASSERT_GT(rugUses, 0);

    // gotoScene only starts the change; the main scene stays b while it fades out over the
    // following updates.
    content->stack().transition().gotoScene(content->findScene(engine->intern("c")), nullptr);
    ASSERT_TRUE(updateToTheSwitch());
    EXPECT_STREQ(content->mainScene()->identity().localName, "b") << "not switched yet";
    EXPECT_EQ(floor->useCount(), 1);
    ASSERT_NE(floor->graphic, nullptr) << "loaded before the switch";
    EXPECT_FALSE(floor->graphic->isUploadPending()) << "handed to the device before the switch";
    EXPECT_EQ(rug->useCount(), rugUses) << "what the old scene holds is left to the switch";

    content->update();
    ASSERT_STREQ(content->mainScene()->identity().localName, "c");
    // The floor ends at 1 and not 2, so the use taken ahead is not added to the new scene's own.
    // The rug keeps its count, as one scene gives up what the other takes, and b's floor falls to
    // 0.
    struct {
        const char *what;
        VyTexture *texture;
        int uses;
    } after[] = {
        {"the new scene's own picture", floor, 1},
        {"the picture both scenes show", rug, rugUses},
        {"the old scene's own picture", texture("b", "floor"), 0},
    };
    for (const auto &a : after) {
        SCOPED_TRACE(a.what);
        ASSERT_NE(a.texture, nullptr);
        EXPECT_EQ(a.texture->useCount(), a.uses) << "as a switch without the load ahead leaves it";
    }
}

TEST_F(SceneSwitchAhead, AnotherRequestGivesBackWhatWasLoadedAhead) {
    VyTexture *floor = texture("c", "floor");
    ASSERT_NE(floor, nullptr);
    VySceneTransition &transition = content->stack().transition();
    transition.gotoScene(content->findScene(engine->intern("c")), nullptr);
    ASSERT_TRUE(updateToTheSwitch());
    ASSERT_EQ(floor->useCount(), 1);

    // No update runs between this request and the checks, so the use taken ahead has to be given
    // back within gotoScene itself: the count goes from 1 to 0, and with the last use the graphic
    // goes too.
    transition.gotoScene(content->findScene(engine->intern("b")), nullptr);
    EXPECT_EQ(floor->useCount(), 0);
    EXPECT_EQ(floor->graphic, nullptr);
}

}  // namespace
