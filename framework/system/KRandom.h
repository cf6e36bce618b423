#pragma once
// The framework's random source: one 32-bit Mersenne Twister (MT19937) for the whole program.
// It seeds itself from the millisecond clock on first use. Callers wanting a fraction multiply the
// value by 2^-32, giving [0, 1).
//
// Threads: any. The main thread draws while a content loads on the loader thread, whose scripts
// and scenes draw too; one lock makes each draw whole, so the values of a seed are handed out
// once each, in their order, whichever thread takes them. A user that draws thousands a frame
// (the particle pools) takes them a batch at a time with fill, one lock per batch, and drops what
// it holds once seedCount moves.
//
// A piece of work that would have run at once on the main thread but is moved to another thread
// (a content built for a scene switch) draws from a fork: the sequence as it stood when the work
// was handed over. The work gets the very values it would have drawn on the main thread, however
// the threads interleave, and joining the fork moves the shared sequence on past them, so what is
// drawn after the join is what would have been drawn after the work on one thread. Only the draws
// made on the shared sequence between the fork and the join take other values of the same seed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class KRandom {
public:
    static void seed(uint32_t value);
    static uint32_t next();
    // The next count values of the sequence, in order, under one lock.
    static void fill(uint32_t *out, size_t count);
    // How many times seed was called: values drawn ahead of a seed belong to the old sequence.
    static uint32_t seedCount() { return seedCount_.load(std::memory_order_acquire); }

    // The generator's state: the shared one, or a fork's.
    struct Sequence {
        static constexpr int kStateSize = 624;
        uint32_t state[kStateSize] = {};
        int index = kStateSize;
        bool seeded = false;
        uint64_t drawn = 0;  // values handed out since the sequence was made

        void seed(uint32_t value);
        uint32_t next();
    };
    // A copy of the shared sequence for one thread's work (see above). Owned by whoever forked
    // it; used by one thread at a time.
    struct Fork {
        Sequence sequence;
        uint64_t sharedDrawnAtFork = 0;
        bool reseeded = false;  // the work called seed: the shared sequence continues from the fork's
    };
    // The shared sequence as it stands now (seeded first when it was not yet).
    static std::unique_ptr<Fork> fork();
    // From now on this thread's seed, next and fill use the fork (null: the shared sequence
    // again). The fork must outlive its use.
    static void drawFrom(Fork *fork);
    // The shared sequence moves on as if the fork's work had drawn from it at the fork, before
    // every value drawn from it since. Once per fork, after its thread stopped drawing from it.
    static void join(const Fork &fork);

private:
    static inline std::mutex mutex_;
    static Sequence shared_;                            // guarded by mutex_
    static inline std::atomic<uint32_t> seedCount_{0};  // written under mutex_
    static inline thread_local Fork *t_fork = nullptr;
};
