// The content package: the scene list from scenes.cfg, the scene factory, main-scene transitions,
// popups with their zoom, the busy model with the input routing, and a content built on the
// engine's loader thread while the main thread runs the current one.

#include "ContentTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/package/VySceneFactory.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineModule.h"
#include "engine/core/engine/VyInputProducer.h"
#include "framework/window/KEvent.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptModule.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A scene that counts the content's calls of its life-cycle operations, and of its input step
// through the first hook that step calls.
class CountingScene : public VyScene {
public:
    using VyScene::VyScene;
    void markItemTargets() override {
        inputs++;
        if (VySceneHost *sceneHost = host()) {
            clicksSeen += sceneHost->clickedThisTick() ? 1 : 0;
            pointerSeen = pointerOf(sceneHost->input());
        }
    }
    void open() override { log += "open "; }
    void opened() override { log += "opened "; }
    void close() override { log += "close "; }
    void closed() override { log += "closed "; }
    void enter() override { log += "enter "; }
    void entered() override { log += "entered "; }
    void leave() override { log += "leave "; }
    int inputs = 0;
    int clicksSeen = 0;
    VyPoint pointerSeen;
    std::string log;
};

std::unique_ptr<VyScene> makeCountingScene(VyScriptContent &owner, VyEngine *engine) {
    return std::make_unique<CountingScene>(owner, engine);
}

// Kinds of the test, named as the hidden-object ones of the gameplay module.
const VySceneKind &contentTestKind(const char *word) {
    static const VySceneKind ho({.className = "CountingScene", .maker = makeCountingScene, .flagName = "is_ho"});
    static const VySceneKind mho(
        {.className = "CountingScene", .maker = makeCountingScene, .zoomZone = true, .flagName = "is_ho"});
    static const VySceneKind kho({.flagName = "is_kho"});
    const std::string name = word;
    return name == "ho" ? ho : name == "mho" ? mho : kho;
}

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override { gameFolder(); }
    void TearDown() override {
        content.reset();
        engine.reset();
    }

    // An engine with the script and content modules, in a game folder with these files; its own
    // main content is not built (its content list names none).
    void startEngine(const std::string &gameCfg, const std::string &contentCfg = "none=none\n",
                     VyEngineHost *host = nullptr) {
        engine = TestEngineBuilder()
                     .host(host)
                     .with<VyScriptModule>()
                     .with<VyContentModule>()
                     .gameCfg(gameCfg)
                     .contentCfg(contentCfg)
                     .make();
        VySceneKindRegistry &kinds = engine->module<VyContentModule>()->sceneKinds();
        for (const char *word : {"ho", "mho", "kho"}) kinds.addWord(word, contentTestKind(word));
        engine->init();
    }

    // A content of the folder "pack" with that scene list, loaded.
    RecordingContent &loadContent(const std::string &scenesCfg) {
        writeGameFile("data/pack/scenes.cfg", scenesCfg);
        content = loadTestContent(*engine);
        return *content;
    }

    VyScene *scene(const char *fullName) { return content->findScene(fullName); }

    void setNumber(VyScene *s, const char *name, float value) { s->variable(name)->setNumber(value); }

    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<RecordingContent> content;
};

bool hasFlag(const VyScene &s, const char *flag) {
    return s.kind().flagName() && std::string(s.kind().flagName()) == flag;
}

std::string flagsOf(const VyScene &s) {
    std::string flags;
    const std::pair<bool, const char *> all[] = {
        {s.identity().isSystem, "system "}, {s.identity().isGameplay, "gameplay "},
        {s.identity().isZoomZone, "zz "},   {s.identity().isMiniGame, "mg "},
        {s.identity().isCutscene, "cut "},  {s.identity().isTopLevel, "top "},
        {s.identity().isPlus, "plus "},     {hasFlag(s, "is_ho"), "ho "},
        {hasFlag(s, "is_kho"), "kho "},     {s.lifecycle().loadsOnFirstOpen(), "lazy "}};
    for (const auto &[on, name] : all)
        if (on) flags += name;
    return flags;
}

TEST_F(ContentTest, SceneListLinesGiveParentFullNameFlagsAndClass) {
    startEngine("");
    loadContent("; the pack's scenes\n"
                "data/pack/data/scenes/hall/hall\n"
                "data/pack/data/scenes/hall/zz_desk/zz_desk\n"
                "data/pack/data/scenes/hall/zz_desk/mho_drawer/mho_drawer\n"
                "data/pack/data/scenes/hall2/hall2\n"
                "data/pack/data/scenes/hall2/desk/desk\n"
                "data/pack/data/scenes/hall2/ho_attic/ho_attic\n"
                "data/pack/data/scenes/hall2/mg_lock/mg_lock\n"
                "data/pack/data/scenes/hall2/kho_box/kho_box\n"
                "data/pack/data/scenes/kitchen/kitchen\n"
                "data/pack/common/hud/hud\n"
                "data/pack/data/cutscenes/intro/intro\n"
                "data/pack/data/inventory/key/key\n"
                "no_slash_is_skipped\n");
    struct Case {
        const char *fullName;
        const char *parent;
        const char *flags;
    } const cases[] = {
        {"game", nullptr, "system top "},           {"hall", nullptr, "gameplay top "},
        {"hall_zz_desk", "hall", "gameplay zz "},   {"hall_zz_desk_mho_drawer", "hall_zz_desk", "gameplay zz ho "},
        {"hall2", nullptr, "gameplay top "},  // shares only a text prefix with hall
        {"hall2_desk", "hall2", "gameplay "},       {"hall2_ho_attic", "hall2", "gameplay ho "},
        {"hall2_mg_lock", "hall2", "gameplay mg "}, {"hall2_kho_box", "hall2", "gameplay kho "},
        {"kitchen", nullptr, "gameplay top "},      {"hud", nullptr, "system top "},
        {"intro", nullptr, "gameplay cut top "},    {"key", nullptr, "zz plus "},
    };
    ASSERT_EQ(content->stack().scenes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        VyScene *s = content->stack().scenes()[i].get();
        SCOPED_TRACE(c.fullName);
        EXPECT_STREQ(s->identity().fullName, c.fullName);
        EXPECT_EQ(s, scene(c.fullName));
        EXPECT_EQ(s->identity().parentScene, c.parent ? scene(c.parent) : nullptr);
        EXPECT_EQ(flagsOf(*s), c.flags);
        // Every scene has every kind's flag, 1 for its own kind's.
        for (const char *flag : {"is_ho", "is_kho"}) {
            ZNamedValue *property = s->parts().customProperties().find(ZStringTable::instance().intern(flag), false);
            ASSERT_NE(property, nullptr) << flag;
            EXPECT_EQ(property->value.numberOr0(), hasFlag(*s, flag) ? 1.0f : 0.0f) << flag;
        }
    }
    // Named sub-scenes are members of their parent; "desk" is not.
    VyScene *hall2 = scene("hall2");
    EXPECT_NE(hall2->parts().customProperties().find(ZStringTable::instance().intern("ho_attic"), false), nullptr);
    EXPECT_EQ(hall2->parts().customProperties().find(ZStringTable::instance().intern("desk"), false), nullptr);
    // The registered class makes "ho_attic"; a kind without a maker gives a plain scene.
    EXPECT_NE(dynamic_cast<CountingScene *>(scene("hall2_ho_attic")), nullptr);
    EXPECT_EQ(dynamic_cast<CountingScene *>(scene("hall2_mg_lock")), nullptr);
    EXPECT_EQ(content->findScene("a name nobody interned 4711"), nullptr);
    EXPECT_EQ(ZStringTable::instance().find("a name nobody interned 4711"), nullptr);
}

