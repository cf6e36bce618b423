#include "platform/os/OsProcess.h"
#include "platform/os/OsThread.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <errno.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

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
    // One heap for every thread: the loader's and decoders' blocks reuse what the drawing thread
    // (and the warm-up) freed instead of each thread growing a heap of its own that keeps its
    // freed memory (the demo's walkthrough peaked 13 MiB lower, its frames no longer).
    mallopt(M_ARENA_MAX, 1);
}

void OsProcess::warmHeap(size_t bytes, std::function<void()> whenWarm) {
    // Blocks under the mapping threshold, so they come from the heap, whose freed memory is kept;
    // few of them, for the allocator's mark at each block's start faults in a small page there,
    // which keeps the large page around it small (blocks of 4 MiB left half of the memory so).
    constexpr size_t kBlock = 14u << 20;
    std::vector<char *> blocks;
    for (size_t taken = 0; taken < bytes; taken += kBlock) {
        char *block = static_cast<char *>(malloc(kBlock));
        if (!block) break;
        blocks.push_back(block);
    }
    const std::vector<char *> untouched = blocks;
    try {
        std::thread([blocks = std::move(blocks), whenWarm = std::move(whenWarm)] {
            OsThread::lowerPriorityOfThisThread(19);
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            for (char *block : blocks) {
                // Large pages where the system grants them on request: fewer, cheaper faults, and
                // fewer misses of the address cache when a large scene is written and read.
                const uintptr_t hugePage = 2u << 20;
                const uintptr_t first = (uintptr_t(block) + hugePage - 1) & ~(hugePage - 1);
                const uintptr_t last = (uintptr_t(block) + kBlock) & ~(hugePage - 1);
                if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
                for (size_t at = 0; at < kBlock; at += page) static_cast<volatile char *>(block)[at] = 0;
            }
            for (char *block : blocks) free(block);
            if (whenWarm) whenWarm();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the blocks go back untouched.
        for (char *block : untouched) free(block);
    }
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
