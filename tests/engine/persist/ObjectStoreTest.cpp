// Script objects in XML stores: the entries an object becomes, what a fresh object reads back,
// an object holding itself, arrays read no further than slot 299, damaged and old stores.

#include "engine/persist/VyObjectStore.h"

#include "engine/core/base/ZStringTable.h"
#include "engine/core/save/XMLDataStore.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/engine/script/TestContent.h"
#include "tests/support/TestFiles.h"

namespace {

// A complete script world of its own, so two of them share no objects and what the second one
// holds can have come only from the store. The members are built in the order they are declared,
// and each needs the one before it: content the runtime, root the content, script the root.
struct World {
    VyScriptRuntime runtime;
    TestContent content{runtime};
    TestScene *root = content.addScene("game");
    VySceneScript &script = *root->script;

    // Makes the object when the script has none of that name, which is how a fresh world gets its
    // target for loading.
    VyScriptObject &object(const char *name) { return *script.object(name); }
    // The true makes a missing member, so the reference is good for writing as well as reading. To
    // find out whether a member exists, call getMember with false.
    ZValue &member(VyScriptObject &o, const char *name) { return *o.getMember(internText(name), true); }
};

// Reads in binary so the bytes compare exactly, without line ends being changed.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Entries have the form type|value. The ones checked here use 1 for a number, 2 for text and 8 for
// a sound, so the number 5 becomes "1|5".
TEST(ObjectStore, AnObjectBecomesEntriesAndReadsBack) {
    TempFolder folder;
    World saved;
    VyScriptObject &extras = saved.object("extras");
    saved.member(extras, "a").setNumber(5.0f);
    saved.member(extras, "b").setText(internText("x"));
    saved.member(extras, "chime").setObject(saved.content.sound("data/sounds/chime"), ZValueType::Sound);
    ZScriptArray *array = saved.script.newArray();
    ZValue *cells = saved.script.newValues(2);
    cells[0].setNumber(2.0f);
    cells[1].setNumber(3.0f);
    // The slot is opened first and then pointed at its cell: the array holds pointers to values
    // that newValues made, not the values themselves.
    array->insertAt(0);
    (*array)[0] = &cells[0];
    array->insertAt(1);
    (*array)[1] = &cells[1];
    saved.member(extras, "c").setObject(array, ZValueType::Array);
    VyScriptObject &inner = saved.object("inner");
    saved.member(inner, "d").setText(internText("deep"));
    saved.member(extras, "nested").setObject(&inner, ZValueType::Object);
    // The object inside itself is written once.
    saved.member(inner, "back").setObject(&extras, ZValueType::Object);

    ASSERT_TRUE(VyObjectStore::saveToStore(extras, "extras", folder.path().c_str(), true));
    EXPECT_FLOAT_EQ(saved.member(extras, "is_saved").number, 1.0f);
    EXPECT_FLOAT_EQ(saved.member(extras, "save_revision").number, 1.0f);
    // A second store object reads the file from disk, so the checks see what was really written.
    XMLDataStore store("extras", folder.path().c_str());
    ASSERT_TRUE(store.load());
    EXPECT_STREQ(store.getValue("a"), "1|5");
    EXPECT_STREQ(store.getValue("b"), "2|x");
    EXPECT_STREQ(store.getValue("chime"), "8|s'data/sounds/chime");
    // An array has an entry for each filled slot, named by member and index.
    EXPECT_STREQ(store.getValue("c.0"), "1|2");
    EXPECT_STREQ(store.getValue("c.1"), "1|3");
    EXPECT_STREQ(store.getValue("save_version"), "1");
    EXPECT_STREQ(store.getValue("save_revision"), "1|1");
    // is_saved is set on the object in memory as the result of the save and does not go into the
    // file.
    EXPECT_EQ(store.getValue("is_saved"), nullptr);

    World loaded;
    VyScriptObject &back = loaded.object("extras");
    ASSERT_TRUE(VyObjectStore::loadFromStore(back, "extras", folder.path().c_str()));
    EXPECT_FLOAT_EQ(loaded.member(back, "is_loaded").number, 1.0f);
    EXPECT_FLOAT_EQ(loaded.member(back, "a").number, 5.0f);
    // An entry without '|' takes its type from the number it starts with: "1" is the number 1.
    EXPECT_EQ(loaded.member(back, "save_version").type, ZValueType::Number);
    EXPECT_FLOAT_EQ(loaded.member(back, "save_version").number, 1.0f);
    EXPECT_STREQ(loaded.member(back, "b").text, "x");
    // A sound read back is got and acquired.
    ASSERT_EQ(loaded.member(back, "chime").type, ZValueType::Sound);
    EXPECT_EQ(fake(static_cast<VySound *>(loaded.member(back, "chime").object))->path, "data/sounds/chime");
    // The content gives the same sound for the same path, so this looks at the very object the
    // load acquired.
    EXPECT_EQ(loaded.content.sound("data/sounds/chime")->acquired, 1);
    ZScriptArray *read = arrayOf(loaded.member(back, "c"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->count(), 2);
    EXPECT_FLOAT_EQ((*read)[1]->number, 3.0f);
    ZValue &nested = loaded.member(back, "nested");
    ASSERT_EQ(nested.type, ZValueType::Object);
    auto *innerBack = static_cast<VyScriptObject *>(nested.object);
    // Looked up with false, so a nested member that was not read back is not quietly made here.
    EXPECT_STREQ(innerBack->getMember(internText("d"), false)->text, "deep");
}

TEST(ObjectStore, ArraysAreReadUpToSlot299AndGapsStayEmpty) {
    TempFolder folder;
    {
        // The inner block ends the life of the writing store before the load opens the same file.
        XMLDataStore store("big", folder.path().c_str());
        store.clear();
        store.setValue("n.3", "1|3");
        store.setValue("n.299", "1|299");
        store.setValue("n.300", "1|300");
        // Marks the store as current; without a save version it would count as an old one, as in
        // the next test.
        store.markSaveVersion();
        ASSERT_TRUE(store.save());
    }
    World world;
    VyScriptObject &o = world.object("big");
    ASSERT_TRUE(VyObjectStore::loadFromStore(o, "big", folder.path().c_str()));
    ZScriptArray *n = arrayOf(world.member(o, "n"));
    ASSERT_NE(n, nullptr);
    // Slot 299 is the last one read, so the count is 299 + 1 = 300 and the entry n.300 is left
    // out.
    ASSERT_EQ(n->count(), 300);
    EXPECT_EQ((*n)[0], nullptr);
    EXPECT_FLOAT_EQ((*n)[3]->number, 3.0f);
    EXPECT_FLOAT_EQ((*n)[299]->number, 299.0f);
}

// The steps share one object and one file and depend on their order: each starts from what the
// step before left on disk.
TEST(ObjectStore, MissingDamagedAndOldStores) {
    TempFolder folder;
    World world;
    VyScriptObject &o = world.object("prefs");
    world.member(o, "kept").setNumber(7.0f);

    // Missing: an empty store is written, the object keeps its properties.
    EXPECT_FALSE(VyObjectStore::loadFromStore(o, "prefs", folder.path().c_str()));
    EXPECT_FLOAT_EQ(world.member(o, "is_loaded").number, 0.0f);
    EXPECT_FLOAT_EQ(world.member(o, "kept").number, 7.0f);
    XMLDataStore empty("prefs", folder.path().c_str());
    EXPECT_TRUE(empty.load());

    // Damaged: kept aside before the empty store is written over it.
    const std::string path = (folder / "prefs_store.xml");
    // The temporary stream closes at the end of the statement, so the cut-off text is on disk
    // before the load reads it.
    std::ofstream(path) << "<value><a data='1|2'";
    EXPECT_FALSE(VyObjectStore::loadFromStore(o, "prefs", folder.path().c_str()));
    EXPECT_EQ(readAll(path + ".bad"), "<value><a data='1|2'");

    // Written by another tool without a save version: deprecated_save gets the name, 0 and 1.
    std::ofstream(path, std::ios::trunc) << "<value><a data='1|2'/></value>";
    world.script.compileText("fun deprecated_save %name %version %flag {\n set #seen_version %version\n}",
                             world.script.topBlock, "test", false);
    world.script.link();
    // Starting from -1 tells a call with version 0 apart from a function that was never called,
    // since an untouched variable could also read 0.
    world.script.variable("#seen_version")->value->setNumber(-1.0f);
    EXPECT_TRUE(VyObjectStore::loadFromStore(o, "prefs", folder.path().c_str()));
    // The old store is still read in full: its entry "1|2" replaces nothing but a, which becomes
    // 2.
    EXPECT_FLOAT_EQ(world.member(o, "a").number, 2.0f);
    EXPECT_FLOAT_EQ(world.script.variable("#seen_version")->value->number, 0.0f);

    // A store name that is not one path component is refused.
    EXPECT_FALSE(VyObjectStore::saveToStore(o, "../escape", folder.path().c_str(), false));
    EXPECT_FLOAT_EQ(world.member(o, "is_saved").number, 0.0f);
}
