/*
 * Runs save jobs one at a time on a background thread that the first job starts. handOver queues a
 * job and signals m_work; run takes the front job, performs it with the lock released, then
 * signals m_idle once the queue is empty. wait sleeps on m_idle, and the destructor sets the stop
 * flag and joins the thread.
 */
#include "engine/core/save/VySaveWriter.h"

#include "framework/system/KLog.h"

#include <utility>

VySaveWriter::~VySaveWriter() {
    {
        // Set under the lock, so the flag cannot change between the thread's test of it and its
        // sleep, which would lose the wake-up.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_work.notify_all();
    // The thread empties the queue before it ends.
    m_thread.reset();
}

void VySaveWriter::write(const std::string &stem, std::vector<uint8_t> bytes, VySaveFileOps &ops) {
    handOver(stem, false, std::move(bytes), ops);
}

void VySaveWriter::replace(const std::string &path, std::vector<uint8_t> bytes, VySaveFileOps &ops) {
    handOver(path, true, std::move(bytes), ops);
}

void VySaveWriter::handOver(const std::string &name, bool whole, std::vector<uint8_t> bytes, VySaveFileOps &ops) {
    std::unique_lock<std::mutex> guard(m_lock);
    // A job being written has already left the queue, so a newer save of the same name is queued
    // behind it. Both fields must match because a stem and a path with equal text name different
    // files.
    for (Job &queued : m_queue) {
        if (queued.name == name && queued.whole == whole) {
            queued.bytes = std::move(bytes);
            queued.ops = &ops;
            return;
        }
    }
    m_queue.push_back(Job{name, whole, std::move(bytes), &ops});
    if (!m_thread) {
        auto thread = std::unique_ptr<KThread, KThread::Joiner>(new KThread);
        if (thread->start(&VySaveWriter::threadMain, this)) {
            m_thread = std::move(thread);
        } else {
            // Without a thread the save is written here, late rather than never.
            thread.release();
            KLog::warning("Save", "no thread for writing saves; '%s' is written at once", name.c_str());
            // The lock has been held since the push, so the back is still this job.
            Job job = std::move(m_queue.back());
            m_queue.pop_back();
            guard.unlock();
            const bool done = perform(job);
            guard.lock();
            if (!done) m_failures++;
            return;
        }
    }
    guard.unlock();
    m_work.notify_one();
}

void VySaveWriter::wait() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [this] { return m_queue.empty() && !m_busy; });
}

int VySaveWriter::pending() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_queue.size()) + (m_busy ? 1 : 0);
}

int VySaveWriter::failures() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failures;
}

bool VySaveWriter::perform(const Job &job) {
    const uint8_t *data = job.bytes.data();
    return job.whole ? VySaveFile::replace(job.name, data, job.bytes.size(), *job.ops)
                     : VySaveFile::write(job.name.c_str(), data, job.bytes.size(), *job.ops);
}

void VySaveWriter::threadMain(void *user, void *) { static_cast<VySaveWriter *>(user)->run(); }

void VySaveWriter::run() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_work.wait(guard, [this] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty()) return;  // stopping, and nothing left to write
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the lock is released; otherwise wait would see an empty queue while the job
        // is still being written.
        m_busy = true;
        // Disk work runs unlocked, so callers can queue further saves meanwhile.
        guard.unlock();
        const bool done = perform(job);
        guard.lock();
        m_busy = false;
        if (!done) m_failures++;
        if (m_queue.empty()) m_idle.notify_all();
    }
}
