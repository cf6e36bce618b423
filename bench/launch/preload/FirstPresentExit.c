/* Preloaded into the launch benchmark's children: the first frame presented ends the process with
   status 42, so that the time to it can be measured from outside. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void *window) {
    void (*real)(void *) = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real) real(window);
    _exit(42);
}
