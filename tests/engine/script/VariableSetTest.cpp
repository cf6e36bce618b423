/*
 * Checks how a variable set finds, makes, resets, saves and loads its variables. Numbered names
 * such as "#&a_02" are both variables and slots of the array in their base variable "#&a". The
 * archive tests write to one MemoryArchive and read its bytes through another. What is read is the
 * text of ownValue, then marked variable records up to an 'X', with the archive's version deciding
 * how much of this is taken.
 */
#include "MemoryArchive.h"
#include "TestContent.h"

#include "engine/script/VyScriptArchive.h"
#include "engine/script/VyVariableSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(VariableSet, FindOrCreateAndAliases) {
    VyScriptRuntime runtime;
    VyVariableSet set(runtime);
    VyScriptVariable *a = set.variable("#&a");
    EXPECT_EQ(set.variable("#&a"), a);
    EXPECT_TRUE(a->serialize);

    VyScriptVariable *a02 = set.variable("#&a_02");
    // The test never made this array itself: asking for "#&a_02" turned the value of "#&a" into
    // one.
    ZScriptArray *slots = arrayOf(*a->value);
    ASSERT_NE(slots, nullptr);
    // The slot holds the address of the variable's value and not a copy, so both names reach the
    // same storage.
    EXPECT_EQ((*slots)[2], a02->value);
    // Unlike a context, a set binds the slot only when the variable is made.
    ZValue other;
    (*slots)[2] = &other;
    set.variable("#&a_02");
    EXPECT_EQ((*slots)[2], &other);
}

TEST(VariableSet, ResetClearsValuesAndKeepsRecords) {
    VyScriptRuntime runtime;
    VyVariableSet set(runtime);
    ZValue own;
    own.setText("Ann");
    set.ownValue = &own;
    *set.variable("#&x")->value = numberValue(3.0f);
    set.reset();
    EXPECT_EQ(own.type, ZValueType::None);
    // Counted before the lookup below, because variable() would make a missing record again and
    // hide its loss.
    EXPECT_EQ(set.variables.count(), 1);
    EXPECT_EQ(set.variable("#&x")->value->type, ZValueType::None);
}

TEST(VariableSet, SaveAndLoad) {
    VyScriptRuntime runtime;
    VyVariableSet saved(runtime);
    ZValue name;
    name.setText(internText("Ann"));
    saved.ownValue = &name;
    *saved.variable("#&score")->value = numberValue(12.0f);
    saved.variable("#&a_02")->value->setText(internText("x"));
    // Asking for the variable makes its record, so it exists in the set and is left out of the
    // save by this flag alone.
    saved.variable("#&hidden")->serialize = false;
    MemoryArchive out(30, false);
    ASSERT_TRUE(saved.serialize(out));
    EXPECT_EQ(out.bytes().back(), 'X');
    EXPECT_EQ(out.bytes().find("#&hidden"), std::string::npos);

    VyVariableSet loaded(runtime);
    ZValue loadedName;
    loaded.ownValue = &loadedName;
    MemoryArchive in(30, true, out.bytes());
    ASSERT_TRUE(loaded.serialize(in));
    EXPECT_STREQ(loadedName.text, "Ann");
    EXPECT_EQ(loaded.variable("#&score")->value->number, 12.0f);
    // The alias made while loading is slot 2 of the base array.
    VyScriptVariable *a02 = loaded.variable("#&a_02");
    EXPECT_STREQ(a02->value->text, "x");
    EXPECT_EQ((*arrayOf(*loaded.variable("#&a")->value))[2], a02->value);
    // Uses find() because variable() would create the name it is asked for.
    EXPECT_EQ(loaded.variables.find(internText("#&hidden")), nullptr);

    // An empty slot saves a null name, which comes back as a text value without a text.
    VyVariableSet empty(runtime);
    ZValue noName;
    empty.ownValue = &noName;
    MemoryArchive emptyOut(30, false);
    ASSERT_TRUE(empty.serialize(emptyOut));
    VyVariableSet emptyLoaded(runtime);
    ZValue loadedNoName;
    // Starts as a number so that the checks below prove the load replaced it.
    loadedNoName.setNumber(4.0f);
    emptyLoaded.ownValue = &loadedNoName;
    MemoryArchive emptyIn(30, true, emptyOut.bytes());
    ASSERT_TRUE(emptyLoaded.serialize(emptyIn));
    EXPECT_EQ(loadedNoName.type, ZValueType::Text);
    EXPECT_EQ(loadedNoName.text, nullptr);
}

TEST(VariableSet, LoadingByVersionAndMarkers) {
    VyScriptRuntime runtime;
    // An unknown marker byte is passed over; loading stops at 'X'.
    MemoryArchive writer(30, false);
    const char *profile = "Bo";
    writer.serializeString(profile);
    char junk = 'Q', variable = 'V', end = 'X';
    writer.serializeBytes(&junk, 1);
    writer.serializeBytes(&variable, 1);
    const char *name = "#&k";
    writer.serializeString(name);
    ZValue seven = numberValue(7.0f);
    writer.serializeValue(seven);
    writer.serializeBytes(&end, 1);
    // No name follows this mark, so a loader that read on past 'X' would run out of bytes.
    writer.serializeBytes(&variable, 1);  // after the end mark: not read

    // The same bytes are read at each version: 9 takes nothing, 29 only the profile name, and 30
    // the variables as well. All three loads succeed.
    struct Case {
        int version;
        bool nameRead;
        bool variablesRead;
    } cases[] = {{9, false, false}, {29, true, false}, {30, true, true}};
    for (const Case &c : cases) {
        VyVariableSet set(runtime);
        ZValue own;
        set.ownValue = &own;
        MemoryArchive in(c.version, true, writer.bytes());
        EXPECT_TRUE(set.serialize(in)) << c.version;
        EXPECT_EQ(own.isText(), c.nameRead) << c.version;
        EXPECT_EQ(set.variables.count(), c.variablesRead ? 1 : 0) << c.version;
        if (c.variablesRead) {
            EXPECT_EQ(set.variable("#&k")->value->number, 7.0f);
        }
    }

    // A cut archive fails.
    VyVariableSet set(runtime);
    // Twelve bytes end before the 'X' is reached, so the loader runs out of data and must return
    // false.
    MemoryArchive cut(30, true, writer.bytes().substr(0, 12));
    EXPECT_FALSE(set.serialize(cut));
}

}  // namespace
