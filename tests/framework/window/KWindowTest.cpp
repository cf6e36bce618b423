// The window and its device: creation, present and capture, clipping, frame timing, device loss,
// display-mode switches and the aspect fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include <SDL.h>

#include "WindowFixture.h"
#include "framework/image/KImage.h"
#include "framework/window/KInput.h"
#include "framework/system/KSystem.h"
#include "platform/os/OsWindow.h"

using namespace vy::d3d9;

namespace {

// Checks a window as SetUp leaves it, before a frame has been presented. The game and window sizes
// agree here because SetUp asks for 320 x 240 for both; the tests further down pull them apart.
TEST_F(WindowTest, CreationGivesSizesAndCapabilities) {
    EXPECT_EQ(window->getGameWidth(), 320);
    EXPECT_EQ(window->getGameHeight(), 240);
    EXPECT_EQ(window->getWindowWidth(), 320);
    EXPECT_EQ(window->getWindowHeight(), 240);
    EXPECT_EQ(window->getDepth(), 32);
    EXPECT_EQ(KWindowD3D9::current(), window.get());
    EXPECT_TRUE(window->isActive());
    EXPECT_TRUE(window->isCursorInWindow());
    int w = 0, h = 0;
    EXPECT_TRUE(window->getMaxTextureSize(&w, &h));
    EXPECT_GE(w, 2048);
    EXPECT_TRUE(window->isTextureFormatSupported(1));

    // The buffer starts full of 'x', so a zero in its last byte can come from getRendererName
    // alone: a long name has to be cut to seven characters with its terminator kept inside the
    // given size.
    char name[8];
    memset(name, 'x', sizeof name);
    window->getRendererName(name, sizeof name);
    EXPECT_EQ(name[7], 0);
    // With no frame recorded yet, the frame time is that of 60 frames a second, about 16.67 ms,
    // and not zero.
    EXPECT_EQ(window->getFrameTime(), 1000.0 / 60.0);
}

// Calls createGameWindow on a window that already has a device. The clean-up line in the log shows
// that the first device was let go on the way, without a releaseDevice call from the test.
TEST_F(WindowTest, CreatingAgainReleasesTheFirstWindow) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->createGameWindow(200, 100, 32, true, "again"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("D3D9: cleaned up"), std::string::npos);
    // The game size is now 200 x 100, yet the window is still 320 x 240: the size SetUp gave to
    // setWindowedSize outlives the second creation.
    EXPECT_NE(log.find("D3D9: game window successfully created, actual size is 320x240"), std::string::npos);
    EXPECT_EQ(window->getGameWidth(), 200);
}

TEST_F(WindowTest, ClearedFrameIsCapturedWithRedInTheLowByte) {
    window->setClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    // The last argument asks for a clear in the colour set above; with false the view is set and
    // the pixels stay.
    window->setWorldView(0, 0, 0, 1, true);
    KImage image;
    ASSERT_TRUE(window->getBackBufferAsImage(320, 240, &image));
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 320);
    EXPECT_FALSE(image.hasAlpha);
    // The pixel in the middle of the frame, row 120 and column 160. A green of 0.5 is 127.5 in a
    // byte and may round either way, hence the tolerance of 1 below.
    const uint32_t p = image.pixels[120 * 320 + 160];
    EXPECT_EQ(p & 0xFFu, 0xFFu);  // red
    EXPECT_NEAR(int((p >> 8) & 0xFF), 127, 1);
    EXPECT_EQ((p >> 16) & 0xFFu, 0u);  // blue
    EXPECT_EQ(p >> 24, 0xFFu);
    // The image is freed before it is filled again: each capture in these tests is paired with its
    // own freePixels.
    image.freePixels();

    ASSERT_TRUE(window->getBackBufferAsImage(160, 120, &image));  // resampled
    EXPECT_EQ(image.width, 160);
    EXPECT_EQ(image.height, 120);
    image.freePixels();
    window->flipBackBuffer(false);
}

