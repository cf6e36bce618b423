// The ball chain on a small path made by the test: the path and its markers, the set-up, the
// chain's speed, insertion of a shot between two balls, runs of three vanishing and the chain
// closing up, bomb, slow and special balls, balls lost at the end, the gun and its shot, and the
// natives.

#include "engine/minigames/ballchain/VySceneZuma.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/minigames/ballchain/VyZumaPath.h"
#include "engine/minigames/shooter/VyShooterSupport.h"
#include "tests/engine/minigames/ShooterTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(ZumaPath, ThreePointsMakeTwoSegmentsOfOnePixelSteps) {
    buildTrigTables();
    VyZumaPath path;
    ASSERT_TRUE(path.build({{100, 100}, {300, 100}, {300, 300}}));
    // Two segments; the path passes the middle point where its segment starts.
    ASSERT_EQ(path.markers().size(), 2u);
    EXPECT_EQ(path.markers()[0].point, 0);
    EXPECT_EQ(path.markers()[0].pathIndex, 0);
    EXPECT_EQ(path.markers()[1].point, 1);
    const VyPoint corner = path.position(path.markers()[1].pathIndex);
    EXPECT_NEAR(corner.x, 300, 1.5f);
    EXPECT_NEAR(corner.y, 100, 1.5f);
    // Positions are one pixel apart and the count follows the length.
    for (int i = 1; i < path.count(); i++) {
        const VyPoint a = path.position(i - 1), b = path.position(i);
        ASSERT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 1.0f, 1e-3f) << i;
    }
    EXPECT_NEAR(path.count(), path.length(), path.length() * 0.01f);
    // The first step heads right (90 degrees), the last down (0).
    EXPECT_NEAR(path.angle(1), 90.0f, 1.0f);
    EXPECT_NEAR(path.angle(path.count() - 1), 0.0f, 1.0f);
    // An index beyond either end reads the end.
    EXPECT_EQ(path.position(-5).x, path.position(0).x);
    EXPECT_EQ(path.position(1 << 20).y, path.position(path.count() - 1).y);
}

TEST(ZumaPath, TooFewPointsOrNoLengthGiveNoPath) {
    VyZumaPath path;
    EXPECT_FALSE(path.build({}));
    EXPECT_FALSE(path.build({{5, 5}}));
    EXPECT_FALSE(path.build({{5, 5}, {5, 5}}));
    EXPECT_FALSE(path.build({{5, 5}, {5.5f, 5}}));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(path.length(), 0.0f);
}

TEST(ZumaPath, PointsFarAwayOrAPathTooLongAreRefusedWithoutWalkingIt) {
    buildTrigTables();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each was a walk that never ended or took minutes and gigabytes: a float walker far from the
    // origin stops moving when one pixel is added to it.
    const struct {
        std::vector<VyPoint> points;
        const char *why;
    } refused[] = {
        {{{16777216, 0}, {16777300, 0}}, "outside"},
        {{{2e7f, 0}, {0, 0}}, "outside"},
        {{{0, 0}, {0, -1e7f}}, "outside"},
        {{{nan, 0}, {10, 10}}, "outside"},
        {{{0, 0}, {99999, 0}, {0, 1}, {99999, 1}}, "too long"},
    };
    for (const auto &c : refused) {
        VyZumaPath path;
        EXPECT_FALSE(path.build(c.points)) << c.why;
        EXPECT_TRUE(path.empty());
        EXPECT_EQ(path.length(), 0.0f);
        ASSERT_NE(path.refusal(), nullptr) << c.why;
        EXPECT_NE(std::string(path.refusal()).find(c.why), std::string::npos) << path.refusal();
    }
    // Near the edge of the range the steps are still one pixel each, however large the numbers.
    VyZumaPath path;
    ASSERT_TRUE(path.build({{99900, -99990}, {99984, -99990}}));
    EXPECT_EQ(path.refusal(), nullptr);
    EXPECT_NEAR(path.count(), 84, 1);
    for (int i = 1; i < path.count(); i++) ASSERT_NEAR(path.position(i).x - path.position(i - 1).x, 1.0f, 1e-2f) << i;
    // A refusal is forgotten by the next build.
    EXPECT_FALSE(path.build({{5, 5}}));
    EXPECT_EQ(path.refusal(), nullptr);
}

