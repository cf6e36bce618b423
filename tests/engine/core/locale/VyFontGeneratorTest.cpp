#include "engine/core/locale/VyFontGenerator.h"

#include "LocaleTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Record {
    std::string face;
    int size;
    int lineSpacing;
    int slot;
    int aliasOf;

    bool operator==(const Record &) const = default;
};

void PrintTo(const Record &r, std::ostream *out) {
    *out << "{" << r.face << ", " << r.size << ", " << r.lineSpacing << ", " << r.slot << ", " << r.aliasOf << "}";
}

std::vector<Record> parse(const char *text) {
    ZArray<VyFontGenerator::FontData *, 0> records;
    VyFontGenerator::parseFontsConfig(text, records);
    std::vector<Record> out;
    for (const VyFontGenerator::FontData *r : records) {
        out.push_back({r->face ? r->face : "<null>", r->size, r->lineSpacing, r->slot, r->aliasOf});
        EXPECT_EQ(r->flag, 0);
    }
    records.deleteElements();
    return out;
}

TEST(ParseAllDigits, AcceptsOnlyNonEmptyDigitRuns) {
    struct {
        const char *text;
        int value;
    } cases[] = {
        {"0", 0},
        {"24", 24},
        {"007", 7},
        {"", -1},
        {nullptr, -1},
        {"-1", -1},
        {"1a", -1},
        {"a1", -1},
        {" 1", -1},
        {"1.5", -1},
        {"99999999999999999999", 2147483647},
    };
    for (const auto &c : cases) EXPECT_EQ(parseAllDigits(c.text), c.value) << (c.text ? c.text : "null");
}

struct FontsCase {
    const char *name;
    const char *text;
    std::vector<Record> expected;
};

void PrintTo(const FontsCase &c, std::ostream *out) { *out << c.name; }

class FontsConfig : public ::testing::TestWithParam<FontsCase> {};

