// Skeletal animations in scenes: ".spine" elements load at scene load (named after the element, its
// "_NN" index cut), and the sp_* built-ins drive them from scripts: playing, skins, slots, waiting
// for ends, loops and events, attaching elements, copying, loading and unloading (with the page
// texture uses balanced), and the script errors of misuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VySpineAtlasResource.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "platform/spine/SpSkeleton.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/engine/objects/SpineFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace objects_test;
using namespace spine_test;

// Keeps the script errors.
class ErrorContent : public TestContent {
public:
    // Appends in the order reported, so a test can check both the number of errors a script raised
    // and the text of the first one.
    void reportEngineError(const char *text) override { errors.emplace_back(text); }
    std::vector<std::string> errors;
};

// The element name picks the animation folder, not the file after the colon: hero and hero_03 both
// lead to data/spine/hero, while ghost_00 leads to data/spine/ghost_00, which no test writes. lamp
// and follower start without an animation, lamp as the wrong kind of element and follower as the
// one to attach.
const char *const kSpineSceneText = "O hero:hero.spine\n"
                                    "O hero_03:hero.spine\n"
                                    "O ghost_00:ghost.spine\n"
                                    "O lamp\n"
                                    "O follower\n";

// Each test builds a real scene from files it writes itself, then drives it through run() for
// script lines and ticks() for time. The scene stays the same between run() calls, so variables,
// functions and animation state carry over from one step of a test to the next.
class SpineBuiltins : public GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        ZStringTable::instance().registerPredefinedIdentifiers();
        buildTrigTables();
        VyResourceManager &manager = *engine()->resourceManager();
        // The kind is registered only when the manager lacks it, so a manager that already has it
        // is left as it is.
        if (!manager.isKindRegistered(kVyResourceSpineAtlas)) VySpineAtlasResource::registerKind(manager);
        installObjectBuiltins(testScriptRuntime());
        writeAnimation("hero");
        writeAnimation("other");
    }

    // Writes the text as room.scene in a folder named after the running test, so tests do not read
    // each other's scene files. The returned reference stays good as long as the fixture's content
    // keeps the scene.
    VyScene &makeScene(const std::string &text = kSpineSceneText) {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string folder = std::string("data/scenes/") + info->name();
        writeGameFile(folder + "/room.scene", text);
        ZStringTable &strings = ZStringTable::instance();
        auto scene = std::make_unique<VyScene>(content, engine());
        {
            // The identity is taken as a copy, changed and set back whole. This comes before
            // build(), since the folder and the name "room" are what tie the scene to the file
            // just written.
            VyScene::Identity named = scene->identity();
            named.folder = strings.intern(folder.c_str());
            named.localName = named.fullName = strings.intern("room");
            scene->setIdentity(named);
        }
        // Ownership moves to the content here and the local pointer is empty afterwards, so the
        // scene is reached through the list from now on.
        content.scenes.push_back(std::move(scene));
        VyScene &made = *content.scenes.back();
        made.build();
        made.init();
        return made;
    }

    // Runs the lines once as an init block, after top-level declarations.
    void run(VyScene &scene, const std::string &lines, const std::string &declarations = "") {
        // Old errors and old top-level commands go first: without that, a run would execute the
        // init blocks of earlier runs again and count their errors as its own. Functions and
        // variables are not cleared, which is why a later run can name &on_loop without declaring
        // it again.
        content.errors.clear();
        scene.script().topBlock.commands.clear();
        scene.script().compileText((declarations + "init {\n" + lines + "\n}\n").c_str(), scene.script().topBlock,
                                   "test", false);
        scene.script().link();
        scene.script().runInit();
    }
    // Moves the scene on by whole updates, with no real time involved. As a measure for the counts
    // below, 102 updates are enough for a one-second animation to end and for the block waiting on
    // it to run.
    static void ticks(VyScene &scene, int n) {
        for (int i = 0; i < n; i++) scene.update();
    }
    // The name must belong to an element of the scene, because the result of the search is
    // dereferenced at once.
    static ZSceneElement &at(VyScene &scene, const char *name) { return *scene.findElement(name); }
    // For elements that already carry an animation. Where one may be missing, as with ghost_00 or
    // the lamp before the copy, the tests look at the attachment pointer itself.
    static SpineAnimation &spine(VyScene &scene, const char *name) {
        return *at(scene, name).attachments().spineAnimation;
    }
    // A missing variable or value gives -999, so a check against 0 fails for a variable that was
    // never made instead of passing by accident.
    float number(VyScene &scene, const char *variable) {
        VyScriptVariable *v = scene.script().variable(variable);
        return v && v->value ? v->value->numberOr0() : -999.0f;
    }

    ErrorContent content;
};

