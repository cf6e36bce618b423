// The declaration, init and tick passes, tasks at run time, closures, signals and function calls,
// run tick by tick over small scripts of the test content.

#include "ScriptRoomTest.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class ScriptPass : public ScriptRoomTest {
protected:
    void SetUp() override {
        ScriptRoomTest::SetUp();
        chest = content.addElement(room, "chest");
    }

    TestElement *chest = nullptr;
};

// ---- declaration and init ----

TEST_F(ScriptPass, DeclarationBindsTasksElementsSubTasksAndTaskFunctions) {
    load(R"(init {
  set #doors[0] $door
  set #doors[1] $lamp
  set #doors[2] $chest
}
task open $door {
  fun .knock {
    probe knock #@.name #$
  }
  init {
    probe init-open #$
  }
}
action many #doors {
  init {
    probe init-many #$
  }
}
task counted #count {
  init {
    probe init-counted
  }
}
task open $lamp {
}
)");
    VyScriptTask *open = task("open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isTask);
    EXPECT_EQ(open->state, VyScriptTaskState::Disabled);
    EXPECT_EQ(open->element, as(door));
    // The second declaration is reported and the first one kept.
    EXPECT_EQ(open->declaration, room->script->topBlock.commands[1]);

    // The array was filled by the init block, after declaring: "many" got no element and no
    // sub-tasks; a number in the element variable declares the task without its block.
    VyScriptTask *many = task("many");
    EXPECT_FALSE(many->isTask);
    EXPECT_TRUE(many->subTasks.isEmpty());
    EXPECT_EQ(task("counted")->state, VyScriptTaskState::Disabled);

    VyScriptFunction *knock = room->script->functions.find(internText("@open.knock"));
    ASSERT_NE(knock, nullptr);
    EXPECT_EQ(knock->task, open);
    EXPECT_EQ(knock->isDefined.numberOr0(), 1.0f);
    ZNamedValue *member = open->properties.find(internText("knock"), false);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->value.object, knock);

    EXPECT_EQ(runner.take(), (Lines{"t0 init-open $room:door", "t0 init-many $", "t0 init-counted"}));
    EXPECT_EQ(content.reports, Lines{"Error: Duplicate task declaration: room:open"});

    // A task function runs with its task current, and the caller's task comes back.
    content.reports.clear();
    knock->call(true, 0);
    EXPECT_EQ(runner.take(), Lines{"t0 knock open $room:door"});
    EXPECT_EQ(content.currentTask(), nullptr);
}

TEST_F(ScriptPass, ArrayOfElementsMakesSubTasksWhoseInitRunsForEach) {
    // The loader binds the array before the scripts are declared.
    runner.compile(room, "set #doors[0] $door\nset #doors[1] $lamp\nset #doors[2] $chest\n");
    for (VyScriptCommand *command : room->script->topBlock.commands) {
        command->link(*room->script);
        command->description->handler(*room->script, *command);
    }
    room->script->topBlock.commands.clear();
    load("action many #doors {\n  init {\n    probe init #$ #@\n  }\n}\n");
    VyScriptTask *many = task("many");
    ASSERT_EQ(many->subTasks.count(), 3);
    EXPECT_EQ(many->element, nullptr);
    EXPECT_EQ(many->subTasks[1]->element, as(lamp));
    EXPECT_EQ(many->subTasks[1]->state, VyScriptTaskState::Disabled);
    EXPECT_EQ(runner.take(),
              (Lines{"t0 init $room:door @room:", "t0 init $room:lamp @room:", "t0 init $room:chest @room:"}));
}

TEST_F(ScriptPass, MisplacedStatementsAreReportedWhenLinked) {
    load(
        "probe_event {\n}\ntask t $door {\n  probe inside\n  on !ring {\n    init {\n      probe never\n    }\n  }\n}\n"
        "fun 5 {\n}\n");
    EXPECT_EQ(content.reports,
              (Lines{"Error: probe_event outside of task/action block", "Error: probe cannot be used as root command",
                     "Error: Invalid function declaration"}));
    // The misplaced plain statement still runs on every ordinary tick; the init inside `on` never.
    runner.ticks(2);
    EXPECT_EQ(runner.take(), (Lines{"t1 inside", "t2 inside"}));
}