// Paints a green band over columns 0 to 159 and rows 0 to 59 of a black frame, then probes both
// sides of its edges. Green reads the same with red and blue swapped, so this test depends on the
// row order and not on the channel order.
TEST_F(WindowTest, CaptureRowsRunTopDown) {
    window->setClearColor(0, 0, 0, 1);
    window->setWorldView(0, 0, 0, 1, true);
    window->setClipRect(true, 0, 0, 160, 60);  // the top-left corner of the game
    // A clear without rectangles covers the current viewport, which the clip rectangle has just
    // narrowed to 160 x 60.
    window->getDevice()->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    window->setClipRect(false, 0, 0, 0, 0);
    KImage image;
    ASSERT_TRUE(window->getBackBufferAsImage(320, 240, &image));
    // The first two probes are inside the band, the second on its last pixel; the next two are one
    // step below and one step to the right of it. The last, in row 230, would be green if the rows
    // ran bottom up, as the band would then fill rows 180 to 239.
    EXPECT_EQ(image.pixels[10 * 320 + 10], 0xFF00FF00u);
    EXPECT_EQ(image.pixels[59 * 320 + 159], 0xFF00FF00u);
    EXPECT_EQ(image.pixels[60 * 320 + 10], 0xFF000000u);
    EXPECT_EQ(image.pixels[10 * 320 + 160], 0xFF000000u);
    EXPECT_EQ(image.pixels[230 * 320 + 10], 0xFF000000u);
    image.freePixels();
    window->flipBackBuffer(false);
}

TEST_F(WindowTest, ScreenshotIsWrittenAndBadFormatsAreRefused) {
    window->setClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1, true);
    char path[] = "/tmp/vy-shot-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp is used for a unique name; its descriptor is closed because saveBackBuffer takes a
    // path and opens the file itself.
    close(fd);
    ASSERT_TRUE(window->saveBackBuffer(path, KImage::kFilePng, 0, 0));
    FILE *file = fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[8] = {};
    EXPECT_EQ(fread(header, 1, 8, file), 8u);
    fclose(file);
    unlink(path);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so the second byte tells it
    // from a BMP, which starts with BM.
    EXPECT_EQ(header[1], 'P');

    testing::internal::CaptureStderr();
    // 7 stands for a format the encoder does not know. The call has to return false and name the
    // number in the log.
    EXPECT_FALSE(window->saveBackBuffer(path, 7));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("D3D9: failed to encode image in format 7 for saveBackBuffer"), std::string::npos);
    window->flipBackBuffer(false);
}

// Print Screen's copy: the whole frame as PNG and BMP, each reading back as the frame. Without
// X11 (the headless driver) nothing goes on the clipboard, and one line says why.
TEST_F(WindowTest, ClipboardPicturesOfTheFrameReadBackAndNeedX11) {
    window->setClearColor(0, 0, 0, 1);
    window->setWorldView(0, 0, 0, 1, true);
    window->setClipRect(true, 0, 0, 160, 60);
    // Red 0x20, green 0xC0 and blue 0x40 all differ, so a swap of two channels cannot go unseen.
    // In the capture, with red in the low byte, this colour is 0xFF40C020.
    window->getDevice()->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF20C040u, 1.0f, 0);
    window->setClipRect(false, 0, 0, 0, 0);
    KImage frame;
    ASSERT_TRUE(window->getBackBufferAsImage(320, 240, &frame));
    std::vector<OsClipboardImage::Format> formats;
    ASSERT_TRUE(window->backBufferClipboardFormats(formats));
    ASSERT_EQ(formats.size(), 2u);
    // The order matters: the loop pairs each entry with the format at the same index, so PNG has
    // to come first and BMP second. The size check above keeps the indexing in range.
    const std::pair<const char *, int> expected[] = {{"image/png", KImage::kFilePng}, {"image/bmp", KImage::kFileBmp}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(formats[i].type, expected[i].first);
        KImage read;
        ASSERT_TRUE(read.decode(expected[i].second, formats[i].bytes.data(), formats[i].bytes.size()));
        ASSERT_EQ(read.width, 320);
        ASSERT_EQ(read.height, 240);
        // Differences are counted and checked once after the loop, so a wrong picture gives one
        // failure and not up to 76800.
        int differing = 0;
        // The capture has red in the low byte; a picture read back has the usual 0xRRGGBB.
        for (int p = 0; p < 320 * 240; ++p) {
            const uint32_t c = frame.pixels[p];
            // Swaps red and blue of the captured pixel: 0xFF40C020 gives 0x00C000 for green,
            // 0x200000 for red and 0x000040 for blue, together 0x20C040. The top byte is left out
            // on both sides.
            differing += (read.pixels[p] & 0xFFFFFFu) != ((c & 0xFF00u) | (c & 0xFFu) << 16 | ((c >> 16) & 0xFFu));
        }
        EXPECT_EQ(differing, 0);
        // Also compares with the colour painted above, since the loop alone would pass if capture
        // and picture were wrong in the same way.
        EXPECT_EQ(read.pixels[10 * 320 + 10] & 0xFFFFFFu, 0x20C040u);
        read.freePixels();
    }
    frame.freePixels();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(window->copyBackBufferToClipboard());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Clipboard: pictures can be copied only under the X11 video driver"), std::string::npos) << log;
    // One newline means one log line. The formats were encoded above without X11, so it is the
    // hand-over to the clipboard that needs it.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    window->flipBackBuffer(false);
}

