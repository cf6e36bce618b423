#include "platform/os/OsSuspendWatch.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

// What the bus calls: the signal, the answer to the subscription and the answers to the lock
// requests.
struct OsSuspendWatchCalls {
    static int onSleepSignal(sd_bus_message *message, void *self, sd_bus_error *) {
        int start = 0;
        if (sd_bus_message_read(message, "b", &start) > 0) {
            auto *watch = static_cast<OsSuspendWatch *>(self);
            watch->m_news.push_back(start != 0);
            watch->m_sleeping = start != 0;
        }
        return 0;
    }
    static int onSubscribed(sd_bus_message *reply, void *self, sd_bus_error *) {
        static_cast<OsSuspendWatch *>(self)->m_subscribed = !sd_bus_message_is_method_error(reply, nullptr);
        return 0;
    }
    static int onLock(sd_bus_message *reply, void *data, sd_bus_error *) {
        auto &lock = *static_cast<OsSuspendWatch::Lock *>(data);
        OsSuspendWatch &watch = *lock.watch;
        lock.call = sd_bus_slot_unref(lock.call);
        if (const sd_bus_error *error = sd_bus_message_get_error(reply)) {
            watch.m_lockRefused = true;
            watch.m_refusal = error->message ? error->message : (error->name ? error->name : "refused");
            OsSuspendWatch::giveUp(watch.m_block);
            OsSuspendWatch::giveUp(watch.m_delay);
            return 0;
        }
        int fd = -1;
        // The descriptor belongs to the message: the lock keeps a copy of its own.
        if (sd_bus_message_read(reply, "h", &fd) > 0) lock.fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        // Given up while the answer was on its way, or no longer wanted.
        const bool wanted = watch.m_refusing && !watch.m_lockRefused && !(&lock == &watch.m_delay && watch.m_sleeping);
        if (!wanted) OsSuspendWatch::giveUp(lock);
        return 0;
    }
};

OsSuspendWatch::~OsSuspendWatch() { close(); }

void OsSuspendWatch::giveUp(Lock &lock) {
    lock.call = sd_bus_slot_unref(lock.call);
    if (lock.fd >= 0) ::close(lock.fd);
    lock.fd = -1;
}

void OsSuspendWatch::close() {
    giveUp(m_block);
    giveUp(m_delay);
    m_match = sd_bus_slot_unref(m_match);
    m_bus = sd_bus_close_unref(m_bus);
    m_subscribed = false;
    m_sleeping = false;
}

bool OsSuspendWatch::open(const char *address, std::string &reason) {
    close();
    int result = 0;
    if (address) {
        result = sd_bus_new(&m_bus);
        if (result >= 0) result = sd_bus_set_address(m_bus, address);
        if (result >= 0) result = sd_bus_set_bus_client(m_bus, 1);
        if (result >= 0) result = sd_bus_start(m_bus);
    } else {
        result = sd_bus_open_system(&m_bus);
    }
    // Only the login manager's own signal counts; the bus delivers the match without a call that
    // waits for its answer, so a bus that is slow to answer never holds the game up.
    if (result >= 0)
        result = sd_bus_match_signal_async(
            m_bus, &m_match, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
            "PrepareForSleep", &OsSuspendWatchCalls::onSleepSignal, &OsSuspendWatchCalls::onSubscribed, this);
    if (result < 0) {
        reason = strerror(-result);
        close();
        return false;
    }
    return true;
}

bool OsSuspendWatch::take(bool &suspending) {
    while (m_bus && m_news.empty()) {
        const int result = sd_bus_process(m_bus, nullptr);
        if (result < 0) close();
        if (result <= 0) break;
    }
    if (m_news.empty()) return false;
    suspending = m_news.front();
    m_news.pop_front();
    return true;
}

void OsSuspendWatch::want(Lock &lock, bool wanted, const char *who) {
    if (!wanted) {
        giveUp(lock);
        return;
    }
    if (lock.fd >= 0 || lock.call) return;
    const int result =
        sd_bus_call_method_async(m_bus, &lock.call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", "Inhibit", &OsSuspendWatchCalls::onLock, &lock,
                                 "ssss", "sleep", who ? who : "", "the game is played full screen", lock.mode);
    if (result < 0) {
        m_lockRefused = true;
        m_refusal = strerror(-result);
        giveUp(m_block);
        giveUp(m_delay);
    }
}

void OsSuspendWatch::refuseSleep(bool refuse, const char *who) {
    m_refusing = refuse;
    if (!m_bus) return;
    const bool wanted = refuse && !m_lockRefused;
    want(m_block, wanted, who);
    // While the system goes to sleep the delay lock is not taken again: the login manager would
    // wait for the new one too.
    if (!m_sleeping || !wanted) want(m_delay, wanted, who);
}

void OsSuspendWatch::suspendHandled() { giveUp(m_delay); }

bool OsSuspendWatch::takeLockRefusal(std::string &reason) {
    if (m_refusal.empty()) return false;
    reason.swap(m_refusal);
    m_refusal.clear();
    return true;
}