class Zuma : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        buildTrigTables();
        KRandom::seed(11);
        content.root = &content.addScene("data", "game");
        auto made = std::make_unique<VySceneZuma>(content);
        scene = made.get();
        {
            VyScene::Identity named = scene->identity();
            named.localName = named.fullName = ZStringTable::instance().intern("zuma");
            scene->setIdentity(named);
        }
        content.scenes.push_back(std::move(made));
    }

    // A straight path along y = 300 from x = 0 to x = 1000, three ball kinds 20 wide, the gun at
    // the bottom centre, both places and the render element; then the script and the set-up.
    void build(const std::string &extraScript = "", bool withBombAndSlow = false) {
        ZSceneElement &a = addElement(*scene, "p_00", 0, 300);
        ZSceneElement &b = addElement(*scene, "p_01", 1000, 300);
        setElementArray(*scene, "#zuma_main_points", {&a, &b});
        for (int i = 0; i < 3; i++) {
            const std::string name = "ball_0" + std::to_string(i);
            kinds.push_back(&addElement(*scene, name.c_str(), -100, -100, 20, 20, "ball.png"));
        }
        setElementArray(*scene, "$ball", {kinds[0], kinds[1], kinds[2]});
        addElement(*scene, "gun", 400, 550, 40, 40, "gun.png");
        addElement(*scene, "place_00", 400, 550, 20, 20, "ball.png");
        addElement(*scene, "place_01", 450, 580, 20, 20, "ball.png");
        addElement(*scene, "render", 400, 300, 800, 600, "render.png");
        if (withBombAndSlow) {
            addElement(*scene, "bomb", -100, -100, 20, 20, "bomb.png");
            addElement(*scene, "slow", -100, -100, 20, 20, "slow.png");
        }
        compileScript(*scene, recordingEvents({"onGunFired", "onHit", "onDestroyed", "onBallReachedEnd"}) +
                                  "fun have_special %s {\n add #calls_have_special 1\n set #special %s\n}\n" +
                                  extraScript);
        scene->reset();
        for (int i = 0; i < 3 && !scene->isSetUp; i++) scene->update();
        ASSERT_TRUE(scene->isSetUp);
    }

    // Holds the chain still: no rolling, and the emission point moved beyond the balls the test
    // puts on the path, so that no new ball comes.
    void holdChain() {
        scene->emitIndex = 400;
        scene->variable("#zuma_normal_speed")->setNumber(0);
        scene->variable("#zuma_normal_speed_after")->setNumber(0);
        scene->variable("#zuma_enable")->setNumber(1);
    }

    // Puts a ball of a kind (or a type) at a path index at the front of the chain.
    VyZumaBall &addBall(int kind, int pathIndex, int type = VyZumaBall::kNormal) {
        ZSceneElement *element = kind >= 0 ? kinds[static_cast<size_t>(kind)]
                                           : scene->findElement(type == VyZumaBall::kBomb ? "bomb" : "slow");
        auto ball = std::make_unique<VyZumaBall>(*scene, element);
        ball->type = type;
        ball->kindIndex = kind;
        scene->placeBall(*ball, pathIndex);
        scene->chain.push_back(std::move(ball));
        return *scene->chain.back();
    }

    std::vector<int> chainKinds() const {
        std::vector<int> result;
        for (const auto &ball : scene->chain) result.push_back(ball->kindIndex);
        return result;
    }

    void ticks(int n) {
        for (int i = 0; i < n; i++) scene->update();
    }

    // Fires from the gun at a point.
    void fireAt(float x, float y) {
        placePointer(content, x, y);
        state().click();
        scene->update();
        state().useClick();
    }

    // Fires a ball of a kind straight down from above the path at x and lets it settle.
    void shootDownAt(float x, int kind) {
        scene->currentKind = kind;
        scene->findElement("gun")->cells().moveTo(x, 100);
        fireAt(x, 300);
        ASSERT_NE(scene->bullet, nullptr);
        EXPECT_FALSE(scene->findElement("place_00")->isVisible());
        for (int i = 0; i < 30 && scene->bullet; i++) scene->update();
    }

    VySceneTickState &state() { return content.sceneTick(); }
    int calls(const char *event) { return callsOf(*scene, event); }

    ShooterContent content;
    VySceneZuma *scene = nullptr;
    std::vector<ZSceneElement *> kinds;
};

