// The built-ins of the language itself: comparisons and control flow, numbers, texts, type and
// geometry predicates, object dumps. Each case runs a few statements and reads the variables.

#include "ScriptRoomTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The room's door and lamp are the members of its group "shelf".
class ScriptBuiltin : public ScriptRoomTest {
protected:
    // The base set-up must run first, because it provides the room, door and lamp that the group
    // is built from.
    void SetUp() override {
        ScriptRoomTest::SetUp();
        shelf = content.addGroup(room, "shelf");
        shelf->members = {door, lamp};
    }

    TestGroup *shelf = nullptr;
};

// Numbers compare with a tolerance: 0.00005 equals 0, and 1 is not less than 1.00005. A text
// beside a number counts as 0, so 0 = ~abc holds and 5 = ~abc does not. A word that is no
// comparison, such as <x or !, never holds in these cases, even between equal numbers as in 1 ? 1.
TEST_F(ScriptBuiltin, Comparisons) {
    struct Case {
        const char *operands;
        bool holds;
    };
    const Case cases[] = {
        {"0.00005 = 0", true},     {"1 < 1.00005", false},  {"1 <= 1.00005", true}, {"2 >= 2", true},
        {"3 > 2", true},           {"3 <> 3", false},       {"2 <x 3", false},      {"2 >x 1", false},
        {"2 ! 1", false},          {"1 ? 1", false},        {"~abc < ~abd", true},  {"~abc < ~abc", false},
        {"~abc = ~abc", true},     {"0 = ~abc", true},      {"5 = ~abc", false},    {"$door = ?", false},
        {"? = ?", true},           {"$door <> ?", true},    {"? <> ?", false},      {"$door = $door", true},
        {"$door == $lamp", false}, {"$door < $lamp", true}, {"#unset = ?", true},
    };
    for (const Case &c : cases) {
        // Both branches write #r, so a result left over from the case before cannot pass for this
        // one.
        run(std::string("if ") + c.operands + " { set #r 1 } else { set #r 0 }");
        EXPECT_EQ(number("#r"), c.holds ? 1.0f : 0.0f) << c.operands;
    }
}

// A comparison word written in place is resolved when the script is linked and two plain
// operands are read in place; words held in a variable and operands that are array slots are
// read at every run. Every form decides alike (while decides as if does).
TEST_F(ScriptBuiltin, ComparisonsDecideAlikeWhateverHoldsTheirOperands) {
    // The malformed words are in the list on purpose: the two ways of resolving a word must also
    // agree on those that are no comparison.
    const char *words[] = {"=", "==", "=<", "<", "<=", "<>", "<x", ">", ">=", ">x", "x<", "x"};
    const char *pairs[][2] = {{"1", "1"},    {"1", "1.00005"}, {"1", "2"},       {"2", "1"},
                              {"0", "~abc"}, {"~abc", "~abd"}, {"~abc", "~abc"}, {"$door", "?"}};
    for (const char *word : words) {
        for (const auto &pair : pairs) {
            const std::string a = pair[0], b = pair[1], op = word;
            run("if " + a + " " + op + " " + b + " { set #r 1 } else { set #r 0 }");
            const float written = number("#r");
            // The ~ stores the comparison word as a text in #op, and the operands go through array
            // slots, so nothing about this if can be settled when it is linked.
            run("set #x[0] " + a + "\nset #y[0] " + b + "\nset #op ~" + op +
                "\nif #x[0] #op #y[0] { set #r 1 } else { set #r 0 }");
            EXPECT_EQ(number("#r"), written) << a << " " << op << " " << b;
        }
    }
}

