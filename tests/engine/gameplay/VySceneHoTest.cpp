// The hidden-object scene on a small scene made by the test: the list build with a seeded random
// generator (forced, ignored, interactive items, debug), clicks that find items with the disappear
// animation, strike-out and refill, placing on a target, the riddle's reward phase, iterations,
// silhouettes, the emitters the scene owns, and saving mid-scene.

#include "tests/engine/content/SceneTestSupport.h"
#include "engine/content/scene/VyElementNameScripts.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/objects/VyEffectSand.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KRandom.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFont.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A content on a 1024 x 768 screen with a root scene, whose script holds what saves read back
// (arrays among them).
class HoContent : public TestContent {
public:
    HoContent() {
        changeLayout(*this, [](VyScreenLayout &layout) {
            layout.visibleWidth = 1024;
            layout.visibleHeight = 768;
        });
    }
    VyScene *rootScene() override { return root; }
    VyScene *root = nullptr;
};

class HoScene : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        content.root = &content.addScene("data", "game");
        buildTrigTables();
        KRandom::seed(7);
        std::srand(7);
        auto made = std::make_unique<VySceneHo>(content);
        scene = made.get();
        {
            VyScene::Identity named = scene->identity();
            named.localName = named.fullName = ZStringTable::instance().intern("ho_attic");
            scene->setIdentity(named);
        }
        content.scenes.push_back(std::move(made));
    }

    // An element of the scene at (x, y), size x size.
    ZSceneElement &element(VyScene &owner, const char *name, float x = 100, float y = 100, float size = 40) {
        ZSceneElement *created = owner.pools().element().allocate();
        created->init(&owner, name);
        created->cells().moveTo(x, y);
        created->cells().setDepth(10);
        created->cells().setScale(1, 1);
        created->transform().setBaseSize(size, size);
        created->updateTransform();
        owner.elements().append(created);
        owner.parts().appendToUpdateOrder(created);
        return *created;
    }

    // A fresh scene in place of the scene, seeing the engine (a test ends with none: the engine
    // goes first).
    void remakeScene(VyEngine *engine) {
        for (auto &owned : content.scenes)
            if (owned.get() == scene) {
                owned = std::make_unique<VySceneHo>(content, engine);
                scene = static_cast<VySceneHo *>(owned.get());
                VyScene::Identity named = scene->identity();
                named.localName = named.fullName = ZStringTable::instance().intern("ho_attic");
                scene->setIdentity(named);
            }
    }

    // Script text of the scene (functions count their calls in "#calls_<name>"), then init.
    void start(const std::string &extra = "") {
        std::string text;
        for (const char *name : {"ho_finished", "ho_found", "ho_take", "ho_placed", "ho_riddle_activated",
                                 "ho_init_iteration", "ho_on_find_random_item"})
            text += std::string("fun ") + name + " {\n add #calls_" + name + " 1\n}\n";
        text += "fun e_on_enable_ho_item %name {\n add #calls_enable 1\n set #last_enabled %name\n}\n";
        text += extra;
        scene->script().compileText(text.c_str(), scene->script().topBlock, "test", false);
        scene->init();
        scene->script().link();
    }

    void run(const std::string &text) { runScriptBlock(*scene, text); }

    float number(const char *name) { return scene->variable(name)->numberOr0(); }
    int calls(const std::string &function) { return roundToInt(number(("#calls_" + function).c_str())); }

    void ticks(int n) {
        for (int i = 0; i < n; i++) scene->update();
    }
    // A frame of the game: the tick, then the list's draw (which ends the strike-outs; with no
    // font here, at once).
    void frame() {
        scene->update();
        scene->drawItemList();
    }

    std::vector<std::string> itemNames() const {
        std::vector<std::string> names;
        for (const auto &item : scene->items) names.push_back(item->name);
        return names;
    }

    VySceneHOItem *item(const char *name) { return scene->findItem(name); }

    // Five items, one of two elements.
    void fiveItems() {
        for (const char *name : {"ho_key", "ho_cup|1", "ho_cup|2", "ho_ring", "ho_bell", "ho_lamp"})
            element(*scene, name);
    }

    // Collects every listed element and runs the animations out.
    void findEverything(int maxTicks = 400) {
        for (int i = 0; i < maxTicks && scene->active; i++) {
            for (ZSceneElement *e : scene->elements())
                if (const VySceneElementHoInfo *record = hoRecord(e);
                    record && record->item && record->item->slot < scene->slotCount)
                    pickHoObject(*e);
            frame();
        }
    }

    HoContent content;
    VySceneHo *scene = nullptr;
};

// What another scene kind hangs in an element.
class OtherKind : public VyElementExtension {
public:
    static constexpr char kExtensionKind = 0;
    OtherKind() : VyElementExtension(&kExtensionKind) {}
};