// Full screen with bars: a square game kept in shape on the wider 1024 x 768 desktop sits between
// two bars of 128 pixels. Print Screen's copy is the whole back buffer at its size, bars included,
// pixel for pixel as the frame stands (the bars here get a colour of their own, so that a copy of
// the game area alone, stretched or not, cannot pass).
TEST_F(WindowTest, ClipboardPictureIsTheWholeBackBufferWithItsBars) {
    // The window from SetUp is given up first, and the aspect setting and windowed size are set
    // before createGameWindow, which fits the game to the desktop as it makes the full-screen
    // window.
    window->releaseDevice();
    window->setFixedAspectRatio(true);
    window->setWindowedSize(300, 300);
    ASSERT_TRUE(window->createGameWindow(300, 300, 32, false, "bars"));
    ASSERT_EQ(window->getDesktopWidth(), 1024);
    ASSERT_EQ(window->getDesktopHeight(), 768);
    ASSERT_TRUE(window->isPillarBoxed());
    // The square game grows to the desktop's height, 768 x 768, which leaves 1024 - 768 = 256
    // columns, 128 for each side.
    ASSERT_EQ(window->getOffsetX(), 128);
    ASSERT_EQ(window->getWindowWidth(), 768);

    constexpr uint32_t kBar = 0xFF102030u, kGame = 0xFF40C080u, kMark = 0xFFF0E010u;  // 0xAARRGGBB
    // Fetched after createGameWindow, as the device from SetUp was released above.
    D3D9Device *device = window->getDevice();
    window->setClearColor(float((kGame >> 16) & 0xFF) / 255.0f, float((kGame >> 8) & 0xFF) / 255.0f,
                          float(kGame & 0xFF) / 255.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1, true);
    // The bars start at columns 0 and 896. The viewport is set on the device itself, past the
    // window's own view, because the clip rectangle is given in game coordinates and the bars lie
    // outside the game.
    for (uint32_t left : {0u, 128u + 768u}) {
        D3D9Viewport bar;
        bar.x = left;
        bar.width = 128;
        bar.height = 768;
        device->setViewport(bar);
        device->clear(0, nullptr, D3D9CLEAR_TARGET, kBar, 1.0f, 0);
    }
    // Puts the window's own viewport back after the direct calls above; false keeps the bars and
    // the game colour just painted.
    window->setWorldView(0, 0, 0, 1, false);
    window->setClipRect(true, 0, 0, 30, 20);  // the game's top-left corner
    // The clip is 30 x 20 game units, and at 768 / 300 = 2.56 pixels a unit that is 76.8 x 51.2
    // pixels. The viewport is read back so that the comparison uses the whole numbers the window
    // settled on.
    D3D9Viewport mark;
    device->getViewport(&mark);
    device->clear(0, nullptr, D3D9CLEAR_TARGET, kMark, 1.0f, 0);
    window->setClipRect(false, 0, 0, 0, 0);
    // Game column 0 is back-buffer column 128, so the clip rectangle has to include the left bar's
    // offset.
    ASSERT_EQ(mark.x, 128u);

    std::vector<OsClipboardImage::Format> formats;
    ASSERT_TRUE(window->backBufferClipboardFormats(formats));
    ASSERT_EQ(formats.size(), 2u);
    const int kinds[] = {KImage::kFilePng, KImage::kFileBmp};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(formats[i].type);
        KImage read;
        ASSERT_TRUE(read.decode(kinds[i], formats[i].bytes.data(), formats[i].bytes.size()));
        ASSERT_EQ(read.width, 1024);
        ASSERT_EQ(read.height, 768);
        // Beside the count, the position of the first wrong pixel is kept for the failure message:
        // a whole wrong bar and a single shifted edge then look different.
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const bool inGame = x >= 128 && x < 128 + 768;
                const bool inMark = x >= int(mark.x) && x < int(mark.x + mark.width) && y >= int(mark.y) &&
                                    y < int(mark.y + mark.height);
                // The mark lies over the game and the game lies between the bars, so the tests go
                // from the innermost area outwards. Columns 128 to 895 belong to the game.
                const uint32_t expected = inMark ? kMark : inGame ? kGame : kBar;
                // The pictures read back as 0xRRGGBB, the order of the constants, so no channels
                // are swapped here; the alpha byte is masked off.
                if ((read.pixels[y * 1024 + x] & 0xFFFFFFu) == (expected & 0xFFFFFFu)) continue;
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
        EXPECT_EQ(differing, 0) << "first at " << firstX << ", " << firstY;
        read.freePixels();
    }
    window->setFixedAspectRatio(false);
    window->flipBackBuffer(false);
}

