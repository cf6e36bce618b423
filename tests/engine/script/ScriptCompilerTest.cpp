/*
 * Runs small script texts through the compiler and compares a text dump of the resulting block,
 * and the collected reports, with expected strings. compileText adds commands holding raw words to
 * a scene script's top block, link then turns those words into typed values, and dumpBlock can
 * show either stage. The tests share a fixture with a root scene and two others, and the kitchen's
 * script is the one mostly compiled. Commands and reports pile up within a test, so the table
 * loops clear what they compare before each case. A second fixture adds real files for includes
 * and for the order of a scene's scripts.
 */
#include "ScriptDump.h"

#include "tests/support/GameFolder.h"

#include "engine/core/base/ZTextReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptCompiler : public testing::Test {
protected:
    // The names are chosen so that lookups can be told apart: door and shelf exist only in the
    // kitchen, lamp only in the hall, and key belongs to the root. The kitchen owns the script
    // through its smart pointer, and the fixture keeps just a plain pointer to it.
    void SetUp() override {
        root = content.addScene("game");
        kitchen = content.addScene("kitchen");
        hall = content.addScene("hall");
        script = kitchen->script.get();
        content.addElement(kitchen, "door");
        content.addElement(hall, "lamp");
        content.addGroup(kitchen, "shelf");
        content.addItem(root, "key");
    }

    // Stops before linking, so words come out as raw: or text: and are not looked up. The dump
    // covers the whole top block, including commands left by earlier calls.
    std::string parse(const char *text, bool atFront = false) {
        script->compileText(text, script->topBlock, "t", atFront);
        return dumpBlock(script->topBlock, content);
    }

    std::string compileAndLink(const char *text) {
        script->compileText(text, script->topBlock, "t", false);
        script->link();
        return dumpBlock(script->topBlock, content);
    }

    // The reports less those of plain commands at the top level (the tables of words put their
    // words in plain commands; the declaration pass has its own tests).
    std::vector<std::string> linkReports() {
        std::vector<std::string> reports;
        // The match is on part of the message, so its wording matters here: if it changed, these
        // reports would get through and the linked tables would fail.
        for (const std::string &report : content.reports)
            if (report.find("cannot be used as root command") == std::string::npos) reports.push_back(report);
        return reports;
    }

    // Must stay declared before content, which is constructed with it; members are destroyed in
    // reverse order, so the runtime also outlives the content.
    VyScriptRuntime runtime;
    TestContent content{runtime};
    TestScene *root = nullptr;
    TestScene *kitchen = nullptr;
    TestScene *hall = nullptr;
    VySceneScript *script = nullptr;
};

struct DumpCase {
    const char *source;
    const char *dump;
};

TEST_F(ScriptCompiler, ParsesStatementsBlocksAndWords) {
    // A semicolon comments out the rest of the line, a brace needs no space before it, and CR LF
    // or a lone CR ends a statement just as LF does. An else stays a parameter of the same
    // command, between its two blocks. In the dump a dash is an empty parameter: fun f %a %b shows
    // two formal names and six dashes before its block.
    const DumpCase cases[] = {
        {"show $door", "show raw:$door\n"},
        {"; a comment\n\nhide $door ; the rest is a comment\n", "hide raw:$door\n"},
        {"? 1\non_completed { show a }\n", ""},
        {"task t $e {\n  on_click {\n    show $door\n  }\n}\n",
         "task raw:t raw:$e {\n  on_click - B{\n    show raw:$door\n    }\n  }\n"},
        {"fun f %a %b {\n}", "fun raw:f text:%a text:%b - - - - - - B{\n  }\n"},
        {"if_task @t { show a } else { hide a }",
         "if_task raw:@t {\n  show raw:a\n  } raw:else {\n  hide raw:a\n  }\n"},
        {"do{show a}", "do B{\n  show raw:a\n  }\n"},
        {"if #a == 1 { show a } else { hide a }",
         "if raw:#a raw:== raw:1 {\n  show raw:a\n  } raw:else {\n  hide raw:a\n  }\n"},
        {"math #x 1 + 2", "math raw:#x raw:1 text:+ raw:2 - - - - - - - - - - - - - - - -\n"},
        {"show a\r\nhide b\rshow c", "show raw:a\nhide raw:b\nshow raw:c\n"},
    };
    for (const DumpCase &c : cases) {
        script->topBlock.commands.clear();
        content.reports.clear();
        EXPECT_EQ(parse(c.source), c.dump) << c.source;
        // The streamed text is evaluated only when the check fails, that is when there is at least
        // one report, so index 0 exists.
        EXPECT_TRUE(content.reports.empty()) << c.source << ": " << content.reports[0];
    }
}

