#pragma once
// The framework's random source: one 32-bit Mersenne Twister (MT19937) for the whole program.
// It seeds itself from the millisecond clock on first use. Callers wanting a fraction multiply the
// value by 2^-32, giving [0, 1). No lock: the engine draws from the main thread only.

#include <cstdint>

class KRandom {
public:
    static void seed(uint32_t value);
    static uint32_t next();

private:
    static constexpr int kStateSize = 624;
    static void twist();

    static inline uint32_t state_[kStateSize];
    static inline int index_ = kStateSize;
    static inline bool seeded_ = false;
};