TEST_F(SpineBuiltins, SceneLoadMakesSpineElements) {
    // The capture starts before the scene is made, because the messages checked below are logged
    // while the scene loads.
    LogCapture log;
    VyScene &scene = makeScene(std::string(kSpineSceneText) + "O a/b:xy.spine\n");
    for (const char *name : {"hero", "hero_03"}) {
        ZSceneElement &element = at(scene, name);
        ASSERT_NE(element.attachments().spineAnimation, nullptr) << name;
        EXPECT_TRUE(element.attachments().spineEnabled) << name;
        EXPECT_EQ(element.attachments().spineAnimation->atlasPath(), "data/spine/hero/hero.atlas") << name;
        EXPECT_EQ(element.attachments().spineAnimation->jsonPath(), "data/spine/hero/hero.json") << name;
    }
    // Both elements read the same two files, yet each has its own skeleton, so posing one leaves
    // the other alone.
    EXPECT_NE(spine(scene, "hero").skeleton, spine(scene, "hero_03").skeleton);
    EXPECT_EQ(at(scene, "ghost_00").attachments().spineAnimation, nullptr)
        << "ghost_00 keeps its index: no such animation";
    EXPECT_FALSE(at(scene, "ghost_00").attachments().spineEnabled);
    EXPECT_EQ(at(scene, "a/b").attachments().spineAnimation, nullptr);
    const std::string text = log.text();
    // The path in the log shows what was tried: the whole element name with its index, and not
    // "ghost" from the text after the colon.
    EXPECT_NE(text.find("data/spine/ghost_00/ghost_00.atlas"), std::string::npos) << text;
    EXPECT_NE(text.find("\"a/b\" cannot name an animation folder"), std::string::npos) << text;

    // The element drives the skeleton every tick: its world position and scale, its angle.
    ZSceneElement &hero = at(scene, "hero");
    // Position, scale and angle get different numbers, so a value that lands in the wrong field
    // shows up in the checks.
    hero.cells().moveTo(32, 40);
    hero.cells().setScale(2, 1);
    hero.cells().turnTo(90);
    hero.setFlips(true, false);
    // The setters above change the element alone; the update carries the values over to the
    // animation.
    ticks(scene, 1);
    EXPECT_FLOAT_EQ(spine(scene, "hero").x, 32);
    EXPECT_FLOAT_EQ(spine(scene, "hero").y, 40);
    EXPECT_FLOAT_EQ(spine(scene, "hero").scaleX, 2);
    EXPECT_FLOAT_EQ(spine(scene, "hero").rotation, 90);
    EXPECT_TRUE(spine(scene, "hero").flipX);
}

