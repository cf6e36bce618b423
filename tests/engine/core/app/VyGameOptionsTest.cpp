#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "engine/core/app/VyGame.h"
#include "engine/core/save/VySaveWriter.h"
#include "framework/window/KGame.h"

namespace {

struct Options {
    ZValue values[VyGame::kOptionCount];
    Options() {
        for (ZValue &value : values) value.setNumber(0.5f);
    }
};

}  // namespace

TEST(GameOptions, ValuesAreClampedAndOnlyExactKeysCount) {
    struct Case {
        const char *line;
        VyGame::Option option;
        float expected;
    } cases[] = {
        {"fullscreen=7", VyGame::kFullscreen, 1.0f},
        {"fullscreen=-3", VyGame::kFullscreen, 0.0f},
        {"hardware_cursor=1", VyGame::kHardwareCursor, 1.0f},
        {"fixed_aspect_ratio=0", VyGame::kFixedAspectRatio, 0.0f},
        {"hd_graphics=0", VyGame::kHdGraphics, 0.0f},
        {"music=1.5", VyGame::kMusic, 1.0f},
        {"sfx=-0.25", VyGame::kSfx, 0.0f},
        {"voice=0.125", VyGame::kVoice, 0.125f},
        {"fullscreen =0", VyGame::kFullscreen, 0.5f},  // a blank before '=' is part of the key
        {"Music=0.1", VyGame::kMusic, 0.5f},
        {"music_fade_off=1", VyGame::kMusicFadeOff, 0.5f},  // never read from the file
        {"fullscreen", VyGame::kFullscreen, 0.5f},
    };
    for (const Case &c : cases) {
        Options options;
        VyGame::parseOptions(c.line, options.values);
        ASSERT_TRUE(options.values[c.option].isNumber()) << c.line;
        EXPECT_FLOAT_EQ(options.values[c.option].number, c.expected) << c.line;
    }
}

TEST(GameOptions, WrittenTextReadsBackTheSameAndIgnoresTheLocale) {
    // Numbers must not follow a locale that writes a decimal comma.
    const char *oldLocale = setlocale(LC_NUMERIC, nullptr);
    const std::string saved = oldLocale ? oldLocale : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");

    Options options;
    options.values[VyGame::kFullscreen].setNumber(0.6f);  // switches are rounded
    options.values[VyGame::kHardwareCursor].clear();      // not a number: written as 0
    options.values[VyGame::kMusic].setNumber(0.25f);
    options.values[VyGame::kSfx].setNumber(1.0f);
    options.values[VyGame::kVoice].clear();
    options.values[VyGame::kFixedAspectRatio].setNumber(0.0f);
    options.values[VyGame::kHdGraphics].setNumber(1.0f);
    const std::string text = VyGame::formatOptions(options.values);
    setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_EQ(text, "fullscreen=1\nhardware_cursor=0\nmusic=0.250\nsfx=1.000\nvoice=0.000\n"
                    "fixed_aspect_ratio=0\nhd_graphics=1\n");

    Options back;
    VyGame::parseOptions(text.c_str(), back.values);
    const float expected[] = {1, 0, 0.25f, 1, 0, 0, 1};
    for (int i = 0; i < VyGame::kMusicFadeOff; i++) EXPECT_FLOAT_EQ(back.values[i].number, expected[i]) << i;
}

TEST(GameOptions, TheGameKeepsItsOptionsInTheStateFolder) {
    gameFolder();
    writeGameFile("game.xml", "<Game><SafeGameName>OptionsTest</SafeGameName></Game>");
    VyGame game;
    EXPECT_EQ(game.optionSwitch(VyGame::kFullscreen), 1);
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), 0.75f);
    EXPECT_EQ(game.optionSwitch(VyGame::kHdGraphics), 1);

    EXPECT_FALSE(game.saveOptions()) << "no state folder yet, nothing is written";
    game.createStateFolder();
    const std::string path = game.optionsPath();
    EXPECT_EQ(path, std::string(game.statePath) + "/options.cfg");

    game.loadOptions();  // a missing file leaves the defaults
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kSfx), 0.75f);

    game.setOption(VyGame::kFullscreen, 0.0f);
    game.setOption(VyGame::kMusic, 0.3f);
    ASSERT_TRUE(game.saveOptions());
    EXPECT_NE(readTextFile(path).find("music=0.300\n"), std::string::npos);

    game.setDefaultOptions();
    game.loadOptions();
    EXPECT_EQ(game.optionSwitch(VyGame::kFullscreen), 0);
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), 0.3f);

    game.collectorsEdition = true;
    EXPECT_EQ(game.optionsPath(), std::string(game.statePath) + "/CE/options.cfg");
}