TEST_F(WindowTest, ClipRectangleIsClampedToTheView) {
    D3D9Viewport viewport;
    // The rectangle is given as left, top, right and bottom. It reaches past all four sides here
    // and is cut to the view, giving 0, 0 and 320 x 240.
    window->setClipRect(true, -10, -10, 5000, 5000);
    window->getDevice()->getViewport(&viewport);
    EXPECT_EQ(viewport.x, 0u);
    EXPECT_EQ(viewport.y, 0u);
    EXPECT_EQ(viewport.width, 320u);
    EXPECT_EQ(viewport.height, 240u);

    // Right minus left is 110 - 10 = 100 and bottom minus top is 70 - 20 = 50; the last two
    // numbers are edges, not a size.
    window->setClipRect(true, 10, 20, 110, 70);
    window->getDevice()->getViewport(&viewport);
    EXPECT_EQ(viewport.x, 10u);
    EXPECT_EQ(viewport.y, 20u);
    EXPECT_EQ(viewport.width, 100u);
    EXPECT_EQ(viewport.height, 50u);

    window->setWorldView(0, 0, 0, 1, false);  // ends the clipping
    window->getDevice()->getViewport(&viewport);
    EXPECT_EQ(viewport.width, 320u);
    window->flipBackBuffer(false);
}

// Where a point of the game (y negated, as the batches send it) lands after the view transform.
static void viewOf(KWindowD3D9 &window, float x, float y, float &outX, float &outY) {
    // The matrix is read from the device and applied to a row vector, so the translation sits in
    // row 3. The z terms are left out because the points lie at z 0.
    D3D9Matrix view;
    window.getDevice()->getTransform(D3D9TransformState::View, &view);
    outX = x * view.m[0][0] + y * view.m[1][0] + view.m[3][0];
    outY = x * view.m[0][1] + y * view.m[1][1] + view.m[3][1];
}

TEST_F(WindowTest, WorldViewCentresTurnsZoomsAndMoves) {
    float x, y;
    window->setWorldView(0, 0, 0, 1, false);
    viewOf(*window, 0, 0, x, y);  // the game's top-left corner
    // The view has its origin in the middle and y pointing up, so the top-left corner of a 320 x
    // 240 game is half a view to the left and half a view up.
    EXPECT_FLOAT_EQ(x, -160);
    EXPECT_FLOAT_EQ(y, 120);

    // The steps run in the order centre, turn, zoom, move. The corner (-160, 120) turned by 90
    // degrees is (-120, -160), doubled it is (-240, -320), and the move of (10, 5) gives (-230,
    // -315). The move comes last and is not zoomed; before the zoom it would count twice.
    window->setWorldView(10, 5, 90, 2, false);
    viewOf(*window, 0, 0, x, y);
    EXPECT_NEAR(x, -230, 1e-3);
    EXPECT_NEAR(y, -315, 1e-3);

    // A clip rectangle becomes the whole view: its top-left corner lands on the view's corner.
    window->setWorldView(0, 0, 0, 1, false);
    window->setClipRect(true, 10, 20, 110, 70);
    // The clip is 100 x 50, so its top-left corner lands at minus half its width and plus half its
    // height, (-50, 25). The y of 20 is passed as -20, as the batches send it.
    viewOf(*window, 10, -20, x, y);
    EXPECT_FLOAT_EQ(x, -50);
    EXPECT_FLOAT_EQ(y, 25);
    window->setClipRect(false, 0, 0, 0, 0);
    // Ending the clip has to bring back the full view's matrix as well as its viewport; without
    // that, later draws would stay centred on the old rectangle.
    viewOf(*window, 0, 0, x, y);
    EXPECT_FLOAT_EQ(x, -160);
    window->flipBackBuffer(false);
}

TEST_F(WindowTest, BrightnessBelowOneDrawsAVeil) {
    window->setBrightness(1.0f);
    window->flipBackBuffer(false);
    // SetUp does not empty the list of fills after creation, so this also shows that making the
    // window drew none.
    EXPECT_TRUE(HookLog::fills().empty());
    window->setBrightness(0.25f);
    window->flipBackBuffer(false);
    ASSERT_EQ(HookLog::fills().size(), 1u);
    const HookLog::Rect &veil = HookLog::fills()[0];
    // The veil is black with an opacity of 1 - 0.25 = 0.75. It is in game units and reaches one
    // unit past the edges of the 320 x 240 game.
    EXPECT_EQ(veil.x1, -1.0f);
    EXPECT_EQ(veil.x2, 321.0f);
    EXPECT_EQ(veil.y2, 241.0f);
    EXPECT_FLOAT_EQ(veil.opacity, 0.75f);
}

