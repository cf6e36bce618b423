/*
 * Checks the static KTextFace functions that decode, encode, count and edit text in six encodings.
 * Hand-written byte sequences pin the exact layout, while round trips through encodeText and
 * decodeText check that the two directions agree. Positions and unit lengths count units of the
 * encoding, which are one, two or four bytes wide, whereas the edit functions take an index in
 * characters.
 */
#include "framework/text/KTextFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using CodePoints = std::vector<uint32_t>;

// As the byte cases further down show, 0 holds one byte per character, 1 is UTF-8, 2 and 3 are
// UTF-16 with the low byte first, 4 is UTF-16 with the high byte first, and 5 is UTF-32 with the
// low byte first.
constexpr int kAllEncodings[] = {0, 1, 2, 3, 4, 5};

// Bytes of the text in the encoding, terminator included, padded to a 256-byte edit buffer.
Bytes encodeText(const CodePoints &text, int encoding) {
    // No terminator is passed to encodeChar; the zero fill supplies one for each unit width.
    Bytes buffer(256 + 8, 0);
    int position = 0;
    for (uint32_t c : text) KTextFace::encodeChar(buffer.data(), position, c, encoding);
    return buffer;
}

// Stops at the first code point 0, so a text compared through it cannot contain U+0000.
CodePoints decodeText(const Bytes &buffer, int encoding) {
    CodePoints text;
    int position = 0;
    while (uint32_t c = KTextFace::decodeChar(encoding, buffer.data(), position)) text.push_back(c);
    return text;
}

// A text every encoding can hold, and one with characters beyond ANSI and the BMP.
CodePoints textFor(int encoding) {
    if (encoding == KTextFace::kEncodingAnsi) return {'a', 0xE9, 'b', 0xFF};
    // The first four take one, two, three and four bytes in UTF-8, and U+1F600 needs a surrogate
    // pair in UTF-16.
    return {'a', 0xE9, 0x20AC, 0x1F600, 'z'};
}

TEST(KTextFaceDecode, UnicodeSamplesGiveCodePointsAndPositions) {
    const Bytes utf8 = {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0};
    const CodePoints expected = {0x41, 0xE9, 0x20AC, 0x1F600};
    // Running sums of the sequence lengths 1, 2, 3 and 4.
    const int positions[] = {1, 3, 6, 10};
    int position = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(KTextFace::decodeChar(1, utf8.data(), position), expected[i]);
        EXPECT_EQ(position, positions[i]);
    }
    // Backward decoding returns the character that ends at the position and moves to its start:
    // from 10 over four bytes to 6.
    EXPECT_EQ(KTextFace::decodeChar(1, utf8.data(), position, false), 0x1F600u);
    EXPECT_EQ(position, 6);

    // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The position then counts two
    // units, not four bytes.
    const Bytes utf16be = {0xD8, 0x3D, 0xDE, 0x00, 0, 0};
    position = 0;
    EXPECT_EQ(KTextFace::decodeChar(4, utf16be.data(), position), 0x1F600u);
    EXPECT_EQ(position, 2);
}

TEST(KTextFaceDecode, ForwardThenBackwardVisitsEveryCharacterInEveryEncoding) {
    for (int encoding : kAllEncodings) {
        SCOPED_TRACE(encoding);
        CodePoints text = textFor(encoding);
        Bytes buffer = encodeText(text, encoding);
        EXPECT_EQ(decodeText(buffer, encoding), text);
        EXPECT_EQ(KTextFace::countChars(buffer.data(), encoding), static_cast<int>(text.size()));

        // unitLength counts in the same units as the position, so it is the position of the
        // terminator, where the backward walk starts.
        int end = KTextFace::unitLength(buffer.data(), encoding);
        CodePoints backward;
        int position = end;
        while (position > 0)
            backward.insert(backward.begin(), KTextFace::decodeChar(encoding, buffer.data(), position, false));
        if (encoding == 1 || encoding == 5 || encoding == 0) {
            EXPECT_EQ(backward, text);  // UTF-8 steps back whole characters
        } else {
            // U+1F600 comes back as its two surrogates, so the five characters give six entries.
            EXPECT_EQ(backward.size(), text.size() + 1);  // UTF-16 steps back one unit at a time
        }
    }
}

TEST(KTextFaceDecode, UnknownEncodingGivesZeroAndKeepsPosition) {
    const char text[] = "abc";
    // Starting at 1 rather than 0 also catches a position that is reset instead of kept.
    int position = 1;
    EXPECT_EQ(KTextFace::decodeChar(6, text, position), 0u);
    EXPECT_EQ(KTextFace::decodeChar(-1, text, position), 0u);
    EXPECT_EQ(position, 1);
}

