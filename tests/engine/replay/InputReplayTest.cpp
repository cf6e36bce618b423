// The input replay driving a content frame by frame, with frames of one tick, of several and of
// none, as a loaded machine gives them: clicks at points, drags from an element to a point, waits
// in ticks, what record writes (globals read without being made, elements and scenes by name) and
// the pictures a play held.

#include "engine/replay/VyInputReplay.h"
#include "tests/engine/gameplay/InventoryTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/VyScriptRecords.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KSystem.h"

namespace {

// The lamp counts its clicks and rolls a die of a million faces; the knob drags along a 200 x 40 track around (500, 400).
const char *kRoomScript = R"(init {
  enable @lamp
  enable @knob
  set #target $lamp
}
action lamp $lamp {
  on_click {
    add #lamp_clicks 1
    set_random #roll 1 1000000
  }
}
action knob $knob {
  on_move $track 0 6 {
    add #moves 1
  }
  on_start_move {
    add #starts 1
  }
  on_end_move {
    add #ends 1
  }
}
)";

class InputReplayTest : public InventoryTest {
protected:
    void TearDown() override {
        if (engine) engine->packages().observeCurrent(nullptr);  // the test owns the content
        InventoryTest::TearDown();
    }

    void startRoom() {
        writeBoxPicture();
        writeGameFile("data/pack/data/scenes/room/room.script", kRoomScript);
        roomScene = pictureElement("lamp", 200, 500) +
                    "O track\nW 200\nH 40\nX 1\nK 0 500\nY 1\nK 0 400\nR 1\nK 0 1\nS 1\nK 0 1\n" +
                    pictureElement("knob", 500, 400);
        elementBuiltins = true;
        start("coin\n");
        ticks(80);
        engine->packages().observeCurrent(content.get());
    }

    // Plays the replay to its quit, each frame running the next count of ticks of the pattern
    // (0: a frame quicker than a tick) and then everyFrame with the frame's number; the lines
    // record wrote.
    std::vector<std::string> play(const std::string &replay, const std::vector<int> &pattern,
                                  const std::function<void(size_t)> &everyFrame = {}) {
        const std::filesystem::path out = gameFolder() / "replay";
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::vector<std::string> lines;
        std::istringstream in(replay);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        VyInputReplay player(std::move(lines), out);
        engine->runState().quitRequested = false;
        for (size_t frame = 0; frame < 5000 && !engine->runState().quitRequested; frame++) {
            // The ticks the frame owes, which the replay may hold to fewer.
            const int n = pattern[frame % pattern.size()];
            content->stack().setForcedTicks(n);
            engine->input().readWindow(nullptr);
            player.frame(*engine);
            if (n && !engine->runState().quitRequested) content->update();
            player.frameDrawn(*engine);
            if (everyFrame) everyFrame(frame);
        }
        EXPECT_TRUE(engine->runState().quitRequested) << "the replay ran to its end";
        std::vector<std::string> records;
        std::istringstream recorded(readTextFile(out / "record.txt"));
        for (std::string line; std::getline(recorded, line);) records.push_back(line);
        return records;
    }

