// The system's suspend and resume on a private message bus of the test's own (dbus-daemon;
// skipped when it cannot be started): the login manager's PrepareForSleep signal becomes the
// watch's news and the window's power messages, a signal from anyone else is not heard, and a bus
// that cannot be reached leaves the watch idle with the reason.

#include "platform/os/OsSuspendWatch.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsWindow.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestChild.h"

namespace {

// A bus of the test's own, with the session bus's rules: any client may own any name.
class TestBus {
public:
    bool start() {
        address = m_daemon.spawnAndReadLine({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                             "--address=unix:tmpdir=/tmp", "--print-address={fd}"});
        return !address.empty();
    }
    std::string address;

private:
    TestChild m_daemon{SIGTERM};
};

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

private:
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
