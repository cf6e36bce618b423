/*
 * Checks how script values turn into text and how reference expressions resolve to storage. The
 * expressions are built by hand from the pools of one scene script instead of being compiled from
 * source, so each test controls the exact shape it resolves. Most tests centre on `deref`: with
 * false it reads and gives null where an array slot or a custom member does not exist yet, with
 * true it makes that storage and returns the cell to write. Tests compare the addresses of cells
 * as well as their contents, which shows that a later read reaches the same storage as the write.
 */
#include "TestContent.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// The helpers return small values that point at expressions allocated from the kitchen script's
// pools, so these values may be copied freely but must not be used after the fixture's content is
// gone.
class ScriptValues : public testing::Test {
protected:
    void SetUp() override {
        root = content.addScene("game");
        kitchen = content.addScene("kitchen");
        script = kitchen->script.get();
    }

    // {variable, Variable} of a variable of the kitchen's context.
    ZValue variableRef(const char *name) {
        // Asking the script for a variable makes it when it is not there yet, with an empty value,
        // so tests can name variables without declaring them.
        ZValue value;
        value.setObject(script->variable(name), ZValueType::Variable);
        return value;
    }

    // A null `second` means a plain x[i]. For x[i,j] the expression keeps only the pointer, so the
    // second index has to outlive it; the tests take it from `newValues` of the same script.
    ZValue indexing(const char *base, ZValue index, ZValue *second = nullptr) {
        ZValueIndexing *expression = script->indexingPool.allocate();
        expression->base = variableRef(base);
        expression->index = index;
        expression->second = second;
        ZValue value;
        value.setObject(expression, ZValueType::Indexing);
        return value;
    }

    // The object may itself be any value, including another expression, which is how members and
    // indexes are nested.
    ZValue property(ZValue object, const char *name) {
        ZValueProperty *expression = script->propertyPool.allocate();
        expression->object = object;
        expression->name = internText(name);
        ZValue value;
        value.setObject(expression, ZValueType::Property);
        return value;
    }

    // The array is looked up again at each call, so one made by a `deref` just before is seen.
    ZScriptArray *arrayOfVariable(const char *name) { return arrayOf(*script->variable(name)->value); }

    // The runtime has to stand before the content, which is constructed from it: members are built
    // in this order and destroyed in reverse.
    VyScriptRuntime runtime;
    TestContent content{runtime};
    TestScene *root = nullptr;
    TestScene *kitchen = nullptr;
    VySceneScript *script = nullptr;
};

