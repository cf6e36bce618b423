// The first scene of a content that is swapped in: its pictures are decoded before the swap, so
// the switch that opens it only uploads them, whether the content was built on the loader thread
// or on the main thread (a goto into another content builds it there), and whether it opens its
// start-up scene or one the current content names.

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
#include <thread>
#include <vector>

namespace {

// A square PNG picture of one colour.
std::string squarePicture(int side, uint32_t colour) {
    const std::vector<uint32_t> pixels(size_t(side) * size_t(side), colour);
    const std::vector<uint8_t> png = encodePicture(pixels.data(), side, side, true, KImage::kFilePng);
    return std::string(png.begin(), png.end());
}

// A scene file of one 8 x 8 element showing the picture.
std::string pictureScene(const std::string &picture) {
    return "O floor:" + picture + "\nI " + picture +
           "\nW 8\nH 8\nX 1\nK 0 20\nY 1\nK 0 20\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 10\n";
}

class ContentFirstScene : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        if (!testWindow(64, 64)) GTEST_SKIP() << "no OpenGL device";
        writeGameFile("data/first/scenes.cfg", "data/first/data/scenes/b/b\n");
        writeGameFile("data/first/data/scenes/b/b.scene", "O spot\nW 4\nH 4\n");
        writeGameFile("data/second/scenes.cfg", "data/second/data/scenes/b/b\ndata/second/data/scenes/c/c\n");
        for (const char *scene : {"b", "c"}) {
            const std::string folder = std::string("data/second/data/scenes/") + scene + "/";
            writeGameFile(folder + scene + ".scene", pictureScene(std::string(scene) + "_floor.png"));
            writeGameFile(folder + scene + "_floor.png", squarePicture(8, 0xFF2040C0u));
        }
    }
    void TearDown() override {
        if (engine) engine->packages().waitForLoader();
        engine.reset();
    }

    // An engine with the resources, script and content modules and that content list, started
    // when asked.
    void makeEngine(bool init = true, const std::string &contentCfg = "main=first\nsecond=second\n") {
        TestEngineBuilder builder;
        builder.with<VyResources>()
            .with<VyScriptModule>()
            .with<VyContentModule>()
            .gameCfg("startup=b\n")
            .contentCfg(contentCfg);
        engine = init ? builder.start() : builder.make();
    }

    // The texture of a scene's "floor" element.
    static VyTexture *floorTexture(VyScene *scene) {
        ZSceneElement *floor = scene ? scene->findElement("floor") : nullptr;
        return floor && floor->renderable() ? floor->renderable()->texture() : nullptr;
    }

    std::unique_ptr<VyEngine> engine;
};