TEST_F(Zuma, SetUpWaitsForEveryPieceThenShowsTheFirstKindsInTheGun) {
    // Nothing but the path: the scene waits without a word.
    ZSceneElement &a = addElement(*scene, "p_00", 0, 300);
    ZSceneElement &b = addElement(*scene, "p_01", 100, 300);
    setElementArray(*scene, "#zuma_main_points", {&a, &b});
    ticks(3);
    EXPECT_FALSE(scene->isSetUp);
    EXPECT_FALSE(scene->path.empty());
    // A path of one point never sets up either.
    setElementArray(*scene, "#zuma_main_points", {&a});
    scene->clear(true);
    ticks(3);
    EXPECT_FALSE(scene->isSetUp);
    EXPECT_TRUE(scene->path.empty());
}

TEST_F(Zuma, ARefusedPathIsLoggedOnceAndTheSceneWaitsForAGoodOne) {
    ZSceneElement &a = addElement(*scene, "p_00", 0, 300);
    ZSceneElement &b = addElement(*scene, "p_01", 1e7f, 300);
    setElementArray(*scene, "#zuma_main_points", {&a, &b});
    LogCapture log;
    ticks(5);
    EXPECT_FALSE(scene->isSetUp);
    EXPECT_TRUE(scene->path.empty());
    const std::string text = log.text();
    const std::string line = "Ball chain: zuma: the path through #zuma_main_points is refused";
    const size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    // Once the point comes back into the scene the path is built.
    b.cells().moveXTo(1000);
    ticks(1);
    EXPECT_FALSE(scene->path.empty());
}

TEST_F(Zuma, SetUpFindsThePiecesAndLeavesTheChainStillUntilEnabled) {
    build();
    EXPECT_EQ(scene->findElement("place_00")->links().imageSource(), kinds[0]);
    EXPECT_EQ(scene->findElement("place_01")->links().imageSource(), kinds[1]);
    EXPECT_EQ(scene->currentKind, 0);
    EXPECT_EQ(scene->nextKind, 1);
    // The first point's element is hidden and becomes the first marker.
    EXPECT_FALSE(scene->findElement("p_00")->isVisible());
    ASSERT_EQ(scene->markers.size(), 1u);
    ticks(20);
    EXPECT_TRUE(scene->chain.empty());
    // The render element draws the balls in place of its picture.
    EXPECT_NE(scene->findElement("render")->renderable()->kind, 0);
    EXPECT_EQ(scene->renderElement, scene->findElement("render"));
}

TEST_F(Zuma, ChainSpeedFallsFromTheStartSpeedToTheNormalSpeed) {
    build();
    scene->variable("#zuma_enable")->setNumber(1);
    const int emit = VySceneZuma::kEmitIndex;
    // The first ball comes at the emission point and rolls at the start speed; the next comes
    // once it is a ball's width past the point, and rolls at (40 - 1) / 50 * 49 + 1 = 39.2.
    scene->update();
    ASSERT_EQ(scene->chain.size(), 1u);
    EXPECT_EQ(scene->chain[0]->pathIndex, emit + 40);
    scene->update();
    ASSERT_EQ(scene->chain.size(), 2u);
    EXPECT_EQ(scene->chain[0]->pathIndex, emit + 39);
    EXPECT_EQ(scene->chain[1]->pathIndex, emit + 39 + 20);
    // Once 50 balls have come the chain rolls at the normal speed of 1.
    scene->emitted = 50;
    scene->update();
    EXPECT_EQ(scene->chain[0]->pathIndex, emit + 1);
    scene->update();
    EXPECT_EQ(scene->chain[0]->pathIndex, emit + 2);
    // Halfway the speed lies halfway: (40 - 1) / 50 * 25 + 1 = 20.5, of which 20 whole pixels.
    scene->emitted = 25;
    scene->update();
    EXPECT_EQ(scene->chain[0]->pathIndex, emit + 22);
}

