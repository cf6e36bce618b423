#pragma once
// Runs scripts of the test content tick by tick, as the content does: the five passes over the
// ticked contexts in order, the waiting flag from the last tick's pending count. A probe table of
// built-ins records what runs in which tick and pass:
//   probe <values...>        a plain command: records "t<tick> <joined values>"
//   probe_event { ... }      an interaction handler: records "t<tick> event" and runs its block
//   probe_fire { ... }       an interaction handler that fires as a click would: the task becomes
//                            interacting, the block runs, then the end of the interaction

#include "TestContent.h"

#include "engine/script/VyScriptLanguageBuiltins.h"

#include <string>
#include <vector>

class ScriptRunner {
public:
    explicit ScriptRunner(TestContent &content) : m_content(content) {
        s_current = this;
        m_table[0] = {VyScriptCommandKind::Command, internText("probe"), "********", &ScriptRunner::probe};
        m_table[1] = {VyScriptCommandKind::Event, internText("probe_event"), "B", &ScriptRunner::probeEvent};
        m_table[2] = {VyScriptCommandKind::Event, internText("probe_fire"), "B", &ScriptRunner::probeFire};
        content.runtime().commands().append(m_table);
    }
    ~ScriptRunner() { s_current = nullptr; }

    // Compiles a text into a scene's top-level block under the source name "test".
    void compile(TestScene *scene, const char *text) {
        scene->script->compileText(text, scene->script->topBlock, "test", false);
    }

    // Links every scene, then runs every init pass, as the content load does.
    void load() {
        for (auto &scene : m_content.scenes) scene->script->link();
        for (auto &scene : m_content.scenes) scene->script->runInit();
    }

    // One tick over the given scenes (every scene when none are given).
    void tick(std::vector<TestScene *> scenes = {}) {
        if (scenes.empty())
            for (auto &scene : m_content.scenes) scenes.push_back(scene.get());
        m_tick++;
        m_content.tickReport().setWaiting(m_content.tickReport().takePendingCount() > 0);
        m_content.tickReport().takeCompletedTasks();
        for (TestScene *scene : scenes) scene->script->tickTimedClosures();
        for (TestScene *scene : scenes) scene->script->tickSignals();
        for (TestScene *scene : scenes) scene->script->tickWaitingClosures();
        for (TestScene *scene : scenes) scene->script->tickCommands();
        for (TestScene *scene : scenes) scene->script->endTick();
    }

    void ticks(int n) {
        for (int i = 0; i < n; i++) tick();
    }

    int tickNumber() const { return m_tick; }

    // The records so far, then forgets them.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(m_log);
        return taken;
    }

private:
    static void probe(VySceneScript &script, VyScriptCommand &command) {
        std::string line = "t" + std::to_string(s_current->m_tick);
        for (int i = 0; i < command.parameterCount(); i++) {
            if (command.parameters[i].isNone()) continue;
            const ZValue *value = command.param(script, i);
            line += " " + (value ? textOf(*value, &script.content()) : std::string("(none)"));
        }
        s_current->m_log.push_back(line);
    }

    static void probeEvent(VySceneScript &script, VyScriptCommand &command) {
        s_current->m_log.push_back("t" + std::to_string(s_current->m_tick) + " event");
        command.runBlockParam(script, 0, true);
    }

    static void probeFire(VySceneScript &script, VyScriptCommand &command) {
        VyScriptTask *task = script.content().currentTask();
        if (!task || script.content().probe().scanning() || script.content().probe().hinting()) return;
        task->state = VyScriptTaskState::Interacting;
        task->isEnabled.setNumber(0.0f);
        command.runBlockParam(script, 0, true);
        task->onInteraction();
    }

    static inline ScriptRunner *s_current = nullptr;
    TestContent &m_content;
    VyScriptCommandDescription m_table[4];
    std::vector<std::string> m_log;
    int m_tick = 0;
};
