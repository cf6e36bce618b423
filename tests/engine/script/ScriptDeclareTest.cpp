/*
 * Compiles short scripts into one scene of a test content, links them, and checks both what is
 * reported and which tasks and functions exist afterwards. The tests go through the fixture's
 * compileAndLink, then look records up by name and compare their links to elements, items,
 * statements and owning tasks. Link order matters: a value that decides how a task is declared has
 * to be in its variable before the script is linked.
 */
#include "TestContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets up a kitchen scene with elements beside a root scene that holds the item. The scripts
// belong to kitchen, so `^key` in them names an item of another scene.
class ScriptDeclare : public testing::Test {
protected:
    void SetUp() override {
        root = content.addScene("game");
        kitchen = content.addScene("kitchen");
        script = kitchen->script.get();
        door = content.addElement(kitchen, "door");
        for (const char *name : {"cup_1", "cup_2", "cup_3"}) cups.push_back(content.addElement(kitchen, name));
        key = content.addItem(root, "key");
    }

    // Adds the commands of the text to the end of the top block and then links. A second call
    // keeps the earlier statements unless the block is cleared first.
    void compileAndLink(const char *text) {
        script->compileText(text, script->topBlock, "t", false);
        script->link();
    }

    VyScriptRuntime runtime;
    // Built from runtime, so it must stay declared after it; members are destroyed in reverse
    // order, and content goes first.
    TestContent content{runtime};
    TestScene *root = nullptr;
    TestScene *kitchen = nullptr;
    VySceneScript *script = nullptr;
    TestElement *door = nullptr;
    std::vector<TestElement *> cups;
    TestItem *key = nullptr;
};

TEST_F(ScriptDeclare, ReportsMisplacedAndMalformedDeclarations) {
    struct Case {
        const char *source;
        // The full list of reports expected, in order; an empty list means the source must be
        // accepted.
        std::vector<std::string> reports;
    } cases[] = {
        {"on_click { show $door }", {"Error: on_click outside of task/action block"}},
        {"show $door", {"Error: show cannot be used as root command"}},
        {"task t1 $door {\n show $door\n}", {"Error: show cannot be used as root command"}},
        {"task t2 $door { }\naction t2 $door { }", {"Error: Duplicate task declaration: kitchen:t2"}},
        {"fun 5 { }", {"Error: Invalid function declaration"}},
        {"fun @t3. { }", {"Error: Invalid property of task-function"}},
        {"task t4 $door { fun x.y { } }", {"Error: Task-function inside task should be named .function-name"}},
        {"fun x.y { }", {"Error: Invalid task of task-function"}},
        // Where each belongs: no report.
        {"init { show $door }\non ring { show $door }\ntask t5 $door { on_click { show $door } }", {}},
        {"task t6 $door {\n init { show $door }\n on ring { hide $door }\n}", {}},
    };
    for (const auto &c : cases) {
        // Without clearing both, a case would also see the statements and reports of the cases
        // before it. Task names differ from case to case, so none can count as a duplicate of an
        // earlier one.
        script->topBlock.commands.clear();
        content.reports.clear();
        compileAndLink(c.source);
        EXPECT_EQ(content.reports, c.reports) << c.source;
        // Declaring a task block must leave no task current, also when the block was reported.
        EXPECT_EQ(content.currentTask(), nullptr);
    }
}