// The cases run in order on one scene and leave their effects behind. The first one starts idle
// and the sixth sets the idle to move mix to 0.4, and the checks after the loop build on both.
TEST_F(SpineBuiltins, PlayAndReportMisuse) {
    VyScene &scene = makeScene();
    SpineAnimation &hero = spine(scene, "hero");
    struct Case {
        const char *script;
        const char *error;  // the script error, or null
    } cases[] = {
        {"sp_animate hero ~idle 1", nullptr},
        {"sp_animate hero ~nothing 1", "Error: Cannot find animation: nothing"},
        {"sp_animate lamp ~idle 1", "Error: Something is wrong with the element"},
        {"sp_animate hero", "Error: There is no name"},
        {"sp_set_mix hero ~idle", "Error: There is no name"},
        {"sp_set_mix hero ~idle ~move 0.4", nullptr},
        {"sp_mix_all lamp", "Error: First parameter must be a spine animation"},
        {"sp_set_skin hero ~nothing", "Error: Cannot find skin: nothing"},
        {"sp_show_slot hero ~nothing", "Error: Cannot find slot: nothing"},
        {"sp_rotate_slot hero ~nothing", "Error: Cannot find slot: nothing"},
        {"sp_seek lamp 1", "Error: Not spine element."},
        {"sp_attach_element lamp follower ~cloth", "Error: Not spine element."},
        {"sp_attach_element hero 3 ~cloth", "Error: There is no element to attach"},
        {"sp_attach_element hero follower", "Error: There is no slot defined"},
        {"sp_dettach_element hero", "Error: There is no element to attach"},
        {"sp_after_event lamp ~step", "Error: After event"},
        {"sp_set_speed lamp 2", nullptr},
        {"sp_after_loop lamp", nullptr},
    };
    for (const Case &c : cases) {
        run(scene, c.script);
        if (c.error) {
            // This has to stop the test on a wrong count, because the next line reads the first
            // error and would run past the end of an empty list.
            ASSERT_EQ(content.errors.size(), 1u) << c.script;
            EXPECT_EQ(content.errors[0], c.error) << c.script;
        } else {
            // The streamed message is evaluated only when the check fails, that is when there is
            // at least one error, so reading errors[0] here does not touch an empty list.
            EXPECT_TRUE(content.errors.empty()) << c.script << ": " << content.errors[0];
        }
    }
    EXPECT_TRUE(at(scene, "hero").bookkeeping().modified()) << "the element is marked for the save";
    EXPECT_FLOAT_EQ(
        hero.stateData->getMix(hero.skeletonData->findAnimation("idle"), hero.skeletonData->findAnimation("move")),
        0.4f);

    // Only the number 1 loops; a mix given as a number is set from the animation playing now.
    run(scene, "sp_animate hero ~move 2 0.3");
    EXPECT_FALSE(hero.looping);
    EXPECT_EQ(hero.currentAnimation, hero.skeletonData->findAnimation("move"));
    // idle has been playing since the first case, and the sp_animate calls that failed did not
    // replace it. The pair written is therefore idle to move, whose mix goes from 0.4 to 0.3.
    EXPECT_FLOAT_EQ(
        hero.stateData->getMix(hero.skeletonData->findAnimation("idle"), hero.skeletonData->findAnimation("move")),
        0.3f);

    // Slots: no value hides with sp_show_slot and shows with sp_show_parent_slot.
    run(scene, "sp_show_slot hero ~body");
    EXPECT_TRUE(hero.hiddenSlots["body"]);
    // A 0 turns the meaning of either built-in round, so over these four calls the hidden flag
    // goes true, false, false, true.
    run(scene, "sp_show_slot hero ~body 0");
    EXPECT_FALSE(hero.hiddenSlots["body"]);
    run(scene, "sp_show_parent_slot hero ~body");
    EXPECT_FALSE(hero.hiddenSlots["body"]);
    run(scene, "sp_show_parent_slot hero ~body 0");
    EXPECT_TRUE(hero.hiddenSlots["body"]);

    run(scene, "sp_set_skin hero ~alt\nsp_set_speed hero 2\nsp_rotate_slot hero ~cloth");
    // The new skin shows in the attachment of the body slot, whose path is now the one the alt
    // skin gives it.
    EXPECT_EQ(hero.skeleton->findSlot("body")->attachment()->path, "skin");
    EXPECT_FLOAT_EQ(hero.state->timeScale, 2.0f);
    EXPECT_FLOAT_EQ(hero.extraRotation(1), 1.0f) << "one degree by default";

    // Seeking: every track to the time; a negative time does nothing.
    run(scene, "sp_seek hero 0.5");
    // No update runs between the seek and the check, so the track time is exactly the 0.5 asked
    // for.
    EXPECT_FLOAT_EQ(hero.state->getCurrent(0)->time, 0.5f);
    run(scene, "sp_seek hero -1");
    EXPECT_FLOAT_EQ(hero.state->getCurrent(0)->time, 0.5f);

    run(scene, "sp_attach_element hero follower ~tipslot");
    ASSERT_EQ(hero.attachments().size(), 1u);
    run(scene, "sp_dettach_element hero follower");
    EXPECT_TRUE(hero.attachments().empty());
}

