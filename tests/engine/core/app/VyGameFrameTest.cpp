#include <gtest/gtest.h>

#include <memory>

#include "tests/support/GameFolder.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsWindow.h"

TEST(GameFrame, AFrameThatDrawsNothingShowsTheClearColourNotTheFrameBefore) {
    gameFolder();
    KSystem::rendererType = 3;
    auto window = std::make_unique<KWindowD3D9>();
    window->setWindowedSize(64, 48);
    if (!window->createGameWindow(64, 48, 32, true, "frame test")) GTEST_SKIP() << "no headless OpenGL device";
    VyGame game;
    game.window = window.get();
    // An engine that is not initialised runs no frames: nothing covers the screen.
    game.engine = std::make_unique<VyEngine>(&game);
    // What the previous frame drew: red all over.
    window->setClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    window->setWorldView(0, 0, 0, 1, true);
    window->setClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(game.frame());

    KImage image;
    ASSERT_TRUE(window->getBackBufferAsImage(64, 48, &image));
    EXPECT_EQ(image.pixels[0], 0xFF00FF00u) << "the clear colour, green";
    EXPECT_EQ(image.pixels[24 * 64 + 32], 0xFF00FF00u);
    image.freePixels();
    game.engine.reset();
    game.window = nullptr;
}

namespace {

uint32_t centreOf(KWindowD3D9 &window) {
    KImage image;
    EXPECT_TRUE(window.getBackBufferAsImage(64, 48, &image));
    const uint32_t pixel = image.pixels ? image.pixels[24 * 64 + 32] : 0;
    image.freePixels();
    return pixel;
}

}  // namespace

// The system going to sleep while the game is in full screen (the window hands it the suspend
// event) holds the frame step: frames draw nothing until the resume event, and then draw again.
TEST(GameFrame, TheFrameStepDoesNoWorkFromASuspendToTheResume) {
    gameFolder();
    KSystem::rendererType = 3;
    auto window = std::make_unique<KWindowD3D9>();
    window->setWindowedSize(64, 48);
    if (!window->createGameWindow(64, 48, 32, true, "suspend test")) GTEST_SKIP() << "no headless OpenGL device";
    VyGame game;
    game.window = window.get();
    game.engine = std::make_unique<VyEngine>(&game);
    VyGame::setInstance(&game);
    window->setEventCallback(&VyGame::onWindowEvent);
    game.setOption(VyGame::kFullscreen, 1.0f);

    // The frame the suspend arrives in ends as any other.
    window->getHwnd()->postMessage(OsMsg::PowerBroadcast, OsMsg::PowerSuspend, 0);
    window->setClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(game.suspended);
    EXPECT_EQ(centreOf(*window), 0xFF00FF00u);

    window->setClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.frame());
    EXPECT_EQ(centreOf(*window), 0xFF00FF00u) << "held frames draw nothing";

    window->getHwnd()->postMessage(OsMsg::PowerBroadcast, OsMsg::PowerResumeAutomatic, 0);
    ASSERT_TRUE(game.frame());  // the held step still reads the window's messages
    EXPECT_FALSE(game.suspended);
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(centreOf(*window), 0xFF0000FFu) << "red: the frame step runs again";

    window->setEventCallback(nullptr);
    VyGame::setInstance(nullptr);
    game.engine.reset();
    game.window = nullptr;
}
