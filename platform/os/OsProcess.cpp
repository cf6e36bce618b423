#include "platform/os/OsProcess.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsThread.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <errno.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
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
    // was freed made it hand the top of the heap back and forth once per frame. Pictures up to
    // 2048 x 2048 (16 MiB and a little) come from the heap: the memory one picture's copy lets go
    // takes the next, where each mapped apart had 16 MiB of fresh pages to fault in (a frame that
    // sent one to a software driver took 60-120 ms on a busy machine).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // One heap for every thread: the loader's and decoders' blocks reuse what the drawing thread
    // (and the warm-up) freed instead of each thread growing a heap of its own that keeps its
    // freed memory (the demo's walkthrough peaked 13 MiB lower, its frames no longer).
    mallopt(M_ARENA_MAX, 1);
}

namespace {

// The heap grows by `bytes` at once and keeps them as free memory at its top: blocks under the
// mapping threshold, given straight back, together under the trim threshold, where every thread's
// next blocks are carved from. The page-aligned range they spanned, or false when they did not lie
// together (an allocator that could not grow its heap mapped them apart).
bool freeRangeAtTop(size_t bytes, uintptr_t &first, uintptr_t &end) {
    constexpr size_t kBlock = 14u << 20;
    std::vector<std::pair<char *, size_t>> blocks;
    for (size_t taken = 0; taken < bytes; taken += kBlock) {
        const size_t size = std::min(kBlock, bytes - taken);
        char *block = static_cast<char *>(malloc(size));
        if (!block) break;
        blocks.emplace_back(block, size);
    }
    for (const auto &block : blocks) free(block.first);
    if (blocks.empty()) return false;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t lowest = UINTPTR_MAX, highest = 0;
    for (const auto &[block, size] : blocks) {
        lowest = std::min(lowest, uintptr_t(block));
        highest = std::max(highest, uintptr_t(block) + size);
    }
    first = (lowest + page - 1) & ~(page - 1);
    end = highest & ~(page - 1);
    return end > first && end - first <= bytes + blocks.size() * page;
}

// Has the system fault the range in as a write would, leaving what it holds alone, so that it is
// safe while other threads are handed blocks from it (a kernel without it leaves the pages to
// fault in as they are used). Large pages where the system grants them on request: fewer, cheaper
// faults, and fewer misses of the address cache when a large picture is written and read.
void faultIn(uintptr_t first, uintptr_t end) {
    const uintptr_t hugePage = 2u << 20;
    const uintptr_t firstHuge = (first + hugePage - 1) & ~(hugePage - 1), endHuge = end & ~(hugePage - 1);
    if (endHuge > firstHuge) madvise(reinterpret_cast<void *>(firstHuge), endHuge - firstHuge, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace

void OsProcess::warmHeap(size_t bytes, std::function<void()> whenWarm) {
    // Holding the blocks while writing to their pages made everything the program took in that
    // time grow the heap past them (its peak by as much): the range is faulted in after they went
    // back, by a thread at the lowest priority.
    uintptr_t first = 0, end = 0;
    if (!freeRangeAtTop(bytes, first, end)) {
        if (whenWarm) whenWarm();
        return;
    }
    auto warm = [first, end, whenWarm] {
        OsThread::lowerPriorityOfThisThread(19);
        faultIn(first, end);
        if (whenWarm) whenWarm();
    };
    try {
        std::thread(warm).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the memory faults in as it is used.
        if (whenWarm) whenWarm();
    }
}

void OsProcess::faultInHeapTop(size_t bytes) {
    uintptr_t first = 0, end = 0;
    if (freeRangeAtTop(bytes, first, end)) faultIn(first, end);
}

void OsProcess::faultInBlocks(const std::vector<size_t> &sizes) {
    std::vector<std::pair<char *, size_t>> blocks;
    for (const size_t size : sizes) {
        char *block = static_cast<char *>(malloc(size));
        if (!block) break;
        blocks.emplace_back(block, size);
    }
    for (const auto &block : blocks) free(block.first);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (const auto &[block, size] : blocks) {
        const uintptr_t first = (uintptr_t(block) + page - 1) & ~(page - 1),
                        end = (uintptr_t(block) + size) & ~(page - 1);
        if (end > first) faultIn(first, end);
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

namespace {

// Starts the desktop's opener with one argument, never through a shell.
bool startOpener(const char *argument, bool waitForExit) {
    char program[] = "xdg-open";
    char *argv[] = {program, const_cast<char *>(argument), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;

    if (waitForExit) {
        int status = 0;
        if (!waitForChild(child, &status)) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The opener may stay until the program it started ends; reap it without holding anyone up.
    std::thread([child] {
        int status = 0;
        waitForChild(child, &status);
    }).detach();
    return true;
}

// The path with every symbolic link resolved; empty when it leads nowhere.
std::string realPathOf(const char *path) {
    char *resolved = realpath(path, nullptr);
    if (!resolved) return {};
    std::string out = resolved;
    free(resolved);
    return out;
}

}  // namespace

bool OsProcess::openUrl(const char *url, bool waitForExit) {
    return isOpenableUrl(url) && startOpener(url, waitForExit);
}

bool OsProcess::findDocument(const char *name, std::string &path, const char *&why) {
    path.clear();
    if (name == nullptr || name[0] == 0) {
        why = "no name";
        return false;
    }
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative[0] == '/') {
        why = "an absolute path leads out of the game folder";
        return false;
    }
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, end - start, "..") == 0) {
            why = "\"..\" leads out of the game folder";
            return false;
        }
        start = end + 1;
    }
    std::vector<char> found(relative.size() + 4096);
    const std::string folder = realPathOf(".");
    const std::string target = OsFiles::resolvePathCase(relative.c_str(), found.data(), found.size())
                                   ? realPathOf(found.data())
                                   : std::string();
    if (folder.empty() || target.empty()) {
        why = "no web or mail address, and no file of the game folder";
        return false;
    }
    // Symbolic links may lead anywhere: the place they lead to must be inside the folder too.
    const bool inside = target.compare(0, folder.size(), folder) == 0 &&
                        (target.size() == folder.size() || folder == "/" || target[folder.size()] == '/');
    if (!inside) {
        why = "it leads out of the game folder";
        return false;
    }
    struct stat status;
    if (stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
        why = "a program is never started from a link";
        return false;
    }
    path = target;
    return true;
}

bool OsProcess::openDocument(const char *name, bool waitForExit) {
    std::string path;
    const char *why = nullptr;
    return findDocument(name, path, why) && startOpener(path.c_str(), waitForExit);
}
