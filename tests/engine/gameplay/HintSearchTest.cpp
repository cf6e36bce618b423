// The hint search on a whole content made by the test: scenes with their scripts, elements named by
// the conventions (zoom zones "zz_", portals "portal_", hidden-object zoom zones ":mho"), the shared
// blocks that give them their on_goto, and tasks whose handlers offer their elements. The search
// crosses scenes and portals, ends on zoom zones that lead to each other, points into hidden-object
// scenes at what their lists still ask for, and writes its choice into the HUD's variables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyGameplayModule.h"
#include "engine/gameplay/VyInteractionBuiltins.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/GameFolder.h"
#include "engine/core/base/ZIdentifiers.h"

namespace {

// scene path (under data/pack/data/scenes/) -> its scene file and script.
struct SceneSource {
    std::string sceneFile;
    std::string script;
};

class HintSearch : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        // The game's shared blocks: zoom zones and portals are ways on.
        writeGameFile("data/scripts/task_zz.script", "on_goto 0 { }\n");
        writeGameFile("data/scripts/task_portal.script", "on_goto 0 { }\n");
        writeGameFile("data/scripts/task_mho.script", "on_goto 0 { }\n");
        engine = TestEngineBuilder().with<VyScriptModule>().with<VyContentModule>().start();
        VyScriptRuntime &runtime = *engine->module<VyScriptModule>()->runtime();
        installElementBuiltins(runtime);
        installInteractionBuiltins(runtime);
        VyGameplayModule::registerSceneKinds(engine->module<VyContentModule>()->sceneKinds());
    }
    void TearDown() override {
        content.reset();
        engine.reset();
    }

    // A content of these scenes (and the HUD layer), with the given scene active.
    VyContent &load(const std::map<std::string, SceneSource> &scenes, const char *active) {
        std::string list = "data/pack/common/hud/hud\n";
        for (const auto &[path, source] : scenes) {
            const std::string folder = "data/pack/data/scenes/" + path.substr(0, path.rfind('/'));
            const std::string name = path.substr(path.rfind('/') + 1);
            writeGameFile(folder + "/" + name + ".scene", source.sceneFile);
            writeGameFile(folder + "/" + name + ".script", source.script);
            list += folder + "/" + name + "\n";
        }
        writeGameFile("data/pack/scenes.cfg", list);
        content = loadTestContent<VyContent>(*engine);
        // The game's scripts enable their tasks; here every declared task starts enabled.
        for (const auto &made : content->stack().scenes())
            for (VyScriptTask *task : made->script().tasks)
                if (task && task->declaration) task->setState(VyScriptTaskState::Enabled);
        VyScene *activeScene = active ? scene(active) : nullptr;
        content->setScenesInPlay(activeScene, activeScene);
        return *content;
    }

    VyScene *scene(const char *fullName) { return content->findScene(ZStringTable::instance().intern(fullName)); }
    VySceneHo *hoScene(const char *fullName) { return dynamic_cast<VySceneHo *>(scene(fullName)); }
    ZValue &hud(const char *name) { return *content->stack().layer(VyContent::Layer::Hud)->variable(name); }
    const char *hintedName() {
        const ZValue &element = hud("#hint_element");
        return element.type == ZValueType::Element ? static_cast<ZSceneElement *>(element.object)->name() : "";
    }

    ZSceneElement *hudElement(const char *name) {
        const ZValue &value = hud(name);
        return value.type == ZValueType::Element ? static_cast<ZSceneElement *>(value.object) : nullptr;
    }

    std::unique_ptr<VyEngine> engine;
    std::unique_ptr<VyContent> content;
};

// A task on an element that the hint may point at.
std::string clickTask(const char *task, const char *element) {
    return std::string("task ") + task + " $" + element + " {\n  on_click 0 { }\n}\n";
}

// hall leads to the zoom zones desk and shelf, which lead to each other, and through a portal to
// the cellar with its zoom zone crate.
std::map<std::string, SceneSource> house() {
    return {
        {"hall/hall", {"O zz_desk\nO zz_shelf\nO portal_cellar\nO clock\n", ""}},
        {"hall/zz_desk/zz_desk", {"O zz_shelf\nO drawer\n", ""}},
        {"hall/zz_shelf/zz_shelf", {"O zz_desk\nO book\n", ""}},
        {"cellar/cellar", {"O zz_crate\nO barrel\n", ""}},
        {"cellar/zz_crate/zz_crate", {"O key\n", ""}},
    };
}

