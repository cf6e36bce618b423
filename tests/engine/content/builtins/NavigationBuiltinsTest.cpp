// The navigation and task-state built-ins in a running content: switches by scene, name and
// element links; a scene replayed from its loaded state by its own script; popups; task states.

#include "engine/content/builtins/VySceneBuiltins.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KRandom.h"
#include "tests/engine/content/builtins/ContentScriptTest.h"
#include "tests/support/LogCapture.h"

#include <ostream>
#include <set>

namespace {

class NavigationBuiltins : public ContentScriptTest {};

// A child scene follows its parent in the list.
const char *const kScenes = "data/pack/data/scenes/room/room\n"
                            "data/pack/data/scenes/room/zz_shelf/zz_shelf\n"
                            "data/pack/data/scenes/hall/hall\n";

TEST_F(NavigationBuiltins, GotoFollowsSceneNameAndElementLinks) {
    writeScene("room", "O door\nO hatch\nO back\nO plain\n",
               "fun to_hall {\n goto hall\n}\n"
               "fun by_name {\n goto ~hall\n}\n"
               "fun nowhere {\n goto ~cellar\n}\n"
               "fun by_door {\n goto $door\n}\n"
               "fun by_hatch {\n goto $hatch\n}\n"
               "fun by_back {\n goto $back\n}\n"
               "fun by_plain {\n goto $plain\n}\n");
    writeScene("hall", "", "fun to_room {\n goto room\n}\n");
    writeScene("room/zz_shelf", "", "");
    VyContent &c = start(kScenes);
    VyScene *room = scene(c, "room"), *hall = scene(c, "hall"), *shelf = scene(c, "room_zz_shelf");
    ASSERT_EQ(c.mainScene(), room);

    // "goto_scene" wins over the portal; the portal over the hidden-object link.
    ZSceneElement *door = room->findElement("door");
    door->findCustomProperty("goto_scene", true)->value.setObject(shelf, ZValueType::Scene);
    door->links().leadThroughPortal(hall, false);
    room->findElement("hatch")->links().leadThroughPortal(hall, false);
    room->findElement("hatch")->links().openHoScene(shelf);
    room->findElement("back")->links().leadThroughPortal(hall, true);
    room->findElement("plain")->links().openHoScene(hall);

    struct Case {
        const char *function;
        VyScene *to;
    } const cases[] = {{"to_hall", hall},  {"by_name", hall}, {"by_door", shelf},
                       {"by_hatch", hall}, {"by_back", hall}, {"by_plain", hall}};
    for (const Case &k : cases) {
        call(room, k.function);
        EXPECT_EQ(c.transitionTarget(), k.to) << k.function;
        EXPECT_TRUE(c.tickReport().takeTaskChanged()) << k.function;
        settle(c);
        EXPECT_EQ(c.mainScene(), k.to) << k.function;
        c.stack().transition().gotoScene(room, nullptr);
        settle(c);
        c.tickReport().takeTaskChanged();
    }

    call(room, "nowhere");
    EXPECT_EQ(c.transitionTarget(), nullptr) << "a name the content lacks does nothing";
    EXPECT_EQ(c.transitionState(), VySceneTransition::kIdle);

    // A switch fades the main scene out over its "#close_time" and in over the target's "#open_time".
    room->variable("#close_time")->setNumber(0.2f);
    hall->variable("#open_time")->setNumber(0.1f);
    call(room, "to_hall");
    EXPECT_EQ(settle(c), 20 + 1 + 10);
    EXPECT_EQ(c.mainScene(), hall);
}

TEST_F(NavigationBuiltins, GotoCleanReplaysTheSceneThatAsks) {
    // The room's own script asks for the replay while a timer of its context still runs, an
    // element of the hall holds a closure of it, and it refers to a profile variable.
    writeScene("room", "O lamp\nO door\n",
               "init {\n add #inits 1\n}\n"
               "fun mark {\n set #mark 1\n}\n"
               "fun replay {\n after 5 {\n  set #late 1\n }\n fadeout hall:vase 1 {\n  set #faded 1\n }\n"
               " set #&score 3\n goto_clean room\n set #after_goto 1\n}\n"
               "fun replay_root {\n set ##kept 1\n goto_clean game\n}\n");
    writeScene("room/zz_shelf", "O book\n", "init {\n set #child_inits 1\n}\n");
    writeScene("hall", "O vase\n", "");
    VyContent &c = start(kScenes);
    VyScene *room = scene(c, "room"), *shelf = scene(c, "room_zz_shelf"), *hall = scene(c, "hall");
    c.stack().transition().gotoScene(hall, nullptr);
    settle(c);
    call(room, "mark");
    ASSERT_EQ(number(room, "#mark"), 1.0f);
    ASSERT_EQ(number(room, "#inits"), 1.0f);
    const size_t referencesBefore = c.profileReferences().size();
    ASSERT_GE(referencesBefore, 1u);

    call(room, "replay");
    EXPECT_EQ(number(room, "#after_goto"), 1.0f) << "the context that asked runs on to its end";
    EXPECT_EQ(number(room, "#mark"), 1.0f);
    tick(c);
    // A fresh context: the old values are gone, the init blocks ran once more, "#singleplay" is 1.
    EXPECT_EQ(number(room, "#mark"), 0.0f);
    EXPECT_EQ(number(room, "#after_goto"), 0.0f);
    EXPECT_EQ(number(room, "#inits"), 1.0f);
    EXPECT_EQ(number(room, "#singleplay"), 1.0f);
    EXPECT_EQ(number(shelf, "#child_inits"), 1.0f);
    EXPECT_EQ(number(shelf, "#singleplay"), 1.0f);
    EXPECT_EQ(number(hall, "#singleplay"), 0.0f) << "only the scene and its children";
    // The scene file was read afresh, not added to the elements kept.
    EXPECT_EQ(room->elements().count(), 2);
    ASSERT_NE(room->findElement("lamp"), nullptr);
    EXPECT_EQ(room->findElement("lamp")->scene(), room);
    // Nothing of the old context is kept elsewhere.
    const ZSceneElementCompletions *vaseDone = hall->findElement("vase")->parts().completions();
    EXPECT_TRUE(!vaseDone || !vaseDone->fadeDone);
    // The old statement's #&score cell is gone; the new context's own took its place.
    EXPECT_EQ(c.profileReferences().size(), referencesBefore);
    for (const auto &[name, cell] : c.profileReferences()) {
        bool owned = false;
        for (VySceneScript *script : c.scripts()) owned = owned || script->ownsCell(cell);
        EXPECT_TRUE(owned) << name;
    }

    // The switch to the replayed scene follows.
    settle(c);
    EXPECT_EQ(c.mainScene(), room);
    tick(c, 600);
    EXPECT_EQ(number(room, "#late"), 0.0f) << "the old timer went with its context";

    // The root scene, whose context the content is bound to, is never replayed.
    LogCapture log;
    call(room, "replay_root");
    tick(c);
    EXPECT_EQ(number(c.rootScene(), "##kept"), 1.0f);
    EXPECT_NE(log.text().find("goto_clean: the root scene \"game\" is not replayed"), std::string::npos);
}

// Other scenes and the root keep what they took of the replayed scene: words linked to its
// names, values copied into their variables, a wait on its signal. Afterwards each reaches the
// namesake in the new context (or the new element), or nothing; none reaches the old one.
TEST_F(NavigationBuiltins, GotoCleanRepointsWhatOtherScenesHold) {
    writeScene("room", "O lamp\n",
               "task fix {\n}\n"
               "fun opener {\n add #opened 1\n}\n"
               "fun fill {\n set #list[0] 5\n set #count 7\n}\n"
               "fun go {\n signal !go\n}\n"
               "fun replay {\n goto_clean room\n}\n");
    writeScene("room/zz_shelf", "", "");
    writeScene("hall", "O vase\n",
               "fun keep {\n set #f &room:opener\n set ##root_f &room:opener\n set #t @room:fix\n"
               " set #lamp $room:lamp\n set #list #room:list\n wait !room:go {\n  set #waited 1\n }\n}\n"
               "fun use_them {\n call room:opener\n call #f\n call ##root_f\n enable #t\n add #room:count 1\n}\n");
    VyContent &c = start(kScenes);
    VyScene *room = scene(c, "room"), *hall = scene(c, "hall");
    c.stack().transition().gotoScene(hall, nullptr);
    settle(c);
    call(room, "fill");
    call(hall, "keep");
    ASSERT_EQ(hall->variable("#list")->type, ZValueType::Array);
    ASSERT_EQ(number(room, "#count"), 7.0f);

    call(room, "replay");
    tick(c);
    const VySceneScript &fresh = room->script();
    EXPECT_EQ(number(room, "#count"), 0.0f) << "a fresh context";

    call(hall, "use_them");
    EXPECT_EQ(number(room, "#opened"), 3.0f) << "the linked word, the scene's and the root's variable";
    EXPECT_EQ(number(room, "#count"), 1.0f) << "the linked variable is the new one";
    VyScriptTask *fix = fresh.tasks.find(ZStringTable::instance().find("fix"));
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->state, VyScriptTaskState::Enabled);
    const ZValue *lamp = hall->variable("#lamp");
    EXPECT_TRUE(lamp->type == ZValueType::Element && lamp->object == room->findElement("lamp"))
        << "the element of the same name in the scene read afresh";
    EXPECT_TRUE(hall->variable("#list")->isNone()) << "the old context's array went with it";