TEST_F(Zuma, SpeedsBelowOnePixelMoveEveryFewTicks) {
    build();
    scene->variable("#zuma_enable")->setNumber(1);
    scene->variable("#zuma_normal_speed_after")->setNumber(0);
    scene->variable("#zuma_normal_speed")->setNumber(0.5f);
    scene->update();
    ASSERT_EQ(scene->chain.size(), 1u);
    std::vector<int> positions;
    for (int i = 0; i < 6; i++) {
        scene->update();
        positions.push_back(scene->chain[0]->pathIndex);
    }
    const int start = VySceneZuma::kEmitIndex;
    EXPECT_EQ(positions, (std::vector<int>{start + 1, start + 1, start + 2, start + 2, start + 3, start + 3}));
}

TEST_F(Zuma, NewBallsComeBehindTheChainOnceTheLastHasRolledClear) {
    build();
    scene->variable("#zuma_enable")->setNumber(1);
    scene->variable("#zuma_normal_speed_after")->setNumber(0);
    scene->variable("#zuma_normal_speed")->setNumber(5);
    ticks(12);
    // Each ball comes once the back ball is a ball's width past the emission point, and the chain
    // stays closed: neighbours are a ball's width apart.
    ASSERT_GE(scene->chain.size(), 2u);
    for (size_t i = 1; i < scene->chain.size(); i++)
        EXPECT_EQ(scene->chain[i]->pathIndex - scene->chain[i - 1]->pathIndex, 20) << i;
    EXPECT_EQ(scene->emitted, static_cast<float>(scene->chain.size()));
}

