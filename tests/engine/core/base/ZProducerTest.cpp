#include "engine/core/base/ZProducer.h"

#include "engine/core/base/ZValue.h"

#include <gtest/gtest.h>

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
