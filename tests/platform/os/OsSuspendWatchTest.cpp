// The system's suspend and resume on a private message bus of the test's own (dbus-daemon;
// skipped when it cannot be started): the login manager's PrepareForSleep signal becomes the
// watch's news and the window's power messages, a signal from anyone else is not heard, and a bus
// that cannot be reached leaves the watch idle with the reason. A stand-in login manager on that
// bus hands out the sleep locks and sees when their holder lets them go.

#include "platform/os/OsSuspendWatch.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsWindow.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestChild.h"

namespace {

// A client of the bus that sends PrepareForSleep; it owns the login manager's name when asked to.
class Sender {
public:
    Sender(const std::string &address, bool loginManager) {
        ok = sd_bus_new(&m_bus) >= 0 && sd_bus_set_address(m_bus, address.c_str()) >= 0 &&
             sd_bus_set_bus_client(m_bus, 1) >= 0 && sd_bus_start(m_bus) >= 0;
        if (ok && loginManager) ok = sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) >= 0;
    }
    ~Sender() { sd_bus_flush_close_unref(m_bus); }
    void prepareForSleep(bool start) {
        EXPECT_GE(sd_bus_emit_signal(m_bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     "PrepareForSleep", "b", int(start)),
                  0);
        sd_bus_flush(m_bus);
    }
    bool ok = false;

protected:
    sd_bus *m_bus = nullptr;
};

