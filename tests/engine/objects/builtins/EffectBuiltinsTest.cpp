// The effect built-ins run from a scene's script: effects start in the effect list of the
// element's scene with their id in "#effect_id", groups get one effect (and one completion) per
// member, a second effect of a kind replaces the first, effect_finish and effect_remove act by id
// (a removed effect never completes), ghost copies come and go with their effect and are never
// saved, and the scene drops its effects when it unloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/objects/VyEffectGhost.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "tests/engine/content/SceneTestSupport.h"

namespace {

// lamp and door have pictures (named only: the scene has no engine); kid has none.
const char *const kSceneText = "O lamp:lamp.png\nI lamp.png\nW 40\nH 20\n"
                               "O door:door.png\nI door.png\nW 40\nH 20\n"
                               "O kid\n"
                               "C pair:0:0\nc lamp\nc door\n";

class EffectBuiltins : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
        installObjectBuiltins(testScriptRuntime());
        scene = &loadText(kSceneText, "fx");
        for (ZSceneElement *element : scene->elements()) {
            element->cells().setScale(1, 1);
            element->cells().moveTo(0, 0);
        }
        scene->init();
    }

    void start(const std::string &lines) { runScriptLines(*scene, lines); }
    void updates(int n) {
        for (int i = 0; i < n; i++) scene->update();
    }
    ZSceneElement &at(const char *name) { return *scene->findElement(name); }
    float number(const char *variable) { return scene->variable(variable)->numberOr0(); }

    VyScene *scene = nullptr;
};

TEST_F(EffectBuiltins, MoveRunsOnElementsAndGroupsWithOneCompletionEach) {
    start("set #done 0\n"
          "effect_move $$pair 100 50 0 0.1 { add #done 1 }\n"
          "set #id #effect_id");
    EXPECT_EQ(scene->parts().effects().count(), 2) << "one effect per group member";
    EXPECT_EQ(scene->parts().effects().find(uint32_t(number("#id")))->target, &at("door").effectTarget())
        << "#effect_id is the last one's";
    EXPECT_TRUE(at("lamp").bookkeeping().modified() && at("door").bookkeeping().modified());
    updates(5);
    EXPECT_NEAR(at("lamp").cells().x().numberOr0(), 50.0f, 0.01f) << "halfway along a straight path";
    updates(6);
    EXPECT_FLOAT_EQ(at("door").cells().x().numberOr0(), 100.0f);
    EXPECT_FLOAT_EQ(at("door").cells().y().numberOr0(), 50.0f);
    EXPECT_EQ(number("#done"), 2.0f) << "the block runs once per element";
    EXPECT_EQ(scene->parts().effects().count(), 0);

    // Neither element nor group: nothing starts and nothing completes.
    start("effect_move 3 100 50 0 1 { add #done 1 }");
    updates(2);
    EXPECT_EQ(scene->parts().effects().count(), 0);
    EXPECT_EQ(number("#done"), 2.0f);
}

TEST_F(EffectBuiltins, SecondEffectOfAKindReplacesTheFirstAndFinishOrRemoveActById) {
    start("set #first 0\nset #second 0\nset #third 0\n"
          "effect_rotate lamp 90 10 { set #first 1 }\n"
          "effect_rotate_to lamp 350 0 10 { set #second 1 }\n"
          "set #kept #effect_id\n"
          "effect_move lamp 10 10 0 10 { set #third 1 }\n"
          "set #moving #effect_id");
    updates(1);
    EXPECT_EQ(number("#first"), 1.0f) << "rotate and rotate-to replace each other";
    EXPECT_EQ(number("#second"), 0.0f);

    start("effect_finish #kept\neffect_remove #moving\neffect_remove 123456");
    updates(1);
    EXPECT_EQ(number("#second"), 1.0f) << "a finished effect completes at the next pass";
    EXPECT_EQ(number("#third"), 0.0f) << "a removed effect never completes";
    EXPECT_EQ(scene->parts().effects().count(), 0);
}