// ---- the tick pass ----

TEST_F(ScriptPass, GatesOfTheTickPass) {
    load(R"(task t $door {
  probe_event {
    probe clicked
  }
  on !ring {
    probe ring #@.name
  }
  probe plain
}
)");
    task("t")->setState(VyScriptTaskState::Enabled);
    runner.tick();
    EXPECT_EQ(runner.take(), (Lines{"t1 event", "t1 clicked", "t1 plain"}));

    // While the content waits only `on` handlers run.
    room->script->signal("ring")->fired = true;
    content.tickReport().countPending();
    content.tickReport().setWaiting(true);
    room->script->tickCommands();
    EXPECT_EQ(runner.take(), Lines{"t1 ring t"});

    // The hint mode runs only handlers of enabled tasks, and sets "##show_hint".
    content.tickReport().setWaiting(false);
    VyScriptProbePass hint(content.probe(), VyScriptProbePass::Hint);
    room->script->tickCommands();
    EXPECT_EQ(runner.take(), (Lines{"t1 event", "t1 clicked"}));
    EXPECT_EQ(root->script->variable("##show_hint")->value->numberOr0(), 1.0f);
    task("t")->setState(VyScriptTaskState::Disabled);
    room->script->tickCommands();
    EXPECT_TRUE(runner.take().empty());
}

TEST_F(ScriptPass, EndOfAnInteraction) {
    load(R"(task quest $door {
  probe_fire {
    probe fired #@.is_enabled
  }
}
action lever $lamp {
  probe_fire {
  }
}
task done $chest {
  probe_fire {
    set #@.is_completed 1
  }
}
)");
    for (const char *name : {"quest", "lever"}) task(name)->setState(VyScriptTaskState::Enabled);
    runner.tick();
    // A task whose block leaves it interacting is an error and completes; an action is enabled
    // again; a task that is not enabled does not fire.
    EXPECT_EQ(runner.take(), Lines{"t1 fired 0"});
    EXPECT_EQ(content.reports, Lines{"Error: State of task quest in script room is invalid!"});
    EXPECT_EQ(task("lever")->state, VyScriptTaskState::Enabled);
    EXPECT_EQ(task("lever")->isEnabled.numberOr0(), 1.0f);
    EXPECT_TRUE(content.tickReport().takeTaskChanged());
    // Completed, and with no closure holding it back finished in the same commands pass.
    EXPECT_EQ(task("quest")->state, VyScriptTaskState::Finished);
    EXPECT_EQ(task("quest")->isCompleted.numberOr0(), 1.0f);
    EXPECT_EQ(task("quest")->isEnabled.numberOr0(), 0.0f);
}

TEST_F(ScriptPass, SubTasksOfTaskAdd) {
    load("task t $door {\n  probe #$\n}\n");
    VyScriptTask *t = task("t");
    EXPECT_EQ(t->subTask(as(door)), t);
    EXPECT_TRUE(t->subTasks.isEmpty());
    t->setState(VyScriptTaskState::Enabled);
    VyScriptTask *second = t->subTask(as(lamp));
    ASSERT_EQ(t->subTasks.count(), 2);
    EXPECT_EQ(t->element, nullptr);
    EXPECT_EQ(t->subTasks[0]->element, as(door));
    EXPECT_EQ(second->element, as(lamp));
    EXPECT_EQ(second->state, VyScriptTaskState::Enabled);
    EXPECT_EQ(t->subTask(as(lamp)), second);
    // The block ticks once per sub-task.
    runner.tick();
    EXPECT_EQ(runner.take(), (Lines{"t1 $room:door", "t1 $room:lamp"}));
}

// ---- closures and signals ----