// Each top-level statement is put before all the others as it is parsed: show a goes before set,
// hide b before show a, and do before hide b. Text meant to run in a given order at the front must
// therefore be written backwards.
TEST_F(ScriptCompiler, GeneratedTextGoesToTheFrontInReverse) {
    parse("set #x 1");
    EXPECT_EQ(parse("show a\nhide b\ndo { show c }", true),
              "do B{\n  show raw:c\n  }\nhide raw:b\nshow raw:a\nset raw:#x raw:1\n");
}

// The whole list is compared, so the number and order of the reports count as well as their text.
struct ErrorCase {
    const char *source;
    std::vector<std::string> reports;
};

TEST_F(ScriptCompiler, ReportsEveryParseError) {
    const ErrorCase cases[] = {
        {"show a\nfoo 1", {"Error in script t, line 2: Unknown command"}},
        // A statement over two lines is two: the second line's first word is a command name.
        {"show\n$door", {"Error in script t, line 2: Unknown command"}},
        {"show a b", {"Error in script t, line 1: Too many parameters"}},
        {"show a { hide b }", {"Error in script t, line 1: Block is not expected here"}},
        {"if_task @t { } else { } { }", {"Error in script t, line 1: Block is not expected here"}},
        {"do {\nshow a\n", {"Error in script t, line 2: Expected }"}},
        {"show a\n}\n\nhide b\n",
         {"Error in script t, line 2: Found } without matching {",
          "Error in script <console>, line 4: Parsing stopped!"}},
        {"show a }", {"Error in script t, line 1: Found } without matching {"}},
    };
    for (const ErrorCase &c : cases) {
        content.reports.clear();
        script->compileText(c.source, script->topBlock, "t", false);
        EXPECT_EQ(content.reports, c.reports) << c.source;
    }
}

TEST_F(ScriptCompiler, KeepsWhatParsedBeforeAnError) {
    // A block still open at the end of the text is kept with the commands read so far.
    EXPECT_EQ(parse("do {\nshow a\nhide b"), "do B{\n  show raw:a\n  hide raw:b\n  }\n");
    script->topBlock.commands.clear();
    // Nothing after a "}" at the top level is compiled.
    EXPECT_EQ(parse("show a\n}\nhide b"), "show raw:a\n");
}

TEST_F(ScriptCompiler, DeepNestingIsReportedNotFollowed) {
    std::string text;
    for (int i = 0; i < 3000; i++) text += "do {\n";
    text += "show a ";
    for (int i = 0; i < 3000; i++) text += "}\n";
    text += "\nhide b";
    script->compileText(text.c_str(), script->topBlock, "t", false);
    EXPECT_EQ(content.reports, std::vector<std::string>{"Error in script t, line 100: Blocks nested too deeply"});
    // The statement after the deep one still compiles.
    ASSERT_EQ(script->topBlock.commands.count(), 2);
    // The ASSERT above ends the test unless there are two commands, so index 1 exists. Comparing
    // with a std::string compares characters, not addresses.
    EXPECT_EQ(script->topBlock.commands[1]->description->name, std::string("hide"));
}

