/*
 * Checks how the words of a script find their command records. The string table turns a word into
 * its interned handle, and the runtime's command tables are then searched with that handle, so a
 * table only serves names that are interned. The tests walk the main table to its end record, put
 * a second table behind it and swap handlers. Each test makes its own runtime because tables and
 * handlers belong to a runtime, while the string table is one shared instance.
 */
#include "TestContent.h"

#include "engine/script/VyScriptBuiltins.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A text that names no command ends as null here, whether or not the string table knows the text,
// so callers must check the result before reading it.
const VyScriptCommandDescription *findByText(VyScriptRuntime &runtime, const char *text) {
    return runtime.commands().find(ZStringTable::instance().find(text));
}

TEST(CommandTables, MainTableHoldsTheWholeCatalogue) {
    VyScriptRuntime runtime;
    const VyScriptCommandDescription *table = runtime.mainTable();
    int count = 0;
    std::set<std::string> names;
    // The end record stops the walk and is not counted, so count is also the index of that record.
    for (const VyScriptCommandDescription *record = table; !record->isEnd(); record++, count++) {
        // insert reports false when the name is already in the set, which catches a second record
        // with the same text.
        EXPECT_TRUE(names.insert(record->name).second) << "twice: " << record->name;
        // Names are the interned handles, so a word of a script finds its record by pointer.
        EXPECT_EQ(ZStringTable::instance().find(record->name), record->name) << record->name;
        EXPECT_EQ(record->signatureLength, static_cast<int>(strlen(record->signature))) << record->name;
        // This is a range test on the enum, so it relies on the kinds from Include to Task
        // standing next to each other. A kind placed between them would be expected to have no
        // handler.
        const bool handledByCompiler =
            record->kind >= VyScriptCommandKind::Include && record->kind <= VyScriptCommandKind::Task;
        EXPECT_EQ(record->handler == nullptr, handledByCompiler) << record->name;
        EXPECT_EQ(findByText(runtime, record->name), record) << record->name;
    }
    EXPECT_EQ(count, kMainScriptCommandCount);
    EXPECT_EQ(runtime.commands().tableCount(), 1);

    struct Case {
        const char *name;
        VyScriptCommandKind kind;
        const char *signature;
    } cases[] = {
        {"include", VyScriptCommandKind::Include, "x"},
        {"init", VyScriptCommandKind::Init, "B"},
        {"fun", VyScriptCommandKind::Function, "fXXXXXXXXB"},
        {"task", VyScriptCommandKind::Task, "xvb"},
        {"action", VyScriptCommandKind::Task, "xvb"},
        {"on", VyScriptCommandKind::On, "aB"},
        {"on_use", VyScriptCommandKind::Event, "**B"},
        {"on_slide", VyScriptCommandKind::Event, "****B"},
        {"if4", VyScriptCommandKind::Command, "*x*X*x*X*x*X*x*bxb"},
        {"math", VyScriptCommandKind::Command, "v*X*X*X*X*X*X*X*X*X*"},
        {"effect_gradient", VyScriptCommandKind::Command, "e********bb"},
        {"quit", VyScriptCommandKind::Command, ""},
        {"fb_share_tagged", VyScriptCommandKind::Command, "******"},
    };
    for (const Case &c : cases) {
        const VyScriptCommandDescription *record = findByText(runtime, c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->kind, c.kind) << c.name;
        EXPECT_STREQ(record->signature, c.signature) << c.name;
    }
    // The first and last records pin both ends of the table, so a record added at the end has to
    // be matched here and in the count.
    EXPECT_STREQ(table[0].name, "include");
    EXPECT_STREQ(table[kMainScriptCommandCount - 1].name, "fb_share_tagged");
    EXPECT_EQ(findByText(runtime, "no_such_command"), nullptr);
    EXPECT_EQ(runtime.commands().find(nullptr), nullptr);
}

TEST(CommandTables, FurtherTablesComeAfterTheMainTableOnce) {
    static const char dropSide[] = "drop_side";
    static const char show[] = "show";  // the same text as a main-table name, another pointer
    static const VyScriptCommandDescription extra[] = {
        {VyScriptCommandKind::Command, dropSide, "e*", nullptr},
        {VyScriptCommandKind::Command, show, "", nullptr},
        {},
    };
    VyScriptRuntime runtime;
    TestContent content(runtime);
    VySceneScript *script = content.addScene("game")->script.get();

    // Before the table is registered its words are unknown commands.
    script->compileText("drop_side $a 1", script->topBlock, "t", false);
    EXPECT_EQ(content.reports, std::vector<std::string>{"Error in script t, line 1: Unknown command"});

    // Makes this very array the handle of its text. The compiler looks up the handle, so without
    // this step the word would not lead to the record that holds the dropSide pointer.
    ZStringTable::instance().addString(dropSide);
    runtime.commands().append(extra);
    // Appending a table twice, or inserting the main table that is already there, changes nothing:
    // two distinct tables leave a count of 2.
    runtime.commands().append(extra);
    runtime.commands().insertFirst(runtime.mainTable());
    EXPECT_EQ(runtime.commands().tableCount(), 2);
    EXPECT_EQ(runtime.commands().find(dropSide), &extra[0]);
    // A name of both tables is found in the main table first.
    EXPECT_EQ(runtime.commands().find(ZId::show)->signature, std::string("e"));

    content.reports.clear();
    script->compileText("drop_side $a 1", script->topBlock, "t", false);
    EXPECT_TRUE(content.reports.empty());
}

TEST(CommandTables, HandlersStartAsProvidedByNoModuleAndAreInstalledByName) {
    VyScriptRuntime runtime;
    TestContent content(runtime);
    VySceneScript *script = content.addScene("game")->script.get();
    VyScriptCommand command;
    command.description = findByText(runtime, "effect_rope");
    {
        LogCapture log;
        command.description->handler(*script, command);
        // The second call is there for the log check below, which expects one message from two
        // calls.
        command.description->handler(*script, command);
        const std::string text = log.text();
        EXPECT_NE(text.find("Script: no module provides effect_rope"), std::string::npos) << text;
        // The first and the last match lie at the same position only when the text occurs exactly
        // once.
        EXPECT_EQ(text.find("no module provides"), text.rfind("no module provides"));  // once per command
    }

    // Static, so the lambda can count without a capture; only a lambda without captures converts
    // to a plain function pointer.
    static int calls = 0;
    EXPECT_TRUE(runtime.setHandler(ZId::effect_rope, [](VySceneScript &, VyScriptCommand &) { calls++; }));
    command.description->handler(*script, command);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(runtime.setHandler(ZId::task, scriptCommandDoesNothing));  // handled by the passes
    EXPECT_FALSE(runtime.setHandler(internText("no_such_command"), scriptCommandDoesNothing));

    // Another runtime keeps its own table.
    VyScriptRuntime other;
    // The handler replaced in the first runtime is still the starting one here.
    EXPECT_EQ(other.commands().find(ZId::effect_rope)->handler, scriptCommandNoModuleProvides);
    EXPECT_EQ(other.commands().find(ZId::fb_share)->handler, scriptCommandDoesNothing);
}

}  // namespace
