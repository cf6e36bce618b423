#pragma once
// The thread record of the framework: the sound refill thread and the engine's content loader
// run on one. The owner creates the record on the heap, starts it, and later waits for it and
// deletes it (waitAndDelete); the finished flag is set by the thread itself when its function
// has returned.

#include "platform/os/OsThread.h"

#include <atomic>
#include <cstddef>

class KThread {
public:
    using Function = void (*)(void *user, void *argument);

    // Fills the record (argument null, finished false) and starts a thread running threadMain
    // on it at once. False when no thread could be created (or one was already started on this
    // record); finished then stays false.
    bool start(Function function, void *user);

    // The body of every framework thread: function(user, argument), then finished = true.
    static void threadMain(KThread *record);

    // Waits without limit for the thread to end, then deletes the record. Null does nothing.
    static void waitAndDelete(KThread *record);
    // The deleter of an owning pointer to a record: waitAndDelete.
    struct Joiner {
        void operator()(KThread *record) const { waitAndDelete(record); }
    };

    bool isFinished() const { return finished.load(std::memory_order_acquire); }
    // Called on a framework thread: its work yields to the other threads of the program (the
    // main thread above all) whenever they can run. False when the system refused.
    static bool runBehindOtherThreads();
    // The same, further behind: on a core the main thread keeps busy it takes less than a tenth
    // (work that has many frames to be done in, and whose share would otherwise lengthen each of
    // them).
    static bool runFarBehindOtherThreads();

    // The size of the calling thread's stack in bytes, 0 when the system does not say: a
    // framework thread's is OsThread::kStackBytes.
    static size_t stackBytesOfThisThread() { return OsThread::stackBytesOfThisThread(); }

    OsThread handle;
    Function function = nullptr;
    void *user = nullptr;
    void *argument = nullptr;
    std::atomic<bool> finished{false};
};