// The comparisons are joined strictly from left to right. An unknown joining word is reported but
// a block still runs, while a missing one is reported and neither block runs.
TEST_F(ScriptBuiltin, LogicOfIf2ToIf4) {
    struct Case {
        const char *statement;
        float result;
        const char *report;
    };
    const Case cases[] = {
        {"if2 1 = 1 | 1 = 2", 1, nullptr},
        {"if2 1 = 2 | 1 = 1", 1, nullptr},
        {"if2 1 = 1 & 1 = 2", 0, nullptr},
        {"if3 1 = 2 & 1 = 1 | 2 = 2", 1, nullptr},
        // No precedence: ((1 and 0) or 1) and 0.
        {"if4 1 = 1 & 1 = 2 | 2 = 2 & 3 = 4", 0, nullptr},
        {"if2 1 = 1 x 1 = 2", 1, "Error: Unknown logic operand \"x\""},
        {"if2 1 = 1", -1, "Error: Missing logic operand"},
    };
    for (const Case &c : cases) {
        content.reports.clear();
        // Starting from -1 shows the case where neither block ran, since the blocks can only leave
        // 1 or 0.
        run("set #r -1\n" + std::string(c.statement) + " { set #r 1 } else { set #r 0 }");
        EXPECT_EQ(number("#r"), c.result) << c.statement;
        EXPECT_EQ(content.reports, c.report ? Lines{c.report} : Lines{}) << c.statement;
    }
}

TEST_F(ScriptBuiltin, LoopsAndDo) {
    struct Case {
        const char *loop;
        const char *seen;
    };
    // The bounds are rounded to whole numbers, so 0.6 to 2.4 runs as 1 and 2. A step of 0, bounds
    // that hold nothing and an end already passed give no round at all.
    const Case cases[] = {
        {"for #i 1 3 1", "123"}, {"for #i 3 1 -1", "321"}, {"for #i 1 0 1", ""}, {"for #i 0.6 2.4 1", "12"},
        {"for #i ? ? ?", ""},    {"for #i 1 5 2", "135"},  {"for #i 1 3 0", ""},
    };
    for (const Case &c : cases) {
        // The body overwrites #i with 100, yet the count goes on unharmed, and the loop gives #i
        // its old text back at the end.
        run(std::string("set #i ~old\nset #seen ~\n") + c.loop + " {\n  set_text #seen #seen #i\n  set #i 100\n}");
        EXPECT_EQ(text("#seen"), c.seen) << c.loop;
        EXPECT_EQ(text("#i"), "old") << c.loop;
    }
    run("set #n 0\nwhile #n < 5 {\n  add #n 1\n}");
    EXPECT_EQ(number("#n"), 5.0f);

    // Slot 1 is never set, so it is visited as an empty value, which set_text writes as a question
    // mark.
    run("set #list[0] 1\nset #list[2] ~c\nset #seen ~\nfor_each #e #list {\n  set_text #seen #seen #e ,\n}");
    EXPECT_EQ(text("#seen"), "1,?,c,");
    // The members come in the order in which SetUp listed them, each written as its scene and
    // name.
    run("set #seen ~\nfor_each #e $$shelf {\n  set_text #seen #seen #e ,\n}");
    EXPECT_EQ(text("#seen"), "$room:door,$room:lamp,");

    // do empties its locals first; its block sees its own scope.
    run("do {\n  add %n 1\n  set #n %n\n}\ndo {\n  add %n 1\n  set #m %n\n}");
    EXPECT_EQ(number("#n"), 1.0f);
    // The second block starts with a %n of its own, so #m is 1; a scope shared by both blocks
    // would give 2.
    EXPECT_EQ(number("#m"), 1.0f);
}

// A block compiled into again after its link (a text compiled at the front or the end of a
// scene's block) runs every statement in order once it is linked again.
TEST_F(ScriptBuiltin, ABlockCompiledIntoAgainRunsEveryStatementInOrder) {
    VyScriptBlock *block = script->blockPool.allocate();
    script->compileText("set_text #seen #seen ~b", *block, "test", false);
    // Compiling only adds commands to the block; they have to be linked before the block runs.
    block->linkCommands(*script);
    value("#seen").setText(internText("a"));
    block->run(*script);
    EXPECT_EQ(text("#seen"), "ab");
    // The last argument puts the text at the front of the block, while the next call adds at the
    // end. The block then sets x, appends the earlier b and appends c, which gives xbc whatever
    // #seen held before.
    script->compileText("set #seen ~x\nfun noop {\n}", *block, "test", true);
    script->compileText("set_text #seen #seen ~c", *block, "test", false);
    block->linkCommands(*script);
    block->run(*script);
    EXPECT_EQ(text("#seen"), "xbc");
}

