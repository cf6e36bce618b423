// The video system starts without an input method, yet the environment that programs the game
// starts inherit keeps the user's own input-method settings, set or not. Each case runs the test
// program again, so that the video system starts in it for the first time.

#include "platform/os/OsWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestChild.h"

namespace {

constexpr const char *kSide = "VY_DISPLAY_SIDE";

TEST(OsDisplay, StartingTheVideoSystemLeavesTheInputMethodSettingsAsTheyWere) {
    if (const char *expected = getenv(kSide)) {
        // "set": the user's values must be there after the start; "unset": still nothing.
        ASSERT_TRUE(OsDisplay::initVideo()) << OsWindow::lastError();
        const char *modifiers = getenv("XMODIFIERS");
        const char *module = getenv("SDL_IM_MODULE");
        if (std::string(expected) == "set") {
            ASSERT_NE(modifiers, nullptr);
            ASSERT_NE(module, nullptr);
            EXPECT_STREQ(modifiers, "@im=ibus");
            EXPECT_STREQ(module, "fcitx");
        } else {
            EXPECT_EQ(modifiers, nullptr);
            EXPECT_EQ(module, nullptr);
        }
        return;
    }
    const char *self = "OsDisplay.StartingTheVideoSystemLeavesTheInputMethodSettingsAsTheyWere";
    EXPECT_EQ(runTestAgain(self, {"XMODIFIERS=@im=ibus", "SDL_IM_MODULE=fcitx", std::string(kSide) + "=set"}), 0);
    EXPECT_EQ(runTestAgain(self, {"XMODIFIERS", "SDL_IM_MODULE", std::string(kSide) + "=unset"}), 0);
}

}  // namespace
