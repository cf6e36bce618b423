// The root variables the content set-up makes from the engine: localised texts under their keys
// and the player's options sharing the game's own cells; the forced full screen reaching the
// root scene.

#include "ContentTestSupport.h"
#include "engine/content/VyContent.h"
#include "engine/content/VyContentModule.h"
#include "engine/content/VyContentScripts.h"
#include "engine/content/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptValue.h"
#include "tests/support/GameFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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
    ZValue options[kOptionCount];
};

class ContentSystem : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        writeGameFile("data/game.cfg", "");
        writeGameFile("data/content.cfg", "none=none\n");
        writeGameFile("data/pack/scenes.cfg", "");
    }
    void TearDown() override {
        content.reset();
        engine.reset();
        removeGameFile("data/texts/Localization.loc");
        removeGameFile("data/game.script");
    }

    VyContent &load(VyEngineHost *host) {
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyLocale>());
        modules.push_back(std::make_unique<VyScriptModule>());
        modules.push_back(std::make_unique<VyContentModule>());
        engine = std::make_unique<VyEngine>(host, std::move(modules));
        engine->init();
        content =
            std::make_unique<VyContent>(engine.get(), *engine->module<VyScriptModule>()->runtime(), "pack", "pack");
        EXPECT_TRUE(content->load());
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
    ASSERT_TRUE(engine->forcedFullscreenHandler);
    engine->currentContent = content.get();
    engine->forcedFullscreenHandler();
    engine->currentContent = nullptr;
    EXPECT_FLOAT_EQ(rootVariable("##forced")->value->numberOr0(), 1.0f);
}

TEST_F(ContentSystem, WithoutAHostOrTextsTheContentStillLoads) {
    VyContent &c = load(nullptr);
    EXPECT_FALSE(rootVariable("##music_volume")->serialize);
    EXPECT_FLOAT_EQ(engine->loadingPercentage.load(), 100.0f);
    EXPECT_EQ(c.scenes().size(), 1u);
}

}  // namespace