// The inner closure exists only once the outer one has run, so both are completed only if the
// command keeps making passes until none of its own closures is left.
TEST_F(ScriptBuiltin, ExecuteImmediatelyCompletesTheClosuresItMade) {
    run("after 5 { set #old 1 }\nexecute_immediately {\n  after 10 {\n    set #a 1\n    after 10 { set #b 1 }\n  }\n}");
    EXPECT_EQ(number("#a"), 1.0f);
    EXPECT_EQ(number("#b"), 1.0f);
    // The closure that was there before counted down one tick per pass and is still waiting.
    ASSERT_EQ(script->timedClosures.count(), 1);
    // Two passes are needed, one for the outer closure and one for the closure it makes. They take
    // two ticks from the 500 that a delay of 5 starts with.
    EXPECT_EQ(script->timedClosures[0]->countdown, 498);
    script->flushTimedClosures();
}

// Most cases give a number and no report, even where an operand is unusable: the command then
// falls back to a default or leaves the result cell as it was. The cases share one room, so those
// that check an untouched result first set #r to 9.
TEST_F(ScriptBuiltin, Arithmetic) {
    struct Case {
        const char *statements;
        float result;
    };
    // A missing operand counts as 1 for div and floor, and dividing by 0 with div gives 0. set_int
    // rounds halves away from zero, and % takes the sign of its left operand. In math, * / % go
    // before + and -, each from left to right: 10 - 6 / 2 * 3 is 10 - 9 = 1. The loop case runs 1
    // * 2 + 1 = 3, then 3 * 2 + 2 = 8, then 8 * 2 + 3 = 19.
    const Case cases[] = {
        {"set #r ~text\nadd #r 3", 3},
        {"set #r 6\nsub #r 2.5", 3.5f},
        {"set #r 6\nmul #r 0.5", 3},
        {"set #r 6\ndiv #r", 6},
        {"set #r 6\ndiv #r 0", 0},
        {"set #r 6\ndiv #r 4", 1.5f},
        {"abs #r -2", 2},
        {"sqrt #r 16", 4},
        {"sin #r 90", 1},
        {"cos #r 180", -1},
        {"floor #r -1.5", -2},
        {"floor #r", 1},
        {"set_int #r 2.5", 3},
        {"set_int #r -2.5", -3},
        {"atan #r 1 1", 45},
        {"atan #r -1 -1", -135},
        {"math #r 2 + 3 * 4", 14},
        {"math #r 10 - 6 / 2 * 3", 1},
        {"math #r 8 / 2 - 1", 3},
        {"math #r 7 % 3 + 0.5", 1.5f},
        {"math #r -7 % 3", -1},
        {"math #r 1 + 2 * 3 - 4 / 2 + 10 % 4 * 3 - 1 + 5", 15},    // the most operators a statement holds
        {"set #r 1\nfor #i 1 3 1 {\nmath #r #r * 2 + #i\n}", 19},  // one statement run again, new numbers
        {"set #r 9\nmath #r 5", 9},
        {"set #r 9\nmath #r 5 + ~abc", 9},
        {"set #r 9\nmath #r 5 +", 9},                // an operator with no number after it
        {"set #r 9\nmath #r 2 * 3 + #none * 4", 9},  // a number that holds nothing, past the first
        {"set #r 2\nmath #r #r * #r - #r", 2},       // the result's own cell read as an operand
        {"set #t ~abc\ntext_to_number #t #r", 0},
        {"set #r 9\ntext_to_number 5 #r", 9},
        {"get_type #r $door", 4},
        {"get_type #r ?", 0},
        {"get_type #r 5", 1},
        {"set #r ~abc\ncount_array #r #r", 3},
        {"set #a[4] 1\ncount_array #r #a", 5},
        {"set_random #r 5 5", 5},
        {"set_random #r", 0},
    };
    for (const Case &c : cases) {
        content.reports.clear();
        run(c.statements);
        EXPECT_NEAR(number("#r"), c.result, 1e-4) << c.statements;
        // The message after the check is built only when the check fails, so reports[0] is not
        // read while the list is empty.
        EXPECT_TRUE(content.reports.empty()) << c.statements << ": " << content.reports[0];
    }
    // Texts that begin with a number, read the same in every locale.
    const struct {
        // The longest number at the start counts and the rest is ignored: -1.5e2xyz gives -150,
        // and 1e gives 1 because the exponent has no digits. Words such as inf, a hexadecimal
        // prefix and a sign apart from its digits all give 0.
        const char *text;
        float number;
    } numberTexts[] = {{" -1.5e2xyz", -150}, {"12.5abc", 12.5f}, {"+.5", 0.5f}, {"1e", 1},
                       {"inf", 0},           {"0x10", 0},        {"- 1", 0}};
    for (const auto &c : numberTexts) {
        // Set directly, because a text with spaces in it would be split into several words by the
        // script.
        value("#t").setText(internText(c.text));
        run("text_to_number #t #r");
        EXPECT_EQ(number("#r"), c.number) << c.text;
    }
    // Angles are in degrees and the missing operand counts as 1, so this is the cosine of one
    // degree.
    run("cos #r");
    EXPECT_NEAR(number("#r"), 0.99985f, 1e-5);

    // The numbers of a math read from variables and numbers in place, or from array slots through
    // the general dereference, give the same result; a result cell that cannot be written is
    // left alone either way.
    const char *expressions[] = {"2 + 3 * 4", "10 - 6 / 2 * 3", "-7 % 3", "0 * -1", "1 - 2 - 3", "5 / 0 + 1", "1.5"};
    for (const char *expression : expressions) {
        run(std::string("set #r 9\nmath #r ") + expression);
        const float plain = number("#r");
        std::string slots = "set #r 9\n", math = "math #r";
        const std::string words = expression;
        // Words at even places are numbers and move into array slots, while those at odd places
        // are operators and stay. So 2 + 3 * 4 becomes slots 0, 2 and 4 and the statement math #r
        // #n[0] + #n[2] * #n[4].
        for (size_t at = 0, k = 0; at != std::string::npos; k++) {
            const size_t space = words.find(' ', at);
            // The last word has no space after it; npos then takes the rest of the string, and the
            // same value ends the loop.
            const std::string word = words.substr(at, space == std::string::npos ? space : space - at);
            if (k % 2 == 0) {
                slots += "set #n[" + std::to_string(k) + "] " + word + "\n";
                math += " #n[" + std::to_string(k) + "]";
            } else {
                math += " " + word;
            }
            at = space == std::string::npos ? space : space + 1;
        }
        run(slots + math);
        // Comparing with == cannot tell -0 from 0, which 0 * -1 can produce, so the signs are
        // compared separately.
        EXPECT_EQ(std::signbit(number("#r")), std::signbit(plain)) << expression;
        EXPECT_TRUE(number("#r") == plain || (std::isinf(plain) && std::isinf(number("#r")))) << expression;
        // The destination is the literal 5, which is no cell to write to, so #r must keep its 9.
        run(std::string("set #r 9\nmath 5 ") + expression);
        EXPECT_EQ(number("#r"), 9.0f) << expression;
    }

    content.reports.clear();
    run("set #r 9\nmath #r 2 x 3");
    EXPECT_EQ(number("#r"), 9.0f);
    EXPECT_EQ(content.reports, Lines{"Error: Invalid math operand \"x\""});
    content.reports.clear();
    // An element is neither an array nor a text, the two kinds that can be counted.
    run("count_array #r $door");
    EXPECT_EQ(content.reports, Lines{"Error: ERROR: Make sure you entered the correct parameters"});

    // Both ends of the range can be drawn, and only whole numbers come out. With even draws, the
    // chance that 200 of them miss one of the three values is negligible.
    std::set<float> seen;
    for (int i = 0; i < 200; i++) {
        run("set_random #r 1 3");
        seen.insert(number("#r"));
    }
    EXPECT_EQ(seen, (std::set<float>{1, 2, 3}));
}