// A gameplay sub-scene is classified by its name alone: one whose class data/templates.cfg gives
// keeps the flag and the membership its name gives it, and a name that only picks a class of its
// own ("board", "board_...") gives neither.
TEST_F(ContentTest, SubScenesAreClassifiedByTheirNameAlone) {
    static const VySceneKind templated({.className = "TemplatedScene", .maker = makeCountingScene});
    static const VySceneKind board({.className = "BoardScene", .maker = makeCountingScene});
    startEngine("");
    VySceneKindRegistry &kinds = engine->module<VyContentModule>()->sceneKinds();
    kinds.addClass(templated);
    kinds.addWord("board", board);
    writeGameFile("data/templates.cfg", "mg_clock=TemplatedScene\nzz_shelf=TemplatedScene\n");
    loadContent("data/pack/data/scenes/hall/hall\n"
                "data/pack/data/scenes/hall/mg_clock/mg_clock\n"
                "data/pack/data/scenes/hall/zz_shelf/zz_shelf\n"
                "data/pack/data/scenes/hall/board/board\n"
                "data/pack/data/scenes/hall/board_two/board_two\n");
    const struct {
        const char *fullName;
        const char *localName;
        const char *flags;
        bool member;
    } cases[] = {
        {"hall_mg_clock", "mg_clock", "gameplay mg ", true},
        {"hall_zz_shelf", "zz_shelf", "gameplay zz ", true},
        {"hall_board", "board", "gameplay ", false},
        {"hall_board_two", "board_two", "gameplay ", false},
    };
    VyScene *hall = scene("hall");
    ASSERT_NE(hall, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fullName);
        VyScene *s = scene(c.fullName);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(dynamic_cast<CountingScene *>(s), nullptr) << "made of its own class";
        EXPECT_EQ(flagsOf(*s), c.flags);
        ZNamedValue *flag = s->parts().customProperties().find(ZStringTable::instance().intern("is_mini_game"), false);
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->value.numberOr0(), std::string(c.flags).find("mg") != std::string::npos ? 1.0f : 0.0f);
        EXPECT_EQ(hall->parts().customProperties().find(ZStringTable::instance().intern(c.localName), false) != nullptr,
                  c.member);
    }
}

TEST_F(ContentTest, FactoryKindsOfTheContentModuleByNameAndTemplates) {
    startEngine("");
    writeGameFile("data/templates.cfg", "credits_room=ZSceneCredits\nodd=NoSuchClass\n");
    RecordingContent &c = loadContent("");
    VySceneFactory factory(c, &engine->module<VyContentModule>()->sceneKinds());
    ZStringTable::instance().intern("credits_room");
    ZStringTable::instance().intern("odd");
    // The content module's generic kinds; a mini-game or templates class no module registered
    // gives a plain scene or none.
    const struct {
        const char *name;
        const char *className;
        bool zoomZone, miniGame;
    } cases[] = {
        {"ho", "CountingScene", false, false}, {"hox", "VyScene", false, false},
        {"zuma", "VyScene", false, false},     {"mg_untangle", "VyScene", false, true},
        {"zz_desk", "VyScene", true, false},   {"mg_lock", "VyScene", false, true},
        {"hall", "VyScene", false, false},
    };
    for (const auto &k : cases) {
        const VySceneKind *kind = factory.kindOf(k.name);
        ASSERT_NE(kind, nullptr) << k.name;
        EXPECT_STREQ(kind->className(), k.className) << k.name;
        EXPECT_EQ(kind->zoomZone(), k.zoomZone) << k.name;
        EXPECT_EQ(kind->miniGame(), k.miniGame) << k.name;
    }
    std::unique_ptr<VyScene> zuma = factory.createScene("zuma");
    ASSERT_NE(zuma, nullptr);
    EXPECT_EQ(dynamic_cast<CountingScene *>(zuma.get()), nullptr);
    EXPECT_EQ(factory.kindOf("credits_room"), nullptr) << "the credits module registers its class";
    // A templates class no module registered is refused, with one log line that names it.
    EXPECT_EQ(factory.kindOf("odd"), nullptr);
    LogCapture log;
    EXPECT_EQ(factory.createScene("odd"), nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("Scene: data/templates.cfg gives scene \"odd\" the class \"NoSuchClass\", which no module "
                        "registered: the scene is not made, ERROR"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    // A kind that names a class no module makes gives a plain scene and says so.
    const VySceneKind unmade({.className = "VySceneUnmade"});
    LogCapture unmadeLog;
    std::unique_ptr<VyScene> plain = factory.make(unmade, "odd");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CountingScene *>(plain.get()), nullptr);
    EXPECT_NE(unmadeLog.text().find("Scene: no module makes VySceneUnmade, scene \"odd\" is a plain scene"),
              std::string::npos)
        << unmadeLog.text();
}

TEST_F(ContentTest, EmptySceneListHoldsOnlyTheRootAndLoadsToTheEnd) {
    startEngine("");
    RecordingContent &c = loadContent("");
    ASSERT_EQ(c.stack().scenes().size(), 1u);
    EXPECT_EQ(c.rootScene(), scene("game"));
    EXPECT_FLOAT_EQ(engine->packages().loadingPercentage(), 100.0f);
    EXPECT_EQ(c.contentType()->kind, 0);
    EXPECT_EQ(ZContentType("main").kind, 10);
    EXPECT_EQ(ZContentType("se").kind, 20);
    EXPECT_EQ(ZContentType("ce").kind, 30);
}

// Ticks until the transition is idle again, from a switch request.
int ticksToIdle(VyContent &c) {
    int ticks = 0;
    do {
        c.updateOnce();
        ticks++;
    } while (c.transitionState() != VySceneTransition::kIdle && ticks < 1000);
    return ticks;
}

// The scenes' time (time-animated pictures, effects, the particles `render` draws, the classic
// match-3 clock) is the content's tick count: it used to stay 0 in a running game.
TEST_F(ContentTest, ScenesReadTheContentsTickCount) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\n");
    const int before = c.tickCount();
    for (int i = 0; i < 7; i++) c.updateOnce();
    EXPECT_EQ(c.tickCount(), before + 7);
    ASSERT_NE(scene("room")->host(), nullptr);
    EXPECT_EQ(scene("room")->host()->sceneTick().contentTick(), before + 7);
}