    // The room's passes do not run while the hall is the scene in play: its signal pass is run here.
    call(room, "go");
    room->script().tickSignals();
    hall->script().tickWaitingClosures();
    EXPECT_EQ(number(hall, "#waited"), 1.0f) << "the wait follows the new signal of that name";
}

// A content name loads that content at once on the calling thread; the switch without a scene
// ends in the content change, into the named scene. A second content is not loaded while one
// waits.
TEST_F(NavigationBuiltins, GotoIntoAnotherContent) {
    writeScene("room", "", "fun away {\n goto ~yard ~other\n}\nfun third {\n goto ~lawn ~third\n}\n");
    writeScene("room/zz_shelf", "", "");
    writeScene("hall", "", "");
    for (const char *name : {"other", "third"}) {
        writeGameFile(std::string("data/") + name + "/scenes.cfg",
                      std::string("data/") + name + "/data/scenes/yard/yard\n");
        writeGameFile(std::string("data/") + name + "/data/scenes/yard/yard.scene", "");
    }
    VyContent &c = start(kScenes, "startup=room\n", "other=other\nthird=third\n");
    call(scene(c, "room"), "away");
    EXPECT_EQ(c.transitionState(), VySceneTransition::kFadingOut);
    auto *other = dynamic_cast<VyContent *>(engine->packages().waitingContent());
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->contentName(), "other");
    EXPECT_EQ(other->transitionTarget(), scene(*other, "yard"));
    call(scene(c, "room"), "third");
    EXPECT_EQ(engine->packages().waitingContent(), other);
    EXPECT_FALSE(engine->packages().isLoaderRunning()) << "no second content is built";
}