TEST_F(ScriptBuiltin, HashMakesADistinctFunctionEachTime) {
    run("hash #a\nhash #b");
    // The kind is asserted before the casts below, which are valid only for a function value.
    ASSERT_EQ(value("#a").type, ZValueType::Function);
    ASSERT_EQ(value("#b").type, ZValueType::Function);
    const std::string a = static_cast<VyScriptFunction *>(value("#a").object)->name;
    const std::string b = static_cast<VyScriptFunction *>(value("#b").object)->name;
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(a.rfind("__hash__", 0), 0u);
    EXPECT_NE(a, b);
}

TEST_F(ScriptBuiltin, Texts) {
    struct Case {
        const char *statements;
        const char *result;
        const char *report;
    };
    const char *const sizeError = "Error: ERROR: Entered value exceeds the size of the array.";
    // Whole numbers are written plainly and others with two decimals. A slice excludes its end,
    // and negative positions count from the end of the text: -2 in abcdef starts at 4 and gives
    // ef. A start at the length or an empty range is an error, and a failed command leaves #r
    // alone, which the cases starting with x show.
    const Case cases[] = {
        {"set_text #r 2 ~, 2.5 ~, $door", "2,2.50,$room:door", nullptr},
        {"string_slice #r ~abcdef 1 3", "bc", nullptr},
        {"string_slice #r ~abcdef -2", "ef", nullptr},
        {"string_slice #r ~abcdef 0 -1", "abcde", nullptr},
        {"set #r ~x\nstring_slice #r ~abcdef 6", "x", sizeError},
        {"set #r ~x\nstring_slice #r ~abcdef 2 2", "x", sizeError},
        {"set #r ~x\nstring_slice #r ~abcdef ~a", "x",
         "Error: ERROR: There is no third argument or he is not a number"},
        {"set #r ~x\nstring_slice #r 5 1", "x", "Error: ERROR: Make sure you enter the correct parameters"},
        {"string_contains #r ~kitchen ~chen", "1", nullptr},
        {"string_contains #r ~kitchen ~hall", "0", nullptr},
        {"get_local_number 3 #r", "3", nullptr},
        {"text_to_group #r ~shelf", "$$shelf", nullptr},
        {"set #r 1\ntext_to_group #r ~nothing", "1", nullptr},
    };
    for (const Case &c : cases) {
        content.reports.clear();
        run(c.statements);
        EXPECT_EQ(text("#r"), c.result) << c.statements;
        EXPECT_EQ(content.reports, c.report ? Lines{c.report} : Lines{}) << c.statements;
    }
    content.reports.clear();
    // The empty value adds neither a word nor a space, so a and c are only one space apart.
    run("print ~a ? ~c 2.5");
    EXPECT_EQ(content.reports, Lines{"a c 2.50"});
}

