/*
 * Checks the timing, placement and order of the splash pictures. The fade and the fitting are
 * static calculations tested alone; the fixture tests drive a real VySplashScreen by calling
 * update() with a fixed frame time, so elapsed time can be counted in frames. The picture index
 * and the skip callback are static and outlive a splash object, so SetUp() resets both before each
 * test. The last test needs a window and is skipped where none can be created.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/GameFolder.h"
#include "tests/support/TestPictures.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/app/VySplashScreen.h"
#include "framework/graphics/KGraphic.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

namespace {

// The splash takes its skip input as a plain function, which cannot carry state, so the tests hold
// the button through this global.
bool g_skipHeld = false;
bool skipInput() { return g_skipHeld; }

// Writes a small one-colour PNG into the game folder.
void writePicture(const std::string &name, int width, int height) {
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF336699u);
    // The encoder is chosen by the extension of the name, so the name must end in a picture format
    // that KImage knows.
    const std::vector<uint8_t> file =
        encodePicture(pixels.data(), width, height, false, KImage::getFormatFromExtension(name.c_str()));
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_FALSE(file.empty());
    writeGameFile(name, std::string(file.begin(), file.end()));
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        removeGameFile("game.xml");
        // Without the rewind a test would start at the picture index where the previous one
        // stopped.
        VySplashScreen::rewindForTests();
        VySplashScreen::setSkipInput(&skipInput);
        g_skipHeld = false;
        game = std::make_unique<VyGame>();
        // Every update() now advances the splash by 100 ms, which the frame counts in the tests
        // rely on.
        game->lastFrameTime = 100.0;
    }
    void TearDown() override {
        // The splash was built on the game pointer, so it goes first. The game's window pointer is
        // then cleared before the window it refers to is destroyed.
        splash.reset();
        if (game) game->window = nullptr;  // the tests own their window
        window.reset();
        game.reset();
        VySplashScreen::setSkipInput(nullptr);
        // The game folder is shared, and the test without pictures needs these files gone.
        for (const char *name : {"splash/splash.png", "data/splash/qpx_hd.png", "data/splash/VelmorLogoStatic.png"})
            removeGameFile(name);
    }

    // Updates until the splash is done or the limit is reached; returns the updates run.
    int runUntilFinished(int limit = 1000) {
        // The limit ends the loop if the splash never finishes; the count returned then fails the
        // caller's comparison instead of hanging the run.
        int updates = 0;
        while (!splash->isFinished() && updates < limit) {
            splash->update();
            updates++;
        }
        return updates;
    }

    std::unique_ptr<VyGame> game;
    std::unique_ptr<KWindowD3D9> window;
    std::unique_ptr<VySplashScreen> splash;
};

}  // namespace

TEST(SplashFade, FadesInHoldsAndFadesOut) {
    struct Case {
        double elapsed;
        float fade;
    } cases[] = {{0, 0}, {500, 0.5f}, {1000, 1}, {2999, 1}, {3000, 1}, {3500, 0.5f}, {4000, 0}, {4500, 0}};
    // The fade rises over the first 1000 ms, holds until 3000 and falls until 4000. At 3500 that
    // gives (4000 - 3500) / 1000 = 0.5, and past the end it stays at 0.
    for (const Case &c : cases) EXPECT_NEAR(VySplashScreen::fadeAt(c.elapsed), c.fade, 1e-6) << c.elapsed;
}

TEST(SplashFit, PicturesKeepTheirShapeAndAreCentred) {
    struct Case {
        float w, h, x1, y1, x2, y2;
    } cases[] = {
        {2048, 768, 0, 192, 1024, 576},  // wider than the screen: touches left and right
        {100, 200, 320, 0, 704, 768},    // taller: touches top and bottom
        {512, 384, 0, 0, 1024, 768},     // same shape: fills the screen
        {0, 0, 0, 0, 0, 0},              // no picture size: an empty rectangle
    };
    for (const Case &c : cases) {
        float x1, y1, x2, y2;
        // The smaller of the two scales wins. For 100 x 200 that is 768 / 200 = 3.84, so the width
        // is 384 and the left edge (1024 - 384) / 2 = 320.
        VySplashScreen::fitRect(1024, 768, c.w, c.h, x1, y1, x2, y2);
        EXPECT_FLOAT_EQ(x1, c.x1);
        EXPECT_FLOAT_EQ(y1, c.y1);
        EXPECT_FLOAT_EQ(x2, c.x2);
        EXPECT_FLOAT_EQ(y2, c.y2);
    }
}

TEST_F(SplashTest, WithoutPicturesTheSequenceStillTakesOnePictureTime) {
    splash = std::make_unique<VySplashScreen>(game.get());
    EXPECT_EQ(splash->picture, nullptr);
    EXPECT_EQ(VySplashScreen::pictureIndex(), VySplashScreen::kPictureCount);
    EXPECT_EQ(runUntilFinished(), 40);  // 40 frames of 100 ms
}

TEST_F(SplashTest, ASkipOnlyShortensTheHold) {
    splash = std::make_unique<VySplashScreen>(game.get());
    g_skipHeld = true;
    for (int i = 0; i < 5; i++) splash->update();
    EXPECT_DOUBLE_EQ(splash->elapsed, 500.0) << "a click during the fade-in does nothing";

    g_skipHeld = false;
    for (int i = 0; i < 10; i++) splash->update();
    EXPECT_DOUBLE_EQ(splash->elapsed, 1500.0);
    g_skipHeld = true;
    // The skip sets the clock to the start of the fade-out, exactly 3000, and the frame's own 100
    // ms are not added on top.
    splash->update();
    EXPECT_DOUBLE_EQ(splash->elapsed, 3000.0) << "a click during the hold starts the fade-out";
    splash->update();
    EXPECT_DOUBLE_EQ(splash->elapsed, 3100.0) << "a click during the fade-out does nothing";

    game->lastFrameTime = 0.0;  // a frame time of 0 still moves the clock
    splash->update();
    EXPECT_GT(splash->elapsed, 3100.0);
}

TEST_F(SplashTest, PicturesFollowEachOtherAndMissingOnesAreSkipped) {
    KSystem::rendererType = 3;
    KGraphicD3D9::installDeviceHooks();
    window = std::make_unique<KWindowD3D9>();
    window->setWindowedSize(320, 240);
    // The skip leaves the test body at once, but TearDown() still runs, so it has to cope with a
    // splash that was never made.
    if (!window->createGameWindow(1024, 768, 32, true, "splash test")) GTEST_SKIP() << "no headless OpenGL device";
    game->window = window.get();

    writePicture("splash/splash.png", 64, 48);
    writePicture("data/splash/qpx_hd.png", 32, 32);
    writePicture("data/splash/VelmorLogoStatic.png", 40, 20);
    // The layout is set by hand to a 4:3 area. The 64 x 48 picture has the same shape, so its
    // fitted rectangle spans the full width of 1024.
    game->layout.visibleWidth = 1024;
    game->layout.visibleHeight = 768;

    splash = std::make_unique<VySplashScreen>(game.get());
    EXPECT_TRUE(splash->hdList);
    ASSERT_NE(splash->picture, nullptr);
    EXPECT_EQ(VySplashScreen::pictureIndex(), 0);
    float x1, y1, x2, y2;
    splash->fitImage(x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x2 - x1, 1024.0f);

    // Held through every picture: each takes 21 frames (1.1 s, then the fade-out from 3 s).
    g_skipHeld = true;
    // Ten updates reach 1000 ms, the eleventh jumps to 3000 and ten more reach 4000, where the
    // next picture starts with its clock at 0.
    for (int i = 0; i < 21; i++) splash->update();
    EXPECT_EQ(VySplashScreen::pictureIndex(), 1);
    EXPECT_DOUBLE_EQ(splash->elapsed, 0.0);
    // The background colour is checked only after the second picture has had an update of its own.
    splash->update();
    EXPECT_EQ(window->getClearColor(), 0xFF003565u) << "the second picture shows on dark blue";

    // With the update above this makes 21 for the second picture. Index 2 has no file, so the
    // sequence moves straight to index 3, the picture 40 pixels wide.
    for (int i = 0; i < 20; i++) splash->update();
    EXPECT_EQ(VySplashScreen::pictureIndex(), 3) << "the missing partner logo is skipped";
    ASSERT_NE(splash->picture, nullptr);
    EXPECT_FLOAT_EQ(splash->picture->getWidth(), 40.0f);

    EXPECT_EQ(runUntilFinished(), 21);
    EXPECT_EQ(VySplashScreen::pictureIndex(), VySplashScreen::kPictureCount);
    EXPECT_EQ(window->getClearColor(), 0xFF003565u) << "the blue background stays";
}