TEST_F(WindowTest, FrameTimeAveragesClampedSamples) {
    window->resetFrameTiming();
    // The arguments are points in time in milliseconds, and a sample is the gap between two of
    // them. The lone 0 ms sample averages to zero, and getFrameTime then gives the default of 1000
    // / 60.
    window->recordFrameTime(1000);  // first after a reset: a 0 ms sample
    EXPECT_EQ(window->getFrameTime(), 1000.0 / 60.0);
    window->recordFrameTime(1020);
    EXPECT_DOUBLE_EQ(window->getFrameTime(), 10.0);  // (0 + 20) / 2
    window->recordFrameTime(3520);                   // 2500 ms counts as 2000
    // The samples are now 0, 20 and 2000, which sum to 2020 over three.
    EXPECT_DOUBLE_EQ(window->getFrameTime(), 2020.0 / 3.0);
    // Eight gaps of 16 ms push out the three older samples. Were the 2000 ms one still counted,
    // the average would be far above 16.
    for (int i = 1; i <= 8; ++i) window->recordFrameTime(3520 + 16 * i);
    EXPECT_DOUBLE_EQ(window->getFrameTime(), 16.0);  // only the last eight count
    // A reset starts the average afresh.
    window->resetFrameTiming();
    // The last time before the reset was 3648, so without it this call would add a gap of 5352 ms,
    // clamped to 2000. After it the samples are 0 and 10, with an average of 5.
    window->recordFrameTime(9000);
    window->recordFrameTime(9010);
    EXPECT_DOUBLE_EQ(window->getFrameTime(), 5.0);
}

// The argument 1 makes the device refuse a reset for one present. The first flip therefore leaves
// it lost and calls no hook; the second one resets it.
TEST_F(WindowTest, LostDeviceIsResetAtThePresent) {
    window->getDevice()->testForceDeviceLost(1);
    testing::internal::CaptureStderr();
    window->flipBackBuffer(false);  // lost, cannot be reset yet
    EXPECT_TRUE(window->isDeviceLost());
    EXPECT_TRUE(HookLog::calls().empty());
    window->flipBackBuffer(false);  // now it can
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("D3D9: device lost, resetting"), std::string::npos);
    EXPECT_FALSE(window->isDeviceLost());
    // The order is part of the check: what the layers hold on the device is released before the
    // reset, as Direct3D 9 requires for default-pool resources, then made anew, and the device
    // state is bound last. The plain releasePictures means that the hook was passed false.
    const std::vector<std::string> expected = {"releasePictures",     "releaseBatches",       "releaseShaders",
                                               "reloadRenderTargets", "recreateBatchBuffers", "recreateShaders",
                                               "bindDeviceState",     "bindBatchDeviceState"};
    EXPECT_EQ(HookLog::calls(), expected);
    // The present has to end with a scene open, so that the caller can go on drawing the next
    // frame.
    EXPECT_TRUE(window->isInScene());
}

TEST_F(WindowTest, FailedResetKeepsTheDeviceLostUntilTheNextFrame) {
    // Here the device could be reset at once (0), but the one reset tried fails. The window has to
    // stay lost after the failure, so that the next present tries again.
    window->getDevice()->testForceDeviceLost(0);
    window->getDevice()->testFailResets(1);
    testing::internal::CaptureStderr();
    window->flipBackBuffer(false);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("for flipBackBuffer, ERROR"), std::string::npos);
    EXPECT_TRUE(window->isDeviceLost());
    window->flipBackBuffer(false);
    EXPECT_FALSE(window->isDeviceLost());
}

TEST_F(WindowTest, FrameRateSignChangeResetsTheDevice) {
    // 60 causes no hook call while -1 does: crossing from a positive rate to a negative one is
    // what resets the device.
    window->setMaxFrameRate(60);
    EXPECT_TRUE(HookLog::calls().empty());
    window->setMaxFrameRate(-1);
    // This reset begins with the shaders, unlike the one after a lost device, which releases the
    // pictures first.
    EXPECT_EQ(HookLog::calls().front(), "releaseShaders");
    EXPECT_EQ(HookLog::calls().back(), "bindBatchDeviceState");
    EXPECT_FALSE(window->isDeviceLost());
    EXPECT_TRUE(window->isInScene());
    window->flipBackBuffer(false);
}

