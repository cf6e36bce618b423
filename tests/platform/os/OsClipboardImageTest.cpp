// Pictures on the X11 clipboard, as another client sees them: the test starts its own X server
// (Xvfb; skipped when it cannot), runs itself a second time as the game side, which makes a window
// under the X11 video driver and offers two pictures, and then asks for them over a connection of
// its own, as a paste would.

#include "platform/os/OsClipboardImage.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestChild.h"

// Last: Xlib's macros would clash with names of the headers above.
#include "tests/support/X11Paster.h"

namespace {

constexpr const char *kOwnerVariable = "VY_CLIPBOARD_OWNER";

// What the game side offers: made the same way on both sides. The BMP is the size of a 1024 x 768
// frame, larger than one request without the big-requests extension.
std::vector<OsClipboardImage::Format> offeredPictures() {
    std::vector<uint8_t> png(1500), bmp(1024 * 768 * 3 + 54);
    for (size_t i = 0; i < png.size(); ++i) png[i] = uint8_t(i * 7 + 1);
    for (size_t i = 0; i < bmp.size(); ++i) bmp[i] = uint8_t(i * 13 + (i >> 12));
    return {{"image/png", png}, {"image/bmp", bmp}};
}

// The game side: a window, the offer, then the event pump until the test ends this process.
void serveTheClipboard() {
    OsWindow *window = OsWindow::create(u"clipboard", 0, 0, 64, 64, false, nullptr);
    ASSERT_NE(window, nullptr) << OsWindow::lastError();
    ASSERT_EQ(OsClipboardImage::offer(*window, offeredPictures()), OsClipboardImage::Offer::Offered);
    for (int i = 0; i < 6000; ++i) {
        OsMessage message;
        while (window->peekMessage(message)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(OsClipboardImage, ClipboardServesTheOfferedPicturesToAnotherClient) {
    if (getenv(kOwnerVariable)) {
        serveTheClipboard();
        return;
    }
    TestXServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb could not be started";
    Display *display = XOpenDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);

    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    TestChild game(SIGKILL);
    ASSERT_TRUE(game.spawn({self, "--gtest_filter=OsClipboardImage.ClipboardServesTheOfferedPicturesToAnotherClient"},
                           {"DISPLAY=" + server.name, "SDL_VIDEODRIVER=x11", std::string(kOwnerVariable) + "=1"}));
    X11Paster paster(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (XGetSelectionOwner(display, paster.clipboard) == None) {
        ASSERT_TRUE(game.running()) << "the game side ended before it took the clipboard";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the clipboard was never taken";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const std::optional<X11Paster::Pasted> targets = paster.ask("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->bits, 32);
    for (const char *type : {"TARGETS", "image/png", "image/bmp"}) {
        const unsigned long atom = XInternAtom(display, type, False);
        EXPECT_NE(std::find(targets->words.begin(), targets->words.end(), atom), targets->words.end()) << type;
    }
    for (const OsClipboardImage::Format &offered : offeredPictures()) {
        SCOPED_TRACE(offered.type);
        const std::optional<X11Paster::Pasted> pasted = paster.ask(offered.type.c_str());
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->bits, 8);
        EXPECT_EQ(pasted->bytes, offered.bytes);
    }
    EXPECT_FALSE(paster.ask("UTF8_STRING")) << "a type that was not offered is refused";
    XCloseDisplay(display);
}

}  // namespace