TEST_F(Zuma, ShotBetweenTwoBallsOfItsKindMakesARunOfThreeThatVanishes) {
    build();
    holdChain();
    addBall(1, 300);
    addBall(0, 320);
    addBall(0, 340);
    addBall(2, 360);
    // The shot comes straight down from above onto the gap between the two balls of kind 0.
    shootDownAt(330, 0);
    EXPECT_EQ(calls("onGunFired"), 1);
    EXPECT_EQ(scene->bullet, nullptr);
    EXPECT_EQ(calls("onHit"), 1);
    EXPECT_EQ(calls("onDestroyed"), 3);
    EXPECT_EQ(chainKinds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(scene->dying.size(), 3u);
    // The tick after, the script hears that no special ball was among them.
    scene->update();
    EXPECT_EQ(calls("have_special"), 1);
    EXPECT_EQ(numberOf(*scene, "#special"), 0.0f);
    // The gun is loaded again, and the dying balls go after their life.
    EXPECT_TRUE(scene->findElement("place_00")->isVisible());
    ticks(300);
    EXPECT_TRUE(scene->dying.empty());
}

TEST_F(Zuma, ShotOfAnotherKindGoesInAndPushesTheBallsAhead) {
    build();
    holdChain();
    addBall(1, 300);
    addBall(0, 320);
    addBall(0, 340);
    shootDownAt(330, 2);
    ASSERT_EQ(scene->chain.size(), 4u);
    EXPECT_EQ(calls("onDestroyed"), 0);
    // The shot sits between the two balls it touched, and the gap holder is out of the chain.
    EXPECT_EQ(chainKinds(), (std::vector<int>{1, 0, 2, 0}));
    for (const auto &ball : scene->chain) EXPECT_NE(ball.get(), scene->gap);
    ticks(2);
    for (size_t i = 1; i < scene->chain.size(); i++)
        EXPECT_EQ(scene->chain[i]->pathIndex - scene->chain[i - 1]->pathIndex, 20) << i;
}

TEST_F(Zuma, GapBetweenTwoBallsOfOneKindClosesAndTheRunThereVanishes) {
    build();
    holdChain();
    addBall(1, 300);
    addBall(0, 320);
    addBall(0, 400);  // a gap of 60 behind it
    addBall(0, 420);
    ticks(1);
    EXPECT_TRUE(scene->chain[2]->movingBack);
    EXPECT_EQ(scene->chain[2]->pathIndex, 395);
    // The ball ahead sticks to the one that moves back (a tick behind it).
    EXPECT_EQ(scene->chain[3]->pathIndex, 420);
    ticks(2);
    EXPECT_EQ(scene->chain[3]->pathIndex, 410);
    ticks(30);
    EXPECT_EQ(calls("onDestroyed"), 3);
    EXPECT_EQ(chainKinds(), (std::vector<int>{1}));
}

TEST_F(Zuma, GapBetweenTwoKindsStays) {
    build();
    holdChain();
    addBall(1, 300);
    addBall(0, 400);
    ticks(10);
    EXPECT_EQ(scene->chain[1]->pathIndex, 400);
}

TEST_F(Zuma, BombNextToADestroyedRunTakesTheBallsWithinReach) {
    build("", true);
    holdChain();
    scene->variable("#zuma_bomb_radius")->setNumber(2);
    addBall(1, 200);  // out of the bomb's chain reach
    addBall(2, 220);
    addBall(2, 240);
    addBall(-1, 260, VyZumaBall::kBomb);
    addBall(0, 280);
    addBall(0, 300);
    addBall(0, 320);
    addBall(1, 340);
    addBall(2, 360);
    scene->runCheck(5);
    // The run and the bomb beside it, with the two balls on each side of the bomb; the third ball
    // behind it stays, and so does the run's far neighbour.
    EXPECT_EQ(calls("onDestroyed"), 6);
    EXPECT_EQ(chainKinds(), (std::vector<int>{1, 1, 2}));
    ASSERT_EQ(scene->dying.size(), 6u);
    for (const auto &ball : scene->dying) {
        EXPECT_EQ(ball->lifeTicks, ball->type == VyZumaBall::kBomb ? 400 : 300);
    }
}

TEST_F(Zuma, SlowBallDestroyedSlowsTheChain) {
    build("", true);
    holdChain();
    addBall(1, 200);
    addBall(-1, 220, VyZumaBall::kSlow);
    addBall(0, 240);
    addBall(0, 260);
    addBall(0, 280);
    scene->runCheck(3);
    EXPECT_EQ(chainKinds(), (std::vector<int>{1}));
    EXPECT_EQ(scene->slowTicks, 200.0f);
    // Slow motion: 0.2 pixels a tick whatever the normal speed.
    scene->variable("#zuma_normal_speed")->setNumber(3);
    const int before = scene->chain[0]->pathIndex;
    ticks(10);
    EXPECT_EQ(scene->chain[0]->pathIndex, before + 2);
    EXPECT_EQ(scene->slowTicks, 190.0f);
}

TEST_F(Zuma, SpecialBallAmongTheDestroyedIsReported) {
    build();
    holdChain();
    addBall(0, 200);
    addBall(0, 220, VyZumaBall::kSpecial);
    addBall(0, 240);
    scene->runCheck(1);
    EXPECT_EQ(scene->chain.size(), 0u);
    scene->update();
    EXPECT_EQ(numberOf(*scene, "#special"), 1.0f);
    // Destroyed balls give the ball's type, kind and place.
    EXPECT_EQ(numberOf(*scene, "#onDestroyed_2"), 0.0f);
    EXPECT_NEAR(numberOf(*scene, "#onDestroyed_4"), 300.0f, 1.0f);
}

TEST_F(Zuma, BallsPushedToTheEndAreLost) {
    build();
    scene->variable("#zuma_enable")->setNumber(1);
    scene->variable("#zuma_normal_speed_after")->setNumber(0);
    scene->variable("#zuma_normal_speed")->setNumber(10);
    // The middle of the path is both the emission point and the emission point's distance from
    // the end, so that a short chain reaches from one to the other.
    scene->emitIndex = scene->path.count() / 2;
    const int end = scene->path.count() - scene->emitIndex;
    addBall(1, end - 45);
    addBall(2, end - 25);
    addBall(0, end - 5);
    scene->update();
    // Pushed 10 along, the front ball would pass the end: it leaves with its event.
    EXPECT_EQ(calls("onBallReachedEnd"), 1);
    EXPECT_EQ(numberOf(*scene, "#onBallReachedEnd_2"), 0.0f);
    EXPECT_EQ(chainKinds(), (std::vector<int>{1, 2}));
    // A lone ball rolling on is lost at the end too.
    scene->chain.clear();
    addBall(1, end - 3);
    scene->update();
    EXPECT_EQ(calls("onBallReachedEnd"), 2);
    EXPECT_TRUE(scene->chain.empty());
}

TEST_F(Zuma, ShotsFlyAlongTheAimAndLeaveTheScreen) {
    build();
    holdChain();
    scene->findElement("gun")->cells().moveTo(400, 100);
    // Straight down: (0, bullet speed) a tick.
    fireAt(400, 500);
    ASSERT_NE(scene->bullet, nullptr);
    EXPECT_NEAR(scene->bulletVelocityX, 0.0f, 1e-3f);
    EXPECT_NEAR(scene->bulletVelocityY, 40.0f, 1e-3f);
    const float y = scene->bullet->figure->y;
    scene->update();
    EXPECT_NEAR(scene->bullet->figure->y, y + 40.0f, 1e-3f);
    // A second click while it flies fires nothing; swapping waits too.
    fireAt(400, 500);
    EXPECT_EQ(calls("onGunFired"), 1);
    scene->swapBullets();
    EXPECT_EQ(scene->currentKind, 0);
    // Off the bottom of the screen it goes and the next ball is loaded (a kind other than the old
    // next one).
    ticks(20);
    EXPECT_EQ(scene->bullet, nullptr);
    EXPECT_EQ(scene->currentKind, 1);
    EXPECT_NE(scene->nextKind, 1);
    EXPECT_TRUE(scene->findElement("place_00")->isVisible());
    // To the right: (bullet speed, 0).
    fireAt(700, 100);
    EXPECT_NEAR(scene->bulletVelocityX, 40.0f, 1e-3f);
    EXPECT_NEAR(scene->bulletVelocityY, 0.0f, 1e-3f);
}

TEST_F(Zuma, SettingsOfAnySizeKeepTheBallsOnThePath) {
    build();
    // A start speed past any path: the first ball reaches the end on its first tick.
    scene->variable("#zuma_start_speed")->setNumber(1e30f);
    scene->variable("#zuma_enable")->setNumber(1);
    ticks(2);
    EXPECT_GE(calls("onBallReachedEnd"), 1);
    // Speeds and reaches of any size, or none at all, while balls roll, meet and are shot.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char *setting : {"#zuma_start_speed", "#zuma_normal_speed", "#zuma_backward_speed", "#zuma_bomb_radius",
                                "#zuma_bullet_speed"}) {
        for (const float value : {1e30f, -1e30f, nan, 3.0f}) {
            scene->variable(setting)->setNumber(value);
            addBall(0, 300);
            addBall(0, 330);
            addBall(1, 400);
            fireAt(300, 300);
            ticks(3);
            for (const auto &ball : scene->chain) {
                EXPECT_GE(ball->pathIndex, -VySceneZuma::kMaxPathIndex) << setting << " " << value;
                EXPECT_LE(ball->pathIndex, VySceneZuma::kMaxPathIndex) << setting << " " << value;
            }
        }
    }
}

