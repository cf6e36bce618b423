// The figure transform tree: mirroring an element's subtree, the delta setters, the size setters,
// the fade, the draw order and opacity, the quad corners, the culling and the resource uses.

#include "engine/figure/VyFigure.h"

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VyRenderable.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "engine/core/base/ZIdentifiers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A renderable that records its draws and counts its uses.
class RecordingRenderable : public VyRenderable {
public:
    struct Draw {
        VyDrawnElement *element;
        float alpha;
        int time;
        float destination[8];
    };

    VyTexture *texture() override { return nullptr; }
    KGraphic *graphic() override { return nullptr; }
    void frameRect(int time, float rect[4], bool) override {
        lastTime = time;
        rect[0] = rect[1] = 0.0f;
        rect[2] = rect[3] = 16.0f;
    }
    bool loopPosition(int, int *) override { return false; }
    void acquire() override { acquired++; }
    void release() override { released++; }
    void draw(VyDrawnElement *element, float alpha, const float[8], const float destination[8]) override {
        Draw d{element, alpha, lastTime, {}};
        std::copy(destination, destination + 8, d.destination);
        draws.push_back(d);
    }
    void collectResourceNames(ZArray<const char *, 0> &) override {}

    std::vector<Draw> draws;
    int lastTime = 0;
    int acquired = 0;
    int released = 0;
};

class Figure : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
        scene = &content.addScene("data/scenes/figure", "figure");
    }

    // The wide-screen width and visible height of the test's screen.
    void setScreen(float wide, float height) {
        changeLayout(content, [&](VyScreenLayout &layout) {
            layout.wideScreenWidth = wide;
            layout.visibleHeight = height;
        });
    }

    // An element of the scene with a size, a world z and a parent.
    ZSceneElement *add(const char *name, ZSceneElement *parent, float x, float y, float worldZ, float w = 20.0f,
                       float h = 10.0f) {
        ZSceneElement *e = scene->pools().element().allocate();
        scene->elements().append(e);
        e->init(scene, name);
        e->links().setParent(parent);
        e->cells().moveTo(x, y);
        e->transform().setWorldZ(worldZ);
        e->transform().setBaseSize(w, h);
        e->setRenderable(&picture);
        return e;
    }

    int indexOfDraw(const ZSceneElement *e) const {
        for (size_t i = 0; i < picture.draws.size(); i++)
            if (picture.draws[i].element == e) return int(i);
        return -1;
    }

    RecordingRenderable picture;  // outlives the scene, which releases its elements' uses
    VyScene *scene = nullptr;
};

TEST_F(Figure, MirrorsTheSubtreeAtTheRootPositionPlusTheChainOfOffsets) {
    ZSceneElement *root = add("root", nullptr, 500.0f, 500.0f, 5.0f, 40.0f, 20.0f);
    root->cells().turnTo(10.0f);
    ZSceneElement *a = add("a", root, 10.0f, -5.0f, 7.0f);
    ZSceneElement *b = add("b", root, 0.0f, 3.0f, 5.0f);
    b->getMember(ZId::x)->setText("not a number");
    ZSceneElement *c = add("c", a, 1.0f, 2.0f, 4.0f);
    add("stranger", nullptr, 1.0f, 1.0f, 9.0f);

    VyFigure figure(scene, root, nullptr);
    // The root's own position and layer are not taken from its element.
    EXPECT_EQ(figure.x, 0.0f);
    EXPECT_EQ(figure.layer, 0.0f);
    EXPECT_EQ(figure.width, 40.0f);
    EXPECT_EQ(figure.height, 20.0f);
    EXPECT_EQ(figure.rotation, 10.0f);
    EXPECT_EQ(figure.baseZ, 5.0f);
    ASSERT_EQ(figure.children().size(), 2u);
    // Sorted by layer: b (0) before a (2).
    const VyFigure *fb = figure.children()[0].get();
    const VyFigure *fa = figure.children()[1].get();
    EXPECT_EQ(fb->element, b);
    EXPECT_EQ(fa->element, a);
    EXPECT_EQ(fb->parent, &figure);
    EXPECT_EQ(fb->x, 0.0f);  // a text x contributes 0
    EXPECT_EQ(fb->y, 3.0f);
    EXPECT_EQ(fb->layer, 0.0f);
    EXPECT_EQ(fa->x, 10.0f);
    EXPECT_EQ(fa->y, -5.0f);
    EXPECT_EQ(fa->layer, 2.0f);
    ASSERT_EQ(fa->children().size(), 1u);
    const VyFigure *fc = fa->children()[0].get();
    EXPECT_EQ(fc->element, c);
    EXPECT_EQ(fc->x, 11.0f);
    EXPECT_EQ(fc->y, -3.0f);
    EXPECT_EQ(fc->layer, -1.0f);  // its world z less the root element's

    figure.setX(100.0f);
    figure.setY(-50.0f);
    EXPECT_EQ(fc->x, 111.0f);
    EXPECT_EQ(fc->y, -53.0f);
    EXPECT_EQ(fb->x, 100.0f);
}