TEST_F(ScriptPass, TimedClosuresRunInTheTimedPass) {
    load(R"(init {
  after 0 { probe zero }
  after 0.004 { probe rounds-to-0 }
  after 0.005 { probe rounds-to-1 }
  after 0.02 { probe two }
  after_fx 0.03 { probe fx }
}
)");
    EXPECT_EQ(content.tickReport().pendingCount(), 4);
    runner.tick();
    EXPECT_EQ(runner.take(), (Lines{"t1 zero", "t1 rounds-to-0", "t1 rounds-to-1"}));
    // Still counting: the non-fx one makes the content wait, the fx one does not.
    EXPECT_EQ(content.tickReport().pendingCount(), 1);
    runner.ticks(2);
    EXPECT_EQ(runner.take(), (Lines{"t2 two", "t3 fx"}));
    EXPECT_EQ(content.tickReport().pendingCount(), 0);
}

TEST_F(ScriptPass, ClosuresCaptureLocalsAndTheirTask) {
    load(R"(task t $door {
  probe_event {
    set %n 1
    after 0.01 {
      probe captured %n #@.name
      set %n 99
    }
    set %n 2
    probe live %n
  }
}
)");
    VyScriptTask *t = task("t");
    t->setState(VyScriptTaskState::Enabled);
    runner.tick();
    EXPECT_EQ(t->closures.count(), 1);
    t->setState(VyScriptTaskState::Completed);
    room->script->endTick();
    EXPECT_EQ(content.tickReport().takeCompletedTasks(), 1);
    EXPECT_EQ(runner.take(), (Lines{"t1 event", "t1 live 2"}));
    // The closure holds its completed task back from finishing until it ran.
    runner.tick();
    EXPECT_EQ(runner.take(), Lines{"t2 captured 1 t"});
    EXPECT_EQ(t->closures.count(), 0);
    EXPECT_EQ(t->state, VyScriptTaskState::Finished);
}

TEST_F(ScriptPass, SignalsWaitingClosuresAndHandlers) {
    load(R"(init {
  set #count 0
}
on !go {
  probe on-go
  add #count 1
}
probe_event {
}
fun raise {
  signal !go
  signal !go
  wait !go { probe waited }
}
fun later {
  signal !go 0.03
}
)");
    content.reports.clear();
    room->script->function("raise")->call(true, 0);
    // Raised in a run outside the passes: fires in the next signal pass, once.
    runner.tick();
    EXPECT_EQ(runner.take(), (Lines{"t1 waited", "t1 on-go"}));
    runner.tick();
    EXPECT_TRUE(runner.take().empty());

    room->script->function("later")->call(true, 0);
    runner.ticks(2);
    EXPECT_TRUE(runner.take().empty());
    runner.tick();
    EXPECT_EQ(runner.take(), Lines{"t5 on-go"});

    // abort cancels a delayed raise; an inactive signal's handlers do not run.
    room->script->function("later")->call(true, 0);
    room->script->signal("go")->delay = 0;
    runner.ticks(4);
    room->script->signal("go")->active.setNumber(0.0f);
    room->script->signal("go")->raiseRequest = true;
    runner.tick();
    EXPECT_TRUE(runner.take().empty());
    EXPECT_EQ(number("#count"), 2.0f);
}

TEST_F(ScriptPass, FlushRunsTheNearestFirstAndEveryClosure) {
    load("init {\n  after 3 { probe 300 }\n  after 100000 { probe far }\n  after 1 { probe 100 }\n}\n");
    room->script->flushTimedClosures();
    EXPECT_EQ(runner.take(), (Lines{"t0 100", "t0 300", "t0 far"}));
    EXPECT_TRUE(room->script->timedClosures.isEmpty());
}

TEST_F(ScriptPass, ClosuresOfAContextThatWentAreDropped) {
    // A closure in the root context made while a task of the room was current, and one waiting
    // for the room's signal: both go with the room, and nothing runs on freed memory.
    runner.compile(root, "fun later {\n  after 0.01 { probe late #@ }\n  wait room:!go { probe waited }\n}\n");
    load("task t $door {\n  probe_event {\n    call &game:later\n  }\n}\n");
    task("t")->setState(VyScriptTaskState::Enabled);
    runner.tick({root, room});
    EXPECT_EQ(root->script->timedClosures.count(), 1);
    EXPECT_EQ(root->script->waitingClosures.count(), 1);
    room->script.reset();
    EXPECT_TRUE(root->script->timedClosures.isEmpty());
    EXPECT_TRUE(root->script->waitingClosures.isEmpty());
    runner.tick({root});
    EXPECT_EQ(runner.take(), Lines{"t1 event"});
}

