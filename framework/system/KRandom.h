#pragma once
// The framework's random source: one 32-bit Mersenne Twister (MT19937) for the whole program.
// It seeds itself from the millisecond clock on first use. Callers wanting a fraction multiply the
// value by 2^-32, giving [0, 1).
//
// Threads: any. The main thread draws while a content loads on the loader thread, whose scripts
// and scenes draw too; one lock makes each draw whole, so the values of a seed are handed out
// once each, in their order, whichever thread takes them.

#include <cstdint>
#include <mutex>

class KRandom {
public:
    static void seed(uint32_t value);
    static uint32_t next();

private:
    static constexpr int kStateSize = 624;
    static void seedLocked(uint32_t value);
    static void twist();

    static inline std::mutex mutex_;  // guards state_, index_ and seeded_
    static inline uint32_t state_[kStateSize];
    static inline int index_ = kStateSize;
    static inline bool seeded_ = false;
};
