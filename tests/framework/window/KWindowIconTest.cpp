// The program's icon on the window, as the desktop reads it: the test starts an X server of its
// own (Xvfb; skipped when it cannot) and runs itself again there under the X11 video driver, where
// the window's _NET_WM_ICON property is read back at creation and after a trip to full screen and
// back, with the property wiped in between.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/window/KProgramIcon.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/os/OsWindow.h"
#include "tests/support/TestChild.h"

// Last: Xlib's macros (None, Success, ...) would clash with names of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr const char *kX11Side = "VY_ICON_X11_SIDE";

// The window's _NET_WM_ICON: width, height, then the pixels, one 0xAARRGGBB word each.
std::vector<unsigned long> iconOf(KWindowD3D9 &window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.getHwnd()->sdlWindow(), &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display *display = info.info.x11.display;
    XSync(display, False);
    Atom type = None;
    int bits = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> words;
    if (XGetWindowProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), 0, LONG_MAX / 4,
                           False, XA_CARDINAL, &type, &bits, &count, &after, &data) == Success &&
        bits == 32 && data)
        words.assign(reinterpret_cast<unsigned long *>(data), reinterpret_cast<unsigned long *>(data) + count);
    if (data) XFree(data);
    return words;
}

void wipeIcon(KWindowD3D9 &window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window.getHwnd()->sdlWindow(), &info));
    Display *display = info.info.x11.display;
    XDeleteProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False));
    XSync(display, False);
}

void expectTheProgramsIcon(const std::vector<unsigned long> &words) {
    const int size = KProgramIcon::size();
    ASSERT_EQ(words.size(), size_t(2 + size * size));
    EXPECT_EQ(words[0], static_cast<unsigned long>(size));
    EXPECT_EQ(words[1], static_cast<unsigned long>(size));
    int differing = 0;
    for (int i = 0; i < size * size; ++i) differing += (words[2 + i] & 0xFFFFFFFFu) != KProgramIcon::pixels()[i];
    EXPECT_EQ(differing, 0);
}

void checkTheIconOnTheX11Side() {
    KWindowD3D9 window;
    window.setWindowedSize(320, 240);
    ASSERT_TRUE(window.createGameWindow(320, 240, 32, true, "icon"));
    {
        SCOPED_TRACE("made");
        expectTheProgramsIcon(iconOf(window));
    }
    ASSERT_TRUE(window.toggleFullScreen(true));
    wipeIcon(window);
    ASSERT_TRUE(iconOf(window).empty());
    ASSERT_TRUE(window.toggleFullScreen(false));
    SCOPED_TRACE("back to windowed");
    expectTheProgramsIcon(iconOf(window));
}

TEST(KWindowIcon, TheWindowShowsTheProgramsIconAtCreationAndBackInAWindow) {
    if (getenv(kX11Side)) {
        checkTheIconOnTheX11Side();
        return;
    }
    // The icon is the emblem: some of it opaque, its corners clear.
    const int size = KProgramIcon::size();
    ASSERT_GE(size, 32);
    EXPECT_EQ(KProgramIcon::pixels()[0] >> 24, 0u);
    EXPECT_EQ(KProgramIcon::pixels()[size * size / 2 + size / 2] >> 24, 0xFFu);

    TestXServer server;
    if (!server.start("640x480x24")) GTEST_SKIP() << "Xvfb could not be started";
    EXPECT_EQ(runTestAgain("KWindowIcon.TheWindowShowsTheProgramsIconAtCreationAndBackInAWindow",
                           {"DISPLAY=" + server.name, "SDL_VIDEODRIVER=x11", std::string(kX11Side) + "=1"}),
              0);
}

}  // namespace
