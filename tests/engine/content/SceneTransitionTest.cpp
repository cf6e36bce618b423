// The main scene's transition on its own, through a context made by the test: the steps of a
// switch tick by tick (fade-out, the content's part of the switch in its order, fade-in, and when
// the next tick is the switch), after a transition scene's time, and toward the scene's fade-to
// scene.

#include "engine/content/components/VySceneTransition.h"
#include "tests/engine/content/SceneStackSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A scene that writes its part of a switch into the transition's log.
class SwitchedScene : public VyScene {
public:
    SwitchedScene(VyScriptContent &content, std::string name, std::string &log)
        : VyScene(content), m_name(std::move(name)), m_log(log) {}
    void leave() override { m_log += m_name + ".leave "; }
    void enter() override { m_log += m_name + ".enter "; }
    void entered() override { m_log += m_name + ".entered "; }
    void tickStep() override { m_log += m_name + ".tick "; }

private:
    std::string m_name;
    std::string &m_log;
};

// A system scene (nothing to load) with its fade times in ticks.
VyScene &systemScene(TestSceneStack &scenes, const char *name, int openTicks, int closeTicks) {
    VyScene *owner =
        scenes.stack.add(std::make_unique<SwitchedScene>(scenes.content, name, scenes.transitionContext.log));
    {
        VyScene::Identity named = owner->identity();
        named.isSystem = true;
        owner->setIdentity(named);
    }
    owner->bindCells();
    owner->cells().openTime->setNumber(static_cast<float>(openTicks) / 100.0f);
    owner->cells().closeTime->setNumber(static_cast<float>(closeTicks) / 100.0f);
    return *owner;
}

// Ticks until the transition is idle (at most 20), writing the state and the visibility after
// each tick into the log, marked "*" when the next tick switches the main scene.
void stepToIdle(VySceneTransition &transition, std::string &log) {
    for (int tick = 0; tick < 20 && transition.state() != VySceneTransition::kIdle; tick++) {
        transition.update();
        char step[32];
        std::snprintf(step, sizeof step, "%d:%.2f%s ", transition.state(), transition.visibility(),
                      transition.switchesNextTick() ? "*" : "");
        log += step;
    }
}

// How the room names the hall as the scene it fades to.
enum class FadeTo {
    None,
    Named,   // "#e_fade_to_scene" holds the hall, but the room's load did not load it (it was loaded)
    Loaded,  // the room's load loaded the hall as its fade-to scene
};

TEST(SceneTransition, ASwitchFadesOutSwitchesInOrderAndFadesIn) {
    struct Case {
        const char *name;
        int transitionSceneTicks;  // negative: no transition scene
        FadeTo fadeTo;
        const char *steps;  // per tick: the scenes' and the content's calls, then the state and the visibility
    };
    const char *plain = "1:0.67 1:0.33 room.leave 2:0.00* stop arrive set-next hall.enter 3:0.50 hall.entered 0:1.00 ";
    const Case cases[] = {
        {"a plain switch", -1, FadeTo::None, plain},
        {"after the transition scene's time", 2, FadeTo::None,
         "1:0.67 1:0.33 room.leave 2:0.00 stop 2:0.00 stop 2:0.00 stop 2:0.00* stop arrive set-next hall.enter 3:0.50 "
         "hall.entered 0:1.00 "},
        {"toward the fade-to scene", -1, FadeTo::Loaded,
         "1:0.67 1:0.33 room.leave 2:0.33* stop arrive set-next hall.enter hall.entered 0:1.00 "},
        {"toward a fade-to scene named but not loaded with the room", -1, FadeTo::Named, plain},
    };
    for (const Case &c : cases) {
        TestSceneStack scenes;
        VyScene &room = systemScene(scenes, "room", 2, 3);
        VyScene &hall = systemScene(scenes, "hall", 2, 3);
        VyScene &veil = systemScene(scenes, "veil", 1, 1);
        if (c.transitionSceneTicks >= 0) {
            veil.variable("#transition_scene_time")->setNumber(static_cast<float>(c.transitionSceneTicks) / 100.0f);
            scenes.root.variable("##transition_scene")->setObject(&veil, ZValueType::Scene);
        }
        if (c.fadeTo != FadeTo::None) room.variable("#e_fade_to_scene")->setObject(&hall, ZValueType::Scene);
        if (c.fadeTo == FadeTo::Loaded) room.lifecycle().setFadeToScene(&hall);

        scenes.setInPlay(&room);
        scenes.transitionContext.next = &hall;
        VySceneTransition &transition = scenes.stack.transition();
        transition.gotoScene(&hall, nullptr);
        transition.gotoScene(&hall, nullptr);
        EXPECT_EQ(scenes.stack.busyCount(), 1) << c.name << ": asking again for the same scene does nothing";
        EXPECT_EQ(scenes.transitionContext.itemTooltipHidden, 1) << c.name << ": the item tooltip goes";
        EXPECT_EQ(transition.target(), &hall) << c.name;
        stepToIdle(transition, scenes.transitionContext.log);
        EXPECT_EQ(scenes.transitionContext.log, c.steps) << c.name;
        EXPECT_EQ(scenes.stack.mainScene(), &hall) << c.name;
        EXPECT_EQ(transition.target(), nullptr) << c.name;
        EXPECT_EQ(scenes.stack.forcedTicks(), 1) << c.name << ": the ticks start over after the switch";
    }
}

// While the room cross-fades to the hall, the hall goes on under it (updated before it, as it is
// drawn before it), and what the hall's "e_fun_fade_to_scene" started shows during the fade; an
// ordinary switch updates only the room until the switch.
TEST(SceneTransition, TheSceneFadedToGoesOnUnderTheFade) {
    struct Case {
        const char *name;
        FadeTo fadeTo;
        const char *updates;  // the scenes' updates of the first tick of the fade-out
    };
    const Case cases[] = {
        {"a cross-fade", FadeTo::Loaded, "hall.tick room.tick "},
        {"a fade-to scene named only", FadeTo::Named, "room.tick "},
        {"a plain switch", FadeTo::None, "room.tick "},
    };
    for (const Case &c : cases) {
        TestSceneStack scenes;
        VyScene &room = systemScene(scenes, "room", 2, 3);
        VyScene &hall = systemScene(scenes, "hall", 2, 3);
        if (c.fadeTo != FadeTo::None) room.variable("#e_fade_to_scene")->setObject(&hall, ZValueType::Scene);
        if (c.fadeTo == FadeTo::Loaded) room.lifecycle().setFadeToScene(&hall);
        scenes.setInPlay(&room);
        VySceneTransition &transition = scenes.stack.transition();
        transition.gotoScene(&hall, nullptr);
        EXPECT_EQ(transition.crossFades(), c.fadeTo == FadeTo::Loaded) << c.name;
        transition.update();
        std::string &log = scenes.transitionContext.log;
        log.clear();
        scenes.stack.updateScenes();
        EXPECT_EQ(log, c.updates) << c.name;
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
    for (const Case &c : cases) {
        TestSceneStack scenes;
        VyScene &veil = systemScene(scenes, "veil", 1, 1);
        veil.variable("#transition_scene_time")->setNumber(static_cast<float>(c.ticks) / 100.0f);
        scenes.root.variable("##transition_scene")->setObject(&veil, ZValueType::Scene);
        VySceneTransition &transition = scenes.stack.transition();
        transition.setState(VySceneTransition::kContentChange);
        transition.setVisibility(1.0f);
        std::string steps;
        stepToIdle(transition, steps);
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

}  // namespace
