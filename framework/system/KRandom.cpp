#include "framework/system/KRandom.h"

#include "framework/system/KSystem.h"

void KRandom::seed(uint32_t value) {
    const std::lock_guard<std::mutex> lock(mutex_);
    seedLocked(value);
}

void KRandom::seedLocked(uint32_t value) {
    state_[0] = value;
    for (uint32_t i = 1; i < kStateSize; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
    index_ = kStateSize;
    seeded_ = true;
    seedCount_.fetch_add(1, std::memory_order_release);
}

void KRandom::twist() {
    constexpr int kShift = 397;
    constexpr uint32_t kMatrix = 0x9908B0DFu;
    for (int i = 0; i < kStateSize; ++i) {
        uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % kStateSize] & 0x7FFFFFFFu);
        state_[i] = state_[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    index_ = 0;
}

uint32_t KRandom::nextLocked() {
    if (index_ >= kStateSize) twist();
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t KRandom::next() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!seeded_) seedLocked(static_cast<uint32_t>(KSystem::getMilliseconds()));
    return nextLocked();
}

void KRandom::fill(uint32_t *out, size_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!seeded_) seedLocked(static_cast<uint32_t>(KSystem::getMilliseconds()));
    for (size_t i = 0; i < count; ++i) out[i] = nextLocked();
}
