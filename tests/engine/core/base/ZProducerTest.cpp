#include "engine/core/base/ZProducer.h"

#include "engine/core/base/ZValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Item {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    Item() { constructed++; }
    ~Item() { destroyed++; }
    int payload = 5;
};

TEST(ZProducer, HandsOutFromBlocksOfOneHundred) {
    Item::constructed = Item::destroyed = 0;
    {
        ZProducer<Item> pool;
        Item *first = pool.allocate();
        EXPECT_EQ(Item::constructed, 100);  // the whole block is constructed at once
        EXPECT_EQ(first->payload, 5);
        Item *second = pool.allocate();
        EXPECT_EQ(second, first + 1);
        EXPECT_EQ(pool.bufferCount(), 1);

        // 2 used: a run of 99 does not fit, a new block serves it.
        Item *run = pool.allocate(99);
        EXPECT_EQ(pool.bufferCount(), 2);
        EXPECT_EQ(run, pool.buffers()[1]->items);

        // The last block has 1 left; the search goes back to the first block for 10.
        Item *backwards = pool.allocate(10);
        EXPECT_EQ(backwards, first + 2);

        // One item still fits in the last block.
        EXPECT_EQ(pool.allocate(), pool.buffers()[1]->items + 99);

        // More than 100 get a block of their own.
        Item *big = pool.allocate(101);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(pool.bufferCount(), 2);
        EXPECT_EQ(pool.oversizeCount(), 1);
        EXPECT_EQ(big[100].payload, 5);

        EXPECT_EQ(pool.allocate(0), nullptr);
        EXPECT_EQ(Item::constructed, 301);
    }
    EXPECT_EQ(Item::destroyed, 301);
}

TEST(ZProducer, ExactlyOneHundredAfterOneUsedStartsANewBlock) {
    ZProducer<int> pool;
    pool.allocate();
    int *run = pool.allocate(100);
    EXPECT_EQ(pool.bufferCount(), 2);
    EXPECT_EQ(run, pool.buffers()[1]->items);
}

// Runs of mixed sizes against a plain model of the rule: the last block with room for the whole
// run, searched from the last block back, else a new block.
TEST(ZProducer, RunsComeFromTheLastBlockWithRoom) {
    ZProducer<int> pool;
    std::vector<int> used;  // the model's blocks
    uint32_t seed = 12345;
    for (int step = 0; step < 5000; step++) {
        seed = seed * 1103515245u + 12345u;
        // Mostly small runs, now and then a large one that leaves room behind.
        const int n = (seed >> 16) % 8 == 0 ? 40 + int((seed >> 8) % 61) : 1 + int((seed >> 20) % 6);
        int block = -1;
        for (int b = int(used.size()) - 1; b >= 0 && block < 0; b--)
            if (used[size_t(b)] + n <= 100) block = b;
        if (block < 0) {
            used.push_back(0);
            block = int(used.size()) - 1;
        }
        const int at = used[size_t(block)];
        used[size_t(block)] += n;
        int *run = pool.allocate(n);
        ASSERT_EQ(run, pool.buffers()[block]->items + at) << "step " << step << ", run of " << n;
    }
    EXPECT_EQ(pool.bufferCount(), int(used.size()));
    pool.clear();
    int *afterClear = pool.allocate(3);
    EXPECT_EQ(afterClear, pool.buffers()[0]->items);
}

TEST(ZProducer, ValueRecordsComeZeroedAndClearFreesEverything) {
    ZProducer<ZValue> pool;
    ZValue *values = pool.allocate(3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(values[i].type, ZValueType::None);
        EXPECT_EQ(values[i].integer64, 0u);
    }
    pool.allocate(150);
    pool.clear();
    EXPECT_EQ(pool.bufferCount(), 0);
    EXPECT_EQ(pool.oversizeCount(), 0);
    EXPECT_NE(pool.allocate(), nullptr);  // usable again
}

}  // namespace
