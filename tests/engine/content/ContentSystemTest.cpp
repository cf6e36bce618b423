// The root variables the content set-up makes from the engine: localised texts under their keys
// and the player's options sharing the game's own cells; the forced full screen reaching the
// root scene; the pointer's shapes as system cursors.

#include "ContentTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptValue.h"
#include "engine/script/VyVariableSet.h"
#include "framework/window/KSystemCursor.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestCursors.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A host that keeps its options in value cells, as the game does.
class OptionHost : public QuietHost {
public:
    OptionHost() {
        for (ZValue &option : options) option.setNumber(0.5f);
    }
    int optionSwitch(Option option) const override { return options[option].numberOr0() >= 0.5f ? 1 : 0; }
    float optionVolume(Option option) const override { return options[option].numberOr0(); }
    void setOption(Option option, float value) override { options[option].setNumber(value); }
    ZValue *optionCell(Option option) override { return &options[option]; }
    bool saveOptions() override {
        saves++;
        musicWhenSaved = options[kMusic].numberOr0();
        return true;
    }
    bool applyHardwareCursor() override {
        cursorsApplied++;
        return true;
    }
    ZValue options[kOptionCount];
    int saves = 0;
    float musicWhenSaved = -1.0f;
    int cursorsApplied = 0;
};

class ContentSystem : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        writeGameFile("data/pack/scenes.cfg", "");
    }
    void TearDown() override {
        content.reset();
        engine.reset();
        removeGameFile("data/texts/Localization.loc");
        removeGameFile("data/game.script");
    }

    VyContent &load(VyEngineHost *host) {
        engine = TestEngineBuilder().with<VyLocale>().with<VyScriptModule>().with<VyContentModule>().host(host).start();
        content = loadTestContent<VyContent>(*engine);
        return *content;
    }

    VyScriptVariable *rootVariable(const char *name) { return content->rootScene()->script().variable(name); }

    OptionHost host;  // outlives the engine
    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<VyContent> content;
};

const char *textOf(const ZValue *value) { return value && value->isText() ? value->text : ""; }

TEST_F(ContentSystem, LocalisedTextsBecomeUnsavedRootVariablesAndArrays) {
    writeGameFile("data/texts/Localization.loc",
                  "<LOCALIZATION>"
                  "<TEXT><TEXT_KEY>hint_01</TEXT_KEY><TEXT_VALUE>Look up</TEXT_VALUE></TEXT>"
                  "<TEXT><TEXT_KEY>hint_02</TEXT_KEY><TEXT_VALUE>Look down</TEXT_VALUE></TEXT>"
                  "<TEXT><TEXT_KEY>title</TEXT_KEY><TEXT_VALUE>The Lantern</TEXT_VALUE></TEXT>"
                  "</LOCALIZATION>");
    writeGameFile("data/game.script", "fun copy_title { set ##copied ##title }\n");
    load(nullptr);

    struct Case {
        const char *name;
        const char *text;
    } cases[] = {{"##txt_hint_01", "hint_01"},
                 {"##hint_01", "Look up"},
                 {"##txt_title", "title"},
                 {"##title", "The Lantern"},
                 {"##hint_02", "Look down"}};
    for (const Case &c : cases) {
        VyScriptVariable *variable = rootVariable(c.name);
        ASSERT_NE(variable, nullptr) << c.name;
        EXPECT_STREQ(textOf(variable->value), c.text) << c.name;
        EXPECT_FALSE(variable->serialize) << c.name;
    }

    // "hint_NN" keys fill the array ##hint, which saves leave out too.
    VyScriptVariable *array = rootVariable("##hint");
    ZScriptArray *slots = arrayOf(*array->value);
    ASSERT_NE(slots, nullptr);
    EXPECT_FALSE(array->serialize);
    ASSERT_GE(slots->count(), 3);
    EXPECT_EQ((*slots)[1], rootVariable("##hint_01")->value);
    EXPECT_EQ((*slots)[2], rootVariable("##hint_02")->value);

    // Scripts read the texts like any root variable.
    VyContentScripts::call(content->rootScene()->script().function("copy_title"));
    EXPECT_STREQ(textOf(rootVariable("##copied")->value), "The Lantern");
}

// The per-profile words of the scripts refer, once the content is loaded, to the slot on_startup
// left current; with no slot chosen (0), to the spare set 0.
TEST_F(ContentSystem, ProfileWordsReferToTheSlotLeftAfterTheStart) {
    struct Case {
        const char *startup;
        int slot;
    } cases[] = {
        {"fun on_startup { set ##profile_index 3 }\n", 3},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.startup);
        writeGameFile("data/game.script", std::string(c.startup) + "fun read { set ##read #&chapter }\n");
        load(nullptr);
        content->variableSet(c.slot).variable("#&chapter")->value->setNumber(7.0f);
        VyContentScripts::call(content->rootScene()->script().function("read"));
        const ZValue *read = rootVariable("##read")->value;
        EXPECT_TRUE(read->isNumber());
        EXPECT_FLOAT_EQ(read->numberOr0(), 7.0f);
        content.reset();
        engine.reset();
    }
}