// ---- functions ----

TEST_F(ScriptPass, CallBindsArgumentsAndRestoresFormals) {
    load(R"(init {
  set #a ~outer
}
fun f %a %b {
  probe f %a %b %c
  set %c 3
}
fun g %x {
  call &f 1
  probe g %x
}
)");
    content.reports.clear();
    room->script->variable("#r");
    room->script->compileText("call &f 1 2\ncall &f ~x\ncall &g $door\ncall &f #nothing 2\n", room->script->topBlock,
                              "t", false);
    room->script->topBlock.linkCommands(*room->script);
    room->script->tickCommands();
    // Fewer arguments leave the extra formals empty; locals are emptied for each call; the
    // arguments bind only up to the first empty one.
    EXPECT_EQ(runner.take(), (Lines{"t0 f 1 2 ?", "t0 f x ? ?", "t0 f 1 ? ?", "t0 g $room:door", "t0 f ? ? ?"}));

    // callWithArgument puts the value into the first formal and its old value back.
    VyScriptFunction *g = room->script->function("g");
    ZValue element = door->self;
    g->callWithArgument(&element);
    EXPECT_EQ(runner.take(), (Lines{"t0 f 1 ? ?", "t0 g $room:door"}));
    // callWithArguments fills the formals the declaration names and drops the rest; the locals
    // are kept (%c still holds what the last run set).
    ZValue values[3];
    values[0].setNumber(7.0f);
    values[1].setText(ZStringTable::instance().intern("y"));
    values[2].setNumber(9.0f);
    EXPECT_TRUE(room->script->function("f")->callWithArguments(values, 3));
    EXPECT_TRUE(room->script->function("f")->callWithArguments(values, 1));
    EXPECT_EQ(runner.take(), (Lines{"t0 f 7 y 3", "t0 f 7 ? 3"}));
    // A native function is not called with an argument; `call` reaches it with the statement.
    int nativeCalls = 0;
    static int *s_calls = nullptr;
    s_calls = &nativeCalls;
    VyScriptFunction *native = room->script->function("native");
    native->nativeHandler = [](VySceneScript &script, int) {
        (*s_calls)++;
        EXPECT_NE(script.content().callingCommand(), nullptr);
    };
    native->callWithArgument(&element);
    EXPECT_FALSE(native->callWithArguments(values, 3));
    EXPECT_EQ(nativeCalls, 0);
    EXPECT_EQ(native->isDefined.type, ZValueType::None);
    room->script->compileText("call &native 5\n", room->script->topBlock, "t", false);
    room->script->topBlock.commands[room->script->topBlock.commands.count() - 1]->link(*room->script);
    runner.take();
    room->script->tickCommands();
    EXPECT_EQ(nativeCalls, 1);
}

// ---- bounds that keep a faulty script from hanging the game ----

