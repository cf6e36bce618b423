// The bitmap font without a device: the description parser, glyph lookup, page names, the
// character set, measuring, the position queries and the multi-line layout, on small fonts the
// tests describe themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/text/KTrueText.h"

namespace {

struct Face {
    KTrueText face;
    bool loaded = false;
    int pages = -1, glyphs = -1;
    explicit Face(const std::string &description) {
        KFontLoader loader(&face);
        loaded = loader.parseDescriptionText(description.data(), int(description.size()), pages, glyphs, "test");
    }
};

// A monospaced font: every glyph 10 pixels wide and advancing 10, line height 20; 'W' is 70 wide.
std::string monoDescription() {
    const std::string chars = " .abcdefghijklmnopqrstuvwxyz";
    std::string text = "%ktext 2 1 " + std::to_string(chars.size() + 1) + "\n";
    for (char c : chars) text += std::to_string(int(c)) + " 0 0 9 19 10 20 0 0 0\n";
    text += std::to_string(int('W')) + " 0 0 69 19 70 20 0 0 0\n";
    // Ascending order: 'W' (87) sorts before the lowercase letters but after ' ' and '.'; the
    // table works either way.
    return text;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = KTextFace::currentEncoding;
        KTextFace::currentEncoding = KTextFace::kEncodingUtf8;
        savedBreak = KTrueText::lineBreakMode;
        KTrueText::lineBreakMode = 0;
    }
    void TearDown() override {
        KTextFace::currentEncoding = saved;
        KTrueText::lineBreakMode = savedBreak;
    }
    int saved = 0, savedBreak = 0;
};

// ---- the description ------------------------------------------------------------------------------

struct DescriptionCase {
    const char *name;
    std::string text;
    bool loads;
    int glyphs;  // glyphs in the table when it loads
};

TEST(KTrueTextDescription, GoodAndBadDescriptions) {
    const std::string line65 = "65 10 20 29 51 21 32 0 1 -3\n";
    const std::string line66 = "66 30 20 49 51 21 32 0 0 0\n";
    const std::vector<DescriptionCase> cases = {
        {"two glyphs", "%ktext 2 1 2\n" + line65 + line66, true, 2},
        {"CR and CRLF line ends, empty lines",
         "%ktext 2 1 2\r\n\r\n" + line65.substr(0, line65.size() - 1) + "\r" + line66, true, 2},
        {"version 1", "%ktext 1 1 2\n" + line65 + line66, false, 0},
        {"version 3", "%ktext 3 1 1\n" + line65, false, 0},
        {"wrong magic", "%ktxt 2 1 1\n" + line65, false, 0},
        {"no blank after the magic", "%ktext\n2 1 1\n", false, 0},
        {"too short", "%ktext ", false, 0},
        {"header without numbers", "%ktext two\n", false, 0},
        {"negative glyph count", "%ktext 2 1 -1\n" + line65, false, 0},
        {"negative page count", "%ktext 2 -1 1\n" + line65, false, 0},
        {"no glyphs", "%ktext 2 0 0\n", true, 0},
        {"fewer lines than announced", "%ktext 2 1 5\n" + line65, true, 1},
        {"a huge count is only what is there", "%ktext 2 1 2000000000\n" + line65 + line66, true, 2},
        {"more lines than announced", "%ktext 2 1 1\n" + line65 + line66, true, 1},
        {"a short line ends the table", "%ktext 2 1 3\n" + line65 + "66 1 2 3\n" + line66, true, 1},
        {"text in a line ends the table", "%ktext 2 1 2\n" + line65 + "B 30 20 49 51 21 32 0 0 0\n", true, 1},
        {"code point 0 ends the table", "%ktext 2 1 2\n0 30 20 49 51 21 32 0 0 0\n" + line65, true, 0},
        {"negative code point", "%ktext 2 1 2\n" + line65 + "-5 30 20 49 51 21 32 0 0 0\n", true, 1},
        {"code point beyond Unicode", "%ktext 2 1 2\n" + line65 + "1114112 30 20 49 51 21 32 0 0 0\n", true, 1},
        {"page beyond the pages announced", "%ktext 2 1 2\n" + line65 + "66 30 20 49 51 21 32 1 0 0\n", true, 1},
        {"page beyond 15", "%ktext 2 20 2\n" + line65 + "66 30 20 49 51 21 32 16 0 0\n", true, 1},
        {"height beyond 32 bits", "%ktext 2 1 2\n" + line65 + "66 30 20 49 51 21 99999999999 0 0 0\n", true, 1},
        {"height near INT_MAX", "%ktext 2 1 2\n" + line65 + "66 30 20 49 51 21 2147483000 0 0 0\n", true, 1},
        {"height beyond 16 bits", "%ktext 2 1 2\n" + line65 + "66 30 20 49 51 21 32768 0 0 0\n", true, 1},
        {"height at the 16-bit edge", "%ktext 2 1 2\n" + line65 + "66 30 20 49 51 21 32767 0 0 0\n", true, 2},
        {"number beyond 64 bits", "%ktext 2 1 2\n" + line65 + "66 99999999999999999999 20 49 51 21 32 0 0 0\n", true,
         1},
    };
    for (const auto &c : cases) {
        Face f(c.text);
        EXPECT_EQ(f.loaded, c.loads) << c.name;
        EXPECT_EQ(f.face.getGlyphCount(), f.loaded ? c.glyphs : 0) << c.name;
        if (f.loaded) {
            EXPECT_EQ(f.glyphs, c.glyphs) << c.name;
        }
    }
}