TEST_F(Zuma, SwapBulletsExchangesTheGunBalls) {
    build();
    scene->script().function("swap_bullets")->call(false, 0);
    EXPECT_EQ(scene->currentKind, 1);
    EXPECT_EQ(scene->nextKind, 0);
    EXPECT_EQ(scene->findElement("place_00")->links().imageSource(), kinds[1]);
    EXPECT_EQ(scene->findElement("place_01")->links().imageSource(), kinds[0]);
}

TEST_F(Zuma, OneKindRepeatsInTheGun) {
    ZSceneElement &a = addElement(*scene, "p_00", 0, 300);
    ZSceneElement &b = addElement(*scene, "p_01", 1000, 300);
    setElementArray(*scene, "#zuma_main_points", {&a, &b});
    ZSceneElement &only = addElement(*scene, "ball_00", -100, -100, 20, 20, "ball.png");
    setElementArray(*scene, "$ball", {&only});
    addElement(*scene, "gun", 400, 100, 40, 40, "gun.png");
    addElement(*scene, "place_00", 400, 550, 20, 20, "ball.png");
    addElement(*scene, "place_01", 450, 580, 20, 20, "ball.png");
    addElement(*scene, "render", 400, 300, 800, 600, "render.png");
    scene->reset();
    ticks(3);
    ASSERT_TRUE(scene->isSetUp);
    holdChain();
    for (int shot = 0; shot < 3; shot++) {
        fireAt(400, 0);
        ticks(10);
        EXPECT_EQ(scene->bullet, nullptr);
        EXPECT_EQ(scene->currentKind, 0);
        EXPECT_EQ(scene->nextKind, 0);
    }
}