TEST_F(WindowTest, FullScreenToggleSwitchesSizesAndBack) {
    testing::internal::CaptureStderr();
    // Asking for the mode the window is already in counts as success, so true does not tell the
    // caller that a switch took place.
    EXPECT_TRUE(window->toggleFullScreen(false));  // already windowed: nothing happens
    EXPECT_TRUE(HookLog::calls().empty());
    ASSERT_TRUE(window->toggleFullScreen(true));
    EXPECT_EQ(window->getWindowWidth(), window->getDesktopWidth());
    EXPECT_EQ(window->getWindowHeight(), window->getDesktopHeight());
    EXPECT_TRUE(window->isFullscreen());
    // A present in full screen comes between the two switches, so the way back starts from a
    // device that has shown a frame.
    window->flipBackBuffer(false);
    ASSERT_TRUE(window->toggleFullScreen(false));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("D3D9: toggled to fullscreen mode"), std::string::npos);
    EXPECT_NE(log.find("D3D9: toggling display mode to windowed, depth 32"), std::string::npos);
    // Each switch asks the desktop for a preview of its own, which it cannot give here.
    int aeroLines = 0;
    // Counts the line's occurrences. The search goes on one character past the start of the last
    // hit; from the same position it would find that hit again and not end.
    for (size_t at = 0;
         (at = log.find("Cannot change aero state in KWindowD3D9Ex::setAeroPreviewImage", at)) != std::string::npos;
         ++at)
        ++aeroLines;
    EXPECT_EQ(aeroLines, 2) << log;
    EXPECT_EQ(window->getWindowWidth(), 320);
    EXPECT_FALSE(window->isFullscreen());
    window->flipBackBuffer(false);
}

TEST_F(WindowTest, SwitchThatCannotResetFailsInsteadOfWaiting) {
    // A render target nobody released keeps the device from being reset.
    std::unique_ptr<D3D9Texture> target;
    // A render target lives in the default pool, and Direct3D 9 refuses to reset a device while
    // such a resource exists. The test holds it outside the picture layer, so no hook can release
    // it.
    ASSERT_TRUE(d3d9Succeeded(window->getDevice()->createTexture(64, 64, 1, D3D9USAGE_RENDERTARGET,
                                                                 D3D9Format::A8R8G8B8, D3D9Pool::Default, &target)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window->toggleFullScreen(true));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("display mode not changed, ERROR"), std::string::npos);
    // A failed switch has to leave the windowed state whole: mode, size and a device that is not
    // lost.
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->getWindowWidth(), 320);
    EXPECT_FALSE(window->isDeviceLost());
    // With the target gone the same switch succeeds, so the failure left nothing behind that would
    // block a later try.
    target.reset();
    window->flipBackBuffer(false);
    EXPECT_TRUE(window->toggleFullScreen(true));
    window->toggleFullScreen(false);
}

TEST_F(WindowTest, LeavingFullScreenForADialogReturnsAtTheNextPresent) {
    ASSERT_TRUE(window->toggleFullScreen(true));
    // Unlike toggleFullScreen(false), this leaves a return pending: the window is windowed until
    // the next present, which goes back to full screen unasked.
    window->leaveFullScreenForDialog();
    EXPECT_FALSE(window->isFullscreen());
    window->flipBackBuffer(false);
    EXPECT_TRUE(window->isFullscreen());
    window->toggleFullScreen(false);
}

TEST_F(WindowTest, DisplayModesAreLookedUp) {
    const int w = window->getDesktopWidth(), h = window->getDesktopHeight();
    EXPECT_TRUE(window->hasDisplayMode(w, h));
    // A mode has to match in both numbers: the second miss has the right width and is refused for
    // its height alone. Fitting is a limit and includes the desktop's own size, while one more
    // column is too much.
    EXPECT_FALSE(window->hasDisplayMode(w + 1, h + 1));
    EXPECT_FALSE(window->hasDisplayMode(w, h + 1));
    EXPECT_TRUE(window->fitsOnDesktop(w, h));
    EXPECT_FALSE(window->fitsOnDesktop(w + 1, h));
}

