/*
 * Checks how VyGame turns a game description and a desktop size into a visible area and a window
 * plan. Each test hands a GameInfo to describe(), which computes the layout, and the tests about
 * windows then call planWindow() with a Desktop that answers whether a size fits. planWindow()
 * also changes the game: on a nearly square desktop it clears wideScreen and updates the layout,
 * so a second plan has to start from a fresh describe().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/GameFolder.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyScreenLayout.h"

namespace {

// A desktop of a given size: a window fits when it is not larger.
struct Desktop {
    int width, height;
    // Static with an untyped first parameter because planWindow() takes a plain function pointer
    // plus a user pointer. That pointer must be a Desktop, as the cast does not check it.
    static bool fits(void *user, int w, int h) {
        const auto *desktop = static_cast<Desktop *>(user);
        return w <= desktop->width && h <= desktop->height;
    }
};

class ScreenLayout : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        removeGameFile("game.xml");
    }

    // A game with the given description, its layout computed as at start-up.
    void describe(const VyGame::GameInfo &info) {
        // An earlier planWindow() may have cleared wideScreen, so it is set from the description
        // again before the layout is computed.
        game.gameInfo = info;
        game.wideScreen = info.wideScreen;
        game.computeScreenLayout();
    }

    // GoogleTest builds a new fixture for each test, so a wideScreen cleared in one test does not
    // reach the next.
    VyGame game;
};

}  // namespace

TEST_F(ScreenLayout, TheVisibleAreaFollowsTheDescription) {
    VyGame::GameInfo info;
    describe(info);
    EXPECT_FLOAT_EQ(game.layout.visibleWidth, 2560.0f);
    EXPECT_FLOAT_EQ(game.layout.visibleHeight, 1536.0f);
    EXPECT_FLOAT_EQ(game.layout.centreX, 1280.0f);
    EXPECT_FLOAT_EQ(game.layout.centreY, 768.0f);
    EXPECT_FLOAT_EQ(game.layout.offsetX, 0.0f);

    // In portrait the height follows from the width: 1536 * 4 / 3 = 2048, with the centre at 1536
    // / 2 = 768. The wide width stays 2560 although it is not what is visible.
    info.wideScreen = false;
    info.portraitMode = true;
    describe(info);
    EXPECT_FLOAT_EQ(game.layout.visibleWidth, 1536.0f);
    EXPECT_FLOAT_EQ(game.layout.visibleHeight, 2048.0f);
    EXPECT_FLOAT_EQ(game.layout.centreX, 768.0f);
    EXPECT_FLOAT_EQ(game.layout.wideScreenWidth, 2560.0f);
}

TEST_F(ScreenLayout, ANearlySquareDesktopTurnsWideScreenOff) {
    describe(VyGame::GameInfo{});  // aspects: normal 4/3, wide 5/3; desktop 1.25
    Desktop desktop{1280, 1024};
    // 1280 / 1024 = 1.25 lies nearer to 4/3 than to 5/3, so the plan drops to the normal shape. A
    // 1024 x 768 window fits this desktop, and the game area becomes 2048 x 1536.
    const VyGame::WindowPlan plan = game.planWindow(desktop.width, desktop.height, &Desktop::fits, &desktop);
    EXPECT_FALSE(plan.wideScreen);
    EXPECT_FALSE(game.wideScreen);
    EXPECT_EQ(plan.windowedWidth, 1024);
    EXPECT_EQ(plan.windowedHeight, 768);
    EXPECT_EQ(plan.gameWidth, 2048);
    EXPECT_EQ(plan.gameHeight, 1536);
    EXPECT_FLOAT_EQ(game.layout.visibleWidth, 2048.0f);
    EXPECT_FLOAT_EQ(game.layout.centreX, 1024.0f);
    // The normal area sits in the middle of the wide one: (2560 - 2048) / 2 = 256.
    EXPECT_FLOAT_EQ(game.layout.offsetX, 256.0f);

    // The plan above left wideScreen off, so the description is applied again to start the next
    // case from the same state.
    describe(VyGame::GameInfo{});
    Desktop small{1000, 700};  // 1024 x 768 does not fit either
    const VyGame::WindowPlan smallPlan = game.planWindow(small.width, small.height, &Desktop::fits, &small);
    EXPECT_EQ(smallPlan.windowedWidth, 800);
    EXPECT_EQ(smallPlan.windowedHeight, 600);
}

TEST_F(ScreenLayout, AWideDesktopKeepsWideScreen) {
    describe(VyGame::GameInfo{});
    Desktop wide{1920, 1080};
    // 1920 / 1080 is about 1.78, so wide screen stays on. The 1280 x 768 window is half the 2560 x
    // 1536 game area in each direction.
    VyGame::WindowPlan plan = game.planWindow(wide.width, wide.height, &Desktop::fits, &wide);
    EXPECT_TRUE(plan.wideScreen);
    EXPECT_EQ(plan.windowedWidth, 1280);
    EXPECT_EQ(plan.windowedHeight, 768);
    EXPECT_EQ(plan.gameWidth, 2560);
    EXPECT_EQ(plan.gameHeight, 1536);
    EXPECT_FLOAT_EQ(game.layout.offsetX, 0.0f);

    describe(VyGame::GameInfo{});
    Desktop narrowWide{1200, 700};  // wide in shape, too small for 1280 x 768
    // The fallback changes the size but keeps the 5/3 shape: 1280 is more than 1200 and 768 more
    // than 700, so the window becomes 1000 x 600.
    plan = game.planWindow(narrowWide.width, narrowWide.height, &Desktop::fits, &narrowWide);
    EXPECT_TRUE(plan.wideScreen);
    EXPECT_EQ(plan.windowedWidth, 1000);
    EXPECT_EQ(plan.windowedHeight, 600);
}

TEST_F(ScreenLayout, ANormalGameUsesItsOwnSize) {
    VyGame::GameInfo info;
    info.screenWidth = 1024;
    info.screenHeight = 768;
    info.wideScreen = false;
    info.wideScreenWidth = 1024;
    describe(info);
    Desktop desktop{1920, 1080};
    // A wide desktop does not turn wide screen on for a game whose description has it off.
    const VyGame::WindowPlan plan = game.planWindow(desktop.width, desktop.height, &Desktop::fits, &desktop);
    EXPECT_FALSE(plan.wideScreen);
    EXPECT_EQ(plan.windowedWidth, 1024);
    EXPECT_EQ(plan.windowedHeight, 768);
    EXPECT_EQ(plan.gameWidth, 1024);
    EXPECT_EQ(plan.gameHeight, 768);
}

TEST_F(ScreenLayout, DegenerateSizesNeverDivideByZero) {
    struct Case {
        bool portrait;
        float screenHeight;
        int desktopWidth, desktopHeight;
    } cases[] = {
        {true, 1536, 1000, 1440},                          // taller than 1120: 1024 / (height - 96) is 0
        {true, 1536, 60, 96},                              // no room left under the margin
        {true, 1536, 0, 0},       {false, 0, 1280, 1024},  // zero screen height
        {false, 1536, 0, 0},                               // no desktop size
    };
    for (const Case &c : cases) {
        VyGame::GameInfo info;
        info.portraitMode = c.portrait;
        info.screenHeight = c.screenHeight;
        describe(info);
        Desktop desktop{c.desktopWidth, c.desktopHeight};
        const VyGame::WindowPlan plan = game.planWindow(c.desktopWidth, c.desktopHeight, &Desktop::fits, &desktop);
        // Zero is accepted here because a desktop of 0 x 0 has no room for a window; a negative
        // size is not.
        EXPECT_GE(plan.windowedWidth, 0);
        EXPECT_GE(plan.windowedHeight, 0);
        // A float division by zero yields infinity or NaN without stopping the program, so the
        // layout has to be tested for it explicitly.
        EXPECT_TRUE(std::isfinite(game.layout.visibleWidth));
        EXPECT_TRUE(std::isfinite(game.layout.centreY));
        // A portrait game must still get a window with an area, even when the desktop reports 60 x
        // 96 or 0 x 0.
        if (c.portrait && !plan.wideScreen) {
            EXPECT_GT(plan.windowedWidth, 0);
            EXPECT_GT(plan.windowedHeight, 0);
        }
    }
}
