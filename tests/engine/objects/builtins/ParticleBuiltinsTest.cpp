// The particle and render built-ins from a scene's script: emit starts free-running emitters of
// the content (following their target or left where it was, looping from 0.5), the content gives
// a finished one back to its pool, particles hands an element's emitter over to fade out (only
// the newest is kept) and starts one of another element's definition, and render draws a group
// into a picture the element then shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/draw/VySceneDrawState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyCustomImage.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

using namespace objects_test;

// fire holds the definition; torch shows fire's particles; lamp moves; shown and block render;
// hole masks block.
const char *const kParticleSceneText = "O fire\nO torch\nO lamp\nO shown\nO block\nO hole\nC stage:0:0\nc block\n";

class ParticleBuiltins : public GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        buildTrigTables();
        installObjectBuiltins(testScriptRuntime());
        writeGameFile("data/scenes/pfx/pfx.scene", kParticleSceneText);
        scene = &content.addScene("data/scenes/pfx", "pfx");
        scene->build();
        for (ZSceneElement *element : scene->elements()) {
            element->cells().setScale(1, 1);
        }
        scene->init();
        // One particle a tick, each living 50 ticks, for 20 ticks.
        definition.setDefaults();
        definition.parse(nullptr, "E 1\nC 1\nL 0.5\nQ 0 0 0.2 0\n");
        at("fire").setParticleSystem(&definition);
    }
    void TearDown() override {
        content.stopEmitters();
        GoldenTest::TearDown();
    }

    ZSceneElement &at(const char *name) { return *scene->findElement(name); }
    void run(const std::string &lines) { runScriptLines(*scene, lines); }
    // render draws into a picture of the visible area: the frame's size.
    void frameLayout() {
        changeLayout(content,
                     [](VyScreenLayout &layout) { layout.visibleWidth = layout.visibleHeight = float(kFrame); });
    }

    TestContent content;
    VyParticleSystem definition;
    VyScene *scene = nullptr;
};

TEST_F(ParticleBuiltins, EmitFollowsOrStaysAndLoopsFromOneHalf) {
    ZSceneElement &lamp = at("lamp");
    lamp.placeQuad(100, 50);
    run("emit fire lamp 5 -5 0 0.4\nemit fire lamp 5 -5 1 0.5");
    ASSERT_EQ(content.runningEmitters().size(), 2u);
    const VyParticleSystemInstance &stays = *content.runningEmitters()[0];
    const VyParticleSystemInstance &follows = *content.runningEmitters()[1];
    EXPECT_EQ(stays.anchor, nullptr);
    EXPECT_FLOAT_EQ(stays.offsetX, 105.0f) << "where the target was, plus dx";
    EXPECT_FLOAT_EQ(stays.offsetY, 45.0f);
    EXPECT_FALSE(stays.looping) << "0.4 is a one-shot";
    EXPECT_EQ(follows.anchor, &lamp);
    EXPECT_FLOAT_EQ(follows.offsetX, 5.0f);
    EXPECT_TRUE(follows.looping);
    EXPECT_EQ(stays.scene, scene) << "drawn by the script's scene";
    EXPECT_EQ(stays.owner, &at("fire"));

    // The one-shot ends once its last particle dies and goes back to the pool.
    const int freeBefore = content.particles().freeInstances();
    for (int t = 0; t < 100; t++) content.updateEmitters();
    ASSERT_EQ(content.runningEmitters().size(), 1u);
    EXPECT_EQ(content.runningEmitters()[0]->anchor, &lamp);
    EXPECT_EQ(content.particles().freeInstances(), freeBefore + 1);

    run("emit 3 lamp\nemit fire 3");
    EXPECT_EQ(content.runningEmitters().size(), 1u) << "both must be elements";
}

