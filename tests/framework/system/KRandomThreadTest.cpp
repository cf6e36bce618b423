#include "framework/system/KRandom.h"
#include "framework/system/KThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace {

TEST(KRandom, MatchesTheReferenceGenerator) {
    KRandom::seed(5489);
    EXPECT_EQ(KRandom::next(), 3499211612u);

    for (uint32_t seed : {5489u, 0u, 1u, 0xFFFFFFFFu, 20240601u}) {
        KRandom::seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {  // crosses the state regeneration several times
            ASSERT_EQ(KRandom::next(), reference()) << "seed " << seed << " value " << i;
        }
    }
}

TEST(KRandom, TheTenThousandthValueOfTheDefaultSeed) {
    KRandom::seed(5489);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = KRandom::next();
    EXPECT_EQ(value, 4123659995u);
}

TEST(KRandom, BatchesContinueTheSameSequence) {
    KRandom::seed(20240601u);
    std::mt19937 reference(20240601u);
    const uint32_t before = KRandom::seedCount();
    uint32_t batch[700];  // longer than the state: crosses a regeneration inside one batch
    for (size_t size : {size_t(1), size_t(5), size_t(700), size_t(64)}) {
        KRandom::fill(batch, size);
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(batch[i], reference()) << "batch of " << size;
        ASSERT_EQ(KRandom::next(), reference());
    }
    EXPECT_EQ(KRandom::seedCount(), before);
    KRandom::seed(7);
    EXPECT_NE(KRandom::seedCount(), before);
}

struct Work {
    std::atomic<int> calls{0};
    void *argument = reinterpret_cast<void *>(1);
};

TEST(KThread, RunsTheFunctionWithTheUserPointerAndMarksItFinished) {
    Work work;
    KThread *record = new KThread;
    ASSERT_TRUE(record->start(
        [](void *user, void *argument) {
            Work *w = static_cast<Work *>(user);
            w->argument = argument;
            ++w->calls;
        },
        &work));
    record->handle.join();
    EXPECT_TRUE(record->isFinished());
    KThread::waitAndDelete(record);
    EXPECT_EQ(work.calls, 1);
    EXPECT_EQ(work.argument, nullptr);
    KThread::waitAndDelete(nullptr);
}

TEST(KThread, WaitAndDeleteWaitsForTheEnd) {
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    struct Shared {
        std::atomic<bool> *release;
        std::atomic<bool> *done;
    } shared{&release, &done};
    KThread *record = new KThread;
    record->start(
        [](void *user, void *) {
            Shared *s = static_cast<Shared *>(user);
            while (!s->release->load()) std::this_thread::yield();
            s->done->store(true);
        },
        &shared);
    EXPECT_FALSE(record->isFinished());
    release = true;
    KThread::waitAndDelete(record);
    EXPECT_TRUE(done);
}

}  // namespace
