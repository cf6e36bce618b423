/*
 * Checks that script values survive being written to a save archive and read back, with references
 * found again by name and not by address. Each test puts a script archive on top of a plain one,
 * writes values, opens a second pair on the bytes of the first and reads in the same order. One
 * serialize call serves both directions, and the state of the plain archive decides which, so
 * beginWrite or openFromBytes has to come first. The content given to the reader decides which
 * objects the names lead to.
 */
#include "engine/persist/VyScriptSaveArchive.h"

#include "engine/core/save/VySaveArchive.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyVariableSet.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/script/TestContent.h"

namespace {

// Two of these hold objects with equal names at different addresses, so a reference that reads
// back as the second world's object must have been found by name. The objects are spread over the
// root and the hall, which makes the owning scene part of what has to be found.
struct ArchiveWorld {
    VyScriptRuntime runtime;
    TestContent content{runtime};
    TestScene *root = content.addScene("game");
    TestScene *hall = content.addScene("hall");
    TestElement *lamp = content.addElement(hall, "lamp");
    TestGroup *doors = content.addGroup(hall, "doors");
    TestItem *key = content.addItem(root, "key");
};

}  // namespace

// Every reference kind and a nested array are written by name and found again by a second content
// that has the same names; names it lacks read as null, except script members, which are made.
TEST(ScriptSaveArchive, ReferencesAndArraysRoundTrip) {
    ArchiveWorld saved;
    VyScriptFunction *onClick = saved.hall->script->function(internText("on_click"));
    VyScriptTask *walk = saved.hall->script->task(internText("walk"));
    VyScriptSignal *ring = saved.root->script->signal(internText("ring"));
    TestSound *chime = saved.content.sound("data/sounds/chime.ogg");
    // Added to the saving world alone, so its name leads nowhere when it is read.
    TestElement *gone = saved.content.addElement(saved.hall, "gone");

    std::vector<ZValue> values(10);
    values[0].setObject(saved.lamp, ZValueType::Element);
    values[1].setObject(saved.doors, ZValueType::Group);
    values[2].setObject(saved.hall, ZValueType::Scene);
    values[3].setObject(saved.key, ZValueType::InventoryItem);
    values[4].setObject(chime, ZValueType::Sound);
    values[5].setObject(onClick, ZValueType::Function);
    values[6].setObject(walk, ZValueType::Task);
    values[7].setObject(ring, ZValueType::Signal);
    values[8].setObject(gone, ZValueType::Element);
    ZScriptArray *outer = saved.root->script->newArray();
    ZScriptArray *inner = saved.root->script->newArray();
    ASSERT_TRUE(outer && inner);
    // cells[0] is put into both the outer and the inner array, so one value is written in two
    // places and must read as 4.5 in each.
    ZValue *cells = saved.root->script->newValues(3);
    cells[0].setNumber(4.5f);
    cells[1].setObject(inner, ZValueType::Array);
    cells[2].setObject(saved.lamp, ZValueType::Element);
    outer->insertAt(0);
    (*outer)[0] = &cells[0];
    // Inserting at 2 while the array has one slot leaves slot 1 empty; in the same way the insert
    // at 5 leaves slot 4 empty. The count ends at 6.
    outer->insertAt(2);
    (*outer)[2] = &cells[1];
    outer->insertAt(3);
    (*outer)[3] = &cells[2];
    outer->insertAt(5);  // an empty slot at the end still counts
    inner->insertAt(1);
    (*inner)[1] = &cells[0];
    values[9].setObject(outer, ZValueType::Array);

    VySaveArchive writer;
    VyScriptSaveArchive scriptWriter(writer, saved.content);
    ASSERT_TRUE(writer.beginWrite());
    // Values carry no index of their own in these calls, so the reading loop must ask for them in
    // this same order.
    for (ZValue &value : values) ASSERT_TRUE(scriptWriter.serializeValue(value));

    ArchiveWorld loaded;  // the same names, without "gone" and without the script members
    VySaveArchive reader;
    VyScriptSaveArchive scriptReader(reader, loaded.content);
    ASSERT_TRUE(reader.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    EXPECT_TRUE(scriptReader.isLoading());
    EXPECT_EQ(scriptReader.version(), VySaveArchive::kVersion);
    std::vector<ZValue> back(values.size());
    for (ZValue &value : back) ASSERT_TRUE(scriptReader.serializeValue(value));
    // Nothing is left over, so reading consumed exactly as much as writing produced.
    EXPECT_TRUE(scriptReader.atEnd());

    // The type is kept even where the object is not found: the value for "gone" is still an
    // Element, with a null object.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(back[i].type, values[i].type) << i;
    EXPECT_EQ(back[0].object, loaded.lamp);
    EXPECT_EQ(back[1].object, loaded.doors);
    EXPECT_EQ(back[2].object, loaded.hall);
    EXPECT_EQ(back[3].object, loaded.key);
    EXPECT_EQ(static_cast<TestSound *>(back[4].object)->path, "data/sounds/chime.ogg");
    EXPECT_EQ(static_cast<TestSound *>(back[4].object)->acquired, 1) << "a sound read back is acquired";
    auto *function = static_cast<VyScriptFunction *>(back[5].object);
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(function->name, "on_click");
    // The function was made by the read, and in the hall's script, so the owner was saved along
    // with the name.
    EXPECT_EQ(function->context, loaded.hall->script.get());
    EXPECT_STREQ(static_cast<VyScriptTask *>(back[6].object)->name, "walk");
    EXPECT_STREQ(static_cast<VyScriptSignal *>(back[7].object)->name, "ring");
    EXPECT_EQ(back[8].object, nullptr);

    auto *array = static_cast<ZScriptArray *>(back[9].object);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 6);
    EXPECT_EQ((*array)[1], nullptr);
    EXPECT_EQ((*array)[4], nullptr);
    EXPECT_EQ((*array)[5], nullptr);
    EXPECT_EQ((*array)[0]->number, 4.5f);
    EXPECT_EQ((*array)[3]->object, loaded.lamp);
    // The inner array comes back as a new array in slot 2, with its own empty slot 0 and a count
    // of 2.
    auto *innerBack = static_cast<ZScriptArray *>((*array)[2]->object);
    ASSERT_NE(innerBack, nullptr);
    ASSERT_EQ(innerBack->count(), 2);
    EXPECT_EQ((*innerBack)[1]->number, 4.5f);
}

