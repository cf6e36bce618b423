// A realistic set of script files (common scripts, a scene script with tasks, actions, signals,
// functions and includes) compiled and linked the way a content loads them, also on a loader
// thread while the main thread uses another content of the same runtime.

#include "ScriptDump.h"

#include "tests/support/GameFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <thread>

namespace {

const char kCommonPre[] = R"(; shared by every scene
include common_tasks
fun on_item_added %item {
  set ##last_item %item
  signal !!item_added
}
init {
  set ##visits_00 0
  set_int ##hint_delay 30
}
)";

const char kCommonTasks[] = R"(fun @take_key.hover_hint {
  ; nothing yet
}
fun show_all %group {
  for_each %e %group {
    show %e
  }
}
)";

const char kKitchenScript[] = R"(; the kitchen
include kitchen_doors.txt
init {
  hide $key_glow
  set #drawers_open 0
  set #notes[0] ~first
  set #notes_01 ~second
}
task take_key $key {
  on_pick 1 {
    pick #^key !key_taken {
      complete @take_key
    }
  }
}
action drawer $drawer_01 {
  on_click 0 {
    add #drawers_open 1
    if #drawers_open >= 2 {
      enable @open_safe
      msg safe_hint 3
    } else {
      sound s'drawer
    }
  }
}
task open_safe $safe {
  on_use ^key 0 {
    animate $safe 0.5 0 10 {
      after 0.5 {
        goto c'hall 0 0
      }
    }
    complete @open_safe
  }
}
on !!item_added {
  if_element ##last_item {
    call &show_all $$glows
  }
}
on key_taken {
  wait !door_closed {
    print ~closed
  }
}
fun count_notes %n {
  count_array %n #notes
  math #total %n * 2 + 1
  set #x kitchen::#drawers_open
  set #y #notes[#drawers_open].name
}
)";

const char kKitchenDoors[] = R"(task leave $door {
  on_goto c'hall {
    goto hall
  }
}
)";

class ScriptSet : public testing::Test {
protected:
    // The files are written for each test: other tests of the program use the same names.
    void SetUp() override {
        gameFolder();
        writeGameFile("data/scripts/common_pre.script", kCommonPre);
        writeGameFile("data/scripts/common_tasks.script", kCommonTasks);
        writeGameFile("data/scripts/common_post.script", "on leave {\n  stop_all\n}\n");
        writeGameFile("data/scenes/kitchen/kitchen.script", kKitchenScript);
        writeGameFile("data/scenes/kitchen/kitchen_doors.txt", kKitchenDoors);
    }

    // A content with the root scene, the kitchen with its elements and the hall.
    static void build(TestContent &content) {
        TestScene *root = content.addScene("game");
        content.addItem(root, "key");
        TestScene *kitchen = content.addScene("kitchen", "data/scenes/kitchen", nullptr, kVySceneGameplay);
        for (const char *name : {"key", "key_glow", "drawer_01", "safe", "door"}) content.addElement(kitchen, name);
        content.addGroup(kitchen, "glows");
        content.addScene("hall", "data/scenes/hall", nullptr, kVySceneGameplay);
    }

    // Compiles every scene, then links every scene, as the content load does.
    static void load(TestContent &content) {
        for (auto &scene : content.scenes) scene->script->loadSceneScripts();
        for (auto &scene : content.scenes) scene->script->link();
    }
};

