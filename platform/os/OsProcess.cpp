#include "platform/os/OsProcess.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <errno.h>
#include <malloc.h>

#include <cstdio>
#include <strings.h>
#include <thread>

extern char **environ;

namespace {

bool waitForChild(pid_t child, int *status) {
    for (;;) {
        if (waitpid(child, status, 0) == child) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

void OsProcess::tuneAllocator() {
    // Fixed thresholds also stop the allocator from moving them itself, which after a large block
    // was freed made it hand the top of the heap back and forth once per frame.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

bool OsProcess::systemDescription(char *out, size_t outSize) {
    if (out == nullptr || outSize == 0) return false;
    utsname name;
    if (uname(&name) != 0) {
        snprintf(out, outSize, "unknown system");
        return false;
    }
    int length = snprintf(out, outSize, "%s %s (%s)", name.sysname, name.release, name.machine);
    return length >= 0 && static_cast<size_t>(length) < outSize;
}

bool OsProcess::isOpenableUrl(const char *url) {
    if (url == nullptr) return false;
    return strncasecmp(url, "http:", 5) == 0 || strncasecmp(url, "https:", 6) == 0 ||
           strncasecmp(url, "mailto:", 7) == 0;
}

bool OsProcess::openUrl(const char *url, bool waitForExit) {
    if (!isOpenableUrl(url)) return false;

    char program[] = "xdg-open";
    char *argv[] = {program, const_cast<char *>(url), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;

    if (waitForExit) {
        int status = 0;
        if (!waitForChild(child, &status)) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The opener may stay until the browser it started ends; reap it without holding anyone up.
    std::thread([child] {
        int status = 0;
        waitForChild(child, &status);
    }).detach();
    return true;
}