TEST(KTrueTextDescription, GlyphLineFields) {
    Face f("%ktext 2 1 3\n65 10 20 29 51 21 32 0 1 -3\n66 70000 0 0 0 5 32 0 70000 -70000\n"
           "67 -1 -32768 32767 32768 -5 17 0 0 0\n");
    ASSERT_TRUE(f.loaded);
    ASSERT_EQ(f.face.getGlyphCount(), 3);
    const KTrueTextGlyph *a = f.face.getGlyph(0);
    EXPECT_EQ(a->codePoint, 65);
    EXPECT_EQ(a->x1, 10);
    EXPECT_EQ(a->y1, 20);
    EXPECT_EQ(a->x2, 29);
    EXPECT_EQ(a->y2, 51);
    EXPECT_EQ(a->x2 - a->x1 + 1, 20);
    EXPECT_EQ(a->y2 - a->y1 + 1, 32);
    EXPECT_EQ(a->advance, 21);
    EXPECT_EQ(a->page, 0);
    EXPECT_EQ(a->xOffset, 1);
    EXPECT_EQ(a->yOffset, -3);
    // Source and advance wrap at 16 bits, offsets do not.
    const KTrueTextGlyph *b = f.face.getGlyph(1);
    EXPECT_EQ(b->x1, 4464);
    EXPECT_EQ(b->xOffset, 70000);
    EXPECT_EQ(b->yOffset, -70000);
    const KTrueTextGlyph *c = f.face.getGlyph(2);
    EXPECT_EQ(c->x1, -1);
    EXPECT_EQ(c->y1, -32768);
    EXPECT_EQ(c->x2, 32767);
    EXPECT_EQ(c->y2, -32768);
    EXPECT_EQ(c->advance, -5);
    // The last line's height is the face's.
    EXPECT_EQ(f.face.getHeight(), 17);
    EXPECT_EQ(f.face.getGlyph(3), nullptr);  // the terminating record is no glyph
}

TEST(KTrueTextDescription, MissingFileFails) {
    KTrueText face;
    KFontLoader loader(&face);
    EXPECT_FALSE(loader.load("no/such/font.ktext", "no/such/font_0.png"));
    EXPECT_EQ(face.getGlyphCount(), 0);
    EXPECT_EQ(face.findGlyph('a'), -1);
}

