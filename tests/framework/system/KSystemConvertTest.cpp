#include "framework/system/KSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts into a destination of `units` units followed by guard units that must stay untouched.
struct Wide {
    std::u16string text;
    int result;
};
Wide toWide(const char *src, int units) {
    std::vector<char16_t> buffer(units + 4, u'#');
    int result = KSystem::utf8ToWide(buffer.data(), src, units);
    for (int i = units; i < units + 4; ++i) EXPECT_EQ(buffer[i], u'#') << "wrote past the destination";
    return {units > 0 ? std::u16string(buffer.data()) : std::u16string(), result};
}

struct Narrow {
    std::string text;
    int result;
};
Narrow toUtf8(const char16_t *src, int bytes) {
    std::vector<char> buffer(bytes + 4, '#');
    int result = KSystem::wideToUtf8(buffer.data(), src, bytes);
    for (int i = bytes; i < bytes + 4; ++i) EXPECT_EQ(buffer[i], '#') << "wrote past the destination";
    return {bytes > 0 ? std::string(buffer.data()) : std::string(), result};
}

TEST(KSystemConvert, Utf8ToWide) {
    struct Case {
        const char *src;
        int units;
        std::u16string expected;
        int result;
    };
    const Case cases[] = {
        {"a\nb", 64, u"a\r\nb", 10},
        {"a\nb", 3, u"a", 4},             // stops two units short of the end
        {"\n", 3, u"\r\n", 6},            // a line break always fits whole
        {"a\r\nb", 64, u"a\r\r\nb", 12},  // a CR in the source is kept
        {"\xF0\x9F\x98\x80", 64, u"\xD83D\xDE00", 6},
        {"a\xF0\x9F\x98\x80", 4, u"a\xD83D\xDE00", 8},
        {"\xC3\xA9t\xC3\xA9", 64, u"\u00E9t\u00E9", 8},
        {"ab\xE2\x82", 64, u"ab", 6},  // a sequence cut by the terminator ends the text
        {"abc", 1, u"", 2},
        {"", 64, u"", 2},
    };
    for (const Case &c : cases) {
        Wide wide = toWide(c.src, c.units);
        EXPECT_EQ(wide.text, c.expected) << c.src;
        EXPECT_EQ(wide.result, c.result) << c.src;
    }
    EXPECT_EQ(toWide("abc", 0).result, 0);
}

TEST(KSystemConvert, WideToUtf8) {
    struct Case {
        std::u16string src;
        int bytes;
        std::string expected;
        int result;
    };
    const Case cases[] = {
        {u"a\nb", 64, "a\r\nb", 5},
        {u"\xD83D\xDE00", 64, "\xF0\x9F\x98\x80", 5},
        {u"\xD83Dx", 64, "\xED\xA0\xBDx", 5},  // a lone high surrogate is taken as it is
        {u"\xDE00", 64, "\xED\xB8\x80", 4},
        {u"\u00E9", 3, "\xC3\xA9", 3},
        {u"\u20AC", 3, "", 1},    // would not fit before the terminator
        {u"a\u00E9", 3, "a", 2},  // stops two bytes short of the end
        {u"a\n", 4, "a\r\n", 4},
        {u"", 8, "", 1},
    };
    for (const Case &c : cases) {
        Narrow narrow = toUtf8(c.src.c_str(), c.bytes);
        EXPECT_EQ(narrow.text, c.expected) << c.expected;
        EXPECT_EQ(narrow.result, c.result) << c.expected;
    }
    EXPECT_EQ(toUtf8(u"abc", 0).result, 0);
}

TEST(KSystemConvert, RoundTripOfASupplementaryCharacter) {
    char16_t wide[8];
    KSystem::utf8ToWide(wide, "x\xF0\x9F\x98\x80y", 8);
    char back[16];
    KSystem::wideToUtf8(back, wide, sizeof back);
    EXPECT_STREQ(back, "x\xF0\x9F\x98\x80y");
}

}  // namespace