TEST(KWindowAspectFit, GameIsFittedToTheDesktop) {
    HookLog::install();
    KWindowD3D9 window;
    if (!window.createGameWindow(800, 600, 32, false, "fit")) GTEST_SKIP() << "no headless OpenGL device";
    window.setFixedAspectRatio(true);
    // What fitGameToDesktop has to give for one desktop: the area the game fills, its offset, the
    // back-buffer size, two flags and a word from the log, or null where the log is not checked.
    struct Case {
        int desktopWidth, desktopHeight;
        int areaWidth, areaHeight, offsetX, offsetY;
        int backWidth, backHeight;
        bool pillarBoxed, corrected;
        const char *log;
    };
    // The game is 800 x 600, so g = 4 / 3. At 1920 x 1080 the height decides: 1080 * 4 / 3 = 1440
    // columns, and (1920 - 1440) / 2 = 240 beside them. At 1280 x 1024 the width decides: 960
    // rows, with 32 above. An exact 4:3 desktop takes the widescreen path with an offset of 0, and
    // 2560 x 1080 is left uncorrected.
    const Case cases[] = {
        {1920, 1080, 1440, 1080, 240, 0, 1920, 1080, true, true, "widescreen"},
        {1280, 1024, 1280, 960, 0, 32, 1280, 1024, false, true, "narrow"},
        {1024, 768, 1024, 768, 0, 0, 1024, 768, true, true, "widescreen"},
        {2560, 1080, 800, 600, 0, 0, 800, 600, false, false, "4:3 screen"},
        {1330, 1000, 800, 600, 0, 0, 800, 600, false, false, "4:3 screen"},  // g - 0.01 <= r < g
        {1320, 1000, 1320, 990, 0, 5, 1320, 1000, false, true, "narrow"},    // r just below g - 0.01
        {768, 1024, 768, 576, 0, 224, 768, 1024, false, true, nullptr},
    };
    // One window serves all cases, so each fit has to overwrite what the last one set: the
    // uncorrected cases expect offsets and flags to be cleared again.
    for (const Case &c : cases) {
        // Both go in as the game's size and come back as the back buffer's. They are set anew for
        // each case, or a case would start from the desktop before it.
        int bw = 800, bh = 600;
        testing::internal::CaptureStderr();
        window.fitGameToDesktop(c.desktopWidth, c.desktopHeight, &bw, &bh);
        const std::string log = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight));
        EXPECT_EQ(window.getWindowWidth(), c.areaWidth);
        EXPECT_EQ(window.getWindowHeight(), c.areaHeight);
        EXPECT_EQ(window.getOffsetX(), c.offsetX);
        EXPECT_EQ(window.getOffsetY(), c.offsetY);
        EXPECT_EQ(bw, c.backWidth);
        EXPECT_EQ(bh, c.backHeight);
        EXPECT_EQ(window.isPillarBoxed(), c.pillarBoxed);
        EXPECT_EQ(window.isAspectCorrected(), c.corrected);
        if (c.log) {
            EXPECT_NE(log.find(c.log), std::string::npos);
        }
    }

    // Without a fixed ratio the game is stretched over the whole desktop, and the aspect scale is
    // the game's height over the desktop's, 600 / 1080.
    window.setFixedAspectRatio(false);
    int bw = 800, bh = 600;
    window.fitGameToDesktop(1920, 1080, &bw, &bh);
    EXPECT_EQ(bw, 1920);
    EXPECT_EQ(window.getWindowWidth(), 1920);
    EXPECT_FLOAT_EQ(window.getAspectScale(), 600.0f / 1080.0f);
    HookLog::uninstall();
}

TEST(KWindowAspectFit, FullScreenKeepsTheGamesShapeOnlyWithAFixedAspectRatio) {
    // A 2:1 game on the offscreen 1024 x 768 desktop: bars above and below when the shape is
    // fixed, the whole desktop when it stretches.
    HookLog::install();
    struct Case {
        bool fixed;
        int areaWidth, areaHeight, offsetY;
        bool corrected;
    };
    // Fixed, the width decides: 1024 / 2 = 512 rows, with (768 - 512) / 2 = 128 above. Stretched,
    // the area is the desktop and the offset is 0.
    const Case cases[] = {{true, 1024, 512, 128, true}, {false, 1024, 768, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixed ? "fixed" : "stretch");
        KWindowD3D9 window;
        window.setFixedAspectRatio(c.fixed);
        window.setWindowedSize(400, 200);
        if (!window.createGameWindow(400, 200, 32, false, "fit")) GTEST_SKIP() << "no headless OpenGL device";
        ASSERT_EQ(window.getDesktopWidth(), 1024);
        ASSERT_EQ(window.getDesktopHeight(), 768);
        // Run after creation and again after a switch, as both ways into full screen have to give
        // the same fit.
        const auto expectFit = [&c, &window](const char *when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(window.getWindowWidth(), c.areaWidth);
            EXPECT_EQ(window.getWindowHeight(), c.areaHeight);
            EXPECT_EQ(window.getOffsetY(), c.offsetY);
            EXPECT_EQ(window.isAspectCorrected(), c.corrected);
        };
        expectFit("made in full screen");
        window.flipBackBuffer(false);

        ASSERT_TRUE(window.toggleFullScreen(false));
        EXPECT_EQ(window.getWindowWidth(), 400);
        // Back in a window the offset has to be gone, or the game would be drawn 128 rows too low.
        EXPECT_EQ(window.getOffsetY(), 0);
        ASSERT_TRUE(window.toggleFullScreen(true));
        expectFit("switched to full screen");
        window.flipBackBuffer(false);
    }
    HookLog::uninstall();
}

