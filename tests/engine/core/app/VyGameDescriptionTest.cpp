/*
 * Checks how a game's XML description becomes settings, first from text in memory, then through a
 * whole game object. The in-memory tests run a string through the parser and compare the resulting
 * fields. The others write game.xml into the test game folder and construct a VyGame, whose
 * constructor reads it, so the file must be in place before the object exists. The folder is
 * shared between tests, so they remove game.xml again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "engine/core/app/VyGame.h"
#include "framework/system/KSystem.h"
#include "platform/os/OsInstance.h"

namespace {

// The name starts out wrong, so a test that then finds "VelmorGame" knows the parser itself put
// the defaults back, even when it reports failure. A null ok means the caller ignores the result.
VyGame::GameInfo parse(const std::string &text, bool *ok = nullptr) {
    VyGame::GameInfo info;
    info.gameName = "not reset";
    const bool result = VyGame::parseGameDescription(text.data(), text.size(), info);
    if (ok) *ok = result;
    return info;
}

std::string game(const std::string &body) { return "<?xml version=\"1.0\"?><Game>" + body + "</Game>"; }

}  // namespace

// Only the first character counts: 1, T, t, Y or y gives true. " yes" is false because its leading
// space is not skipped. WideScreen defaults to true, so a false result also proves that the
// element was read.
TEST(GameDescription, BooleansAreTrueWhenTheTextStartsWithOneOfFiveLetters) {
    struct Case {
        const char *text;
        bool expected;
    } cases[] = {
        {"1", true},   {"True", true}, {"true", true}, {"Yes", true},   {"y", true},
        {"no", false}, {"0", false},   {"", false},    {" yes", false}, {"false", false},
    };
    for (const Case &c : cases) {
        const VyGame::GameInfo info = parse(game(std::string("<WideScreen>") + c.text + "</WideScreen>"));
        EXPECT_EQ(info.wideScreen, c.expected) << "'" << c.text << "'";
    }
    EXPECT_FALSE(parse(game("<WideScreen/>")).wideScreen);
}

TEST(GameDescription, MissingElementsKeepTheirDefaultsAndEmptyNumbersAreZero) {
    const VyGame::GameInfo defaults = parse(game(""));
    EXPECT_EQ(defaults.gameName, "VelmorGame");
    EXPECT_EQ(defaults.safeGameName, "VelmorGame");
    EXPECT_EQ(defaults.developerName, "Velmor");
    EXPECT_FLOAT_EQ(defaults.screenWidth, 2048.0f);
    EXPECT_FLOAT_EQ(defaults.screenHeight, 1536.0f);
    EXPECT_FLOAT_EQ(defaults.wideScreenWidth, 2560.0f);
    EXPECT_TRUE(defaults.wideScreen);
    EXPECT_TRUE(defaults.hdResolution);
    EXPECT_FALSE(defaults.collectorsEdition);
    EXPECT_FLOAT_EQ(defaults.fontScale, -1.0f);
    EXPECT_TRUE(defaults.gameVersion.empty());

    // An empty element is not a missing one: ScreenWidth drops from 2048 to 0. FontScale is the
    // exception, since its empty form ends at -1, the same as its default.
    const VyGame::GameInfo empty = parse(game("<ScreenWidth></ScreenWidth><FontScale/>"));
    EXPECT_FLOAT_EQ(empty.screenWidth, 0.0f);
    EXPECT_FLOAT_EQ(empty.fontScale, -1.0f);
}

TEST(GameDescription, ReadsEveryFieldAndLaterElementsWin) {
    // The second GameName has to replace the first, and the spaces around 1024 must not spoil the
    // number. The lower-case screenwidth comes after the real one, so a parser that ignored case
    // would end with 5.
    const VyGame::GameInfo info = parse(game(
        "<GameName>First</GameName><GameName>Lantern Hill</GameName><SafeGameName>LanternHill</SafeGameName>"
        "<GameVersion>1.2</GameVersion><ScreenWidth> 1024 </ScreenWidth><ScreenHeight>768.5</ScreenHeight>"
        "<WideScreenWidth>1366</WideScreenWidth><FontScale>0.75</FontScale><CollectorsEdition>1</CollectorsEdition>"
        "<HDResolution>n</HDResolution><iPhone>t</iPhone><ForceEngineFonts>Y</ForceEngineFonts>"
        "<RuntimeSoundLoading>1</RuntimeSoundLoading><PortraitMode>yes</PortraitMode>"
        "<screenwidth>5</screenwidth><Unknown>9</Unknown><DeveloperName>Someone</DeveloperName>"));
    EXPECT_EQ(info.gameName, "Lantern Hill");
    EXPECT_EQ(info.safeGameName, "LanternHill");
    EXPECT_EQ(info.gameVersion, "1.2");
    EXPECT_FLOAT_EQ(info.screenWidth, 1024.0f);  // names are case-sensitive: "screenwidth" is ignored
    EXPECT_FLOAT_EQ(info.screenHeight, 768.5f);
    EXPECT_FLOAT_EQ(info.wideScreenWidth, 1366.0f);
    EXPECT_FLOAT_EQ(info.fontScale, 0.75f);
    EXPECT_TRUE(info.collectorsEdition);
    EXPECT_FALSE(info.hdResolution);
    EXPECT_TRUE(info.iPhone);
    EXPECT_TRUE(info.forceEngineFonts);
    EXPECT_TRUE(info.runtimeSoundLoading);
    EXPECT_TRUE(info.portraitMode);
    EXPECT_EQ(info.developerName, "Velmor");  // never read from the file
}

TEST(GameDescription, BrokenDocumentsReportFailureAndKeepWhatWasRead) {
    bool ok = true;
    // ScreenWidth is never closed, so its 1024 is not applied and the default 2048 stands. The
    // next document is well-formed but fails as well, because its root is not Game.
    const VyGame::GameInfo broken = parse("<Game><ScreenWidth>1024</Game>", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(broken.screenWidth, 2048.0f);
    EXPECT_EQ(broken.gameName, "VelmorGame");

    parse("<?xml version=\"1.0\"?><Other><ScreenWidth>1024</ScreenWidth></Other>", &ok);
    EXPECT_FALSE(ok);
    parse("", &ok);
    EXPECT_FALSE(ok);
}

TEST(GameDescription, UnicodeDocumentsAreDetectedFromTheirFirstBytes) {
    // There is no XML declaration, so the leading byte order mark is what reveals UTF-16. The
    // parser takes a length in bytes, hence two for each code unit.
    const std::u16string text = u"\xFEFF<Game><GameName>\u00C9cho</GameName></Game>";
    VyGame::GameInfo info;
    ASSERT_TRUE(VyGame::parseGameDescription(reinterpret_cast<const char *>(text.data()), text.size() * 2, info));
    // The name comes out as UTF-8. The literal is split because the hex escape would otherwise
    // take the "c" of "cho" as another digit.
    EXPECT_EQ(info.gameName, "\xC3\x89"
                             "cho");
}

TEST(GameDescription, ASafeNameThatIsNotOneFolderLevelFallsBackToTheDefault) {
    // The safe name becomes the last level of the state folder's path, so separators, dot names
    // and an empty name are refused. Spaces and digits are accepted, as the last check shows.
    for (const char *name : {"../escape", "a/b", "back\\slash", "..", ".", ""}) {
        const VyGame::GameInfo info = parse(game(std::string("<SafeGameName>") + name + "</SafeGameName>"));
        EXPECT_EQ(info.safeGameName, "VelmorGame") << name;
    }
    EXPECT_EQ(parse(game("<SafeGameName>My Game 2</SafeGameName>")).safeGameName, "My Game 2");
}

TEST(GameDescription, TheGameReadsGameXmlFromItsFolderAndNamesItsStateFolder) {
    gameFolder();
    writeGameFile("game.xml", game("<GameName>A very long title that the window shows</GameName>"
                                   "<SafeGameName>StateTest</SafeGameName><GameVersion>3</GameVersion>"));
    {
        VyGame vyGame;
        EXPECT_STREQ(vyGame.getWindowTitle(), "A very long title that the window shows");
        EXPECT_STREQ(vyGame.getGameFolderName(), "StateTest");
        EXPECT_STREQ(vyGame.getCompanyFolderName(), "Velmor");
        EXPECT_STREQ(vyGame.getGameVersion(), "3");

        vyGame.createStateFolder();
        const std::filesystem::path expected = gameFolder() / "userdata" / "Velmor" / "StateTest";
        EXPECT_EQ(std::string(vyGame.statePath), expected.string());
        EXPECT_TRUE(std::filesystem::is_directory(expected));
    }

    // Both names are cut to their buffer size less one, which leaves room for the terminator. The
    // 180 characters must at least fill both buffers: if either constant grows beyond 181, this
    // name has to grow too.
    const std::string longName(180, 'x');
    writeGameFile("game.xml",
                  game("<GameName>" + longName + "</GameName><SafeGameName>" + longName + "</SafeGameName>"));
    {
        VyGame vyGame;
        EXPECT_EQ(strlen(vyGame.getWindowTitle()), size_t(VyGame::kWindowTitleSize - 1));
        EXPECT_EQ(strlen(vyGame.getGameFolderName()), size_t(VyGame::kFolderNameSize - 1));
    }

    removeGameFile("game.xml");
    VyGame defaults;
    EXPECT_STREQ(defaults.getGameFolderName(), "VelmorGame");
    EXPECT_TRUE(defaults.wideScreen);
}

// A game.xml that is missing, not XML or without its "Game" element says so in the log, with the
// folder that was searched; the defaults stand.
TEST(GameDescription, AMissingOrBrokenGameXmlIsLoggedWithTheFolderSearched) {
    gameFolder();
    const struct {
        const char *text;  // null: no game.xml
        const char *logged;
    } cases[] = {
        {nullptr, "no game.xml in data.pak or the game folder "},
        {"<Game><ScreenWidth>1024</Game>", "cannot load game.xml: not well-formed XML"},
        {"<Other/>", "game.xml has no \"Game\" element"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logged);
        if (c.text) writeGameFile("game.xml", c.text);
        else removeGameFile("game.xml");
        // The capture starts before the game is constructed, because the constructor writes the
        // line looked for.
        LogCapture log;
        VyGame vyGame;
        const std::string text = log.text();
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_NE(text.find(gameFolder().string()), std::string::npos) << "the folder searched is named";
        EXPECT_STREQ(vyGame.getGameFolderName(), "VelmorGame");
    }
    removeGameFile("game.xml");
}

// A second start while another copy holds the game's lock ends with a line saying so.
TEST(GameDescription, AStartBesideARunningCopyEndsWithALogLine) {
    gameFolder();
    writeGameFile("game.xml", game("<SafeGameName>LockTest</SafeGameName>"));
    // The pipe carries the child's answer, "y" once it holds the lock. The parent blocks in read
    // until then, so the two starts cannot race.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The running copy: holds the lock until the test kills it.
        OsInstance::release();
        const bool other = KSystem::activateRunningInstance("LockTest");
        (void)!write(ready[1], other ? "n" : "y", 1);
        // The child must never return from here, or it would go on to run the remaining tests as a
        // second process.
        for (;;) pause();
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    {
        VyGame vyGame;
        LogCapture log;
        // Finding another copy is not an error: run still returns true, but opens no window.
        EXPECT_TRUE(vyGame.run());
        EXPECT_NE(log.text().find("Game: another copy of \"LockTest\" is running"), std::string::npos) << log.text();
        EXPECT_EQ(vyGame.hostWindow(), nullptr) << "nothing was opened";
    }
    kill(holder, SIGKILL);
    // Waiting reaps the killed child, so it is gone before the next test starts.
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    removeGameFile("game.xml");
}