TEST(KTrueTextDescription, ReloadingReplacesTheTable) {
    Face f("%ktext 2 1 1\n65 0 0 9 19 10 20 0 0 0\n");
    ASSERT_EQ(f.face.findGlyph('A'), 0);
    KFontLoader loader(&f.face);
    const std::string other = "%ktext 2 1 2\n66 0 0 9 19 10 20 0 0 0\n67 0 0 9 19 12 20 0 0 0\n";
    int pages = 0, glyphs = 0;
    ASSERT_TRUE(loader.parseDescriptionText(other.data(), int(other.size()), pages, glyphs, "other"));
    EXPECT_FALSE(f.face.hasChar('A'));
    EXPECT_EQ(f.face.findGlyph('C'), 1);
    // A failed load leaves an empty face, not the old table.
    const std::string bad = "%ktext 1 1 0\n";
    EXPECT_FALSE(loader.parseDescriptionText(bad.data(), int(bad.size()), pages, glyphs, "bad"));
    EXPECT_EQ(f.face.findGlyph('C'), -1);
}

// ---- lookup -------------------------------------------------------------------------------------------

TEST(KTrueTextLookup, GlyphsFallbackAndTheByteOrderMark) {
    // Glyphs on three lookup pages, one out of order, one code point twice.
    Face f("%ktext 2 1 6\n1 0 0 0 0 7 10 0 0 0\n65 0 0 0 0 8 10 0 0 0\n0x41 0 0 0 0 0 10 0 0 0\n");
    ASSERT_EQ(f.face.getGlyphCount(), 2);  // "0x41" is not decimal: the table ends there
    Face g("%ktext 2 1 6\n1 0 0 0 0 7 10 0 0 0\n65 0 0 0 0 8 10 0 0 0\n8364 0 0 0 0 9 10 0 0 0\n"
           "66 0 0 0 0 11 10 0 0 0\n65 0 0 0 0 99 10 0 0 0\n128512 0 0 0 0 12 10 0 0 0\n");
    ASSERT_EQ(g.face.getGlyphCount(), 6);
    EXPECT_EQ(g.face.findGlyph('A'), 1);  // the first glyph of a code point wins
    EXPECT_EQ(g.face.findGlyph(0x20AC), 2);
    EXPECT_EQ(g.face.findGlyph('B'), 3);  // found although it comes after a later page
    EXPECT_EQ(g.face.findGlyph(0x1F600), 5);
    EXPECT_EQ(g.face.findGlyph('Z'), 0);      // same page, no glyph: the fallback
    EXPECT_EQ(g.face.findGlyph(0x4E2D), 0);   // no page at all: the fallback
    EXPECT_EQ(g.face.findGlyph(0xFEFF), -1);  // the byte-order mark draws nothing
    EXPECT_TRUE(g.face.canDrawChar('Z'));
    EXPECT_FALSE(g.face.canDrawChar(0xFEFF));
    EXPECT_TRUE(g.face.hasChar('B'));
    EXPECT_FALSE(g.face.hasChar('Z'));
    EXPECT_FLOAT_EQ(g.face.getCharWidth('Z', 1), 8.0f);  // fallback advance 7 + spacing
    EXPECT_FLOAT_EQ(g.face.getCharWidth(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(g.face.getCharBearing('A'), 0.0f);

    // A font without glyphs: every lookup fails.
    Face empty("%ktext 2 0 0\n");
    ASSERT_TRUE(empty.loaded);
    for (uint32_t c : {uint32_t('A'), uint32_t(' '), uint32_t(1), uint32_t(0x20AC)}) {
        EXPECT_EQ(empty.face.findGlyph(c), -1);
        EXPECT_FALSE(empty.face.canDrawChar(c));
        EXPECT_FALSE(empty.face.hasChar(c));
    }
    EXPECT_FLOAT_EQ(empty.face.getStringWidth("abc"), 0.0f);
    int left = 0, right = 0;
    EXPECT_FALSE(empty.face.getCharPosition("abc", 5, 0, 0, 0, 0, left, right));
    EXPECT_EQ(empty.face.getMultilineHeight("abc", -1, 0, 100, 0, 0), 0);
    EXPECT_EQ(empty.face.getMultilineCharIndexAt("abc", -1, 0, 0, 100, 100, 0, 0, 0, 0, 1, 1), -1);
}

// ---- page names ------------------------------------------------------------------------------------------

TEST(KTrueTextPages, NextPageFileName) {
    const struct {
        const char *from, *to;
    } cases[] = {
        {"font_3_0.png", "font_3_1.png"},
        {"font_3_9.png", "font_3_10.png"},
        {"page.png", "page2.png"},
        {"data/texts/font_1_0.dds", "data/texts/font_1_1.dds"},
        {"name7", "name8"},
        {"font_1_0", "font_1_1"},
        {"a/b9.x.png", "a/b9.x2.png"},
        {"x999999999.png", "x1000000000.png"},
    };
    for (const auto &c : cases) {
        strcpy(KFontLoader::pageName(), c.from);
        EXPECT_TRUE(KFontLoader::nextPageFileName()) << c.from;
        EXPECT_STREQ(KFontLoader::pageName(), c.to) << c.from;
    }
    // A name that would reach 260 characters is left as it is.
    const std::string longName = std::string(253, 'x') + "_9.png";
    strcpy(KFontLoader::pageName(), longName.c_str());
    EXPECT_FALSE(KFontLoader::nextPageFileName());
    EXPECT_EQ(std::string(KFontLoader::pageName()), longName);
}

// ---- the character set --------------------------------------------------------------------------------

TEST_F(FontTest, CharacterSet) {
    KTextFace::currentEncoding = 0;
    const char *texts[] = {"abc\xC3\xA9", nullptr, "\xE2\x82\xAC\xEF\xBB\xBF\xEF\xBF\xBD\x01\xC3\xA9"};
    EXPECT_TRUE(KTrueText::buildCharacterSet(3, texts));
    EXPECT_EQ(KTextFace::currentEncoding, 1);
    const auto &set = KTrueText::characterSet();
    ASSERT_EQ(set.size(), 97u + 2u);  // é and €; BOM, U+FFFD again and control characters skipped
    EXPECT_TRUE(std::is_sorted(set.begin(), set.end()));
    EXPECT_EQ(set.front(), 32u);
    EXPECT_EQ(set.back(), 0xFFFDu);
    EXPECT_EQ(KTrueText::characterSetPageCount(), 3);  // pages 0, 4 (U+20AC) and 31 (U+FFFD)

    // 4000 new characters overflow the 4096 entries: the first 3999 are kept.
    std::string many;
    for (uint32_t c = 0x4E00; c < 0x4E00 + 4000; ++c) {
        char bytes[4];
        int length = 0;
        KTextFace::encodeChar(bytes, length, c, 1);
        many.append(bytes, size_t(length));
    }
    const char *big[] = {many.c_str()};
    EXPECT_FALSE(KTrueText::buildCharacterSet(1, big));
    EXPECT_EQ(KTrueText::characterSet().size(), 4096u);
    EXPECT_TRUE(std::binary_search(KTrueText::characterSet().begin(), KTrueText::characterSet().end(),
                                   uint32_t(0x4E00 + 3998)));
    EXPECT_FALSE(std::binary_search(KTrueText::characterSet().begin(), KTrueText::characterSet().end(),
                                    uint32_t(0x4E00 + 3999)));
}

// ---- measuring and the position queries ------------------------------------------------------------------

TEST_F(FontTest, MeasuringIgnoresTheSpaceExtraWidth) {
    Face f(monoDescription());
    ASSERT_TRUE(f.loaded);
    f.face.setSpaceExtraWidth(5);
    EXPECT_FLOAT_EQ(f.face.getStringWidth("a b"), 30.0f);
    EXPECT_FLOAT_EQ(f.face.getStringWidth("a b", 2, 0.5f), 18.0f);
    // UTF-8 é is one character (the fallback glyph, 10 wide); in ANSI it would be two.
    EXPECT_FLOAT_EQ(f.face.getStringWidth("a\xC3\xA9", 0, 1, 1), 20.0f);
    EXPECT_FLOAT_EQ(f.face.getStringWidth("a\xC3\xA9", 0, 1, 0), 30.0f);
    // The byte-order mark has no width.
    EXPECT_FLOAT_EQ(f.face.getStringWidth("\xEF\xBB\xBF"
                                          "ab"),
                    20.0f);
    const char16_t wide[] = u"abc";
    EXPECT_FLOAT_EQ(f.face.getStringWidth(wide, 0, 1, KTextFace::kEncodingUtf16), 30.0f);
    EXPECT_FLOAT_EQ(f.face.getCharsWidth("abcdef", 2, 1), 22.0f);
    EXPECT_FLOAT_EQ(f.face.getCharsWidth("ab", 9), 20.0f);
    EXPECT_FLOAT_EQ(f.face.getCharsWidth("ab", 0), 0.0f);
    EXPECT_FLOAT_EQ(f.face.getCharsWidth("ab", -1), 0.0f);
}

TEST_F(FontTest, CharacterPositionsAndHits) {
    Face f(monoDescription());
    f.face.setSpaceExtraWidth(5);
    int left = 0, right = 0;
    // "a b": cells a [100, 110), space [110, 125), b [125, 135), after the text [135, 145).
    struct {
        int index;
        bool found;
        int left, right;
    } positions[] = {{0, true, 100, 110}, {1, true, 110, 120}, {2, true, 125, 135},
                     {3, true, 135, 145}, {4, false, 98, 98},  {-1, false, 98, 98}};
    for (const auto &p : positions) {
        EXPECT_EQ(f.face.getCharPosition("a b", 98, 0, 2, 0, p.index, left, right), p.found) << p.index;
        EXPECT_EQ(left, p.left) << p.index;
        EXPECT_EQ(right, p.right) << p.index;
    }
    float l = 0, r = 0;
    EXPECT_TRUE(f.face.getCharPositionF("ab", 10.25f, 0, 0, 0.5f, 1, l, r));
    EXPECT_FLOAT_EQ(l, 20.75f);
    EXPECT_FLOAT_EQ(r, 30.75f);

    struct {
        int pointX;
        bool clamp;
        int index;
    } hits[] = {{99, false, -1}, {99, true, 0},   {100, false, 0}, {109, false, 0},  {110, false, 1}, {124, false, 1},
                {125, false, 2}, {140, false, 3}, {144, false, 3}, {145, false, -1}, {145, true, 3},  {1000, true, 3}};
    for (const auto &h : hits)
        EXPECT_EQ(f.face.getCharIndexAt("a b", 98, 0, 2, 0, h.pointX, h.clamp), h.index) << h.pointX;
    EXPECT_EQ(f.face.getCharIndexAtF("ab", 0, 0, 0, 0, 15.5f, false), 1);
}

TEST_F(FontTest, ClippedDrawingReportsTheChosenCell) {
    Face f(monoDescription());
    struct Call {
        int phase;
        float left, top, right, bottom;
    };
    std::vector<Call> calls;
    auto record = [](KTextFace *, void *value, int phase, float l, float t, float r, float b) {
        static_cast<std::vector<Call> *>(value)->push_back({phase, l, t, r, b});
    };
    // Character 1 of "abc" in a clip box 100..120 x 50..60, pen from 100 + 5.
    f.face.drawStringClipped("abc", 100, 50, 120, 60, 5, -4, 0, 1, record, &calls);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].phase, 0);
    EXPECT_EQ(calls[1].phase, 1);
    EXPECT_EQ(calls[2].phase, 2);
    EXPECT_FLOAT_EQ(calls[0].left, 115);
    EXPECT_FLOAT_EQ(calls[0].top, 50);
    EXPECT_FLOAT_EQ(calls[0].right, 120);  // cut at the clip's right edge
    EXPECT_FLOAT_EQ(calls[0].bottom, 60);

    // The caret after the last character: the terminator's cell, sized like a space.
    calls.clear();
    f.face.drawStringClipped("ab", 0, 0, 200, 20, 0, 0, 0, 2, record, &calls);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FLOAT_EQ(calls[0].left, 20);
    EXPECT_FLOAT_EQ(calls[0].right, 30);
    // A character right of the clip is never reached.
    calls.clear();
    f.face.drawStringClipped("abcdef", 0, 0, 30, 20, 0, 0, 0, 4, record, &calls);
    EXPECT_TRUE(calls.empty());
}

