#pragma once
// Clock services: a monotonic clock for frame timing and the local wall-clock time of day.

#include <cstdint>

class OsClock {
public:
    // Nanoseconds on a monotonic clock with an arbitrary origin; never goes backwards.
    static uint64_t monotonicNanoseconds();

    // The local time of day.
    struct TimeOfDay {
        int hour;
        int minute;
        int second;
    };
    static TimeOfDay localTimeOfDay();

    // Suspends the calling thread for at least the given time; 0 gives up the rest of the time slice.
    static void sleepMilliseconds(int milliseconds);
};