// A bare word takes its type from the parameter it fills: door is text for set but an element for
// show, and hall is a scene for goto. Prefixes such as e' and c' force the type where the
// parameter leaves it open. A single & or ! names something in the script's own scene, a doubled
// one in the root. An unknown scene gives an empty value and an unknown element a null one, both
// without a report.
TEST_F(ScriptCompiler, LinksLiteralsSigilsAndTypedWords) {
    // Suffixes scale numbers: 5t is 5 / 100 = 0.05 and 15f is 15 / 10 = 1.5. Other characters
    // inside a number are dropped, so 1x2 is 12, and [1,2,3] splits at the last comma into 12 and
    // 3. After :: the link keeps a scene and a name instead of the object found; with nothing
    // before :: the scene is the script's own. That case sits inside do because %n may not be used
    // outside a block.
    const DumpCase cases[] = {
        {"set #x 5t", "set var:#x num:0.05\n"},
        {"set #x 15f", "set var:#x num:1.5\n"},
        {"set #x 1x2", "set var:#x num:12\n"},
        {"set #x -2", "set var:#x num:-2\n"},
        {"set #x 1.25", "set var:#x num:1.25\n"},
        {"set #x ?", "set var:#x -\n"},
        {"set #x ~hello", "set var:#x text:hello\n"},
        {"set #x door", "set var:#x text:door\n"},
        {"set #x e'door", "set var:#x elem:$kitchen:door\n"},
        {"set #x $door", "set var:#x var:$door\n"},
        {"show door", "show elem:$kitchen:door\n"},
        {"show $door", "show var:$door\n"},
        {"show hall:lamp", "show elem:$hall:lamp\n"},
        {"show nowhere:lamp", "show -\n"},
        {"show nothing", "show elem:null\n"},
        {"set #x !5", "set var:#x num:5\n"},
        {"set #x @-1t", "set var:#x num:-0.01\n"},
        {"set #x c'hall", "set var:#x scene:c'hall\n"},
        {"goto hall", "goto scene:c'hall - -\n"},
        {"set #x $$shelf", "set var:#x group:$$shelf\n"},
        {"set #x ^key", "set var:#x item:^key\n"},
        {"set #x s'bell", "set var:#x s'data/sounds/bell\n"},
        {"set #x s'hello!1", "set var:#x s'data/voice/hello!1\n"},
        {"music theme", "music s'data/music/theme - -\n"},
        {"music theme.ogg", "music prop(s'data/music/theme).ogg - -\n"},  // a "." makes a member
        {"set #x &opener", "set var:#x &kitchen:opener\n"},
        {"set #x &&opener", "set var:#x &game:opener\n"},
        {"set #x hall:&opener", "set var:#x text:hall:&opener\n"},
        {"call hall:opener", "call &hall:opener - - - - - - - -\n"},
        {"set #x !ring", "set var:#x !kitchen:ring\n"},
        {"set #x !!ring", "set var:#x !game:ring\n"},
        {"set #x @t", "set var:#x @kitchen:t\n"},
        {"set #x *box", "set var:#x Object: box\n"},
        {"set #x #list[2].name", "set var:#x prop(idx(var:#list)[num:2]).name\n"},
        {"set #x a.b.c", "set var:#x prop(prop(text:a).b).c\n"},
        {"set #x a[1,2,3]", "set var:#x idx(text:a)[num:12,num:3]\n"},
        {"set #x #a[#i]", "set var:#x idx(var:#a)[var:#i]\n"},
        {"set #x hall::#mood", "set var:#x so13(scene:c'hall,text:#mood)\n"},
        {"set #x hall::!ring", "set var:#x so11(scene:c'hall,text:ring)\n"},
        {"set #x hall::$$g", "set var:#x so5(scene:c'hall,text:g)\n"},
        {"set #x hall::&f", "set var:#x so9(scene:c'hall,text:f)\n"},
        {"set #x hall::@t", "set var:#x so10(scene:c'hall,text:t)\n"},
        {"set #x hall::$lamp", "set var:#x so13(scene:c'hall,text:$lamp)\n"},
        {"show hall::lamp", "show so4(scene:c'hall,text:lamp)\n"},
        {"do { set #x ::$%n }", "do B{\n  set var:#x so4(scene:c'kitchen,var:%n)\n  }\n"},
        {"set #x ##g", "set var:#x var:##g\n"},
        {"fun f %a %b {\n set %a %b\n}", "fun &kitchen:f var:%a var:%b - - - - - - B{\n  set var:%a var:%b\n  }\n"},
        {"task t $door { on_click { show $door } }",
         "task @kitchen:t var:$door {\n  on_click - B{\n    show var:$door\n    }\n  }\n"},
    };
    for (const DumpCase &c : cases) {
        // Only the block and the reports are emptied; functions made by earlier cases stay in the
        // script.
        script->topBlock.commands.clear();
        content.reports.clear();
        EXPECT_EQ(compileAndLink(c.source), c.dump) << c.source;
        EXPECT_EQ(linkReports(), std::vector<std::string>{}) << c.source;
    }
}