TEST_F(ScriptDeclare, BindsFunctionsToTheirStatements) {
    compileAndLink("fun plain %a { }\n"
                   "task door_task $door {\n  fun .open { }\n}\n"
                   "fun @other.close { }\n"
                   "fun ^key.count { }\n"
                   "fun ^key.nothing { }\n");
    // The streamed message is evaluated only on failure, when there is at least one report to
    // index.
    EXPECT_TRUE(content.reports.empty()) << content.reports[0];

    VyScriptFunction *plain = script->function("plain");
    EXPECT_EQ(plain->declaration, script->topBlock.commands[0]);
    // A name without a task part leaves the function without an owner.
    EXPECT_EQ(plain->task, nullptr);
    EXPECT_EQ(plain->isDefined.number, 1.0f);

    VyScriptTask *doorTask = script->task("door_task");
    // Written as `.open` inside the task, the function is registered under its full name, with the
    // task's name in front.
    VyScriptFunction *open = script->function("@door_task.open");
    EXPECT_EQ(open->task, doorTask);
    EXPECT_NE(open->declaration, nullptr);
    ZNamedValue *property = doorTask->properties.find(internText("open"), false);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->value.object, open);

    // No task statement declares this one: the function's own name is enough to tie it to a task
    // record.
    VyScriptTask *other = script->task("other");
    EXPECT_EQ(script->function("@other.close")->task, other);
    ASSERT_NE(other->properties.find(internText("close"), false), nullptr);

    // An item's member function goes into the member the item has; none is made otherwise.
    EXPECT_EQ(key->count.type, ZValueType::Function);
    EXPECT_EQ(key->count.object, script->function("^key.count"));
    // Uses find because function() hands back a record even for a name that was never declared.
    EXPECT_EQ(script->functions.find(internText("^key.nothing")), nullptr);
}

TEST_F(ScriptDeclare, GivesTasksTheirElementsAndSubTasks) {
    // The variables are filled before linking, since the declaration reads them then: three slots
    // in `#cups` become three sub-tasks, and the number 3 gives no element at all.
    ZValue *cupArray = script->variable("#cups")->value;
    ZScriptArray *slots = script->newArray();
    for (TestElement *cup : cups) slots->append(&cup->self);
    cupArray->setObject(slots, ZValueType::Array);
    script->variable("#number")->value->setNumber(3.0f);

    compileAndLink("task open_door $door { fun .knock { } }\n"
                   "action wash #cups { fun .rinse { } }\n"
                   "task odd #number { show $door }\n"
                   "task loose ? { fun .f { } }\n");
    // A `show` directly in the block of a declared task would be reported, so the empty list
    // proves that the block of `odd` was passed over.
    EXPECT_TRUE(content.reports.empty()) << content.reports[0];  // odd's block is never declared

    VyScriptTask *openDoor = script->task("open_door");
    EXPECT_TRUE(openDoor->isTask);
    EXPECT_EQ(openDoor->state, VyScriptTaskState::Disabled);
    EXPECT_EQ(openDoor->element, as(door));
    EXPECT_EQ(openDoor->elementValue.object, door);
    EXPECT_EQ(openDoor->declaration, script->topBlock.commands[0]);

    VyScriptTask *wash = script->task("wash");
    EXPECT_FALSE(wash->isTask);
    // With an array the elements belong to the sub-tasks, one per slot in slot order, and the task
    // itself has none.
    EXPECT_EQ(wash->element, nullptr);
    // Stops the test on a wrong count, so the indexing below stays within the list.
    ASSERT_EQ(wash->subTasks.count(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(wash->subTasks[i]->element, as(cups[static_cast<size_t>(i)]));
        EXPECT_STREQ(wash->subTasks[i]->name, "");
        EXPECT_EQ(wash->subTasks[i]->state, VyScriptTaskState::Disabled);
    }
    // The block was declared once per sub-task, each with that sub-task as owner.
    EXPECT_NE(wash->subTasks[2]->properties.find(internText("rinse"), false), nullptr);

    VyScriptTask *odd = script->task("odd");
    EXPECT_EQ(odd->state, VyScriptTaskState::Disabled);
    EXPECT_EQ(odd->element, nullptr);
    EXPECT_TRUE(odd->subTasks.isEmpty());

    VyScriptTask *loose = script->task("loose");
    // With `?` in place of an element the block is still declared, and its function goes to the
    // task itself.
    EXPECT_NE(loose->properties.find(internText("f"), false), nullptr);
    EXPECT_EQ(content.currentTask(), nullptr);
}

}  // namespace
