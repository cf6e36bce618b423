#include "platform/os/OsThread.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct OsThread::Native {
    pthread_t thread{};
    bool attached = false;
    Entry entry = nullptr;
    void *user = nullptr;
};

namespace {

void *runOsThread(void *native) {
    auto *record = static_cast<OsThread::Native *>(native);
    record->entry(record->user);
    // SDL keeps data of its own for each thread that calls it (its error text, for one) and frees
    // it only for the threads it started itself: ours free theirs as they end.
    SDL_TLSCleanup();
    return nullptr;
}

}  // namespace

OsThread::OsThread() : native_(std::make_unique<Native>()) {}

OsThread::~OsThread() { join(); }

bool OsThread::start(Entry entry, void *user) {
    if (native_->attached || entry == nullptr) return false;
    native_->entry = entry;
    native_->user = user;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    const bool started = pthread_create(&native_->thread, &attributes, runOsThread, native_.get()) == 0;
    pthread_attr_destroy(&attributes);
    native_->attached = started;
    return started;
}

bool OsThread::isStarted() const { return native_->attached; }

void OsThread::join() {
    if (!native_->attached) return;
    native_->attached = false;
    if (pthread_equal(native_->thread, pthread_self())) {
        pthread_detach(native_->thread);  // a thread cannot wait for itself; it ends on its own
        return;
    }
    pthread_join(native_->thread, nullptr);
}

size_t OsThread::stackBytesOfThisThread() {
    thread_local size_t bytes = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return size_t(0);
        size_t size = 0;
        if (pthread_attr_getstacksize(&attributes, &size) != 0) size = 0;
        pthread_attr_destroy(&attributes);
        return size;
    }();
    return bytes;
}

bool OsThread::lowerPriorityOfThisThread(int niceness) {
    // On Linux a thread id given to setpriority names that thread only.
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, self, niceness) == 0;
}
