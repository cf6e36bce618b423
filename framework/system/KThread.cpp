#include "framework/system/KThread.h"

bool KThread::start(Function entry, void *userData) {
    function = entry;
    user = userData;
    argument = nullptr;
    finished.store(false, std::memory_order_relaxed);
    return handle.start([](void *record) { threadMain(static_cast<KThread *>(record)); }, this);
}

void KThread::threadMain(KThread *record) {
    if (record->function) record->function(record->user, record->argument);
    record->finished.store(true, std::memory_order_release);
}

void KThread::waitAndDelete(KThread *record) {
    if (record == nullptr) return;
    record->handle.join();
    delete record;
}

bool KThread::runBehindOtherThreads() {
    // A tenth or so of a busy core: work that would otherwise have run in one frame of the main
    // thread spreads over the frames that follow it.
    return OsThread::lowerPriorityOfThisThread(10);
}