TEST_F(ScriptPass, RunawayScriptsStopWithAnErrorNamingFileAndLine) {
    runtime.limits.runStackBytes = 256 << 10;
    runtime.limits.loopIterations = 1000;
    runtime.limits.immediatePasses = 50;
    load(R"(fun forever {
  set #n 0
  while 1 = 1 {
    add #n 1
  }
}
fun deep {
  add #depth 1
  call &deep
  call &deep
}
fun rearm {
  add #armed 1
  after 0 { call &rearm }
}
fun immediately {
  execute_immediately {
    call &rearm
  }
}
fun counting {
  for #i -2000000000 2000000000 1 {
  }
}
)");
    struct Case {
        const char *function;
        const char *report;
    };
    const Case cases[] = {
        {"forever", "Error in script test, line 3: while stopped after 1000 iterations"},
        {"deep", "Error in script test, line 9: Script blocks nested N deep ran out of stack (a call without end?)"},
        {"immediately", "Error in script test, line 17: execute_immediately stopped after 50 passes of closures"},
        {"counting", "Error in script test, line 22: for stopped after 1000 iterations"},
    };
    for (const Case &c : cases) {
        content.reports.clear();
        room->script->function(c.function)->call(true, 0);
        // The depth a recursion reaches depends on the stack each level takes: N stands for it.
        std::string report = content.reports.empty() ? "" : content.reports[0];
        const size_t nested = report.find("nested "), deep = report.find(" deep");
        if (nested != std::string::npos && deep != std::string::npos)
            report.replace(nested + 7, deep - nested - 7, "N");
        EXPECT_EQ(content.reports.size(), 1u) << c.function;
        EXPECT_EQ(report, c.report) << c.function;
        EXPECT_FALSE(content.run().aborted());
        EXPECT_EQ(content.run().depth(), 0);
    }
    EXPECT_EQ(number("#n"), 1000.0f);
    // The recursion stopped at the bound (the stack it may use, here a small one) and did not go
    // on in the second call of each level.
    EXPECT_GT(number("#depth"), 20.0f);
    EXPECT_LT(number("#depth"), 20000.0f);
    // Each pass ran the re-armed closure once.
    EXPECT_EQ(number("#armed"), 51.0f);
    room->script->flushTimedClosures();
}

// A flood fill over a 40 x 50 grid as a script writes it: one recursive call per cell, so the
// calls go 2,000 deep (the fill runs along each row and turns into the next). It runs to the end
// under the runtime's own bounds; a recursion without end still stops with the error.
TEST_F(ScriptPass, DeepRecursionRunsAndEndlessRecursionStops) {
    // A call empties the body's locals, its formals among them: each level keeps its cell in
    // arrays indexed by the level.
    load(R"(fun fill %x %y {
  if4 %x >= 0 & %x < 40 & %y >= 0 & %y < 50 {
    set %i %y
    mul %i 40
    add %i %x
    if #seen[%i] <> 1 {
      set #seen[%i] 1
      add #filled 1
      add #level 1
      if #level > #deepest {
        set #deepest #level
      }
      set #xs[#level] %x
      set #ys[#level] %y
      set %n #xs[#level]
      add %n 1
      set %m #ys[#level]
      call &fill %n %m
      set %n #xs[#level]
      sub %n 1
      set %m #ys[#level]
      call &fill %n %m
      set %n #xs[#level]
      set %m #ys[#level]
      add %m 1
      call &fill %n %m
      set %n #xs[#level]
      set %m #ys[#level]
      sub %m 1
      call &fill %n %m
      sub #level 1
    }
  }
}
fun start {
  set #filled 0
  set #level 0
  set #deepest 0
  for #k 0 1999 1 {
    set #seen[#k] 0
  }
  call &fill 0 0
}
fun endless {
  add #depth 1
  call &endless
}
)");
    content.reports.clear();
    room->script->function("start")->call(true, 0);
    EXPECT_TRUE(content.reports.empty()) << content.reports[0];
    EXPECT_EQ(number("#filled"), 2000.0f);
    EXPECT_EQ(number("#deepest"), 2000.0f);
    EXPECT_EQ(number("#level"), 0.0f);
    EXPECT_EQ(content.run().depth(), 0);

    content.reports.clear();
    room->script->function("endless")->call(true, 0);
    ASSERT_EQ(content.reports.size(), 1u);
    EXPECT_NE(content.reports[0].find("(a call without end?)"), std::string::npos) << content.reports[0];
    EXPECT_GT(number("#depth"), 2000.0f);
    EXPECT_FALSE(content.run().aborted());
    EXPECT_EQ(content.run().depth(), 0);
}

