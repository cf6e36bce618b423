// The attention sound, as the desktop has it: the test runs itself again for each kind of session.
// Under the X11 video driver (an X server of the test's own, Xvfb; skipped when it cannot start) a
// second connection hears the display's bell ring when the window's program beeps. Without X11 the
// sound theme's bell plays on the default sound device, here a file the sound system writes to
// (the test's own sound settings); with no sound to be had the terminal's bell rings on standard
// error when that is a terminal, and nothing otherwise.

#include "platform/os/OsBell.h"
#include "platform/os/OsDialogs.h"
#include "platform/os/OsWindow.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/TestChild.h"
#include "tests/support/TestFiles.h"

// Last: Xlib's macros would clash with names of the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

constexpr const char *kBellSide = "VY_BELL_SIDE";
constexpr const char *kSoundFile = "VY_BELL_SOUND_FILE";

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

// What the beep writes to standard error while that is a terminal: the master side's bytes.
std::string beepOnATerminal(OsDialogs::Bell &rung) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal";
    const int savedError = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    rung = OsDialogs::beep();
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(slave);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string written;
    char buffer[16];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) written.append(buffer, size_t(got));
    close(master);
    return written;
}

void beepOnThisSide(const std::string &side) {
    OsWindow *window = OsWindow::create(u"bell", 0, 0, 64, 64, false, nullptr);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    EXPECT_EQ(OsWindow::live(), window);
    if (side == "x11") {
        Display *listener = XOpenDisplay(nullptr);
        ASSERT_NE(listener, nullptr);
        OsDialogs::Bell rung = OsDialogs::Bell::Silent;
        EXPECT_TRUE(bellHeard(listener, [&] { rung = OsDialogs::beep(); }));
        EXPECT_EQ(rung, OsDialogs::Bell::Display);
        XCloseDisplay(listener);
    } else if (side == "sound") {
        EXPECT_FALSE(OsBell::ring(*window)) << "no display bell without X11";
        EXPECT_EQ(OsDialogs::beep(), OsDialogs::Bell::SoundEvent);
        const std::string played = getenv(kSoundFile);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(std::filesystem::exists(played) && std::filesystem::file_size(played) > 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(std::filesystem::exists(played) && std::filesystem::file_size(played) > 0)
            << "the bell's sound reached the sound device";
    } else {
        OsDialogs::Bell rung = OsDialogs::Bell::Silent;
        EXPECT_EQ(beepOnATerminal(rung), "\a");
        EXPECT_EQ(rung, OsDialogs::Bell::Terminal);
        if (!isatty(STDERR_FILENO)) {
            EXPECT_EQ(OsDialogs::beep(), OsDialogs::Bell::Silent);
        }
    }
    delete window;
    EXPECT_EQ(OsWindow::live(), nullptr);
}

TEST(OsBell, TheBeepIsTheDisplaysBellElseTheSoundThemesElseTheTerminals) {
    if (const char *side = getenv(kBellSide)) {
        beepOnThisSide(side);
        return;
    }
    const char *self = "OsBell.TheBeepIsTheDisplaysBellElseTheSoundThemesElseTheTerminals";
    // The sound system's default device writes what it plays to a file (its settings are read
    // from the home folder).
    TempFolder home;
    home.write(".asoundrc",
               "pcm.!default { type file slave.pcm \"null\" file \"" + (home / "played.raw") + "\" format \"raw\" }\n");
    {
        SCOPED_TRACE("sound theme");
        EXPECT_EQ(runTestAgain(self, {"SDL_VIDEODRIVER=offscreen", "HOME=" + home.path(), "CANBERRA_DRIVER",
                                      std::string(kSoundFile) + "=" + (home / "played.raw"),
                                      std::string(kBellSide) + "=sound"}),
                  0);
    }
    {
        SCOPED_TRACE("terminal");
        EXPECT_EQ(runTestAgain(self, {"SDL_VIDEODRIVER=offscreen", "CANBERRA_DRIVER=none-such",
                                      std::string(kBellSide) + "=terminal"}),
                  0);
    }
    TestXServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb could not be started";
    SCOPED_TRACE("X11");
    EXPECT_EQ(runTestAgain(self, {"DISPLAY=" + server.name, "SDL_VIDEODRIVER=x11", std::string(kBellSide) + "=x11"}),
              0);
}

}  // namespace
