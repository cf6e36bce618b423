#include <gtest/gtest.h>

#include <memory>

#include "tests/support/GameFolder.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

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
