// The untangle scene on a scene file made by the test: pins found at start, strings made by the
// built-ins, the tangle check each tick, moving pins until the puzzle is solved and
// "on_untangle_game_over" runs once, holding it back, keeping the strings, clearing and starting
// again, the error reports, and the strings in a save.

#include "engine/minigames/untangle/VySceneUntangle.h"

#include "engine/core/base/ZMath.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// X, Y and Z each get a single K line, at 0, holding the given value. The default depth of 5 sets
// pins apart from the string templates, which the tests put at 3.
std::string record(const std::string &name, int x, int y, int z = 5) {
    return "O " + name + "\nW 10\nH 10\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) +
           "\nR 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 " + std::to_string(z) + "\n";
}

// Four pins on a square, listed so that the strings 1-3 and 2-4 cross; the string templates.
std::string squareScene() {
    // The pins go round the square in order, so the diagonals 1-3 and 2-4 meet at (200, 200) while
    // a side such as 1-2 crosses neither. The board shares depth 3 with the templates.
    return record("untangle_pin_01", 100, 100) + record("untangle_pin_02", 300, 100) +
           record("untangle_pin_03", 300, 300) + record("untangle_pin_04", 100, 300) +
           record("untangle_string", 0, 0, 3) + record("untangle_string_tangled", 0, 0, 3) + record("board", 0, 0, 3);
}

// Every test calls start() first: scene is null until then, and the helpers use it without a
// check. Time passes only through ticks(), so a test decides exactly how many tangle checks have
// run.
class UntangleScene : public ::testing::Test {
protected:
    // The built-ins have to be installed before start() hands over a script, since its init block
    // may call new_untangle_string.
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        VySceneUntangle::installBuiltins(testScriptRuntime());
    }

    // Puts the init lines into a script, builds the scene from the file just written, and starts
    // it. What init makes or sets is in place on return: the tests read the strings and lowAngle
    // straight away.
    void start(const std::string &init, const std::string &sceneFile = squareScene()) {
        writeGameFile("data/untangle_test/mg_untangle.scene", sceneFile);
        // The folder and name here must match the path written above, or build() would not read
        // the test's own scene.
        scene = &content.addScene<VySceneUntangle>("data/untangle_test", "mg_untangle");
        scene->build();
        // The handler adds to a counter instead of setting a flag, so a second run of it would
        // show as 2.
        const std::string text = "fun on_untangle_game_over {\n add #game_over 1\n}\ninit {\n" + init + "}\n";
        startSceneScript(*scene, text);
        scene->start();
    }

    void run(const std::string &text) { runScriptBlock(*scene, text); }

    // Sets the place directly, with no mouse input. The tangled flags are looked at only after a
    // following tick, and the name must be that of an element in the scene because the result is
    // used unchecked.
    void movePin(const char *name, float x, float y) {
        ZSceneElement *pin = scene->findElement(name);
        pin->cells().moveTo(x, y);
    }

    // Gives how many times on_untangle_game_over has run, with 0 as the answer before the first
    // run.
    int gameOver() { return roundToInt(scene->variable("#game_over")->numberOr0()); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) scene->update();
    }
    // Copies the flags in the order the strings were made, so a test can compare them all at once.
    std::vector<bool> tangled() const {
        std::vector<bool> flags;
        for (const auto &string : scene->strings()) flags.push_back(string->tangled);
        return flags;
    }

    TestContent content;
    VySceneUntangle *scene = nullptr;
};

// The third string is a side of the square. It shares a pin with each diagonal and meets it at 45
// degrees, so only the first two strings are tangled.
const char *kCrossed =
    " new_untangle_string $untangle_pin_01 $untangle_pin_03\n new_untangle_string $untangle_pin_02 $untangle_pin_04\n"
    " new_untangle_string $untangle_pin_01 $untangle_pin_02\n";

