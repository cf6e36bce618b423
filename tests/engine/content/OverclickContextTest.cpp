// The over-click on its own, over a scene stack and through a context made by the test: missed
// clicks counted only within their window start the penalty at the limit, a click a scene takes
// starts the count again, and the penalty counts down (keeping the game busy) except while the game
// is paused.

#include "engine/content/components/VyOverclick.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "tests/engine/content/SceneStackSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

class FakeOverclickContext : public VyOverclick::Context {
public:
    bool clickTaken() const override { return taken; }
    float configFloat(const char *key, float fallback) const override {
        const auto it = config.find(key);
        return it == config.end() ? fallback : it->second;
    }
    void raiseMissedClick(VyScene &) override { missedClicks++; }
    void punish(VyScene &) override { punished++; }
    VyParticleSystemInstance *startPenaltyEmitter() override { return nullptr; }
    void releaseEmitter(VyParticleSystemInstance &) override {}
    VySceneDrawState &drawState() override { return draw; }
    void unbindTexture() override {}

    bool taken = false;
    std::map<std::string, float> config{{"hud.overclick.timeout", 0.2f}, {"hud.overclick.pause", 0.1f}};
    int missedClicks = 0;
    int punished = 0;
    VySceneDrawState draw;
};

class OverclickTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.variable("#has_overclick")->setNumber(1.0f);
        root.variable("##overclick_limit")->setNumber(3.0f);
        scenes.setInPlay(&room);
    }
    // One tick, with a click or without.
    void tick(bool click) {
        state.clearTargets();
        if (click) state.click();
        overclick->update();
    }
    // Clicks gap ticks apart (the first at once); the click that started the penalty, 0: none.
    int clickUntilPunished(int clicks, int gap) {
        for (int click = 1; click <= clicks; click++) {
            tick(true);
            if (context.punished > 0) return click;
            for (int i = 1; i < gap; i++) tick(false);
        }
        return 0;
    }

    TestSceneStack scenes;
    VyScene room{scenes.content};
    VyScene &root = scenes.root;
    VySceneTickState &state = scenes.content.sceneTick();
    FakeOverclickContext context;
    std::optional<VyOverclick> overclick{std::in_place, scenes.stack, context};
};

TEST_F(OverclickTest, ThePenaltyStartsAtTheLimitOnlyWithinTheWindow) {
    struct Case {
        const char *what;
        float limit;  // "##overclick_limit"
        int gap;      // ticks from one click to the next; the window is 20 ticks
        int punishedAt;
    } cases[] = {
        // The first missed click opens the window; the limit counts the ones inside it.
        {"quick clicks: the fourth", 3.0f, 2, 4},
        {"the last tick of the window still counts", 3.0f, 19, 4},
        {"a click as the window closes does not", 3.0f, 20, 0},
        {"a limit of one: the second", 1.0f, 5, 2},
        {"no limit below one", 0.0f, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        overclick.emplace(scenes.stack, context);
        context.punished = context.missedClicks = 0;
        root.variable("##overclick_limit")->setNumber(c.limit);
        EXPECT_EQ(clickUntilPunished(8, c.gap), c.punishedAt);
        if (c.punishedAt) {
            EXPECT_EQ(overclick->missedClicks(), 0) << "the count starts again";
            EXPECT_FALSE(state.pointer().clicked) << "the punished click goes nowhere else";
            EXPECT_EQ(overclick->penaltyTicks(), 10);
        }
        EXPECT_EQ(context.missedClicks, c.punishedAt ? c.punishedAt : 8) << "every missed click is signalled";
    }
}

TEST_F(OverclickTest, ATakenClickOrAWaitingGameCountsNothing) {
    tick(true);
    tick(true);
    tick(true);
    EXPECT_EQ(overclick->missedClicks(), 2);
    context.taken = true;
    tick(true);
    EXPECT_EQ(overclick->missedClicks(), 0) << "a click a scene took starts the count again";
    context.taken = false;
    scenes.content.tickReport().setWaiting(true);
    for (int i = 0; i < 5; i++) tick(true);
    EXPECT_EQ(overclick->missedClicks(), 0);
    EXPECT_EQ(context.punished, 0);
    // Without the scene's "#has_overclick" (and not a hidden-object scene) nothing counts either.
    scenes.content.tickReport().setWaiting(false);
    room.variable("#has_overclick")->setNumber(0.0f);
    for (int i = 0; i < 5; i++) tick(true);
    EXPECT_EQ(context.punished, 0);
}

TEST_F(OverclickTest, ThePenaltyCountsDownBusyAndStandsStillWhilePaused) {
    ASSERT_EQ(clickUntilPunished(4, 1), 4);
    const int busyBefore = scenes.stack.busyCount();
    scenes.setPaused(true);
    for (int i = 0; i < 5; i++) tick(false);
    EXPECT_EQ(overclick->penaltyTicks(), 10);
    EXPECT_EQ(scenes.stack.busyCount(), busyBefore);
    scenes.setPaused(false);
    for (int i = 0; i < 12; i++) tick(false);
    EXPECT_EQ(overclick->penaltyTicks(), 0);
    EXPECT_EQ(scenes.stack.busyCount() - busyBefore, 9) << "busy while ticks of the penalty are left";
}

}  // namespace