// Loops inside an endless loop, each under the bound of one loop: the run as a whole is bounded,
// whether it began in a function or as a top-level statement of a pass, and the next run starts
// with a fresh count.
TEST_F(ScriptPass, NestedLoopsAreBoundedAsOneRun) {
    runtime.limits.loopIterations = 1000;
    runtime.limits.runRounds = 5000;
    load(R"(fun nested {
  while 1 = 1 {
    add #outer 1
    for #i 1 100 1 {
      add #inner 1
    }
  }
}
fun short {
  for #j 1 4 1 {
    for #i 1 900 1 {
      add #short 1
    }
  }
}
)");
    content.reports.clear();
    room->script->function("nested")->call(true, 0);
    EXPECT_EQ(content.reports, Lines{"Error in script test, line 4: for stopped: the run went past 5000 loop rounds"});
    EXPECT_LE(number("#inner"), 5000.0f);
    EXPECT_LE(number("#outer"), 51.0f) << "the outer loop ends with the run";
    EXPECT_FALSE(content.run().aborted());
    EXPECT_FALSE(content.run().open());
    content.reports.clear();
    room->script->function("short")->call(true, 0);
    room->script->function("short")->call(true, 0);
    EXPECT_TRUE(content.reports.empty()) << "each run has its own count";
    EXPECT_EQ(number("#short"), 7200.0f);

    // The same as a statement of a tick pass: its inner loop's stop ends the outer loop too.
    content.reports.clear();
    room->script->compileText("while 1 = 1 {\n  add #top 1\n  for #j 1 100 1 {\n  }\n}\n", room->script->topBlock,
                              "top", false);
    room->script->topBlock.commands[room->script->topBlock.commands.count() - 1]->link(*room->script);
    runner.take();
    room->script->tickCommands();
    ASSERT_EQ(content.reports.size(), 1u);
    EXPECT_NE(content.reports[0].find("the run went past 5000 loop rounds"), std::string::npos);
    EXPECT_LE(number("#top"), 51.0f);
    EXPECT_FALSE(content.run().aborted());
}

}  // namespace

namespace {

// What a scene's scripts do at load and at run time: loops, calls, closures, signals, texts
// split into arrays of the runtime's shared pool, fresh function handles.
const char kBusyScript[] = R"(fun count %n {
  set #total 0
  for #i 1 %n 1 {
    add #total #i
  }
}
init {
  call &count 50
  string_split #parts ~a,b,c ~,
  hash #handle
  set_text #name ~scene #total
}
on !tick {
  call &count 20
  after 0.01 { string_split #more ~x;y ~; }
  signal !tick
}
)";

TEST(ScriptThreads, ALoaderThreadLoadsScriptsWhileTheMainThreadRunsThem) {
    VyScriptRuntime runtime;
    TestContent running(runtime);
    running.addScene("game");
    TestScene *room = running.addScene("room", "data/scenes/room");
    room->script->compileText(kBusyScript, room->script->topBlock, "busy", false);
    for (auto &scene : running.scenes) scene->script->link();
    for (auto &scene : running.scenes) scene->script->runInit();
    room->script->signal("tick")->raiseRequest = true;

    std::thread loader([&runtime] {
        for (int round = 0; round < 4; round++) {
            TestContent loading(runtime);
            loading.addScene("game");
            for (int i = 0; i < 3; i++) {
                TestScene *scene = loading.addScene(("scene_" + std::to_string(i)).c_str());
                scene->script->compileText(kBusyScript, scene->script->topBlock, "busy", false);
            }
            for (auto &scene : loading.scenes) scene->script->link();
            for (auto &scene : loading.scenes) scene->script->runInit();
            EXPECT_EQ(loading.scenes[1]->script->variable("#total")->value->numberOr0(), 1275.0f);
        }
    });
    for (int tick = 0; tick < 200; tick++) {
        VySceneScript &script = *room->script;
        script.tickTimedClosures();
        script.tickSignals();
        script.tickWaitingClosures();
        script.tickCommands();
        script.endTick();
    }
    loader.join();
    EXPECT_EQ(room->script->variable("#total")->value->numberOr0(), 210.0f);
    EXPECT_NE(arrayOf(*room->script->variable("#more")->value), nullptr);
    EXPECT_TRUE(running.reports.empty()) << running.reports[0];
}

}  // namespace