// Each row pairs a value with its expected text. Script names are expected with their marker and,
// for elements, functions, tasks and signals, the scene's name in front.
TEST_F(ScriptValues, TextOfEveryType) {
    TestElement *door = content.addElement(kitchen, "door");
    TestGroup *group = content.addGroup(kitchen, "shelf");
    TestItem *key = content.addItem(root, "key");
    TestSound *sound = content.sound("data/sounds/bell.ogg");
    VyScriptObject *object = script->object("box");

    struct Case {
        ZValue value;
        const char *text;
    };
    // The pointer is untyped here, so the type passed with it must match what it points to. Null
    // is used too: a null element or signal prints only its marker.
    auto make = [](void *object, ZValueType type) {
        ZValue value;
        value.setObject(object, type);
        return value;
    };
    ZValue text;
    text.setText("hello");
    ZValue big;
    // The largest 64-bit value, 2^64 - 1, set directly because a float cannot hold it: it would
    // round up to 18446744073709551616.
    big.type = ZValueType::UInt64;
    big.integer64 = 18446744073709551615ull;
    // Numbers are rounded to two decimals first, and the decimals are dropped when both are zero:
    // 0.004 becomes 0.00 and prints as "0", 100.999 becomes 101.00 and prints as "101", while 0.1
    // stays "0.10".
    const Case cases[] = {
        {ZValue(), "?"},
        {numberValue(1.5f), "1.50"},
        {numberValue(2.0f), "2"},
        {numberValue(0.004f), "0"},
        {numberValue(0.1f), "0.10"},
        {numberValue(-3.0f), "-3"},
        {numberValue(100.999f), "101"},
        {numberValue(-0.5f), "-0.50"},
        {numberValue(1.234f), "1.23"},                  // two decimals: the stored form loses the rest
        {numberValue(1e20f), "100000002004087734272"},  // whole, not converted to int
        {numberValue(-3e9f), "-3000000000"},
        {text, "hello"},
        {door->self, "$kitchen:door"},
        {make(nullptr, ZValueType::Element), "$"},
        {group->self, "$$shelf"},
        {script->sceneValue, "c'kitchen"},
        {make(key, ZValueType::InventoryItem), "^key"},
        {make(sound, ZValueType::Sound), "s'data/sounds/bell.ogg"},
        {script->function("open")->ownValue, "&kitchen:open"},
        {script->task("t")->ownValue, "@kitchen:t"},
        {script->signal("s")->ownValue, "!kitchen:s"},
        {make(nullptr, ZValueType::Signal), "!"},
        {object->readValue, "Object: box"},
        {big, "18446744073709551615"},
        {make(&script->topBlock, ZValueType::Block), ""},
        {make(script->newArray(), ZValueType::Array), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(textOf(c.value, &content), c.text) << c.text;

    // A variable is followed to its value; an object adds its own value once it has one.
    *script->variable("#n")->value = numberValue(7.0f);
    EXPECT_EQ(textOf(variableRef("#n"), &content), "7");
    object->ownValue = numberValue(5.0f);
    EXPECT_EQ(textOf(object->readValue, &content), "Object: box Value: 5");
}

TEST_F(ScriptValues, TextThatRefersToItselfEnds) {
    // An object whose own value is the object itself, and a variable that holds itself.
    VyScriptObject *object = script->object("loop");
    // Following the own value leads back to the same object, so each level adds another "Object:
    // loop Value: " and only a limit can end the text.
    object->ownValue.setObject(object, ZValueType::Object);
    std::string text = textOf(object->readValue, &content, 4096);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves open how often the text repeats.
    EXPECT_EQ(text.rfind("Object: loop Value: Object: loop", 0), 0u);
    EXPECT_LT(text.size(), 4096u);

    VyScriptVariable *self = script->variable("#self");
    // Unlike the object, a variable adds no label of its own, so a circle of variables leaves
    // nothing to print.
    self->value->setObject(self, ZValueType::Variable);
    EXPECT_EQ(textOf(variableRef("#self"), &content), "");
}

TEST_F(ScriptValues, TextIsCutToTheBuffer) {
    // The text is appended after what the buffer already holds: two letters are there, five more
    // fit, and the eighth byte is the terminator. The false result tells the caller that something
    // was cut, also when the buffer was full from the start.
    char buffer[8] = "ab";
    ZValue text;
    text.setText("cdefghijkl");
    EXPECT_FALSE(appendValueText(text, buffer, sizeof buffer, &content));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_FALSE(appendValueText(text, buffer, sizeof buffer, &content));
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST_F(ScriptValues, IndexingReadsAndWritesSlots) {
    ZValue x2 = indexing("#x", numberValue(2.0f));
    EXPECT_EQ(script->deref(x2, false), nullptr);  // no array yet: nothing made
    EXPECT_EQ(script->variable("#x")->value->type, ZValueType::None);

    // Writing slot 2 makes the array just long enough, three slots, and fills only the slot asked
    // for; the lower ones stay null until they are written.
    ZValue *slot = script->deref(x2, true);
    ASSERT_NE(slot, nullptr);
    ZScriptArray *array = arrayOfVariable("#x");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 3);
    EXPECT_EQ((*array)[0], nullptr);
    EXPECT_EQ((*array)[1], nullptr);
    EXPECT_EQ((*array)[2], slot);
    EXPECT_EQ(script->deref(x2, false), slot);
    EXPECT_EQ(script->deref(x2, true), slot);  // an existing slot is kept

    // Slot numbers: x[1,2] is 12, halves round away from zero, a text index counts as 0.
    ZValue *second = script->newValues(1);
    *second = numberValue(2.0f);
    *script->variable("#t")->value = ZValue();
    // The variables used as indexes are read when the expression is resolved, so they need their
    // values before the loop below and not when the expression is built.
    script->variable("#t")->value->setText("abc");
    script->variable("#half")->value->setNumber(3.5f);
    struct Case {
        ZValue expression;
        int slot;
    } cases[] = {
        {indexing("#y", numberValue(1.0f), second), 12}, {indexing("#y", numberValue(1.5f)), 2},
        {indexing("#y", numberValue(-0.4f)), 0},         {indexing("#y", numberValue(0.5f)), 1},
        {indexing("#y", numberValue(1.49f)), 1},         {indexing("#y", numberValue(2.5f)), 3},
        {indexing("#y", variableRef("#half")), 4},       {indexing("#y", variableRef("#t")), 0},
    };
    // All rows write to the same array. The first one reaches slot 12, so the later, lower slots
    // already lie within it. -0.4 rounds to slot 0 and is therefore no negative index, and 2.5
    // gives 3 where rounding to even would give 2.
    for (Case &c : cases) {
        ZValue *written = script->deref(c.expression, true);
        ASSERT_NE(written, nullptr) << c.slot;
        EXPECT_EQ((*arrayOfVariable("#y"))[c.slot], written) << c.slot;
    }
}

TEST_F(ScriptValues, BadIndexesAreScriptErrorsWithoutAllocation) {
    // Below zero, one past the largest slot, far too large but still an int, outside the int range
    // on both sides, and two values with no integer form at all. The range has to be tested before
    // the conversion to int, which is undefined for the last four.
    const float bad[] = {-1.0f, 100000.0f, 1e9f, 3e9f, -3e9f, INFINITY, NAN};
    for (float index : bad) {
        // Cleared for each index so that exactly two reports are expected, one from the read and
        // one from the write.
        content.reports.clear();
        ZValue expression = indexing("#big", numberValue(index));
        EXPECT_EQ(script->deref(expression, false), nullptr) << index;
        EXPECT_EQ(script->deref(expression, true), nullptr) << index;
        ASSERT_EQ(content.reports.size(), 2u) << index;
        EXPECT_EQ(content.reports[0].rfind("Error: Invalid array index - ", 0), 0u) << content.reports[0];
        EXPECT_EQ(script->variable("#big")->value->type, ZValueType::None) << index;
    }
    // Apart from the report texts, a bad index also raises the script error flag of the tick
    // report.
    EXPECT_TRUE(content.tickReport().takeScriptError());
    // The largest slot still allowed is made.
    ZValue last = indexing("#big", numberValue(99999.0f));
    EXPECT_NE(script->deref(last, true), nullptr);
    // x[i,j] whose combined slot overflows.
    ZValue *second = script->newValues(1);
    *second = numberValue(5.0f);
    // 2e9 still fits an int, but the combined slot 2e9 * 10 + 5 = 20000000005 does not, so
    // checking the first index for int range alone would not be enough.
    ZValue overflow = indexing("#big", numberValue(2e9f), second);
    EXPECT_EQ(script->deref(overflow, true), nullptr);
}

TEST_F(ScriptValues, PropertiesOfElementsScenesItemsAndScriptRecords) {
    TestElement *door = content.addElement(kitchen, "door");
    // A built-in member resolves to the element's own field, so a script that writes through the
    // cell changes the element directly.
    ZValue doorX = property(door->self, "x");
    EXPECT_EQ(script->deref(doorX, false), &door->x);
    EXPECT_TRUE(door->marked);  // reaching an element marks it for the save

    ZValue doorOpen = property(door->self, "open");
    EXPECT_EQ(script->deref(doorOpen, false), nullptr);
    EXPECT_EQ(door->custom.count(), 0);  // reading creates nothing
    // "open" is no built-in member, so the write adds an empty custom one, and the read after it
    // must find that same cell.
    ZValue *open = script->deref(doorOpen, true);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->type, ZValueType::None);
    EXPECT_EQ(script->deref(doorOpen, false), open);

    ZValue sceneFlag = property(script->sceneValue, "flag");
    EXPECT_NE(script->deref(sceneFlag, true), nullptr);
    TestItem *key = content.addItem(root, "key");
    ZValue keyValue;
    keyValue.setObject(key, ZValueType::InventoryItem);
    ZValue keyCount = property(keyValue, "count");
    EXPECT_EQ(script->deref(keyCount, false), &key->count);

    VyScriptFunction *function = script->function("f");
    VyScriptTask *task = script->task("t");
    VyScriptSignal *signal = script->signal("s");
    // The expected column holds addresses: a member has to give the record's live cell, not a copy
    // with an equal value.
    struct Case {
        ZValue owner;
        const char *member;
        const ZValue *expected;
    } members[] = {
        {function->ownValue, "name", &function->nameValue},
        {function->ownValue, "scene", &script->sceneValue},
        {function->ownValue, "is_defined", &function->isDefined},
        {task->ownValue, "element", &task->elementValue},
        {task->ownValue, "is_enabled", &task->isEnabled},
        {task->ownValue, "is_completed", &task->isCompleted},
        {signal->ownValue, "active", &signal->active},
    };
    for (Case &c : members) {
        ZValue expression = property(c.owner, c.member);
        EXPECT_EQ(script->deref(expression, false), c.expected) << c.member;
    }
    EXPECT_EQ(signal->active.number, 1.0f);  // a new signal is active
    // Looking a function up by name makes its record but does not define it, so the flag stays
    // empty.
    EXPECT_EQ(function->isDefined.type, ZValueType::None);

    // Script objects: members made when written; the object itself hands out two cells.
    VyScriptObject *object = script->object("o");
    ZValue objectX = property(object->readValue, "x");
    EXPECT_EQ(script->deref(objectX, false), nullptr);
    EXPECT_NE(script->deref(objectX, true), nullptr);
    ZValue objectValue = object->readValue;
    EXPECT_EQ(script->deref(objectValue, false), &object->readValue);
    EXPECT_EQ(script->deref(objectValue, true), &object->ownValue);
    EXPECT_EQ(object->ownValue.type, ZValueType::Object);

    // An array member of a script object that does not exist yet.
    ZValueIndexing *slot = script->indexingPool.allocate();
    // The base is a property instead of a variable, so one write has to make the member "list",
    // its array and slot 1 in turn, while the read before it makes none of them.
    slot->base = property(object->readValue, "list");
    slot->index = numberValue(1.0f);
    ZValue slotValue;
    slotValue.setObject(slot, ZValueType::Indexing);
    EXPECT_EQ(script->deref(slotValue, false), nullptr);
    ZValue *written = script->deref(slotValue, true);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(script->deref(slotValue, false), written);

    // A literal cannot be assigned.
    ZValue five = numberValue(5.0f);
    EXPECT_EQ(script->deref(five, false), &five);
    EXPECT_EQ(script->deref(five, true), nullptr);
}

TEST_F(ScriptValues, SceneObjectsAreLookedUpWhenRead) {
    TestScene *hall = content.addScene("hall");
    // The expression lives in the kitchen's pool but names the hall as its scene. `kind` chooses
    // what the name is looked up as: here 4 gives an element, 9 a function, 10 a task, 11 a signal
    // and 13 a variable.
    auto sceneObject = [&](int kind, const char *name) {
        ZValueSceneObject *expression = script->sceneObjectPool.allocate();
        expression->scene = hall->script->sceneValue;
        expression->name.setText(internText(name));
        expression->kind = kind;
        ZValue value;
        value.setObject(expression, ZValueType::SceneObject);
        return value;
    };
    ZValue lamp = sceneObject(4, "lamp");
    // Nothing is remembered from a failed lookup: the same expression finds the lamp as soon as
    // the hall has one.
    EXPECT_EQ(script->deref(lamp, false), nullptr);
    TestElement *element = content.addElement(hall, "lamp");
    EXPECT_EQ(script->deref(lamp, false), &element->self);  // seen once it exists
    EXPECT_TRUE(element->marked);

    ZValue variable = sceneObject(13, "#mood");
    EXPECT_EQ(hall->script->variables.find(internText("#mood")), nullptr);
    // Even a plain read makes a missing variable of the other scene, unlike a missing element or
    // group, which gives null.
    ZValue *cell = script->deref(variable, false);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(hall->script->variable("#mood")->value, cell);  // made in the other context

    ZValue signal = sceneObject(11, "ring");
    // The signal, function and task have no earlier mention in the hall. The lookup that comes
    // first makes the record and the other finds it, so both sides must give the same address.
    EXPECT_EQ(script->deref(signal, false), &hall->script->signal("ring")->ownValue);
    ZValue function = sceneObject(9, "f");
    EXPECT_EQ(script->deref(function, false), &hall->script->function("f")->ownValue);
    ZValue task = sceneObject(10, "t");
    EXPECT_EQ(script->deref(task, false), &hall->script->task("t")->ownValue);
    ZValue group = sceneObject(5, "g");
    EXPECT_EQ(script->deref(group, false), nullptr);

    // The name held in a variable; a name that is no text gives nothing.
    ZValueSceneObject *byVariable = script->sceneObjectPool.allocate();
    // The name is itself a reference, resolved at each read. While #which is empty there is no
    // name to look up; once it holds "lamp", the unchanged expression reaches the element.
    byVariable->scene = hall->script->sceneValue;
    byVariable->name = variableRef("#which");
    byVariable->kind = 4;
    ZValue indirect;
    indirect.setObject(byVariable, ZValueType::SceneObject);
    EXPECT_EQ(script->deref(indirect, false), nullptr);
    script->variable("#which")->value->setText(internText("lamp"));
    EXPECT_EQ(script->deref(indirect, false), &element->self);
}

}  // namespace