TEST_F(ContentFirstScene, ItsPicturesAreDecodedBeforeTheSwap) {
    struct Case {
        const char *name;
        bool onLoaderThread;
        const char *named;  // the scene the current content names as the first one; null: the start-up scene
    } cases[] = {
        {"built on the loader thread, start-up scene", true, nullptr},
        {"built on the loader thread, a named scene", true, "c"},
        {"built on the main thread, start-up scene", false, nullptr},
        {"built on the main thread, a named scene", false, "c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *scene : {"b", "c"})
            writeGameFile(std::string("data/second/data/scenes/") + scene + "/" + scene + "_floor.png",
                          squarePicture(8, 0xFF2040C0u));
        makeEngine();
        VyEngineContent *first = engine->packages().current();
        ASSERT_NE(first, nullptr);

        if (c.onLoaderThread) {
            ASSERT_TRUE(engine->packages().startContentLoad("second"));
            engine->packages().waitForLoader();
        } else {
            engine->packages().contentLoadThread(engine->intern("second"));
        }
        auto *second = dynamic_cast<VyContent *>(engine->packages().loadedContent());
        ASSERT_NE(second, nullptr);
        if (c.named) second->stack().transition().setFirstScene(second->findScene(engine->intern(c.named)));
        engine->module<VyResources>()->decodeAhead().wait();

        // The files change once the build is over: the scene shows what was decoded before.
        const std::string opened = c.named ? c.named : "b";
        const std::string file = "data/second/data/scenes/" + opened + "/" + opened + "_floor.png";
        writeGameFile(file, squarePicture(16, 0xFFC04020u));

        first->setTransitionState(VyEngineContent::kTransitionSwitching);
        engine->frame();
        ASSERT_EQ(engine->packages().current(), second);
        second->updateOnce();
        ASSERT_NE(second->mainScene(), nullptr);
        EXPECT_EQ(std::string(second->mainScene()->identity().localName), opened);
        ZSceneElement *floor = second->mainScene()->findElement("floor");
        ASSERT_NE(floor, nullptr);
        ASSERT_NE(floor->renderable(), nullptr);
        VyTexture *texture = floor->renderable()->texture();
        ASSERT_NE(texture, nullptr);
        EXPECT_NE(texture->graphic, nullptr) << "uploaded at the switch";
        EXPECT_FLOAT_EQ(texture->width, 8.0f) << "decoded before the swap";

        TearDown();
    }
}

// The frame before the swap, which shows the veil, loads the first scene of the content swapped in
// from the pictures its build decoded and hands them to the device; the switch that opens it
// leaves the use counts as a switch alone does.
TEST_F(ContentFirstScene, ItsPicturesAreLoadedTheFrameBeforeTheSwap) {
    makeEngine();
    auto *first = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_NE(first, nullptr);
    first->updateOnce();
    ASSERT_NE(first->mainScene(), nullptr);
    ASSERT_TRUE(engine->packages().startContentLoad("second"));
    engine->packages().waitForLoader();
    auto *second = dynamic_cast<VyContent *>(engine->packages().loadedContent());
    ASSERT_NE(second, nullptr);
    engine->module<VyResources>()->decodeAhead().wait();
    VyTexture *texture = floorTexture(second->findScene(engine->intern("b")));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->useCount(), 0);
    // The file changes once the build is over: what is loaded is what the build decoded.
    writeGameFile("data/second/data/scenes/b/b_floor.png", squarePicture(16, 0xFFC04020u));

    // The current content fades out into the waiting one.
    first->stack().transition().gotoScene(nullptr, nullptr);
    for (int i = 0; i < 1000 && first->transitionState() != VyEngineContent::kTransitionSwitching; i++)
        first->update();
    ASSERT_EQ(first->transitionState(), VyEngineContent::kTransitionSwitching);
    ASSERT_EQ(engine->packages().current(), first) << "not swapped yet";
    EXPECT_EQ(texture->useCount(), 1);
    ASSERT_NE(texture->graphic, nullptr) << "loaded before the swap";
    EXPECT_FALSE(texture->graphic->isUploadPending()) << "handed to the device before the swap";
    EXPECT_FLOAT_EQ(texture->width, 8.0f) << "decoded by the build, not again";

    engine->frame();
    ASSERT_EQ(engine->packages().current(), second);
    second->updateOnce();
    ASSERT_NE(second->mainScene(), nullptr);
    EXPECT_EQ(floorTexture(second->mainScene()), texture);
    EXPECT_EQ(texture->useCount(), 1) << "as a switch without the load ahead leaves it";
}

// The game's first content is built on the loader thread between the two steps of the start (the
// splash fades out meanwhile), the pictures of its system scenes and of its first scene with it,
// so the second step and the first frame take what was decoded.
TEST_F(ContentFirstScene, TheFirstContentIsBuiltBetweenTheTwoStepsOfTheStart) {
    writeGameFile("data/third/scenes.cfg", "data/third/common/menu/menu\ndata/third/data/scenes/b/b\n");
    const std::string menu = "data/third/common/menu/", first = "data/third/data/scenes/b/";
    writeGameFile(menu + "menu.scene", pictureScene("menu_plate.png"));
    writeGameFile(first + "b.scene", pictureScene("b_floor.png"));
    writeGameFile(menu + "menu_plate.png", squarePicture(8, 0xFF2040C0u));
    writeGameFile(first + "b_floor.png", squarePicture(8, 0xFF2040C0u));

    makeEngine(false, "main=third\n");
    engine->beginInit();
    while (engine->packages().isLoaderRunning()) std::this_thread::yield();
    // The files change between the steps: what shows is what was decoded before.
    writeGameFile(menu + "menu_plate.png", squarePicture(16, 0xFFC04020u));
    writeGameFile(first + "b_floor.png", squarePicture(16, 0xFFC04020u));
    engine->finishInit();

    auto *content = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_NE(content, nullptr);
    content->updateOnce();
    ASSERT_NE(content->mainScene(), nullptr);
    EXPECT_EQ(std::string(content->mainScene()->identity().localName), "b");
    struct {
        const char *what;
        VyTexture *texture;
    } shown[] = {
        {"the system scene's picture", floorTexture(content->findScene(engine->intern("menu")))},
        {"the first scene's picture", floorTexture(content->mainScene())},
    };
    for (const auto &s : shown) {
        SCOPED_TRACE(s.what);
        ASSERT_NE(s.texture, nullptr);
        EXPECT_NE(s.texture->graphic, nullptr);
        EXPECT_FLOAT_EQ(s.texture->width, 8.0f) << "decoded between the steps";
    }
}

}  // namespace
