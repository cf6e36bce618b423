/*
 * Checks that scene text compiles to the exact binary records, that damaged records are refused
 * and that reading stops at the end of the data. Expected bytes are built with SceneRecords and
 * compared with the result of compile; validate walks such bytes record by record, and the read
 * calls take them apart in stream order. The SceneFiles tests go through open, which chooses
 * between a compiled file and its text form. A LogCapture must exist before the call whose
 * messages it checks.
 */
#include "engine/content/scenefiles/ZSceneLoader.h"

#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "SceneRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> compile(const std::string &text) { return ZSceneLoader::compile(text.data(), text.size()); }

struct CompileCase {
    const char *what;
    std::string text;
    SceneRecords expected;
};

TEST(SceneCompiler, CompilesTextRecordsToTheirBytes) {
    const std::string long126(126, 'a');
    // The values given pick the record's list: K with two takes list 0, K with one takes list 1.
    // An integer that starts with a digit takes 48 from every character, digit or not: 1.5 runs 1,
    // then 1 * 10 - 2 = 8, then 8 * 10 + 5 = 85.
    const CompileCase cases[] = {
        {"a key with time and value", "K 25 0.5\n", SceneRecords().record('K').i(25).f(0.5f)},
        {"a key with a value alone takes the second list", "K 0.5\n", SceneRecords().record('K', 1).f(0.5f)},
        {"a lone integer key is a value", "K 7\n", SceneRecords().record('K', 1).f(7.0f)},
        {"a group with its two integers", "C crop_lamp:3:4\n", SceneRecords().record('C').s("crop_lamp").i(3).i(4)},
        {"a group name keeps its blanks", "C my group:1:2\n", SceneRecords().record('C').s("my group").i(1).i(2)},
        {"a group name alone ends at a blank", "C solo\n", SceneRecords().record('C', 1).s("solo")},
        {"an image takes the whole value text", "I images/lamp one, two.png\n",
         SceneRecords().record('I').s("images/lamp one, two.png")},
        {"1.5 as an integer reads every character as a digit", "X 1.5\n", SceneRecords().record('X').i(85)},
        {".5 does not start a number: the default", "U .5\n", SceneRecords().record('U').f(0.0f)},
        {"a word where a number belongs: the default", "X many\n", SceneRecords().record('X').i(0)},
        {"a negative number", "u -12.25\n", SceneRecords().record('u').f(-12.25f)},
        {"a short list is completed with defaults", "p 0.5 1\n", SceneRecords().record('p').f(0.5f).i(1).i(0).f(0.0f)},
        {"a code letter in a comment line gives nothing", "# O lamp\n// O lamp\n", SceneRecords()},
        {"a line of only a code gives nothing", "O\nO   \n", SceneRecords()},
        {"leading blanks and blank lines are skipped", "\n\n   O lamp:lamp.png\r\n",
         SceneRecords().record('O').s("lamp:lamp.png")},
        {"CR alone ends a line", "O a\rO b\r", SceneRecords().record('O').s("a").record('O').s("b")},
        {"a last line without a line break is lost", "O a\nO b", SceneRecords().record('O').s("a")},
        {"a tab separates values", "K 3\t2\n", SceneRecords().record('K').i(3).f(2.0f)},
        {"a byte-order mark before the first line is skipped", "\xEF\xBB\xBFO a\n", SceneRecords().record('O').s("a")},
        {"UTF-8 names stay whole", "O caf\xc3\xa9\n", SceneRecords().record('O').s("caf\xc3\xa9")},
        {"126 characters take 128 bytes", "O " + long126 + "\n", SceneRecords().record('O').s(long126)},
    };
    for (const CompileCase &c : cases) {
        LogCapture log;
        EXPECT_EQ(compile(c.text), c.expected.bytes) << c.what;
        // None of these cases may log, the lost last line included; the warning about that comes
        // from open, not from compile.
        EXPECT_EQ(log.text(), "") << c.what;
    }
}

