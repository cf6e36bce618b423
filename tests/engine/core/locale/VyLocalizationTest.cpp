/*
 * Checks how a localization table is read from XML and handed out as text in a requested encoding,
 * and how sets of glyph characters are gathered from a configuration. Small helpers build
 * documents in the spreadsheet form and the list form, which go in either directly from memory or
 * as files in the game folder that load() looks for. Lookups go through the process-wide string
 * table, so several tests compare addresses and not only contents. Converted texts share one
 * buffer, so a result has to be checked before the next conversion. The parameterized cases cover
 * texts too long for that buffer.
 */
#include "engine/core/locale/VyLocalization.h"

#include "LocaleTestFolder.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"
#include "framework/text/KTextFace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using locale_test::removeFile;
using locale_test::writeFile;

// The Column element ahead of the rows is deliberate: the reader has to pass over a table child
// that is not a row.
std::string spreadsheet(const std::string &rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
           " <Worksheet ss:Name=\"Texts\"><Table>\n"
           "  <Column ss:Width=\"80\"/>\n" +
           rows + " </Table></Worksheet>\n</Workbook>\n";
}

// Key and text go in unescaped, so a caller who needs a special character writes the entity
// itself, as in "Quit &amp; leave".
std::string row(const std::string &key, const std::string &text) {
    return "  <Row><Cell><Data ss:Type=\"String\">" + key + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row>\n";
}

std::string list(const std::string &texts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LOCALIZATION>\n" + texts + "</LOCALIZATION>\n";
}

std::string listText(const std::string &key, const std::string &value) {
    return "<TEXT><TEXT_KEY>" + key + "</TEXT_KEY><TEXT_VALUE>" + value + "</TEXT_VALUE></TEXT>\n";
}

