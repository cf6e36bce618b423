// Preloaded (LD_PRELOAD) into the program by an end-to-end test, to stop it the way a kill would
// between two file removals: with VY_KILL_AFTER_UNLINK="N:TEXT" in its environment, the process
// sends itself SIGKILL right after the Nth removal (counted from the start, successful removals
// only) of a file whose path holds TEXT. Without the variable every removal just happens.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" int unlink(const char *path) {
    using Unlink = int (*)(const char *);
    static const Unlink realUnlink = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    static std::atomic<int> removed{0};
    const int result = realUnlink ? realUnlink(path) : -1;
    const char *setting = std::getenv("VY_KILL_AFTER_UNLINK");
    if (result != 0 || !setting || !path) return result;
    char *text = nullptr;
    const long count = std::strtol(setting, &text, 10);
    if (!text || *text != ':' || !std::strstr(path, text + 1)) return result;
    if (++removed >= count) kill(getpid(), SIGKILL);
    return result;
}
