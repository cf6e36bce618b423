#include "framework/system/KRandom.h"
#include "framework/system/KThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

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

// Work moved to another thread draws from a fork: it gets the values it would have drawn on the
// main thread at the fork, and after the join the main thread goes on where one thread would have
// been after the work and its own draws. Draws on the main thread between fork and join may take
// any values of the seed.
TEST(KRandom, AForkedWorkDrawsWhatItWouldHaveDrawnAtTheFork) {
    struct Case {
        const char *name;
        int workDraws;
        int workBatch;    // also drawn through fill
        int reseedAfter;  // the work seeds 99 after this many draws (-1: never)
        int mainDraws;    // the main thread, between fork and join
    };
    const Case cases[] = {
        {"draws only", 40, 0, -1, 25},      {"crosses a regeneration", 700, 300, -1, 900},
        {"main thread idle", 15, 5, -1, 0}, {"work seeds", 10, 0, 4, 30},
        {"work seeds first", 8, 3, 0, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One thread: the work's draws, then the main thread's.
        std::mt19937 single(4242u);
        for (int i = 0; i < 17; ++i) single();
        std::vector<uint32_t> expectedWork;
        for (int i = 0; i < c.workDraws + c.workBatch; ++i) {
            if (i == c.reseedAfter) single.seed(99u);
            expectedWork.push_back(single());
        }
        for (int i = 0; i < c.mainDraws; ++i) single();

        KRandom::seed(4242u);
        for (int i = 0; i < 17; ++i) KRandom::next();
        const uint32_t seedsBefore = KRandom::seedCount();
        std::unique_ptr<KRandom::Fork> fork = KRandom::fork();
        std::vector<uint32_t> work;
        std::thread worker([&] {
            KRandom::drawFrom(fork.get());
            for (int i = 0; i < c.workDraws; ++i) {
                if (i == c.reseedAfter) KRandom::seed(99u);
                work.push_back(KRandom::next());
            }
            std::vector<uint32_t> batch(size_t(c.workBatch));
            if (c.workBatch) KRandom::fill(batch.data(), batch.size());
            work.insert(work.end(), batch.begin(), batch.end());
            KRandom::drawFrom(nullptr);
        });
        for (int i = 0; i < c.mainDraws; ++i) KRandom::next();
        worker.join();
        KRandom::join(*fork);

        EXPECT_EQ(work, expectedWork);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(KRandom::next(), single()) << "value " << i << " after the join";
        // Holders of values drawn ahead drop them when the work seeded, as after any seed.
        EXPECT_EQ(KRandom::seedCount() != seedsBefore, c.reseedAfter >= 0);
    }
}

}  // namespace