namespace {

// What a test sees of a content swapped in after a goto.
struct SwitchBuildResult {
    float yardOrder = 0, shedOrder = 0, yardDrawn = 0, shedDrawn = 0;
    std::string mainScene;
    uint32_t drawnAfter = 0;
    bool operator==(const SwitchBuildResult &) const = default;
    friend std::ostream &operator<<(std::ostream &out, const SwitchBuildResult &r) {
        return out << "inits yard " << r.yardOrder << " shed " << r.shedOrder << ", drawn " << r.yardDrawn << " "
                   << r.shedDrawn << ", main scene " << r.mainScene << ", after the swap " << r.drawnAfter;
    }
};

}  // namespace

// The goto's content is built on the loader thread while this one fades out, and swapped in at
// the end of the fade. What comes in is what a build at once on this thread gives: its init blocks
// in their order, the random numbers they drew, its first scene; and the numbers drawn after the
// swap are the same, whatever this content drew during the fade.
TEST_F(NavigationBuiltins, AContentBuiltDuringTheFadeIsTheOneBuiltAtOnce) {
    writeScene("room", "", "fun away {\n goto ~shed ~other\n}\n");
    writeScene("room/zz_shelf", "", "");
    writeScene("hall", "", "");
    writeGameFile("data/other/scenes.cfg", "data/other/data/scenes/yard/yard\ndata/other/data/scenes/shed/shed\n");
    for (const std::string name : {"yard", "shed"}) {
        writeGameFile("data/other/data/scenes/" + name + "/" + name + ".scene", "");
        writeGameFile("data/other/data/scenes/" + name + "/" + name + ".script",
                      "init {\n add ##inits 1\n set #order ##inits\n set_random #drawn 0 1000000\n}\n");
    }
    auto play = [&](bool built) {
        SwitchBuildResult result;
        VyContent &c = start(kScenes, "startup=room\n", "other=other\n");
        KRandom::seed(77u);
        if (built) {
            call(scene(c, "room"), "away");
        } else {
            // What the goto did at once before its build moved.
            engine->packages().contentLoadThread(engine->intern("other"));
            auto *waiting = dynamic_cast<VyContent *>(engine->packages().loadedContent());
            if (!waiting) return result;
            waiting->stack().transition().setFirstScene(scene(*waiting, "shed"));
            c.stack().transition().gotoScene(nullptr, nullptr);
        }
        for (int i = 0; i < 3; ++i) KRandom::next();  // the fade's own draws
        for (int i = 0; i < 1000 && c.transitionState() != VyContent::kTransitionSwitching; ++i) c.update();
        engine->frame();
        auto *other = dynamic_cast<VyContent *>(engine->packages().current());
        if (!other || other == &c) return result;
        settle(*other);
        result.yardOrder = number(scene(*other, "yard"), "#order");
        result.shedOrder = number(scene(*other, "shed"), "#order");
        result.yardDrawn = number(scene(*other, "yard"), "#drawn");
        result.shedDrawn = number(scene(*other, "shed"), "#drawn");
        result.mainScene = other->mainScene() ? other->mainScene()->identity().localName : "";
        result.drawnAfter = KRandom::next();
        TearDown();
        return result;
    };
    const SwitchBuildResult atOnce = play(false);
    const SwitchBuildResult built = play(true);
    EXPECT_EQ(atOnce.mainScene, "shed");
    EXPECT_EQ(atOnce.yardOrder, 1.0f);
    EXPECT_EQ(atOnce.shedOrder, 2.0f);
    EXPECT_NE(atOnce.yardDrawn, atOnce.shedDrawn);
    EXPECT_EQ(built, atOnce);
}

