#include "TestContent.h"
#include "framework/system/KRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class SceneScriptNames : public testing::Test {
protected:
    void SetUp() override {
        root = content.addScene("game");
        script = root->script.get();
    }

    ZScriptArray *arrayOfVariable(const char *name) { return arrayOf(*script->variable(name)->value); }

    VyScriptRuntime runtime;
    TestContent content{runtime};
    TestScene *root = nullptr;
    VySceneScript *script = nullptr;
};

TEST_F(SceneScriptNames, NewContextBindsSceneAndSystemFunctions) {
    VyScriptVariable *scene = script->variable("#scene");
    EXPECT_EQ(scene->value, &script->sceneValue);
    EXPECT_EQ(script->sceneValue.type, ZValueType::Scene);
    EXPECT_EQ(script->sceneValue.object, root);
    EXPECT_EQ(script->escapeFunction, script->function("on_escape"));
    EXPECT_EQ(script->dummyClickFunction, script->function("on_dummy_click"));
    EXPECT_EQ(script->escapeFunction->ownValue.object, script->escapeFunction);
}

TEST_F(SceneScriptNames, FindOrCreateReturnsTheSameRecord) {
    EXPECT_EQ(script->variable("#a"), script->variable("#a"));
    EXPECT_TRUE(script->variable("#a")->serialize);
    EXPECT_EQ(script->function("f"), script->function("f"));
    EXPECT_EQ(script->task("t"), script->task("t"));
    EXPECT_EQ(script->task("t")->state, VyScriptTaskState::Undeclared);
    EXPECT_EQ(script->signal("s"), script->signal("s"));
    EXPECT_EQ(script->object("box"), script->object("box"));

    // "*" alone: a fresh object every time, named o_ and 8 characters from the alphabet.
    VyScriptObject *first = script->object("");
    VyScriptObject *second = script->object("");
    EXPECT_NE(first, second);
    EXPECT_EQ(strlen(first->name), 10u);
    EXPECT_EQ(std::string(first->name).rfind("o_", 0), 0u);
    // The name comes from the engine's generator: the same seed names the same object again.
    KRandom::seed(99);
    VyScriptObject *seeded = script->object("");
    KRandom::seed(99);
    EXPECT_EQ(script->object(""), seeded);

    // A bound value becomes the new variable's cell.
    ZValue bound;
    EXPECT_EQ(script->variable("#bound", &bound)->value, &bound);
}

TEST_F(SceneScriptNames, NameNNAliasesArraySlots) {
    VyScriptVariable *a01 = script->variable("#a_01");
    ZScriptArray *array = arrayOfVariable("#a");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 2);
    EXPECT_EQ((*array)[1], a01->value);

    // A built-in replaced the slot: the next lookup binds it again.
    ZValue other;
    (*array)[1] = &other;
    EXPECT_EQ(script->variable("#a_01"), a01);
    EXPECT_EQ((*array)[1], a01->value);

    // A slot written through the array first is replaced by the variable's cell when it is made.
    ZValue early;
    array->setAt(7, &early);
    VyScriptVariable *a07 = script->variable("#a_07");
    EXPECT_EQ((*array)[7], a07->value);
    EXPECT_NE(a07->value, &early);

    struct Case {
        const char *name;
        const char *base;  // null: a plain name
        int slot;
    } cases[] = {
        {"#b_1", nullptr, 0}, {"#ab_01", "#ab", 1}, {"#_01", "#", 1},
        {"_01", nullptr, 0},  {"#c_99", "#c", 99},  {"#d_0x", nullptr, 0},
    };
    for (const Case &c : cases) {
        VyScriptVariable *variable = script->variable(c.name);
        ASSERT_NE(variable, nullptr) << c.name;
        if (!c.base) {
            EXPECT_EQ(variable->value->type, ZValueType::None) << c.name;
            continue;
        }
        ZScriptArray *slots = arrayOfVariable(c.base);
        ASSERT_NE(slots, nullptr) << c.name;
        EXPECT_EQ((*slots)[c.slot], variable->value) << c.name;
    }

    // A base name longer than 63 characters makes no alias.
    std::string longBase = "#" + std::string(70, 'x');
    script->variable((longBase + "_01").c_str());
    EXPECT_EQ(script->variables.find(internText(longBase.c_str())), nullptr);
}