// ---- multi-line layout -----------------------------------------------------------------------------

class FontLayout : public FontTest {
protected:
    Face f{monoDescription()};

    // The line and the x of every character (getMultilineCharRect), as "line:x" in order.
    std::vector<std::pair<int, int>> places(const char *text, int width, int style) {
        std::vector<std::pair<int, int>> out;
        const int count = KTextFace::countChars(text, KTextFace::currentEncoding);
        for (int i = 0; i < count; ++i) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (f.face.getMultilineCharRect(text, -1, 0, 0, width, 1000, style, 0, 0, 0, i, x1, y1, x2, y2, 20))
                out.push_back({y1 / 24, x1});
            else out.push_back({-1, -1});
        }
        return out;
    }
    // The characters of each line.
    std::vector<std::string> lines(const char *text, int width, int style) {
        std::vector<std::string> out;
        const auto at = places(text, width, style);
        for (size_t i = 0; i < at.size(); ++i) {
            if (at[i].first < 0) continue;
            if (size_t(at[i].first) >= out.size()) out.resize(size_t(at[i].first) + 1);
            out[size_t(at[i].first)] += text[i];
        }
        return out;
    }
    void SetUp() override {
        FontTest::SetUp();
        f.face.setLineSpacing(4);
    }
};

TEST_F(FontLayout, Heights) {
    const struct {
        const char *text;
        int height;
    } cases[] = {{"", 20}, {"abc", 20}, {"abc\ndef", 44}, {"abc\n", 44}, {"\n\n", 68}, {"aaa bbb ccc", 68}};
    for (const auto &c : cases)
        EXPECT_EQ(f.face.getMultilineHeight(c.text, -1, 0, 50, 0, 0, 0, 20), c.height) << c.text;
    // The face's own height (20) for a negative line height; the top does not count.
    EXPECT_EQ(f.face.getMultilineHeight("abc\ndef", -1, 0, 50, 300, 0), 44);
    EXPECT_EQ(f.face.getMultilineWidth("aaa bbb ccc\nab", -1, 0, 50, 0, 0), 30);
}

