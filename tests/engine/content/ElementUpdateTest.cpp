// The per-tick element update: frame animations and their completion, fades, the world
// transform through a parent, hover levels, the busy count, emitters that die going back to the
// pool, the stable world-z sort, and the scene's tick order (tracks read the counter).

#include "SceneTestSupport.h"

#include "engine/core/base/ZMath.h"
#include "engine/objects/VyEffectMotion.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "tests/support/TestEngine.h"

namespace {

class ElementUpdate : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
    }

    ZSceneElement &element(const char *name) {
        ZSceneElement *created = scene.pools().element().allocate();
        created->init(&scene, name);
        // The scene loader always gives the scale; elements made here do it themselves.
        created->cells().setScale(1, 1);
        scene.elements().append(created);
        scene.parts().appendToUpdateOrder(created);
        return *created;
    }

    // Ticks until the animation stops running; the number of ticks it took (at most limit).
    int ticksToComplete(ZSceneElement &e, int limit = 1000) {
        for (int t = 1; t <= limit; t++) {
            e.updateFrameAnimation();
            if (!e.animator().animation().running) return t;
        }
        return -1;
    }

    VySceneTickState &state = content.sceneTick();
    VyScene &scene = content.addScene("data/scenes/update", "update");

    // One tick of the element as its scene runs it: the content's pointer targets in, the work it
    // still runs counted as busy.
    void tick(ZSceneElement &e) {
        const ZSceneElement::PointerTargets targets{state.targets().underPointer, state.targets().clickedElement};
        state.addBusy(e.update(&targets));
    }
};

}  // namespace

TEST_F(ElementUpdate, FrameAnimationsCompleteAndCountAsBusy) {
    // Scripted time runs backwards: 0 s to 2 s at speed 1 is 200 ticks from 0 down to -200.
    ZSceneElement &scripted = element("scripted");
    scripted.startFrameAnimation(1.0f, 0.0f, -200.0f, false);
    tick(scripted);
    EXPECT_EQ(state.busy(), 1);
    EXPECT_EQ(ticksToComplete(scripted), 200);
    EXPECT_FLOAT_EQ(scripted.frameTime(), -200.0f);
    state.takeBusy();
    tick(scripted);
    EXPECT_EQ(state.busy(), 0);

    // fx work never counts.
    ZSceneElement &fx = element("fx");
    fx.startFrameAnimation(1.0f, 0.0f, -50.0f, true);
    tick(fx);
    EXPECT_EQ(state.busy(), 0);

    // A loop over picture frames completes at its first tick and keeps counting.
    ZSceneElement &loop = element("loop");
    loop.startFrameAnimation(1.0f, 0.0f, 10.0f, false);
    EXPECT_EQ(ticksToComplete(loop), 1);
    for (int t = 0; t < 20; t++) loop.updateFrameAnimation();
    EXPECT_FLOAT_EQ(loop.frameTime(), 21.0f);

    // An inactive element's counter stands still; a speed below 0.01 becomes 0.01.
    ZSceneElement &idle = element("idle");
    idle.cells().setActive(0.4f);
    idle.startFrameAnimation(0.0f, -1.0f, -2.0f, false);
    EXPECT_FLOAT_EQ(idle.animator().animation().frameSpeed, 0.01f);
    idle.updateFrameAnimation();
    EXPECT_FLOAT_EQ(idle.frameTime(), -1.0f);
    EXPECT_TRUE(idle.animator().animation().running);
}

TEST_F(ElementUpdate, AnAfterAnimateRequestWaitsForTheLoopToWrap) {
    struct Case {
        int frameCount;
        float start;
        int ticksUntilDone;  // -1: never within 40 ticks
    };
    const Case cases[] = {{12, 0.0f, 12}, {12, 5.0f, 7}, {0, 0.0f, -1}};
    for (const Case &c : cases) {
        ZSceneElement &e = element("looping");
        e.animator().setFrameCount(c.frameCount);
        e.setFrameTime(c.start);
        e.animator().waitForLoop(false);
        int done = -1;
        for (int t = 1; t <= 40 && done < 0; t++) {
            e.updateFrameAnimation();
            if (!e.animator().animation().afterPending) done = t;
        }
        EXPECT_EQ(done, c.ticksUntilDone) << c.frameCount << " from " << c.start;
    }
}

