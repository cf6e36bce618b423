/*
 * Checks the save archive entirely in memory, from the layout of single chunks up to whole values.
 * A round trip fills one archive after beginWrite, hands its bytes to a second through
 * openFromBytes, and repeats the same serialize calls in the same order; how the archive was
 * opened decides the direction, not the call. NameCodec supplies the payload of values that refer
 * to objects, and both archives need it. The remaining tests pass oversized, altered, cut or
 * hand-built input and expect a false return.
 */
#include "engine/core/save/VySaveArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Stores a "reference" as its name: the object pointer is a text in the tests.
class NameCodec : public VySaveValueCodec {
public:
    // Serves both directions with one body. When writing, serializeString takes the name from
    // value.object and the assignment puts back the same kind of pointer; when reading, it
    // replaces name, and the assignment is what delivers the result. value.object is changed only
    // after success.
    bool serializePayload(VySaveArchive &archive, ZValue &value) override {
        const char *name = static_cast<const char *>(value.object);
        if (!archive.serializeString(name)) return false;
        value.object = const_cast<char *>(name);
        return true;
    }
};

// Takes a plain function pointer, so only lambdas without captures can be passed. The check is an
// EXPECT because the ASSERT macros return without a value and would not compile here.
std::vector<uint8_t> saveOf(void (*body)(VySaveArchive &)) {
    VySaveArchive archive;
    EXPECT_TRUE(archive.beginWrite());
    body(archive);
    return archive.bytes();
}

}  // namespace

// Sizes pin the layout: an int takes 5 bytes, an empty text 6 and a null text 5. The extra byte
// keeps "" and null distinguishable on reading. After all three the archive is 5 + 6 + 5 = 16
// bytes past the header.
TEST(SaveArchive, LayoutHeaderIntsAndEmptyTexts) {
    VySaveArchive archive;
    ASSERT_TRUE(archive.beginWrite());
    EXPECT_EQ(archive.bytes().size(), size_t(VySaveArchive::kHeaderSize));
    int32_t number = 7;
    ASSERT_TRUE(archive.serializeInt(number));
    EXPECT_EQ(archive.bytes().size(), size_t(VySaveArchive::kHeaderSize + 5));
    const char *empty = "";
    ASSERT_TRUE(archive.serializeString(empty));
    EXPECT_EQ(archive.bytes().size(), size_t(VySaveArchive::kHeaderSize + 5 + 5 + 1));
    const char *null = nullptr;
    ASSERT_TRUE(archive.serializeString(null));
    EXPECT_EQ(archive.bytes().size(), size_t(VySaveArchive::kHeaderSize + 5 + 6 + 5));

    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(archive.bytes().data(), archive.bytes().size()));
    EXPECT_EQ(reader.fileVersion(), VySaveArchive::kVersion);
    EXPECT_TRUE(reader.isResolving());
}

// The same four bytes scrambled at positions 15 and 20 must differ, and so must their check bytes.
// Unscrambling therefore has to be given the position used for writing.
TEST(SaveArchive, PositionChangesScrambleAndCheck) {
    const VySaveScrambleKey key;
    const uint8_t data[4] = {1, 2, 3, 4};
    uint8_t a[4];
    uint8_t b[4];
    VySaveArchive::scramble(key, 15, data, a, 4);
    VySaveArchive::scramble(key, 20, data, b, 4);
    EXPECT_NE(0, memcmp(a, b, 4));
    EXPECT_NE(VySaveArchive::checkByte(15, a, 4), VySaveArchive::checkByte(20, a, 4));
    uint8_t back[4];
    VySaveArchive::unscramble(key, 15, a, back, 4);
    EXPECT_EQ(0, memcmp(back, data, 4));
}