// In full screen with bars the pointer is held to the game's area, bars left out, whether the
// system draws the pointer or the game draws its own: every point of the game stays in reach.
TEST(KWindowAspectFit, ThePointerIsHeldToTheGameAreaBetweenTheBars) {
    HookLog::install();
    for (const bool gameDrawsThePointer : {false, true}) {
        SCOPED_TRACE(gameDrawsThePointer ? "the game's pointer" : "the system's pointer");
        // Hidden before the window is made, and in the second round alone, so the first one runs
        // with the system's pointer showing.
        if (gameDrawsThePointer) KInput::hideCursor();
        KWindowD3D9 window;
        window.setFixedAspectRatio(true);
        window.setWindowedSize(400, 200);
        if (!window.createGameWindow(400, 200, 32, false, "clip")) GTEST_SKIP() << "no headless OpenGL device";
        // A 2:1 game on the offscreen 1024 x 768 desktop: bars of 128 above and below.
        ASSERT_EQ(window.getOffsetY(), 128);
        window.flipBackBuffer(false);
        // SDL gives null when a window has no rectangle set for the mouse, so the pointer is
        // checked before it is read. The rectangle is the game's area, 1024 x 512 starting at row
        // 128.
        const SDL_Rect *rect = SDL_GetWindowMouseRect(window.getHwnd()->sdlWindow());
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->x, 0);
        EXPECT_EQ(rect->y, 128);
        EXPECT_EQ(rect->w, 1024);
        EXPECT_EQ(rect->h, 512);
    }
    // The cursor is hidden through KInput and not through a window, so it is shown again for the
    // tests that follow.
    KInput::showCursor();
    HookLog::uninstall();
}

TEST_F(WindowTest, TheAspectRatioTakesEffectWhenFullScreenIsSwitchedAgain) {
    window->releaseDevice();
    window->setWindowedSize(400, 200);
    ASSERT_TRUE(window->createGameWindow(400, 200, 32, true, "ratio"));
    ASSERT_TRUE(window->toggleFullScreen(true));
    EXPECT_EQ(window->getWindowHeight(), 768) << "stretched by default";
    // Set while in full screen. The new fit is checked after leaving and entering again: 512 rows
    // at an offset of 128 in place of the stretched 768. The same round trip then undoes it.
    window->setFixedAspectRatio(true);
    ASSERT_TRUE(window->toggleFullScreen(false));
    ASSERT_TRUE(window->toggleFullScreen(true));
    EXPECT_EQ(window->getWindowHeight(), 512);
    EXPECT_EQ(window->getOffsetY(), 128);
    window->setFixedAspectRatio(false);
    ASSERT_TRUE(window->toggleFullScreen(false));
    ASSERT_TRUE(window->toggleFullScreen(true));
    EXPECT_EQ(window->getWindowHeight(), 768);
    EXPECT_EQ(window->getOffsetY(), 0);
    window->toggleFullScreen(false);
}

TEST_F(WindowTest, ResizeInFullScreenDrawsBarsBesideTheGame) {
    window->setFixedAspectRatio(true);
    ASSERT_TRUE(window->toggleFullScreen(true));  // the offscreen desktop is 1024 x 768
    // The square game takes 768 x 768 of the desktop, with 128 columns on each side.
    ASSERT_TRUE(window->resizeGameWindow(600, 600));
    EXPECT_TRUE(window->isPillarBoxed());
    EXPECT_EQ(window->getWindowWidth(), 768);
    EXPECT_EQ(window->getOffsetX(), 128);
    // Drops what the switch and the resize may have drawn, so that the count below covers one
    // present.
    HookLog::fills().clear();
    window->flipBackBuffer(false);
    // Two seams in game units, then the two side bars in back-buffer pixels.
    ASSERT_EQ(HookLog::fills().size(), 4u);
    // The fills are told apart by their order, so the bars have to come after the seams: the left
    // one ends at column 128 and the right one starts at 896.
    EXPECT_EQ(HookLog::fills()[2].x2, 128.0f);
    EXPECT_EQ(HookLog::fills()[3].x1, 128.0f + 768.0f);
    window->toggleFullScreen(false);
}

}  // namespace