TEST_F(ElementUpdate, FadesKeepTheirProportionAndSetTheAlpha) {
    ZSceneElement &e = element("fading");
    e.startFade(false, 50, false);
    for (int t = 0; t < 25; t++) tick(e);
    EXPECT_NEAR(e.alpha().number, 0.5f, 1e-6);
    EXPECT_GT(state.busy(), 0);
    // Half-way through a hide, a show over 100 ticks starts half done.
    e.startFade(true, 100, false);
    EXPECT_EQ(e.animator().fade().counter, 50);
    tick(e);
    EXPECT_NEAR(e.alpha().number, 0.51f, 1e-6);
    for (int t = 0; t < 49; t++) tick(e);
    EXPECT_EQ(e.animator().fade().length, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_FLOAT_EQ(e.alpha().number, 1.0f);

    // A hide finishes hidden; a show of 0 ticks is visible at once.
    e.startFade(false, 3, true);
    for (int t = 0; t < 3; t++) tick(e);
    EXPECT_FALSE(e.isVisible());
    EXPECT_FLOAT_EQ(e.alpha().number, 0.0f);
    e.startFade(true, 0, false);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.animator().fade().length, 0);
}

// While the game shuts down every fade ends as it starts: a hide hides at once.
TEST_F(ElementUpdate, AFadeWhileTheGameShutsDownEndsAtOnce) {
    std::unique_ptr<VyEngine> engine = TestEngineBuilder().start();
    VyScene &ending = content.addScene("data/scenes/ending", "ending", engine.get());
    ZSceneElement *e = ending.pools().element().allocate();
    e->init(&ending, "leaving");
    engine->runState().shuttingDown = true;
    e->startFade(false, 50, false);
    EXPECT_FALSE(e->isVisible());
    EXPECT_FALSE(e->animator().fading());
    engine->runState().shuttingDown = false;
    e->startFade(true, 50, false);
    EXPECT_TRUE(e->animator().fading());
}

TEST_F(ElementUpdate, ChildrenFollowTheirParent) {
    ZSceneElement &parent = element("parent");
    ZSceneElement &child = element("child");
    child.links().setParent(&parent);
    parent.cells().moveTo(100, 100);
    struct Case {
        const char *what;
        bool inherits;
        float parentAngle, childX, childY, worldX, worldY;
    };
    const Case cases[] = {
        {"local y points up", true, 0, 10, 10, 110, 90},
        {"scene positions stay", false, 0, 110, 120, 110, 120},
        {"scene positions turn with the parent", false, 90, 110, 120, 120, 90},
        {"local position turned", true, 90, 10, 0, 100, 90},
    };
    for (const Case &c : cases) {
        child.transform().setInherit(ZSceneElementTransform::kInheritX, c.inherits);
        child.transform().setInherit(ZSceneElementTransform::kInheritY, c.inherits);
        parent.cells().turnTo(c.parentAngle);
        child.cells().moveTo(c.childX, c.childY);
        parent.updateTransform();
        child.updateTransform();
        EXPECT_NEAR(child.quad().x.number, c.worldX, 1e-3) << c.what;
        EXPECT_NEAR(child.quad().y.number, c.worldY, 1e-3) << c.what;
    }
    // Angle, scale and z come from the parent too; the drawn size follows the world scale.
    child.transform().setInherit(ZSceneElementTransform::kInheritX, true);
    child.transform().setInherit(ZSceneElementTransform::kInheritY, true);
    parent.cells().turnTo(30);
    parent.cells().setScaleX(2);
    parent.cells().setDepth(5);
    child.cells().turnTo(10);
    child.cells().setDepth(1);
    child.transform().setBaseSize(40, child.transform().baseHeight());
    parent.updateTransform();
    child.updateTransform();
    EXPECT_FLOAT_EQ(child.quad().angle.number, 40);
    EXPECT_FLOAT_EQ(child.transform().worldScaleX(), 2);
    EXPECT_FLOAT_EQ(child.quad().width.number, 80);
    EXPECT_FLOAT_EQ(child.transform().worldZ(), 6);
}

