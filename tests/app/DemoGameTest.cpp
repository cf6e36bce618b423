#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/GameFolder.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VySplashScreen.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/resources/VyResourceHooks.h"
#include "framework/system/KSystem.h"

namespace fs = std::filesystem;

// The demo game as the build made it, played headless: the window opens, the splash pictures
// come from data.pak (the test holds the skip input so that each one is cut short), the engine
// starts, finds no content to load, says so, and the game ends normally with its options saved.
TEST(DemoGame, PlaysHeadlessUntilTheEmptyContentListEndsIt) {
    const fs::path demo = VY_DEMO_GAME_DIR;
    ASSERT_TRUE(fs::exists(demo / "game.xml")) << demo;
    ASSERT_TRUE(fs::exists(demo / "data.pak")) << demo;
    const fs::path folder = gameFolder();
    fs::copy_file(demo / "game.xml", folder / "game.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(demo / "data.pak", folder / "data.pak", fs::copy_options::overwrite_existing);

    vyInstallResourceHooks();
    vyInstallMedia();
    vyInstallLocale();
    VySplashScreen::setSkipInput([] { return true; });
    const int exitCode = gameMain();
    VySplashScreen::setSkipInput(nullptr);

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(VySplashScreen::pictureIndex(), VySplashScreen::kPictureCount) << "the splash ran to its end";
    const std::string log(KSystem::memoryLog(), size_t(KSystem::memoryLogSize()));
    if (log.find("game window successfully created") == std::string::npos) GTEST_SKIP() << "no headless OpenGL";
    EXPECT_NE(log.find("Loading error: No content to load"), std::string::npos) << log;
    EXPECT_NE(log.find("Game: state path is " + (folder / "userdata" / "Velmor" / "ClockmakersLantern").string()),
              std::string::npos);

    const std::string options = readTextFile(folder / "userdata" / "Velmor" / "ClockmakersLantern" / "options.cfg");
    EXPECT_EQ(options.rfind("fullscreen=1\nhardware_cursor=0\nmusic=0.750\n", 0), 0u) << options;
}