TEST_F(HintSearch, NothingWithoutAnActiveScene) {
    VyContent &c = load(house(), nullptr);
    hud("#hint_shown").setNumber(2.0f);
    hud("#hint_element").setNumber(5.0f);
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 0.0f);
    EXPECT_TRUE(hud("#hint_element").isNone());
}

TEST_F(HintSearch, ElementInTheActiveSceneWins) {
    auto scenes = house();
    scenes["hall/hall"].script = clickTask("wind", "clock");
    scenes["cellar/zz_crate/zz_crate"].script = clickTask("take", "key");
    VyContent &c = load(scenes, "hall");
    scene("hall")->findElement("clock")->getMember(ZId::cx)->setNumber(300.0f);
    scene("hall")->findElement("clock")->getMember(ZId::cy)->setNumber(200.0f);
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 1.0f);
    EXPECT_STREQ(hintedName(), "clock");
    EXPECT_FLOAT_EQ(hud("#hint_x").numberOr0(), 300.0f) << "the camera at rest changes nothing";
    EXPECT_FLOAT_EQ(hud("#hint_y").numberOr0(), 200.0f);
}

TEST_F(HintSearch, ZoomZonesThatLeadToEachOtherEnd) {
    auto scenes = house();
    scenes["hall/zz_shelf/zz_shelf"].script = clickTask("read", "book");
    VyContent &c = load(scenes, "hall");
    ASSERT_EQ(scene("hall_zz_desk")->findElement("zz_shelf")->links().linkedScene(), scene("hall_zz_shelf"));
    ASSERT_EQ(scene("hall_zz_shelf")->findElement("zz_desk")->links().linkedScene(), scene("hall_zz_desk"));
    c.hints().requestHint();
    // The book lies behind the zoom zone: the hint shows the way in, as a near hint.
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 1.0f);
    EXPECT_STREQ(hintedName(), "zz_shelf");

    // With nothing to do anywhere, the search still ends.
    scenes["hall/zz_shelf/zz_shelf"].script = "";
    VyContent &empty = load(scenes, "hall");
    empty.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 0.0f);
    EXPECT_TRUE(empty.hints().state().explored.empty()) << "the portal records are freed";
}

TEST_F(HintSearch, ThroughAPortalToAnotherLocation) {
    auto scenes = house();
    scenes["cellar/zz_crate/zz_crate"].script = clickTask("take", "key");
    VyContent &c = load(scenes, "hall");
    ASSERT_EQ(scene("hall")->findElement("portal_cellar")->links().portalScene(), scene("cellar"));
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 2.0f);
    EXPECT_STREQ(hintedName(), "portal_cellar");
    ASSERT_EQ(hud("#hint_scene").type, ZValueType::Scene);
    EXPECT_EQ(hud("#hint_scene").object, scene("cellar"));
    EXPECT_EQ(hud("#hint_scene2").object, scene("cellar"));
}

TEST_F(HintSearch, TaskHintWhenNoElement) {
    auto scenes = house();
    scenes["hall/hall"].script = "task remember $clock {\n  on_hint { }\n}\n";
    VyContent &c = load(scenes, "hall");
    // Through the HUD's native, as the game's scripts ask for it.
    c.stack().layer(VyContent::Layer::Hud)->script().function("engine_request_hint")->call(true, 0);
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 3.0f);
    ASSERT_EQ(hud("#hint_element").type, ZValueType::Task);
    EXPECT_EQ(hud("#hint_element").object, scene("hall")->script().task("remember"));
}

TEST_F(HintSearch, HiddenOrNoHintElementsAreNotOffered) {
    auto scenes = house();
    scenes["hall/hall"].sceneFile += "O lamp\n";
    scenes["hall/hall"].script = clickTask("wind", "clock") + clickTask("light", "lamp");
    VyContent &c = load(scenes, "hall");
    scene("hall")->findElement("clock")->setVisible(false);
    scene("hall")->findElement("lamp")->getMember(ZId::no_hint)->setNumber(1.0f);
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 0.0f);
    scene("hall")->findElement("clock")->getMember(ZId::pro_active)->setNumber(1.0f);
    c.hints().requestHint();
    EXPECT_STREQ(hintedName(), "clock") << "a pro-active element counts while hidden";
}