TEST_F(ElementUpdate, HoverLevelsAndHoverSounds) {
    struct Still : VyRenderable {
        VyTexture *texture() override { return nullptr; }
        KGraphic *graphic() override { return nullptr; }
        void frameRect(int, float[4], bool) override {}
        bool loopPosition(int, int *) override { return false; }
        void acquire() override {}
        void release() override {}
        void draw(VyDrawnElement *, float, const float[8], const float[8]) override {}
        void collectResourceNames(ZArray<const char *, 0> &) override {}
    } picture;
    ZSceneElement &e = element("hovered");
    e.setRenderable(&picture);
    state.setUnderPointer(&e);
    for (int t = 0; t < 10; t++) tick(e);
    EXPECT_NEAR(e.hoverAmount(), 0.5f, 1e-5);
    // While the game waits the level holds.
    content.tickReport().setWaiting(true);
    state.setUnderPointer(nullptr);
    tick(e);
    EXPECT_NEAR(e.hoverAmount(), 0.5f, 1e-5);
    content.tickReport().setWaiting(false);
    for (int t = 0; t < 20; t++) tick(e);
    EXPECT_FLOAT_EQ(e.hoverAmount(), 0.0f);

    // The sound fades in over 100 ticks and out over 200.
    ZSceneElementHoverSound &hover = e.parts().makeHoverSound();
    hover.target = 1.0f;
    int in = 0;
    while (hover.level < 1.0f && in < 1000) hover.update(&e, nullptr), in++;
    hover.release();
    int out = 0;
    while (hover.level > 0.0f && out < 1000) hover.update(&e, nullptr), out++;
    EXPECT_NEAR(in, 100, 1);
    EXPECT_NEAR(out, 200, 1);
}

TEST_F(ElementUpdate, ADeadEmitterGoesBackToThePoolAndIsForgotten) {
    VyParticleSystem definition;
    definition.setDefaults();
    // One particle of 5 ticks, then the emitter stops.
    definition.parse(nullptr, "C 1\nZ 1\nL 0.05\n");
    // The emitters come from the pool of the scene's host.
    VyParticlePool &pool = content.particles();
    ASSERT_EQ(pool.freeInstances(), 0);
    pool.prefill(0, 2);
    ZSceneElement &e = element("sparks");
    e.setParticleSystem(&definition);
    e.cells().setEmission(1);
    // Started while inactive: no pre-emission, which would run the short emitter to its end.
    e.cells().setActive(0);
    tick(e);
    ASSERT_NE(e.emitters().emitter(), nullptr);
    EXPECT_EQ(pool.freeInstances(), 1);
    e.cells().setActive(1);
    for (int t = 0; t < 20 && e.emitters().emitter(); t++) tick(e);
    EXPECT_EQ(e.emitters().emitter(), nullptr);
    EXPECT_EQ(pool.freeInstances(), 2);
    // The element takes no other emitter for itself: the pool's next user has it alone.
    VyParticleSystemInstance *next = pool.takeInstance();
    for (int t = 0; t < 5; t++) tick(e);
    EXPECT_EQ(e.emitters().emitter(), nullptr);
    EXPECT_EQ(pool.freeInstances(), 1);
    pool.giveBackInstance(next);
}

TEST_F(ElementUpdate, TheSceneTickOrdersElementsByWorldZAndDrivesTracks) {
    ZSceneElement &back = element("back");
    ZSceneElement &front = element("front");
    ZSceneElement &alsoFront = element("also_front");
    back.cells().setDepth(10);
    front.cells().setDepth(-1);
    alsoFront.cells().setDepth(-1);
    ZSceneElementProperty *track = scene.pools().track().allocate();
    track->init(&back, 3, scene.pools().keyTime(), scene.pools().keyValue(),
                &back.cells().animated(ZSceneElementCells::Animated::X));
    track->addKey(0, 0);
    track->addKey(50, 10);
    track->addKey(100, 0);
    scene.parts().appendTrack(track);
    back.setFrameTime(24);  // the tick adds 1
    scene.update();
    EXPECT_EQ(scene.lifecycle().updateCounter(), 1);
    ASSERT_EQ(scene.elements().count(), 3);
    EXPECT_EQ(scene.elements()[0], &front);
    EXPECT_EQ(scene.elements()[1], &alsoFront);
    EXPECT_EQ(scene.elements()[2], &back);
    EXPECT_FLOAT_EQ(back.cells().x().number, 5);
    EXPECT_FLOAT_EQ(back.quad().x.number, 5);
}

namespace {

// A closure that does nothing when it runs, of the scene's script.
std::unique_ptr<VyScriptClosure> emptyClosure(VyScene &scene, bool fx = false) {
    auto closure = std::make_unique<VyScriptClosure>();
    closure->context = &scene.script();
    closure->fx = fx;
    return closure;
}

bool isTimed(VyScene &scene, const VyScriptClosure *closure) {
    for (VyScriptClosure *timed : scene.script().timedClosures)
        if (timed == closure) return true;
    return false;
}

}  // namespace