// After the 8-byte header a string takes a length byte, its text and a NUL, rounded up to a
// multiple of 4: ab needs 4 and takes 4, abc needs 5 and takes 8, 127 bytes need 129 and take 132.
TEST(SceneCompiler, StringsTakeTheirPaddedSize) {
    EXPECT_EQ(SceneRecords().s("").bytes.size(), 4u);
    EXPECT_EQ(compile("O " + std::string(127, 'b') + "\n").size(), 8u + 132u);
    EXPECT_EQ(compile("O ab\n").size(), 8u + 4u);
    EXPECT_EQ(compile("O abc\n").size(), 8u + 8u);
}

TEST(SceneCompiler, CutsLongStringsAtAWholeCharacterWithALogLine) {
    // 126 ASCII bytes then a two-byte character: the cut comes before the character.
    const std::string text = std::string(126, 'x') + "\xc3\xa9" + "tail";
    LogCapture log;
    std::vector<uint8_t> bytes = compile("I " + text + "\n");
    // The whole text is 126 + 2 + 4 = 132 bytes. The limit of 127 would keep one byte of the
    // two-byte character, so the cut steps back to 126.
    EXPECT_NE(log.text().find("Scene: a text of 132 bytes is cut to 126 bytes"), std::string::npos) << log.text();
    EXPECT_EQ(bytes, SceneRecords().record('I').s(std::string(126, 'x')).bytes);
    EXPECT_TRUE(ZSceneLoader::validate(bytes.data(), bytes.size()));
}

TEST(SceneCompiler, CutsValueTextsAt255Bytes) {
    std::string text = "I " + std::string(300, 'y') + "\n";
    LogCapture log;
    std::vector<uint8_t> bytes = compile(text);
    // 255 bytes of value text, then the string limit.
    EXPECT_NE(log.text().find("Scene: a line of 300 bytes is cut to 255 bytes"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("a text of 255 bytes is cut to 127 bytes"), std::string::npos) << log.text();
    // Cutting is what the format does with long texts: a warning, not an error.
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("bytes (\"yyyy"), std::string::npos);
    EXPECT_TRUE(ZSceneLoader::validate(bytes.data(), bytes.size()));
}

TEST(SceneCompiler, CutsLinesAtAWholeCharacter) {
    // A group name of 124 bytes and a two-byte character that straddles the 255-byte line limit.
    const std::string name = std::string(124, 'g');
    // The value text is 124 + 3 + 127 = 254 bytes before the two-byte character and 256 with it;
    // the code letter and its blank are not counted. Keeping 255 would split the character.
    const std::string line = "C " + name + ":1:" + std::string(127, '2') + "\xc3\xa9\n";
    LogCapture log;
    std::vector<uint8_t> bytes = compile(line);
    EXPECT_NE(log.text().find("Scene: a line of 256 bytes is cut to 254 bytes"), std::string::npos) << log.text();
    ASSERT_TRUE(ZSceneLoader::validate(bytes.data(), bytes.size()));
    ZSceneLoader loader;
    loader.data = new char[bytes.size() + 1];
    std::memcpy(loader.data, bytes.data(), bytes.size());
    loader.size = static_cast<int>(bytes.size());
    char code;
    int alternative;
    // Reads must follow the record's order, header, name, then integers, since each one moves the
    // position on.
    ASSERT_TRUE(loader.readHeader(code, alternative));
    EXPECT_EQ(alternative, 0);
    EXPECT_EQ(std::string(loader.readString()), name);
    EXPECT_EQ(loader.readInt(), 1);
}

TEST(SceneCompiler, EveryCompiledStreamValidates) {
    const std::string text = "O lamp:lamp.png\nI lamp.png\nX 3\nK 0 1\nK 10 2\nK 3\nC g:1:2\nc lamp\nG 1 1 255 0 0 0 0 "
                             "1.5 0 2 1\nD 1 1 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nF 110\nL other\nq 1\nQ 3\nu 1\nv 2\n";
    std::vector<uint8_t> bytes = compile(text);
    EXPECT_TRUE(ZSceneLoader::validate(bytes.data(), bytes.size()));
}