TEST_F(ScriptBuiltin, StringSplit) {
    struct Case {
        const char *statement;
        Lines pieces;
    };
    // Empty pieces are kept both between two separators and after a final one. The separator may
    // be longer than one character, and a text without it comes back as a single piece.
    const Case cases[] = {
        {"string_split #r ~a,b,,c ~,", {"a", "b", "", "c"}},
        {"string_split #r ~a--b ~--", {"a", "b"}},
        {"string_split #r ~ab, ~,", {"ab", ""}},
        {"string_split #r ~abc ~,", {"abc"}},
        // An empty separator splits nothing.
        {"set #sep ~\nstring_split #r ~abc #sep", {"abc"}},
    };
    for (const Case &c : cases) {
        run(c.statement);
        ZScriptArray *array = arrayOf(value("#r"));
        ASSERT_NE(array, nullptr) << c.statement;
        Lines pieces;
        // Each piece has to be a text in a filled slot, since the slot and its text pointer are
        // read without a check.
        for (ZValue *piece : *array) pieces.push_back(piece->text);
        EXPECT_EQ(pieces, c.pieces) << c.statement;
    }
}

TEST_F(ScriptBuiltin, LongTextsAreCutAtWholeCharacters) {
    // Two-byte characters: a cut at an odd byte count would split one.
    std::string wide;
    // 3000 characters of two bytes make 6000 bytes, more than each of the limits below.
    for (int i = 0; i < 3000; i++) wide += "\xC3\xA9";
    script->variable("#wide")->value->setText(internText(wide.c_str()));
    run("set_text #joined #wide\nstring_slice #slice #wide 0\nstring_split #pieces #wide ~,\nset_text #odd ~x #wide");
    struct Case {
        std::string text;
        size_t limit;
    };
    // The limits are odd on purpose. Plain two-byte text has to stop one byte short, at 4094, 254
    // and 258, while the leading x shifts the last text so that 1 + 4094 fills the 4095 exactly.
    const Case cases[] = {
        {value("#joined").text, 4095},
        {value("#slice").text, 255},
        {(*arrayOf(value("#pieces")))[0]->text, 259},
        {value("#odd").text, 4095},
    };
    for (const Case &c : cases) {
        EXPECT_LE(c.text.size(), c.limit);
        // The lower bound makes sure that only the split character is dropped and not more of the
        // text.
        EXPECT_GE(c.text.size(), c.limit - 2);
        // The single-byte x is taken off first, so an even remainder means that no character was
        // cut in half.
        const size_t body = c.text[0] == 'x' ? 1 : 0;
        EXPECT_EQ((c.text.size() - body) % 2, 0u) << c.limit;
    }
}