TEST_F(Zuma, ResetFromAnEventWaitsForTheEndOfTheTick) {
    build("fun onDestroyed %a {\n call zuma_reset\n}\n");
    holdChain();
    addBall(0, 200);
    addBall(0, 220);
    addBall(0, 240);
    addBall(0, 260);
    addBall(0, 280);
    addBall(0, 300);
    scene->chain[2]->movingBack = true;  // closes at once onto the ball behind: a run of six
    scene->update();
    // The scene starts afresh from its elements.
    EXPECT_TRUE(scene->chain.empty());
    EXPECT_FALSE(scene->isSetUp);
    ticks(2);
    EXPECT_TRUE(scene->isSetUp);
}

TEST_F(Zuma, DrawingGoesThroughTheRenderElement) {
    build();
    holdChain();
    addBall(0, 200);
    // The render element keeps its picture; its extension draws the balls in the picture's place.
    ZSceneElement *render = scene->findElement("render");
    EXPECT_STREQ(render->renderable()->name, "render.png");
    ASSERT_NE(render->extension(), nullptr);
    EXPECT_EQ(render->extension()->draws, VyElementExtension::Draws::InsteadOfPicture);
    // Drawn without pictures bound, the balls draw nothing but must not fail.
    VySceneDrawState state;
    render->extension()->draw(*render, 1.0f, state);
}

TEST_F(Zuma, RenderDrawerDrawsOnlyAtItsElementAndComesOffWhenItGoes) {
    ZSceneElement &render = addElement(*scene, "render", 400, 300, 800, 600, "render.png");
    VyRenderable *picture = render.renderable();
    std::vector<float> drawn;
    VySceneDrawState state;
    {
        auto drawer = drawInPlaceOf(*scene, "render", [&drawn](float alpha) { drawn.push_back(alpha); });
        ASSERT_NE(drawer, nullptr);
        EXPECT_EQ(render.extension(), drawer.get());
        EXPECT_EQ(render.renderable(), picture);
        render.extension()->draw(render, 0.5f, state);
        // A copy shares the extension but is not the render element.
        ZSceneElement *copy = scene->cloneElement(render, "render_copy");
        ASSERT_NE(copy, nullptr);
        copy->extension()->draw(*copy, 1.0f, state);
        EXPECT_EQ(drawn, std::vector<float>{0.5f});
        // The element carries one extension: a second drawer is refused.
        EXPECT_EQ(drawInPlaceOf(*scene, "render", [](float) {}), nullptr);
    }
    EXPECT_EQ(render.extension(), nullptr);
    // Nothing to draw in place of without an element or a picture.
    EXPECT_EQ(drawInPlaceOf(*scene, "nothing", [](float) {}), nullptr);
    addElement(*scene, "bare", 0, 0);
    EXPECT_EQ(drawInPlaceOf(*scene, "bare", [](float) {}), nullptr);
}

}  // namespace
