#pragma once
// Threads and locks.

#include <cstddef>
#include <memory>
#include <mutex>

// One thread of execution. start() runs entry(user) on a new thread at once, on a stack of
// kStackBytes (the scripts a content's build runs may recurse as deep as on the main thread);
// the destructor waits for a thread that was started and not yet joined, so no thread outlives
// its handle.
class OsThread {
public:
    using Entry = void (*)(void *user);
    static constexpr size_t kStackBytes = size_t(16) << 20;

    OsThread();
    OsThread(const OsThread &) = delete;
    OsThread &operator=(const OsThread &) = delete;
    ~OsThread();

    // False when a thread is already attached to this handle or none could be created.
    bool start(Entry entry, void *user);
    // Waits for the thread to end; nothing when none is attached. Not from the thread itself.
    void join();
    bool isStarted() const;
    // Lowers the scheduling priority of the calling thread alone to the given niceness (0 the
    // normal one, 19 the lowest); the process's other threads keep theirs. False when refused.
    static bool lowerPriorityOfThisThread(int niceness);
    // The size of the calling thread's stack in bytes (the main thread's as its limit allows it
    // to grow); 0 when the system does not say. Asked once per thread.
    static size_t stackBytesOfThisThread();

    // The system's handle and what the thread runs (its source's own).
    struct Native;

private:
    std::unique_ptr<Native> native_;
};

// A lock that the thread holding it may take again (each lock() needs its unlock()).
class OsLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a lock for the lifetime of the guard.
class OsLockGuard {
public:
    explicit OsLockGuard(OsLock &lock) : lock_(lock) { lock_.lock(); }
    ~OsLockGuard() { lock_.unlock(); }
    OsLockGuard(const OsLockGuard &) = delete;
    OsLockGuard &operator=(const OsLockGuard &) = delete;

private:
    OsLock &lock_;
};