TEST_F(FontLayout, MeasuresBeyondTheIntRangeAreHeldToIt) {
    // The tallest height a font may give, over many lines, and a caller's huge line height.
    Face tall("%ktext 2 1 1\n97 0 0 9 19 10 32767 0 0 0\n");
    ASSERT_EQ(tall.face.getHeight(), 32767);
    const std::string manyLines(100000, '\n');
    EXPECT_EQ(tall.face.getMultilineHeight(manyLines.c_str(), -1, 0, 50, 0, 0, 0, -1), INT32_MAX);
    EXPECT_EQ(f.face.getMultilineHeight("a\nb", -1, 0, 50, 0, 0, 0, 3e38f), INT32_MAX);
    EXPECT_EQ(f.face.getMultilineWidth("ab", -1, 0, 50, 0, 0, 3e38f, 20), INT32_MAX);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(f.face.getMultilineCharRect("a\nb", -1, 0, 0, 50, 1000, 0, 0, 0, 0, 2, x1, y1, x2, y2, 3e38f));
    EXPECT_EQ(y1, INT32_MAX);
}

TEST_F(FontLayout, BreakingByStyle) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(lines("aaa bbb ccc", 50, 0), (Lines{"aaa", "bbb", "ccc"}));
    EXPECT_EQ(lines("aaa bbb ccc", 50, 4), (Lines{"aaa b", "bb cc", "c"}));
    EXPECT_EQ(lines("aaa bbb ccc", 50, 5), (Lines{"aaa b", "bb cc", "c"}));
    EXPECT_EQ(lines("abcdefgh", 50, 0), (Lines{"abcdefgh"}));
    EXPECT_EQ(lines("abcdefgh", 50, 4), (Lines{"abcde", "fgh"}));
    // Style 5 keeps the spaces: the second line starts right after the fifth character.
    EXPECT_EQ(lines("aaaa  bbbb", 50, 5), (Lines{"aaaa ", " bbbb"}));
    // The trimmed space before the break still has its place at the end of the first line.
    EXPECT_EQ(lines("aaaa  bbbb", 50, 0), (Lines{"aaaa ", "bbbb"}));
    // Break mode 1 breaks anywhere in every style.
    KTrueText::lineBreakMode = 1;
    EXPECT_EQ(lines("abcdefgh", 50, 0), (Lines{"abcde", "fgh"}));
}

