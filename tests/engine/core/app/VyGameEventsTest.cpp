/*
 * Feeds hand-made window events to the game's static event callback and checks that a suspend
 * event sets the suspended flag only in full screen, that resume clears it, and that other events
 * leave it alone.
 */
#include <gtest/gtest.h>

#include "tests/support/GameFolder.h"
#include "engine/core/app/VyGame.h"
#include "framework/window/KEvent.h"

namespace {

bool send(int type) {
    KEvent event{};
    event.type = type;
    return VyGame::onWindowEvent(&event);
}

}  // namespace

TEST(GameEvents, ASuspendStopsTheFrameStepOnlyInFullScreen) {
    gameFolder();
    EXPECT_TRUE(send(KEvent::kSuspend)) << "without a game every event is still accepted";

    // The callback is static and finds its game through the registered instance, so registration
    // comes before the events that should reach it.
    VyGame game;
    VyGame::setInstance(&game);
    game.setOption(VyGame::kFullscreen, 0.0f);
    EXPECT_TRUE(send(KEvent::kSuspend));
    EXPECT_FALSE(game.suspended) << "windowed: the game keeps running";

    game.setOption(VyGame::kFullscreen, 1.0f);
    send(KEvent::kSuspend);
    EXPECT_TRUE(game.suspended);
    send(KEvent::kResume);
    EXPECT_FALSE(game.suspended);

    // Events the game does not handle, and handled ones with no window or engine, change nothing.
    for (int type : {KEvent::kButtonDown, KEvent::kKeyDown, KEvent::kChar, KEvent::kActivated, KEvent::kDeactivated,
                     KEvent::kLowMemory, KEvent::kMouseMove})
        EXPECT_TRUE(send(type)) << type;
    EXPECT_FALSE(game.suspended);
    // The game is a local object, so the instance pointer is cleared before it goes out of scope.
    VyGame::setInstance(nullptr);
}