// Text typed between two ticks reaches the scenes with the next tick's input, once.
TEST_F(ContentTest, ScenesSeeTheTextTypedForTheirTick) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\n");
    const VySceneHost *host = scene("room")->host();
    ASSERT_NE(host, nullptr);
    for (const char32_t unit : {U'a', U'\u00e9'}) {
        KEvent typed{};
        typed.type = KEvent::kChar;
        typed.character = unit;
        engine->input().take(typed);
    }
    c.updateOnce();
    ASSERT_EQ(host->input().strokes.size(), 2u);
    EXPECT_EQ(host->input().strokes[1].code, 0xE9u);
    c.updateOnce();
    EXPECT_TRUE(host->input().strokes.empty()) << "the next tick types nothing again";
}

TEST_F(ContentTest, TransitionTickCounts) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/data/scenes/hall/hall\n");
    VyScene *room = scene("room");
    VyScene *hall = scene("hall");

    // The tick after a request is blocked by the request's own busy report, so every switch
    // below takes one tick more than its steps.
    // No main scene: the switch and a fade-in of "#open_time" 0.5 (50 ticks, the switch tick first).
    c.stack().transition().gotoScene(nullptr, nullptr);
    EXPECT_EQ(ticksToIdle(c), 1 + 50);
    EXPECT_EQ(c.mainScene(), room);
    EXPECT_FLOAT_EQ(c.transitionVisibility(), 1.0f);

    struct Case {
        float closeTime;
        float openTime;
        int ticks;  // fade-out, the blocked tick, then the switch tick that also starts the fade-in
    } const cases[] = {
        {0.3f, 0.1f, 30 + 1 + 10}, {0.0f, 0.0f, 1 + 1 + 1}, {-2.0f, 0.0f, 1 + 1 + 1}, {0.004f, 0.006f, 1 + 1 + 1}};
    for (const Case &k : cases) {
        VyScene *from = c.mainScene();
        VyScene *to = from == room ? hall : room;
        setNumber(from, "#close_time", k.closeTime);
        setNumber(to, "#open_time", k.openTime);
        c.stack().transition().gotoScene(to, nullptr);
        EXPECT_EQ(ticksToIdle(c), k.ticks) << k.closeTime << " " << k.openTime;
        EXPECT_EQ(c.mainScene(), to);
    }

    // A second request for the same target changes nothing; another target half-way continues
    // from the visibility reached.
    setNumber(c.mainScene(), "#close_time", 1.0f);
    VyScene *current = c.mainScene();
    VyScene *other = current == room ? hall : room;
    c.stack().transition().gotoScene(other, nullptr);
    for (int i = 0; i < 41; i++) c.updateOnce();
    EXPECT_NEAR(c.transitionVisibility(), 0.6f, 1e-5);
    c.stack().transition().gotoScene(other, nullptr);
    c.updateOnce();
    EXPECT_NEAR(c.transitionVisibility(), 0.59f, 1e-5);
    c.stack().transition().gotoScene(current, nullptr);
    EXPECT_EQ(c.transitionTarget(), current);
    c.updateOnce();  // blocked by the new request
    c.updateOnce();
    // The counter restarts at the integer part of 100 - 100 x 0.59 (40 or 41 as the float falls).
    EXPECT_NEAR(c.transitionVisibility(), 0.585f, 0.006f);
}

// The frame whose tick ends the fade-out starts the frame timing afresh and runs no further
// tick, so the switch's tick, which loads the next scene, comes first in a frame that starts as
// soon as the faded-out one is shown; the switch itself restarts the ticks. "*" marks a frame
// that restarted the timing.
TEST_F(ContentTest, TheFramesAroundASwitchRestartTheFrameTiming) {
    struct Case {
        const char *name;
        float transitionSceneTime;  // negative: no transition scene
        float closeTime;
        int ticksPerFrame;
        const char *frames;  // the transition's state after each frame
    } const cases[] = {
        {"a plain switch", -1.0f, 0.03f, 1, "1 1 1 2* 3* 0 "},
        {"after the transition scene's time", 0.02f, 0.03f, 1, "1 1 1 2 2 2 2* 3* 0 "},
        // The request's blocked tick, then two ticks of fade-out: the switch's tick is the next
        // frame's first, and the fade-in's last follows it there.
        {"a fade-out that ends on a frame's first tick", -1.0f, 0.02f, 2, "1 2* 0* "},
        {"a fade-out that ends on a frame's last tick", -1.0f, 0.03f, 2, "1 2* 0* "},
    };
    for (const Case &k : cases) {
        QuietHost host;
        host.ticksPerFrame = k.ticksPerFrame;
        startEngine("startup=room\n", "none=none\n", &host);
        RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/data/scenes/hall/hall\n"
                                          "data/pack/common/veil/veil\n");
        c.stack().transition().gotoScene(nullptr, nullptr);
        ticksToIdle(c);
        c.stack().setForcedTicks(0);  // the first switch's restart: every frame has the host's ticks
        if (k.transitionSceneTime >= 0.0f) {
            setNumber(scene("veil"), "#transition_scene_time", k.transitionSceneTime);
            c.rootScene()->variable("##transition_scene")->setObject(scene("veil"), ZValueType::Scene);
        }
        setNumber(scene("room"), "#close_time", k.closeTime);
        setNumber(scene("hall"), "#open_time", 0.02f);
        c.stack().transition().gotoScene(scene("hall"), nullptr);
        std::string frames;
        for (int frame = 0; frame < 20 && (frame == 0 || c.transitionState() != VySceneTransition::kIdle); frame++) {
            const int before = host.frameTimingResets;
            c.update();
            frames += std::to_string(c.transitionState()) + (host.frameTimingResets > before ? "* " : " ");
        }
        EXPECT_EQ(frames, k.frames) << k.name;
        EXPECT_EQ(c.mainScene(), scene("hall")) << k.name;
        TearDown();
    }
}