TEST(KTextFaceDecode, Utf8StopsAtTheTerminatorInsideASequence) {
    // A three- and a four-byte lead cut short; bytes after the terminator must never be read.
    const Bytes cases[] = {{0xE2, 0x82, 0, 'X', 'Y'}, {0xF0, 0, 'X', 'Y', 'Z'}, {'a', 0xC3, 0, 0x80}, {'a', 0, 'b'}};
    for (const Bytes &bytes : cases) {
        int position = 0;
        uint32_t c;
        // The values decoded from a cut sequence are left open; what counts is that the loop ends
        // exactly on the terminator.
        do {
            c = KTextFace::decodeChar(1, bytes.data(), position);
        } while (c != 0);
        int terminator = static_cast<int>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
        EXPECT_EQ(position, terminator);
        // Decoding again at the terminator must give 0 once more without moving.
        EXPECT_EQ(KTextFace::decodeChar(1, bytes.data(), position), 0u);
        EXPECT_EQ(position, terminator);
    }
}

TEST(KTextFaceDecode, TheTerminatorIsNeverPassedInAnyEncoding) {
    for (int encoding : kAllEncodings) {
        Bytes buffer = encodeText({'a'}, encoding);
        int position = 0;
        EXPECT_EQ(KTextFace::decodeChar(encoding, buffer.data(), position), uint32_t('a'));
        EXPECT_EQ(KTextFace::decodeChar(encoding, buffer.data(), position), 0u);
        EXPECT_EQ(KTextFace::decodeChar(encoding, buffer.data(), position), 0u);
        // One unit in each encoding, so UTF-32 also gives 1 and not 4.
        EXPECT_EQ(position, 1) << encoding;
    }
}

TEST(KTextFaceDecode, BackwardNeverRunsBeforeTheStart) {
    const Bytes strayContinuations = {0x82, 0xAC, 'a', 0};
    // Both bytes before position 2 are continuation bytes, so the search for a lead byte reaches
    // the start and must stop there, giving the first byte as itself.
    int position = 2;
    EXPECT_EQ(KTextFace::decodeChar(1, strayContinuations.data(), position, false), 0x82u);
    EXPECT_EQ(position, 0);
    for (int encoding : kAllEncodings) {
        position = 0;
        EXPECT_EQ(KTextFace::decodeChar(encoding, strayContinuations.data(), position, false), 0u);
        EXPECT_EQ(position, 0);
    }
}

TEST(KTextFaceDecode, MalformedUnitsStandForThemselves) {
    // 0x80 is a continuation byte with no lead, and 0xFF cannot occur in UTF-8 at all.
    const Bytes stray = {0x80, 0xFF, 0};
    int position = 0;
    EXPECT_EQ(KTextFace::decodeChar(1, stray.data(), position), 0x80u);
    EXPECT_EQ(KTextFace::decodeChar(1, stray.data(), position), 0xFFu);

    // A lone high surrogate before the terminator, a lone low surrogate: each is its own unit.
    const char16_t lone[] = {0xD800, 'x', 0xDC00, 0xD83D, 0};
    position = 0;
    EXPECT_EQ(KTextFace::decodeChar(2, lone, position), 0xD800u);
    EXPECT_EQ(KTextFace::decodeChar(2, lone, position), uint32_t('x'));
    EXPECT_EQ(KTextFace::decodeChar(2, lone, position), 0xDC00u);
    EXPECT_EQ(KTextFace::decodeChar(2, lone, position), 0xD83Du);
    // The last high surrogate, unit 3, must not take the terminator at 4 as its partner.
    EXPECT_EQ(position, 4);
}