TEST(ScriptSaveArchive, NotResolvingAndSelfHoldingArrays) {
    ArchiveWorld saved;
    ZValue lamp;
    lamp.setObject(saved.lamp, ZValueType::Element);
    VySaveArchive writer;
    VyScriptSaveArchive scriptWriter(writer, saved.content);
    ASSERT_TRUE(writer.beginWrite());
    ASSERT_TRUE(scriptWriter.serializeValue(lamp));

    VySaveArchive reader;
    // The reader gets the very content that holds the lamp, so a null object below can come only
    // from resolving being off.
    VyScriptSaveArchive scriptReader(reader, saved.content);
    ASSERT_TRUE(reader.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    // With resolving off a reference is still read through, and its type kept, but its name is not
    // looked up.
    reader.setResolving(false);
    ZValue back;
    ASSERT_TRUE(scriptReader.serializeValue(back));
    EXPECT_EQ(back.type, ZValueType::Element);
    EXPECT_EQ(back.object, nullptr);

    // An array that holds itself fails the save instead of recursing without end.
    ZScriptArray *loop = saved.root->script->newArray();
    // The cell is both the value to be saved and the content of slot 0, so following it leads from
    // the array straight back to the same array.
    ZValue *cell = saved.root->script->newValues(1);
    cell->setObject(loop, ZValueType::Array);
    loop->insertAt(0);
    (*loop)[0] = cell;
    // A new archive is used, so the failure has nothing to do with the bytes already written
    // above.
    VySaveArchive again;
    VyScriptSaveArchive scriptAgain(again, saved.content);
    ASSERT_TRUE(again.beginWrite());
    EXPECT_FALSE(scriptAgain.serializeValue(*cell));
}

TEST(ScriptSaveArchive, VariableSetThroughTheSaveArchive) {
    ArchiveWorld world;
    VyVariableSet saved(world.runtime);
    ZValue name;
    name.setText(internText("Ann"));
    // The set keeps a pointer to a value owned by the test, and that value must live until
    // serialize has run.
    saved.ownValue = &name;
    *saved.variable("#&score")->value = numberValue(12.0f);
    saved.variable("#&where")->value->setObject(world.lamp, ZValueType::Element);
    VySaveArchive writer;
    VyScriptSaveArchive scriptWriter(writer, world.content);
    ASSERT_TRUE(writer.beginWrite());
    ASSERT_TRUE(saved.serialize(scriptWriter));

    VyVariableSet loaded(world.runtime);
    ZValue loadedName;
    // The set needs its target before reading: the name is written through this pointer, and "Ann"
    // arrives in loadedName itself.
    loaded.ownValue = &loadedName;
    VySaveArchive reader;
    VyScriptSaveArchive scriptReader(reader, world.content);
    ASSERT_TRUE(reader.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    ASSERT_TRUE(loaded.serialize(scriptReader));
    EXPECT_STREQ(loadedName.text, "Ann");
    // Asking for a variable by name makes it when needed, as the saving side relies on, so the
    // values are checked and not just that the variables are there.
    EXPECT_EQ(loaded.variable("#&score")->value->number, 12.0f);
    EXPECT_EQ(loaded.variable("#&where")->value->object, world.lamp);
}
