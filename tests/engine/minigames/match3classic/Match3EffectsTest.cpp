// The classic match-3 effects on a figure of a small board: move, shake, implode and expand, the
// landing bounce, the supersede rule and follow-ups, removal and the change of figure.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

namespace {

using Effect = VyScenesMatch3::Effect;

}  // namespace

// Tests call begin first, as it sets the figure the others use. Stepping only this figure's
// effects keeps falls and matches out of the counts, so a test can say exactly how many steps an
// effect takes.
class Match3Effects : public Match3Test {
protected:
    // A board of two kinds with the scene's script given; the figure is the one at (0, 0).
    void begin(const std::string &script = "") {
        // The hint setting repeats boardScript's default because the script argument comes after
        // it and cannot be passed alone.
        makeBoard({"AB", "BA"}, plainKinds(2), "set &m3.hintTime 0\n", script);
        figure = figureAt(0, 0);
    }

    // Steps the figure's effects n times (the effects alone, not the board).
    void step(int n) {
        // One call is one step of the figure's effects, the unit of all step counts below.
        for (int i = 0; i < n; i++) scene->stepFigureEffects(*figure);
    }

    Figure *figure = nullptr;
};

TEST_F(Match3Effects, MoveLandsOnItsTargetAfterWholeSteps) {
    begin();
    struct Case {
        float distance, speed;
        std::vector<float> positions;  // x after each step, from 0
    };
    // The figure starts at 0, so the distance is also the target. At speed 20 a distance of 100
    // takes five steps, while 10 takes one that stops at 10 and does not overshoot to 20.
    const std::vector<Case> cases = {
        {100, 20, {20, 40, 60, 80, 100}},
        {10, 20, {10}},
        {30, 0, {30}},   // a speed of 0 puts the figure there at once
        {30, -5, {30}},  // so does a negative one
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.distance);
        figure->x = 0;
        figure->y = 0;
        scene->addEffect(std::make_unique<Scene::EffectMove>(*scene, *figure, test.distance, 0.0f, test.speed));
        // The flag is already set before the first step, so the figure counts as moving from the
        // moment the effect is added.
        EXPECT_TRUE(figure->moving);
        for (float expected : test.positions) {
            // Fails if the move ends early. Together with the check after the loop it shows that
            // the step which reaches the target also ends the effect.
            ASSERT_TRUE(figure->hasEffects());
            step(1);
            EXPECT_FLOAT_EQ(figure->x, expected);
        }
        EXPECT_FALSE(figure->hasEffects());
        EXPECT_FALSE(figure->moving);
        EXPECT_TRUE(figure->landed);
    }
}

TEST_F(Match3Effects, ShakeSwingsBackAndForthAndEndsWhereItStarted) {
    begin();
    const float start = figure->x;
    scene->addEffect(std::make_unique<Scene::EffectShake>(*scene, *figure, 5.0f));
    std::vector<float> runs;
    float last = start, run = 0;
    int steps = 0;
    // The limit keeps an effect that never ends from hanging the test; 70 steps are expected.
    while (figure->hasEffects() && steps < 200) {
        step(1);
        steps++;
        const float moved = figure->x - last;
        last = figure->x;
        // A step without movement has no direction, so it neither ends a run nor adds to it.
        if (moved == 0.0f) continue;
        if (run != 0.0f && (moved > 0) != (run > 0)) {
            runs.push_back(run);
            run = 0;
        }
        run += moved;
    }
    // The last run has no reversal after it to store it; without this line only nine of the ten
    // would be kept.
    runs.push_back(run);
    EXPECT_EQ(steps, 70);
    ASSERT_EQ(runs.size(), 10u);
    // Each value is the distance between two turning points, so the offsets from the start are 12,
    // -8, 10, -6 and so on, and the ten add up to 0.
    const float expected[] = {12, -20, 18, -16, 14, -12, 10, -8, 6, -4};
    for (size_t i = 0; i < 10; i++) EXPECT_NEAR(runs[i], expected[i], 1e-3f);
    EXPECT_NEAR(figure->x, start, 1e-3f);
}

