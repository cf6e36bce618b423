/* Preloaded into the launch benchmark's children: the first frame presented (or the Nth, with
   VY_BENCH_PRESENTS=N) ends the process with status 42, so that the time to it and the memory used
   by then can be measured from outside. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void *window) {
    static long presents = 0;
    static long last = 0;
    if (last == 0) {
        const char *text = getenv("VY_BENCH_PRESENTS");
        last = text ? strtol(text, NULL, 10) : 1;
        if (last < 1) last = 1;
    }
    void (*real)(void *) = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real) real(window);
    if (++presents >= last) _exit(42);
}
