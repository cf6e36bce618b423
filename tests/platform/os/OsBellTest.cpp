// The attention sound rings the desktop's bell on the game window's display: the test starts an X
// server of its own (Xvfb; skipped when it cannot) and runs itself again there under the X11 video
// driver, where a second connection hears the bell ring when the window's program beeps.

#include "platform/os/OsBell.h"
#include "platform/os/OsDialogs.h"
#include "platform/os/OsWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/TestChild.h"

// Last: Xlib's macros would clash with names of the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

constexpr const char *kX11Side = "VY_BELL_X11_SIDE";

// Whether the display's bell rings (as a listening client hears it) within five seconds of ring().
template <typename Ring>
bool bellHeard(Display *listener, Ring ring) {
    int eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
    if (!XkbQueryExtension(listener, &opcode, &eventBase, &errorBase, &major, &minor)) return false;
    XkbSelectEvents(listener, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(listener, False);
    ring();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(listener)) {
            XEvent event;
            XNextEvent(listener, &event);
            if (event.type == eventBase && reinterpret_cast<XkbAnyEvent &>(event).xkb_type == XkbBellNotify)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void ringOnTheX11Side() {
    Display *listener = XOpenDisplay(nullptr);
    ASSERT_NE(listener, nullptr);
    OsWindow *window = OsWindow::create(u"bell", 0, 0, 64, 64, false, nullptr);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    EXPECT_EQ(OsWindow::live(), window);
    EXPECT_TRUE(bellHeard(listener, [] { OsDialogs::beep(); }));
    delete window;
    EXPECT_EQ(OsWindow::live(), nullptr);
    XCloseDisplay(listener);
}

TEST(OsBell, TheBeepRingsTheDesktopsBellOnTheGamesDisplay) {
    if (getenv(kX11Side)) {
        ringOnTheX11Side();
        return;
    }
    // Without X11 (the headless driver) there is no desktop bell: the beep falls back to the
    // terminal's.
    OsWindow *window = OsWindow::create(u"bell", 0, 0, 64, 64, false, nullptr);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    EXPECT_FALSE(OsBell::ring(*window));
    delete window;

    TestXServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb could not be started";
    EXPECT_EQ(runTestAgain("OsBell.TheBeepRingsTheDesktopsBellOnTheGamesDisplay",
                           {"DISPLAY=" + server.name, "SDL_VIDEODRIVER=x11", std::string(kX11Side) + "=1"}),
              0);
}

}  // namespace