TEST_F(ParticleBuiltins, RunningEmittersAreDrawnByTheirOwnScene) {
    ASSERT_TRUE(writePicture("data/particles/dot.png", blocks(4, 4, 1, 1, {0xFFFFFFFFu})));
    // The demo's sparks, with a white dot.
    writeGameFile("data/particles/dot.particles", "Q 0 0 1 0\nE 12 20\nC 1 2\nL 0.8 1.4\nH 1\nS 6 10\nT 4 6\n"
                                                  "D 250 290\nV 30 60 : 20 40\nX 10 16 : 4 6\nO A 1\nR 255\n"
                                                  "G 230 140\nB 150 40\nA 255 0\nI dot.png\n");
    VyResourceManager &manager = *engine()->resourceManager();
    if (!manager.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(manager);
    VyParticleSystem *dots = VyParticleSystem::get(manager, "data/particles/dot.particles");
    ASSERT_NE(dots, nullptr);
    dots->acquireImages();
    at("fire").setParticleSystem(dots);
    at("lamp").placeQuad(32, 32);
    run("emit fire lamp 0 0 0 1");
    for (int t = 0; t < 60; t++) content.updateEmitters();
    ASSERT_EQ(content.runningEmitters().size(), 1u);
    EXPECT_GT(content.runningEmitters()[0]->liveCount(), 0);

    auto lit = [] {
        int count = 0;
        for (uint32_t pixel : readFrame()) count += (pixel & 0xFFFFFF) != 0;
        return count;
    };
    VySceneDrawState state;
    VyScene &other = content.addScene("data/scenes/pfx", "other");
    other.draw(1.0f, nullptr, state);
    engine()->unbindTexture();
    EXPECT_EQ(lit(), 0) << "another scene draws none of them";
    scene->draw(1.0f, nullptr, state);
    engine()->unbindTexture();
    EXPECT_GT(lit(), 0);
    content.stopEmitters();
    dots->releaseImages();
}

TEST_F(ParticleBuiltins, ParticlesHandsTheEmitterOverAndStartsAnother) {
    ZSceneElement &lamp = at("lamp"), &torch = at("torch");
    run("particles torch fire");
    ASSERT_NE(torch.emitters().emitter(), nullptr);
    EXPECT_EQ(torch.emitters().emitter()->owner, &at("fire"));
    EXPECT_EQ(torch.emitters().emitter()->anchor, &torch);
    EXPECT_TRUE(torch.emitters().emitter()->looping);
    EXPECT_TRUE(torch.bookkeeping().modified());

    // An element that only shows fire's particles passes fire on.
    run("particles lamp torch");
    ASSERT_NE(lamp.emitters().emitter(), nullptr);
    EXPECT_EQ(lamp.emitters().emitter()->owner, &at("fire"));

    VyParticleSystemInstance *first = lamp.emitters().emitter();
    run("particles lamp");
    EXPECT_EQ(lamp.emitters().emitter(), nullptr);
    EXPECT_EQ(lamp.emitters().fadingEmitter(), first);
    EXPECT_TRUE(first->stopped) << "a fading emitter emits no more";
    EXPECT_FLOAT_EQ(lamp.emitters().fadeStep(), 1.0f / 5000.0f) << "50 seconds by default";

    run("particles lamp fire 1");
    const int freeBefore = content.particles().freeInstances();
    run("particles lamp 3 0");
    EXPECT_FLOAT_EQ(lamp.emitters().fadeStep(), 0.0f) << "0 seconds: the particles keep their opacity";
    EXPECT_NE(lamp.emitters().fadingEmitter(), first) << "only the newest fading emitter is kept";
    EXPECT_EQ(content.particles().freeInstances(), freeBefore + 1) << "the older one went back to the pool";
}

TEST_F(ParticleBuiltins, RenderDrawsAGroupIntoThePictureTheElementShows) {
    frameLayout();
    const Picture picture = blocks(16, 16, 1, 1, {0xFFFF0000u});
    ZSceneElement &block = at("block"), &shown = at("shown");
    block.setRenderable(sceneImage("data/scenes/pfx/block.png", picture));
    place(block, 20, 20, 16, 16);

    shown.setRenderable(block.renderable());
    run("render shown $$stage");
    EXPECT_EQ(shown.renderable(), block.renderable()) << "a plain picture is left alone";

    shown.setRenderable(nullptr);
    shown.cells().moveTo(32, 32);
    shown.transform().setBaseSize(float(kFrame), float(kFrame));
    run("render shown $$stage");
    ASSERT_NE(shown.renderable(), nullptr);
    ASSERT_EQ(shown.renderable()->kind, VyRenderable::kCustomImage);
    auto *image = static_cast<VyCustomImage *>(shown.renderable());
    EXPECT_FLOAT_EQ(image->offsetX, 0.0f);
    EXPECT_FLOAT_EQ(image->width, float(kFrame));

    // The element shows the rendered block where it was drawn.
    clearFrame();
    place(shown, 32, 32, float(kFrame), float(kFrame));
    VySceneDrawState state;
    shown.draw(1.0f, false, 1, state);
    engine()->unbindTexture();
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float s[8], d[8];
    rectCorners(0, 0, 16, 16, s);
    block.quad().corners(d);
    rasterQuad(expected, picture, s, d);
    EXPECT_TRUE(framesNear(readFrame(), expected, 8, 40));
    image->release();
}

// A masked member renders through the content's masked drawer: only its part inside the mask
// shape reaches the picture.
TEST_F(ParticleBuiltins, RenderDrawsMaskedMembersMasked) {
    frameLayout();
    const Picture picture = blocks(16, 16, 1, 1, {0xFFFF0000u});
    ZSceneElement &block = at("block"), &shown = at("shown"), &hole = at("hole");
    block.setRenderable(sceneImage("data/scenes/pfx/block.png", picture));
    place(block, 20, 20, 16, 16);  // covers 12..28
    place(hole, 24, 24, 8, 8);     // a shape without a picture clips: 20..28
    hole.setVisible(false);
    block.setMaskElement(&hole);

    shown.cells().moveTo(32, 32);
    shown.transform().setBaseSize(float(kFrame), float(kFrame));
    run("render shown $$stage");
    ASSERT_NE(shown.renderable(), nullptr);
    if (content.masks) content.masks->setMask(nullptr);

    clearFrame();
    place(shown, 32, 32, float(kFrame), float(kFrame));
    VySceneDrawState state;
    shown.draw(1.0f, false, 1, state);
    engine()->unbindTexture();
    const std::vector<uint32_t> frame = readFrame();
    auto pixel = [&frame](int x, int y) { return frame[size_t(y) * kFrame + size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(pixel(24, 24), 0xFF0000u) << "inside the mask";
    EXPECT_EQ(pixel(15, 15), 0u) << "the block outside the mask";
    EXPECT_EQ(pixel(24, 15), 0u);
    static_cast<VyCustomImage *>(shown.renderable())->release();
}

}  // namespace