TEST_F(NavigationBuiltins, OpenAndClosePopups) {
    writeScene("room", "O zz_shelf\n",
               "fun open_shelf {\n open room_zz_shelf\n}\n"
               "fun open_by_element {\n open $zz_shelf\n}\n"
               "fun open_by_name {\n open_transparent ~room_zz_shelf\n}\n"
               "fun close_top {\n close\n}\n");
    writeScene("room/zz_shelf", "", "fun close_me {\n close #scene\n}\n");
    writeScene("hall", "", "");
    VyContent &c = start(kScenes);
    VyScene *room = scene(c, "room"), *shelf = scene(c, "room_zz_shelf");
    room->findElement("zz_shelf")->links().zoomInto(shelf);

    for (const char *function : {"open_shelf", "open_by_element", "open_by_name"}) {
        call(room, function);
        ASSERT_EQ(c.stack().popups().lower().size() + c.stack().popups().upper().size(), 1u) << function;
        tick(c, 60);
        EXPECT_EQ(c.activeScene(), shelf) << function;
        EXPECT_EQ(shelf->lifecycle().openedTransparent(), std::string(function) == "open_by_name") << function;
        call(std::string(function) == "open_shelf" ? shelf : room,
             std::string(function) == "open_shelf" ? "close_me" : "close_top");
        tick(c, 60);
        EXPECT_TRUE(c.stack().popups().lower().empty() && c.stack().popups().upper().empty()) << function;
        EXPECT_EQ(c.activeScene(), room) << function;
    }

    // A popup that opens over a drag ends it: the element is let go and drags no further.
    ZSceneElement *dragged = room->findElement("zz_shelf");
    c.sceneTick().press(dragged, {});
    dragged->parts().makeDrag().dragging = true;
    call(room, "open_shelf");
    EXPECT_EQ(c.sceneTick().drag().pressed, nullptr);
    EXPECT_FALSE(dragged->parts().isDragging());
}

