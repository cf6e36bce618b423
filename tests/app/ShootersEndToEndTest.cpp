// The two shooting mini-games played to a win by the built program: a tiny game made by the test
// (game.xml, one scene with its script and pictures, loose files in the game folder) whose scene
// is the ball chain ("zuma") or the bubble shooter ("bubbleshooter"), run headless with a replay
// that waits for the game to be ready, shoots at a point and waits for the script's win sign.
// Both games use one ball kind, so what the random generator draws cannot change the play.

#include "tests/support/TinyGame.h"

namespace {

using namespace tinygame;

// The pictures both games use, in the scene's folder.
void writePictures(const TinyGame &game) {
    game.write("back.png", picture(400, 300, 0xFF203040));
    game.write("ball.png", picture(20, 20, 0xFFE0C020, true));
    game.write("bubble.png", picture(40, 40, 0xFF30C060, true));
    game.write("gun.png", picture(30, 30, 0xFF808080));
    game.write("sign.png", picture(8, 8, 0xFFFFFFFF));
}

// A clean run of the replay below that recorded the win first, then the count of destroyed balls.
void expectWon(const TinyGame::Run &run) {
    expectCleanRun(run);
    ASSERT_EQ(run.records.size(), 2u) << run.log;
    EXPECT_EQ(run.records[0], "#won=1");
}

// The replay of both games: wait for the script's ready sign and a little more, click the aim
// element (a point on the playfield above the gun), wait for the win sign, record.
const char *kShootToWin = R"(until ready
wait 100
click aim
until won
record #won
record #destroyed
screenshot won
quit
)";

TEST(ShootersEndToEnd, BallChainPlaysToAWin) {
    TinyGame game("zuma", "ShootingRange");
    writePictures(game);
    // A straight path across the screen at y 100, one ball kind, the gun below the middle.
    game.write("zuma.scene",
               element("render", "back.png", 400, 300, 200, 150, 1) + element("p_00", "", 0, 0, 0, 100) +
                   element("p_01", "", 0, 0, 400, 100) + element("ball_00", "ball.png", 20, 20, -50, -50) +
                   element("gun", "gun.png", 30, 30, 200, 270) + element("place_00", "ball.png", 20, 20, 200, 270, 20) +
                   element("place_01", "ball.png", 20, 20, 240, 285, 20) +
                   element("aim", "sign.png", 8, 8, 200, 100, 30) + element("ready", "sign.png", 8, 8, 10, 10) +
                   element("won", "sign.png", 8, 8, 390, 10));
    // The chain rolls 2 pixels a tick; once its front is past the middle the game is ready, and
    // three balls destroyed win it.
    game.write("zuma.script", R"(init {
  set #zuma_main_points_00 $p_00
  set #zuma_main_points_01 $p_01
  set #zuma_special_chance 0
  set #zuma_start_speed 2
  set #zuma_normal_speed 2
  set #zuma_normal_speed_after 1
  set #zuma_enable 1
  set #destroyed 0
  set #won 0
  hide $ready
  hide $won
}
fun first_ball_position %type %kind %x %y {
  if %x > 260 {
    show $ready
  }
}
fun onDestroyed %type %kind %x %y {
  add #destroyed 1
  if #destroyed > 2 {
    set #won 1
    set #zuma_enable 0
    show $won
  }
}
)");
    const TinyGame::Run run = game.play(kShootToWin);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    ASSERT_NO_FATAL_FAILURE(expectWon(run));
    EXPECT_NE(run.records[1], "#destroyed=0");
}

TEST(ShootersEndToEnd, BubbleShooterPlaysToAWin) {
    TinyGame game("bubbleshooter", "ShootingRange");
    writePictures(game);
    // The table is the whole screen; three random rows of the one kind hang from the top.
    game.write("bubbleshooter.scene",
               element("render", "back.png", 400, 300, 200, 150, 1) + element("table", "", 400, 300, 200, 150) +
                   element("bubble_00", "bubble.png", 40, 40, -50, -50) + element("gun", "gun.png", 30, 30, 200, 270) +
                   element("place_00", "bubble.png", 40, 40, 200, 270, 20) +
                   element("place_01", "bubble.png", 40, 40, 250, 285, 20) +
                   element("aim", "sign.png", 8, 8, 200, 100, 30) + element("ready", "sign.png", 8, 8, 10, 10) +
                   element("won", "sign.png", 8, 8, 390, 10));
    game.write("bubbleshooter.script", R"(init {
  set #_table $table
  set #destroyed 0
  set #won 0
  hide $won
}
fun onDestroyed %kind %x %y {
  add #destroyed 1
  if #destroyed > 2 {
    set #won 1
    show $won
  }
}
)");
    const TinyGame::Run run = game.play(kShootToWin);
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    ASSERT_NO_FATAL_FAILURE(expectWon(run));
}

}  // namespace
