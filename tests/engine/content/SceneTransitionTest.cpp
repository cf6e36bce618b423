// The main scene's transition on its own, through a context made by the test: the steps of a
// switch tick by tick (fade-out, the content's part of the switch in its order, fade-in), after a
// transition scene's time, and toward the scene's fade-to scene.

#include "engine/content/components/VyContentMusic.h"
#include "engine/content/components/VyContentTransition.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "tests/support/TestScenes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The music only takes requests here: nothing of a content is behind it.
class SilentMusicContext : public VyContentMusic::Context {
public:
    VyEngine *engine() const override { return nullptr; }
    VyScene *rootScene() const override { return nullptr; }
    VyScene *mainScene() const override { return nullptr; }
    VyScene *activeScene() const override { return nullptr; }
    int transitionState() const override { return VySceneTransition::kIdle; }
    VyScene *transitionTarget() const override { return nullptr; }
    float transitionVisibility() const override { return 1.0f; }
};

class FakeTransitionContext : public VySceneTransition::Context {
public:
    VyEngine *engine() const override { return nullptr; }
    const VyScreenLayout &layout() const override { return screen; }
    VyScene *mainScene() const override { return main; }
    void setMainScene(VyScene *scene) override {
        main = scene;
        log += scene == next ? "set-next " : "set-other ";
    }
    VyScene *transitionScene() const override { return transition; }
    VyScene *startupScene() override { return nullptr; }
    VyContentMusic &music() override { return musicState; }
    const VyCameraBounce &cameraBounce() const override { return bounce; }
    void reportBusy() override { busy++; }
    void leaveMainScene() override { log += "leave "; }
    void stopMainSceneEffects() override { log += "stop "; }
    void enterMainScene() override { log += "enter "; }
    void restartTicks() override { log += "restart "; }
    void mainSceneEntered() override { log += "entered "; }

    VyScene *main = nullptr;
    VyScene *next = nullptr;
    VyScene *transition = nullptr;
    SilentMusicContext musicContext;
    VyContentMusic musicState{musicContext};
    VyCameraBounce bounce;
    VyScreenLayout screen;
    int busy = 0;
    std::string log;
};

// A system scene (nothing to load) with its fade times in ticks.
VyScene &systemScene(StandaloneContent &content, std::unique_ptr<VyScene> &owner, ZValue &openTime, ZValue &closeTime,
                     int openTicks, int closeTicks) {
    owner = std::make_unique<VyScene>(content);
    owner->isSystem = true;
    openTime.setNumber(static_cast<float>(openTicks) / 100.0f);
    closeTime.setNumber(static_cast<float>(closeTicks) / 100.0f);
    owner->openTimeCell = &openTime;
    owner->closeTimeCell = &closeTime;
    return *owner;
}

// Ticks until the transition is idle (at most 20), writing the state and the visibility after
// each tick into the log.
void stepToIdle(VySceneTransition &transition, std::string &log) {
    for (int tick = 0; tick < 20 && transition.state() != VySceneTransition::kIdle; tick++) {
        transition.update();
        char step[32];
        std::snprintf(step, sizeof step, "%d:%.2f ", transition.state(), transition.visibility());
        log += step;
    }
}

TEST(SceneTransition, ASwitchFadesOutSwitchesInOrderAndFadesIn) {
    struct Case {
        const char *name;
        int transitionSceneTicks;  // negative: no transition scene
        bool toFadeTo;
        const char *steps;  // per tick: the context's calls, then the state and the visibility
    };
    const Case cases[] = {
        {"a plain switch", -1, false, "1:0.67 1:0.33 leave 2:0.00 stop set-next enter restart 3:0.50 entered 0:1.00 "},
        {"after the transition scene's time", 2, false,
         "1:0.67 1:0.33 leave 2:0.00 2:0.00 2:0.00 2:0.00 stop set-next enter restart 3:0.50 entered 0:1.00 "},
        {"toward the fade-to scene", -1, true,
         "1:0.67 1:0.33 leave 2:0.33 stop set-next enter restart entered 0:1.00 "},
    };
    StandaloneContent content;
    for (const Case &c : cases) {
        std::unique_ptr<VyScene> roomOwner, hallOwner, veilOwner;
        ZValue times[6];
        VyScene &room = systemScene(content, roomOwner, times[0], times[1], 2, 3);
        VyScene &hall = systemScene(content, hallOwner, times[2], times[3], 2, 3);
        VyScene &veil = systemScene(content, veilOwner, times[4], times[5], 1, 1);
        if (c.transitionSceneTicks >= 0)
            veil.variable("#transition_scene_time")->setNumber(static_cast<float>(c.transitionSceneTicks) / 100.0f);
        if (c.toFadeTo) room.variable("#e_fade_to_scene")->setObject(&hall, ZValueType::Scene);

        FakeTransitionContext context;
        context.main = &room;
        context.next = &hall;
        context.transition = c.transitionSceneTicks >= 0 ? &veil : nullptr;
        VySceneTransition transition(context);
        transition.gotoScene(&hall, nullptr);
        transition.gotoScene(&hall, nullptr);
        EXPECT_EQ(context.busy, 1) << c.name << ": asking again for the same scene does nothing";
        EXPECT_EQ(transition.target(), &hall) << c.name;
        stepToIdle(transition, context.log);
        EXPECT_EQ(context.log, c.steps) << c.name;
        EXPECT_EQ(context.main, &hall) << c.name;
        EXPECT_EQ(transition.target(), nullptr) << c.name;
    }
}

TEST(SceneTransition, TheTransitionSceneCountsDownWhileTheContentChanges) {
    struct Case {
        const char *name;
        int ticks;
        const char *steps;
    };
    const Case cases[] = {
        {"four ticks", 4, "4:1.00 4:0.75 4:0.50 0:0.25 "},
        {"no time at all", 0, "0:0.00 "},
    };
    StandaloneContent content;
    for (const Case &c : cases) {
        std::unique_ptr<VyScene> veilOwner;
        ZValue open, close;
        VyScene &veil = systemScene(content, veilOwner, open, close, 1, 1);
        veil.variable("#transition_scene_time")->setNumber(static_cast<float>(c.ticks) / 100.0f);
        FakeTransitionContext context;
        context.transition = &veil;
        VySceneTransition transition(context);
        transition.setState(VySceneTransition::kContentChange);
        transition.setVisibility(1.0f);
        std::string steps;
        stepToIdle(transition, steps);
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

}  // namespace