TEST_F(EffectBuiltins, TickTweensAVariableAndTheWobblesAppendWithoutIds) {
    start("set #v 0\nset #done 0\neffect_tick #v 10 0.1 { set #done 1 }");
    updates(5);
    EXPECT_NEAR(number("#v"), 5.0f, 1e-4f);
    updates(5);
    EXPECT_FLOAT_EQ(number("#v"), 10.0f);
    EXPECT_EQ(number("#done"), 0.0f);
    updates(1);
    EXPECT_EQ(number("#done"), 1.0f);

    at("lamp").transform().setBaseSize(40.0f, at("lamp").transform().baseHeight());
    start("set #effect_id -1\neffect_wobble lamp\neffect_wobble_once lamp\neffect_wobble_once lamp");
    EXPECT_EQ(scene->parts().effects().count(), 2) << "a second wobble-once waits for the first";
    EXPECT_EQ(number("#effect_id"), -1.0f) << "the wobbles publish no id";
    updates(3);
    EXPECT_NEAR(at("lamp").transform().baseWidth(), 40.6f, 1e-4f);
}

// A script of one scene working on another scene's element: the wobbles go to the running
// script's list, the other effects to the element's scene, and a new effect replaces only what it
// finds in the running script's list.
TEST_F(EffectBuiltins, EffectsOnAnotherScenesElement) {
    VyScene &other = loadText("O stone\n", "other");
    other.init();
    other.variable("#target")->setObject(&at("lamp"), ZValueType::Element);
    VyEffectList &own = scene->parts().effects(), &theirs = other.parts().effects();

    runScriptLines(other, "effect_wobble #target\neffect_wobble_once #target\neffect_wobble_once #target");
    EXPECT_EQ(theirs.count(), 2) << "both wobbles in the running script's list, the second wobble-once refused";
    EXPECT_EQ(own.count(), 0);
    const float before = at("lamp").transform().baseWidth();
    for (int i = 0; i < 3; i++) other.update();
    const float reached = at("lamp").transform().baseWidth();
    EXPECT_NEAR(reached, before + 0.6f, 1e-4f);
    runScriptLines(*scene, "effect_wobble_once lamp");
    EXPECT_EQ(own.count(), 0) << "the lamp still wobbles once";

    runScriptLines(other, "effect_move #target 10 10 0 10\neffect_move #target 20 20 0 10");
    std::vector<VyEffect *> moves;
    own.forEach([&](VyEffect &effect) { moves.push_back(&effect); });
    ASSERT_EQ(moves.size(), 2u) << "in the element's scene";
    EXPECT_FALSE(moves[0]->finished) << "the first is not in the running script's list: nothing replaced";
    runScriptLines(*scene, "effect_move lamp 5 5 0 10");
    EXPECT_TRUE(moves[0]->finished && moves[1]->finished) << "from the lamp's own scene both are replaced";
    EXPECT_EQ(own.count(), 3);

    // Removing the wobble leaves the size it reached.
    theirs.clear();
    EXPECT_EQ(at("lamp").transform().baseWidth(), reached);
}

TEST_F(EffectBuiltins, GhostCopiesComeAndGoWithTheirEffectAndAreNeverSaved) {
    const int before = scene->elements().count();
    start("set #done 0\neffect_ghostout lamp 0.05 { set #done 1 }");
    ASSERT_EQ(scene->elements().count(), before + 2);
    for (int i = before; i < before + 2; i++) {
        ZSceneElement *copy = scene->elements()[i];
        EXPECT_EQ(copy->cells().noSerialize().numberOr0(), 1.0f) << "not saved";
        EXPECT_FALSE(copy->bookkeeping().modified());
        EXPECT_EQ(copy->attachments().idleMotion, nullptr) << "no idle motion of its own";
        EXPECT_NE(copy->renderable(), at("lamp").renderable()) << "a picture of its own";
        EXPECT_STREQ(copy->renderable()->name, at("lamp").renderable()->name);
        EXPECT_GE(scene->parts().updateOrder().indexOf(copy), 0);
    }
    updates(8);
    EXPECT_EQ(number("#done"), 1.0f);
    EXPECT_EQ(scene->elements().count(), before) << "the copies went with the effect";
    EXPECT_FALSE(at("lamp").isVisible()) << "ghost out fades the element out";

    // An element without a picture: the script error, and no effect.
    content.tickReport().takeScriptError();
    start("effect_ghostin kid 1");
    EXPECT_TRUE(content.tickReport().takeScriptError());
    EXPECT_EQ(scene->parts().effects().count(), 0);
}

