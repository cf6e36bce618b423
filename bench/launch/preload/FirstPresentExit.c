/* Preloaded into the launch benchmark's children: the first frame presented (or the Nth, with
   VY_BENCH_PRESENTS=N) ends the process with status 42, so that the time to it and the memory used
   by then can be measured from outside. VY_BENCH_PRESENTS=0 never ends it (a replay ends the game).
   With VY_BENCH_FRAME_TIMES=<file>, the time of every present (seconds on the monotonic clock, one
   a line) is written to that file when the process ends or is ended here. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum { kMaxTimes = 1 << 20 };
static double *times;
static long timeCount;

static void writeTimes(void) {
    const char *path = getenv("VY_BENCH_FRAME_TIMES");
    if (!path || !times) return;
    FILE *file = fopen(path, "w");
    if (!file) return;
    for (long i = 0; i < timeCount; i++) fprintf(file, "%.6f\n", times[i]);
    fclose(file);
}

__attribute__((destructor)) static void atEnd(void) { writeTimes(); }

void SDL_GL_SwapWindow(void *window) {
    static long presents = 0;
    static long last = -1;
    if (last < 0) {
        const char *text = getenv("VY_BENCH_PRESENTS");
        last = text ? strtol(text, NULL, 10) : 1;
        if (last < 0) last = 1;
        if (getenv("VY_BENCH_FRAME_TIMES")) times = malloc(sizeof(double) * kMaxTimes);
    }
    void (*real)(void *) = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real) real(window);
    if (times && timeCount < kMaxTimes) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        times[timeCount++] = (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
    }
    if (last > 0 && ++presents >= last) {
        writeTimes();
        _exit(42);
    }
}
