#pragma once
// The fixture of the script tests that run statements in one room of the test content: its root
// scene "game" and the gameplay scene "room" with the elements door and lamp (a test adds more),
// the tick-by-tick runner, and the room's variables read back.

#include "ScriptRunner.h"
#include "TestContent.h"

#include <gtest/gtest.h>

#include <string>

class ScriptRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = content.addScene("game");
        room = content.addScene("room", "data/scenes/room", nullptr, kVySceneGameplay);
        door = content.addElement(room, "door");
        lamp = content.addElement(room, "lamp");
        script = room->script.get();
    }

    // Compiles and links the statements into a fresh block of the room and runs it.
    void run(const std::string &text) {
        VyScriptBlock *block = script->blockPool.allocate();
        script->compileText(text.c_str(), *block, "test", false);
        block->linkCommands(*script);
        block->run(*script);
    }

    // Compiles the text into the room, links and inits every scene, and forgets the reports of
    // plain statements at the top level.
    void load(const char *text) {
        runner.compile(room, text);
        runner.load();
    }

    VyScriptTask *task(const char *name) { return script->tasks.find(internText(name)); }
    ZValue &value(const char *name) { return *script->variable(name)->value; }
    float number(const char *name) { return value(name).numberOr0(); }
    std::string text(const char *name) { return textOf(value(name), &content); }

    VyScriptRuntime runtime;
    TestContent content{runtime};
    ScriptRunner runner{content};
    TestScene *root = nullptr;
    TestScene *room = nullptr;
    TestElement *door = nullptr;
    TestElement *lamp = nullptr;
    VySceneScript *script = nullptr;  // the room's
};