// While the engine runs, the file is written by its save writer (the frame that asked does not
// wait for the disk); the engine's end waits for that write, and the write after it (at the
// game's end, without an engine) comes last.
TEST(GameOptions, WhileTheEngineRunsItsSaveWriterWritesTheFile) {
    gameFolder();
    writeGameFile("game.xml", "<Game><SafeGameName>OptionsWriter</SafeGameName></Game>");
    VyGame game;
    game.createStateFolder();
    const std::string path = game.optionsPath();
    game.engine = std::make_unique<VyEngine>(&game);
    game.setOption(VyGame::kMusic, 0.3f);
    ASSERT_TRUE(game.saveOptions());
    game.engine->saveWriter().wait();
    EXPECT_NE(readTextFile(path).find("music=0.300\n"), std::string::npos);

    game.setOption(VyGame::kMusic, 0.4f);
    ASSERT_TRUE(game.saveOptions());
    game.engine.reset();
    EXPECT_NE(readTextFile(path).find("music=0.400\n"), std::string::npos) << "the engine's end waited";
    game.setOption(VyGame::kMusic, 0.5f);
    ASSERT_TRUE(game.saveOptions());
    EXPECT_NE(readTextFile(path).find("music=0.500\n"), std::string::npos);
    EXPECT_NE(readTextFile(path + ".bak").find("music=0.400\n"), std::string::npos);
}

// options.cfg is replaced the way saves are (the old file kept as .bak, never rewritten in
// place), a write cut between its moves still finds the .bak, a damaged line says so in the log
// and is skipped while the other lines are read (and written back as read), and a file that is no
// text, or cannot be read, leaves the defaults.
TEST(GameOptions, TheFileIsReplacedSafelyAndADamagedLineCostsOnlyThatLine) {
    gameFolder();
    writeGameFile("game.xml", "<Game><SafeGameName>OptionsSafety</SafeGameName></Game>");
    VyGame game;
    game.createStateFolder();
    const std::string path = game.optionsPath();
    game.setOption(VyGame::kMusic, 0.3f);
    ASSERT_TRUE(game.saveOptions());
    game.setOption(VyGame::kMusic, 0.4f);
    ASSERT_TRUE(game.saveOptions());
    EXPECT_NE(readTextFile(path).find("music=0.400\n"), std::string::npos);
    EXPECT_NE(readTextFile(path + ".bak").find("music=0.300\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".temp"));

    std::filesystem::remove(path);
    game.setDefaultOptions();
    game.loadOptions();
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), 0.3f) << "the copy a cut write left";

    struct Case {
        const char *name;
        std::string text;
        const char *logged;
        float music, sfx;
    } const cases[] = {
        {"line without '='", "music=0.2\ngarbage\n", "is damaged at line 2; that line is skipped", 0.2f, 0.75f},
        {"garbage line first", "\x7f\x01garbage\nmusic=0.1\nsfx=0.6\n", "is damaged at line 1;", 0.1f, 0.6f},
        {"value no number", "sfx=0.2\nmusic=loud\n", "is damaged at line 2;", 0.75f, 0.2f},
        {"two damaged lines", "x\nmusic=0.5\ny\n", "is damaged at line 1 and 1 more", 0.5f, 0.75f},
        {"binary", std::string("music=0.1\n\0\0\0", 13), "is damaged (not text)", 0.75f, 0.75f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        game.setDefaultOptions();
        LogCapture log;
        game.loadOptions();
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), c.music);
        EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kSfx), c.sfx);
    }
    // What was read is what the game's end writes back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "music=0.2\ngarbage\n";
    game.setDefaultOptions();
    game.loadOptions();
    ASSERT_TRUE(game.saveOptions());
    EXPECT_NE(readTextFile(path).find("music=0.200\n"), std::string::npos) << readTextFile(path);
    // Comments, blank lines and keys of other versions are no damage.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "; written by hand\n\nmusic=0.2\nnew_key=x\n";
    game.loadOptions();
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), 0.2f);

    std::filesystem::remove(path);
    std::filesystem::remove(path + ".bak");
    std::filesystem::create_directory(path);  // there, but no file to read
    game.setDefaultOptions();
    LogCapture log;
    game.loadOptions();
    EXPECT_NE(log.text().find("cannot be read"), std::string::npos);
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), 0.75f);
    std::filesystem::remove(path);
}

TEST(GameOptions, ReadersOfNonNumbersSeeZero) {
    gameFolder();
    VyGame game;
    game.options[VyGame::kFullscreen].setText("1");
    game.options[VyGame::kMusic].setText("0.5");
    EXPECT_EQ(game.optionSwitch(VyGame::kFullscreen), 0);
    EXPECT_FLOAT_EQ(game.optionVolume(VyGame::kMusic), 0.0f);
    game.setOption(VyGame::kHdGraphics, 0.5f);
    EXPECT_EQ(game.optionSwitch(VyGame::kHdGraphics), 1);  // half away from zero
    game.setOption(VyGame::kHdGraphics, 0.49f);
    EXPECT_EQ(game.optionSwitch(VyGame::kHdGraphics), 0);
}

TEST(FixedStep, FrameTimesBecomeWholeTicksWithTheRemainderCarried) {
    struct Step {
        double frameTime;
        int ticks;
    } steps[] = {
        {16.7, 1}, {16.7, 2}, {16.7, 2}, {5.0, 0}, {4.0, 0}, {0.0, 0}, {250.0, 20}, {9.0, 0}, {1.0, 1},
    };
    double accumulator = 0.0;
    int total = 0;
    for (const Step &step : steps) {
        const int ticks = KGame::takeTicks(accumulator, step.frameTime);
        EXPECT_EQ(ticks, step.ticks) << "after " << total << " ticks";
        total += ticks;
        EXPECT_GT(accumulator, -KGame::kTickMilliseconds);
        EXPECT_LE(accumulator, 0.0);
    }
}