TEST_F(ContentTest, TransitionSceneTimeDelaysTheSwitch) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/common/veil/veil\n");
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    VyScene *veil = scene("veil");
    setNumber(veil, "#transition_scene_time", 0.5f);
    c.rootScene()->variable("##transition_scene")->setObject(veil, ZValueType::Scene);
    setNumber(c.mainScene(), "#close_time", 0.0f);
    c.stack().transition().gotoScene(scene("room") == c.mainScene() ? veil : scene("room"), nullptr);
    c.updateOnce();  // the one-tick fade-out
    int waited = 0;
    while (c.transitionState() == 2 && waited < 1000) {
        c.updateOnce();
        waited++;
    }
    // The blocked tick after the request, 51 ticks of waiting, the switch tick.
    EXPECT_EQ(waited, 1 + 51 + 1);

    // State 4 with a transition time of 0 ends at once without dividing by zero.
    setNumber(veil, "#transition_scene_time", 0.0f);
    c.setTransitionState(4);
    c.setTransitionFactor(1.0f);
    c.updateOnce();
    EXPECT_EQ(c.transitionState(), 0);
    EXPECT_TRUE(std::isfinite(c.transitionVisibility()));
}

TEST_F(ContentTest, PopupOpenCloseTicksAndBounce) {
    startEngine("startup=room\nscenes.zoom_zones.bounce=1\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/data/scenes/room/ho_desk/ho_desk\n"
                                      "data/pack/data/scenes/room/zz_shelf/zz_shelf\n");
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    auto *desk = static_cast<CountingScene *>(scene("room_ho_desk"));
    VyScene *shelf = scene("room_zz_shelf");

    // A zoom zone with the bounce: open over 100 ticks, the zoom sampled along the way.
    setNumber(shelf, "#open_time", 1.0f);
    c.openPopupScene(shelf, nullptr, false);
    std::vector<float> zooms;
    for (int i = 0; i < 100; i++) {
        c.updateOnce();
        zooms.push_back(shelf->view().camera()->zoom());
    }
    EXPECT_NEAR(zooms[49], 0.617f, 0.001f);  // a = 0.5
    EXPECT_NEAR(zooms[89], 1.092f, 0.001f);  // a = 0.9
    EXPECT_NEAR(zooms[99], 1.0f, 1e-5f);
    EXPECT_LT(zooms[0], 0.0f) << "the bounce dips below 0 at the start";
    EXPECT_EQ(c.stack().popups().lower().back()->state, ZMiniSceneInfo::kSteady);

    // "#layer" 1.4 stays in the lower stack, 1.5 goes up; opening an open popup only raises it.
    setNumber(desk, "#layer", 1.5f);
    setNumber(desk, "#open_time", 0.0f);
    c.openPopupScene(desk, nullptr, false);
    ASSERT_EQ(c.stack().popups().upper().size(), 1u);
    c.openPopupScene(desk, nullptr, false);
    EXPECT_EQ(desk->log, "open ");
    c.updateOnce();
    EXPECT_EQ(desk->log, "open opened ");
    EXPECT_EQ(c.activeScene(), desk);

    // Closing with 0 frames: close and closed at once, the record goes on the next tick.
    c.closePopupScene(desk, 0);
    EXPECT_EQ(desk->log, "open opened close closed ");
    c.updateOnce();
    EXPECT_TRUE(c.stack().popups().upper().empty());
    EXPECT_EQ(c.activeScene(), shelf);

    // A closing popup whose camera zoom reached 0 still steps and maps without a division by 0.
    c.closePopupScene(shelf, 3);
    for (int i = 0; i < 4; i++) c.updateOnce();
    EXPECT_TRUE(c.stack().popups().lower().empty());
    shelf->view().camera()->updateView();
    EXPECT_TRUE(std::isfinite(shelf->view().camera()->view().x));
}

TEST_F(ContentTest, WaitingSendsClicksToDummyClickElseToTheScene) {
    startEngine("startup=ho_room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/ho_room/ho_room\n");
    auto *room = static_cast<CountingScene *>(scene("ho_room"));
    ASSERT_NE(room, nullptr);
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    c.updateOnce();  // the tick after the fade-in is the first one not waiting
    ASSERT_FALSE(c.tickReport().waiting());

    const bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool press[2] = {true, false};
    const bool release[2] = {false, false};
    // A steady scene takes the click itself, once, with the pointer in game coordinates (the
    // wide-screen offsets added; no window here, so the mouse is at 0, 0).
    engine->layout().offsetX = 128.0f;
    engine->layout().offsetY = 16.0f;
    const int before = room->inputs;
    engine->input().record(keys, press, 0);
    c.updateOnce();
    EXPECT_EQ(room->inputs, before + 1);
    EXPECT_EQ(room->clicksSeen, 1);
    EXPECT_EQ(room->pointerSeen.x, 128.0f);
    EXPECT_EQ(room->pointerSeen.y, 16.0f);
    EXPECT_EQ(c.rootScene()->variable("##pointer_x")->numberOr0(), 128.0f);
    c.updateOnce();  // the button is still held: no second click
    EXPECT_EQ(room->clicksSeen, 1);
    engine->layout().offsetX = engine->layout().offsetY = 0.0f;
    EXPECT_EQ(std::count(c.calls.begin(), c.calls.end(), "on_dummy_click"), 0);
    engine->input().record(keys, release, 0);
    c.updateOnce();

    // Something running (a popup opening) makes the next tick wait: the scene gets no input and
    // a click goes to "on_dummy_click" when a script declared it.
    room->script().compileText("fun on_dummy_click {\n}\n", room->script().topBlock, "t", false);
    VyContentScripts::link(room->script());
    setNumber(room, "#open_time", 1.0f);
    c.openPopupScene(scene("ho_room"), nullptr, false);  // already the main scene: just a record
    c.updateOnce();
    ASSERT_TRUE(c.tickReport().waiting());
    const int during = room->inputs;
    engine->input().record(keys, press, 0);
    c.updateOnce();
    EXPECT_EQ(room->inputs, during);
    EXPECT_EQ(std::count(c.calls.begin(), c.calls.end(), "on_dummy_click"), 1);
    EXPECT_FALSE(engine->input().pending().buttonPressed[0]) << "a press is seen by one tick only";
    engine->input().record(keys, release, 0);
}