TEST_F(ScriptSet, CompilesAndLinksWithoutErrors) {
    VyScriptRuntime runtime;
    TestContent content(runtime);
    build(content);
    load(content);
    // "stop_all" is no command: reported with its file and line, once for each scene.
    EXPECT_EQ(content.reports, std::vector<std::string>(3, "Error in script common_post, line 2: Unknown command"));

    VySceneScript *kitchen = content.scenes[1]->script.get();
    const std::string dump = dumpBlock(kitchen->topBlock, content);
    // Common functions, the included file in place, the scene's own statements in order.
    // The include of common_pre comes first; a task function is a member form.
    EXPECT_EQ(dump.find("fun prop(@kitchen:take_key).hover_hint"), 0u) << dump;
    EXPECT_LT(dump.find("fun &kitchen:show_all var:%group"), dump.find("fun &kitchen:on_item_added var:%item"));
    EXPECT_NE(dump.find("task @kitchen:leave var:$door"), std::string::npos);
    EXPECT_LT(dump.find("task @kitchen:leave"), dump.find("task @kitchen:take_key"));
    EXPECT_NE(dump.find("pick var:#^key !kitchen:key_taken {"), std::string::npos) << dump;
    EXPECT_NE(dump.find("on_use item:^key num:0 B{"), std::string::npos) << dump;
    EXPECT_NE(dump.find("set var:#x so13(scene:c'kitchen,text:#drawers_open)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("set var:#y prop(idx(var:#notes)[var:#drawers_open]).name"), std::string::npos);
    EXPECT_NE(dump.find("goto scene:c'hall num:0 num:0"), std::string::npos);
    EXPECT_NE(dump.find("on !game:item_added B{"), std::string::npos);
    EXPECT_NE(dump.find("call &kitchen:show_all group:$$glows"), std::string::npos);
    // #notes_01 is slot 1 of #notes.
    ZScriptArray *notes = arrayOf(*kitchen->variable("#notes")->value);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ((*notes)[1], kitchen->variable("#notes_01")->value);
    // The hall has only the common scripts.
    EXPECT_EQ(content.scenes[2]->script->topBlock.commands.count(),
              content.scenes[0]->script->topBlock.commands.count());
}

// The loader thread compiles and links a content (and registers a further table, as a scene with
// its own built-ins does) while the main thread uses a loaded content of the same runtime.
TEST_F(ScriptSet, LoaderThreadCompilesWhileTheMainThreadRuns) {
    static const VyScriptCommandDescription extraTable[] = {
        {VyScriptCommandKind::Command, "drop_side", "e*", nullptr},
        {},
    };
    VyScriptRuntime runtime;
    TestContent running(runtime);
    build(running);
    load(running);
    VySceneScript *kitchen = running.scenes[1]->script.get();

    std::thread loader([&runtime] {
        for (int round = 0; round < 3; round++) {
            TestContent loading(runtime);
            build(loading);
            load(loading);
            runtime.commands().append(extraTable);
        }
    });
    for (int i = 0; i < 2000; i++) {
        char name[32];
        snprintf(name, sizeof name, "#run_%02d", i % 100);
        kitchen->variable(name);
        running.variableSet(1).variable(name + 1);
        runtime.commands().find(internText("show"));
        char text[64] = "";
        appendValueText(*kitchen->variable("#drawers_open")->value, text, sizeof text, &running);
    }
    loader.join();
    EXPECT_EQ(runtime.commands().tableCount(), 2);
}

// Every script of the demo game parses and links without a report (each file on its own, in a
// scene of its folder's name). The shared blocks of data/scripts/ go into the task that includes
// them, so they are compiled inside one.
TEST(DemoScripts, EveryScriptCompilesAndLinks) {
    namespace fs = std::filesystem;
    const fs::path data = VY_DEMO_DATA_DIR;
    ASSERT_TRUE(fs::is_directory(data));
    for (const auto &entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".script") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (entry.path().parent_path().filename() == "scripts") text = "task shared $shared {\n" + text + "}\n";
        VyScriptRuntime runtime;
        TestContent content(runtime);
        content.addScene("game");
        TestScene *scene = content.addScene(entry.path().parent_path().filename().c_str());
        scene->script->compileText(text.c_str(), scene->script->topBlock, entry.path().stem().c_str(), false);
        scene->script->link();
        EXPECT_TRUE(content.reports.empty()) << entry.path() << ": " << content.reports.front();
        // A bare function name means a function of this scene: a `call` of the root's functions
        // from a scene needs "&&" (or "game:"), else it makes an empty function of the scene and
        // does nothing. The scene natives are the ones the engine binds in the scene itself (the strategy
        // guide's page turning and the ball chain's restart among them).
        static const std::set<std::string> sceneNatives = {"on_escape",
                                                           "on_dummy_click",
                                                           "engine_request_hint",
                                                           "engine_request_glitter_hint",
                                                           "ho_do_init",
                                                           "ho_find_random_item",
                                                           "ho_pick_next_item",
                                                           "ho_reset",
                                                           "check_location_tasks",
                                                           "e_sg_next_page",
                                                           "e_sg_prev_page",
                                                           "e_sg_goto_toc",
                                                           "e_sg_goto_page",
                                                           "zuma_reset",
                                                           "swap_bullets"};
        const bool root = entry.path().filename() == "game.script";
        for (VyScriptFunction *function : scene->script->functions) {
            if (!root && function && !function->declaration && !sceneNatives.count(function->name))
                ADD_FAILURE() << entry.path() << ": calls " << function->name << ", which nothing declares";
        }
    }
}

}  // namespace