TEST_F(ScriptCompiler, ReportsEveryLinkError) {
    // After :: a bare name needs a parameter that expects a certain type: show hall::lamp links,
    // but set takes any value, so hall::door is refused there. One word can give two reports, as
    // the last case does: the index check comes first, then the file name check.
    const ErrorCase cases[] = {
        {"call show", {"Error: Command name used as name of function - kitchen:show"}},
        {"set x 1", {"Error: Variable reference must start with % or $ or # - x"}},
        {"set %i 1", {"Error: Local variable outside special block - %i"}},
        {"set #x hall::door", {"Error: Invalid scene object type"}},
        {"set #x b]", {"Error: Invalid indexing - missing ["}},
        {"fun f %a b { }", {"Error: Formal function parameters must start with % - b"}},
        {"sound ../../secret]", {"Error: Invalid indexing - missing [", "Error: Invalid file name - ../../secret]"}},
    };
    for (const ErrorCase &c : cases) {
        script->topBlock.commands.clear();
        content.reports.clear();
        compileAndLink(c.source);
        EXPECT_EQ(linkReports(), c.reports) << c.source;
    }
    // The function named like a command is made all the same.
    EXPECT_NE(script->functions.find(internText("show")), nullptr);
}

TEST_F(ScriptCompiler, VariablesOfOtherScenesAndTheRoot) {
    compileAndLink("set #hall:x 1\nset ##y 2\nset #$ 3\nset #@ 4\nset #^key 5\nset #z 6");
    // The cast is unchecked, so it holds only for parameters that linking has turned into
    // variables. The index is the statement's place in the text, counted from 0.
    auto variableOf = [&](int i) {
        return static_cast<VyScriptVariable *>(script->topBlock.commands[i]->parameters[0].object);
    };
    // The scene part is cut out of the name and the sigil kept: #hall:x is stored as #x in the
    // hall. A doubled ## stays part of the key in the root, and #$, #@ and #^key go to the root
    // without doubling.
    EXPECT_EQ(variableOf(0), hall->script->variables.find(internText("#x")));
    EXPECT_EQ(variableOf(1), root->script->variables.find(internText("##y")));
    EXPECT_EQ(variableOf(2), root->script->variables.find(internText("#$")));
    EXPECT_EQ(variableOf(3), root->script->variables.find(internText("#@")));
    EXPECT_EQ(variableOf(4), root->script->variables.find(internText("#^key")));
    EXPECT_EQ(variableOf(5), script->variables.find(internText("#z")));
    // Naming another scene's variable must not create one of the same name in the script's own
    // scene.
    EXPECT_EQ(script->variables.find(internText("#x")), nullptr);
}

TEST_F(ScriptCompiler, ConfigurationWords) {
    VyConfiguration configuration;
    configuration.addValue("volume");
    // The content gets only the address, so the configuration has to live through every link
    // below.
    content.configuration = &configuration;
    struct Case {
        const char *value;  // null: no such key
        const char *dump;
    } cases[] = {{"0.5", "set var:#x num:0.5\n"}, {"loud", "set var:#x text:loud\n"}, {"", "set var:#x -\n"}};
    for (const Case &c : cases) {
        VyConfigurationValue *value = configuration.findValue("volume");
        // Text and number are both filled in by hand, as the link picks between them: 0.5 becomes
        // a number, loud stays text, and an empty text gives an empty value, the same result as a
        // missing key.
        snprintf(value->text, sizeof value->text, "%s", c.value);
        value->number = parseFloat(c.value);
        script->topBlock.commands.clear();
        EXPECT_EQ(compileAndLink("set #x #?volume"), c.dump) << c.value;
        script->topBlock.commands.clear();
        EXPECT_EQ(compileAndLink("set #x #!volume"), c.dump) << c.value;
    }
    script->topBlock.commands.clear();
    EXPECT_EQ(compileAndLink("set #x #?missing"), "set var:#x -\n");
}