// Names looked up together give what one lookup after another gives, in the same order: a
// second context takes the same names one at a time, and its variables, their order and the array
// slots of the name_NN names match. Runs shorter and longer than the look-ahead, one
// for which the index is first made, repeated names, aliases, '%' names without a
// block and null.
TEST_F(SceneScriptNames, VariablesNamedTogetherMatchOneAtATime) {
    TestScene *other = content.addScene("other");
    VySceneScript *single = other->script.get();
    std::vector<std::string> texts;
    for (int i = 0; i < 40; i++) texts.push_back("$e_" + std::to_string(i % 13 == 5 ? 3 : i));
    texts.insert(texts.begin() + 7, "$e");  // the array of the aliases, named plainly
    texts.push_back("%local");
    texts.push_back("$e_07");
    std::vector<const char *> names;
    for (const std::string &text : texts) names.push_back(text.c_str());
    names.insert(names.begin() + 20, nullptr);

    for (const auto &[first, count] : {std::pair{0, 3}, std::pair{3, 30}, std::pair{33, int(names.size()) - 33}}) {
        std::vector<VyScriptVariable *> found(size_t(count), nullptr);
        script->variablesNamed(names.data() + first, found.data(), count);
        for (int i = 0; i < count; i++) {
            const char *name = names[size_t(first + i)];
            VyScriptVariable *expected = name ? single->variable(name) : nullptr;
            ASSERT_EQ(found[size_t(i)] == nullptr, expected == nullptr) << (name ? name : "null");
            if (!expected) continue;
            EXPECT_EQ(found[size_t(i)]->name, expected->name);
            EXPECT_EQ(script->variable(name), found[size_t(i)]) << name;
        }
    }
    ASSERT_EQ(script->variables.count(), single->variables.count());
    for (int i = 0; i < script->variables.count(); i++)
        EXPECT_EQ(script->variables[i]->name, single->variables[i]->name) << i;
    ZScriptArray *together = arrayOfVariable("$e");
    ZScriptArray *apart = arrayOf(*single->variable("$e")->value);
    ASSERT_NE(together, nullptr);
    ASSERT_NE(apart, nullptr);
    ASSERT_EQ(together->count(), apart->count());
    for (int slot = 0; slot < together->count(); slot++) {
        const bool named = (*apart)[slot] != nullptr;
        ASSERT_EQ((*together)[slot] != nullptr, named) << slot;
        if (!named) continue;
        char name[16];
        std::snprintf(name, sizeof name, "$e_%02d", slot);
        EXPECT_EQ((*together)[slot], script->variable(name)->value) << slot;
    }
}

TEST_F(SceneScriptNames, LocalNamesNeedABlockWithLocals) {
    const int before = script->variables.count();
    EXPECT_EQ(script->variable("%i"), nullptr);
    VyScriptBlock plain;
    content.setCurrentBlock(&plain);
    EXPECT_EQ(script->variable("%i"), nullptr);
    EXPECT_EQ(script->variables.count(), before);

    VyScriptBlock withLocals;
    withLocals.locals = script->scopePool.allocate();
    content.setCurrentBlock(&withLocals);
    VyScriptVariable *i = script->variable("%i");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(withLocals.locals->find(internText("%i")), i);
    EXPECT_EQ(script->variables.find(internText("%i")), nullptr);
    // Aliases work in a local scope too.
    VyScriptVariable *slot = script->variable("%n_02");
    EXPECT_EQ((*arrayOf(*script->variable("%n")->value))[2], slot->value);
    content.setCurrentBlock(nullptr);
}

TEST_F(SceneScriptNames, ErrorReportFormat) {
    struct Case {
        const char *source;
        int line;
        const char *expected;
    } cases[] = {
        {"kitchen", 3, "Error in script kitchen, line 3: Unknown command"},
        {nullptr, 5, "Error in script <console>, line 5: Unknown command"},
        {"kitchen", 0, "Error: Unknown command"},
    };
    for (const Case &c : cases) {
        content.reports.clear();
        script->reportError("Unknown command", c.source, c.line);
        ASSERT_EQ(content.reports.size(), 1u);
        EXPECT_EQ(content.reports[0], c.expected);
    }
    EXPECT_TRUE(content.tickReport().takeScriptError());

    content.reports.clear();
    script->reportError(std::string(2000, 'a').c_str(), nullptr, 0);
    EXPECT_EQ(content.reports[0].size(), 1023u);
    content.reports.clear();
    script->reportErrorf("Duplicate task declaration: %s:%s", std::string(200, 'b').c_str(), "t");
    EXPECT_EQ(content.reports[0].size(), strlen("Error: ") + 99);
}

TEST_F(SceneScriptNames, CurrentTaskGoesToRootVariables) {
    TestScene *kitchen = content.addScene("kitchen");
    TestElement *door = content.addElement(kitchen, "door");
    VyScriptTask *task = kitchen->script->task("open_door");
    task->element = as(door);
    content.setCurrentTask(task);
    EXPECT_EQ(script->variable("#@")->value->object, task);
    EXPECT_EQ(script->variable("#$")->value->object, door);
    EXPECT_EQ(script->variable("#$")->value->type, ZValueType::Element);
    content.setCurrentTask(nullptr);
    EXPECT_EQ(script->variable("#@")->value->object, nullptr);
}

// Two contents compile and make alias arrays on two threads while a third thread uses the
// runtime's shared pools for variable sets: the shared pools are locked.
TEST(SceneScriptThreads, SharedPoolsOnSeveralThreads) {
    VyScriptRuntime runtime;
    auto work = [&runtime](int seed) {
        TestContent content(runtime);
        TestScene *scene = content.addScene("game");
        for (int i = 0; i < 300; i++) {
            char name[32];
            snprintf(name, sizeof name, "#v%d_%02d", seed + i % 7, i % 100);
            scene->script->variable(name);
            content.variableSet(1).variable(name + 1);
        }
        return content.variableSet(1).variables.count();
    };
    std::atomic<int> total{0};
    std::thread loader([&] { total += work(0); });
    std::thread other([&] { total += work(100); });
    total += work(200);
    loader.join();
    other.join();
    EXPECT_GT(total.load(), 0);
}

}  // namespace