TEST_F(Match3Effects, ImplodeAndExpandStopWhenNothingChanges) {
    begin();
    scene->addEffect(std::make_unique<Scene::EffectExpand>(*scene, *figure, 1.2f, 0.01f));
    int steps = 0;
    while (figure->hasEffects() && steps < 100) step(1), steps++;
    EXPECT_FLOAT_EQ(figure->scaleX, 1.2f);
    EXPECT_GE(steps, 21) << "twenty growing steps and one that changes nothing";
    // Allows one more step, as adding 0.01f repeatedly can round to just short of 1.2.
    EXPECT_LE(steps, 22);

    // A negative step shrinks towards the target. From 1.2 to 1.0 takes about 20 steps, so 30 are
    // enough.
    scene->addEffect(std::make_unique<Scene::EffectExpand>(*scene, *figure, 1.0f, -0.01f));
    step(30);
    EXPECT_FLOAT_EQ(figure->scaleY, 1.0f);

    scene->addEffect(std::make_unique<Scene::EffectImplode>(*scene, *figure, 0.05f));
    step(100);
    EXPECT_FALSE(figure->hasEffects());
    EXPECT_LE(figure->scaleX, 0.1f);
    EXPECT_GE(figure->scaleX, 0.0f);

    // The scale is near 0 after the implode, so the target of 1.0 is far off. A step of 0 has to
    // end the effect without reaching it, or it would run for ever.
    scene->addEffect(std::make_unique<Scene::EffectExpand>(*scene, *figure, 1.0f, 0.0f));
    step(1);
    EXPECT_FALSE(figure->hasEffects()) << "a step of 0 ends at once";
}

TEST_F(Match3Effects, TheLandingBounceEndsAtItsBaseWhateverItsSettings) {
    begin();
    struct Case {
        float offset, speed;
    };
    // The usual bounce, a height the speed never reaches, no speed at all.
    for (const Case &test : {Case{15, 15}, Case{400, 15}, Case{15, 0}, Case{0, 15}, Case{15, -3}}) {
        SCOPED_TRACE(test.offset);
        // Taken anew for each case. A bounce that ended off its base would already have failed its
        // own check.
        const float base = figure->y;
        scene->addEffect(std::make_unique<Scene::EffectPingPong>(*scene, *figure, test.offset, test.speed));
        float highest = base;
        int steps = 0;
        while (figure->hasEffects() && steps < 5000) {
            step(1);
            steps++;
            // y grows downwards, so the highest point is the smallest y.
            highest = std::min(highest, figure->y);
        }
        EXPECT_LT(steps, 5000);
        EXPECT_FLOAT_EQ(figure->y, base);
        if (test.offset == 15 && test.speed == 15) {
            EXPECT_FLOAT_EQ(highest, base - 15);
        }
    }
}

TEST_F(Match3Effects, PingPongEndsAtOnceOnAMovingFigure) {
    begin();
    // Set by hand without a move effect, so the bounce has only the flag to go by.
    figure->moving = true;
    scene->addEffect(std::make_unique<Scene::EffectPingPong>(*scene, *figure, 15, 15));
    step(1);
    EXPECT_FALSE(figure->hasEffects());
}

TEST_F(Match3Effects, ANewMoveEndsAnImplodeWhoseFollowUpStillStarts) {
    begin();
    // The figure's list owns the effect, and this pointer is only borrowed. It may be read while
    // the effect is in the list, as below before the next step, but not after that step has
    // removed it.
    Effect *implode = scene->addEffect(std::make_unique<Scene::EffectImplode>(*scene, *figure, 0.05f));
    implode->then(std::make_unique<Scene::EffectExpand>(*scene, *figure, 1.0f, 0.05f));
    step(3);
    // The target is 10 away at speed 20, so the move ends in a single step too and only the
    // follow-up remains.
    scene->addEffect(std::make_unique<Scene::EffectMove>(*scene, *figure, figure->x, figure->y + 10, 20.0f));
    EXPECT_TRUE(implode->finished);
    step(1);
    // The implode ended first and its follow-up joined the list behind the move.
    ASSERT_EQ(figure->effects.size(), 1u);
    EXPECT_EQ(figure->effects.front()->kind, Effect::kExpand);
}

