// The video system starts without an input method, yet the environment that programs the game
// starts inherit keeps the user's own input-method settings, set or not. Each case runs the test
// program again, so that the video system starts in it for the first time.

#include "platform/os/OsWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestChild.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr const char *kSide = "VY_DISPLAY_SIDE";
constexpr const char *kIBusSide = "VY_IBUS_SIDE";

TEST(OsDisplay, StartingTheVideoSystemLeavesTheInputMethodSettingsAsTheyWere) {
    if (const char *expected = getenv(kSide)) {
        // "set": the user's values must be there after the start; "unset": still nothing.
        ASSERT_TRUE(OsDisplay::initVideo()) << OsWindow::lastError();
        const char *const names[] = {"XMODIFIERS", "SDL_IM_MODULE", "IBUS_ADDRESS"};
        const char *const values[] = {"@im=ibus", "fcitx", "unix:path=/run/user/ibus"};
        for (int i = 0; i < 3; ++i) {
            const char *value = getenv(names[i]);
            if (std::string(expected) == "set") {
                ASSERT_NE(value, nullptr) << names[i];
                EXPECT_STREQ(value, values[i]);
            } else {
                EXPECT_EQ(value, nullptr) << names[i];
            }
        }
        return;
    }
    const char *self = "OsDisplay.StartingTheVideoSystemLeavesTheInputMethodSettingsAsTheyWere";
    EXPECT_EQ(runTestAgain(self, {"XMODIFIERS=@im=ibus", "SDL_IM_MODULE=fcitx", "IBUS_ADDRESS=unix:path=/run/user/ibus",
                                  std::string(kSide) + "=set"}),
              0);
    EXPECT_EQ(runTestAgain(self, {"XMODIFIERS", "SDL_IM_MODULE", "IBUS_ADDRESS", std::string(kSide) + "=unset"}), 0);
}

// A stand-in for the IBus daemon on a bus of the test's own: it owns the daemon's name and counts
// the calls it gets, refusing each, so a client gives up at once. It answers while serve() runs
// (no thread of its own: a thread started before the allocator is tuned would give later tests of
// the program a heap of its own).
class StandInIBus {
public:
    explicit StandInIBus(const std::string &address) {
        m_ok = sd_bus_new(&m_bus) >= 0 && sd_bus_set_address(m_bus, address.c_str()) >= 0 &&
               sd_bus_set_bus_client(m_bus, 1) >= 0 && sd_bus_start(m_bus) >= 0 &&
               sd_bus_request_name(m_bus, "org.freedesktop.IBus", 0) >= 0 &&
               sd_bus_add_filter(m_bus, &m_filter, &StandInIBus::onMessage, this) >= 0;
    }
    ~StandInIBus() {
        sd_bus_slot_unref(m_filter);
        sd_bus_flush_close_unref(m_bus);
    }
    bool ok() const { return m_ok; }
    int calls() const { return m_calls; }
    // Answers until the program ends; its exit code.
    int serve(TestChild &program) {
        while (m_ok && !program.ended())
            if (sd_bus_process(m_bus, nullptr) == 0) sd_bus_wait(m_bus, 20000);
        return program.wait();
    }

private:
    static int onMessage(sd_bus_message *message, void *self, sd_bus_error *) {
        if (!sd_bus_message_is_method_call(message, nullptr, nullptr)) return 0;
        ++static_cast<StandInIBus *>(self)->m_calls;
        sd_bus_reply_method_errorf(message, "org.freedesktop.DBus.Error.Failed", "no input method here");
        return 1;
    }

    sd_bus *m_bus = nullptr;
    sd_bus_slot *m_filter = nullptr;
    bool m_ok = false;
    int m_calls = 0;
};

// The game side: the video system started by SDL alone ("plain") or as the game starts it, then a
// window that takes text, pumped for a while.
void takeTextInAWindow(const std::string &how) {
    if (how == "plain") ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    else ASSERT_TRUE(OsDisplay::initVideo()) << OsWindow::lastError();
    OsWindow *window = OsWindow::create(u"text", 0, 0, 64, 64, false, nullptr);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    window->show();
    SDL_StartTextInput();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        OsMessage message;
        while (window->peekMessage(message)) window->dispatch(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    delete window;
}

// IBus, where it runs, is not reached: its address file (named by IBUS_ADDRESS) leads to a
// stand-in that SDL on its own does call, and the game's start never does.
TEST(OsDisplay, TheVideoSystemStartsWithoutReachingIBus) {
    if (const char *how = getenv(kIBusSide)) {
        takeTextInAWindow(how);
        return;
    }
    TestXServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb could not be started";
    TestBus bus;
    if (!bus.start()) GTEST_SKIP() << "dbus-daemon could not be started";
    StandInIBus ibus(bus.address);
    ASSERT_TRUE(ibus.ok());
    TempFolder folder;
    folder.write("ibus-address", "# the stand-in\nIBUS_ADDRESS=" + bus.address + "\nIBUS_DAEMON_PID=1\n");
    auto run = [&](const char *how) {
        const int before = ibus.calls();
        char self[4096] = {};
        EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        TestChild program(SIGKILL);
        EXPECT_TRUE(
            program.spawn({self, "--gtest_filter=OsDisplay.TheVideoSystemStartsWithoutReachingIBus"},
                          {"DISPLAY=" + server.name, "SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=" + bus.address,
                           "IBUS_ADDRESS=" + (folder / "ibus-address"), "XMODIFIERS=@im=ibus", "SDL_IM_MODULE",
                           std::string(kIBusSide) + "=" + how},
                          true));
        EXPECT_EQ(ibus.serve(program), 0) << how;
        return ibus.calls() - before;
    };
    if (run("plain") == 0) GTEST_SKIP() << "SDL reaches no IBus in this build";
    EXPECT_EQ(run("game"), 0);
}

}  // namespace