// The scene's elements get their records as their scripts are made: listed objects, their picked
// copies and targets, nothing else and nothing an element already carries; a listed object
// without a text is logged.
TEST_F(HoScene, ElementsOfHiddenObjectPlayGetTheirRecordsWhenTheirScriptsAreMade) {
    OtherKind other;
    ZSceneElement &claimed = element(*scene, "target_claimed");
    claimed.setExtension(&other);
    for (const char *name : {"ho_key|2", "picked_ho_key", "target_lock", "lamp"}) element(*scene, name);
    LogCapture log;
    for (ZSceneElement *e : scene->elements()) VyElementNameScripts::make(*e->scene(), *e);
    for (const char *name : {"ho_key|2", "picked_ho_key", "target_lock"}) {
        const VySceneElementHoInfo *record = hoRecord(scene->findElement(name));
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->picked, scene->findElement(name)) << "a fresh record stands for its own element";
    }
    EXPECT_EQ(hoRecord(scene->findElement("lamp")), nullptr);
    EXPECT_EQ(claimed.extension(), &other) << "another kind's extension stays";
    EXPECT_NE(log.text().find("Missing localization for ho_key\n"), std::string::npos);
    claimed.setExtension(nullptr);
}

// A picked copy dissolving from the left (disappear type 1) is swept as far as the dissolve front
// has gone through its bounds; other disappear types sweep nothing.
TEST(HoRecord, TheDissolveFrontSweepsTheCopyOfTypeOne) {
    const struct {
        const char *name;
        int type;
        float front, bounds, sweep;
    } cases[] = {
        {"half dissolved", 1, 16, 32, 0.5f},        {"just started", 1, 0, 32, 0.0f},
        {"front past the bounds", 1, 48, 32, 1.0f}, {"empty bounds", 1, 16, 0, 0.0f},
        {"scaled away (type 2)", 2, 16, 32, -1.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VySceneElementHoInfo record;
        record.disappearing = true;
        record.disappearType = c.type;
        record.dissolveFront = c.front;
        record.minX = 8;
        record.maxX = 8 + c.bounds;
        EXPECT_TRUE(record.vanishing());
        EXPECT_FLOAT_EQ(record.sweepProgress(), c.sweep);
    }
}

TEST_F(HoScene, ListBuildChoosesCountItemsAndPlacesTheirCells) {
    fiveItems();
    start();
    ticks(3);
    run("call ho_do_init 0 3");
    EXPECT_EQ(scene->items.size(), 3u);
    EXPECT_EQ(number("#NUM_OBJECTS"), 3.0f);
    EXPECT_EQ(number("#DEBUG_MODE"), 0.0f);
    EXPECT_TRUE(scene->script().signal("ho_init")->raiseRequest);
    EXPECT_TRUE(scene->active);
    int listed = 0;
    for (const auto &i : scene->items) listed += i->elements.count();
    EXPECT_EQ(number("#total_ho_items"), float(listed));
    // Three entries: two columns, two rows around (512, 711).
    const float expected[][2] = {{428, 722.5f}, {596, 722.5f}, {428, 699.5f}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(scene->items[i]->slot, int(i));
        EXPECT_FLOAT_EQ(scene->items[i]->hudX, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(scene->items[i]->hudY, expected[i][1]) << i;
    }
    // "total_items" is counted once: a reset keeps it.
    const float total = scene->getMember("total_items")->number;
    run("call ho_reset 0 2");
    EXPECT_EQ(scene->items.size(), 2u);
    EXPECT_EQ(scene->getMember("total_items")->number, total);
}

// A game made for phones puts the list in a 6 x 2 grid over the HUD's "_ho_hud_list" (600 x 60
// centred on (400, 700): cells of 100 x 30); other games keep the cells the list build placed.
TEST_F(HoScene, APhoneGameListsItsObjectsInTheHudGrid) {
    VyScene &hud = content.addScene("data", "hud");
    ZSceneElement &grid = element(hud, "_ho_hud_list", 400, 700, 600);
    grid.transform().setBaseSize(grid.transform().baseWidth(), 60);
    grid.updateTransform();
    struct Case {
        bool phone;
        float expected[3][2];
    } const cases[] = {
        {true, {{150, 715}, {250, 715}, {350, 715}}},
        {false, {{428, 722.5f}, {596, 722.5f}, {428, 699.5f}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone ? "phone" : "desktop");
        QuietHost host;
        host.info.iPhone = c.phone;
        std::unique_ptr<VyEngine> engine = TestEngineBuilder().host(&host).make();
        remakeScene(engine.get());
        struct Forget {
            std::function<void()> run;
            ~Forget() { run(); }
        } forget{[this] { remakeScene(nullptr); }};
        fiveItems();
        start();
        ticks(3);
        run("call ho_do_init 0 3");
        ticks(1);
        ASSERT_EQ(scene->items.size(), 3u);
        for (size_t i = 0; i < 3; i++) {
            const VySceneHOItem &listed = *scene->items[i];
            ASSERT_EQ(listed.slot, int(i));
            EXPECT_FLOAT_EQ(listed.hudX, c.expected[i][0]) << i;
            EXPECT_FLOAT_EQ(listed.hudY, c.expected[i][1]) << i;
        }
        if (c.phone) {
            EXPECT_FLOAT_EQ(scene->items[0]->cellWidth, 100.0f);
        }
    }
}

TEST_F(HoScene, ArgumentsDefaultsDebugForcedAndIgnoredObjects) {
    fiveItems();
    start();
    struct Case {
        const char *statements;
        std::vector<std::string> mustHave;
        std::vector<std::string> mustLack;
        size_t count;
    };
    const Case cases[] = {
        {"call ho_reset", {}, {}, 5},         // count 12 by default: all five
        {"call ho_reset 0 -2.5", {}, {}, 5},  // -3: 12
        {"call ho_reset 1 2", {}, {}, 5},     // debug: nothing removed
        {"call ho_reset 0 1.5", {}, {}, 2},   // 2
        {"set #ho_forced_object_03 ~cup\ncall ho_reset 0 1", {"ho_cup"}, {}, 1},
        {"set #ho_forced_object_03 ~ho_ring\ncall ho_reset 0 1", {"ho_ring"}, {}, 1},
        {"set #ho_ignore_object_01 ~bell\ncall ho_reset 0 12", {}, {"ho_bell"}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statements);
        for (int i = 1; i <= 3; i++) {
            char name[32];
            std::snprintf(name, sizeof name, "#ho_forced_object_%.2d", i);
            scene->variable(name)->setNumber(0);
            std::snprintf(name, sizeof name, "#ho_ignore_object_%.2d", i);
            scene->variable(name)->setNumber(0);
        }
        run(c.statements);
        const std::vector<std::string> names = itemNames();
        EXPECT_EQ(names.size(), c.count);
        for (const std::string &name : c.mustHave)
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        for (const std::string &name : c.mustLack)
            EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    run("call ho_reset 0 12");
    EXPECT_EQ(item("ho_cup")->elements.count(), 2);
}

// Twelve names of twelve widths ("m" to "mmmmmmmmmmmm", for ho_a to ho_l) are laid out with the
// six longest in the outer columns: widths sorted, then the longest to slot 0, the next to slots
// 3, 4, 7 and 8, the sixth to slot 11. Any text in a forced-object variable, the empty one too,
// leaves the shuffled order; a number there does not.
TEST_F(HoScene, AnyForcedObjectTextKeepsTheShuffledOrderOfLongNames) {
    const char *const letters = "abcdefghijkl";
    std::string texts;
    for (int i = 0; i < 12; i++)
        texts += std::string("<TEXT><TEXT_KEY>ho_") + letters[i] + "</TEXT_KEY><TEXT_VALUE>" +
                 std::string(size_t(i + 1), 'm') + "</TEXT_VALUE></TEXT>";
    writeGameFile("data/texts/Localization.loc", "<LOCALIZATION>" + texts + "</LOCALIZATION>");
    QuietHost host;
    std::unique_ptr<VyEngine> engine = TestEngineBuilder().host(&host).with<VyResources>().with<VyLocale>().start();
    removeGameFile("data/texts/Localization.loc");
    VyFont *font = testfont::install(*engine, gameFolder());
    ASSERT_NE(font, nullptr);
    remakeScene(engine.get());
    struct Forget {
        std::function<void()> run;
        ~Forget() { run(); }
    } forget{[&] {
        remakeScene(nullptr);
        engine->module<VyLocale>()->fonts.clear();
        engine->resourceManager()->release(font);
    }};
    for (int i = 0; i < 12; i++) element(*scene, (std::string("ho_") + letters[i]).c_str());
    start();

    // The name lengths by slot.
    auto lengths = [this] {
        std::vector<int> found;
        for (const auto &listed : scene->items) found.push_back(int(listed->name[3] - 'a') + 1);
        return found;
    };
    const std::vector<int> outerColumns = {12, 2, 3, 11, 10, 6, 1, 9, 8, 5, 4, 7};
    struct Case {
        const char *forced;  // the text of "#ho_forced_object_01"; null: the number 0
        bool longNamesOutside;
    } const cases[] = {{nullptr, true}, {"", false}, {"zzz", false}};
    std::vector<std::vector<int>> kept;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.forced ? std::string("\"") + c.forced + "\"" : "number");
        ZValue *forced = scene->variable("#ho_forced_object_01");
        if (c.forced) forced->setText(c.forced);
        else forced->setNumber(0);
        KRandom::seed(7);
        std::srand(7);
        run("call ho_reset 0 12");
        ASSERT_EQ(scene->items.size(), 12u);
        if (c.longNamesOutside) EXPECT_EQ(lengths(), outerColumns);
        else {
            EXPECT_NE(lengths(), outerColumns);
            kept.push_back(lengths());
        }
    }
    // The empty text and a name of no item keep the same shuffle.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], kept[1]);
}

TEST_F(HoScene, InteractiveItemsBeyondTheForcedNumberAreDropped) {
    for (const char *name : {"ho_a", "ho_b", "ho_c", "target_ho_a", "target_ho_b", "target_ho_c", "ho_d", "ho_e"})
        element(*scene, name);
    start();
    run("call ho_do_init 0 12");
    int interactive = 0;
    for (const auto &i : scene->items) interactive += i->hasTarget ? 1 : 0;
    EXPECT_EQ(interactive, 2);
    EXPECT_EQ(scene->items.size(), 4u);
}

TEST_F(HoScene, FindingEveryItemStrikesRefillsAndFinishesOnce) {
    fiveItems();
    start();
    ticks(3);
    run("call ho_do_init 1 2");  // debug: all five listed, two shown
    ASSERT_EQ(scene->items.size(), 5u);
    EXPECT_EQ(scene->slotCount, 2);
    VySceneHOItem *first = scene->items[0].get();
    ZSceneElement *clicked = first->elements[0];

    pickHoObject(*clicked);
    EXPECT_TRUE(hoRecord(clicked)->found);
    EXPECT_TRUE(hoRecord(clicked)->disappearing);
    EXPECT_EQ(hoRecord(clicked)->disappearCounter, -70);
    EXPECT_EQ(first->collected, 1);
    EXPECT_EQ(calls("ho_found"), 1);
    EXPECT_EQ(scene->variable("#ho_found_object")->object, clicked);
    pickHoObject(*clicked);  // a second click does nothing
    EXPECT_EQ(first->collected, 1);
    EXPECT_EQ(calls("ho_found"), 1);

    // The dissolve sweeps the 40-pixel object at 0.4 pixels a tick once the pulse is over.
    int t = 0;
    while (hoRecord(clicked)->disappearing && t < 500) {
        scene->update();
        t++;
    }
    EXPECT_GT(t, 70);
    EXPECT_LT(t, 200);
    EXPECT_FALSE(clicked->isVisible());
    EXPECT_FALSE(hoRecord(clicked)->raised);
    frame();
    scene->update();
    if (first->elements.count() == 1) {
        EXPECT_TRUE(first->isDone());
        // The done slot 0 took the first waiting item from index 2 on.
        EXPECT_NE(scene->items[0].get(), first);
        EXPECT_EQ(scene->items[0]->slot, 0);
    }
    EXPECT_FALSE(scene->finished);

    findEverything();
    EXPECT_TRUE(scene->finished);
    EXPECT_FALSE(scene->active);
    EXPECT_EQ(calls("ho_finished"), 1);
    EXPECT_TRUE(scene->script().signal("ho_finish")->raiseRequest);
    ticks(20);
    EXPECT_EQ(calls("ho_finished"), 1);
}

// The list's draw decides that a strike-out has ended and the next tick counts the item done;
// while "#e_ho_disable_items" hides the list nothing is drawn and the item waits.
TEST_F(HoScene, AStrikeOutEndsOnlyWhenTheListIsDrawn) {
    element(*scene, "ho_key");
    start();
    ticks(3);
    run("call ho_do_init 0 12\nset #e_ho_disable_items 1");
    ZSceneElement *key = scene->findElement("ho_key");
    pickHoObject(*key);
    for (int i = 0; i < 400 && hoRecord(key)->disappearing; i++) frame();
    ASSERT_FALSE(hoRecord(key)->disappearing);
    EXPECT_TRUE(hoRecord(key)->strikePending);
    for (int i = 0; i < 50; i++) frame();
    EXPECT_FALSE(item("ho_key")->isDone()) << "hidden list";
    EXPECT_TRUE(hoRecord(key)->strikePending);
    ticks(50);
    EXPECT_FALSE(item("ho_key")->isDone()) << "no draw";
    scene->variable("#e_ho_disable_items")->setNumber(0.0f);
    scene->drawItemList();
    EXPECT_FALSE(item("ho_key")->isDone()) << "the next tick applies it";
    scene->update();
    EXPECT_TRUE(item("ho_key")->isDone());
    EXPECT_FALSE(hoRecord(key)->strikePending);
}

TEST_F(HoScene, DisappearTypesTwoAndThreeStrikeAfterSeventyTicks) {
    element(*scene, "ho_key");
    element(*scene, "picked_ho_key", 200, 200);
    start();
    ticks(3);
    for (int type : {3, 2}) {
        SCOPED_TRACE(type);
        scene->variable("#e_override_ho_pick")->setNumber(float(type));
        run("call ho_reset 0 12");
        ZSceneElement *key = scene->findElement("ho_key");
        ZSceneElement *picked = scene->findElement("picked_ho_key");
        ASSERT_EQ(hoRecord(key)->picked, picked);
        pickHoObject(*key);
        EXPECT_TRUE(hoRecord(picked)->disappearing);
        ticks(69);
        EXPECT_TRUE(hoRecord(picked)->disappearing);
        scene->update();
        EXPECT_FALSE(hoRecord(picked)->disappearing);
        EXPECT_EQ(hoRecord(picked)->disappearType, type);
    }
}

TEST_F(HoScene, PlacingOnATargetCallsPlacedInsteadOfFound) {
    element(*scene, "ho_plate", 100, 100);
    element(*scene, "target_ho_plate", 300, 300);
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    ZSceneElement *plate = scene->findElement("ho_plate");
    ZSceneElement *target = scene->findElement("target_ho_plate");
    ASSERT_EQ(hoRecord(plate)->target, target);
    EXPECT_EQ(hoRecord(target)->placedElement, plate);

    takeHoObject(*plate);
    EXPECT_EQ(content.sceneTick().carried().takenElement, plate);
    EXPECT_EQ(calls("ho_take"), 1);
    EXPECT_FALSE(hoRecord(plate)->found);

    pickHoObject(*plate);
    EXPECT_EQ(content.sceneTick().carried().takenElement, nullptr);
    EXPECT_FALSE(plate->isVisible());
    EXPECT_TRUE(hoRecord(plate)->collected);
    EXPECT_FALSE(hoRecord(plate)->found);
    EXPECT_EQ(calls("ho_placed"), 1);
    EXPECT_EQ(calls("ho_found"), 0);
}

// An object taken in a hidden-object scene is taken as any element is: whatever the pointer
// carried is put back (its picture given back), and the object's picture stays loaded while it is
// carried, until it is placed on its target.
TEST_F(HoScene, ATakenObjectHoldsItsPictureUntilPlaced) {
    element(*scene, "ho_plate", 100, 100);
    element(*scene, "target_ho_plate", 300, 300);
    ZSceneElement &cup = element(*scene, "cup", 200, 200);
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    ZSceneElement *plate = scene->findElement("ho_plate");
    CountingRenderable platePicture, cupPicture;
    plate->setRenderable(&platePicture);
    cup.setRenderable(&cupPicture);

    cup.take();
    ASSERT_EQ(cupPicture.uses, 1);
    takeHoObject(*plate);
    EXPECT_EQ(content.sceneTick().carried().takenElement, plate);
    EXPECT_EQ(cupPicture.uses, 0) << "the cup was put back";
    EXPECT_EQ(platePicture.uses, 1);

    pickHoObject(*plate);
    EXPECT_EQ(content.sceneTick().carried().takenElement, nullptr);
    EXPECT_EQ(platePicture.uses, 0);
    plate->setRenderable(nullptr);
    cup.setRenderable(nullptr);
}

// "ho_text_x" and "ho_text_y" are members of an element while its record has an item: where the
// item's text stands in the HUD, read afresh; any other element has no such member.
TEST_F(HoScene, HoTextPositionIsAMemberWhileTheElementHasAnItem) {
    element(*scene, "ho_plate", 100, 100);
    ZSceneElement &cup = element(*scene, "cup", 200, 200);
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    ZSceneElement *plate = scene->findElement("ho_plate");
    VySceneHOItem *item = hoRecord(plate)->item;
    ASSERT_NE(item, nullptr);
    item->hudX = 123.0f;
    item->hudY = 45.0f;
    ZValue *x = plate->getMember(ZId::ho_text_x);
    ZValue *y = plate->getMember(ZId::ho_text_y);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_FLOAT_EQ(x->numberOr0(), 123.0f);
    EXPECT_FLOAT_EQ(y->numberOr0(), 45.0f);
    item->hudX = 130.0f;
    EXPECT_FLOAT_EQ(plate->getMember(ZId::ho_text_x)->numberOr0(), 130.0f) << "read afresh";
    EXPECT_EQ(cup.getMember(ZId::ho_text_x), nullptr);
    hoRecord(plate)->item = nullptr;
    EXPECT_EQ(plate->getMember(ZId::ho_text_y), nullptr);
    hoRecord(plate)->item = item;
}

TEST_F(HoScene, ClicksReachListedObjectsThroughTheInput) {
    element(*scene, "ho_key", 100, 100);
    element(*scene, "lamp", 400, 400);
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    content.setScenesInPlay(scene, content.mainScene());
    VySceneTickState &state = content.sceneTick();
    // A wrong click finds nothing.
    state.clearTargets();
    placePointer(content, 400, 400);
    state.click();
    scene->handleInput();
    EXPECT_EQ(item("ho_key")->collected, 0);
    state.clearTargets();
    placePointer(content, 105, 95);
    state.click();
    EXPECT_TRUE(scene->handleInput());
    EXPECT_EQ(item("ho_key")->collected, 1);
    EXPECT_EQ(calls("ho_found"), 1);
}

TEST_F(HoScene, HintsFindARandomItemOrAskTheScript) {
    element(*scene, "ho_key");
    element(*scene, "ho_cup");
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    run("call ho_find_random_item");
    EXPECT_EQ(calls("ho_found"), 1);
    // An item whose elements are all hidden is shown to the script instead.
    for (ZSceneElement *e : scene->elements()) e->setVisible(false);
    run("call ho_find_random_item");
    EXPECT_EQ(calls("ho_found"), 1);
    EXPECT_EQ(calls("ho_on_find_random_item"), 1);

    run("call ho_reset 0 12");
    run("call ho_pick_next_item");
    EXPECT_EQ(calls("ho_found"), 2);
    EXPECT_TRUE(hoRecord(scene->items[0]->elements[0])->nextItemMark);
}

TEST_F(HoScene, RiddleFinishesOnlyAfterTheRewardPhase) {
    element(*scene, "ho_key");
    element(*scene, "ho_crown", 500, 500);
    start("init {\n set #ho_is_riddle 1\n set #reward ~ho_crown\n}\n");
    scene->script().runInit();
    ticks(3);
    run("call ho_do_init 0 12");
    EXPECT_EQ(itemNames(), std::vector<std::string>{"ho_key"});
    for (int i = 0; i < 300 && calls("ho_riddle_activated") == 0; i++) {
        pickHoObject(*scene->findElement("ho_key"));
        scene->update();
    }
    EXPECT_EQ(calls("ho_riddle_activated"), 1);
    EXPECT_FALSE(scene->finished);
    EXPECT_EQ(itemNames(), std::vector<std::string>{"ho_crown"});
    findEverything();
    EXPECT_TRUE(scene->finished);
    EXPECT_EQ(calls("ho_finished"), 1);
}

TEST_F(HoScene, IterationsFollowTheirGroupsAfterTheDelay) {
    for (const char *name : {"ho_a", "ho_b", "ho_c"}) element(*scene, name);
    auto group = [this](const char *name, std::vector<const char *> members) {
        ZSceneGroup *g = scene->pools().group().allocate();
        g->init(scene, name);
        for (const char *m : members) g->append(scene->findElement(m));
        scene->parts().appendGroup(g);
    };
    group("ho_iteration_1", {"ho_a", "ho_b"});
    group("ho_iteration_2", {"ho_c"});
    start();
    scene->variable("#ho_iterations_delay")->setNumber(10);
    ticks(3);
    run("call ho_do_init 0 12 2");
    EXPECT_EQ(scene->getMember("current_iteration")->number, 1.0f);
    EXPECT_EQ(scene->items.size(), 2u);
    EXPECT_EQ(scene->getMember("total_items")->number, 3.0f);
    for (int i = 0; i < 300 && !(scene->items[0]->isDone() && scene->items[1]->isDone()); i++) {
        for (const auto &listed : scene->items) pickHoObject(*listed->elements[0]);
        frame();
    }
    int waited = 0;
    while (scene->currentIteration < 2 && waited < 100) {
        scene->update();
        waited++;
    }
    EXPECT_EQ(scene->currentIteration, 2);
    EXPECT_GE(waited, 10);
    EXPECT_EQ(itemNames(), std::vector<std::string>{"ho_c"});
    EXPECT_EQ(calls("ho_init_iteration"), 2);
    findEverything(300);
    EXPECT_TRUE(scene->finished);
}

TEST_F(HoScene, SilhouettesLayOutCrumbleAndGiveWayToTheList) {
    for (const char *name : {"ho_key", "ho_cup", "ho_ring"}) element(*scene, name);
    for (const char *name : {"sil_key", "sil_cup", "sil_ring"}) element(*scene, name, 0, 0, 60);
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    scene->variable("#ho_is_siluete")->setNumber(1);
    for (const auto &i : scene->items) i->hudX = 512.0f;  // start at the centre so they arrive at once
    scene->update();
    ASSERT_TRUE(scene->silhouetteMode);
    ASSERT_EQ(scene->visibleSilhouettes.size(), 3u);
    EXPECT_EQ(calls("enable"), 3);
    std::vector<float> centres;
    for (int i = 0; i < 400; i++) scene->update();
    for (VySceneHOItem *i : scene->visibleSilhouettes) centres.push_back(i->hudX);
    EXPECT_EQ(centres, (std::vector<float>{212, 512, 812}));
    EXPECT_FLOAT_EQ(scene->visibleSilhouettes[0]->silhouette->quad().width.number, 300.0f);

    // A done item's silhouette crumbles and leaves the strip when the sand ends.
    VySceneHOItem *key = item("ho_key");
    pickHoObject(*key->elements[0]);
    bool sand = false;
    for (int i = 0; i < 400 && std::count(scene->visibleSilhouettes.begin(), scene->visibleSilhouettes.end(), key);
         i++) {
        frame();
        scene->parts().effects().forEach([&](VyEffect &e) { sand = sand || dynamic_cast<VyEffectSand *>(&e); });
    }
    EXPECT_TRUE(sand);
    EXPECT_TRUE(key->isDone());
    EXPECT_EQ(std::count(scene->visibleSilhouettes.begin(), scene->visibleSilhouettes.end(), key), 0);

    // Back to the list: every name at its saved place.
    scene->variable("#ho_is_siluete")->setNumber(0);
    scene->update();
    for (const auto &i : scene->items) {
        EXPECT_EQ(i->hudX, i->savedX);
        EXPECT_TRUE(i->shown);
    }
}

TEST_F(HoScene, SilhouetteModeIsRefusedWithoutSilhouettesAndSizeZeroIsKept) {
    element(*scene, "ho_key");
    element(*scene, "ho_cup");
    element(*scene, "sil_key", 0, 0, 0);  // a silhouette without a picture size
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    scene->variable("#ho_is_siluete")->setNumber(1);
    scene->update();
    EXPECT_EQ(number("#ho_is_siluete"), 0.0f);  // ho_cup has none
    EXPECT_FALSE(scene->silhouetteMode);

    element(*scene, "sil_cup", 0, 0, 0);
    run("call ho_reset 0 12");
    scene->variable("#ho_is_siluete")->setNumber(1);
    ticks(5);
    EXPECT_TRUE(scene->silhouetteMode);
    for (VySceneHOItem *i : scene->visibleSilhouettes) {
        EXPECT_EQ(i->silhouette->quad().width.numberOr0(), 0.0f);
        EXPECT_FALSE(std::isnan(i->hudX));
    }
}

TEST_F(HoScene, EmittersHaveOneOwnerAndNeverStopARecycledOne) {
    VyScene &particles = content.addScene("data/particles", "particles");
    VyParticleSystem definition;
    definition.parse(nullptr, "Q 0 0 1 0\nE 12 20\nL 0.1 0.2\nD 20 20\n");
    for (const char *name : {"ho_dissolve", "ho_dissolve2", "ho_dissolve3", "ho_dissolve4", "ho_dissolve5", "ho_found",
                             "ho_siluete_found"})
        element(particles, name).setParticleSystem(&definition);
    VyParticlePool &pool = content.particles();

    element(*scene, "ho_key");
    element(*scene, "ho_cup");
    element(*scene, "sil_key");
    element(*scene, "sil_cup");
    start();
    ticks(3);
    run("call ho_do_init 0 12");
    ZSceneElement *key = item("ho_key")->elements[0];
    pickHoObject(*key);
    ticks(75);
    EXPECT_NE(hoRecord(key)->dissolveEmitters[0], nullptr);
    EXPECT_EQ(scene->ownedEmitterCount(), 5);

    // A reset forgets them: they end by themselves and go back to the pool once, and an
    // emitter the pool hands out afterwards is never stopped by this scene.
    run("call ho_reset 0 12");
    EXPECT_EQ(hoRecord(key)->dissolveEmitters[0], nullptr);
    ticks(200);
    EXPECT_EQ(scene->ownedEmitterCount(), 0);
    VyParticleSystemInstance *other = pool.takeInstance();
    other->start(particles.findElement("ho_found"), true, &particles, nullptr, 0, 0);
    scene->variable("#ho_is_siluete")->setNumber(1);
    ticks(50);
    run("call ho_reset 0 12");
    ticks(50);
    EXPECT_FALSE(other->stopped);
    EXPECT_TRUE(other->running);
}

TEST_F(HoScene, ACleanReplayForgetsThePlayStateAndBuildsAfresh) {
    fiveItems();
    start();
    ticks(3);
    run("call ho_do_init 0 3");
    pickHoObject(*scene->items[0]->elements[0]);
    ticks(80);
    scene->clearPlayState();
    EXPECT_TRUE(scene->items.empty());
    EXPECT_FALSE(scene->active);
    EXPECT_EQ(scene->foundObjectCell, nullptr);
    EXPECT_EQ(scene->isSilhouetteCell, nullptr);
    ticks(5);  // nothing of the old context is reached
    scene->init();
    run("call ho_reset 0 3");
    EXPECT_EQ(scene->items.size(), 3u);
    findEverything();
    EXPECT_TRUE(scene->finished);
}

// ---- save and load ----

class HoSave : public HoScene {
protected:
    std::vector<uint8_t> save() {
        VySaveArchive archive;
        EXPECT_TRUE(archive.beginWrite());
        EXPECT_TRUE(scene->serializeKind(archive));
        return archive.bytes();
    }
    bool load(const std::vector<uint8_t> &bytes) {
        VySaveArchive archive;
        if (!archive.openFromBytes(bytes.data(), bytes.size())) return false;
        return scene->serializeKind(archive);
    }

    // The block of the scene as a file of an older version holds it: no item count before 24, no
    // total before 32, element records without their collected and enabled bytes before 13.
    std::vector<uint8_t> saveAtVersion(int32_t version) {
        VySaveArchive a;
        EXPECT_TRUE(a.beginWrite());
        auto byte = [&](int value) {
            uint8_t b = uint8_t(value);
            a.serializeBytes(&b, 1);
        };
        auto text = [&](const char *value) { a.serializeString(value); };
        byte('H');
        byte(scene->active);
        byte(scene->finished);
        for (int32_t value : {scene->currentIteration, scene->totalIterations, scene->slotCount}) a.serializeInt(value);
        if (version >= 24) {
            int32_t count = int32_t(scene->items.size());
            a.serializeInt(count);
        }
        if (version >= 32) a.serializeValue(scene->totalItemsValue);
        for (const auto &i : scene->items) {
            byte('O');
            text(i->name);
            for (int32_t value : {i->slot, i->collected, i->done}) a.serializeInt(value);
            byte(i->hasTarget);
            byte(i->drawn);
            a.serializeFloat(i->hudAlpha);
        }
        for (ZSceneElement *e : scene->elements()) {
            byte('L');
            text(e->name());
            byte(hoRecord(e) != nullptr);
            if (!hoRecord(e)) continue;
            VySceneElementHoInfo &r = *hoRecord(e);
            byte(r.found);
            a.serializeInt(r.collectedIndex);
            byte(r.disappearing);
            byte(r.strikePending);
            a.serializeInt(r.disappearCounter);
            for (float value : {r.strikeProgress, r.dissolveFront, r.minX, r.minY, r.maxX, r.maxY})
                a.serializeFloat(value);
            if (version >= 13) {
                byte(r.collected);
                byte(r.enabled);
            }
            text(r.item ? r.item->name : nullptr);
        }
        byte('X');
        // The version word of the header (its third chunk, at offset 10) written anew.
        std::vector<uint8_t> bytes = a.bytes();
        uint8_t raw[4], scrambled[4];
        for (int k = 0; k < 4; k++) raw[k] = uint8_t(uint32_t(version) >> (8 * k));
        VySaveArchive::scramble(VySaveScrambleKey(), 10, raw, scrambled, 4);
        std::copy(scrambled, scrambled + 4, bytes.begin() + 10);
        bytes[14] = VySaveArchive::checkByte(10, scrambled, 4);
        return bytes;
    }
};

TEST_F(HoSave, MidAnimationStateLoadsIdentically) {
    fiveItems();
    start();
    ticks(3);
    run("call ho_do_init 0 3");
    ZSceneElement *clicked = scene->items[0]->elements[0];
    pickHoObject(*clicked);
    ticks(40);
    const std::vector<std::string> names = itemNames();
    const int counter = hoRecord(clicked)->disappearCounter;
    const std::vector<uint8_t> bytes = save();

    run("call ho_reset 0 5");
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(itemNames(), names);
    EXPECT_EQ(scene->slotCount, 3);
    EXPECT_TRUE(scene->active);
    EXPECT_EQ(hoRecord(clicked)->disappearCounter, counter);
    EXPECT_TRUE(hoRecord(clicked)->disappearing);
    EXPECT_TRUE(hoRecord(clicked)->found);
    EXPECT_EQ(hoRecord(clicked)->item, scene->items[0].get());
    EXPECT_EQ(scene->items[0]->collected, 1);
    for (size_t i = 0; i < scene->items.size(); i++) {
        EXPECT_EQ(scene->items[i]->slot, int(i));
        int listed = 0;
        for (ZSceneElement *e : scene->elements())
            if (const VySceneElementHoInfo *record = hoRecord(e); record && record->item == scene->items[i].get())
                listed++;
        EXPECT_EQ(listed, scene->items[i]->elements.count());
    }
    // The animation resumes and the scene can still be finished.
    findEverything();
    EXPECT_TRUE(scene->finished);
}

// Files of versions 12 and 23 load: the item count (read from 24) and the total (from 32) are not
// read, so the cells are laid out as for no items (one column: every name on the centre line) and
// the total stays; version 12's element records lack the collected and enabled bytes, which then
// follow the saved state instead of what the play before the load left.
TEST_F(HoSave, OlderFileVersionsLoad) {
    fiveItems();
    start();
    ticks(3);
    for (int32_t version : {12, 23}) {
        SCOPED_TRACE(version);
        run("call ho_reset 0 3");
        ZSceneElement *clicked = scene->items[0]->elements[0];
        pickHoObject(*clicked);
        ticks(40);
        const std::vector<std::string> names = itemNames();
        const int counter = hoRecord(clicked)->disappearCounter;
        ZSceneElement *waiting = scene->items[1]->elements[0];
        const std::vector<uint8_t> bytes = saveAtVersion(version);

        // The play goes on before the load: another object is collected, the total changes.
        pickHoObject(*waiting);
        ASSERT_TRUE(hoRecord(waiting)->collected);
        scene->totalItemsValue.setNumber(99.0f);
        ASSERT_TRUE(load(bytes));
        EXPECT_EQ(itemNames(), names);
        EXPECT_EQ(scene->slotCount, 3);
        EXPECT_EQ(scene->totalItemsValue.numberOr0(), 99.0f);
        for (const auto &i : scene->items) EXPECT_FLOAT_EQ(i->hudX, 512.0f) << i->name;
        EXPECT_TRUE(hoRecord(clicked)->disappearing);
        EXPECT_EQ(hoRecord(clicked)->disappearCounter, counter);
        EXPECT_TRUE(hoRecord(clicked)->collected);
        EXPECT_TRUE(hoRecord(clicked)->enabled);
        EXPECT_FALSE(hoRecord(waiting)->found);
        EXPECT_FALSE(hoRecord(waiting)->collected) << "the saved state, not the play's";
        EXPECT_TRUE(hoRecord(waiting)->enabled);
        findEverything();
        EXPECT_TRUE(scene->finished);
    }
}

TEST_F(HoSave, TheSceneSaveCarriesTheBlockAfterTheSceneData) {
    fiveItems();
    start();
    ticks(3);
    run("call ho_do_init 0 3");
    ZSceneElement *clicked = scene->items[0]->elements[0];
    pickHoObject(*clicked);
    ticks(30);
    const std::vector<std::string> names = itemNames();
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    {
        VyScriptSaveArchive archive(writer, content);
        ASSERT_TRUE(scene->serialize(archive));
    }
    run("call ho_reset 0 5");
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    reader.setResolving(true);
    VyScriptSaveArchive archive(reader, content);
    char code = 0;
    const char *name = nullptr;
    ASSERT_TRUE(archive.serializeBytes(&code, 1) && archive.serializeString(name));  // what the content reads
    EXPECT_EQ(code, 'S');
    ASSERT_TRUE(scene->serialize(archive));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(itemNames(), names);
    EXPECT_TRUE(hoRecord(clicked)->disappearing);
}

TEST_F(HoSave, ElementsAndItemsTheSceneNoLongerHasArePassedOver) {
    fiveItems();
    element(*scene, "ho_old");
    start();
    ticks(3);
    run("call ho_do_init 1 12");
    std::vector<uint8_t> bytes = save();

    // The same scene without "ho_old": its element record is passed over with a log line.
    scene->elements().removeAt(scene->elements().indexOf(scene->findElement("ho_old")));
    LogCapture log;
    ASSERT_TRUE(load(bytes));
    EXPECT_NE(log.text().find("ho_old"), std::string::npos);
    EXPECT_EQ(item("ho_old"), nullptr);  // the saved list names it, but it has nothing left to find
    EXPECT_EQ(item("ho_key")->elements.count(), 1);
    findEverything();
    EXPECT_TRUE(scene->finished);
}

TEST_F(HoSave, DamagedSavesFailWithoutCrashing) {
    fiveItems();
    start();
    ticks(3);
    run("call ho_do_init 0 3");
    const std::vector<uint8_t> bytes = save();
    for (size_t n = 0; n < bytes.size(); n += 7) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        load(prefix);
    }
    for (size_t i = VySaveArchive::kHeaderSize; i < bytes.size(); i++) {
        std::vector<uint8_t> flipped = bytes;
        flipped[i] ^= 0x5A;
        load(flipped);
    }
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(scene->items.size(), 3u);
}

}  // namespace