TEST_F(Match3Effects, NonSupersedingEffectsRunSideBySide) {
    begin();
    scene->addEffect(std::make_unique<Scene::EffectShake>(*scene, *figure, 2.0f));
    scene->addEffect(std::make_unique<Scene::EffectTimer>(*scene, *figure));
    // Unlike the move in the test above, the timer leaves the effect before it running.
    EXPECT_FALSE(figure->effects.front()->finished);
    EXPECT_EQ(figure->effects.size(), 2u);
}

TEST_F(Match3Effects, CallbacksRunInOrderBeforeTheFollowUp) {
    begin("fun onMove {\n add #moves 1\n}\n");
    // Set by hand so that the first callback has a selection to clear.
    scene->selected = figure;
    Effect *move = scene->addEffect(std::make_unique<Scene::EffectMove>(*scene, *figure, figure->x + 5, figure->y, 20));
    move->callbacks.push_back(&VyScenesMatch3::clearSelectionOf);
    move->callbacks.push_back(&VyScenesMatch3::raiseMoveOf);
    move->then(std::make_unique<Scene::EffectShake>(*scene, *figure, 2.0f));
    // A distance of 5 at speed 20 lands in one step. That same step runs both callbacks, removes
    // the move and puts the shake in its place.
    step(1);
    EXPECT_EQ(scene->selected, nullptr);
    EXPECT_EQ(number("#moves"), 1.0f);
    ASSERT_EQ(figure->effects.size(), 1u);
    EXPECT_EQ(figure->effects.front()->kind, Effect::kShake);
}

TEST_F(Match3Effects, RemovalRaisesOnDestroyedAndFreesTheFigure) {
    begin("fun onDestroyed %type %def %x %y %col %row {\n add #destroyed 1\n set #col %col\n}\n");
    // Kept before the step so that the cell's side of the link can be checked once the figure is
    // gone.
    Cell *home = figure->cell;
    scene->addEffect(std::make_unique<Scene::EffectRemoveFigure>(*scene, *figure));
    step(1);
    EXPECT_EQ(number("#destroyed"), 1.0f);
    EXPECT_EQ(number("#col"), 0.0f);
    // The record stays in the board's pool and is only marked free, so reading it after the
    // removal is valid.
    EXPECT_TRUE(figure->free);
    EXPECT_FALSE(home->occupied);
    EXPECT_EQ(home->figure, nullptr);
}

TEST_F(Match3Effects, ChangeFigureGivesTheFigureItsNewKind) {
    begin();
    // The flags and the small scale stand for a figure partly through its destruction, so the
    // checks below show that the change resets them.
    figure->destroying = figure->landed = true;
    figure->scaleX = 0.2f;
    scene->addEffect(std::make_unique<Scene::EffectChangeFigure>(*scene, *figure, 1));
    step(1);
    // Definition 1 is the second kind, to which plainKinds gives colour 2.
    EXPECT_EQ(figure->colour, 2u);
    EXPECT_EQ(figure->definitionIndex, 1.0f);
    EXPECT_FLOAT_EQ(figure->scaleX, 1.0f);
    EXPECT_FALSE(figure->destroying);
    EXPECT_FALSE(figure->landed);
    EXPECT_EQ(scene->runningShake, nullptr) << "a plain kind shakes nothing";
}

TEST_F(Match3Effects, AFreedHoveredFigureIsNoLongerHovered) {
    begin();
    scene->hovered = figure;
    // The scene holds the hovered figure as a plain pointer. Freeing must clear it, because the
    // record is handed out again and the pointer would then name a different figure.
    scene->freeFigure(*figure);
    EXPECT_EQ(scene->hovered, nullptr);
    // Its record taken again is a new figure, not the hovered one.
    ASSERT_EQ(scene->newFigure(0, &cell(0, 0)), figure);
    EXPECT_EQ(scene->hovered, nullptr);
}