// A new picture (set_image) or a music change holds the main-scene switch for the tick after it
// was asked for, so the switch takes that much longer; other statements do not.
TEST_F(NavigationBuiltins, PictureAndMusicChangesHoldTheSwitch) {
    writeScene("room", "O lamp\nO bulb\n",
               "fun swap {\n set_image lamp bulb\n}\n"
               "fun silence {\n music\n}\n"
               "fun other {\n set #x 1\n}\n"
               "fun away {\n goto hall\n}\n");
    writeScene("hall", "", "fun back {\n goto room\n}\n");
    writeScene("room/zz_shelf", "", "");
    VyContent &c = start(kScenes);
    VyScene *room = scene(c, "room");
    struct Case {
        const char *function;
        bool holds;
    } const cases[] = {{"swap", true}, {"silence", true}, {"other", false}};
    for (const Case &k : cases) {
        call(room, k.function);
        tick(c);
        EXPECT_EQ(c.stack().isBlocked(), k.holds) << k.function;
        tick(c);
        EXPECT_FALSE(c.stack().isBlocked()) << k.function << ": only for one tick";
    }
    EXPECT_EQ(room->findElement("lamp")->links().imageSource(), room->findElement("bulb"));

    call(room, "away");
    const int plain = settle(c);
    call(scene(c, "hall"), "back");
    settle(c);
    // A picture changed halfway through the fade-out holds the switch for one tick.
    call(room, "away");
    tick(c, 10);
    call(room, "swap");
    EXPECT_EQ(10 + settle(c), plain + 1);
    EXPECT_EQ(c.mainScene(), scene(c, "hall"));
}

TEST_F(NavigationBuiltins, TaskStates) {
    writeScene("room", "O lamp\nO door\nO box\n",
               "task dust {\n}\n"
               "task sweep {\n}\n"
               "action knock {\n}\n"
               "fun go {\n set #list[0] $lamp\n set #list[1] 5\n set #list[2] $box\n"
               " task_add @dust #list\n task_add @sweep door\n"
               " enable @dust\n enable @sweep\n enable @knock\n"
               " complete @dust\n disable @sweep door\n}\n"
               "fun again {\n enable @dust\n}\n"
               "fun hold {\n tmp_disable_all_tasks #scene\n}\n"
               "fun release {\n enable_tmp_disabled_tasks #scene\n}\n"
               "fun hold_actions {\n tmp_disable_all_actions #scene\n}\n");
    writeScene("hall", "", "");
    writeScene("room/zz_shelf", "", "");
    VyContent &c = start(kScenes);
    VyScene *room = scene(c, "room");
    VySceneScript &s = room->script();
    auto task = [&](const char *name) { return s.tasks.find(ZStringTable::instance().find(name)); };
    auto state = [](VyScriptTask *t) { return static_cast<int>(t->state); };

    call(room, "go");
    VyScriptTask *dust = task("dust"), *sweep = task("sweep"), *knock = task("knock");
    ASSERT_TRUE(dust && sweep && knock);
    // task_add made sub-tasks for the elements of the array (the number slot is skipped).
    std::set<const ZSceneElement *> elements;
    for (VyScriptTask *sub : dust->subTasks) elements.insert(sub->element);
    EXPECT_EQ(elements, (std::set<const ZSceneElement *>{room->findElement("lamp"), room->findElement("box")}));
    // complete leaves is_enabled at 0 and is_completed at 1; a later enable keeps is_completed.
    EXPECT_EQ(state(dust), 4);
    EXPECT_EQ(dust->isEnabled.numberOr0(), 0.0f);
    EXPECT_EQ(dust->isCompleted.numberOr0(), 1.0f);
    call(room, "again");
    EXPECT_EQ(dust->isEnabled.numberOr0(), 1.0f);
    EXPECT_EQ(dust->isCompleted.numberOr0(), 1.0f);
    // disable with an element acts on that element's sub-task only.
    ASSERT_EQ(sweep->subTasks.count(), 1);
    EXPECT_EQ(state(sweep), 2);
    EXPECT_EQ(state(sweep->subTasks[0]), 1);

    // A temporary disabling restores exactly what was enabled; one enabled in between stays so.
    sweep->setState(VyScriptTaskState::Disabled);
    call(room, "hold");
    EXPECT_EQ(state(dust), 1);
    EXPECT_EQ(dust->isEnabled.numberOr0(), 1.0f) << "only the state and the mark change";
    EXPECT_EQ(state(knock), 2) << "actions are not tasks";
    dust->isEnabled.setNumber(0.0f);
    call(room, "release");
    EXPECT_EQ(state(dust), 2);
    EXPECT_EQ(dust->isEnabled.numberOr0(), 0.0f) << "nor does the enabling again";
    EXPECT_EQ(state(sweep), 1) << "it was not enabled before";
    call(room, "hold_actions");
    EXPECT_EQ(state(knock), 1);
    knock->setState(VyScriptTaskState::Enabled);
    EXPECT_FALSE(dust->temporarilyDisabled);
}

}  // namespace