TEST_F(ElementUpdate, ClosuresRunInTheTimedPassAfterTheirWorkEnds) {
    ZSceneElement &door = element("door");
    auto animationDone = emptyClosure(scene);
    const VyScriptClosure *animation = animationDone.get();
    door.startFrameAnimation(1.0f, 0.0f, -3.0f, false, std::move(animationDone));
    for (int t = 0; t < 2; t++) door.updateFrameAnimation();
    EXPECT_FALSE(isTimed(scene, animation));
    const int pendingBefore = content.tickReport().pendingCount();
    door.updateFrameAnimation();
    EXPECT_TRUE(isTimed(scene, animation));
    ASSERT_NE(door.parts().completions(), nullptr);
    EXPECT_EQ(door.parts().completions()->animationDone, nullptr);
    EXPECT_EQ(content.tickReport().pendingCount(), pendingBefore + 1);

    // A show of 0 ticks is visible at once and queues its closure.
    auto shown = emptyClosure(scene, true);
    const VyScriptClosure *show = shown.get();
    door.setVisible(false);
    door.startFade(true, 0, true, std::move(shown));
    EXPECT_TRUE(door.isVisible());
    EXPECT_TRUE(isTimed(scene, show));

    // A show with a closure over a running hide finishes the hide first (hidden, its closure
    // queued) and starts from its beginning.
    auto hidden = emptyClosure(scene);
    const VyScriptClosure *hide = hidden.get();
    door.startFade(false, 50, false, std::move(hidden));
    for (int t = 0; t < 25; t++) tick(door);
    door.startFade(true, 100, false, emptyClosure(scene));
    EXPECT_TRUE(isTimed(scene, hide));
    EXPECT_EQ(door.animator().fade().counter, 0);
    EXPECT_TRUE(door.isVisible());

    // Leaving the scene runs the timed closures and deletes the pending ones unrun.
    door.startFrameAnimation(1.0f, 0.0f, -100.0f, false, emptyClosure(scene));
    scene.leave();
    EXPECT_TRUE(scene.script().timedClosures.isEmpty());
    EXPECT_EQ(door.parts().completions()->animationDone, nullptr);
    EXPECT_EQ(door.parts().completions()->fadeDone, nullptr);
}

TEST_F(ElementUpdate, TheSceneTicksItsEffectsAndDropsThemWhenUnloaded) {
    ZSceneElement &ball = element("ball");
    ball.cells().moveTo(0, 0);
    // A move to (100, 0) over 10 ticks: the effect sets the held position, the transform takes it.
    scene.effects().append(std::make_unique<VyEffectMove>(0.0f, &ball.effectTarget(), 100.0f, 0.0f, 0.1f));
    for (int t = 0; t < 12; t++) scene.update();
    EXPECT_NEAR(ball.quad().x.number, 100.0f, 1e-3);
    EXPECT_EQ(scene.parts().effects().count(), 0);

    scene.effects().append(std::make_unique<VyEffectMove>(0.0f, &ball.effectTarget(), 0.0f, 0.0f, 1.0f));
    scene.update();
    EXPECT_EQ(scene.parts().effects().count(), 1);
    scene.loadResources();
    scene.unloadResources();
    EXPECT_EQ(scene.parts().effects().count(), 0);
}

// The parallax's offset eases toward the pointer's by its smoothing each tick; it moves the
// element (amount times the offset) only along the axes that are on, and not at all while the move
// is a tenth of a pixel or less.
TEST(ElementTransform, TheParallaxEasesTowardThePointerAlongItsAxes) {
    ZSceneElementTransform transform;
    transform.setParallax(10.0f, 1, 0, 0.5f);
    const struct {
        float pointer;
        int ticks;
        float shiftX;
    } steps[] = {
        {1.0f, 1, 5.0f},        // half way: 0.5
        {1.0f, 1, 7.5f},        // 0.75
        {0.0f, 6, 0.1171875f},  // 0.75 / 64: still more than a tenth
        {0.0f, 1, 0.0f},        // half of that is not
    };
    for (const auto &step : steps) {
        for (int t = 0; t < step.ticks; t++) transform.easeParallax(step.pointer, step.pointer);
        EXPECT_FLOAT_EQ(transform.parallaxShiftX(), step.shiftX) << "after easing to " << step.pointer;
        EXPECT_EQ(transform.parallaxShiftY(), 0.0f) << "y is off";
    }
}