TEST(SaveArchive, RoundTripsEverySavedType) {
    NameCodec codec;
    // Exactly the largest accepted length; one character more is refused in the limits test.
    const std::string longText(VySaveArchive::kMaxChunk, 'x');
    struct Fields {
        int32_t small = -5, large = std::numeric_limits<int32_t>::max();
        float number = 0.1f, negative = -1e30f;
        uint64_t wide = 0xFEDCBA9876543210ull;
        const char *text = "Chapter \xc3\xa9", *empty = "", *null = nullptr, *longest = nullptr;
        uint8_t marker = 'S';
        ZValue values[7];
    };
    // Both directions run through this one list, so the order of writing and reading cannot drift
    // apart. The && chain stops at the first failure.
    auto run = [&](VySaveArchive &archive, Fields &f) {
        return archive.serializeInt(f.small) && archive.serializeInt(f.large) && archive.serializeFloat(f.number) &&
               archive.serializeFloat(f.negative) && archive.serializeUInt64(f.wide) &&
               archive.serializeString(f.text) && archive.serializeString(f.empty) && archive.serializeString(f.null) &&
               archive.serializeString(f.longest) && archive.serializeBytes(&f.marker, 1) && [&] {
                   // Called on the spot, so that the loop over the values yields a bool and can
                   // close the && chain.
                   for (ZValue &v : f.values)
                       if (!archive.serializeValue(v)) return false;
                   return true;
               }();
    };
    Fields out;
    out.longest = longText.c_str();
    out.values[0].setNumber(3.25f);
    out.values[1].setText("key");
    // Needs more than 32 bits, so a payload cut to an int would show. The type is set by hand
    // after the number.
    out.values[2].integer64 = 1ull << 40;
    out.values[2].type = ZValueType::UInt64;
    out.values[3].setObject(const_cast<char *>("hall"), ZValueType::Scene);
    out.values[4].setObject(const_cast<char *>("on_click"), ZValueType::Function);
    out.values[5].setObject(const_cast<char *>("list"), ZValueType::Array);
    // values[6] stays empty

    VySaveArchive writer;
    writer.setCodec(&codec);
    ASSERT_TRUE(writer.beginWrite());
    ASSERT_TRUE(run(writer, out));

    // The destination starts with wrong contents, so a read that returns true without storing
    // anything is caught. The seventh value holds a number and must come back with the empty type.
    Fields in;
    in.small = in.large = 0;
    in.number = in.negative = 0;
    in.wide = 0;
    in.text = in.empty = "stale";
    in.marker = 0;
    in.values[6].setNumber(9);
    VySaveArchive reader;
    reader.setCodec(&codec);
    ASSERT_TRUE(reader.openFromBytes(writer.bytes().data(), writer.bytes().size()));
    ASSERT_TRUE(run(reader, in));
    EXPECT_TRUE(reader.atEnd());

    EXPECT_EQ(in.small, out.small);
    EXPECT_EQ(in.large, out.large);
    // Exact comparison is intended: 0.1f and -1e30f must return unchanged, with no rounding
    // through text.
    EXPECT_EQ(in.number, out.number);
    EXPECT_EQ(in.negative, out.negative);
    EXPECT_EQ(in.wide, out.wide);
    EXPECT_STREQ(in.text, out.text);
    EXPECT_STREQ(in.empty, "");
    EXPECT_EQ(in.null, nullptr);
    EXPECT_EQ(std::string(in.longest), longText);
    EXPECT_EQ(in.marker, 'S');
    for (int i = 0; i < 7; ++i) EXPECT_EQ(in.values[i].type, out.values[i].type) << i;
    EXPECT_EQ(in.values[0].number, 3.25f);
    EXPECT_STREQ(in.values[1].text, "key");
    EXPECT_EQ(in.values[2].integer64, 1ull << 40);
    EXPECT_STREQ(static_cast<const char *>(in.values[3].object), "hall");
    EXPECT_STREQ(static_cast<const char *>(in.values[4].object), "on_click");
    EXPECT_STREQ(static_cast<const char *>(in.values[5].object), "list");
}

TEST(SaveArchive, ReadTextsAreInterned) {
    auto bytes = saveOf([](VySaveArchive &a) {
        const char *t = "interned_name";
        a.serializeString(t);
        a.serializeString(t);
    });
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
    const char *first = nullptr;
    const char *second = nullptr;
    ASSERT_TRUE(reader.serializeString(first));
    ASSERT_TRUE(reader.serializeString(second));
    // Compares the two addresses, not the characters: equal texts read twice must give one
    // pointer.
    EXPECT_EQ(first, second);
}

TEST(SaveArchive, LimitsAndKindsWithoutPayload) {
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    std::string tooLong(VySaveArchive::kMaxChunk + 1, 'y');
    const char *text = tooLong.c_str();
    EXPECT_FALSE(writer.serializeString(text));
    std::vector<uint8_t> chunk(VySaveArchive::kMaxChunk + 1);
    EXPECT_FALSE(writer.serializeBytes(chunk.data(), int(chunk.size())));

    // References need a codec; a kind that only lives while a script runs reads back empty.
    VySaveArchive plain;
    ASSERT_TRUE(plain.beginWrite());
    ZValue scene;
    // Any non-null address will do, since without a codec the value is expected to be refused.
    scene.setObject(&scene, ZValueType::Scene);
    EXPECT_FALSE(plain.serializeValue(scene));
    ZValue block;
    block.setObject(&block, ZValueType::Block);
    ASSERT_TRUE(plain.serializeValue(block));
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(plain.bytes().data(), plain.bytes().size()));
    int32_t code = 0;
    ASSERT_TRUE(reader.serializeInt(code));  // the failed scene value left its code behind
    // Reads into the value that still holds its old type and address, so the checks below prove
    // that both are cleared.
    ASSERT_TRUE(reader.serializeValue(block));
    EXPECT_EQ(block.type, ZValueType::None);
    EXPECT_EQ(block.object, nullptr);
}