TEST_F(ContentSystem, OptionVariablesShareTheGamesOptionCells) {
    writeGameFile("data/game.script", "init { set ##music_volume 0.25 }\n"
                                      "fun mute_voice { set ##voice_volume 0 }\n"
                                      "fun on_forced_fullscreen_mode { set ##forced 1 }\n");
    load(&host);

    // The init block wrote the music option itself.
    EXPECT_FLOAT_EQ(host.optionVolume(VyEngineHost::kMusic), 0.25f);
    VyContentScripts::call(content->rootScene()->script().function("mute_voice"));
    EXPECT_FLOAT_EQ(host.optionVolume(VyEngineHost::kVoice), 0.0f);
    // And a change of the option shows in the variable.
    host.setOption(VyEngineHost::kHdGraphics, 1.0f);
    EXPECT_FLOAT_EQ(rootVariable("##hd_graphic")->value->numberOr0(), 1.0f);

    const char *names[] = {"##fullscreen_mode", "##hardware_cursor",    "##music_volume", "##sound_volume",
                           "##voice_volume",    "##fixed_aspect_ratio", "##hd_graphic",   "##music_fade_off"};
    for (int option = 0; option < VyEngineHost::kOptionCount; option++) {
        VyScriptVariable *variable = rootVariable(names[option]);
        EXPECT_EQ(variable->value, &host.options[option]) << names[option];
        EXPECT_FALSE(variable->serialize) << names[option];
    }

    // The window forced to full screen tells the current content's root scene.
    ASSERT_TRUE(engine->hooks().forcedFullscreenHandler);
    engine->packages().observeCurrent(content.get());
    engine->hooks().forcedFullscreenHandler();
    engine->packages().observeCurrent(nullptr);
    EXPECT_FLOAT_EQ(rootVariable("##forced")->value->numberOr0(), 1.0f);
}

// A content built on the loader thread whose init sets "##music_volume" and saves the settings
// leaves the game's options alone while the main thread runs the current content and reads and
// writes them (ThreadSanitizer watches); what its scripts set reaches the game at the swap, the
// save runs then, and from then on its variables share the game's cells.
TEST_F(ContentSystem, OptionsSetOnTheLoaderThreadReachTheGameAtTheSwap) {
    writeGameFile("data/first/scenes.cfg", "data/first/data/scenes/a/a\n");
    writeGameFile("data/second/scenes.cfg", "data/second/data/scenes/b/b\n");
    writeGameFile("data/second/data/scenes/b/b.script",
                  "init {\n  set ##music_volume 0.25\n  call &&save_settings\n  call &&update_hardware_cursor\n}\n");
    engine = TestEngineBuilder()
                 .with<VyScriptModule>()
                 .with<VyContentModule>()
                 .host(&host)
                 .gameCfg("startup=a\n")
                 .contentCfg("main=first\nsecond=second\n")
                 .start();
    auto *first = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_NE(first, nullptr);

    ASSERT_TRUE(engine->packages().startContentLoad("second"));
    host.setOption(VyEngineHost::kVoice, 0.75f);  // the player changes another option meanwhile
    float heard = host.optionVolume(VyEngineHost::kMusic);
    for (int ticks = 0; engine->packages().isLoaderRunning() && ticks < 100000; ticks++) {
        first->updateOnce();
        heard = host.optionVolume(VyEngineHost::kMusic);
        host.setOption(VyEngineHost::kSfx, float(ticks % 2));
    }
    engine->packages().waitForLoader();
    EXPECT_FLOAT_EQ(heard, 0.5f);
    EXPECT_FLOAT_EQ(host.optionVolume(VyEngineHost::kMusic), 0.5f);
    auto *second = dynamic_cast<VyContent *>(engine->packages().loadedContent());
    ASSERT_NE(second, nullptr);
    VyScriptVariable *music = second->rootScene()->script().variable("##music_volume");
    VyScriptVariable *voice = second->rootScene()->script().variable("##voice_volume");
    EXPECT_FLOAT_EQ(music->value->numberOr0(), 0.25f);
    EXPECT_NE(music->value, &host.options[VyEngineHost::kMusic]);
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(host.cursorsApplied, 0);

    first->setTransitionState(VyEngineContent::kTransitionSwitching);
    engine->frame();
    ASSERT_EQ(engine->packages().current(), second);
    EXPECT_FLOAT_EQ(host.optionVolume(VyEngineHost::kMusic), 0.25f);
    EXPECT_FLOAT_EQ(host.optionVolume(VyEngineHost::kVoice), 0.75f);  // not set by the new content: kept
    EXPECT_EQ(music->value, &host.options[VyEngineHost::kMusic]);
    EXPECT_EQ(voice->value, &host.options[VyEngineHost::kVoice]);
    EXPECT_EQ(host.saves, 1);
    EXPECT_FLOAT_EQ(host.musicWhenSaved, 0.25f);
    EXPECT_EQ(host.cursorsApplied, 1);
}