// What the watch hands out within a second and a half, stopping once `count` news came.
std::vector<bool> newsOf(OsSuspendWatch &watch, size_t count) {
    std::vector<bool> news;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (news.size() < count && std::chrono::steady_clock::now() < deadline) {
        bool suspending = false;
        if (watch.take(suspending)) news.push_back(suspending);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return news;
}

bool waitForSubscription(OsSuspendWatch &watch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ignored = false;
    while (!watch.isSubscribed() && watch.isOpen() && std::chrono::steady_clock::now() < deadline) {
        watch.take(ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return watch.isSubscribed();
}

TEST(OsSuspendWatch, TheLoginManagersSignalBecomesNewsAndPowerMessages) {
    TestBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon could not be started";
    OsSuspendWatch watch;
    std::string reason;
    ASSERT_TRUE(watch.open(bus.address.c_str(), reason)) << reason;
    ASSERT_TRUE(waitForSubscription(watch));

    Sender stranger(bus.address, false), login(bus.address, true);
    ASSERT_TRUE(stranger.ok);
    ASSERT_TRUE(login.ok);
    stranger.prepareForSleep(true);  // not the login manager: not heard
    login.prepareForSleep(true);
    login.prepareForSleep(false);
    EXPECT_EQ(newsOf(watch, 3), (std::vector<bool>{true, false}));

    // Through the window: each signal is one power message, read while the pump finds nothing else.
    OsWindow *window = OsWindow::create(u"suspend", 0, 0, 64, 64, false, nullptr);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    window->setSuspendWatch(&watch);
    const uint32_t expected[] = {OsMsg::PowerSuspend, OsMsg::PowerResumeAutomatic};
    for (uint32_t code : expected) {
        login.prepareForSleep(code == OsMsg::PowerSuspend);
        bool found = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!found && std::chrono::steady_clock::now() < deadline) {
            OsMessage message;
            while (!found && window->peekMessage(message))
                found = message.message == OsMsg::PowerBroadcast && message.wParam == code;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(found) << std::hex << code;
    }
    window->setSuspendWatch(nullptr);
    delete window;
}

// A stand-in for the login manager: it owns the name and answers Inhibit with one end of a pipe
// (or, when it refuses, with an error), keeping the other end, where it sees the lock given up.
class StandInLoginManager : public Sender {
public:
    struct Lock {
        std::string what, who, why, mode;
        int kept = -1;  // the end the stand-in keeps
    };

    StandInLoginManager(const std::string &address, bool refuse) : Sender(address, true), m_refuse(refuse) {
        ok = ok &&
             sd_bus_add_object(m_bus, &m_object, "/org/freedesktop/login1", &StandInLoginManager::onCall, this) >= 0;
    }
    ~StandInLoginManager() {
        for (const Lock &lock : locks) close(lock.kept);
        sd_bus_slot_unref(m_object);
    }
    void process() {
        while (sd_bus_process(m_bus, nullptr) > 0) {}
    }
    // Whether the lock handed out n-th is still held by someone.
    bool held(size_t n) const {
        pollfd hangUp{locks.at(n).kept, 0, 0};
        return poll(&hangUp, 1, 0) == 0;
    }

    std::vector<Lock> locks;  // every Inhibit call, in order
    int refusals = 0;

private:
    static int onCall(sd_bus_message *call, void *self, sd_bus_error *) {
        auto &manager = *static_cast<StandInLoginManager *>(self);
        if (!sd_bus_message_is_method_call(call, "org.freedesktop.login1.Manager", "Inhibit")) return 0;
        const char *what = "", *who = "", *why = "", *mode = "";
        if (sd_bus_message_read(call, "ssss", &what, &who, &why, &mode) < 0) return 0;
        if (manager.m_refuse) {
            ++manager.refusals;
            return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied", "Permission denied");
        }
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
        manager.locks.push_back({what, who, why, mode, ends[0]});
        const int result = sd_bus_reply_method_return(call, "h", ends[1]);
        close(ends[1]);
        return result < 0 ? result : 1;
    }

    bool m_refuse;
    sd_bus_slot *m_object = nullptr;
};

// The window's procedure in the lock test: it refuses a suspend while told to, and notes whether
// the delay lock was still held when the news of a suspend reached it.
bool g_refuseSleep = false;
std::function<bool()> g_delayHeld;
int g_suspendsHandled = 0;
bool g_delayHeldWhenHandled = false;

int32_t sleepyProcedure(OsWindow *window, uint32_t message, uint32_t wParam, int32_t lParam) {
    if (message == OsMsg::PowerBroadcast && wParam == OsMsg::PowerQuerySuspend)
        return g_refuseSleep ? OsMsg::BroadcastQueryDeny : 1;
    if (message == OsMsg::PowerBroadcast && wParam == OsMsg::PowerSuspend) {
        ++g_suspendsHandled;
        g_delayHeldWhenHandled = g_delayHeld && g_delayHeld();
    }
    return window->defaultProcedure(message, wParam, lParam);
}

// Pumps the window and the stand-in by turns until `done` holds (at most five seconds).
bool pumpUntil(OsWindow &window, StandInLoginManager &manager, const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        OsMessage message;
        while (window.peekMessage(message)) window.dispatch(message);
        manager.process();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Pumps for a while, for what must not happen.
void pumpAWhile(OsWindow &window, StandInLoginManager &manager) {
    pumpUntil(window, manager, [start = std::chrono::steady_clock::now()] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
    });
}

TEST(OsSuspendWatch, TheSleepLocksAreHeldWhileTheWindowRefusesASuspend) {
    TestBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon could not be started";
    StandInLoginManager login(bus.address, false);
    ASSERT_TRUE(login.ok);
    OsSuspendWatch watch;
    std::string reason;
    ASSERT_TRUE(watch.open(bus.address.c_str(), reason)) << reason;
    ASSERT_TRUE(waitForSubscription(watch));
    g_refuseSleep = false;
    g_suspendsHandled = 0;
    OsWindow *window = OsWindow::create(u"Lantern", 0, 0, 64, 64, false, &sleepyProcedure);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    window->setSuspendWatch(&watch);

    pumpAWhile(*window, login);
    EXPECT_TRUE(login.locks.empty()) << "no lock while a suspend is allowed";

    // Refused: a block lock and a delay lock on sleep, both held.
    g_refuseSleep = true;
    ASSERT_TRUE(pumpUntil(*window, login, [&] { return login.locks.size() == 2; }));
    ASSERT_EQ(login.locks[0].mode, "block");
    ASSERT_EQ(login.locks[1].mode, "delay");
    for (const StandInLoginManager::Lock &lock : login.locks) {
        EXPECT_EQ(lock.what, "sleep");
        EXPECT_EQ(lock.who, "Lantern");
        EXPECT_FALSE(lock.why.empty());
    }
    EXPECT_TRUE(login.held(0) && login.held(1));

    // Allowed again: both given up; refused again: both taken anew.
    g_refuseSleep = false;
    EXPECT_TRUE(pumpUntil(*window, login, [&] { return !login.held(0) && !login.held(1); }));
    EXPECT_EQ(login.locks.size(), 2u);
    g_refuseSleep = true;
    ASSERT_TRUE(pumpUntil(*window, login, [&] { return login.locks.size() == 4; }));
    EXPECT_TRUE(login.held(2) && login.held(3));

    // A suspend that comes anyway: the window hears of it while the delay lock still holds the
    // system back; once it has handled the news the delay lock goes, the block stays, and no delay
    // lock is taken again until the system is back.
    g_delayHeld = [&] { return login.held(3); };
    login.prepareForSleep(true);
    ASSERT_TRUE(pumpUntil(*window, login, [&] { return g_suspendsHandled == 1; }));
    EXPECT_TRUE(g_delayHeldWhenHandled);
    EXPECT_TRUE(pumpUntil(*window, login, [&] { return !login.held(3); }));
    EXPECT_TRUE(login.held(2));
    pumpAWhile(*window, login);
    EXPECT_EQ(login.locks.size(), 4u);
    login.prepareForSleep(false);
    ASSERT_TRUE(pumpUntil(*window, login, [&] { return login.locks.size() == 5; }));
    EXPECT_EQ(login.locks[4].mode, "delay");
    EXPECT_TRUE(login.held(4));

    // The window gone: every lock given up (one whose answer was still on its way goes when the
    // watch reads it).
    delete window;
    g_delayHeld = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto anyHeld = [&] {
        for (size_t n = 0; n < login.locks.size(); ++n)
            if (login.held(n)) return true;
        return false;
    };
    while (anyHeld() && std::chrono::steady_clock::now() < deadline) {
        bool news = false;
        watch.take(news);
        login.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (size_t n = 0; n < login.locks.size(); ++n) EXPECT_FALSE(login.held(n)) << n;
}

TEST(OsSuspendWatch, ALoginManagerThatRefusesTheLocksIsAskedOnceAndSaysWhy) {
    TestBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon could not be started";
    StandInLoginManager login(bus.address, true);
    ASSERT_TRUE(login.ok);
    OsSuspendWatch watch;
    std::string reason;
    ASSERT_TRUE(watch.open(bus.address.c_str(), reason)) << reason;
    g_refuseSleep = true;
    OsWindow *window = OsWindow::create(u"Lantern", 0, 0, 64, 64, false, &sleepyProcedure);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    window->setSuspendWatch(&watch);
    ASSERT_TRUE(pumpUntil(*window, login, [&] { return watch.takeLockRefusal(reason); }));
    EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
    const int asked = login.refusals;
    pumpAWhile(*window, login);
    EXPECT_EQ(login.refusals, asked) << "not asked again";
    EXPECT_FALSE(watch.takeLockRefusal(reason)) << "said once";
    delete window;
}

TEST(OsSuspendWatch, ABusThatCannotBeReachedLeavesTheWatchIdle) {
    OsSuspendWatch watch;
    std::string reason;
    EXPECT_FALSE(watch.open("unix:path=/nonexistent/vy-no-bus", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(watch.isOpen());
    bool suspending = false;
    EXPECT_FALSE(watch.take(suspending));
}

}  // namespace
