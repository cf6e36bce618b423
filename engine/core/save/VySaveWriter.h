#pragma once
// Writes save files on a thread of its own, so that the crash-safe sequence of VySaveFile (the
// .temp written and flushed to the disk, then the two moves) never holds up a frame.
//
// The caller builds a save's bytes where its state lives (a consistent snapshot) and hands them
// over; the writer runs the sequence, one file at a time, in the order the saves were handed
// over. A newer save of a file takes the place of an older one of the same file that has not
// begun yet (the older bytes are never written; the file keeps its place in the order). A write
// that fails is logged by the sequence, as a write on the caller's thread would be, and leaves the
// previous save where VySaveFile says.
//
// Anything that reads, moves or deletes a save file calls wait() first, so that it never sees a
// file half-replaced nor has a queued write bring back what it deleted. The destructor waits for
// every save handed over, then ends the thread: a save handed over before exit is whole on the
// disk.
//
// Owned by the engine (VyEngine::saveWriter) and shared by its contents, so that a content built
// next reads what the one before it saved. Threads: any thread may hand over and wait (the
// content loader reads the profile list); the file operations run on the writer's thread, so the
// operations handed over must outlive their write (the disk's do) and be usable from there.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/save/VySaveFile.h"
#include "framework/system/KThread.h"

class VySaveWriter {
public:
    VySaveWriter() = default;
    VySaveWriter(const VySaveWriter &) = delete;
    VySaveWriter &operator=(const VySaveWriter &) = delete;
    // Waits for every save handed over, then ends the thread.
    ~VySaveWriter();

    // Hands over a save of stem (VySaveFile::write: stem.temp, stem.sav, stem.bak).
    void write(const std::string &stem, std::vector<uint8_t> bytes, VySaveFileOps &ops = VySaveFileOps::disk());
    // Hands over a file of any name (VySaveFile::replace: path.temp, path, path.bak).
    void replace(const std::string &path, std::vector<uint8_t> bytes, VySaveFileOps &ops = VySaveFileOps::disk());

    // Returns once every save handed over before the call is on the disk or has failed.
    void wait();

    // Saves handed over and not yet ended (tests).
    int pending() const;
    // Sequences that failed since the writer was made (tests).
    int failures() const;

private:
    struct Job {
        std::string name;  // the stem of write(), the path of replace()
        bool whole;        // true: replace() of a path
        std::vector<uint8_t> bytes;
        VySaveFileOps *ops;
    };

    void handOver(const std::string &name, bool whole, std::vector<uint8_t> bytes, VySaveFileOps &ops);
    // The sequence of one job; false when it failed (logged by the sequence).
    static bool perform(const Job &job);
    static void threadMain(void *user, void *argument);
    void run();

    // Guards the queue, the busy flag, the stop request and the failure count.
    mutable std::mutex m_lock;
    std::condition_variable m_work;  // the thread waits here for a job or the stop
    std::condition_variable m_idle;  // wait() waits here for the queue to run dry
    std::deque<Job> m_queue;
    bool m_busy = false;  // a job taken from the queue is being written
    bool m_stopping = false;
    int m_failures = 0;
    // Started by the first save handed over; resetting it waits for the thread to end.
    std::unique_ptr<KThread, KThread::Joiner> m_thread;
};
