/*
 * Reads the system's monotonic and wall clocks and suspends the calling thread, using POSIX calls.
 */
#include "platform/os/OsClock.h"

#include <sched.h>
#include <time.h>

uint64_t OsClock::monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

OsClock::TimeOfDay OsClock::localTimeOfDay() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

void OsClock::sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // On a signal nanosleep() stores the unslept time back into wait, so repeating the call does
    // not restart the full delay.
    while (nanosleep(&wait, &wait) != 0) {
        // interrupted by a signal: sleep the rest
    }
}