// The hint's HUD variables come back with a game save, pointing into the content that reads it,
// and so does the mark that keeps an element out of hints.
TEST_F(HintSearch, TheHintAndTheNoHintMarksComeBackWithASave) {
    struct Case {
        const char *what;
        std::string hallScript;
        float shown;
        std::function<const void *(VyScene &hall)> hinted;
    };
    const Case cases[] = {
        {"a way to another location", clickTask("light", "lamp"), 2.0f,
         [](VyScene &hall) -> const void * { return hall.findElement("portal_cellar"); }},
        {"a task", clickTask("light", "lamp") + "task remember $clock {\n  on_hint { }\n}\n", 3.0f,
         [](VyScene &hall) -> const void * { return hall.script().task("remember"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto scenes = house();
        scenes["hall/hall"].sceneFile += "O lamp\n";
        scenes["hall/hall"].script = c.hallScript;
        if (c.shown == 2.0f) scenes["cellar/zz_crate/zz_crate"].script = clickTask("take", "key");
        VyContent &first = load(scenes, "hall");
        ZSceneElement *lamp = scene("hall")->findElement("lamp");
        lamp->getMember(ZId::no_hint)->setNumber(1.0f);
        lamp->bookkeeping().setModified(true);
        first.hints().requestHint();
        ASSERT_EQ(hud("#hint_shown").numberOr0(), c.shown);
        ASSERT_EQ(hud("#hint_element").object, c.hinted(*scene("hall")));
        VySaveArchive writer;
        ASSERT_TRUE(writer.beginWrite());
        {
            VyScriptSaveArchive archive(writer, first);
            ASSERT_TRUE(first.saves().serializeState(archive));
        }
        const std::vector<uint8_t> bytes = writer.bytes();

        // The next start of the game: a content of its own reads the save.
        std::unique_ptr<VyContent> saved = std::move(content);
        VyContent &loaded = load(scenes, nullptr);
        VySaveArchive reader;
        ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
        reader.setResolving(true);
        {
            VyScriptSaveArchive archive(reader, loaded);
            ASSERT_TRUE(loaded.saves().serializeState(archive));
        }
        EXPECT_EQ(hud("#hint_shown").numberOr0(), c.shown);
        EXPECT_EQ(hud("#hint_element").object, c.hinted(*scene("hall")));
        if (c.shown == 2.0f) {
            EXPECT_EQ(hud("#hint_scene").object, scene("cellar"));
        }
        EXPECT_EQ(scene("hall")->findElement("lamp")->cells().noHint().numberOr0(), 1.0f);

        // The lamp stays out of the next hint too.
        loaded.setScenesInPlay(scene("hall"), scene("hall"));
        loaded.hints().requestHint();
        EXPECT_EQ(hud("#hint_element").object, c.hinted(*scene("hall")));
        content.reset();
    }
}

TEST_F(HintSearch, LocationTasks) {
    auto scenes = house();
    scenes["hall/zz_desk/zz_desk"].script = clickTask("open", "drawer");
    scenes["cellar/cellar"].script = "fun ask_cellar {\n  check_location_tasks #left #scene\n}\n"
                                     "fun ask_named {\n  check_location_tasks #left 5\n}\n";
    VyContent &c = load(scenes, "hall");
    ZValue result;
    ZValue sceneValue;
    c.hints().checkLocationTasks(&result, scene("hall"));
    EXPECT_EQ(result.numberOr0(), 0.0f) << "the only task lies in a zoom zone";
    c.hints().checkLocationTasks(&result, scene("cellar"));
    EXPECT_EQ(result.numberOr0(), -1.0f);

    // The journal's form reads the location's name and answers in a root variable.
    c.rootScene()->variable("##check_location_name")->setText(ZStringTable::instance().intern("hall"));
    VyScene *journal = c.stack().layer(VyContent::Layer::Journal);
    journal ? journal->script().function("check_location_tasks")->call(true, 0)
            : c.hints().checkLocationTasks(nullptr, nullptr);
    EXPECT_EQ(c.rootScene()->variable("##location_tasks_state")->numberOr0(), 0.0f);

    // From a script: without a scene the named location is checked, and the script hears of it.
    std::vector<std::string> reports;
    engine->hooks().errorCallback = [](const char *text, void *user) {
        static_cast<std::vector<std::string> *>(user)->emplace_back(text);
    };
    engine->hooks().errorUserData = &reports;
    VyScene *cellar = scene("cellar");
    ZValue *left = cellar->variable("#left");
    struct Case {
        const char *function;
        float left;
        bool reported;
    } const cases[] = {{"ask_cellar", -1.0f, false}, {"ask_named", 0.0f, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.function);
        reports.clear();
        left->setNumber(5.0f);
        VyContentScripts::call(cellar->script().function(k.function));
        EXPECT_EQ(left->numberOr0(), k.left);
        EXPECT_EQ(!reports.empty() && reports[0].find("input scene is invalid or missing!") != std::string::npos,
                  k.reported);
    }
    engine->hooks().errorCallback = nullptr;
}

TEST_F(HintSearch, GlitterNeverRepeatsWhileThereIsAChoice) {
    auto scenes = house();
    scenes["hall/hall"].sceneFile += "O lamp\n";
    scenes["hall/hall"].script = clickTask("wind", "clock") + clickTask("light", "lamp");
    VyContent &c = load(scenes, "hall");
    const ZSceneElement *previous = nullptr;
    std::set<const void *> seen;
    for (int i = 0; i < 20; i++) {
        c.hints().requestGlitterHint();
        EXPECT_EQ(hud("#hint_for_glitter").numberOr0(), 1.0f);
        ASSERT_EQ(hud("#hint_glitter_element").type, ZValueType::Element);
        const auto *chosen = static_cast<const ZSceneElement *>(hud("#hint_glitter_element").object);
        EXPECT_NE(chosen, previous);
        previous = chosen;
        seen.insert(chosen);
    }
    EXPECT_EQ(seen.size(), 2u);

    scenes["hall/hall"].script = clickTask("wind", "clock");
    VyContent &single = load(scenes, "hall");
    for (int i = 0; i < 3; i++) {
        single.hints().requestGlitterHint();
        EXPECT_EQ(hud("#hint_glitter_element").object, scene("hall")->findElement("clock"));
    }
}

// A carried element's hint also shows where it goes: the element its on_use drops it on.
TEST_F(HintSearch, TheSecondElementOfACarriedObjectIsItsDropTarget) {
    auto scenes = house();
    scenes["hall/hall"].sceneFile += "O lever\nO slot\n";
    scenes["hall/hall"].script = "task fit $slot {\n  on_use $lever { }\n}\n";
    VyContent &c = load(scenes, "hall");
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 1.0f);
    EXPECT_STREQ(hintedName(), "lever");
    EXPECT_EQ(hudElement("#hint_element_2"), scene("hall")->findElement("slot"));

    scenes["hall/hall"].script = clickTask("wind", "clock");
    VyContent &plain = load(scenes, "hall");
    plain.hints().requestHint();
    EXPECT_STREQ(hintedName(), "clock");
    EXPECT_TRUE(hud("#hint_element_2").isNone());
}

// In a hidden-object scene the hint points at an unfound object of a listed item (never at one
// waiting beyond the list, nor at one marked "no_hint"), with the element linked in its item's
// place as the second element; with every listed object found it has nothing left to show. The
// glitter shows the linked element.
TEST_F(HintSearch, HiddenObjectSceneHintsUnfoundListedObjects) {
    auto scenes = house();
    scenes["hall/ho_desk/ho_desk"] = {"O ho_key\nO ho_cup|1\nO ho_cup|2\nO ho_pen\nO ho_ink\nO box\n", ""};
    VyContent &c = load(scenes, "hall_ho_desk");
    VySceneHo *desk = hoScene("hall_ho_desk");
    ASSERT_NE(desk, nullptr);
    desk->initItems(true, 3, 0);  // debug: every item, the last beyond the three slots
    ASSERT_EQ(desk->items.size(), 4u);
    desk->findElement("ho_ink")->getMember(ZId::no_hint)->setNumber(1.0f);
    ZSceneElement *box = desk->findElement("box");
    desk->findItem("ho_cup")->linkedElement = box;

    // The glitter shows only the elements linked in place of listed objects.
    for (int i = 0; i < 3; i++) {
        c.hints().requestGlitterHint();
        EXPECT_EQ(hudElement("#hint_glitter_element"), desk->findItem("ho_cup")->slot < 3 ? box : nullptr);
    }

    std::set<std::string> expected, hinted;
    for (const auto &item : desk->items)
        if (item->slot < desk->slotCount)
            for (ZSceneElement *e : item->elements)
                if (std::string(e->name()) != "ho_ink") expected.insert(e->name());
    for (int i = 0; i < 10; i++) {
        c.hints().requestHint();
        if (hud("#hint_shown").numberOr0() == 0.0f) break;
        EXPECT_EQ(hud("#hint_shown").numberOr0(), 1.0f);
        ZSceneElement *e = hudElement("#hint_element");
        const VySceneElementHoInfo *record = hoRecord(e);
        ASSERT_TRUE(record && record->item) << hintedName();
        EXPECT_FALSE(record->found);
        const bool cup = std::string(record->item->name) == "ho_cup";
        EXPECT_EQ(hudElement("#hint_element_2"), cup ? box : nullptr) << e->name();
        hinted.insert(e->name());
        pickHoObject(*e);
    }
    EXPECT_EQ(hinted, expected);
}

// A hidden-object zoom zone of the location offers itself, through the element that leads to it,
// while its list is played; a zone with no list or a finished one is searched as a plain scene,
// though the glitter shows a zone until it is finished.
TEST_F(HintSearch, HiddenObjectZoomZoneOffersItselfWhileItsListIsPlayed) {
    auto scenes = house();
    scenes["hall/hall"].sceneFile += "O mho_box:mho\n";
    scenes["hall/mho_box/mho_box"] = {"O ho_key\nO inventory_mho_background\n", ""};
    VyContent &c = load(scenes, "hall");
    VySceneHo *box = hoScene("hall_mho_box");
    ASSERT_TRUE(box && box->identity().isZoomZone);
    ASSERT_EQ(scene("hall")->findElement("mho_box")->links().linkedScene(), box);

    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 0.0f) << "no list yet";
    c.hints().requestGlitterHint();
    EXPECT_EQ(hudElement("#hint_glitter_element"), scene("hall")->findElement("mho_box"));

    box->initItems(false, 12, 0);
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 1.0f);
    EXPECT_STREQ(hintedName(), "mho_box");

    box->active = false;
    box->finished = true;
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 0.0f);
    c.hints().requestGlitterHint();
    EXPECT_EQ(hudElement("#hint_glitter_element"), nullptr);
}