// A UTF-8 text as UTF-16 little-endian bytes with a byte-order mark (ASCII only).
std::string utf16le(const std::string &ascii) {
    // The mark U+FEFF in little-endian order. Neither byte is zero, so the string made from this
    // literal keeps both.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        // Low byte first, then a zero high byte: 'A' becomes 41 00. The zeros are part of the
        // content, so the result must be passed on with its length and not as a C string.
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

class Localization : public ::testing::Test {
protected:
    void SetUp() override {
        locale_test::enterGameFolder();
        // Cleared before as well as after each test: a table file left by an interrupted run would
        // otherwise be found by load() and hide the one under test.
        for (const char *path : VyLocalization::kTablePaths) removeFile(path);
    }
    void TearDown() override {
        for (const char *path : VyLocalization::kTablePaths) removeFile(path);
    }

    // Loads into the same table each time, so a test can follow one document with another and see
    // what remains of the first.
    bool loadText(const std::string &document) { return table.loadDocument(document.data(), document.size(), "test"); }
    const char *text(const char *key) { return table.getLocalizedText(key, KTextFace::kEncodingUtf8); }

    VyLocalization table;
};

TEST_F(Localization, ReadsSpreadsheetRowsSkippingCommentsAndKeylessRows) {
    // Four rows give an entry: menu_play twice, only_key and menu_quit. The comment row, the row
    // with an empty key cell and the empty row give none.
    ASSERT_TRUE(
        loadText(spreadsheet(row("menu_play", "Play") + row(";comment", "ignored") +
                             "  <Row><Cell><Data ss:Type=\"String\"/></Cell><Cell><Data>no key</Data></Cell></Row>\n"
                             "  <Row/>\n"
                             "  <Row><Cell><Data>only_key</Data></Cell></Row>\n" +
                             row("menu_quit", "Quit &amp; leave") + row("menu_play", "Second"))));

    EXPECT_STREQ(text("menu_play"), "Play");  // duplicates stay, the first wins
    EXPECT_STREQ(text("menu_quit"), "Quit & leave");
    // A row without a second cell is still an entry with an empty text, which is different from
    // the null of an unknown key.
    EXPECT_STREQ(text("only_key"), "");
    EXPECT_EQ(text(";comment"), nullptr);
    EXPECT_EQ(table.entries().count(), 4);
}

TEST_F(Localization, ReadsTheListForm) {
    // Three entries result: the key starting with ';' is dropped, a TEXT without a value gets an
    // empty text, and the unrelated element between them does not stop the reading.
    ASSERT_TRUE(loadText(list(listText("intro", "Welcome") + listText(";off", "x") +
                              "<TEXT><TEXT_KEY>no_value</TEXT_KEY></TEXT>\n"
                              "<OTHER/>\n" +
                              listText("outro", "Good bye"))));
    EXPECT_STREQ(text("intro"), "Welcome");
    EXPECT_STREQ(text("no_value"), "");
    EXPECT_STREQ(text("outro"), "Good bye");
    EXPECT_EQ(table.entries().count(), 3);
}

TEST_F(Localization, KeysAndTextsAreInternedAndLookupsMissCleanly) {
    ASSERT_TRUE(loadText(list(listText("a_key", "Shared") + listText("b_key", "Shared"))));
    const char *a = text("a_key");
    // Both sides are plain pointers, so this compares addresses and not characters.
    EXPECT_EQ(a, text("b_key"));  // one stored copy for both keys
    EXPECT_EQ(a, ZStringTable::instance().find("Shared"));

    // Each of these lookups fails at a different point: no key at all, a key the string table does
    // not know, a key known there but absent from this table, and a valid key with an unsupported
    // encoding.
    EXPECT_EQ(table.getLocalizedText(nullptr, 1), nullptr);
    EXPECT_EQ(table.getLocalizedText("never interned key 7f3a", 1), nullptr);
    // Interning the key first gets the lookup past the string table, so the miss must come from
    // the localization table itself.
    ZStringTable::instance().intern("interned_but_absent");
    EXPECT_EQ(table.getLocalizedText("interned_but_absent", 1), nullptr);
    EXPECT_EQ(table.getLocalizedText("a_key", 9), nullptr);
}

TEST_F(Localization, BrokenDocumentsLeaveTheTableEmpty) {
    // An entry is put in first, so that the failing load has something to clear. Without it an
    // empty table would prove nothing.
    ASSERT_TRUE(loadText(list(listText("before", "x"))));
    EXPECT_FALSE(loadText("<LOCALIZATION><TEXT><TEXT_KEY>k</TEXT_KEY>"));
    EXPECT_EQ(table.entries().count(), 0);
    EXPECT_EQ(text("before"), nullptr);

    // Well-formed XML of neither form counts as a successful load with no entries; only unparsable
    // input or missing data makes loadDocument fail.
    EXPECT_TRUE(loadText("<Unrelated><TEXT/></Unrelated>"));
    EXPECT_EQ(table.entries().count(), 0);
    EXPECT_FALSE(table.loadDocument(nullptr, 0, "null"));
}

TEST_F(Localization, FilesAreTriedInOrder) {
    // With no table file present, load() reports failure and the table stays empty.
    EXPECT_FALSE(table.load());
    EXPECT_EQ(table.entries().count(), 0);

    // The files are added from the lowest priority to the highest and the earlier ones stay in
    // place, so each new text shows that its file is preferred to those already there.
    writeFile("Localization.loc", list(listText("which", "top loc")));
    ASSERT_TRUE(table.load());
    EXPECT_STREQ(text("which"), "top loc");

    writeFile("data/texts/Localization.loc", list(listText("which", "texts loc")));
    ASSERT_TRUE(table.load());
    EXPECT_STREQ(text("which"), "texts loc");

    writeFile("Localization.xml", spreadsheet(row("which", "top xml")));
    ASSERT_TRUE(table.load());
    EXPECT_STREQ(text("which"), "top xml");

    writeFile("data/texts/Localization.xml", spreadsheet(row("which", "texts xml")));
    ASSERT_TRUE(table.load());
    EXPECT_STREQ(text("which"), "texts xml");
    // Four loads in a row leave one entry: each load replaces the table and does not add to it.
    EXPECT_EQ(table.entries().count(), 1);

    // The first readable file is the table even when it is broken.
    writeFile("data/texts/Localization.xml", "<Workbook><Worksheet>");
    EXPECT_FALSE(table.load());
    // The three lower files are still present and valid, yet none is used in place of the broken
    // one, and the text of the previous load is gone too.
    EXPECT_EQ(text("which"), nullptr);
}

TEST_F(Localization, DetectsUtf16Files) {
    // The document's own header still says UTF-8 while its bytes are UTF-16, so reading it
    // correctly depends on the byte-order mark and not on the declaration.
    writeFile("data/texts/Localization.loc", utf16le(list(listText("wide", "From UTF-16"))));
    ASSERT_TRUE(table.load());
    EXPECT_STREQ(text("wide"), "From UTF-16");
}

TEST_F(Localization, ConvertsIntoTheRequestedEncoding) {
    // "Aé€😀": one, two, three and four UTF-8 bytes.
    ASSERT_TRUE(loadText(list(listText("mixed", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"))));

    // The contents are checked at once, because the following calls convert into the same buffer
    // and overwrite what this pointer shows.
    const auto *le = reinterpret_cast<const char16_t *>(table.getLocalizedText("mixed", KTextFace::kEncodingUtf16Le));
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(std::u16string(le), u"A\u00E9\u20AC\U0001F600");
    // Only the address is compared: plain UTF-16 gives the same buffer as the little-endian form.
    EXPECT_EQ(table.getLocalizedText("mixed", KTextFace::kEncodingUtf16), static_cast<const void *>(le));

    const auto *be =
        reinterpret_cast<const unsigned char *>(table.getLocalizedText("mixed", KTextFace::kEncodingUtf16Be));
    // U+1F600 lies above the 16-bit range: less 0x10000 it is 0xF600, whose upper ten bits give
    // D83D and lower ten bits DE00. The last two zero bytes are the terminator, so its width is
    // checked as well.
    const unsigned char expectedBe[] = {0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x00};
    EXPECT_EQ(memcmp(be, expectedBe, sizeof expectedBe), 0);

    const auto *wide = reinterpret_cast<const char32_t *>(table.getLocalizedText("mixed", KTextFace::kEncodingUtf32));
    EXPECT_EQ(std::u32string(wide), U"A\u00E9\u20AC\U0001F600");

    const auto *ansi = static_cast<const char *>(table.getLocalizedText("mixed", KTextFace::kEncodingAnsi));
    // U+00E9 fits in one byte and is kept; the euro sign and the emoji do not, and each becomes a
    // single '?', whatever its length in UTF-8.
    EXPECT_STREQ(ansi, "A\xE9??");
}

// A text too long for the shared buffer is cut after its last whole character, and the terminator
// always fits.
struct CutCase {
    // Also becomes the last part of the test's name, so it must be unique among the cases and hold
    // only letters, digits and underscores.
    const char *name;
    std::string lead;  // UTF-8 written before the repeated character
    const char *repeated;
    int count;
    int encoding;
    size_t expectedUnits;  // code units before the terminator
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of CutCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const CutCase &c, std::ostream *out) { *out << c.name; }

class LocalizationCut : public Localization, public ::testing::WithParamInterface<CutCase> {};

TEST_P(LocalizationCut, CutsAtWholeCharacters) {
    const CutCase &c = GetParam();
    std::string value = c.lead;
    for (int i = 0; i < c.count; i++) value += c.repeated;
    ASSERT_TRUE(loadText(list(listText("long", value))));

    const void *converted = table.getLocalizedText("long", c.encoding);
    ASSERT_NE(converted, nullptr);
    const size_t units = static_cast<size_t>(KTextFace::unitLength(converted, c.encoding));
    EXPECT_EQ(units, c.expectedUnits);
    const size_t unitBytes = c.encoding == 0 ? 1 : c.encoding == 5 ? 4 : 2;
    // The terminator counts as one more unit: for UTF-32 that is (16383 + 1) * 4 = 65536 bytes.
    EXPECT_LE((units + 1) * unitBytes, static_cast<size_t>(VyLocalization::kConversionBufferSize));

    // Every character written decodes to what the source held, so nothing was split.
    int read = 0;
    // Each decodeChar call moves its own index on: read counts bytes in the UTF-8 source, position
    // counts units in the converted text. They advance by different steps but stay on the same
    // character; written only labels a failure.
    int position = 0;
    for (size_t written = 0; position < static_cast<int>(units); written++) {
        uint32_t expected = KTextFace::decodeChar(KTextFace::kEncodingUtf8, value.c_str(), read);
        uint32_t actual = KTextFace::decodeChar(c.encoding, converted, position);
        if (c.encoding == KTextFace::kEncodingAnsi && expected > 255) expected = '?';
        ASSERT_EQ(actual, expected) << "character " << written;
    }
}

// The expected lengths follow from a 65536-byte buffer. In UTF-16 that is 32768 units, 32767
// without the terminator; after "ab" 32765 remain, which hold 16382 pairs and leave one unit
// unused.
INSTANTIATE_TEST_SUITE_P(
    LongTexts, LocalizationCut,
    ::testing::Values(
        // 65,535 bytes of ANSI and a terminator.
        CutCase{"Ansi", "", "a", 70000, KTextFace::kEncodingAnsi, 65535},
        // 16,383 UTF-32 units and a terminator fill the buffer exactly.
        CutCase{"Utf32", "", "\xE2\x82\xAC", 20000, KTextFace::kEncodingUtf32, 16383},
        // After two one-unit characters a surrogate pair no longer fits where one unit would:
        // the cut never leaves half a pair.
        CutCase{"Utf16Pairs", "ab", "\xF0\x9F\x98\x80", 17000, KTextFace::kEncodingUtf16Le, 2 + 2 * 16382},
        CutCase{"Utf16BePairs", "ab", "\xF0\x9F\x98\x80", 17000, KTextFace::kEncodingUtf16Be, 2 + 2 * 16382},
        // One unit each: 32,767 units and the terminator.
        CutCase{"Utf16Bmp", "", "\xC3\xA9", 40000, KTextFace::kEncodingUtf16, 32767},
        // A text that fits is not cut.
        CutCase{"Fits", "", "\xC3\xA9", 100, KTextFace::kEncodingUtf16, 100}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

TEST_F(Localization, Utf8IsTheStoredTextItself) {
    ASSERT_TRUE(loadText(list(listText("same", "Stored"))));
    const void *stored = table.getLocalizedText("same", KTextFace::kEncodingUtf8);
    // The interned key leads to the entry, and the entry's text must be the very pointer returned
    // above: UTF-8 is handed out without a copy.
    EXPECT_EQ(stored, static_cast<const void *>(table.find(ZStringTable::instance().find("same"))->text));
    // A conversion elsewhere does not touch it.
    table.getLocalizedText("same", KTextFace::kEncodingUtf32);
    EXPECT_STREQ(static_cast<const char *>(stored), "Stored");
}

// ---- glyph sets ----

class GlyphSets : public ::testing::Test {
protected:
    void SetUp() override { locale_test::enterGameFolder(); }
};

TEST_F(GlyphSets, CollectsNumberedSetsUpToTheFirstGap) {
    std::string longSet(40, 'x');
    // The gap is at characters4, so characters5 must not be read although it is present.
    writeFile("glyphs.cfg", "; sets\ncharacters1=abc\ncharacters2=" + longSet +
                                "\ncharacters3=\xC3\xA9\xE2\x82\xAC\ncharacters5=never\n");
    VyConfiguration configuration("glyphs.cfg");
    configuration.load();

    VyLocalization table;
    ASSERT_EQ(table.collectGlyphSets(&configuration), 3);
    EXPECT_STREQ(table.glyphSets()[0], "abc");
    EXPECT_EQ(std::string(table.glyphSets()[1]), longSet);  // a long value is read whole
    EXPECT_STREQ(table.glyphSets()[2], "\xC3\xA9\xE2\x82\xAC");
    // The list ends with a null pointer, so it can be walked without the count.
    EXPECT_EQ(table.glyphSets()[3], nullptr);
}

TEST_F(GlyphSets, FallsBackToPrintableAscii) {
    std::string printable;
    // The loop can end because '~' is 126, one below the largest value of a signed char. From 32
    // to 126 makes 95 characters.
    for (char c = ' '; c <= '~'; c++) printable += c;

    VyLocalization table;
    ASSERT_EQ(table.collectGlyphSets(nullptr), 1);
    EXPECT_EQ(std::string(table.glyphSets()[0]), printable);
    EXPECT_EQ(printable.size(), 95u);
    EXPECT_EQ(table.glyphSets()[1], nullptr);

    writeFile("nosets.cfg", "characters2=abc\n");  // the series starts at 1
    VyConfiguration configuration("nosets.cfg");
    configuration.load();
    // Still one set after a second call on the same table: the new result replaces the earlier
    // one.
    ASSERT_EQ(table.collectGlyphSets(&configuration), 1);
    EXPECT_EQ(std::string(table.glyphSets()[0]), printable);
}

}  // namespace
