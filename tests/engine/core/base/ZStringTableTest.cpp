#include "engine/core/base/ZStringTable.h"

#include "engine/core/base/ZIdentifiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StringHash, KnownHashesAndBuckets) {
    struct Case {
        std::string text;
        uint32_t hash;
        int bucket;
    } cases[] = {
        {"", 0x0u, 0},
        {"a", 0x80u, 128},
        {"count", 0x11d6c08du, 3613},
        {"hud.inventory.font", 0x40831b83u, 4123},
        {"caf\xc3\xa9", 0x11c489beu, 3228},  // bytes >= 0x80 count as negative
        {"\xff\x80", 0x712u, 1810},
        {"data/scenes/main/background_layer_01.png", 0x4f062fd2u, 529},
        {std::string(100, 'x'), 0xd1e894f5u, 5542},  // step 3: 33 characters mixed
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hashString(c.text.c_str()), c.hash) << c.text;
        EXPECT_EQ(ZStringTable::bucketOf(c.text.c_str()), c.bucket) << c.text;
    }
}

TEST(StringHash, LongTextsMixOnlyTheirSampledPrefix) {
    // 100 bytes: step 3, so only the first 33 characters are mixed.
    std::string a(100, 'a'), b(100, 'a');
    b[99] = 'z';
    b[33] = 'z';
    EXPECT_EQ(hashString(a.c_str()), hashString(b.c_str()));
    b[32] = 'z';
    EXPECT_NE(hashString(a.c_str()), hashString(b.c_str()));
    // 63 bytes: step 1, every character counts.
    std::string c(63, 'a'), d(63, 'a');
    d[62] = 'z';
    EXPECT_NE(hashString(c.c_str()), hashString(d.c_str()));
}

class StringTableTest : public ::testing::Test {
protected:
    std::unique_ptr<ZStringTable> table = std::make_unique<ZStringTable>();
};

TEST_F(StringTableTest, InternsOnceAndLooksUpWithoutAdding) {
    EXPECT_EQ(table->intern(nullptr), nullptr);
    EXPECT_EQ(table->find("scene"), nullptr);
    EXPECT_EQ(table->count(), 0);  // a lookup adds nothing

    char text[] = "scene";
    const char *handle = table->intern(text);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(handle, text);  // a permanent copy
    EXPECT_STREQ(handle, "scene");
    EXPECT_EQ(table->intern("scene"), handle);
    EXPECT_EQ(table->find("scene"), handle);
    EXPECT_EQ(table->count(), 1);

    // Two texts of one hash give two handles.
    std::string longA(100, 'q'), longB(100, 'q');
    longB[99] = 'r';
    ASSERT_EQ(hashString(longA.c_str()), hashString(longB.c_str()));
    EXPECT_NE(table->intern(longA.c_str()), table->intern(longB.c_str()));
    EXPECT_EQ(table->count(), 3);
}

TEST_F(StringTableTest, TextsSharingABucketAreToldApart) {
    // One chain: "a" and two names of its bucket (one length, other hashes), two long texts of
    // one hash and one length, the empty text.
    std::string longA(100, 'q'), longB(100, 'q');
    longB[99] = 'r';
    const std::string texts[] = {"a", "name_4365", "name_7151", "", longA, longB, longA.substr(0, 99)};
    ASSERT_EQ(ZStringTable::bucketOf("name_4365"), ZStringTable::bucketOf("a"));
    ASSERT_EQ(ZStringTable::bucketOf("name_7151"), ZStringTable::bucketOf("a"));
    std::vector<const char *> handles;
    for (const std::string &text : texts) handles.push_back(table->intern(text.c_str()));
    for (size_t i = 0; i < handles.size(); i++) {
        ASSERT_NE(handles[i], nullptr) << i;
        EXPECT_EQ(std::string(handles[i]), texts[i]);
        EXPECT_EQ(table->find(texts[i].c_str()), handles[i]) << i;
        EXPECT_EQ(table->intern(texts[i].c_str()), handles[i]) << i;
        for (size_t j = 0; j < i; j++) EXPECT_NE(handles[i], handles[j]) << i << " " << j;
    }
    EXPECT_EQ(table->count(), static_cast<int>(std::size(texts)));
    // Absent texts of the same bucket, or a prefix of a present one, are not found.
    ASSERT_EQ(ZStringTable::bucketOf("name_15873"), ZStringTable::bucketOf("a"));
    EXPECT_EQ(table->find("name_15873"), nullptr);
    EXPECT_EQ(table->find("name_436"), nullptr);
}

