#pragma once
// The system's suspend and resume as the login manager announces them: its PrepareForSleep signal
// on the system bus, true just before the system sleeps and false once it is back. The watch
// subscribes to that signal when opened and from then on only reads what the bus has already
// sent, never waiting; the game window's message pump asks it for news (OsWindow::setSuspendWatch)
// and turns each into a power message. Without a system bus (containers, CI) open() fails with
// the reason, and the watch stays idle.
//
// The same connection holds the login manager's "sleep" locks while the window refuses a suspend
// (refuseSleep): one in "block" mode, which makes a suspend that asks wait until it goes, and one
// in "delay" mode, which holds back a suspend that comes anyway (one that ignores the block) until
// the window has handled its news (suspendHandled), so that the game leaves full screen before the
// machine sleeps. A lock is a file descriptor the login manager hands out; closing it gives the
// lock up.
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

    // Holds both sleep locks while `refuse`, gives them up otherwise. Asking for a lock does not
    // wait: the login manager's answer is read by take(). `who` names the program to the login
    // manager (its lock list shows it). Once the login manager has refused a lock, none is asked
    // for again.
    void refuseSleep(bool refuse, const char *who);
    // The news of a suspend has been handled: the delay lock goes, so the machine may sleep, and
    // is taken again only after the news of the resume.
    void suspendHandled();
    // The login manager's refusal of a lock, handed out once (then false).
    bool takeLockRefusal(std::string &reason);

private:
    friend struct OsSuspendWatchCalls;  // the bus's callbacks (OsSuspendWatch.cpp)
    // One sleep lock: the descriptor while held, the call while the login manager has not yet
    // answered.
    struct Lock {
        OsSuspendWatch *watch = nullptr;
        const char *mode = "";
        int fd = -1;
        sd_bus_slot *call = nullptr;
    };
    void close();
    void want(Lock &lock, bool wanted, const char *who);
    static void giveUp(Lock &lock);

    sd_bus *m_bus = nullptr;
    sd_bus_slot *m_match = nullptr;
    bool m_subscribed = false;
    std::deque<bool> m_news;  // what the bus said, oldest first
    Lock m_block{this, "block"};
    Lock m_delay{this, "delay"};
    bool m_refusing = false;
    bool m_sleeping = false;  // between the news of a suspend and that of the resume
    bool m_lockRefused = false;
    std::string m_refusal;  // not yet handed out
};
