#include "platform/os/OsThread.h"

#include <system_error>

OsThread::~OsThread() { join(); }

bool OsThread::start(Entry entry, void *user) {
    if (thread_.joinable() || entry == nullptr) return false;
    try {
        thread_ = std::thread(entry, user);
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
