// Key codes, the mapping of the pointer through the game area, and the keyboard-driven cursor.

#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "framework/window/KInput.h"
#include "platform/os/OsWindow.h"

namespace {

TEST(KInputKeys, VirtualKeysToFrameworkCodes) {
    struct Case {
        uint32_t vk;
        int code;
    };
    const Case cases[] = {
        {37, 0},
        {38, 1},
        {40, 2},
        {39, 3},
        {32, 4},
        {160, 5},
        {161, 6},
        {13, 7},
        {163, 8},
        {162, 9},
        {112, 10},
        {123, 21},
        {8, 22},
        {9, 23},
        {27, 24},
        {65, 25},
        {90, 50},
        {48, 51},
        {57, 60},
        {96, 61},
        {105, 70},
        {106, 71},
        {107, 72},
        {109, 73},
        {110, 74},
        {111, 75},
        {12, 76},
        {18, 77},
        {91, 78},
        {92, 79},
        {144, 80},
        {145, 81},
        {186, 82},
        {192, 88},
        {219, 89},
        {222, 92},
        {35, 93},
        {36, 94},
        {46, 95},
        {45, 96},
        {44, 97},
        {33, 98},
        {34, 99},
        // Key messages carry plain Shift and Control, which have no code; nor do unlisted keys.
        {16, 100},
        {17, 100},
        {108, 100},
        {255, 100},
        {300, 100},
        {0xFFFFFFFFu, 100},
    };
    for (const Case &c : cases) EXPECT_EQ(KInput::translateKey(c.vk), c.code) << "virtual key " << c.vk;
    for (int code = 0; code < 100; ++code) EXPECT_EQ(KInput::translateKey(KInput::virtualKeyOf(code)), code);
}

TEST(KInputNoWindow, PositionsAreZeroWithoutAWindow) {
    KInput::forgetWindow();
    EXPECT_EQ(KInput::getMouseX(), 0);
    EXPECT_EQ(KInput::getMouseY(), 0);
    EXPECT_EQ(KInput::getCursorX(), 0);
    KInput::setMousePosition(10, 10);  // nothing to move, nothing happens
}

using KInputMapping = WindowTest;

TEST_F(KInputMapping, PointerGoesThroughOffsetAndScale) {
    OsWindow *os = window->getHwnd();
    EXPECT_FALSE(KInput::setMouseMapping(0, 0, 1.0f, 1.0f));  // as creation left it
    EXPECT_TRUE(KInput::setMouseMapping(160, 0, 0.8f, 0.8f));
    os->warpCursor(160, 100);
    EXPECT_EQ(KInput::getMouseX(), 0);
    EXPECT_EQ(KInput::getMouseY(), 80);
    EXPECT_EQ(KInput::getCursorX(), 0);   // (160 + 0.5 - 160) x 0.8
    EXPECT_EQ(KInput::getCursorY(), 80);  // 100.5 x 0.8

    KInput::setMousePosition(40, 40);  // game units back to client pixels
    int x = 0, y = 0;
    os->cursorPosition(x, y);
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 50);
}

TEST_F(KInputMapping, ArrowKeysMoveTheVirtualCursor) {
    KInput::setMouseMapping(0, 0, 0.5f, 0.5f);
    KInput::mouseEnabled = false;
    KInput::cursorSpeed = 7.9f;
    OsInputState::set(39, true);          // Right held
    EXPECT_EQ(KInput::getMouseX(), 310);  // 500 + 7, held at the game width - 10
    OsInputState::set(39, false);
    OsInputState::set(37, true);  // Left held
    EXPECT_EQ(KInput::getMouseX(), 303);
    EXPECT_EQ(KInput::getMouseX(), 296);
    OsInputState::set(37, false);
    // The system cursor follows, in client pixels.
    int x = 0, y = 0;
    window->getHwnd()->cursorPosition(x, y);
    EXPECT_EQ(x, 592);
    EXPECT_EQ(KInput::getCursorX(), 296);

    OsInputState::set(40, true);  // Down held: y stops at the game height - 10
    for (int i = 0; i < 100; ++i) KInput::getMouseY();
    EXPECT_EQ(KInput::getMouseY(), 230);
    OsInputState::set(40, false);

    KInput::cursorSpeed = 0.9f;  // truncated to 0: nothing moves
    OsInputState::set(39, true);
    EXPECT_EQ(KInput::getMouseX(), 296);
    OsInputState::set(39, false);
    KInput::mouseEnabled = true;
}

}  // namespace
