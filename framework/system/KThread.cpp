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
    // About a quarter of a core the main thread keeps busy: a content built while a scene fades
    // out (a third of a second or so) is done by the fade's end even when it shares one core with
    // the main thread, each frame of the fade giving it a few milliseconds; with less, the main
    // thread would wait for the rest of the build in the fade's last frame.
    return OsThread::lowerPriorityOfThisThread(4);
}

bool KThread::runFarBehindOtherThreads() {
    // About a tenth of a core the main thread keeps busy: a few milliseconds of each frame, so
    // that frames of 20-25 ms of the main thread's work stay well under two periods.
    return OsThread::lowerPriorityOfThisThread(10);
}
