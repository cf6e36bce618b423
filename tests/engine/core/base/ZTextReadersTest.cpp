/*
 * Feeds short texts to the number parsers, the prefix test and the line, token and brace readers,
 * and compares what comes out. The readers share one pattern: give them a text, advance until the
 * call returns false, and fetch the current piece after each successful step. Two helpers run that
 * loop for the line and token readers and collect the pieces as strings, so most cases are a text
 * beside its expected list. Odd input such as null, stray characters and overlong words has fixed
 * results here too.
 */
#include "engine/core/base/ZTextReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A character that is no digit is still taken as its code minus '0', so '.' counts as -2 in
// parseInt: "1.5" runs 1, 10 - 2 = 8, 80 + 5 = 85. Spaces and high bytes end the number, even at
// the very start, which is why " 3" reads as 0.
TEST(NumberParsers, ReadingsOfTexts) {
    struct Case {
        const char *text;
        int integer;
        float number;
    } cases[] = {
        {"12", 12, 12.0f},       {"-7", -7, -7.0f},      {"", 0, 0.0f},     {"1.5", 85, 1.5f},
        {"2.5", 185, 2.5f},      {"-0.25", 175, -0.25f}, {".5", -15, 0.5f}, {"0.750", -1250, 0.75f},
        {"1.5.5", 8485, 1.485f}, {"3 4", 3, 3.0f},       {" 3", 0, 0.0f},   {"7\xc3\xa9", 7, 7.0f},
        {"1e3", 633, 633.0f},  // no exponent: 'e' counts as the digit 'e' - '0'
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseInt(c.text), c.integer) << c.text;
        EXPECT_NEAR(parseFloat(c.text), c.number, 1e-5f) << c.text;
    }
    EXPECT_EQ(parseInt(nullptr), 0);
    EXPECT_EQ(parseFloat(nullptr), 0.0f);
    // The low 32 bits of 99999999999 are 1215752191, which still fits a positive int.
    EXPECT_EQ(parseInt("99999999999"), static_cast<int>(99999999999LL & 0xFFFFFFFF));  // wraps
}

std::vector<std::string> allLines(const char *text, int *count = nullptr) {
    ZLineReader reader;
    reader.setText(text);
    std::vector<std::string> lines;
    while (reader.readLine()) lines.push_back(reader.line());
    if (count) *count = reader.linesRead();
    return lines;
}