TEST_F(ScriptCompiler, ProfileWordsAreRecordedAndBound) {
    compileAndLink("set #&score 1");
    EXPECT_EQ(script->topBlock.commands[0]->parameters[0].type, ZValueType::None);  // no profile yet
    // The entry holds the address of the parameter itself, which lets bindProfileReferences change
    // it in place later. An ASSERT, because the next check dereferences what find returns.
    ASSERT_EQ(content.profileReferences().count(internText("#&score")), 1u);
    EXPECT_EQ(content.profileReferences().find(internText("#&score"))->second,
              &script->topBlock.commands[0]->parameters[0]);

    root->script->variable("##profile_index")->value->setNumber(2.0f);
    script->topBlock.commands.clear();
    compileAndLink("set #&score 1");
    // A reference, so the checks after each rebinding read the live parameter without fetching it
    // again.
    const ZValue &cell = script->topBlock.commands[0]->parameters[0];
    EXPECT_EQ(cell.type, ZValueType::Variable);
    EXPECT_EQ(cell.object, content.variableSet(2).variable("#&score"));

    // Another profile is selected: every recorded cell follows, the first one too.
    root->script->variable("##profile_index")->value->setNumber(5.0f);
    content.bindProfileReferences();
    EXPECT_EQ(cell.object, content.variableSet(5).variable("#&score"));
    auto range = content.profileReferences().equal_range(internText("#&score"));
    for (auto it = range.first; it != range.second; ++it)
        EXPECT_EQ(it->second->object, content.variableSet(5).variable("#&score"));
    // No profile chosen: the spare set 0.
    root->script->variable("##profile_index")->value->setNumber(0.0f);
    content.bindProfileReferences();
    EXPECT_EQ(cell.object, content.variableSet(0).variable("#&score"));
}

TEST_F(ScriptCompiler, LinkSetsTheSceneValuesOnlyWhileLinking) {
    TestScene *room = content.addScene("hall_room", "data/scenes", hall);
    room->script->compileText("set #x ##active_scene", room->script->topBlock, "t", false);
    room->script->link();
    // Names with ## live in the root's script, so the values are checked there although the room's
    // script was linked.
    VySceneScript *global = root->script.get();
    EXPECT_EQ(global->variable("##active_scene")->value->object, nullptr);
    // The type remains Scene while the object is null, so code reading this variable has to test
    // the object, not just the type.
    EXPECT_EQ(global->variable("##active_scene")->value->type, ZValueType::Scene);
    EXPECT_EQ(content.activeScene(), nullptr);
    EXPECT_EQ(content.mainScene(), nullptr);
}

// ---- files and includes -----------------------------------------------------------------------

class ScriptFiles : public ScriptCompiler {
protected:
    // The game folder is set up before the scenes are made. The base SetUp must be called by name,
    // since this override replaces it; without the call the script pointer would stay null.
    void SetUp() override {
        gameFolder();
        ScriptCompiler::SetUp();
    }
};

TEST_F(ScriptFiles, IncludesFindTheirFiles) {
    // A name without an extension gets .script, so foo and foo.txt are different files. A path
    // with a folder starts from data, making dir/bar.script data/dir/bar.script, and the baz.txt
    // included there is found beside it.
    writeGameFile("data/scripts/common_pre.script", "include foo\ninclude foo.txt\ninclude dir/bar.script\n");
    writeGameFile("data/scripts/foo.script", "show a\n");
    writeGameFile("data/scripts/foo.txt", "show b\n");
    writeGameFile("data/dir/bar.script", "show c\ninclude baz.txt\n");
    writeGameFile("data/dir/baz.txt", "show d\n");
    script->compileFile("data/scripts/common_pre.script", script->topBlock, "common_pre");
    EXPECT_EQ(dumpBlock(script->topBlock, content), "show raw:a\nshow raw:b\nshow raw:c\nshow raw:d\n");
    EXPECT_TRUE(content.reports.empty());
    // Folders noted for nested includes must all be gone once the outer file is done, or later
    // includes would be searched for in the wrong place.
    EXPECT_TRUE(script->includeFolders.isEmpty());
}