TEST_P(FontsConfig, ReadsWordsIntoRecords) { EXPECT_EQ(parse(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Words, FontsConfig,
    ::testing::Values(
        FontsCase{"SizeSpacingAndAlias",
                  "Arial=24/4\r\nTimes\r\n=1\r\n",
                  {{"Arial", 24, 4, 1, -1}, {"Times", 10, 0, 2, -1}, {"Arial", 24, 4, 3, 1}}},
        FontsCase{"WordsNotLines",
                  "Arial=24 Times=12/2   Mono/3\n",
                  {{"Arial", 24, 0, 1, -1}, {"Times", 12, 2, 2, -1}, {"Mono", 10, 3, 3, -1}}},
        FontsCase{"SizeNotAllDigits", "Arial=big\nSans=12pt/1\n", {{"Arial", 10, 0, 1, -1}, {"Sans", 10, 1, 2, -1}}},
        // A comment skips its own word only; later words of the line count ("; Big" is two words).
        FontsCase{"Comments",
                  ";Off=9\n; Big=30\nTitle=30 ;note Body=12\n",
                  {{"Big", 30, 0, 1, -1}, {"Title", 30, 0, 2, -1}, {"Body", 12, 0, 3, -1}}},
        // "=x" takes no number, so the next font keeps its own.
        FontsCase{"BadAliasTakesNoSlot", "Arial\n=x\n=\nTimes\n", {{"Arial", 10, 0, 1, -1}, {"Times", 10, 0, 2, -1}}},
        FontsCase{
            "BracesAreWords", "{Arial=20}\n", {{"{", 10, 0, 1, -1}, {"Arial", 20, 0, 2, -1}, {"}", 10, 0, 3, -1}}},
        // An alias of an alias names the intermediate number's files; an alias of an empty number
        // or of itself adds nothing but still takes its number.
        FontsCase{"AliasChains",
                  "Arial\n=1\n=2\n=9\n=5\nTimes\n",
                  {{"Arial", 10, 0, 1, -1}, {"Times", 10, 0, 6, -1}, {"Arial", 10, 0, 2, 1}, {"Arial", 10, 0, 3, 2}}},
        // Aliases are applied after all fonts, so an alias may name a later number.
        FontsCase{"ForwardAlias", "=2\nArial=8\n", {{"Arial", 8, 0, 2, -1}, {"Arial", 8, 0, 1, 2}}},
        FontsCase{"Empty", "", {}},
        FontsCase{"ControlCharactersSeparate",
                  "Arial\tTimes\x01Mono",
                  {{"Arial", 10, 0, 1, -1}, {"Times", 10, 0, 2, -1}, {"Mono", 10, 0, 3, -1}}}),
    [](const ::testing::TestParamInfo<FontsCase> &info) { return std::string(info.param.name); });

TEST(FontsConfigAliases, LongChainsKeepTheirResults) {
    // 20,000 aliases, each of the slot before it (each used to scan every record so far).
    std::string text = "Arial=12\n";
    for (int slot = 2; slot <= 20001; slot++) text += "=" + std::to_string(slot - 1) + "\n";
    const std::vector<Record> records = parse(text.c_str());
    ASSERT_EQ(records.size(), 20001u);
    for (size_t i = 1; i < records.size(); i += 997) {
        EXPECT_EQ(records[i].slot, int(int16_t(i + 1))) << i;
        EXPECT_EQ(records[i].aliasOf, int(int16_t(i))) << i;
        EXPECT_EQ(records[i].face, "Arial");
    }
}

TEST(FontsConfigFile, MissingFileReadsNothing) {
    locale_test::enterGameFolder();
    locale_test::removeFile("data/texts/fonts.cfg");
    ZArray<VyFontGenerator::FontData *, 0> records;
    EXPECT_FALSE(VyFontGenerator::readFontsConfig(records));
    EXPECT_EQ(records.count(), 0);

    locale_test::writeFile("data/texts/fonts.cfg", "Arial=24/4 Times =1");
    EXPECT_TRUE(VyFontGenerator::readFontsConfig(records));
    EXPECT_EQ(records.count(), 3);
    records.deleteElements();
    locale_test::removeFile("data/texts/fonts.cfg");
}

// ---- font slots ----

class FontSlots : public ::testing::Test {
protected:
    // Font table of `filled` slots (null elsewhere) up to `length`; fake fonts are never touched.
    void setFonts(int length, std::initializer_list<int> filled) {
        fonts.clear();
        for (int i = 0; i < length; i++) fonts.append(nullptr);
        for (int slot : filled) fonts[slot] = reinterpret_cast<VyFont *>(&storage[slot]);
    }
    void setRemap(std::initializer_list<int> values) {
        remap.clear();
        for (int v : values) remap.append(v);
    }
    int resolve(int slot) { return resolveFontSlot(fonts, remap, slot); }

    ZArray<VyFont *, 0> fonts;
    ZArray<int, 0> remap;
    long storage[16] = {};
};

TEST_F(FontSlots, PlainSlots) {
    EXPECT_EQ(resolve(1), -1);  // empty table
    setFonts(4, {1, 2, 3});
    EXPECT_EQ(resolve(0), 1);
    EXPECT_EQ(resolve(2), 2);
    EXPECT_EQ(resolve(3), 3);
    EXPECT_EQ(resolve(4), -1);
    EXPECT_EQ(resolve(-1), -1);
}

TEST_F(FontSlots, AliasesFollowTheirChainToAFilledSlot) {
    setFonts(8, {1, 2});
    //        0  1  2  3  4  5  6  7
    setRemap({0, 0, 0, 2, 5, 3, 7, 6});
    EXPECT_EQ(resolve(3), 2);   // alias of a filled slot
    EXPECT_EQ(resolve(4), 2);   // alias of an empty alias of an alias
    EXPECT_EQ(resolve(6), -1);  // a cycle of empty slots ends
    EXPECT_EQ(resolve(7), -1);

    setRemap({0, 0, 0, 12});
    EXPECT_EQ(resolve(3), -1);  // an alias past both tables

    setRemap({0, 0, 0, 0, 0, 1});
    EXPECT_EQ(resolve(5), 1);
    EXPECT_EQ(resolve(6), 6);  // past the remap table: the slot itself (empty here)
}

}  // namespace
