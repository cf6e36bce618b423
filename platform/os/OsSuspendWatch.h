#pragma once
// The system's suspend and resume as the login manager announces them: its PrepareForSleep signal
// on the system bus, true just before the system sleeps and false once it is back. The watch
// subscribes to that signal when opened and from then on only reads what the bus has already
// sent, never waiting; the game window's message pump asks it for news (OsWindow::setSuspendWatch)
// and turns each into a power message. Without a system bus (containers, CI) open() fails with
// the reason, and the watch stays idle.
//
// Owned by whoever opened it (the game window object), which keeps it until the window that
// observes it is gone. Main thread only: the thread that pumps the window's messages.

#include <deque>
#include <string>

struct sd_bus;
struct sd_bus_slot;

class OsSuspendWatch {
public:
    OsSuspendWatch() = default;
    ~OsSuspendWatch();
    OsSuspendWatch(const OsSuspendWatch &) = delete;
    OsSuspendWatch &operator=(const OsSuspendWatch &) = delete;

    // Subscribes on the system bus, or with an address ("unix:path=...") on that bus instead (the
    // tests' private bus). False, with the reason, when the bus cannot be reached; the watch then
    // stays idle. The subscription itself completes while take() reads the bus.
    bool open(const char *address, std::string &reason);
    bool isOpen() const { return m_bus != nullptr; }
    // Whether the bus has confirmed the subscription (signals sent before may be missed).
    bool isSubscribed() const { return m_subscribed; }

    // Reads what the bus sent so far, without waiting, and hands out the oldest news: true when
    // the system is going to sleep, false when it has come back. False when there is none. A bus
    // that fails or goes away closes the watch.
    bool take(bool &suspending);

private:
    friend struct OsSuspendWatchCalls;  // the bus's callbacks (OsSuspendWatch.cpp)
    void close();

    sd_bus *m_bus = nullptr;
    sd_bus_slot *m_match = nullptr;
    bool m_subscribed = false;
    std::deque<bool> m_news;  // what the bus said, oldest first
};
