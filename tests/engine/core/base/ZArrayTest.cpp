#include "engine/core/base/ZArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int> contents(const ZArray<int> &array) { return {array.begin(), array.end()}; }

// Every slot from count to capacity must be zero.
void expectTailZero(const ZArray<int> &array) {
    for (int i = array.count(); i < array.capacity(); i++) EXPECT_EQ(array.data()[i], 0) << i;
}

ZArray<int> *filled(int n) {
    auto *array = new ZArray<int>;
    for (int i = 1; i <= n; i++) array->append(i);
    return array;
}

TEST(ZArray, GrowsInStepsAndKeepsOrderOnInsert) {
    ZArray<int> array;
    EXPECT_EQ(array.capacity(), 0);
    for (int i = 1; i <= 10; i++) array.append(i);
    EXPECT_EQ(array.capacity(), 10);

    // Insert into the middle of a full array: the block grows by one step, the tail moves up.
    ASSERT_TRUE(array.insertAt(3));
    array[3] = 99;
    EXPECT_EQ(array.capacity(), 20);
    EXPECT_EQ(contents(array), (std::vector<int>{1, 2, 3, 99, 4, 5, 6, 7, 8, 9, 10}));
    expectTailZero(array);

    // Insert into the middle with room to spare: an overlapping move.
    ASSERT_TRUE(array.insertAt(0));
    array[0] = 7;
    EXPECT_EQ(contents(array), (std::vector<int>{7, 1, 2, 3, 99, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ZArray, LongArraysGrowByHalfTheirCapacity) {
    // A fixed step of 10 made filling an array quadratic (a 100,000-line configuration file took
    // seconds); the step stays the smallest growth, and every element is kept.
    ZArray<int> array;
    int reallocations = 0, capacity = 0;
    for (int i = 0; i < 100000; i++) {
        array.append(i);
        if (array.capacity() != capacity) {
            ++reallocations;
            EXPECT_GE(array.capacity() - capacity, std::min(capacity / 2, 10)) << i;
            capacity = array.capacity();
        }
    }
    EXPECT_LT(reallocations, 40);
    EXPECT_LT(array.capacity(), 2 * array.count());
    for (int i = 0; i < 100000; i += 9973) EXPECT_EQ(array[i], i);
    expectTailZero(array);

    ZArray<int> stepped;
    stepped.setGrowStep(1000);
    stepped.append(1);
    EXPECT_EQ(stepped.capacity(), 1000) << "a large step is still taken whole";
}

TEST(ZArray, InsertPastTheCountLeavesZeroSlots) {
    std::unique_ptr<ZArray<int>> full(filled(10));
    ASSERT_TRUE(full->insertAt(15));  // full array: reallocated
    (*full)[15] = 42;
    EXPECT_EQ(full->count(), 16);
    EXPECT_EQ(full->capacity(), 20);
    EXPECT_EQ(contents(*full), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 42}));

    // Same within the block: slots vacated earlier were cleared, so the gap is zero too.
    std::unique_ptr<ZArray<int>> roomy(filled(8));
    roomy->removeAt(7);
    roomy->removeAt(6);
    ASSERT_TRUE(roomy->insertAt(8));
    EXPECT_EQ(contents(*roomy), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 0, 0}));

    // An index far beyond one step grows by as many steps as it needs.
    ZArray<int> empty;
    ASSERT_TRUE(empty.insertAt(35));
    EXPECT_EQ(empty.capacity(), 40);
    EXPECT_EQ(empty.count(), 36);
}

TEST(ZArray, RemoveShiftsTheTailAndClearsTheVacatedSlot) {
    std::unique_ptr<ZArray<int>> array(filled(5));
    EXPECT_EQ(array->removeAt(1), 2);
    EXPECT_EQ(contents(*array), (std::vector<int>{1, 3, 4, 5}));
    expectTailZero(*array);

    EXPECT_EQ(array->removeAt(array->count()), 0);  // out of range: nothing changes
    EXPECT_EQ(array->removeAt(-1), 0);
    EXPECT_EQ(array->count(), 4);

    EXPECT_EQ(array->swapRemoveAt(0), 1);
    EXPECT_EQ(contents(*array), (std::vector<int>{5, 3, 4}));
    expectTailZero(*array);
}

TEST(ZArray, SetAtUniqueAndNegativeIndexes) {
    ZArray<int> array;
    EXPECT_FALSE(array.insertAt(-1));
    array.setAt(-2, 5);
    EXPECT_EQ(array.count(), 0);

    array.setAt(2, 7);  // opens the slot first
    array.setAt(0, 1);  // plain store
    EXPECT_EQ(contents(array), (std::vector<int>{1, 0, 7}));

    array.addUnique(7);
    array.addUnique(8);
    EXPECT_EQ(contents(array), (std::vector<int>{1, 0, 7, 8}));
}

TEST(ZArray, GrowStepBelowOneStillMakesRoom) {
    ZArray<int> array;
    array.setGrowStep(0);
    for (int i = 0; i < 3; i++) array.append(i);
    EXPECT_EQ(array.count(), 3);
    array.setGrowStep(-4);
    EXPECT_TRUE(array.insertAt(6));
    EXPECT_EQ(array.count(), 7);
}

TEST(ZArray, RefusesMoreSlotsThanTheLimit) {
    ZArray<int> array;
    EXPECT_FALSE(array.insertAt(ZArray<int>::kMaxSlots));
    EXPECT_EQ(array.count(), 0);
    array.setAt(ZArray<int>::kMaxSlots + 5, 1);
    EXPECT_EQ(array.count(), 0);
}

struct Counted {
    static inline int alive = 0;
    Counted() { alive++; }
    virtual ~Counted() { alive--; }
};

TEST(ZArray, EmptyingReleasesEachElementOnce) {
    ZArray<Counted *> objects;
    for (int i = 0; i < 4; i++) objects.append(new Counted);
    objects.setAt(6, new Counted);  // leaves null slots 4 and 5
    delete objects.removeAt(0);
    EXPECT_EQ(Counted::alive, 4);
    objects.deleteObjects();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(objects.count(), 0);
    for (int i = 0; i < objects.capacity(); i++) EXPECT_EQ(objects[i], nullptr);
    objects.deleteObjects();  // nothing left to release twice

    ZArray<int *, 1> blocks;
    blocks.append(new int[3]);
    blocks.append(nullptr);
    blocks.append(new int[5]);
    blocks.deleteElementArrays();  // ASan would report a mismatch or a leak
    EXPECT_EQ(blocks.count(), 0);
}

struct Named {
    const char *name;
    int value;
};

struct Keyed {
    const char *key;
};
const char *zNameOf(const Keyed *element) { return element->key; }

TEST(ZNamedArray, FindsByNamePointerOnly) {
    static const char alpha[] = "alpha";
    char copy[] = "alpha";
    Named a{alpha, 1}, b{"beta", 2}, later{alpha, 3};
    ZNamedArray<Named *> array;
    array.append(&a);
    array.append(nullptr);
    array.append(&b);
    array.append(&later);
    EXPECT_EQ(array.find(alpha), &a);  // the first of two
    EXPECT_EQ(array.find(copy), nullptr);
    EXPECT_EQ(array.find(nullptr), nullptr);

    Keyed k{alpha};
    ZNamedArray<Keyed *> keyed;
    keyed.append(&k);
    EXPECT_EQ(keyed.find(alpha), &k);
}

}  // namespace
