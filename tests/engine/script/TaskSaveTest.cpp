// Saving and loading tasks with their sub-tasks and the values of variables, at the archive
// versions where the format changes, and damaged saves.

#include "MemoryArchive.h"
#include "ScriptRoomTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The room has a third element, the chest, and declares the task t and the action a.
class TaskSave : public ScriptRoomTest {
protected:
    void SetUp() override {
        ScriptRoomTest::SetUp();
        content.addElement(room, "chest");
        ScriptRoomTest::load("task t $door {\n}\naction a $lamp {\n}\n");
    }

    std::string save(VyScriptTask *saved, int version) {
        MemoryArchive out(version, false, {}, &content);
        EXPECT_TRUE(saved->serialize(out));
        return out.bytes();
    }

    bool load(VyScriptTask *loaded, int version, const std::string &bytes) {
        MemoryArchive in(version, true, bytes, &content);
        return loaded->serialize(in);
    }
};

TEST_F(TaskSave, RoundTripsAtTheVersionGates) {
    struct Case {
        int version;
        bool completedRead;
        bool enabledRead;
    };
    const Case cases[] = {
        {10, false, false}, {17, false, false}, {18, true, false}, {36, true, false}, {37, true, true}};
    for (const Case &c : cases) {
        VyScriptTask *t = task("t");
        t->state = VyScriptTaskState::Completed;
        t->isCompleted.setNumber(1);
        t->isEnabled.setNumber(0);
        t->subTask(as(lamp))->state = VyScriptTaskState::Enabled;
        const std::string bytes = save(t, c.version);

        // Loaded into the same task made fresh: its state, its values by version, and the
        // sub-tasks, made again where the declaration did not make them.
        t->state = VyScriptTaskState::Disabled;
        t->isCompleted.clear();
        t->isEnabled.setNumber(5);
        t->subTasks.clear();
        t->element = as(door);
        ASSERT_TRUE(load(t, c.version, bytes)) << c.version;
        EXPECT_EQ(t->state, VyScriptTaskState::Completed) << c.version;
        EXPECT_EQ(t->isCompleted.type, c.completedRead ? ZValueType::Number : ZValueType::None) << c.version;
        EXPECT_EQ(t->isEnabled.numberOr0(), c.enabledRead ? 0.0f : 5.0f) << c.version;
        ASSERT_EQ(t->subTasks.count(), 2) << c.version;
        EXPECT_EQ(t->subTasks[0]->element, as(door));
        EXPECT_EQ(t->subTasks[0]->state, VyScriptTaskState::Completed);
        EXPECT_EQ(t->subTasks[1]->element, as(lamp));
        EXPECT_EQ(t->subTasks[1]->state, VyScriptTaskState::Enabled);
        t->subTasks.clear();
        t->element = as(door);
    }
    // Before version 10 nothing is written or read.
    EXPECT_TRUE(save(task("t"), 9).empty());
}

TEST_F(TaskSave, SavedStatesThatCouldNotFireAgainLoadEnabled) {
    struct Case {
        VyScriptTaskState state;
        bool temporarilyDisabled;
        VyScriptTaskState loaded;
    };
    const Case cases[] = {
        {VyScriptTaskState::Disabled, true, VyScriptTaskState::Enabled},
        {VyScriptTaskState::Disabled, false, VyScriptTaskState::Disabled},
        {VyScriptTaskState::Interacting, false, VyScriptTaskState::Enabled},
        {VyScriptTaskState::Finished, false, VyScriptTaskState::Finished},
    };
    for (const Case &c : cases) {
        VyScriptTask *a = task("a");
        a->state = c.state;
        a->temporarilyDisabled = c.temporarilyDisabled;
        const std::string bytes = save(a, 40);
        a->state = VyScriptTaskState::Undeclared;
        ASSERT_TRUE(load(a, 40, bytes));
        EXPECT_EQ(a->state, c.loaded) << static_cast<int>(c.state);
    }
    // A save written while interacting by an older build loads enabled too.
    std::string bytes = save(task("a"), 40);
    const int32_t interacting = 3;
    memcpy(bytes.data(), &interacting, 4);
    ASSERT_TRUE(load(task("a"), 40, bytes));
    EXPECT_EQ(task("a")->state, VyScriptTaskState::Enabled);
}

TEST_F(TaskSave, DamagedSavesAreRefusedOrSkipped) {
    VyScriptTask *t = task("t");
    t->state = VyScriptTaskState::Enabled;
    const std::string good = save(t, 40);

    // A state outside the known ones leaves the task as it is.
    std::string badState = good;
    const int32_t nine = 9;
    memcpy(badState.data(), &nine, 4);
    t->state = VyScriptTaskState::Disabled;
    EXPECT_TRUE(load(t, 40, badState));
    EXPECT_EQ(t->state, VyScriptTaskState::Disabled);

    // A sub-task count that no scene can have fails the load without making anything.
    for (int32_t count : {-1, 1 << 30}) {
        std::string badCount = good;
        memcpy(badCount.data() + badCount.size() - 4, &count, 4);
        EXPECT_FALSE(load(t, 40, badCount)) << count;
        EXPECT_TRUE(t->subTasks.isEmpty());
    }
    // Every cut of the save fails or loads, never more.
    for (size_t n = 0; n < good.size(); n++) EXPECT_FALSE(load(t, 40, good.substr(0, n))) << n;
}

TEST_F(TaskSave, VariableValuesFromVersion10) {
    VyScriptVariable *variable = room->script->variable("#x");
    variable->value->setText(internText("kept"));
    for (int version : {9, 10}) {
        MemoryArchive out(version, false, {}, &content);
        ASSERT_TRUE(variable->serializeValue(out));
        ZValue saved = *variable->value;
        variable->value->clear();
        MemoryArchive in(version, true, out.bytes(), &content);
        ASSERT_TRUE(variable->serializeValue(in));
        EXPECT_EQ(variable->value->type, version == 9 ? ZValueType::None : ZValueType::Text) << version;
        *variable->value = saved;
    }
}

}  // namespace