TEST_F(SpineBuiltins, ClosuresLoopsAndEvents) {
    VyScene &scene = makeScene();
    // The functions are passed as declarations because they must stand outside the init block that
    // uses them. sp_after_loop comes before sp_animate on purpose: with no looping animation to
    // wait on, it leaves no function behind, as the null check below shows.
    run(scene,
        "set #loops 0\nset #step 0\nset #ended 0\n"
        "sp_after_loop hero &on_loop\n"  // before a looping animation: no effect
        "sp_animate hero ~idle 1\n"
        "sp_after_event hero ~step &on_step\n",
        "fun on_loop %n {\n set #loops %n\n}\nfun on_step %v {\n set #step %v\n}\n");
    SpineAnimation &hero = spine(scene, "hero");
    EXPECT_EQ(hero.afterLoopFunction, nullptr);
    run(scene, "sp_after_loop hero &on_loop");
    EXPECT_NE(hero.afterLoopFunction, nullptr);

    ticks(scene, 60);  // the event at 0.5 s
    // The event hands its own number, 2, to on_step as %v.
    EXPECT_FLOAT_EQ(number(scene, "#step"), 2.0f);
    EXPECT_FLOAT_EQ(number(scene, "#loops"), 0.0f);
    // This makes 110 updates since idle started, enough for one full loop; the 100 after them make
    // 210 and bring the count to 2.
    ticks(scene, 50);
    EXPECT_FLOAT_EQ(number(scene, "#loops"), 1.0f) << "called with the loop count";
    ticks(scene, 100);
    EXPECT_FLOAT_EQ(number(scene, "#loops"), 2.0f);

    // The block after the animation runs in the update after its entry ended: here when a new
    // animation replaces it. A second sp_after_animate before that replaces the first.
    run(scene, "sp_after_animate hero {\n set #ended 1\n}\nsp_after_animate hero {\n set #ended 2\n}");
    EXPECT_EQ(hero.pendingClosureCount(), 1);
    ticks(scene, 5);
    EXPECT_FLOAT_EQ(number(scene, "#ended"), 0.0f) << "a looping animation does not end";
    run(scene, "sp_animate hero ~still 0");
    // Starting the new animation does not run the block by itself: the value is still 0 until the
    // next update.
    EXPECT_FLOAT_EQ(number(scene, "#ended"), 0.0f);
    ticks(scene, 1);
    EXPECT_FLOAT_EQ(number(scene, "#ended"), 2.0f);
    EXPECT_EQ(hero.pendingClosureCount(), 0);
    EXPECT_EQ(hero.afterLoopFunction, nullptr) << "a new animation forgets the after-loop function";

    // A block that starts the next animation and waits for it again: the end of the animation it
    // replaced does not count for the new block.
    run(scene, "set #ended 0\nsp_after_animate hero {\n add #ended 1\n sp_after_animate hero {\n  add #ended 10\n }\n "
               "sp_animate hero ~move 0\n}");
    // If the end of still also counted for the inner block, #ended would already be 11 here. It is
    // 1, from the outer block alone, and becomes 1 + 10 = 11 once move has ended too.
    ticks(scene, 102);
    EXPECT_FLOAT_EQ(number(scene, "#ended"), 1.0f) << "still (1 s) ended; move plays on";
    ticks(scene, 102);
    EXPECT_FLOAT_EQ(number(scene, "#ended"), 11.0f) << "then move ended";

    // Leaving the scene drops the waiting blocks.
    run(scene, "sp_animate hero ~idle 0\nsp_after_animate hero {\n set #ended 99\n}");
    // Called directly in place of leaving the scene. The 150 updates that follow run well past the
    // end of idle, so a block that was still waiting would have set 99.
    at(scene, "hero").dropClosures();
    EXPECT_EQ(hero.pendingClosureCount(), 0);
    ticks(scene, 150);
    EXPECT_NE(number(scene, "#ended"), 99.0f);
}