TEST(KTextFaceEncode, WritesTheBytesOfEachEncoding) {
    struct Case {
        int encoding;
        uint32_t codePoint;
        Bytes bytes;
    };
    // Values an encoding cannot hold become '?' in its own unit width: 0x100 in the one-byte
    // encoding, and 0x110000, one past the last code point, in UTF-8 and UTF-16. A surrogate such
    // as 0xD800 is still written as three UTF-8 bytes.
    const Case cases[] = {
        {0, 0xE9, {0xE9}},
        {0, 0x100, {'?'}},
        {1, 0x41, {0x41}},
        {1, 0xE9, {0xC3, 0xA9}},
        {1, 0x20AC, {0xE2, 0x82, 0xAC}},
        {1, 0xD800, {0xED, 0xA0, 0x80}},
        {1, 0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {1, 0x110000, {'?'}},
        {2, 0x20AC, {0xAC, 0x20}},
        {3, 0x1F600, {0x3D, 0xD8, 0x00, 0xDE}},
        {4, 0x1F600, {0xD8, 0x3D, 0xDE, 0x00}},
        {4, 0x110000, {0x00, '?'}},
        {2, 0x110000, {'?', 0x00}},
        {5, 0x1F600, {0x00, 0xF6, 0x01, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " U+" << std::hex << c.codePoint);
        unsigned char buffer[8] = {};
        int position = 0;
        KTextFace::encodeChar(buffer, position, c.codePoint, c.encoding);
        // Turns the position into bytes: U+1F600 in encoding 4 moves it by 2 units, which is 4
        // bytes.
        int unit = c.encoding <= 1 ? 1 : c.encoding <= 4 ? 2 : 4;
        EXPECT_EQ(position * unit, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(Bytes(buffer, buffer + c.bytes.size()), c.bytes);
    }
}

TEST(KTextFaceCount, CountsCharactersAndUnits) {
    const char16_t pair[] = {'a', 0xD83D, 0xDE00, 'b', 0};
    EXPECT_EQ(KTextFace::countChars(pair, 2), 3);
    EXPECT_EQ(KTextFace::unitLength(pair, 2), 4);
    const unsigned char swapped[] = {0, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0, 0};
    EXPECT_EQ(KTextFace::countChars(swapped, 4), 2);
    // Sequences of 1, 2 and 4 bytes: three characters in UTF-8, but seven when each byte is read
    // as a character.
    const char utf8[] = "a\xC3\xA9\xF0\x9F\x98\x80";
    EXPECT_EQ(KTextFace::countChars(utf8, 1), 3);
    EXPECT_EQ(KTextFace::unitLength(utf8, 1), 7);
    EXPECT_EQ(KTextFace::countChars(utf8, 0), 7);
    const char32_t wide[] = {0x1F600, 'a', 0};
    EXPECT_EQ(KTextFace::countChars(wide, 5), 2);
    EXPECT_EQ(KTextFace::countChars("", 1), 0);
}

TEST(KTextFaceEdit, InsertAndDeleteInEveryEditableEncoding) {
    for (int encoding = 0; encoding <= 4; ++encoding) {
        SCOPED_TRACE(encoding);
        const CodePoints base = textFor(encoding);
        // Outside encoding 0 the added character takes four bytes, so the tail has to shift by
        // more than one unit.
        const uint32_t added = encoding == 0 ? 'Q' : 0x1F601;
        const int count = static_cast<int>(base.size());
        // Inserting at the character count is valid and appends.
        for (int index : {0, 2, count}) {
            Bytes buffer = encodeText(base, encoding);
            KTextFace::insertChar(encoding, buffer.data(), index, added);
            CodePoints expected = base;
            expected.insert(expected.begin() + index, added);
            EXPECT_EQ(decodeText(buffer, encoding), expected) << "insert at " << index;

            // Deleting at the same index must remove the whole inserted character, both surrogates
            // included, to get the base text back.
            KTextFace::deleteChar(encoding, buffer.data(), index);
            EXPECT_EQ(decodeText(buffer, encoding), base) << "delete at " << index;
        }
        for (int index : {-1, count + 1, count + 5}) {
            Bytes buffer = encodeText(base, encoding);
            KTextFace::insertChar(encoding, buffer.data(), index, added);
            // Compares the whole buffer, so a refused edit may not change bytes behind the
            // terminator either.
            EXPECT_EQ(buffer, encodeText(base, encoding)) << "insert at " << index;
        }
        // Unlike for insertion, the count itself is out of range here, since no character stands
        // there.
        for (int index : {-1, count, count + 1}) {
            Bytes buffer = encodeText(base, encoding);
            KTextFace::deleteChar(encoding, buffer.data(), index);
            EXPECT_EQ(buffer, encodeText(base, encoding)) << "delete at " << index;
        }
    }
}

TEST(KTextFaceEdit, InsertKeepsTheTextWithin254Bytes) {
    char text[256] = {};
    memset(text, 'x', 250);
    // The sum counts text, terminator and new character; 255 is over the limit, so nothing is
    // inserted.
    KTextFace::insertChar(1, text, 0, 0x1F600);  // 250 + 1 + 4 = 255
    EXPECT_EQ(strlen(text), 250u);
    // 250 + 1 + 3 = 254 just fits.
    KTextFace::insertChar(1, text, 250, 0x20AC);  // 254
    EXPECT_EQ(strlen(text), 253u);
    EXPECT_STREQ(text + 250, "\xE2\x82\xAC");

    char16_t wide[128] = {};
    for (int i = 0; i < 125; ++i) wide[i] = 'w';  // 252 bytes with the terminator
    // The pair would make 252 + 4 = 256 bytes and is refused; the single unit 'a' below makes 254
    // and goes in.
    KTextFace::insertChar(2, wide, 0, 0x1F600);
    EXPECT_EQ(KTextFace::unitLength(wide, 2), 125);
    KTextFace::insertChar(2, wide, 0, 'a');
    EXPECT_EQ(KTextFace::unitLength(wide, 2), 126);
    EXPECT_EQ(wide[0], u'a');
}

TEST(KTextFaceEdit, Utf32IsNotEdited) {
    char32_t text[8] = {'a', 'b', 0};
    KTextFace::insertChar(5, text, 1, 'c');
    KTextFace::deleteChar(5, text, 0);
    // The constructor reads up to the first zero, so a changed length would show as well as a
    // changed character.
    EXPECT_EQ(std::u32string(text), U"ab");
}

}  // namespace