TEST_F(FontLayout, AlignmentJustificationAndWideCharacters) {
    // Right and centred lines.
    EXPECT_EQ(places("ab", 100, 1)[0], std::make_pair(0, 80));
    EXPECT_EQ(places("ab", 100, 2)[0], std::make_pair(0, 40));
    // Style 3: the full line "aa bb" gets 20 more pixels after its space; the last line does not.
    const auto justified = places("aa bb cc dd", 70, 3);
    EXPECT_EQ(justified[3], std::make_pair(0, 50));
    EXPECT_EQ(justified[9], std::make_pair(1, 30));
    // Style 4 spreads the rest over the characters of a full line: "aaa b" is 50 of 58, so each
    // of its 4 gaps grows by 2.
    const auto spread = places("aaa bbb ccc", 58, 4);
    EXPECT_EQ(spread[4], std::make_pair(0, 48));
    EXPECT_EQ(spread[5], std::make_pair(1, 0));
    // A 70-wide character widens the box for the lines after it.
    const auto wide = places("W ab", 50, 2);
    EXPECT_EQ(wide[0], std::make_pair(0, 0));
    EXPECT_EQ(wide[2], std::make_pair(1, 25));  // "ab" centred in 70
}

TEST_F(FontLayout, HitsAndLimits) {
    // Lines of 20 plus 4 spacing; a point in the spacing belongs to the line above.
    EXPECT_EQ(f.face.getMultilineCharIndexAt("abc\ndef", -1, 0, 0, 100, 100, 0, 0, 0, 0, 15, 22, 20), 1);
    EXPECT_EQ(f.face.getMultilineCharIndexAt("abc\ndef", -1, 0, 0, 100, 100, 0, 0, 0, 0, 15, 25, 20), 5);
    EXPECT_EQ(f.face.getMultilineCharIndexAt("abc\ndef", -1, 0, 0, 100, 100, 0, 0, 0, 0, 95, 25, 20), 7);
    EXPECT_EQ(f.face.getMultilineCharIndexAt("abc\ndef", -1, 0, 0, 100, 100, 0, 0, 0, 0, 15, -1, 20), -1);
    EXPECT_EQ(f.face.getMultilineCharIndexAt("abc\ndef", -1, 0, 0, 100, 100, 0, 0, 0, 0, 15, 48, 20), -1);
    // Offsets move the box content.
    EXPECT_EQ(f.face.getMultilineCharIndexAt("abc", -1, 0, 0, 100, 100, 0, 20, 10, 0, 35, 12, 20), 1);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_TRUE(f.face.getMultilineCharRect("abc\ndef", -1, 10, 100, 110, 200, 0, 3, 2, 0, 5, x1, y1, x2, y2, 20));
    EXPECT_EQ(x1, 23);
    EXPECT_EQ(x2, 33);
    EXPECT_EQ(y1, 26);
    EXPECT_EQ(y2, 46);
    // The position after the last character of a paragraph belongs to its last line.
    EXPECT_TRUE(f.face.getMultilineCharRect("abc\ndef", -1, 0, 0, 100, 100, 0, 0, 0, 0, 3, x1, y1, x2, y2, 20));
    EXPECT_EQ(x1, 30);
    EXPECT_EQ(y1, 0);
    EXPECT_FALSE(f.face.getMultilineCharRect("abc", -1, 0, 0, 100, 100, 0, 0, 0, 0, 9, x1, y1, x2, y2, 20));
    // The space extra width the layout sets for justified lines is reset at the end.
    f.face.getMultilineHeight("aa bb cc dd", -1, 0, 70, 0, 3);
    EXPECT_FLOAT_EQ(f.face.getSpaceExtraWidth(), 0.0f);
}

TEST_F(FontLayout, LongParagraphsAndControlCharacters) {
    // Tabs and carriage returns are not laid out; more than 4094 characters are cut.
    EXPECT_EQ(f.face.getMultilineWidth("a\tb\rc", -1, 0, 1000, 0, 0), 30);
    const std::string huge(5000, 'a');
    EXPECT_EQ(f.face.getMultilineWidth(huge.c_str(), -1, 0, 100000, 0, 0), 40940);
    EXPECT_EQ(f.face.getMultilineHeight(huge.c_str(), -1, 0, 100, 0, 4, 0, 20), 410 * 24 - 4);
}

}  // namespace