// A popup of the upper layers is offered a click first; a click it does not take goes on to the
// HUD (drawn below it). Under a popup of the lower layers the HUD comes first, as ever.
TEST_F(ContentTest, AClickAnUpperPopupLeavesReachesTheHud) {
    startEngine("startup=ho_room\n");
    writeGameFile("data/pack/common/hud/hud.script", "fun on_dummy_click {\n  add ##hud_clicks 1\n}\n");
    RecordingContent &c = loadContent("data/pack/common/hud/hud\n"
                                      "data/pack/data/scenes/ho_room/ho_room\n"
                                      "data/pack/data/scenes/ho_menu/ho_menu\n");
    auto *room = static_cast<CountingScene *>(scene("ho_room"));
    auto *menu = static_cast<CountingScene *>(scene("ho_menu"));
    ASSERT_TRUE(room && menu);
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    const bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool press[2] = {true, false};
    const bool release[2] = {false, false};
    ZValue *hudClicks = c.rootScene()->variable("##hud_clicks");
    struct Case {
        float layer;
        int menuClicks;  // the popup saw the click
    } const cases[] = {{2.0f, 1}, {0.0f, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.layer);
        setNumber(menu, "#layer", k.layer);
        setNumber(menu, "#open_time", 0.0f);
        c.openPopupScene(menu, nullptr, false);
        for (int i = 0; i < 10 && (c.activeScene() != menu || c.tickReport().waiting()); i++) c.updateOnce();
        ASSERT_EQ(c.activeScene(), menu);
        ASSERT_FALSE(c.tickReport().waiting());
        hudClicks->setNumber(0.0f);
        menu->clicksSeen = 0;
        engine->input().record(keys, press, 0);
        c.updateOnce();
        engine->input().record(keys, release, 0);
        c.updateOnce();
        EXPECT_EQ(hudClicks->numberOr0(), 1.0f) << "the HUD had the click";
        EXPECT_EQ(menu->clicksSeen, k.menuClicks);
        EXPECT_EQ(room->clicksSeen, 0);
        c.closePopupScene(menu, 0);
        for (int i = 0; i < 10 && c.activeScene() != room; i++) c.updateOnce();
    }
}

// Any click takes the keyboard focus from every focused box of the active scene, not only from
// the first.
TEST_F(ContentTest, AClickTakesTheFocusFromEveryBox) {
    startEngine("startup=room\n");
    writeGameFile("data/pack/data/scenes/room/room.scene", "O KUIEdit_first\nO KUIEdit_second\nO KUIEdit_third\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\n");
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    c.updateOnce();
    VyScene *room = scene("room");
    for (const char *name : {"KUIEdit_first", "KUIEdit_third"}) {
        ZSceneElement *box = room->findElement(name);
        ASSERT_TRUE(box && box->textInput()) << name;
        box->textInput()->focused = true;
    }
    const bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool press[2] = {true, false};
    const bool release[2] = {false, false};
    engine->input().record(keys, press, 0);
    c.updateOnce();
    engine->input().record(keys, release, 0);
    EXPECT_EQ(room->parts().findFocusedTextInput(), nullptr);
}

// A script timer still counting keeps the content waiting; once it has run, the game is idle.
TEST_F(ContentTest, ScriptTimersKeepTheContentWaiting) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\n");
    VyScene *room = scene("room");
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    c.updateOnce();
    ASSERT_FALSE(c.tickReport().waiting());

    room->script().compileText("fun start_timer {\n  after 0.05 {\n    set #done 1\n  }\n}\n", room->script().topBlock,
                               "t", false);
    VyContentScripts::link(room->script());
    VyContentScripts::call(room->script().function("start_timer"));
    int waitingTicks = 0;
    for (int i = 0; i < 20; i++) {
        c.updateOnce();
        if (c.tickReport().waiting()) waitingTicks++;
    }
    EXPECT_EQ(room->variable("#done")->numberOr0(), 1.0f);
    EXPECT_GE(waitingTicks, 4);
    EXPECT_LE(waitingTicks, 6);
    EXPECT_FALSE(c.tickReport().waiting());
}

// The engine builds a second content on its loader thread while the main thread keeps updating
// the current one; the swap happens once the current content reaches its switching state.
TEST_F(ContentTest, LoaderThreadBuildsWhileTheCurrentContentRuns) {
    writeGameFile("data/first/scenes.cfg", "data/first/data/scenes/a/a\n");
    writeGameFile("data/second/scenes.cfg", "data/second/data/scenes/b/b\ndata/second/data/scenes/b/zz_c/zz_c\n");
    startEngine("startup=a\n", "main=first\nsecond=second\n");
    auto *first = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(engine->packages().startContentLoad("second"));
    int ticks = 0;
    while (engine->packages().isLoaderRunning() && ticks < 100000) {
        first->updateOnce();
        ticks++;
    }
    engine->packages().waitForLoader();
    // The loader may finish before the first content's start-up transition has shown "a":
    // the current content keeps running until it has.
    for (int i = 0; i < 1000 && first->mainScene() != first->findScene("a"); ++i) first->updateOnce();
    auto *second = dynamic_cast<VyContent *>(engine->packages().loadedContent());
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->contentName(), "second");
    EXPECT_NE(second->findScene("b_zz_c"), nullptr);
    EXPECT_EQ(first->mainScene(), first->findScene("a"));
}

// A content whose load goes through the given percentages, one frame of the main thread each:
// the loader reports a step and waits until the main thread has drawn a frame with it.
struct SlowLoad {
    static inline std::atomic<int> reported{-1};  // index of the step reported, -1: none yet
    static inline std::atomic<int> seen{-1};      // index of the step the main thread has seen
    static constexpr float kSteps[] = {5.0f, 40.0f, 75.0f};
};

