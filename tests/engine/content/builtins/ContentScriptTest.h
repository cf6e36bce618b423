#pragma once
// A whole engine for the scene-level built-ins: the media, script, element built-in and content
// modules, a game folder whose files each test writes, and the "main" content the engine builds
// from them. Scripts are driven by calling their functions and ticking the content; the engine's
// reports (script errors, engine messages) are collected.

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/builtins/VyElementBuiltinsModule.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/media/VyMedia.h"
#include "engine/script/VyScriptModule.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ContentScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        buildTrigTables();  // the game window builds them in the program
    }
    void TearDown() override { engine.reset(); }

    // The files of a scene of the content "pack": data/pack/data/scenes/<path>/<name>.scene and
    // .script (path "room" or "room/zz_shelf").
    static void writeScene(const std::string &path, const std::string &sceneText, const std::string &scriptText) {
        const std::string name = path.substr(path.rfind('/') + 1);
        writeGameFile("data/pack/data/scenes/" + path + "/" + name + ".scene", sceneText);
        writeGameFile("data/pack/data/scenes/" + path + "/" + name + ".script", scriptText);
    }

    // Starts an engine whose main content is "pack" with that scene list (more contents may be
    // listed), and ticks until its start-up scene has faded in.
    VyContent &start(const std::string &scenesCfg, const std::string &gameCfg = "startup=room\n",
                     const std::string &moreContents = "") {
        writeGameFile("data/pack/scenes.cfg", scenesCfg);
        engine = TestEngineBuilder()
                     .with<VyMedia>()
                     .with<VyScriptModule>()
                     .with<VyElementBuiltinsModule>()
                     .with<VyContentModule>()
                     .host(engineHost)
                     .gameCfg(gameCfg)
                     .contentCfg("main=pack\n" + moreContents)
                     .reportsTo(reports)
                     .start();
        auto *made = dynamic_cast<VyContent *>(engine->packages().current());
        EXPECT_NE(made, nullptr);
        settle(*made);
        return *made;
    }

    // Ticks until no transition runs (at most 1000 ticks); the ticks taken.
    static int settle(VyContent &c) {
        int ticks = 0;
        do {
            c.updateOnce();
            ticks++;
        } while (c.transitionState() != VySceneTransition::kIdle && ticks < 1000);
        return ticks;
    }

    static void tick(VyContent &c, int n = 1) {
        for (int i = 0; i < n; i++) c.updateOnce();
    }

    // Calls a function that the scene's scripts declare.
    static void call(VyScene *scene, const char *function) {
        ASSERT_NE(scene, nullptr);
        VyScriptFunction *found = scene->script().function(function);
        ASSERT_TRUE(VyContentScripts::isDeclared(found)) << function;
        VyContentScripts::call(found);
    }

    static float number(VyScene *scene, const char *variable) {
        const ZValue *cell = scene ? scene->variable(variable) : nullptr;
        return cell ? cell->numberOr0() : -999.0f;
    }

    static VyScene *scene(VyContent &c, const char *name) {
        const char *interned = ZStringTable::instance().find(name);
        return interned ? c.findScene(interned) : nullptr;
    }

    // Whether an engine report (script errors and engine messages) holds the text.
    bool reported(const std::string &text) const {
        for (const std::string &report : reports)
            if (report.find(text) != std::string::npos) return true;
        return false;
    }

    // The host start gives the engine (none unless a test sets one); it outlives the engine.
    VyEngineHost *engineHost = nullptr;
    std::unique_ptr<VyEngine> engine;
    std::vector<std::string> reports;
};