TEST_F(StringTableTest, AddStringPutsTheNewEntryFirst) {
    const char *earlier = table->intern("count");
    static const char constant[] = "count";
    EXPECT_EQ(table->addString(constant), constant);
    EXPECT_EQ(table->find("count"), constant);
    EXPECT_EQ(table->intern("count"), constant);
    EXPECT_NE(earlier, constant);
    EXPECT_EQ(table->count(), 2);
}

TEST_F(StringTableTest, PredefinedIdentifiersAreTheProgramsOwnTexts) {
    EXPECT_EQ(ZId::kCount, 472);
    EXPECT_STREQ(ZId::kAll[0], "picked");
    EXPECT_STREQ(ZId::kAll[ZId::kCount - 1], "leaderboard_set_image");
    EXPECT_STREQ(ZId::if_, "if");

    table->registerPredefinedIdentifiers();
    table->registerPredefinedIdentifiers();  // once only
    EXPECT_TRUE(table->predefinedIdentifiersRegistered());
    EXPECT_EQ(table->count(), ZId::kCount);
    EXPECT_EQ(table->intern("count"), ZId::count);
    EXPECT_EQ(table->intern("goto"), ZId::goto_);
    EXPECT_EQ(table->find("leaderboard_set_image"), ZId::leaderboard_set_image);
}

TEST_F(StringTableTest, KeepsEveryNameThroughItsGrowth) {
    // Far more names than a table starts with room for: it grows several times.
    const int kNames = 100000;
    const char *earlier = table->intern("count");
    static const char constant[] = "count";
    ASSERT_EQ(table->addString(constant), constant);
    std::vector<std::string> names;
    std::vector<const char *> handles;
    for (int i = 0; i < kNames; i++) {
        names.push_back("prop_" + std::to_string(i) + (i % 3 == 0 ? ".png" : ""));
        handles.push_back(table->intern(names.back().c_str()));
        ASSERT_NE(handles.back(), nullptr) << i;
    }
    EXPECT_EQ(table->count(), kNames + 2);
    // In the order they came (as a scene's second load reads them), each beside an absent text
    // that starts like it and one that it starts like, and backwards.
    for (int i = 0; i < kNames; i++) {
        EXPECT_EQ(table->find(names[i].c_str()), handles[i]) << names[i];
        EXPECT_EQ(table->find((names[i] + "x").c_str()), nullptr) << names[i];
        EXPECT_EQ(table->intern(names[i].c_str()), handles[i]) << names[i];
        // "prop_12" starts with "prop_1", a name unless it is "prop_1.png".
        const bool shorterIsAName = i % 3 != 0 && i >= 10 && (i / 10) % 3 != 0;
        EXPECT_EQ(table->find(names[i].substr(0, names[i].size() - 1).c_str()),
                  shorterIsAName ? handles[i / 10] : nullptr)
            << names[i];
    }
    for (int i = kNames - 1; i >= 0; i--) EXPECT_EQ(table->find(names[i].c_str()), handles[i]) << names[i];
    EXPECT_EQ(table->count(), kNames + 2);
    // Of two entries of one text the newer is still the one found.
    EXPECT_EQ(table->find("count"), constant);
    EXPECT_NE(earlier, constant);
    EXPECT_EQ(table->find("prop_"), nullptr);
}

