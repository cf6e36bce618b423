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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class KRandom {
public:
    static void seed(uint32_t value);
    static uint32_t next();
    // The next count values of the sequence, in order, under one lock.
    static void fill(uint32_t *out, size_t count);
    // How many times seed was called: values drawn ahead of a seed belong to the old sequence.
    static uint32_t seedCount() { return seedCount_.load(std::memory_order_acquire); }

private:
    static constexpr int kStateSize = 624;
    static void seedLocked(uint32_t value);
    static void twist();
    static uint32_t nextLocked();

    static inline std::mutex mutex_;  // guards state_, index_ and seeded_
    static inline uint32_t state_[kStateSize];
    static inline int index_ = kStateSize;
    static inline bool seeded_ = false;
    static inline std::atomic<uint32_t> seedCount_{0};  // written under mutex_
};