class SlowContent : public VyContent {
public:
    using VyContent::VyContent;
    bool load() override {
        for (int step = 0; step < int(std::size(SlowLoad::kSteps)); step++) {
            engine()->packages().setLoadingPercentage(SlowLoad::kSteps[step]);
            SlowLoad::reported = step;
            while (SlowLoad::seen.load() < step) std::this_thread::yield();
        }
        return VyContent::load();
    }
};

// Builds the content "second" as a SlowContent; leaves every other one to the content module.
class SlowContentModule final : public VyEngineModule {
public:
    const char *moduleName() const override { return "slow content"; }
    std::unique_ptr<VyEngineContent> createContent(VyEngine &engine, const char *folder, const char *name) override {
        if (std::string(name ? name : "") != "second") return nullptr;
        return std::make_unique<SlowContent>(&engine, *engine.module<VyScriptModule>()->runtime(), folder, name);
    }
};

// While another content loads, each frame the current content's active scene reads the loader's
// progress in "#e_content_loading_percentage" as a number.
TEST_F(ContentTest, TheActiveSceneSeesTheLoadingPercentageEachFrame) {
    writeGameFile("data/first/scenes.cfg", "data/first/data/scenes/a/a\n");
    writeGameFile("data/second/scenes.cfg", "data/second/data/scenes/b/b\n");
    engine = TestEngineBuilder()
                 .with<VyScriptModule>()
                 .with<SlowContentModule>()
                 .with<VyContentModule>()
                 .gameCfg("startup=a\n")
                 .contentCfg("main=first\nsecond=second\n")
                 .start();
    auto *first = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_NE(first, nullptr);
    engine->runState().active = true;  // as the game sets it once the engine is made
    // The start-up transition shows "a" first.
    for (int i = 0; i < 1000 && first->activeScene() != first->findScene("a"); ++i) engine->frame();
    VyScene *a = first->findScene("a");
    ASSERT_EQ(first->activeScene(), a);
    ASSERT_FALSE(a->variable("#e_content_loading_percentage")->isNumber()) << "no load, no percentage";

    SlowLoad::reported = -1;
    SlowLoad::seen = -1;
    // A failed check lets the load go on, so that the engine's end can wait for it.
    struct Release {
        ~Release() { SlowLoad::seen = int(std::size(SlowLoad::kSteps)); }
    } release;
    ASSERT_TRUE(engine->packages().startContentLoad("second"));
    for (int step = 0; step < int(std::size(SlowLoad::kSteps)); step++) {
        while (SlowLoad::reported.load() < step) std::this_thread::yield();
        engine->frame();
        const ZValue *shown = a->variable("#e_content_loading_percentage");
        ASSERT_TRUE(shown && shown->isNumber()) << "step " << step;
        EXPECT_FLOAT_EQ(shown->number, SlowLoad::kSteps[step]);
        SlowLoad::seen = step;
    }
    engine->packages().waitForLoader();
    ASSERT_NE(engine->packages().loadedContent(), nullptr);
    EXPECT_FALSE(engine->packages().isLoading());
    // Once loaded, the frames no longer touch it.
    a->variable("#e_content_loading_percentage")->setNumber(-1.0f);
    engine->frame();
    EXPECT_FLOAT_EQ(a->variable("#e_content_loading_percentage")->number, -1.0f);
}

// The pressed element follows the pointer (plus its grab offset) inside its move target while the
// button is held: a band of the target's size about its pivot, along the axes of its drag mode.
TEST_F(ContentTest, DragKeepsThePressedElementInsideItsTarget) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\n");
    c.stack().transition().gotoScene(nullptr, nullptr);
    ticksToIdle(c);
    VyScene *room = scene("room");
    ZSceneElement target, piece, holder;
    target.init(room, "tray");
    piece.init(room, "piece");
    holder.init(room, "holder");
    // The tray spans x 0..200 and y 0..100.
    target.placeQuad(100.0f, 50.0f);
    target.sizeQuad(200.0f, 100.0f);
    target.setPivot(0.5f, 0.5f);
    holder.placeQuad(30.0f, 40.0f);

    const bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool held[2] = {true, false};
    const bool released[2] = {false, false};
    struct Case {
        const char *name;
        int mode;
        float grabX, grabY;  // the pointer sits at 0, 0 (no window)
        bool withParent;
        float x, y;  // the element's position afterwards (it starts at 7, 7)
    } cases[] = {
        {"both axes, held to the band", 0, 500, -20, false, 200, 0},
        {"both axes, inside the band", 0, 50, 60, false, 50, 60},
        {"x only, past the left end", 1, -500, 60, false, 0, 7},
        {"x only, relative to the parent", 1, 150, 60, true, 120, 7},
        {"y only, relative to the parent", 3, 10, 500, true, 7, 60},
        {"free", 2, 500, -20, false, 500, -20},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        piece.cells().moveTo(7.0f, 7.0f);
        piece.links().setParent(k.withParent ? &holder : nullptr);
        piece.parts().makeDrag().moveTarget = &target;
        piece.parts().makeDrag().mode = int8_t(k.mode);
        c.sceneTick().press(&piece, {k.grabX, k.grabY});
        engine->input().record(keys, held, 0);
        c.updateOnce();
        EXPECT_EQ(c.sceneTick().drag().started, &piece);
        EXPECT_EQ(c.sceneTick().drag().dragged, &piece);
        EXPECT_TRUE(piece.parts().isDragging());
        EXPECT_FLOAT_EQ(piece.cells().x().numberOr0(), k.x);
        EXPECT_FLOAT_EQ(piece.cells().y().numberOr0(), k.y);
        c.updateOnce();
        EXPECT_EQ(c.sceneTick().drag().started, nullptr) << "started on the first tick only";
        EXPECT_EQ(c.sceneTick().drag().dragged, &piece);

        engine->input().record(keys, released, 0);
        c.updateOnce();
        EXPECT_EQ(c.sceneTick().drag().released, &piece);
        EXPECT_EQ(c.sceneTick().drag().pressed, nullptr);
        EXPECT_FALSE(piece.parts().isDragging());
    }
    EXPECT_FLOAT_EQ(piece.findCustomProperty("forced_x", false)->value.numberOr0(), 500.0f);
    EXPECT_EQ(std::count(c.calls.begin(), c.calls.end(), "pre_process_move"), 2);

    // Without a target the element is dragged but stays where it is.
    piece.parts().makeDrag().moveTarget = nullptr;
    piece.cells().moveXTo(7.0f);
    c.sceneTick().press(&piece, {});
    engine->input().record(keys, held, 0);
    c.updateOnce();
    EXPECT_EQ(c.sceneTick().drag().dragged, &piece);
    EXPECT_FLOAT_EQ(piece.cells().x().numberOr0(), 7.0f);
    engine->input().record(keys, released, 0);
    c.updateOnce();
}