TEST_F(Figure, DeltaSettersPassTheChangeToEveryDescendant) {
    struct Case {
        const char *what;
        void (VyFigure::*setter)(float);
        float VyFigure::*member;
        float parentBefore, childBefore, set;
        float parentAfter, childAfter;
    };
    const Case cases[] = {
        {"move x", &VyFigure::setX, &VyFigure::x, 10.0f, 15.0f, 40.0f, 40.0f, 45.0f},
        {"move y", &VyFigure::setY, &VyFigure::y, 0.0f, -2.0f, -7.0f, -7.0f, -9.0f},
        {"rotate", &VyFigure::setRotation, &VyFigure::rotation, 0.0f, 15.0f, 30.0f, 30.0f, 45.0f},
        {"layer", &VyFigure::setLayer, &VyFigure::layer, 1.0f, 3.0f, 0.0f, 0.0f, 2.0f},
        {"scale is additive", &VyFigure::setScaleX, &VyFigure::scaleX, 1.0f, 0.8f, 1.5f, 1.5f, 1.3f},
        {"negative scale is 0", &VyFigure::setScaleY, &VyFigure::scaleY, 1.0f, 0.8f, -2.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VyFigure parent(scene, nullptr, nullptr);
        VyFigure *child = parent.addChild(std::make_unique<VyFigure>(scene, nullptr, nullptr));
        VyFigure *grandchild = child->addChild(std::make_unique<VyFigure>(scene, nullptr, nullptr));
        parent.*c.member = c.parentBefore;
        child->*c.member = c.childBefore;
        grandchild->*c.member = c.childBefore;
        (parent.*c.setter)(c.set);
        EXPECT_FLOAT_EQ(parent.*c.member, c.parentAfter);
        EXPECT_FLOAT_EQ(child->*c.member, c.childAfter);
        EXPECT_FLOAT_EQ(grandchild->*c.member, c.childAfter);
    }
}

TEST_F(Figure, RotatingAParentTurnsEachChildAboutItsOwnPivot) {
    VyFigure parent(scene, nullptr, nullptr);
    VyFigure *child = parent.addChild(std::make_unique<VyFigure>(scene, nullptr, nullptr));
    child->width = 20.0f;
    child->height = 10.0f;
    child->setX(100.0f);
    child->setY(50.0f);
    parent.setRotation(90.0f);
    EXPECT_EQ(child->x, 100.0f);
    EXPECT_EQ(child->y, 50.0f);
    float q[8];
    child->corners(q);
    // Turned a quarter about (100, 50): top-left (95, 60), top-right (95, 40), bottom-right
    // (105, 40), bottom-left (105, 60).
    const float expected[8] = {95.0f, 60.0f, 95.0f, 40.0f, 105.0f, 40.0f, 105.0f, 60.0f};
    for (int i = 0; i < 8; i++) EXPECT_NEAR(q[i], expected[i], 1e-3f) << i;
}

TEST_F(Figure, CornersFollowSizeScaleAndPivot) {
    struct Case {
        float width, height, scaleX, scaleY, pivotX, pivotY, rotation;
        float expected[8];
    };
    const Case cases[] = {
        {20, 10, 1, 1, 0.5f, 0.5f, 0, {90, 45, 110, 45, 110, 55, 90, 55}},
        {20, 10, 2, 1, 0.5f, 0.5f, 0, {80, 45, 120, 45, 120, 55, 80, 55}},
        {20, 10, 1, 3, 0.0f, 0.0f, 0, {100, 50, 120, 50, 120, 80, 100, 80}},
        {20, 10, 0, 0, 0.5f, 0.5f, 0, {100, 50, 100, 50, 100, 50, 100, 50}},
        // Half a turn about the top-left corner.
        {20, 10, 1, 1, 0.0f, 0.0f, 180, {100, 50, 80, 50, 80, 40, 100, 40}},
    };
    for (const Case &c : cases) {
        VyFigure f(scene, nullptr, nullptr);
        f.x = 100.0f;
        f.y = 50.0f;
        f.width = c.width;
        f.height = c.height;
        f.scaleX = c.scaleX;
        f.scaleY = c.scaleY;
        f.pivotX = c.pivotX;
        f.pivotY = c.pivotY;
        f.rotation = c.rotation;
        float q[8];
        f.corners(q);
        for (int i = 0; i < 8; i++) EXPECT_NEAR(q[i], c.expected[i], 1e-3f) << "corner value " << i;
    }
}

TEST_F(Figure, SizeSettersBakeTheScaleIntoTheSize) {
    VyFigure parent(scene, nullptr, nullptr);
    VyFigure *child = parent.addChild(std::make_unique<VyFigure>(scene, nullptr, nullptr));
    parent.width = 40.0f;
    parent.scaleX = 2.0f;
    child->width = 10.0f;
    child->scaleX = 1.5f;
    parent.height = 20.0f;
    parent.scaleY = 0.5f;
    child->height = 8.0f;
    child->scaleY = 1.0f;

    parent.setWidth(parent.width * parent.scaleX);
    EXPECT_FLOAT_EQ(parent.width, 80.0f);
    EXPECT_FLOAT_EQ(parent.scaleX, 1.0f);
    EXPECT_FLOAT_EQ(child->width, 7.5f);  // 10 x 1.5 / 2
    EXPECT_FLOAT_EQ(child->scaleX, 1.0f);

    parent.setHeight(parent.height * parent.scaleY);
    EXPECT_FLOAT_EQ(parent.height, 10.0f);
    EXPECT_FLOAT_EQ(child->height, 16.0f);  // 8 x 1 / 0.5

    // A zero size leaves the children as they were rather than giving them an infinite one.
    parent.setWidth(0.0f);
    EXPECT_EQ(parent.width, 0.0f);
    EXPECT_FLOAT_EQ(child->width, 7.5f);
}

TEST_F(Figure, FadeRunsItsTicksOnEveryNodeAndActiveReachesTheSubtree) {
    VyFigure parent(scene, nullptr, nullptr);
    VyFigure *child = parent.addChild(std::make_unique<VyFigure>(scene, nullptr, nullptr));
    parent.fadeTicks = 3;
    parent.fadeStep = -0.25f;
    child->fadeTicks = 1;
    child->fadeStep = 0.5f;
    for (int i = 0; i < 5; i++) parent.update();
    EXPECT_FLOAT_EQ(parent.alpha, 0.25f);
    EXPECT_EQ(parent.fadeTicks, 0);
    EXPECT_FLOAT_EQ(child->alpha, 1.5f);  // not clamped
    EXPECT_EQ(child->fadeTicks, 0);

    parent.setActive(false);
    EXPECT_FALSE(parent.active);
    EXPECT_FALSE(child->active);
}

TEST_F(Figure, FrameFollowsItsElementsAnimationWithoutTouchingTheElementsFrame) {
    struct Case {
        const char *what;
        float first, last, speed, start;
        int ticks;
        float frame;        // the figure's frame after the ticks
        bool stillRunning;  // the element's running flag after them
    };
    const Case cases[] = {
        {"forward from a first frame of 0 runs on past the last", 0, 3, 1, 0, 5, 5, false},
        {"forward from a negative first frame stops at the last", -1, 3, 1, 0, 2, 2, true},
        {"... and clears the running flag there", -1, 3, 1, 0, 5, 3, false},
        {"backward stops at the last frame", 6, 2, 1.5f, 6, 2, 3, true},
        {"... and clears the running flag there", 6, 2, 1.5f, 6, 4, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZSceneElement *e = add(c.what, nullptr, 0, 0, 0);
        e->animator().start(c.speed, c.first, c.last, false);
        e->setCurrentFrame(7.0f);
        VyFigure figure(scene, e, nullptr);
        figure.frame = c.start;
        for (int i = 0; i < c.ticks; i++) figure.update();
        EXPECT_FLOAT_EQ(figure.frame, c.frame);
        EXPECT_EQ(e->animator().animation().running, c.stillRunning);
        EXPECT_FLOAT_EQ(e->drawCells().currentFrame.numberOr0(), 7.0f);
    }

    // An inactive figure, or an empty node, keeps its frame.
    ZSceneElement *e = add("inactive", nullptr, 0, 0, 0);
    e->animator().start(1.0f, 0.0f, 4.0f, false);
    VyFigure figure(scene, e, nullptr);
    figure.active = false;
    VyFigure *empty = figure.addChild(std::make_unique<VyFigure>(scene, nullptr, nullptr));
    figure.update();
    EXPECT_FLOAT_EQ(figure.frame, 0.0f);
    EXPECT_FLOAT_EQ(empty->frame, 0.0f);
}

TEST_F(Figure, DrawsHigherLayersUnderAndTheRestOverWithTheirOwnOpacity) {
    setScreen(800.0f, 600.0f);
    ZSceneElement *root = add("root", nullptr, 0.0f, 0.0f, 5.0f);
    ZSceneElement *over = add("over", root, 0.0f, 0.0f, 5.0f);    // same layer: over the root
    ZSceneElement *under = add("under", root, 0.0f, 0.0f, 6.0f);  // greater layer: under it
    ZSceneElement *deeper = add("deeper", over, 0.0f, 0.0f, 4.0f);

    VyFigure figure(scene, root, nullptr);
    figure.setX(100.0f);
    figure.setY(100.0f);
    figure.alpha = 0.2f;
    figure.draw(1.0f);
    ASSERT_EQ(picture.draws.size(), 4u);
    EXPECT_EQ(indexOfDraw(under), 0);
    EXPECT_EQ(indexOfDraw(root), 1);
    EXPECT_EQ(indexOfDraw(over), 2);
    EXPECT_EQ(indexOfDraw(deeper), 3);  // a lower layer: over its own parent
    EXPECT_FLOAT_EQ(picture.draws[0].alpha, 1.0f);
    EXPECT_FLOAT_EQ(picture.draws[1].alpha, 0.2f);
    EXPECT_FLOAT_EQ(picture.draws[3].alpha, 1.0f);

    picture.draws.clear();
    figure.draw(0.5f);
    ASSERT_EQ(picture.draws.size(), 4u);
    EXPECT_FLOAT_EQ(picture.draws[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(picture.draws[1].alpha, 0.1f);

    // A hidden node hides its subtree; a hidden root draws nothing.
    picture.draws.clear();
    for (const auto &child : figure.children())
        if (child->element == over) child->visible = false;
    figure.draw(1.0f);
    EXPECT_EQ(picture.draws.size(), 2u);
    EXPECT_EQ(indexOfDraw(deeper), -1);
    picture.draws.clear();
    figure.visible = false;
    figure.draw(1.0f);
    EXPECT_TRUE(picture.draws.empty());
}

TEST_F(Figure, DrawsItsOwnQuadAtItsRoundedFrameAndEmptyNodesDrawTheirChildren) {
    setScreen(800.0f, 600.0f);
    VyFigure holder(scene, nullptr, nullptr);
    ZSceneElement *e = add("e", nullptr, 0.0f, 0.0f, 0.0f);
    VyFigure *child = holder.addChild(std::make_unique<VyFigure>(scene, e, nullptr));
    holder.setX(100.0f);
    holder.setY(50.0f);
    child->frame = 2.5f;
    holder.draw(1.0f);
    ASSERT_EQ(picture.draws.size(), 1u);
    EXPECT_EQ(picture.draws[0].time, 3);
    const float expected[8] = {90, 45, 110, 45, 110, 55, 90, 55};
    for (int i = 0; i < 8; i++) EXPECT_NEAR(picture.draws[0].destination[i], expected[i], 1e-3f);
}

// The view is the camera view the scene is being drawn with (its cull), the plain screen outside
// a draw of the scene.
TEST_F(Figure, QuadsOutsideTheViewAreSkipped) {
    setScreen(800.0f, 600.0f);
    using Cull = VySceneDrawState::Cull;
    struct Case {
        float x, y;
        bool drawing;  // the scene is being drawn with the cull below
        Cull cull;
        bool drawn;
    };
    // A 20 x 10 quad centred on (x, y).
    const Case cases[] = {
        {-10.5f, 300.0f, false, {}, false},  // right edge at -0.5
        {-9.0f, 300.0f, false, {}, true},    // one pixel inside
        {300.0f, -5.5f, false, {}, false},
        {300.0f, -4.0f, false, {}, true},
        {810.0f, 300.0f, false, {}, false},  // left edge at 800
        {809.0f, 300.0f, false, {}, true},
        {300.0f, 605.0f, true, {}, false},
        {300.0f, 604.0f, true, {}, true},
        // Scale 2, offset 100: shown from -50 to 1550 across.
        {-61.0f, 300.0f, true, {100.0f, 0.0f, 2.0f}, false},
        {-59.0f, 300.0f, true, {100.0f, 0.0f, 2.0f}, true},
        {1559.0f, 300.0f, true, {100.0f, 0.0f, 2.0f}, true},
        {1561.0f, 300.0f, true, {100.0f, 0.0f, 2.0f}, false},
        // Offset 0, 400 at scale 1: shown from -400 to 200 down.
        {300.0f, -390.0f, true, {0.0f, 400.0f, 1.0f}, true},
        {300.0f, 210.0f, true, {0.0f, 400.0f, 1.0f}, false},
        {300.0f, 300.0f, true, {0.0f, 0.0f, 0.0f}, false},  // a zero scale shows nothing
    };
    ZSceneElement *e = add("e", nullptr, 0.0f, 0.0f, 0.0f);
    VyFigure figure(scene, e, nullptr);
    VySceneDrawState state;
    for (const Case &c : cases) {
        picture.draws.clear();
        figure.setX(c.x);
        figure.setY(c.y);
        state.setCull(c.cull);
        scene->view().setDrawing(c.drawing ? &state : nullptr);
        figure.draw(1.0f);
        scene->view().setDrawing(nullptr);
        EXPECT_EQ(picture.draws.size(), c.drawn ? 1u : 0u) << c.x << ", " << c.y;
    }
}

// Figures of one element (the balls of one kind) share its uses: one that goes leaves the
// picture to the others, and the last gives every use back once.
TEST_F(Figure, TheLastFigureOfAnElementGivesBackEveryUseOnce) {
    ZSceneElement *root = add("root", nullptr, 0.0f, 0.0f, 0.0f);
    ZSceneElement *child = add("child", root, 0.0f, 0.0f, 0.0f);
    {
        auto first = std::make_unique<VyFigure>(scene, root, nullptr);
        VyFigure second(scene, root, nullptr);  // finds the uses taken
        EXPECT_EQ(picture.acquired, 2);         // root and child, once each
        EXPECT_TRUE(root->bookkeeping().resourcesAcquired());
        EXPECT_TRUE(child->bookkeeping().resourcesAcquired());
        first.reset();
        EXPECT_EQ(picture.released, 0) << "the second figure still shows them";
        EXPECT_TRUE(root->bookkeeping().resourcesAcquired());
        EXPECT_TRUE(child->bookkeeping().resourcesAcquired());
    }
    EXPECT_EQ(picture.released, 2);
    EXPECT_FALSE(root->bookkeeping().resourcesAcquired());
    EXPECT_FALSE(child->bookkeeping().resourcesAcquired());
    EXPECT_EQ(root->bookkeeping().figureCount(), 0);
}

// A template whose picture its scene holds (a ball kind the gun's place shows) keeps it when the
// last of its figures goes, as at a restart that deletes every ball: the figures give back only
// the uses they took themselves.
TEST_F(Figure, FiguresLeaveTheScenesOwnUsesOfTheirElement) {
    ZSceneElement *kind = add("kind", nullptr, 0.0f, 0.0f, 0.0f);
    kind->acquireResources();  // the scene's load
    {
        VyFigure first(scene, kind, nullptr);
        VyFigure second(scene, kind, nullptr);
        EXPECT_EQ(picture.acquired, 1);
    }
    EXPECT_EQ(picture.released, 0);
    EXPECT_TRUE(kind->bookkeeping().resourcesAcquired());
    EXPECT_EQ(kind->bookkeeping().figureCount(), 0);
    // The next round's figures find the picture still there; the scene gives it back itself.
    { VyFigure next(scene, kind, nullptr); }
    EXPECT_TRUE(kind->bookkeeping().resourcesAcquired());
    kind->releaseResources();
    EXPECT_EQ(picture.released, 1);
}

// A figure of a particle element shows the element's particles where the figure is: its emitter
// comes from the content's pool, spawns only while the figure is active, goes back to the pool
// when it stops running, and with the figure.
TEST_F(Figure, AParticleElementsFigureRunsAnEmitterLentByTheContentsPool) {
    setScreen(800.0f, 600.0f);
    VyParticleSystem sparks, once;
    sparks.setDefaults();
    sparks.parse(nullptr, "C 1\nL 0.5\n");
    // One particle of 5 ticks, then the emitter stops.
    once.setDefaults();
    once.parse(nullptr, "C 1\nZ 1\nL 0.05\n");
    VyParticlePool &pool = content.particles();
    pool.prefill(0, 4);
    ZSceneElement *template1 = add("sparks", nullptr, 0.0f, 0.0f, 0.0f);
    template1->setParticleSystem(&sparks);
    template1->cells().setEmission(1);
    template1->setVisible(false);  // a template kept out of sight in its scene
    ZSceneElement *template2 = add("burst", nullptr, 0.0f, 0.0f, 0.0f);
    template2->setParticleSystem(&once);
    template2->setRenderable(nullptr);  // as particle elements are read: a definition, no picture
    template2->cells().setEmission(1);
    {
        VyFigure figure(scene, template1, nullptr);
        ASSERT_NE(figure.emitter, nullptr);
        EXPECT_TRUE(figure.hasEmitter);
        EXPECT_EQ(pool.freeInstances(), 3);
        figure.setActive(false);
        for (int t = 0; t < 10; t++) figure.update();
        EXPECT_EQ(figure.emitter->liveCount(), 0) << "an inactive figure spawns nothing";
        figure.setActive(true);
        figure.setX(120.0f);
        figure.setY(40.0f);
        for (int t = 0; t < 10; t++) figure.update();
        EXPECT_GT(figure.emitter->liveCount(), 0);
        EXPECT_EQ(figure.emitter->positionX, 120.0f);
        EXPECT_EQ(figure.emitter->positionY, 40.0f);
        EXPECT_TRUE(template1->isVisible()) << "its particles show";
        // The particles stand in for the element's quad.
        figure.draw(1.0f);
        EXPECT_TRUE(picture.draws.empty());

        // A child of a particle element under a plain node (a ball's burst) runs its own emitter,
        // which goes back to the pool once its one particle has died.
        VyFigure *burst = figure.addChild(std::make_unique<VyFigure>(scene, template2, nullptr));
        ASSERT_NE(burst->emitter, nullptr);
        EXPECT_EQ(pool.freeInstances(), 2);
        for (int t = 0; t < 20 && burst->emitter; t++) figure.update();
        EXPECT_EQ(burst->emitter, nullptr);
        EXPECT_TRUE(burst->hasEmitter);
        EXPECT_EQ(pool.freeInstances(), 3);
    }
    EXPECT_EQ(pool.freeInstances(), 4) << "every emitter is back";
}

}  // namespace