// A hidden-object zoom zone inside the open close-up of the location the player stands in is near:
// the hint points at the element that opens it, without sending the player elsewhere.
TEST_F(HintSearch, AZoneInsideAnOpenCloseUpOfTheMainLocationIsNear) {
    auto scenes = house();
    scenes["hall/zz_desk/zz_desk"].sceneFile += "O mho_drawer:mho\n";
    // (Its folder sorts after the desk's scene, so that the scene list names the desk first.)
    scenes["hall/zz_desk/zz_z/mho_drawer"] = {"O ho_key\nO inventory_mho_background\n", ""};
    VyContent &c = load(scenes, "hall");
    VySceneHo *drawer = hoScene("hall_zz_desk_mho_drawer");
    ASSERT_TRUE(drawer && drawer->identity().isZoomZone);
    ASSERT_EQ(drawer->identity().parentScene, scene("hall_zz_desk"));
    drawer->initItems(false, 12, 0);
    c.setScenesInPlay(scene("hall_zz_desk"), c.mainScene());  // the desk's close-up is open over the hall
    c.hints().requestHint();
    EXPECT_EQ(hud("#hint_shown").numberOr0(), 1.0f);
    EXPECT_STREQ(hintedName(), "mho_drawer");
    EXPECT_TRUE(hud("#hint_scene").isNone());
}

}  // namespace