// Follows the use counts of two page textures through each load, unload and copy. With N for the
// count of the hero page once the element is acquired, it goes N, N - 1, N, N + 1 and ends at N -
// 1.
TEST_F(SpineBuiltins, LoadUnloadAndCopyKeepUsesBalanced) {
    VyScene &scene = makeScene();
    ZSceneElement &hero = at(scene, "hero"), &lamp = at(scene, "lamp");
    hero.acquireResources();
    // The lamp is acquired while it has no animation yet, so the copy it receives later takes its
    // page use at once.
    lamp.acquireResources();
    VyTexture *heroPage = VySpineAtlasResource::pageTexture(*spine(scene, "hero").atlas->pages().front());
    ASSERT_NE(heroPage, nullptr);
    // The count is measured and not assumed to be 1, and the later checks are relative to it.
    const int heroUses = heroPage->useCount();
    EXPECT_GE(heroUses, 1);

    // sp_load puts another animation in the element's place: the old one's page uses go back.
    LogCapture log;
    run(scene, "sp_load hero ~other");
    ASSERT_NE(hero.attachments().spineAnimation, nullptr);
    EXPECT_EQ(hero.attachments().spineAnimation->atlasPath(), "data/spine/other/other.atlas");
    EXPECT_EQ(heroPage->useCount(), heroUses - 1);
    VyTexture *otherPage =
        VySpineAtlasResource::pageTexture(*hero.attachments().spineAnimation->atlas->pages().front());
    EXPECT_EQ(otherPage->useCount(), 1);
    // The element was already acquired, so the new page has its picture loaded as soon as sp_load
    // returns.
    EXPECT_NE(otherPage->graphic, nullptr);
    run(scene, "sp_load hero ~other");
    EXPECT_EQ(otherPage->useCount(), 1) << "loading again takes no second use";

    // Names that would leave the animation folder are refused; the element keeps its animation.
    const std::shared_ptr<SpineAnimation> kept = hero.attachments().spineAnimation;
    run(scene, "sp_load hero ~a/hero");
    EXPECT_EQ(hero.attachments().spineAnimation, kept);
    EXPECT_NE(log.text().find("\"a/hero\" cannot name an animation folder"), std::string::npos);

    run(scene, "sp_unload hero");
    EXPECT_FALSE(hero.attachments().spineEnabled);
    EXPECT_EQ(otherPage->useCount(), 0);
    EXPECT_EQ(hero.attachments().spineAnimation, kept) << "the animation stays with the element";
    // A second unload has nothing to give back, so the count stays at 0 and does not go negative.
    run(scene, "sp_unload hero");
    EXPECT_EQ(otherPage->useCount(), 0);

    // A loaded element: sp_load takes the element's resources with the new animation.
    run(scene, "sp_load hero ~hero");
    EXPECT_TRUE(hero.attachments().spineEnabled);
    // The use given up when other took the place of hero is taken again, from N - 1 back to N, on
    // the same texture object.
    EXPECT_EQ(heroPage->useCount(), heroUses);

    // A copy of the animation in the lamp's place, at the source's scale.
    hero.cells().setScaleX(1.5f);
    run(scene, "sp_copy_animation hero $lamp");
    ASSERT_NE(lamp.attachments().spineAnimation, nullptr);
    // The lamp gets an animation object of its own, so playing or unloading one does not act on
    // the other.
    EXPECT_NE(lamp.attachments().spineAnimation, hero.attachments().spineAnimation);
    EXPECT_TRUE(lamp.attachments().spineEnabled);
    EXPECT_FLOAT_EQ(lamp.attachments().spineAnimation->scaleFactor, 1.5f);
    EXPECT_EQ(lamp.renderable(), nullptr);
    EXPECT_EQ(heroPage->useCount(), heroUses + 1);
    lamp.releaseResources();
    hero.releaseResources();
    // The hero and the lamp each give back one use: N + 1 - 2 = N - 1.
    EXPECT_EQ(heroPage->useCount(), heroUses - 1);
}

// Compares a drawn frame with one rastered by hand from the same page picture, which checks
// position, size and alpha of the element all the way to the pixels.
TEST_F(SpineBuiltins, ElementDrawsItsSkeleton) {
    VyScene &scene = makeScene("O hero:hero.spine\n");
    ZSceneElement &hero = at(scene, "hero");
    hero.cells().moveTo(32, 32);
    hero.cells().setScale(1, 1);
    hero.acquireResources();
    hero.attachments().spineAnimation->showSlot("cloth", 0);
    ticks(scene, 2);
    VySceneDrawState state;
    clearFrame();
    // Set after the updates, so the alpha reaches the frame through the draw itself.
    hero.setAlpha(0.5f);
    scene.draw(1.0f, nullptr, state);
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    // The 16 x 16 piece of the page is centred on the element at (32, 32) with scale 1: 32 - 8 =
    // 24 and 32 + 8 = 40 give the corners.
    rectCorners(0, 0, 16, 16, source);
    rectCorners(24, 24, 40, 40, destination);
    const float colour[4] = {1, 1, 1, 0.5f};
    rasterQuad(expected, pagePicture(), source, destination, colour);
    EXPECT_TRUE(framesNear(readFrame(), expected, 8, 4));
    hero.releaseResources();
}

}  // namespace
