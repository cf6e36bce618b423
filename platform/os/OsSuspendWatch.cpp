#include "platform/os/OsSuspendWatch.h"

#include <systemd/sd-bus.h>

#include <cstring>

// What the bus calls: the signal, and the answer to the subscription.
struct OsSuspendWatchCalls {
    static int onSleepSignal(sd_bus_message *message, void *self, sd_bus_error *) {
        int start = 0;
        if (sd_bus_message_read(message, "b", &start) > 0)
            static_cast<OsSuspendWatch *>(self)->m_news.push_back(start != 0);
        return 0;
    }
    static int onSubscribed(sd_bus_message *reply, void *self, sd_bus_error *) {
        static_cast<OsSuspendWatch *>(self)->m_subscribed = !sd_bus_message_is_method_error(reply, nullptr);
        return 0;
    }
};

OsSuspendWatch::~OsSuspendWatch() { close(); }

void OsSuspendWatch::close() {
    m_match = sd_bus_slot_unref(m_match);
    m_bus = sd_bus_close_unref(m_bus);
    m_subscribed = false;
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