TEST_F(ScriptBuiltin, TypePredicatesAndGeometry) {
    // The door stands at the origin and the lamp at 0, 10, so the expected angles and distances
    // can be worked out by hand.
    door->cx.setNumber(0);
    door->cy.setNumber(0);
    lamp->cx.setNumber(0);
    lamp->cy.setNumber(10);
    struct Case {
        const char *statement;
        float result;
    };
    // if_type compares the type and not the value: 5 is a number, type 1, so 5 > 1 fails. A point
    // may be an element or a pair of numbers. From door to lamp the angle is 90 and the distance
    // 10, and in_radius includes its edge, so 10 holds and 9.9 does not.
    const Case cases[] = {
        {"set #v $door\nif_element #v { set #r 1 } else { set #r 0 }", 1},
        {"set #v $nothing\nif_element #v { set #r 1 } else { set #r 0 }", 0},
        {"if_number 0 { set #r 1 } else { set #r 0 }", 1},
        {"if_group $$shelf { set #r 1 } else { set #r 0 }", 1},
        {"if_task @t { set #r 1 } else { set #r 0 }", 1},
        {"if_signal !s { set #r 1 } else { set #r 0 }", 1},
        {"if_function &f { set #r 1 } else { set #r 0 }", 1},
        {"set #a[0] 1\nif_array #a { set #r 1 } else { set #r 0 }", 1},
        {"if_scene c'room { set #r 1 } else { set #r 0 }", 1},
        {"if_particle $door { set #r 1 } else { set #r 0 }", 0},
        {"set #v $door\nif_type #v = 4 { set #r 1 } else { set #r 0 }", 1},
        {"if_type 5 > 1 { set #r 1 } else { set #r 0 }", 0},
        {"get_at_angle #r $door $lamp", 90},
        {"get_at_angle #r 0 0 -10 0", 180},
        {"get_at_angle #r $lamp 10 10", 0},
        {"get_distance #r 3 4 0 0", 5},
        {"get_distance #r $door 6 8", 10},
        {"in_radius #r 10 $door $lamp", 1},
        {"in_radius #r 9.9 $door $lamp", 0},
    };
    for (const Case &c : cases) {
        content.reports.clear();
        run(c.statement);
        EXPECT_NEAR(number("#r"), c.result, 1e-4) << c.statement;
        EXPECT_TRUE(content.reports.empty()) << c.statement << ": " << content.reports[0];
    }
    // if_type leaves the value alone; the geometry marks the elements it reads.
    EXPECT_EQ(value("#v").object, door);
    EXPECT_TRUE(lamp->marked);
    // The property was never set, so the radius is not a number and the command reports instead of
    // measuring.
    run("in_radius #r *o.missing $door $lamp");
    EXPECT_EQ(content.reports, Lines{"Error: ERROR: Make sure you entered the correct parameters"});
}

TEST_F(ScriptBuiltin, TimeStampsAndElapsedSeconds) {
    run("get_timestamp #a\nget_timestamp_local #b");
    ASSERT_EQ(value("#a").type, ZValueType::Text);
    const long long stamp = atoll(text("#a").c_str());
    EXPECT_GT(stamp, 1600000000LL);
    // The two stamps are taken one after the other, so the clock may move on by a second between
    // them.
    EXPECT_LE(llabs(atoll(text("#b").c_str()) - stamp), 1);
    // A stamp an hour old gives 3600 seconds (to the second), which a float read would not.
    const std::string hourAgo = std::to_string(stamp - 3600);
    value("#old").setText(internText(hourAgo.c_str()));
    // Near 1.6 billion, neighbouring float values are 128 apart, so the stamps have to be
    // subtracted as whole numbers before the result becomes a float.
    run("get_time_sec #e #old\nget_time_sec_local #f #old");
    // The margin covers the time that passes between taking the stamp and running these commands.
    EXPECT_NEAR(number("#e"), 3600.0f, 2.0f);
    EXPECT_NEAR(number("#f"), 3600.0f, 2.0f);
    // No stamp text, or a stamp of 0: the output is left alone.
    value("#z").setText(internText("0"));
    run("set #n 5\nget_time_sec #n 12\nget_time_sec #n #z");
    EXPECT_EQ(number("#n"), 5.0f);
}

