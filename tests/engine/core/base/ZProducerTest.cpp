#include "engine/core/base/ZProducer.h"

#include "engine/core/base/ZValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

// Many blocks, of a small object and of one aligned to a cache line, shared out of fewer
// allocations: every block is whole, apart from the others and aligned, each object is made and
// destroyed once, and a pool cleared midway hands out fresh objects again.
struct alignas(64) Aligned {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    Aligned() { constructed++; }
    ~Aligned() { destroyed++; }
    int payload = 7;
    char rest[70] = {};
};

template <class T>
void expectBlocksApartAndWhole(ZProducer<T> &pool, int blocks, int payload) {
    ASSERT_EQ(pool.bufferCount(), blocks);
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    for (const ZProducerBuffer<T> *buffer : pool.buffers()) {
        const auto begin = reinterpret_cast<uintptr_t>(buffer);
        ranges.emplace_back(begin, begin + sizeof(ZProducerBuffer<T>));
        EXPECT_EQ(begin % alignof(ZProducerBuffer<T>), 0u);
        EXPECT_EQ(buffer->used, ZProducerBuffer<T>::kCapacity);
        for (const T &item : buffer->items) EXPECT_EQ(item.payload, payload);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); i++) EXPECT_LE(ranges[i - 1].second, ranges[i].first);
}

TEST(ZProducer, ManyBlocksStayWholeApartAndAligned) {
    Item::constructed = Item::destroyed = 0;
    Aligned::constructed = Aligned::destroyed = 0;
    constexpr int kBlocks = 700;  // several allocations' worth of either
    {
        ZProducer<Item> items;
        ZProducer<Aligned> aligned;
        for (int round = 0; round < 2; round++) {
            for (int i = 0; i < kBlocks * 100; i++) {
                Item *item = items.allocate();
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->payload, 5);
            }
            for (int i = 0; i < 30 * 100; i++) {
                Aligned *one = aligned.allocate();
                ASSERT_NE(one, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 64, 0u);
            }
            expectBlocksApartAndWhole(items, kBlocks, 5);
            expectBlocksApartAndWhole(aligned, 30, 7);
            if (round == 0) {
                items.clear();
                aligned.clear();
                EXPECT_EQ(Item::destroyed, kBlocks * 100);
                EXPECT_EQ(Aligned::destroyed, 30 * 100);
            }
        }
    }
    EXPECT_EQ(Item::destroyed, Item::constructed);
    EXPECT_EQ(Aligned::destroyed, Aligned::constructed);
    EXPECT_EQ(Item::constructed, 2 * kBlocks * 100);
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
