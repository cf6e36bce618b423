#include "platform/os/OsThread.h"

#include <SDL.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

OsThread::~OsThread() { join(); }

bool OsThread::start(Entry entry, void *user) {
    if (thread_.joinable() || entry == nullptr) return false;
    try {
        // SDL keeps data of its own for each thread that calls it (its error text, for one) and
        // frees it only for the threads it started itself: ours free theirs as they end.
        thread_ = std::thread([entry, user] {
            entry(user);
            SDL_TLSCleanup();
        });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void OsThread::join() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // a thread cannot wait for itself; it ends on its own
        return;
    }
    thread_.join();
}

bool OsThread::lowerPriorityOfThisThread(int niceness) {
    // On Linux a thread id given to setpriority names that thread only.
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, self, niceness) == 0;
}