TEST(SaveArchive, DamagedInputFailsCleanly) {
    auto bytes = saveOf([](VySaveArchive &a) {
        int32_t n = 42;
        const char *t = "lamp";
        ZValue v;
        v.setNumber(1.5f);
        a.serializeInt(n);
        a.serializeString(t);
        a.serializeValue(v);
    });
    // True only if every read succeeds and the contents match. Damage that still decodes, but to
    // another number or text, thus counts as detected.
    auto readAll = [](const std::vector<uint8_t> &b) {
        VySaveArchive reader;
        if (!reader.openFromBytes(b.data(), b.size())) return false;
        int32_t n = 0;
        const char *t = nullptr;
        ZValue v;
        return reader.serializeInt(n) && reader.serializeString(t) && reader.serializeValue(v) && n == 42 && t &&
               std::string(t) == "lamp" && v.number == 1.5f;
    };
    ASSERT_TRUE(readAll(bytes));
    // Flips one bit in each byte in turn, header included, on a new copy so that damage does not
    // add up.
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto flipped = bytes;
        flipped[i] ^= 0x10;
        EXPECT_FALSE(readAll(flipped)) << "byte " << i;
    }
    // Tries every shorter length, from 0 bytes to one less than the whole.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_FALSE(readAll(cut)) << "prefix " << n;
    }
    // A different scrambling key reads nothing.
    VySaveScrambleKey other;
    other.addend ^= 0x5A5A5A5Au;
    VySaveArchive stranger(other);
    EXPECT_FALSE(stranger.openFromBytes(bytes.data(), bytes.size()));
}

TEST(SaveArchive, HeaderWordsAndVersion) {
    auto header = [](int32_t a, int32_t b, int32_t version) {
        std::vector<uint8_t> out;
        // Build the header by hand: three chunks at offsets 0, 5 and 10.
        int32_t words[3] = {a, b, version};
        for (int i = 0; i < 3; ++i) {
            uint8_t raw[4];
            // Lowest byte first: 12345 is 0x3039 and becomes 39 30 00 00.
            for (int k = 0; k < 4; ++k) raw[k] = uint8_t(uint32_t(words[i]) >> (8 * k));
            uint8_t scrambled[4];
            // out.size() is the offset of this chunk, so the scrambling and the check byte must
            // both be computed before anything is appended. The check covers the scrambled bytes,
            // not the raw ones.
            VySaveArchive::scramble(VySaveScrambleKey(), uint32_t(out.size()), raw, scrambled, 4);
            uint8_t check = VySaveArchive::checkByte(uint32_t(out.size()), scrambled, 4);
            out.insert(out.end(), scrambled, scrambled + 4);
            out.push_back(check);
        }
        return out;
    };
    struct Case {
        int32_t a, b, version;
        // The first two words must be equal, whatever their value: 7 and 7 open, 12345 and 12346
        // do not. Versions 10, 34 and 37 all open and are reported as stored.
        bool opens;
    } cases[] = {{12345, 12345, 37, true}, {12345, 12346, 37, false}, {7, 7, 34, true}, {0, 0, 10, true}};
    for (const Case &c : cases) {
        auto bytes = header(c.a, c.b, c.version);
        VySaveArchive reader;
        EXPECT_EQ(reader.openFromBytes(bytes.data(), bytes.size()), c.opens) << c.a << " " << c.b;
        if (c.opens) {
            EXPECT_EQ(reader.fileVersion(), c.version);
        }
    }
}

TEST(SaveArchive, FailedReadKeepsDestination) {
    auto bytes = saveOf([](VySaveArchive &a) {
        int32_t n = 1;
        a.serializeInt(n);
    });
    // The last byte is the check byte of the only int, so the header stays intact and opening
    // still succeeds; the damage shows on the first read.
    bytes.back() ^= 1;
    VySaveArchive reader;
    ASSERT_TRUE(reader.openFromBytes(bytes.data(), bytes.size()));
    int32_t kept = 99;
    EXPECT_FALSE(reader.serializeInt(kept));
    EXPECT_EQ(kept, 99);
    float alsoKept = 2.0f;
    // A read after the failed one must fail as well and also leave its destination alone.
    EXPECT_FALSE(reader.serializeFloat(alsoKept));
    EXPECT_EQ(alsoKept, 2.0f);
}