// "##hd_support" is 1 only when the window's device takes textures of 4096 x 4096 (the rule by
// which start-up falls back to the SD pictures), 0 without a window.
TEST_F(ContentSystem, HdSupportFollowsTheWindowsTextureSize) {
    const struct {
        int width, height;
        bool hd;
    } sizes[] = {{4096, 4096, true}, {16384, 8192, true}, {4095, 4096, false}, {4096, 2048, false}, {0, 0, false}};
    for (const auto &size : sizes)
        EXPECT_EQ(VyEngineHost::hdSupport(size.width, size.height), size.hd) << size.width << " x " << size.height;
    EXPECT_FALSE(VyEngineHost::hdSupport(nullptr));

    load(&host);  // a host without a window
    EXPECT_FLOAT_EQ(rootVariable("##hd_support")->value->numberOr0(), 0.0f);
    content.reset();
    engine.reset();

    KWindowD3D9 *window = testWindow(64, 48);
    if (!window) GTEST_SKIP() << "no OpenGL device";
    int width = 0, height = 0;
    ASSERT_TRUE(window->getMaxTextureSize(&width, &height));
    struct WindowHost : OptionHost {
        KWindow *window = nullptr;
        KWindow *hostWindow() const override { return window; }
    } windowHost;
    windowHost.window = window;
    load(&windowHost);
    EXPECT_FLOAT_EQ(rootVariable("##hd_support")->value->numberOr0(), VyEngineHost::hdSupport(width, height) ? 1 : 0)
        << width << " x " << height;
    content.reset();
    engine.reset();  // before the host it observes
}

TEST_F(ContentSystem, WithoutAHostOrTextsTheContentStillLoads) {
    VyContent &c = load(nullptr);
    EXPECT_FALSE(rootVariable("##music_volume")->serialize);
    EXPECT_FLOAT_EQ(engine->packages().loadingPercentage(), 100.0f);
    EXPECT_EQ(c.stack().scenes().size(), 1u);
}

// With the "hardware_cursor" option on, the system's cursor shows the pointer's shape, cursor 0
// standing in for one whose file is missing or damaged, and the engine draws no picture; with the
// option off the engine draws the pointer.
TEST_F(ContentSystem, TheHardwareCursorOptionShowsTheSystemCursorOfTheShape) {
    const std::vector<uint32_t> dot(16, 0xFF2040FFu);
    const std::vector<uint8_t> arrow = makeCursorFile({TestCursorPicture{4, 4, 0, 0, 24, dot}});
    const std::vector<uint8_t> hand = makeCursorFile({TestCursorPicture{4, 4, 2, 1, 0, dot}});
    writeGameFile("cursors/pointer_00.cur", std::string(arrow.begin(), arrow.end()));
    writeGameFile("cursors/POINTER_03.cur", std::string(hand.begin(), hand.end()));
    writeGameFile("cursors/pointer_04.cur", "not a cursor");
    LogCapture log;
    VyContent &c = load(&host);
    EXPECT_NE(log.text().find("Resource: cursor cursors\\pointer_04.cur is damaged"), std::string::npos) << log.text();
    ASSERT_NE(c.pointer().cursor(0), nullptr);
    ASSERT_NE(c.pointer().cursor(3), nullptr);
    EXPECT_EQ(c.pointer().cursor(3)->hotspotX(), 2);
    EXPECT_EQ(c.pointer().cursor(4), nullptr);
    EXPECT_EQ(c.pointer().cursor(5), nullptr);

    const struct Case {
        const char *what;
        float option;
        int shape;
        KSystemCursor *shown;  // null: the arrow, or nothing set
        bool systemCursor;
    } cases[] = {
        {"a shape with its own cursor", 1.0f, 3, c.pointer().cursor(3), true},
        {"a shape without a file", 1.0f, 5, c.pointer().cursor(0), true},
        {"a shape whose file is damaged", 1.0f, 4, c.pointer().cursor(0), true},
        {"a shape outside the sixteen", 1.0f, 16, nullptr, true},
        {"the option off", 0.0f, 3, nullptr, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        KSystemCursor::makeCurrent(nullptr);
        host.setOption(VyEngineHost::kHardwareCursor, t.option);
        c.pointer().setShape(t.shape);
        EXPECT_EQ(c.pointer().applySystemCursor(), t.systemCursor);
        EXPECT_EQ(KSystemCursor::current(), t.shown);
    }

    // Without cursor 0 a shape without a file shows the system's arrow.
    removeGameFile("cursors/pointer_00.cur");
    c.pointer().loadCursors();
    host.setOption(VyEngineHost::kHardwareCursor, 1.0f);
    c.pointer().setShape(3);
    ASSERT_TRUE(c.pointer().applySystemCursor());
    ASSERT_EQ(KSystemCursor::current(), c.pointer().cursor(3));
    c.pointer().setShape(7);
    EXPECT_TRUE(c.pointer().applySystemCursor());
    EXPECT_EQ(KSystemCursor::current(), nullptr);

    // A content that goes takes its current cursor with it: the arrow is back.
    c.pointer().setShape(3);
    c.pointer().applySystemCursor();
    content.reset();
    EXPECT_EQ(KSystemCursor::current(), nullptr);
    removeGameFile("cursors/POINTER_03.cur");
    removeGameFile("cursors/pointer_04.cur");
}

}  // namespace