TEST_F(UntangleScene, DraggingPinsApartSolvesThePuzzle) {
    start(kCrossed);
    EXPECT_EQ(scene->pins().size(), 4u);
    ASSERT_EQ(scene->strings().size(), 3u);
    EXPECT_TRUE(scene->armed);
    // The strings take their layer from the templates, whose records have depth 3, and not from
    // the pins at 5.
    EXPECT_EQ(scene->stringLayer, 3.0f);
    ticks(3);
    EXPECT_EQ(tangled(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(gameOver(), 0);

    // Pin 3 moved to the left of pin 4: 1-3 now runs down the left side, 2-4 across the bottom.
    movePin("untangle_pin_03", 20, 250);
    // With pin 3 at (20, 250), the angle at pin 1 between 1-3 and 1-2 is about 118 degrees, and at
    // pin 2 it is still 45. One tick has to clear the marks and end the game.
    ticks(1);
    EXPECT_EQ(gameOver(), 1);
    EXPECT_FALSE(scene->armed);
    EXPECT_EQ(tangled(), (std::vector<bool>{false, false, false}));
    // This puts the crossing back. As the scene is no longer armed, the ticks must not run the
    // handler again.
    movePin("untangle_pin_03", 300, 300);
    ticks(5);
    EXPECT_EQ(gameOver(), 1) << "once";
}

TEST_F(UntangleScene, SharpAngleAtASharedPinIsTangled) {
    // Pins 2 and 3 seen from pin 1 at about 5.7 degrees apart; 20 degrees is the limit.
    start(" set #UNTANGLE_LOW_ANGLE 20\n new_untangle_string $untangle_pin_01 $untangle_pin_02\n"
          " new_untangle_string $untangle_pin_01 $untangle_pin_03\n");
    // The angles used below, 5.7 and 26.6, would fall on the same sides of the geometry's default
    // limit of 10, so this line is what shows that the value set in init was taken.
    EXPECT_EQ(scene->lowAngle, 20.0f);
    movePin("untangle_pin_03", 300, 120);
    ticks(1);
    EXPECT_EQ(tangled(), (std::vector<bool>{true, true}));
    EXPECT_EQ(gameOver(), 0);
    movePin("untangle_pin_03", 300, 200);  // 26.6 degrees
    ticks(1);
    EXPECT_EQ(gameOver(), 1);
}

// A lone string has nothing to tangle with, so the puzzle counts as solved from the first tick and
// only the variable holds the end back.
TEST_F(UntangleScene, BlockCheckHoldsTheEndBack) {
    start(" set #UNTANGLE_BLOCK_CHECK 1\n new_untangle_string $untangle_pin_01 $untangle_pin_02\n");
    ticks(5);
    EXPECT_EQ(gameOver(), 0);
    // The variable is looked at while the scene runs, not just at start, so clearing it lets the
    // very next tick end the game.
    scene->variable("#UNTANGLE_BLOCK_CHECK")->setNumber(0.0f);
    ticks(1);
    EXPECT_EQ(gameOver(), 1);
}

// With no strings nothing is tangled, yet that must not count as solved. The scene stays armed, so
// strings made later can still be played.
TEST_F(UntangleScene, PinsWithoutStringsNeverEnd) {
    start("");
    ticks(5);
    EXPECT_EQ(gameOver(), 0);
    EXPECT_TRUE(scene->armed);
}

TEST_F(UntangleScene, StringsAreDrawnBeforeElementsAtTheirDepth) {
    // The board is at the strings' own depth and the pin at another, and both are refused.
    start(kCrossed);
    // Elements without a picture never carry the strings.
    EXPECT_FALSE(scene->drawsStringsBefore(*scene->findElement("board")));
    EXPECT_FALSE(scene->drawsStringsBefore(*scene->findElement("untangle_pin_01")));
}

TEST_F(UntangleScene, ClearingStartsAgain) {
    start(kCrossed);
    // Clearing drops the strings and looks the pins up again at once, without a tick or another
    // start().
    run("clear_untangle_strings");
    EXPECT_TRUE(scene->strings().empty());
    EXPECT_EQ(scene->pins().size(), 4u) << "found again";
    EXPECT_TRUE(scene->armed);
    run("new_untangle_string $untangle_pin_01 $untangle_pin_02");
    ticks(1);
    EXPECT_EQ(gameOver(), 1);
}

// The capture is opened before start() because the first message comes from the init block. There
// $nothing is no element, while the later call has two good pins and fails for want of the
// templates.
TEST_F(UntangleScene, ErrorsAreReported) {
    LogCapture log;
    start(" new_untangle_string $untangle_pin_01 $nothing\n",
          record("untangle_pin_01", 0, 0) + record("untangle_pin_02", 5, 5));
    run("new_untangle_string $untangle_pin_01 $untangle_pin_02");
    EXPECT_TRUE(scene->strings().empty());
    const std::string text = log.text();
    EXPECT_NE(text.find("new_untangle_string() called with invalid params."), std::string::npos) << text;
    EXPECT_NE(text.find("new_untangle_string() called but cannot find base elements in scene."), std::string::npos);
}

TEST_F(UntangleScene, NoPinsNoGame) {
    LogCapture log;
    start("", record("untangle_string", 0, 0) + record("untangle_string_tangled", 0, 0));
    EXPECT_FALSE(scene->armed);
    EXPECT_NE(log.text().find("This scene is Untangle mini game but has no pins. Player can't play it."),
              std::string::npos);
}

TEST_F(UntangleScene, TheStringsGoIntoTheSave) {
    start(" new_untangle_string $untangle_pin_a $untangle_pin_c\n new_untangle_string $untangle_pin_b $untangle_pin_d\n"
          " new_untangle_string $untangle_pin_a $untangle_pin_b\n",
          record("untangle_pin_a", 100, 100) + record("untangle_pin_b", 300, 100) + record("untangle_pin_c", 300, 300) +
              record("untangle_pin_d", 100, 300) + record("untangle_string", 0, 0, 3) +
              record("untangle_string_tangled", 0, 0, 3));
    VySaveArchive writer;
    ASSERT_TRUE(writer.beginWrite());
    {
        VyScriptSaveArchive archive(writer, content);
        ASSERT_TRUE(scene->serialize(archive));
    }
    // Leaves one string that is not in the save. Loading must replace it: 3 strings afterwards,
    // not 4.
    run("clear_untangle_strings\nnew_untangle_string $untangle_pin_c $untangle_pin_d");

    // Writing a scene puts the code 'S' and its name first, but reading them is left to the
    // caller, so they are taken off here before the scene reads its own part. The && chain keeps
    // that order and stops at the first failure.
    auto load = [&](const std::vector<uint8_t> &bytes) {
        VySaveArchive reader;
        if (!reader.openFromBytes(bytes.data(), bytes.size())) return false;
        reader.setResolving(true);
        VyScriptSaveArchive archive(reader, content);
        char code = 0;
        const char *name = nullptr;
        // What the content reads before the scene.
        return archive.serializeBytes(&code, 1) && archive.serializeString(name) && code == 'S' &&
               scene->serialize(archive);
    };
    ASSERT_TRUE(load(writer.bytes()));
    ASSERT_EQ(scene->strings().size(), 3u) << "the saved strings, in place of the ones made since";
    EXPECT_STREQ(scene->strings()[0]->pinA->name(), "untangle_pin_a");
    EXPECT_STREQ(scene->strings()[0]->pinB->name(), "untangle_pin_c");
    EXPECT_STREQ(scene->strings()[2]->pinB->name(), "untangle_pin_b");

    // A count that no save of this scene can hold is refused before anything is made of it: the
    // scene's part as a plain scene of its name writes it, then the count.
    VySaveArchive huge;
    ASSERT_TRUE(huge.beginWrite());
    {
        // A plain scene writes the common part without any strings. It borrows the full name so
        // that the reader accepts the part as this scene's and goes on to the count.
        VyScene plain(content);
        {
            VyScene::Identity named = plain.identity();
            named.fullName = scene->identity().fullName;
            plain.setIdentity(named);
        }
        VyScriptSaveArchive archive(huge, content);
        ASSERT_TRUE(plain.serialize(archive));
        // 1 << 30 is 1073741824, which still fits an int32_t as a positive number, so it is
        // refused for its size and not for its sign.
        int32_t count = 1 << 30;
        ASSERT_TRUE(huge.serializeInt(count));
    }
    {
        LogCapture log;
        EXPECT_FALSE(load(huge.bytes()));
        EXPECT_NE(log.text().find("Untangle: mg_untangle: the save holds 1073741824 strings"), std::string::npos)
            << log.text();
    }
    // Every prefix of the save fails cleanly or loads.
    LogCapture quiet;
    const std::vector<uint8_t> &bytes = writer.bytes();
    // Lengths go from 0 up in steps of 3 and stay short of the whole save. The results are
    // ignored, and each load works on whatever the one before left in the scene.
    for (size_t length = 0; length < bytes.size(); length += 3)
        load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
}

}  // namespace