TEST_F(ScriptBuiltin, DumpAndResetStopAtCycles) {
    // box reaches itself in two ways, directly through self and through the list by way of inner,
    // so a walk that does not remember where it has been would never end. The 7 is the value of
    // the object itself and is kept apart from its properties.
    run(R"(set *box.name ~crate
set *box.self *box
set *box.list[0] 1
set *box.list[1] *inner
set *box.list[2] 2.5
set *inner.back *box
set *box 7
)");
    content.reports.clear();
    run("dump *box\ndump 5");
    // An object met again is shown by its name and value without its properties. The second dump
    // gets a plain number and adds no line.
    EXPECT_EQ(content.reports, (Lines{
                                   "Dumping object: box (properties: 3) Value: 7",
                                   " - name : crate",
                                   " - self : Object: box Value: 7",
                                   " - list : Array (2)",
                                   " - -  [0]: 1",
                                   " - -  [1] Object:\tinner",
                                   " - - - back : Object: box Value: 7",
                                   " - -  [2]: 2.50",
                               }));
    // The reset follows the array as well, so inner loses its properties although only box is
    // named.
    run("reset_obj *box");
    // Both objects can still be found by name afterwards; only their properties are gone.
    VyScriptObject *box = script->objects.find(internText("box"));
    VyScriptObject *inner = script->objects.find(internText("inner"));
    EXPECT_EQ(box->properties.count(), 0);
    EXPECT_EQ(inner->properties.count(), 0);
    run("set #r *box.name");
    EXPECT_EQ(value("#r").type, ZValueType::None);
}

}  // namespace

namespace {

TEST_F(ScriptBuiltin, SoundVariantsNeverRepeatAndGroupsMarkTheirElements) {
    // The values go into variables, so each parameter has to be read through its variable when the
    // command asks for it.
    run("set #s s'creak\nset #g $$shelf\nset #e $door");
    TestSound *creak = static_cast<TestSound *>(value("#s").object);
    ASSERT_NE(creak, nullptr);
    VyScriptBlock *block = script->blockPool.allocate();
    script->compileText("sound #s\nshow #g\nshow #e\n", *block, "test", false);
    block->linkCommands(*script);
    // The same command is asked for its sound throughout, so each choice can be checked against
    // the one before it.
    VyScriptCommand &sound = *block->commands[0];

    // Without variants the sound itself; with one, that one every time.
    EXPECT_EQ(fake(sound.soundParam(*script, 0)), creak);
    TestSound variants[3];
    creak->variants = {&variants[0]};
    for (int i = 0; i < 5; i++) EXPECT_EQ(fake(sound.soundParam(*script, 0)), &variants[0]);
    for (size_t count : {2u, 3u}) {
        creak->variants.clear();
        for (size_t i = 0; i < count; i++) creak->variants.push_back(&variants[i]);
        std::set<TestSound *> picked;
        // The first choice only gives the loop something to compare with. With two variants the
        // choices then have to alternate, and 60 rounds are ample for three to turn up.
        TestSound *last = fake(sound.soundParam(*script, 0));
        for (int i = 0; i < 60; i++) {
            TestSound *next = fake(sound.soundParam(*script, 0));
            EXPECT_NE(next, last) << count;
            picked.insert(next);
            last = next;
        }
        EXPECT_EQ(picked.size(), count);
    }
    EXPECT_EQ(fake(block->commands[1]->groupParam(*script)), shelf);
    EXPECT_TRUE(door->marked && lamp->marked);
    // Cleared by hand, since the group just marked it; the check after the next call would
    // otherwise prove nothing.
    door->marked = false;
    // #e holds an element and not a group, so the result is null and the element stays unmarked.
    EXPECT_EQ(block->commands[2]->groupParam(*script), nullptr);
    EXPECT_FALSE(door->marked);
}

}  // namespace