// Losing the focus puts a taken element back; regaining it runs "on_resume" with the particle
// multiplier given, marks the resume and runs one tick at the next update.
TEST_F(ContentTest, PauseAndResume) {
    startEngine("startup=room\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/common/paused_menu/paused_menu\n");
    EXPECT_TRUE(c.hasPausedMenu());
    ZSceneElement piece;
    piece.init(scene("room"), "piece");
    c.sceneTick().setTakenElement(&piece);
    c.pause();  // no window and no "white" picture: the menu is not drawn
    EXPECT_EQ(c.sceneTick().carried().takenElement, nullptr);

    c.resume(0.25f);
    EXPECT_EQ(std::count(c.calls.begin(), c.calls.end(), "on_resume"), 1);
    EXPECT_FLOAT_EQ(c.particleMultiplier(), 0.25f);
    EXPECT_EQ(c.resumeMark(), 1);
    EXPECT_EQ(c.stack().forcedTicks(), 1);

    content.reset();
    EXPECT_FALSE(loadContent("data/pack/data/scenes/room/room\n").hasPausedMenu());
}

}  // namespace

// Missed clicks in quick succession on a scene that counts them start the penalty at the limit:
// the scene's "ho_punishment" runs, the pointer's penalty counts down and keeps the game waiting.
// A scene telling its host that it took a click (or that a hidden object was found) starts the
// count again.
TEST_F(ContentTest, MissedClicksInQuickSuccessionStartThePenalty) {
    struct Case {
        const char *what;
        int gap;          // ticks from one click to the next
        float pointerY;   // game coordinates
        bool singleplay;  // the main scene's "#singleplay" is 1
        int clicks;
        int clearedAfter;  // the click after which a scene clears the count, 0: none
        int punishedAt;    // the click that starts the penalty, 0: none
    } cases[] = {
        {"the fourth click within the window", 2, 0.0f, false, 5, 0, 4},
        {"a window as long as the gap", 19, 0.0f, false, 5, 0, 4},
        {"clicks too far apart", 21, 0.0f, false, 6, 0, 0},
        {"the pointer below the limit line", 2, 1400.0f, false, 6, 0, 0},
        {"a single-play scene", 2, 0.0f, true, 6, 0, 0},
        {"a scene cleared the count after the second", 2, 0.0f, false, 6, 2, 5},
    };
    const bool keys[VyInputSnapshot::kKeyCount] = {};
    const bool press[2] = {true, false};
    const bool release[2] = {false, false};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        content.reset();
        engine.reset();
        startEngine("startup=room\nhud.overclick.timeout=0.2\nhud.overclick.pause=0.1\n");
        RecordingContent &c = loadContent("data/pack/data/scenes/room/room\n");
        VyScene *room = scene("room");
        setNumber(room, "#has_overclick", 1.0f);
        setNumber(c.rootScene(), "##overclick_limit", 3.0f);
        if (t.singleplay) setNumber(room, "#singleplay", 1.0f);
        c.stack().transition().gotoScene(nullptr, nullptr);
        ticksToIdle(c);
        c.updateOnce();
        ASSERT_FALSE(c.tickReport().waiting());
        ScreenLayoutGuard layout(engine->layout(), 512.0f, 384.0f, 0.0f, t.pointerY);

        int punishedAt = 0;
        for (int click = 1; click <= t.clicks; click++) {
            engine->input().record(keys, press, 0);
            c.updateOnce();
            engine->input().record(keys, release, 0);
            if (std::count(c.calls.begin(), c.calls.end(), "ho_punishment") > 0) {
                punishedAt = click;
                break;
            }
            if (click == t.clearedAfter) room->host()->clearMissedClicks();
            for (int i = 1; i < t.gap; i++) c.updateOnce();
        }
        EXPECT_EQ(punishedAt, t.punishedAt);
        if (!punishedAt) continue;
        // 10 ticks of penalty, the game waiting while it runs; the count starts again at 0.
        EXPECT_EQ(c.overclick().missedClicks(), 0);
        int waitingTicks = 0;
        for (int i = 0; i < 20; i++) {
            c.updateOnce();
            waitingTicks += c.tickReport().waiting() ? 1 : 0;
        }
        EXPECT_GE(waitingTicks, 8);
        EXPECT_LE(waitingTicks, 10);
        EXPECT_EQ(c.overclick().penaltyTicks(), 0);
    }
}

// The particles layer's "ho_punishment" becomes the penalty emitter, which follows the pointer.
TEST_F(ContentTest, PenaltyEmitterComesFromTheParticlesLayer) {
    startEngine("startup=room\n");
    writeGameFile("data/pack/common/particles/particles.scene", "O ho_punishment:spark.png\nW 4\nH 4\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/common/particles/particles\n");
    ASSERT_NE(c.stack().layer(VyContent::Layer::Particles), nullptr);
    VyParticleSystemInstance *penalty = c.overclick().emitter();
    ASSERT_NE(penalty, nullptr);
    EXPECT_EQ(penalty->owner, c.stack().layer(VyContent::Layer::Particles)->findElement("ho_punishment"));
    EXPECT_EQ(penalty->scene, c.stack().layer(VyContent::Layer::Hud));
    EXPECT_TRUE(std::find(c.runningEmitters().begin(), c.runningEmitters().end(), penalty) ==
                c.runningEmitters().end());
    EXPECT_EQ(c.startNamedParticles("ho_punishment", nullptr, false, scene("room"), 0, 0, false)->owner,
              penalty->owner);
    EXPECT_EQ(c.startNamedParticles("none", nullptr, false, scene("room"), 0, 0, false), nullptr);

    ScreenLayoutGuard layout(engine->layout(), 512.0f, 384.0f, 40.0f, 30.0f);
    c.updateOnce();
    EXPECT_FLOAT_EQ(penalty->offsetX, 40.0f);
    EXPECT_FLOAT_EQ(penalty->offsetY, 30.0f);

    // Without the element there is none, and the ticks skip it.
    content.reset();
    writeGameFile("data/pack/common/particles/particles.scene", "O other:spark.png\nW 4\nH 4\n");
    RecordingContent &plain = loadContent("data/pack/data/scenes/room/room\ndata/pack/common/particles/particles\n");
    EXPECT_EQ(plain.overclick().emitter(), nullptr);
    plain.updateOnce();
}