TEST_F(EffectBuiltins, InvertFadesEachElementTheOtherWay) {
    at("door").setVisible(false);
    content.tickReport().takePendingCount();
    start("invert $$pair 0.1");
    EXPECT_EQ(content.tickReport().pendingCount(), 1) << "counted once per call";
    updates(10);
    EXPECT_FALSE(at("lamp").isVisible());
    EXPECT_TRUE(at("door").isVisible());
    start("invert 5 0.1");
    EXPECT_EQ(content.tickReport().pendingCount(), 2) << "even without an element";
}

TEST_F(EffectBuiltins, UnloadingTheSceneDropsItsEffectsWithoutCompletions) {
    scene->lifecycle().setResourcesLoaded(true);
    start("set #done 0\neffect_rotate lamp 90 1 { set #done 1 }\neffect_ghostin door 1");
    const int withCopies = scene->elements().count();
    scene->unloadResources();
    EXPECT_EQ(scene->parts().effects().count(), 0);
    EXPECT_EQ(scene->elements().count(), withCopies - 2);
    updates(1);
    EXPECT_EQ(number("#done"), 0.0f);
}

}  // namespace

namespace {

TEST_F(EffectBuiltins, ClipBoundsAreTheTurnedQuadOnScreenThroughTheCamera) {
    changeLayout(content, [](VyScreenLayout &layout) { layout.centreX = layout.centreY = 100.0f; });
    ZSceneElement &crop = at("door");
    crop.placeQuad(100, 100);
    crop.sizeQuad(20, 10);
    crop.setPivot(0.5f, 0.5f);
    crop.turnQuad(90);
    ASSERT_NE(scene->view().camera(), nullptr);
    // Zoomed twice with the world point (90, 105) on the screen centre: the view is scaled 2 and
    // shifted by (10, -5).
    VySceneCamera &camera = *scene->view().camera();
    camera.setZoom(2.0f);
    camera.moveTo(90.0f, 105.0f);
    camera.updateView();
    ASSERT_FLOAT_EQ(camera.view().scale, 2.0f);
    ASSERT_FLOAT_EQ(camera.view().x, 10.0f);
    ASSERT_FLOAT_EQ(camera.view().y, -5.0f);
    float box[4];
    at("lamp").effectTarget().screenBounds(crop, box);
    // Turned a quarter: 10 wide and 20 high about (100, 100); doubled about the centre, moved.
    EXPECT_NEAR(box[0], 100.0f - 10.0f + 10.0f, 1e-3f);
    EXPECT_NEAR(box[2], 100.0f + 10.0f + 10.0f, 1e-3f);
    EXPECT_NEAR(box[1], 100.0f - 20.0f - 5.0f, 1e-3f);
    EXPECT_NEAR(box[3], 100.0f + 20.0f - 5.0f, 1e-3f);

    // Without a crop element there is nothing to clip to.
    VyClipState saved;
    EXPECT_FALSE(at("lamp").effectTarget().effectBeginClip(nullptr, saved));
    at("lamp").setCropElement(&crop);
    EXPECT_TRUE(at("lamp").effectTarget().effectBeginClip(nullptr, saved));
}

}  // namespace
