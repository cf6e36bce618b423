#pragma once
// A game folder with one content package ("pack") that has a HUD with the inventory bar, a room to
// play in and an inventory list; an engine with the script, content and gameplay modules that
// loads it. The pointer is placed through the framework's touch emulation on the shared hidden
// test window (the framework then reads the mouse from the emulated touch).

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/builtins/VyElementBuiltinsModule.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/resources/VyResources.h"
#include "engine/gameplay/VyGameplayModule.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptModule.h"
#include "framework/image/KImage.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The bar background: 700 x 76 centred on (512, 730), so its top-left corner is (162, 692).
inline const char *kHudScene = "O inventory_background\n"
                               "W 700\nH 76\n"
                               "X 1\nK 0 512\nY 1\nK 0 730\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 10\n"
                               "O msg_back\nW 300\nH 40\nX 1\nK 0 512\nY 1\nK 0 100\nR 1\nK 0 1\nS 1\nK 0 1\n"
                               "O msg_text\nW 300\nH 40\nX 1\nK 0 512\nY 1\nK 0 100\nR 1\nK 0 1\nS 1\nK 0 1\n";

// A 40 x 40 element showing box.png, centred on (x, y).
inline std::string pictureElement(const char *name, int x, int y) {
    return std::string("O ") + name + ":box.png\nI box.png\nW 40\nH 40\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " +
           std::to_string(y) + "\nR 1\nK 0 1\nS 1\nK 0 1\n";
}

// Writes box.png, a 40 x 40 picture of one colour, into the game folder at each path.
inline void writeBoxPicture(std::initializer_list<const char *> paths = {"data/pack/data/scenes/room/box.png"}) {
    std::vector<uint32_t> pixels(40 * 40, 0xFF806040u);
    const std::vector<uint8_t> png = encodePicture(pixels.data(), 40, 40, true, KImage::kFilePng);
    for (const char *path : paths)
        writeGameFile(path, std::string(reinterpret_cast<const char *>(png.data()), png.size()));
}

class InventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        buildTrigTables();
        screen = TestEngineBuilder::screen1024();
        screen.wideScreenWidth = 1024.0f;
        if (!testWindow(64, 64)) GTEST_SKIP() << "no OpenGL device";
    }
    void TearDown() override {
        content.reset();
        engine.reset();
    }

    // Loads the pack with that inventory list (and scene list lines after the HUD and the room),
    // and enters the room.
    VyInventory &start(const std::string &inventoryCfg, const std::string &gameCfg = "",
                       const std::string &moreScenes = "", const std::string &hudScene = kHudScene) {
        writeGameFile("data/pack/data/inventory/inventory.cfg", inventoryCfg);
        writeGameFile("data/pack/common/hud/hud.scene", hudScene);
        writeGameFile("data/pack/data/scenes/room/room.scene", roomScene);
        writeGameFile("data/pack/scenes.cfg",
                      "data/pack/common/hud/hud\ndata/pack/data/scenes/room/room\n" + moreScenes);
        TestEngineBuilder builder;
        builder.with<VyResources>().with<VyScriptModule>();
        if (withLocale) builder.with<VyLocale>();
        if (elementBuiltins) builder.with<VyElementBuiltinsModule>();
        engine = builder.with<VyContentModule>()
                     .with<VyGameplayModule>()
                     .gameCfg("startup=room\n" + gameCfg)
                     .screen(screen)
                     .start();
        engine->input().takeOverPointer();
        content = makeContent();
        EXPECT_TRUE(content->load());
        inventory = VyInventory::of(*content);
        EXPECT_NE(inventory, nullptr);
        content->stack().transition().gotoScene(nullptr, nullptr);
        for (int i = 0; i < 1000 && content->transitionState() != VySceneTransition::kIdle; i++) content->updateOnce();
        return *inventory;
    }

    // The content the module makes; a test may make its own kind (with the module's inventory).
    virtual std::unique_ptr<VyContent> makeContent() {
        std::unique_ptr<VyEngineContent> made =
            engine->module<VyContentModule>()->createContent(*engine, "pack", "pack");
        return std::unique_ptr<VyContent>(static_cast<VyContent *>(made.release()));
    }

    VyInventoryItem &item(const char *name) {
        VyInventoryItem *found = inventory->findItem(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Declares root script functions (each body sets a root variable) and links them.
    void declare(const std::string &text) {
        VySceneScript &root = content->rootScene()->script();
        root.compileText(text.c_str(), root.topBlock, "test", false);
        VyContentScripts::link(root);
    }
    float rootNumber(const char *name) { return content->rootScene()->variable(name)->numberOr0(); }

    void ticks(int n) {
        for (int i = 0; i < n; i++) content->updateOnce();
    }
    void pointerAt(int x, int y) { engine->input().placePointer(x, y); }
    // A press and release of a button (0 primary, 1 secondary), one tick each.
    void click(int button = 0) {
        const bool keys[VyInputSnapshot::kKeyCount] = {};
        bool press[2] = {button == 0, button == 1};
        const bool release[2] = {false, false};
        engine->input().record(keys, press, 0);
        content->updateOnce();
        engine->input().record(keys, release, 0);
        content->updateOnce();  // the release is seen before the next press
    }

    // Writes a particles layer with a template element of each name and returns its line for
    // the scene list of start; sparkle gives the templates a small definition once loaded.
    std::string particlesLayer(std::initializer_list<const char *> names) {
        std::string scene;
        for (const char *name : names) scene += std::string("O ") + name + "\nW 4\nH 4\n";
        writeGameFile("data/pack/common/particles/particles.scene", scene);
        return "data/pack/common/particles/particles\n";
    }
    void sparkle() {
        sparkles.parse(nullptr, "Q 0 0 1 0\nE 12 20\nL 0.1 0.2\nD 20 20\n");
        ASSERT_NE(content->stack().layer(VyContent::Layer::Particles), nullptr);
        for (ZSceneElement *element : content->stack().layer(VyContent::Layer::Particles)->elements())
            element->setParticleSystem(&sparkles);
    }

    std::string roomScene = "O spot\nW 10\nH 10\n";
    VyParticleSystem sparkles;     // outlives the content (its emitters read it)
    bool elementBuiltins = false;  // show, hide, enable, complete ... for the scripts
    bool withLocale = false;       // texts and fonts (the test adds its fonts)
    // The screen the engine that start makes is given.
    VyScreenLayout screen;
    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<VyContent> content;
    VyInventory *inventory = nullptr;
};