// A null text begins with nothing, not even the empty prefix, whereas an empty text does begin
// with it. Case matters.
TEST(TextPrefix, BeginningsOfTextsAndOfNone) {
    struct Case {
        const char *text;
        const char *prefix;
        bool begins;
    } cases[] = {
        {"zz_cellar", "zz_", true},  {"zz", "zz_", false},   {"mg_", "mg_", true},
        {"Zz_cellar", "zz_", false}, {"", "", true},         {"sil_", "", true},
        {nullptr, "", false},        {nullptr, "ho", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(startsWith(c.text, c.prefix), c.begins) << (c.text ? c.text : "(null)") << " / " << c.prefix;
}

TEST(ZLineReader, LineEndsOfEveryKind) {
    const std::vector<std::string> expected{"one", "", "two", "three"};
    int count = 0;
    EXPECT_EQ(allLines("one\n\ntwo\nthree\n", &count), expected);
    EXPECT_EQ(count, 4);
    // "\r\n" has to count as one line end; taken as two it would add an empty line after each
    // text.
    EXPECT_EQ(allLines("one\r\n\r\ntwo\r\nthree"), expected);
    EXPECT_EQ(allLines("one\r\rtwo\rthree\r"), expected);
    EXPECT_TRUE(allLines("").empty());
    EXPECT_TRUE(allLines(nullptr).empty());
    EXPECT_EQ(allLines("\n"), std::vector<std::string>{""});
}

TEST(ZLineReader, LongLinesAreCut) {
    // The 50 characters past the limit are dropped up to the line end and do not turn up as a line
    // of their own.
    std::string text(ZLineReader::kMaxLine + 50, 'x');
    text += "\nnext";
    auto lines = allLines(text.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(ZLineReader::kMaxLine));
    EXPECT_EQ(lines[1], "next");
}

std::vector<std::string> allTokens(const char *text, char separator = ' ') {
    ZTokenReader reader(text, separator);
    std::vector<std::string> tokens;
    while (reader.nextToken()) tokens.push_back(reader.token());
    return tokens;
}

TEST(ZTokenReader, SplitsAtSeparatorsControlsAndHighBytes) {
    EXPECT_EQ(allTokens("  a bb\tccc  "), (std::vector<std::string>{"a", "bb", "ccc"}));
    // With a comma as separator the space is an ordinary character, so "y z" stays whole. Empty
    // fields are skipped.
    EXPECT_EQ(allTokens("x,y z,,w", ','), (std::vector<std::string>{"x", "y z", "w"}));
    EXPECT_EQ(allTokens("caf\xc3\xa9s"), (std::vector<std::string>{"caf", "s"}));
    EXPECT_TRUE(allTokens("   ").empty());
    std::string longWord(1100, 'w');
    EXPECT_EQ(allTokens(longWord.c_str())[0].size(), static_cast<size_t>(ZTokenReader::kMaxToken));

    ZTokenReader numbers("5 x");
    EXPECT_EQ(numbers.nextInt(-1), 5);
    EXPECT_EQ(numbers.nextInt(-1), 72);  // 'x' - '0'
    // The argument is the fallback, returned once no token is left.
    EXPECT_EQ(numbers.nextInt(-1), -1);
}

TEST(ZTokenReader, RangesAndColours) {
    struct Case {
        const char *text;
        float a, b, c, d;
    } cases[] = {
        {"", 9, 9, 9, 9},                                                       // nothing read, nothing changed
        {"1", 2, 2, 2, 2},     {"1 2", 2, 4, 2, 4},     {"1 2 7", 2, 4, 2, 4},  // a third token that is not ':' is dropped
        {"1 : 3", 2, 2, 6, 6}, {"1 : 3 4", 2, 2, 6, 8}, {"1 2 : 3 4", 2, 4, 6, 8}, {"1 2 :", 2, 4, 2, 4},
    };
    // The first argument scales each number. A missing second number repeats the first, and
    // without numbers after ':' the second range copies the first: "1 : 3" gives 2, 2, 6, 6. The
    // 9s show which outputs were left untouched.
    for (const Case &c : cases) {
        float a = 9, b = 9, cc = 9, d = 9;
        ZTokenReader reader(c.text);
        reader.readRanges(2.0f, a, b, cc, d);
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
        EXPECT_EQ(cc, c.c) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
    }

    float low = -1, high = -1;
    ZTokenReader one("255");
    one.readColorRange(low, high);
    EXPECT_FLOAT_EQ(low, 1.0f);
    EXPECT_FLOAT_EQ(high, 1.0f);
    // Colours are divided by 255, so 51 becomes 0.2; the single value above filled both ends.
    ZTokenReader two("0 51");
    two.readColorRange(low, high);
    EXPECT_FLOAT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 0.2f);
}

TEST(ZBraceTokenizer, SplitsBracesAndMarksLineEnds) {
    ZBraceTokenizer tokenizer;
    tokenizer.setText("a{b}\r\n\n  if x {\n}}{c");
    std::vector<std::string> words;
    std::vector<int> lines;
    while (tokenizer.nextToken()) {
        // A line end is reported as a successful step with a null token, which must not be turned
        // into a std::string. Blank lines and a last line without a line break get this mark as
        // well.
        words.push_back(tokenizer.token() ? tokenizer.token() : "<end>");
        lines.push_back(tokenizer.lineNumber());
    }
    EXPECT_EQ(words, (std::vector<std::string>{"a", "{", "b", "}", "<end>", "<end>", "if", "x", "{", "<end>", "}", "}",
                                               "{", "c", "<end>"}));
    EXPECT_EQ(lines.front(), 1);
    EXPECT_EQ(lines[6], 3);  // "if" is on the third line
    EXPECT_EQ(lines.back(), 4);
}

}  // namespace
