/*
 * Checks KGame's timing, spare buffers, built-in strings, state folder and fatal file error
 * through a small concrete subclass that opens no window. Most tests set public fields or folder
 * names on that subclass, call one method, then read back the fields, the disk or the text added
 * to KSystem's memory log. The folder tests point XDG_DATA_HOME at a temporary folder before
 * calling createStateFolder, so the real user data stays untouched.
 */
#include "framework/window/KGame.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Supplies the overrides KGame needs to be instantiated. The folder names are public strings so
// that a test can change them before createStateFolder reads them; the returned pointers hold only
// until the string is next changed.
class TestGame : public KGame {
public:
    std::string company = "Company";
    std::string game = "Game";
    const char *getWindowTitle() override { return "Test Game"; }
    const char *getGameFolderName() override { return game.c_str(); }
    const char *getCompanyFolderName() override { return company.c_str(); }
    const char *getGameVersion() override { return "1.0"; }
    bool run() override { return true; }
};

TEST(KGameTiming, FrameTimesBecomeWhole10msTicks) {
    struct Case {
        const char *name;
        // Milliseconds: positive is time in hand, negative is time owed.
        double startAccumulator;
        std::vector<double> frameTimes;
        std::vector<int> ticks;
        double endAccumulator;
    };
    // Each frame time is subtracted from the accumulator, and every whole 10 ms owed is paid back
    // as a tick. At 16.67 ms a frame: -16.67 gives 1 tick and leaves -6.67, then -23.34 gives 2
    // and leaves -3.34, then -20.01 gives 2 and leaves -0.01.
    const Case cases[] = {
        {"a frame time of 0", 0, {0}, {0}, 0},
        {"one long stall owes at most 200 ms", 0, {5000}, {20}, 0},
        {"60 frames per second", 0, {16.67, 16.67, 16.67}, {1, 2, 2}, -0.01},
        {"a balance in hand is spent first", 7, {5, 5}, {0, 0}, -3},
        {"the remainder carries over", 0, {9.5, 9.5, 9.5}, {0, 1, 1}, -8.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double accumulator = c.startAccumulator;
        for (size_t i = 0; i < c.frameTimes.size(); ++i)
            EXPECT_EQ(KGame::takeTicks(accumulator, c.frameTimes[i]), c.ticks[i]) << "frame " << i;
        // A tolerance is needed because values such as 16.67 have no exact binary form.
        EXPECT_NEAR(accumulator, c.endAccumulator, 1e-9);
    }
}

TEST(KGameTiming, WithoutAWindowNothingChanges) {
    TestGame game;
    // 55 ms owed would be worth 5 ticks, so an update that went ahead would show in both fields.
    game.timeAccumulator = -55;
    game.tickCount = 3;
    game.updateTiming();
    EXPECT_EQ(game.tickCount, 3);
    EXPECT_EQ(game.timeAccumulator, -55);
}

TEST(KGameLifetime, FreeBuffersReleasesEverySpareBuffer) {
    TestGame game;
    game.spareBuffers[0] = malloc(8);
    game.spareBuffers[3] = malloc(8);
    game.freeBuffers();
    // The pointers must be cleared as well as freed, or the destructor would free them a second
    // time.
    for (void *buffer : game.spareBuffers) EXPECT_EQ(buffer, nullptr);
    game.spareBuffers[1] = malloc(64);  // the destructor frees what is left
}

TEST(KGameBuiltinStrings, ExactIdsOnly) {
    TestGame game;
    EXPECT_STREQ(game.getBuiltinString("BUILTIN_REPORT_QUIT"), "Quit");
    EXPECT_STREQ(game.getBuiltinString("BUILTIN_ERR_FILE"), "Error opening file: %s");
    EXPECT_STREQ(game.getBuiltinString("BUILTIN_REPORT_EMAIL_SUBJECT"), "%s crash report");
    // Remembers where the log ends, so that only text added by the failing lookup is compared.
    int before = KSystem::memoryLogSize();
    EXPECT_EQ(game.getBuiltinString("builtin_report_quit"), nullptr);
    // Skips the line's first 8 characters, which the test leaves unchecked.
    EXPECT_EQ(std::string(KSystem::memoryLog() + before, KSystem::memoryLogSize() - before).substr(8),
              ": Game: unknown built-in string ID 'builtin_report_quit'\n");
}

TEST(KGameStateFolder, CompanyThenGameUnderTheUserDataFolder) {
    TempFolder folder;
    EnvOverride xdg("XDG_DATA_HOME", folder.path().c_str());
    TestGame game;
    int before = KSystem::memoryLogSize();
    game.createStateFolder();
    EXPECT_EQ(std::string(game.statePath), folder / "Company/Game");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Company/Game"));
    std::string log(KSystem::memoryLog() + before, KSystem::memoryLogSize() - before);
    EXPECT_NE(log.find("Game: state path is " + (folder / "Company/Game") + "\n"), std::string::npos);

    game.createStateFolder();  // already there: same path, no harm
    EXPECT_EQ(std::string(game.statePath), folder / "Company/Game");
}

TEST(KGameStateFolder, NamesFromDataStayOneFolderLevel) {
    TempFolder folder;
    EnvOverride xdg("XDG_DATA_HOME", (folder / "share").c_str());
    TestGame game;
    game.company = "..";
    game.game = "../../escape";
    game.createStateFolder();
    std::string state = game.statePath;
    ASSERT_EQ(state.rfind(folder / "share/", 0), 0u) << state;
    // A name that is just ".." becomes "_", while slashes inside a name become underscores, so
    // neither can climb out of the data folder.
    EXPECT_EQ(state, folder / "share/_/.._.._escape");
    EXPECT_TRUE(std::filesystem::is_directory(state));
    EXPECT_FALSE(std::filesystem::exists(folder / "escape"));
}

TEST(KGameStateFolder, LongNamesAreCutWithinThePathBuffer) {
    TempFolder folder;
    EnvOverride xdg("XDG_DATA_HOME", folder.path().c_str());
    TestGame game;
    game.company = std::string(200, 'c');
    game.game = std::string(200, 'g');
    game.createStateFolder();
    // The two names alone take 400 characters, so the path is cut at 259 plus the terminator; the
    // cut falls at the end and the start survives.
    EXPECT_EQ(strlen(game.statePath), 259u);
    EXPECT_EQ(std::string(game.statePath).rfind(folder.path() + "/ccc", 0), 0u);
}

TEST(KGameDeathTest, FatalFileErrorLogsAlertsAndEnds) {
    EnvOverride driver("SDL_VIDEODRIVER", "offscreen");
    TestGame game;
    // The call ends its process, so it runs in a child whose exit code and stderr are matched: the
    // log line first, then the alert.
    EXPECT_EXIT(
        game.fatalFileError("data/missing.png"), testing::ExitedWithCode(1),
        "Game: error opening file: data/missing.png\n.*System: Test Game: Error opening file: data/missing.png");
}

}  // namespace