TEST(SceneStream, ValidationRefusesDamage) {
    // Offsets used below: the O header fills bytes 0 to 7, the length byte of lamp is at 8, its
    // text at 9 to 12, its NUL at 13 and padding at 14 and 15; the K record runs from 16 up to 32.
    // The reported position is where the damaged record starts, not the damaged byte.
    std::vector<uint8_t> good = SceneRecords().record('O').s("lamp").record('K').i(1).f(2.0f).bytes;
    // No case expects 99, so a refusal that leaves bad unwritten fails the first check.
    size_t bad = 99;
    struct Damage {
        const char *what;
        std::vector<uint8_t> bytes;
        size_t badRecord;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> negative = good;
    negative[8] = 0x90;  // the length byte reads as negative
    std::vector<uint8_t> longString = good;
    longString[8] = 100;  // runs past the end
    std::vector<uint8_t> unterminated = good;
    unterminated[13] = 'x';  // where the NUL belongs
    std::vector<uint8_t> alternative = good;
    alternative[16 + 4] = 2;  // 'K' has two value lists only
    const Damage cases[] = {
        {"a cut record", cut, 16},
        {"a negative string length", negative, 0},
        {"a string past the end", longString, 0},
        {"a string without its NUL", unterminated, 0},
        {"an alternative the schema lacks", alternative, 16},
        {"half a header", std::vector<uint8_t>{'O', 0, 0}, 0},
    };
    for (const Damage &d : cases) {
        EXPECT_FALSE(ZSceneLoader::validate(d.bytes.data(), d.bytes.size(), &bad)) << d.what;
        EXPECT_EQ(bad, d.badRecord) << d.what;
    }
    // An unknown code, also a byte above 127, is a header alone.
    std::vector<uint8_t> unknown = SceneRecords().record('~').record('\xC3').record('O').s("a").bytes;
    EXPECT_TRUE(ZSceneLoader::validate(unknown.data(), unknown.size()));
}

// Every byte finds the schema entry of its code, or none.
TEST(SceneStream, EachCodeHasItsOwnSchemaEntry) {
    int entries = 0;
    for (int byte = 0; byte < 256; byte++) {
        const char code = static_cast<char>(byte);
        const char *schema = ZSceneLoader::schemaOf(code);
        if (!schema) continue;
        entries++;
        EXPECT_EQ(schema[0], code) << byte;
    }
    // A record kind added to the schema or taken from it must change this number as well.
    EXPECT_EQ(entries, 38);
    // A schema is the code, then its value lists parted by commas, one letter to a value. The
    // colons in C match the separators of the text form, and alternativeLetters drops them: s:i:i
    // comes out as sii.
    EXPECT_STREQ(ZSceneLoader::schemaOf('K'), "Kif,f");
    EXPECT_STREQ(ZSceneLoader::schemaOf('C'), "Cs:i:i,s");
    EXPECT_EQ(ZSceneLoader::schemaOf('\0'), nullptr);
    std::string letters;
    EXPECT_TRUE(ZSceneLoader::alternativeLetters(ZSceneLoader::schemaOf('C'), 0, letters));
    EXPECT_EQ(letters, "sii");
    EXPECT_TRUE(ZSceneLoader::alternativeLetters(ZSceneLoader::schemaOf('C'), 1, letters));
    EXPECT_EQ(letters, "s");
    EXPECT_FALSE(ZSceneLoader::alternativeLetters(ZSceneLoader::schemaOf('C'), 2, letters));
}

TEST(SceneStream, ReadsNeverPassTheEnd) {
    const std::vector<uint8_t> bytes = SceneRecords().record('O').s("lamp").bytes;
    // Every prefix, read as if it were whole: the reads stop at the end and report it.
    for (size_t n = 0; n <= bytes.size(); n++) {
        ZSceneLoader loader;
        loader.data = new char[n + 1];
        std::memcpy(loader.data, bytes.data(), n);
        loader.data[n] = 0;
        loader.size = static_cast<int>(n);
        char code;
        int alternative;
        if (loader.readHeader(code, alternative)) loader.readString();
        EXPECT_LE(loader.position, loader.size);
        // The record is 16 bytes, and only n = 16 reads without failure. At 14 the text and its
        // NUL are there but two padding bytes are missing, and that fails too.
        EXPECT_EQ(loader.failed(), n < bytes.size()) << n;
    }
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override { gameFolder(); }
};

// The caller names the .scene file each time, and a .sceneb beside it wins. With only the text
// form present, open compiles it, so data holds binary records either way.
TEST_F(SceneFiles, OpensTheCompiledFormFirstAndRefusesADamagedOne) {
    writeGameFile("scenes_open/a.scene", "O from_text\n");
    ZSceneLoader text;
    ASSERT_EQ(text.open("scenes_open/a.scene"), ZSceneLoader::OpenResult::Opened);
    EXPECT_EQ(std::string(text.data, text.size), SceneRecords().record('O').s("from_text").str());

    writeGameFile("scenes_open/a.sceneb", SceneRecords().record('O').s("compiled").str());
    ZSceneLoader compiled;
    ASSERT_EQ(compiled.open("scenes_open/a.scene"), ZSceneLoader::OpenResult::Opened);
    char code;
    int alternative;
    ASSERT_TRUE(compiled.readHeader(code, alternative));
    EXPECT_STREQ(compiled.readString(), "compiled");
    EXPECT_TRUE(compiled.atEnd());

    std::string damaged = SceneRecords().record('O').s("compiled").str();
    // The string takes 1 + 8 + 1 = 10 bytes padded to 12, so the record is 20 bytes and this
    // removes just the two bytes of padding; that already counts as damage.
    damaged.resize(damaged.size() - 2);
    writeGameFile("scenes_open/a.sceneb", damaged);
    LogCapture log;
    ZSceneLoader refused;
    // The text form is still in the folder, yet open does not fall back to it: a damaged compiled
    // file ends the attempt.
    EXPECT_EQ(refused.open("scenes_open/a.scene"), ZSceneLoader::OpenResult::Damaged);
    EXPECT_EQ(refused.data, nullptr);
    EXPECT_NE(log.text().find("Scene: scenes_open/a.sceneb is damaged or cut short at byte 0, ERROR"),
              std::string::npos)
        << log.text();

    ZSceneLoader missing;
    EXPECT_EQ(missing.open("scenes_open/none.scene"), ZSceneLoader::OpenResult::Missing);
}

TEST_F(SceneFiles, ATextFormCutInsideALineIsNamedInTheLog) {
    // The last line of a cut file is left out as any text after the last line break is; the log
    // says so, naming the file, only when that text holds more than blanks.
    const struct {
        const char *text;
        bool warned;
    } cases[] = {
        {"O a\nW 10\nK ", true},
        {"O a\nW 10\nK 0 3", true},
        {"O a\nW 10\r\nO b", true},
        {"O a\nW 10\n", false},
        {"O a\nW 10\r\n", false},
        {"O a\nW 10\n  \t", false},
        {"", false},
    };
    for (const auto &c : cases) {
        writeGameFile("scenes_cut/a.scene", c.text);
        LogCapture log;
        ZSceneLoader loader;
        // A cut file still opens, and so does an empty one; the lost line costs a warning only. K
        // followed by a blank is warned about, although a line of only a code gives no record
        // anyway.
        ASSERT_EQ(loader.open("scenes_cut/a.scene"), ZSceneLoader::OpenResult::Opened) << c.text;
        const bool warned = log.text().find("Scene: scenes_cut/a.scene ends inside a line") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.text << "\n" << log.text();
    }
}

}  // namespace
