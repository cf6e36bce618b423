/*
 * Produces 32-bit Mersenne Twister numbers from one shared sequence under a mutex, or from a
 * private copy while drawFrom has set one. fork makes that copy, and join moves the shared
 * sequence to where it would stand had all the work drawn from it in order.
 */
#include "framework/system/KRandom.h"

#include "framework/system/KSystem.h"

KRandom::Sequence KRandom::shared_;

void KRandom::Sequence::seed(uint32_t value) {
    state[0] = value;
    for (uint32_t i = 1; i < kStateSize; ++i) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    // Marks the state as used up, so the next draw renews it first. drawn is not reset, because
    // join relies on the running count.
    index = kStateSize;
    seeded = true;
}

uint32_t KRandom::Sequence::next() {
    if (!seeded) seed(static_cast<uint32_t>(KSystem::getMilliseconds()));
    if (index >= kStateSize) {
        constexpr int kShift = 397;
        constexpr uint32_t kMatrix = 0x9908B0DFu;
        // Must run upwards in place: later entries are mixed with entries already renewed in this
        // pass, as the algorithm requires.
        for (int i = 0; i < kStateSize; ++i) {
            uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % kStateSize] & 0x7FFFFFFFu);
            state[i] = state[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        }
        index = 0;
    }
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    ++drawn;
    return y;
}

void KRandom::seed(uint32_t value) {
    if (Fork *own = t_fork) {
        // The shared sequence and seedCount_ do not change until join.
        own->sequence.seed(value);
        own->reseeded = true;
        return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    shared_.seed(value);
    seedCount_.fetch_add(1, std::memory_order_release);
}

uint32_t KRandom::next() {
    if (Fork *own = t_fork) return own->sequence.next();
    const std::lock_guard<std::mutex> lock(mutex_);
    return shared_.next();
}

void KRandom::fill(uint32_t *out, size_t count) {
    if (Fork *own = t_fork) {
        for (size_t i = 0; i < count; ++i) out[i] = own->sequence.next();
        return;
    }
    // One lock covers the whole block, so its values are consecutive in the shared sequence.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count; ++i) out[i] = shared_.next();
}

std::unique_ptr<KRandom::Fork> KRandom::fork() {
    auto made = std::make_unique<Fork>();
    const std::lock_guard<std::mutex> lock(mutex_);
    // A clock seed taken now is the one the work would have taken on the main thread.
    if (!shared_.seeded) {
        shared_.seed(static_cast<uint32_t>(KSystem::getMilliseconds()));
        seedCount_.fetch_add(1, std::memory_order_release);
    }
    made->sequence = shared_;
    made->sharedDrawnAtFork = shared_.drawn;
    return made;
}

void KRandom::drawFrom(Fork *fork) { t_fork = fork; }

void KRandom::join(const Fork &fork) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (fork.reseeded) {
        // The work's seed came last in the single-thread order: what was drawn since the fork
        // follows the fork's own draws on the sequence that seed began.
        const uint64_t since = shared_.drawn - fork.sharedDrawnAtFork;
        shared_ = fork.sequence;
        for (uint64_t i = 0; i < since; ++i) shared_.next();
        seedCount_.fetch_add(1, std::memory_order_release);
        return;
    }
    // A fork made at 100 draws that reached 130 advances the shared sequence by 30. Draws made
    // there since the fork stay counted: 105 becomes 135.
    for (uint64_t i = fork.sharedDrawnAtFork; i < fork.sequence.drawn; ++i) shared_.next();
}