// Each layer is the scene of its fixed name; a content without those scenes has no layers.
TEST_F(ContentTest, LayersAreTheScenesOfTheirNames) {
    startEngine("startup=room\n");
    using Layer = VyContent::Layer;
    const struct {
        Layer layer;
        const char *name;
    } layers[] = {
        {Layer::Images, "images"},
        {Layer::Hud, "hud"},
        {Layer::OverHud, "over_hud"},
        {Layer::SystemMessages, "system_messages"},
        {Layer::Journal, "journal"},
        {Layer::Particles, "particles"},
        {Layer::Inventory, "inventory_scene"},
        {Layer::Pointers, "pointers"},
    };
    std::string list = "data/pack/data/scenes/room/room\n";
    for (const auto &l : layers) list += std::string("data/pack/common/") + l.name + "/" + l.name + "\n";
    RecordingContent &c = loadContent(list);
    for (const auto &l : layers) {
        SCOPED_TRACE(l.name);
        ASSERT_NE(scene(l.name), nullptr);
        EXPECT_EQ(c.stack().layer(l.layer), scene(l.name));
    }

    content.reset();
    RecordingContent &plain = loadContent("data/pack/data/scenes/room/room\n");
    for (const auto &l : layers) EXPECT_EQ(plain.stack().layer(l.layer), nullptr) << l.name;
}

// The journal layer's objective elements 00-09 are found at load, each by its kind and number
// (missing ones are null), and the journal's scripts reach the location-task check.
TEST_F(ContentTest, JournalLayerGivesItsObjectivesAndTheLocationCheck) {
    startEngine("startup=room\n");
    writeGameFile("data/pack/common/journal/journal.scene", "O objective_title_00\nO objective_text_00\n"
                                                            "O completed_title_00\nO objective_text_03\n"
                                                            "O completed_title_09\nO objective_title_10\n");
    writeGameFile("data/pack/common/journal/journal.script", "fun check_room {\n  call check_location_tasks\n}\n");
    RecordingContent &c = loadContent("data/pack/data/scenes/room/room\ndata/pack/common/journal/journal\n");
    ASSERT_NE(c.stack().layer(VyContent::Layer::Journal), nullptr);
    VyScene &journal = *c.stack().layer(VyContent::Layer::Journal);
    const struct Case {
        int number;
        const char *title, *text, *completed;  // null: none
    } cases[] = {
        {0, "objective_title_00", "objective_text_00", "completed_title_00"},
        {3, nullptr, "objective_text_03", nullptr},
        {9, nullptr, nullptr, "completed_title_09"},
        {5, nullptr, nullptr, nullptr},
    };
    auto found = [&journal](const char *name) { return name ? journal.findElement(name) : nullptr; };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.number);
        const VyContentSystem::JournalObjective &objective = c.system().journalObjective(t.number);
        EXPECT_EQ(objective.title, found(t.title));
        EXPECT_EQ(objective.text, found(t.text));
        EXPECT_EQ(objective.completedTitle, found(t.completed));
    }
    EXPECT_NE(c.system().journalObjective(0).title, nullptr);

    // The room has nothing left to do: -1.
    ZValue *state = c.rootScene()->variable("##location_tasks_state");
    c.rootScene()->variable("##check_location_name")->setText(ZStringTable::instance().intern("room"));
    state->setNumber(5.0f);
    VyContentScripts::call(journal.script().function("check_room"));
    EXPECT_EQ(state->numberOr0(), -1.0f);

    // Without a journal layer there are no objectives.
    content.reset();
    RecordingContent &plain = loadContent("data/pack/data/scenes/room/room\n");
    EXPECT_EQ(plain.stack().layer(VyContent::Layer::Journal), nullptr);
    EXPECT_EQ(plain.system().journalObjective(0).title, nullptr);
}

// A generated content makes only the common folder's scenes and the named scenes, each with its
// sub-scenes, from the scene list of the package it derives from.
TEST_F(ContentTest, GeneratedContentMakesTheCommonAndTheNamedScenesWithTheirTrees) {
    startEngine("", "pack=pack\ncommon=pack/common\n");
    auto info = std::make_unique<ZGeneratedContentInfo>();
    ZStringTable &strings = ZStringTable::instance();
    info->name = strings.intern("gen");
    info->folder = strings.intern("pack");
    info->originalName = strings.intern("pack");
    for (const char *name : {"kitchen", "nowhere"}) info->sceneNames.append(const_cast<char *>(strings.intern(name)));
    engine->packages().list().generated.push_back(std::move(info));

    writeGameFile("data/pack/scenes.cfg", "data/pack/common/hud/hud\n"
                                          "data/pack/common/hud/tips/tips\n"
                                          "data/pack/data/scenes/hall/hall\n"
                                          "data/pack/data/scenes/hall/zz_desk/zz_desk\n"
                                          "data/pack/data/scenes/kitchen/kitchen\n"
                                          "data/pack/data/scenes/kitchen/zz_oven/zz_oven\n");
    content = loadTestContent(*engine, "pack", "gen");
    std::vector<std::string> names;
    for (const auto &s : content->stack().scenes()) names.push_back(s->identity().fullName);
    EXPECT_EQ(names, (std::vector<std::string>{"game", "hud", "hud_tips", "kitchen", "kitchen_zz_oven"}));
    ASSERT_NE(scene("kitchen_zz_oven"), nullptr);
    EXPECT_EQ(scene("kitchen_zz_oven")->identity().parentScene, scene("kitchen"));
    EXPECT_TRUE(scene("hud")->identity().isSystem);
    EXPECT_TRUE(scene("kitchen")->identity().isTopLevel);

    // The package itself still makes every scene.
    content.reset();
    RecordingContent &whole = loadContent("data/pack/data/scenes/hall/hall\ndata/pack/data/scenes/kitchen/kitchen\n");
    EXPECT_EQ(whole.stack().scenes().size(), 3u);
}
