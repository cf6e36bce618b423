// Print Screen's picture of a big frame, as another client pastes it: the test starts an X server
// of its own with a 3840 x 2160 screen (Xvfb; skipped when it cannot) and runs itself again there
// as the game side, which fills its full-screen back buffer with noise and copies the frame to the
// clipboard. Both pictures, PNG and BMP, are larger than one request can carry: they come over in
// pieces and decode to the frame, pixel for pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "framework/image/KImage.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/TestChild.h"

// Last: Xlib's macros would clash with names of the headers above.
#include "tests/support/X11Paster.h"

namespace {

constexpr const char *kGameSide = "VY_BIG_CLIPBOARD_GAME";
constexpr int kWidth = 3840, kHeight = 2160;

// The frame's pixel at (x, y), 0xRRGGBB: noise, which no encoder makes much smaller.
uint32_t noiseAt(int x, int y) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & 0xFFFFFFu;
}

// The game side: the noise in a full-screen back buffer of the screen's size, copied as Print
// Screen copies it, then the window's pump until the test ends this process.
void copyABigFrame() {
    KWindowD3D9 window;
    ASSERT_TRUE(window.createGameWindow(kWidth, kHeight, 32, false, "big frame"));
    vy::d3d9::D3D9Surface *backBuffer = nullptr;
    ASSERT_TRUE(vy::d3d9::d3d9Succeeded(window.getDevice()->getBackBuffer(0, 0, &backBuffer)));
    ASSERT_EQ(backBuffer->getDesc().width, uint32_t(kWidth));
    ASSERT_EQ(backBuffer->getDesc().height, uint32_t(kHeight));
    vy::d3d9::D3D9LockedRect locked;
    ASSERT_TRUE(vy::d3d9::d3d9Succeeded(backBuffer->lockRect(&locked, nullptr, 0)));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = 0xFF000000u | noiseAt(x, y);
            memcpy(static_cast<uint8_t *>(locked.bits) + size_t(y) * size_t(locked.pitch) + size_t(x) * 4, &pixel, 4);
        }
    backBuffer->unlockRect();
    ASSERT_TRUE(window.copyBackBufferToClipboard());
    for (int i = 0; i < 12000; ++i) {
        window.processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(KWindowClipboard, ABigFrameIsPastedWholeAsPngAndBmp) {
    if (getenv(kGameSide)) {
        copyABigFrame();
        return;
    }
    TestXServer server;
    if (!server.start(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24"))
        GTEST_SKIP() << "Xvfb could not be started";
    Display *display = XOpenDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    TestChild game(SIGKILL);
    ASSERT_TRUE(game.spawn({self, "--gtest_filter=KWindowClipboard.ABigFrameIsPastedWholeAsPngAndBmp"},
                           {"DISPLAY=" + server.name, "SDL_VIDEODRIVER=x11", std::string(kGameSide) + "=1"}));
    X11Paster paster(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (XGetSelectionOwner(display, paster.clipboard) == None) {
        ASSERT_TRUE(game.running()) << "the game side ended before it took the clipboard";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the clipboard was never taken";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::pair<const char *, int> types[] = {{"image/png", KImage::kFilePng}, {"image/bmp", KImage::kFileBmp}};
    for (const auto &[type, fileFormat] : types) {
        SCOPED_TRACE(type);
        const std::optional<X11Paster::Pasted> pasted = paster.ask(type);
        ASSERT_TRUE(pasted);
        EXPECT_TRUE(pasted->pieces);
        EXPECT_GT(pasted->bytes.size(), size_t(16) << 20);
        KImage image;
        ASSERT_TRUE(image.decode(fileFormat, pasted->bytes.data(), pasted->bytes.size()));
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        // The decoded picture's words read as the frame's: 0xAARRGGBB, opaque.
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += image.pixels[size_t(y) * kWidth + size_t(x)] != (0xFF000000u | noiseAt(x, y));
        EXPECT_EQ(differing, 0);
        image.freePixels();
    }
    XCloseDisplay(display);
}

}  // namespace