    // The lines of a file the replay wrote, in its order.
    static std::vector<std::string> lines(const std::string &file) {
        std::vector<std::string> result;
        std::istringstream in(readTextFile(gameFolder() / "replay" / file));
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    float roomNumber(const char *name) { return content->mainScene()->variable(name)->numberOr0(); }
    bool made(VyScene *scene, const char *name) {
        const char *interned = ZStringTable::instance().find(name);
        return interned && scene->script().variables.find(interned);
    }
};

const std::vector<std::vector<int>> kFramePatterns = {{1}, {3}, {0, 2}, {0, 0, 1}};

// A click at a point in game coordinates hits what lies there, and one beside it nothing; a
// ticks wait lasts its ticks of game time, whatever the frames.
TEST_F(InputReplayTest, ClicksAtPointsAndWaitsInTicks) {
    startRoom();
    for (const std::vector<int> &pattern : kFramePatterns) {
        SCOPED_TRACE(pattern.size() * 10 + size_t(pattern[0]));
        content->mainScene()->variable("#lamp_clicks")->setNumber(0.0f);
        const int startTick = content->tickCount();
        EXPECT_EQ(play("click 205 495\nclick 300 600\nclick lamp\nticks 50\nrecord #lamp_clicks\nquit\n", pattern),
                  (std::vector<std::string>{"#lamp_clicks=2"}));
        EXPECT_GE(content->tickCount() - startTick, 50) << "the wait lasts its ticks, however few a frame runs";
    }
}

// A drag presses the knob, moves the held pointer in steps, each seen by a tick, and releases it:
// the knob follows inside its track and its start and end handlers run once.
TEST_F(InputReplayTest, DragsFromAnElementToAPoint) {
    startRoom();
    for (const std::vector<int> &pattern : kFramePatterns) {
        SCOPED_TRACE(pattern.size() * 10 + size_t(pattern[0]));
        ZSceneElement *knob = content->mainScene()->findElement("knob");
        knob->cells().moveTo(500.0f, 400.0f);
        for (const char *name : {"#starts", "#moves", "#ends"}) content->mainScene()->variable(name)->setNumber(0.0f);
        ticks(1);  // the knob is shown where it was put back
        play("drag knob 650 450 5\nticks 2\nquit\n", pattern);
        EXPECT_FLOAT_EQ(knob->cells().x().numberOr0(), 600.0f);
        EXPECT_FLOAT_EQ(knob->cells().y().numberOr0(), 420.0f);
        EXPECT_EQ(roomNumber("#starts"), 1.0f);
        EXPECT_GE(roomNumber("#moves"), 5.0f);
        EXPECT_EQ(roomNumber("#ends"), 1.0f);
        EXPECT_FALSE(engine->input().pending().buttonHeld[0]) << "released";
    }
    // The same by its steps: press, moves, release.
    ZSceneElement *knob = content->mainScene()->findElement("knob");
    knob->cells().moveTo(500.0f, 400.0f);
    content->mainScene()->variable("#ends")->setNumber(0.0f);
    ticks(1);
    EXPECT_EQ(play("press 500 400\nmove 450 380 2\nmove 420 390\nticks 3\nrecord #ends\nrelease\nticks 1\n"
                   "record #ends\nquit\n",
                   {1}),
              (std::vector<std::string>{"#ends=0", "#ends=1"}));
    EXPECT_FLOAT_EQ(knob->cells().x().numberOr0(), 420.0f);
    EXPECT_FLOAT_EQ(knob->cells().y().numberOr0(), 390.0f);
}

// However many ticks a frame owes, the replay runs the ticks it accounts for: one for each pointer
// step, the length of a wait. The same replay plays the same game whatever the frames.
TEST_F(InputReplayTest, RunsTheSameTicksWhateverTheFrames) {
    startRoom();
    for (const std::vector<int> &pattern : std::vector<std::vector<int>>{{1}, {3}, {20}, {0, 2}, {0, 0, 7}}) {
        SCOPED_TRACE(pattern.size() * 100 + size_t(pattern.back()));
        const int startTick = content->tickCount();
        play("click lamp\nticks 7\nmove 300 600 3\nquit\n", pattern);
        EXPECT_EQ(content->tickCount() - startTick, 12) << "placed, clicked, seven ticks, three steps";
    }
}

// record reads a global from the root context without making a variable anywhere, and writes an
// element or a scene by its name.
TEST_F(InputReplayTest, RecordsGlobalsElementsAndScenesByName) {
    startRoom();
    content->rootScene()->variable("##score")->setNumber(7.0f);
    EXPECT_EQ(play("record ##score\nrecord ##never_set\nrecord #never_set\nrecord #target\nrecord ##main_scene\n"
                   "record game:#target\nrecord game:##score\nquit\n",
                   {1}),
              (std::vector<std::string>{"##score=7", "##never_set=0", "#never_set=0", "#target=lamp",
                                        "##main_scene=room", "game:#target=0", "game:##score=7"}));
    for (VyScene *scene : {content->mainScene(), content->rootScene()}) {
        EXPECT_FALSE(made(scene, "##score") && scene == content->mainScene()) << "a global lives in the root only";
        EXPECT_FALSE(made(scene, "##never_set"));
        EXPECT_FALSE(made(scene, "#never_set"));
    }
}

// A seed makes what the game draws at random the same each run, whatever drew before it; another
// seed draws otherwise.
TEST_F(InputReplayTest, ASeedRepeatsTheRandomDraws) {
    startRoom();
    const std::string rolls = "click lamp\nticks 2\nrecord #roll\nclick lamp\nticks 2\nrecord #roll\nquit\n";
    const std::vector<std::string> first = play("seed 4294967295\n" + rolls, {1});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(play("click lamp\nticks 5\nseed 4294967295\n" + rolls, {0, 3}), first);
    EXPECT_NE(play("seed 7\n" + rolls, {1}), first);
}

// The pictures a play held: every one with a file since the command, with its own size, and those
// held at the frame that held the most pixels; pictures made from pixels are not listed.
TEST_F(InputReplayTest, ListsThePicturesItHeld) {
    startRoom();
    auto pictureFile = [](const char *name, int width, int height) {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF204060u);
        const std::vector<uint8_t> png = encodePicture(pixels.data(), width, height, true, KImage::kFilePng);
        writeGameFile(name, std::string(reinterpret_cast<const char *>(png.data()), png.size()));
        std::unique_ptr<KGraphic> picture(KGraphic::create());
        EXPECT_TRUE(picture->loadPicture(KSystem::makeDataFilePath(name), 0)) << name;
        return picture;
    };
    const std::string box = KSystem::makeDataFilePath("data/pack/data/scenes/room/box.png");
    const std::string wide = KSystem::makeDataFilePath("wide.png");
    const std::string small = KSystem::makeDataFilePath("small.png");
    std::unique_ptr<KGraphic> held = pictureFile("wide.png", 100, 30);
    std::unique_ptr<KGraphic> drawn(KGraphic::create());
    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    ASSERT_TRUE(drawn->loadFromPixels(white.data(), 4, 4, true, true));
    play("pictures\nticks 6\nquit\n", {1}, [&](size_t frame) {
        if (frame == 2) held = pictureFile("small.png", 12, 10);  // the wide one goes
    });
    std::vector<std::string> all = {box + " 40 40", small + " 12 10", wide + " 100 30"};
    std::sort(all.begin(), all.end());
    std::vector<std::string> atMost = {box + " 40 40", wide + " 100 30"};
    std::sort(atMost.begin(), atMost.end());
    EXPECT_EQ(lines("pictures.txt"), all);
    EXPECT_EQ(lines("pictures_at_most.txt"), atMost);
}

// Commands that cannot be done end the game with a clear line.
TEST_F(InputReplayTest, BadCommandsEndTheGame) {
    startRoom();
    const char *bad[] = {"click 10\n",    "drag knob\n",       "drag knob 600 400 0\n",
                         "move\n",        "release now\n",     "press no_such_element\n",
                         "click 1e9 5\n", "ticks -1\n",        "seed\n",
                         "seed -1\n",     "seed 4294967296\n", "seed 12x\n"};
    for (const char *line : bad) {
        SCOPED_TRACE(line);
        play(std::string(line) + "record #lamp_clicks\nquit\n", {1});
        EXPECT_FALSE(std::filesystem::exists(gameFolder() / "replay" / "record.txt")) << "nothing after the error";
    }
}

}  // namespace