TEST_F(ScriptFiles, AnIncludeCycleIsReportedNotFollowed) {
    writeGameFile("data/scripts/loop_a.script", "show a\ninclude loop_b\n");
    writeGameFile("data/scripts/loop_b.script", "show b\n\ninclude LOOP_A\n");
    // The statement after the refused include must still compile, which is why show s is in the
    // expected dump.
    writeGameFile("data/scripts/self.script", "include self\nshow s\n");
    script->compileFile("data/scripts/loop_a.script", script->topBlock, "loop_a");
    script->compileFile("data/scripts/self.script", script->topBlock, "self");
    EXPECT_EQ(dumpBlock(script->topBlock, content), "show raw:a\nshow raw:b\nshow raw:s\n");
    EXPECT_EQ(content.reports, (std::vector<std::string>{
                                   "Error in script loop_b, line 3: Include of a file that includes it - LOOP_A",
                                   "Error in script self, line 1: Include of a file that includes it - self",
                               }));
}

TEST_F(ScriptFiles, IncludesStayInTheGameFolder) {
    // Climbing out with .. is refused with either kind of slash, and the first refusal does not
    // stop the file, so the second line is reported too.
    writeGameFile("data/scripts/escape.script", "include ../../etc/passwd\ninclude ..\\..\\x.script\n");
    script->compileFile("data/scripts/escape.script", script->topBlock, "escape");
    EXPECT_EQ(content.reports, (std::vector<std::string>{
                                   "Error in script escape, line 1: Invalid include - ../../etc/passwd",
                                   "Error in script escape, line 2: Invalid include - ..\\..\\x.script",
                               }));
}

// The fixed order is common_pre, the scripts chosen by flags, the kind's script, the scene's own,
// then common_post. Each file prints its own name, so the printed words give the order of
// compilation. A kind script with no file is skipped and the rest still load.
TEST_F(ScriptFiles, SceneScriptsCompileInOrderByFlagsAndKind) {
    const char *names[] = {"common_pre", "common_gameplay", "common_zz", "common_mg", "common_ho", "common_post"};
    for (const char *name : names)
        writeGameFile(std::string("data/scripts/") + name + ".script", std::string("print ") + name + "\n");
    writeGameFile("data/scenes/attic/attic.script", "print own\n");
    struct Case {
        int flags;
        const char *kindScript;
        const char *order;
    } cases[] = {
        {0, nullptr, "common_pre own common_post "},
        {kVySceneGameplay | kVySceneZoomZone | kVySceneMiniGame, nullptr,
         "common_pre common_gameplay common_zz common_mg own common_post "},
        {0, "common_ho", "common_pre common_ho own common_post "},
        {kVySceneGameplay | kVySceneZoomZone, "common_ho",
         "common_pre common_gameplay common_zz common_ho own common_post "},
        {0, "common_missing", "common_pre own common_post "},
    };
    for (const Case &c : cases) {
        // A new scene for each case starts with an empty top block, so nothing needs clearing
        // here.
        TestScene *attic = content.addScene("attic", "data/scenes/attic", nullptr, c.flags);
        attic->kindScript = c.kindScript;
        attic->script->loadSceneScripts();
        std::string order;
        // A space follows each name, the last one too, which is why the expected strings end in a
        // space.
        for (VyScriptCommand *command : attic->script->topBlock.commands)
            order += std::string(command->parameters[0].text) + " ";
        // Streaming a null char pointer is undefined, so a missing kind is printed as an empty
        // string.
        EXPECT_EQ(order, c.order) << c.flags << " " << (c.kindScript ? c.kindScript : "");
    }
    // The common files are not tied to one scene; left in the folder, they would also be compiled
    // into any other scene that loads its scripts from there.
    for (const char *name : names) removeGameFile(std::string("data/scripts/") + name + ".script");
}

}  // namespace