TEST_F(StringTableTest, InternAllGivesEachTextWhatInternGives) {
    // Names already in the table, new ones (enough to make the table grow in the middle of a
    // batch), a new one twice, nulls, and texts that start like a name or that a name starts
    // like, in batches shorter and longer than the lookups it runs ahead of.
    std::vector<std::string> present;
    for (int i = 0; i < 3000; i++) present.push_back("lamp_" + std::to_string(i));
    for (const std::string &name : present) table->intern(name.c_str());
    std::set<std::string> known(present.begin(), present.end());
    struct Case {
        int count;
        int presentEvery;  // every n-th text is a name already there, the others are new
    };
    const Case cases[] = {{0, 1}, {1, 1}, {1, 2}, {3, 1}, {15, 2}, {17, 3}, {9000, 3}};
    int batch = 0;
    for (const Case &c : cases) {
        std::vector<std::string> texts;
        for (int i = 0; i < c.count; i++) {
            const int scrambled = (i * 7919) % 3000;
            if (i % c.presentEvery == 0) texts.push_back(present[size_t(scrambled)]);
            else texts.push_back("batch" + std::to_string(batch) + "_" + std::to_string(i % 5 == 1 ? 1 : i));
        }
        std::vector<const char *> pointers;
        for (int i = 0; i < c.count; i++) {
            if (i % 11 == 10) pointers.push_back(nullptr);
            else if (i % 13 == 12) pointers.push_back("lamp_");
            else if (i % 17 == 16) pointers.push_back("lamp_12x");
            else pointers.push_back(texts[size_t(i)].c_str());
        }
        const int countBefore = table->count();
        int added = 0;  // each new text once, however often it comes
        for (const char *text : pointers)
            if (text && known.insert(text).second) added++;
        std::vector<const char *> interned(pointers.size(), "unset");
        table->internAll(pointers.data(), interned.data(), c.count);
        for (int i = 0; i < c.count; i++) {
            if (!pointers[size_t(i)]) {
                EXPECT_EQ(interned[size_t(i)], nullptr) << c.count << " " << i;
                continue;
            }
            EXPECT_STREQ(interned[size_t(i)], pointers[size_t(i)]) << c.count << " " << i;
            EXPECT_EQ(interned[size_t(i)], table->find(pointers[size_t(i)])) << c.count << " " << i;
        }
        EXPECT_EQ(table->count(), countBefore + added);
        // Each text is in the table once: interning them again adds nothing and gives the same.
        for (int i = 0; i < c.count; i++) EXPECT_EQ(table->intern(pointers[size_t(i)]), interned[size_t(i)]);
        EXPECT_EQ(table->count(), countBefore + added);
        batch++;
    }
    // Past three quarters of the 8,192 slots a table starts with: it grew during the last batch.
    EXPECT_GT(table->count(), 6144);
}

TEST(StringBuffer, FillsBlocksFromTheFirst) {
    ZStringBuffer buffer;
    EXPECT_EQ(buffer.append(nullptr), nullptr);

    std::string big(65534, 'b');  // fits exactly in a fresh block
    const char *first = buffer.append(big.c_str());
    EXPECT_EQ(buffer.blockCount(), 1);
    EXPECT_EQ(std::string(first), big);

    // The first block is full: a new one is started, and later short texts fill it too.
    const char *a = buffer.append("a");
    EXPECT_EQ(buffer.blockCount(), 2);
    const char *b = buffer.append("bc");
    EXPECT_EQ(b, a + 2);

    // Too long for any block: stored on its own.
    std::string huge(70000, 'h');
    const char *copy = buffer.append(huge.c_str());
    EXPECT_EQ(std::string(copy), huge);
    EXPECT_EQ(buffer.blockCount(), 2);
}

TEST(StringTableThreads, InternWhileAnotherThreadLooksUp) {
    ZStringTable table;
    // Enough names for the table to grow several times while the threads intern.
    const int kNames = 20000;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; i++) names.push_back("name_" + std::to_string(i));

    std::vector<const char *> firstHandles(kNames), secondHandles(kNames);
    std::atomic<bool> done{false};
    // The names below it are in the table: the forward interner has had them.
    std::atomic<int> internedBelow{0};

    auto interner = [&](std::vector<const char *> &out, bool reverse) {
        for (int k = 0; k < kNames; k++) {
            int i = reverse ? kNames - 1 - k : k;
            out[i] = table.intern(names[i].c_str());
            if (!reverse) internedBelow.store(k + 1, std::memory_order_release);
        }
    };
    std::thread reader([&] {
        while (!done.load()) {
            const int present = internedBelow.load(std::memory_order_acquire);
            for (int i = 0; i < kNames; i++) {
                const char *found = table.find(names[i].c_str());
                if (found) EXPECT_STREQ(found, names[i].c_str());
                else if (i < present) ADD_FAILURE() << names[i] << " was interned but not found";
            }
        }
    });
    std::thread one([&] { interner(firstHandles, false); });
    std::thread two([&] { interner(secondHandles, true); });
    one.join();
    two.join();
    done = true;
    reader.join();

    EXPECT_EQ(table.count(), kNames);
    for (int i = 0; i < kNames; i++) {
        EXPECT_EQ(firstHandles[i], secondHandles[i]);
        EXPECT_EQ(table.find(names[i].c_str()), firstHandles[i]);
    }
}

}  // namespace
