// Golden frames of a content's drawing: popups over their darkening backdrops, the black fade and
// the cross-fade of a main-scene switch, the pointer's shapes, and a wide-screen main scene and a
// popup that draw and hit in the same places. Also the pointer's choice of shape, the text prefix
// of typing tooltips.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "SceneTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/core/engine/VyInputProducer.h"
#include "framework/graphics/KGraphic.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

using namespace objects_test;

// The engine's screen layout at the frame's size inside a wide-screen picture, put back afterwards.
class LayoutGuard : public ScreenLayoutGuard {
public:
    LayoutGuard(float wide, float offsetX)
        : ScreenLayoutGuard(engine()->layout(), float(kFrame) / 2, float(kFrame) / 2, offsetX, 0.0f) {
        VyScreenLayout &layout = engine()->layout();
        layout.visibleWidth = layout.visibleHeight = float(kFrame);
        layout.wideScreenWidth = wide;
    }
};

class ContentDrawGolden : public GoldenTest {
protected:
    void SetUp() override {
        gameFolder();  // before the window fixes the data path
        GoldenTest::SetUp();
        ZStringTable::instance().registerPredefinedIdentifiers();
        layout = std::make_unique<LayoutGuard>(float(kFrame), 0.0f);
        content = std::make_unique<RecordingContent>(engine(), testScriptRuntime(), "golden", "golden");
        white = sceneImage("data/golden/content_white.png", blocks(4, 4, 1, 1, {0xFFFFFFFFu}));
        grey = sceneImage("data/golden/content_grey.png", blocks(8, 8, 1, 1, {0xFF808080u}));
        red = sceneImage("data/golden/content_red.png", blocks(8, 8, 1, 1, {0xFFFF0000u}));
    }
    void TearDown() override {
        // The scenes go while their content still exists (their scripts are its); the content
        // forgets them first.
        if (!content->stack().popups().lower().empty()) content->closePopupScene(nullptr, 0);
        for (int i = 0; i < 4 && !content->stack().popups().lower().empty(); i++) content->stack().popups().update();
        content->setScenesInPlay(nullptr, nullptr);
        m_scenes.clear();
        content.reset();
        m_elements.clear();
        GoldenTest::TearDown();
    }

    // A scene of the content (not in its list), with its '#' variables and camera.
    VyScene &scene(const char *name) {
        auto owned = std::make_unique<VyScene>(*content, engine());
        {
            VyScene::Identity named = owned->identity();
            named.fullName = named.localName = ZStringTable::instance().intern(name);
            owned->setIdentity(named);
        }
        m_scenes.push_back(std::move(owned));
        return *m_scenes.back();
    }
    ZSceneElement &element(VyScene &owner, const char *name, VyRenderable *image, float x, float y, float w, float h) {
        auto owned = std::make_unique<ZSceneElement>();
        ZSceneElement &e = *owned;
        e.init(&owner, name);
        e.setRenderable(image);
        place(e, x, y, w, h);
        owner.elements().append(&e);
        m_elements.push_back(std::move(owned));
        return e;
    }
    // Finishes a scene: its cells and camera (init would recompute the placed quads).
    static void finish(VyScene &s) {
        s.bindCells();
        s.cells().backgroundFade->setNumber(1.0f);
        s.view().makeCamera(s).bindVariables();
    }
    // A main scene of one grey picture over the whole frame, and the images layer with "white".
    VyScene &greyMainScene() {
        VyScene &images = scene("images");
        element(images, "white", white, 2, 2, 4, 4);
        content->stack().setLayer(VyContent::Layer::Images, &images);
        VyScene &main = scene("room");
        element(main, "floor", grey, 32, 32, 64, 64);
        finish(main);
        content->setScenesInPlay(content->activeScene(), &main);
        return main;
    }
    // A popup showing a red square in the middle, opened in the lower stack at that amount.
    ZMiniSceneInfo &openPopup(float amount, float fade, bool transparent) {
        VyScene &popup = scene("popup");
        element(popup, "card", red, 32, 32, 16, 16);
        finish(popup);
        popup.cells().backgroundFade->setNumber(fade);
        content->openPopupScene(&popup, nullptr, transparent);
        ZMiniSceneInfo &record = *content->stack().popups().lower().back();
        record.openAmount = amount;
        record.drawAlpha = 1.0f;
        return record;
    }

    static std::vector<uint32_t> filled(uint32_t background, int x0, int y0, int x1, int y1, uint32_t colour) {
        std::vector<uint32_t> frame = solidFrame(background);
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) frame[size_t(y) * kFrame + x] = colour;
        return frame;
    }

    std::unique_ptr<LayoutGuard> layout;
    // The elements outlive their scenes, whose destructors visit them.
    std::vector<std::unique_ptr<ZSceneElement>> m_elements;
    std::vector<std::unique_ptr<VyScene>> m_scenes;
    std::unique_ptr<RecordingContent> content;
    VySceneImage *white = nullptr;
    VySceneImage *grey = nullptr;
    VySceneImage *red = nullptr;
};

TEST_F(ContentDrawGolden, PopupOverItsBackdrop) {
    struct Case {
        const char *name;
        float amount;
        float fade;
        bool transparent;
        uint32_t below;  // what the main scene looks like around the popup
        bool popupShown;
    } cases[] = {
        {"fully open: 75 % darker below", 1.0f, 1.0f, false, 0xFF202020u, true},
        {"half open: the veil at half strength", 0.5f, 1.0f, false, 0xFF505050u, true},
        {"opened transparent: no backdrop", 1.0f, 1.0f, true, 0xFF808080u, true},
        {"a background fade of 0: an invisible backdrop", 1.0f, 0.0f, false, 0xFF808080u, true},
        {"closed to nothing: neither drawn", 0.0f, 1.0f, false, 0xFF808080u, false},
    };
    greyMainScene();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        ZMiniSceneInfo &record = openPopup(c.amount, c.fade, c.transparent);
        content->draw();
        const std::vector<uint32_t> expected =
            c.popupShown ? filled(c.below, 24, 24, 40, 40, 0xFFFF0000u) : solidFrame(c.below);
        EXPECT_TRUE(framesNear(readFrame(), expected));
        content->closePopupScene(record.scene, 0);
        for (int i = 0; i < 4 && !content->stack().popups().lower().empty(); i++) content->stack().popups().update();
        ASSERT_TRUE(content->stack().popups().lower().empty());
    }
}

TEST_F(ContentDrawGolden, NoWhitePictureMeansNoBackdropAndNoFade) {
    VyScene &main = greyMainScene();
    content->stack().setLayer(VyContent::Layer::Images, nullptr);
    openPopup(1.0f, 1.0f, false);
    content->setTransitionState(VySceneTransition::kFadingOut);
    content->setTransitionFactor(0.5f);
    content->draw();
    EXPECT_TRUE(framesNear(readFrame(), filled(0xFF808080u, 24, 24, 40, 40, 0xFFFF0000u)));
    EXPECT_EQ(main.view().mainDrawCount(), 1);
}

// Halfway through a switch the screen is half black; toward the fade-to scene the main scene fades
// over that scene instead, with no black.
TEST_F(ContentDrawGolden, FadeOverlayMidTransition) {
    VyScene &main = greyMainScene();
    VyScene &next = scene("next");
    element(next, "floor", red, 32, 32, 64, 64);
    finish(next);

    content->stack().transition().gotoScene(&next, nullptr);
    content->setTransitionFactor(0.5f);
    content->draw();
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF404040u)));

    clearFrame();
    main.lifecycle().setFadeToScene(&next);
    content->draw();
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFFC04040u))) << "grey at half over red";

    // Fading in again the fade-to rule no longer holds: the black veil shows once more.
    clearFrame();
    content->setTransitionState(VySceneTransition::kFadingIn);
    main.lifecycle().setFadeToScene(nullptr);
    content->draw();
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF404040u)));
    EXPECT_EQ(main.view().mainDrawCount(), 3);
}

// A black fade gone all the way (the switch, a wait for the next content) hides the whole frame:
// only the veil is drawn, not the main scene nor the popup open over it. Toward the fade-to scene
// the main scene, faded away, is not drawn, and the scene under it shows whole below the popup.
TEST_F(ContentDrawGolden, AFadeGoneBlackDrawsOnlyTheVeil) {
    VyScene &main = greyMainScene();
    VyScene &next = scene("next");
    element(next, "floor", red, 32, 32, 64, 64);
    finish(next);
    openPopup(1.0f, 1.0f, false);

    content->stack().transition().gotoScene(&next, nullptr);
    content->setTransitionFactor(0.0f);
    clearFrame(0xFF0000FFu);
    content->draw();
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF000000u)));
    EXPECT_EQ(main.view().mainDrawCount(), 0);

    clearFrame();
    main.lifecycle().setFadeToScene(&next);
    content->draw();
    EXPECT_TRUE(framesNear(readFrame(), filled(0xFF400000u, 24, 24, 40, 40, 0xFFFF0000u)))
        << "red under the popup's backdrop, the red card over it";
}

// A switch decodes the next scene's pictures while the scene before fades out: those its elements
// will load, not one already in use, and none of a scene whose elements load when drawn.
TEST_F(ContentDrawGolden, TheNextScenesPicturesAreDecodedAhead) {
    greyMainScene();
    std::vector<std::unique_ptr<VySceneImage>> images;
    auto unloaded = [&](const char *path) {
        EXPECT_TRUE(writePicture(path, blocks(8, 8, 1, 1, {0xFF0000FFu})));
        images.push_back(std::make_unique<VySceneImage>());
        images.back()->setImage(*engine(), path);
        return images.back().get();
    };
    VySceneImage *blue = unloaded("data/golden/ahead_blue.png");
    VySceneImage *lazyBlue = unloaded("data/golden/ahead_lazy.png");
    VyScene &next = scene("next");
    element(next, "floor", blue, 32, 32, 64, 64);
    element(next, "rug", grey, 32, 32, 16, 16);
    finish(next);
    VyScene &lazy = scene("lazy");
    element(lazy, "floor", lazyBlue, 32, 32, 64, 64);
    finish(lazy);
    lazy.variable("#runtime_loading")->setNumber(1.0f);

    VyDecodeAhead &decoder = engine()->module<VyResources>()->decodeAhead();
    std::unique_ptr<KGraphic> picture;
    content->stack().transition().gotoScene(&next, nullptr);
    decoder.wait();
    EXPECT_TRUE(decoder.take(blue->texture(), picture));
    ASSERT_NE(picture, nullptr);
    EXPECT_FLOAT_EQ(picture->getWidth(), 8);
    EXPECT_FALSE(decoder.take(grey->texture(), picture)) << "in use already";

    content->stack().transition().gotoScene(&lazy, nullptr);
    decoder.wait();
    EXPECT_FALSE(decoder.take(lazyBlue->texture(), picture));
    decoder.finish();
}

// The pointer picture is a cell of the 4 x 4 "pointers" sheet chosen by what lies under the
// pointer, drawn centred on it, or the picture of the pointer element of that shape.
TEST_F(ContentDrawGolden, PointerShapesOverAHotspotAndWhileWaiting) {
    VyScene &main = greyMainScene();
    std::vector<uint32_t> colours;
    for (int i = 0; i < 16; i++) colours.push_back(0xFF000000u | uint32_t(i * 16 + 15) << 16 | uint32_t(255 - i * 16));
    VySceneImage *sheet = sceneImage("data/golden/content_pointers.png", blocks(32, 32, 4, 4, colours));
    VySceneImage *hand = sceneImage("data/golden/content_hand.png", blocks(4, 4, 1, 1, {0xFF00FF00u}));
    VyScene &pointers = scene("pointers");
    element(pointers, "pointers", sheet, 0, 0, 8, 8);
    ZSceneElement &shape5 = element(pointers, "pointer_05", hand, 0, 0, 4, 4);
    content->stack().setLayer(VyContent::Layer::Pointers, &pointers);
    ZSceneElement &lamp = element(main, "lamp", nullptr, 10, 10, 4, 4);
    content->setTickInput(VyInputProducer().takeTickAt(20.0f, 30.0f));

    auto blend = [](uint32_t over, uint32_t under, float a) {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const float o = float((over >> shift) & 0xFF), u = float((under >> shift) & 0xFF);
            out |= uint32_t(o * a + u * (1 - a) + 0.5f) << shift;
        }
        return out;
    };
    struct Case {
        const char *name;
        int pointerIndex;  // of the element under the pointer; -2: nothing under it
        bool waiting;
        int shown;  // the pointer shape expected
        float alpha;
        int half;  // half the drawn size
    } cases[] = {
        {"a look target without its own pointer", -1, false, 1, 1.0f, 4},
        {"a look target with pointer 9", 9, false, 9, 1.0f, 4},
        {"nothing under the pointer", -2, false, 0, 1.0f, 4},
        {"waiting", -1, true, 0, 0.33f, 4},
        {"a pointer element of its own", 5, false, 5, 1.0f, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        content->sceneTick().clearTargets();
        if (c.pointerIndex != -2) {
            lamp.interaction().setPointerIndex(int8_t(c.pointerIndex));
            content->sceneTick().markTarget(&VyPointerTargets::look, &lamp, false);
        }
        content->tickReport().setWaiting(c.waiting);
        content->draw();
        EXPECT_EQ(content->pointer().shape(), c.shown);
        EXPECT_FLOAT_EQ(content->pointer().alpha(), c.alpha);
        const uint32_t colour = c.shown == 5 ? 0xFF00FF00u : colours[size_t(c.shown)];
        const std::vector<uint32_t> expected = filled(0xFF808080u, 20 - c.half, 30 - c.half, 20 + c.half, 30 + c.half,
                                                      blend(colour, 0xFF808080u, c.alpha));
        EXPECT_TRUE(framesNear(readFrame(), expected));
    }
    content->tickReport().setWaiting(false);

    // "#no_pointer" hides the pointer and keeps its shape.
    clearFrame();
    content->sceneTick().clearTargets();
    content->pointer().setShape(7);
    main.cells().noPointer->setNumber(1.0f);
    content->draw();
    EXPECT_EQ(content->pointer().shape(), 7);
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF808080u)));
    (void)shape5;
}

// Losing the focus draws the paused menu over the last frame, behind a black veil of 0.75, with
// the menu's camera on the middle of the screen.
TEST_F(ContentDrawGolden, PausedMenuOverItsVeil) {
    writeGameFile("data/golden/scenes.cfg", "data/golden/common/paused_menu/paused_menu\n");
    writeGameFile("data/golden/common/paused_menu/paused_menu.scene", "");
    ASSERT_TRUE(content->load());
    removeGameFile("data/golden/scenes.cfg");
    removeGameFile("data/golden/common/paused_menu/paused_menu.scene");
    VyScene *menu = nullptr;
    for (const auto &each : content->stack().scenes())
        if (std::strcmp(each->identity().fullName, "paused_menu") == 0) menu = each.get();
    ASSERT_NE(menu, nullptr);
    element(*menu, "card", red, 32, 32, 16, 16);
    greyMainScene();

    content->draw();
    content->pause();
    EXPECT_TRUE(framesNear(readFrame(), filled(0xFF202020u, 24, 24, 40, 40, 0xFFFF0000u)));

    // Without the "white" picture there is no veil, and the menu is not drawn either.
    clearFrame();
    content->stack().setLayer(VyContent::Layer::Images, nullptr);
    content->draw();
    content->pause();
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF808080u)));
}

// A scene kind's record of a carried element that names what the pointer shows instead.
class StandInRecord : public VyElementExtension {
public:
    static constexpr char kExtensionKind = 0;
    explicit StandInRecord(ZSceneElement *standIn) : VyElementExtension(&kExtensionKind), m_standIn(standIn) {}
    ZSceneElement *carriedPicture() const override { return m_standIn; }

private:
    ZSceneElement *m_standIn;
};

// A kind that shows the stand-in its record names for a carried element, off the pointer by its
// offset when that is not 0.
class StandInKind : public VySceneKind {
public:
    Carried carried(VyScene &, const ZSceneElement &taken) const override {
        Carried shown{taken.extension() ? taken.extension()->carriedPicture() : &taken};
        shown.moved = offset != 0.0f;
        shown.offset = offset;
        return shown;
    }
    float offset = 0.0f;
};

// A taken element shows what the active scene's kind answers for it, at that element's size and
// off the pointer as the kind says; a plain scene shows its own picture where the pointer is.
TEST_F(ContentDrawGolden, TakenElementShowsWhatTheSceneKindAnswers) {
    VyScene &main = greyMainScene();
    content->setScenesInPlay(&main, content->mainScene());
    VySceneImage *blue = sceneImage("data/golden/content_blue.png", blocks(8, 8, 1, 1, {0xFF0000FFu}));
    ZSceneElement &coin = element(main, "coin", red, 0, 0, 8, 8);
    ZSceneElement &standIn = element(main, "coin_copy", blue, 0, 0, 12, 12);
    coin.transform().setBaseSize(8.0f, 8.0f);
    standIn.transform().setBaseSize(12.0f, 12.0f);
    standIn.setVisible(false);
    coin.setVisible(false);  // carried, not in the scene
    // The kind's record of the carried element names its stand-in.
    StandInRecord record(&standIn);
    coin.setExtension(&record);
    content->sceneTick().setTakenElement(&coin);
    content->setTickInput(VyInputProducer().takeTickAt(20.0f, 30.0f));

    StandInKind standInKind;
    struct Case {
        const char *what;
        const VySceneKind *kind;
        float offset;
        int x, y, half;
        uint32_t colour;
    } cases[] = {
        {"the stand-in", &standInKind, 0.0f, 20, 30, 6, 0xFF0000FFu},
        {"moved by the kind's offset", &standInKind, 8.0f, 28, 38, 6, 0xFF0000FFu},
        {"its own picture in a plain scene", &VySceneKind::plain(), 0.0f, 20, 30, 4, 0xFFFF0000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        main.setKind(*c.kind);
        standInKind.offset = c.offset;
        content->pointer().resetCarryOffset();
        clearFrame();
        content->draw();
        EXPECT_TRUE(framesNear(readFrame(),
                               filled(0xFF808080u, c.x - c.half, c.y - c.half, c.x + c.half, c.y + c.half, c.colour)));
    }
    EXPECT_FLOAT_EQ(content->pointer().carryOffsetX(), 0.0f) << "a plain scene moves nothing";
    content->sceneTick().setTakenElement(nullptr);
    coin.setExtension(nullptr);
    main.setKind(VySceneKind::plain());
}

// In a wide-screen picture shown on a narrower screen, the main scene is placed in the wide
// picture and a popup on the visible screen; each element shows where the pointer finds it.
TEST_F(ContentDrawGolden, WideScreenMainSceneAndPopupDrawAndHitAlike) {
    LayoutGuard wide(96.0f, 16.0f);
    VyScene &main = scene("room");
    ZSceneElement &door = element(main, "door", red, 36, 20, 8, 8);  // wide-picture x 36: screen 20
    finish(main);
    content->setScenesInPlay(content->activeScene(), &main);
    VyScene &popup = scene("popup");
    VySceneImage *blue = sceneImage("data/golden/content_blue.png", blocks(8, 8, 1, 1, {0xFF0000FFu}));
    ZSceneElement &card = element(popup, "card", blue, 44, 44, 8, 8);
    finish(popup);
    popup.variable("#open_time")->setNumber(0.01f);
    content->openPopupScene(&popup, nullptr, true);
    for (int i = 0; i < 3; i++) content->stack().popups().update();
    ASSERT_FLOAT_EQ(content->stack().popups().lower().back()->openAmount, 1.0f);
    ASSERT_FLOAT_EQ(popup.view().camera()->zoom(), 1.0f);

    clearFrame();
    content->draw();
    std::vector<uint32_t> expected = filled(0xFF000000u, 16, 16, 24, 24, 0xFFFF0000u);
    for (int y = 40; y < 48; y++)
        for (int x = 40; x < 48; x++) expected[size_t(y) * kFrame + x] = 0xFF0000FFu;
    EXPECT_TRUE(framesNear(readFrame(), expected));

    // The pointer (screen position plus the offset) over each drawn square finds its element.
    struct Probe {
        const ZSceneElement *element;
        float screenX, screenY;
        bool hit;
    } probes[] = {{&door, 20, 20, true},  {&door, 36, 20, false}, {&card, 44, 44, true},
                  {&card, 28, 44, false}, {&door, 17, 17, true},  {&card, 47, 47, true}};
    for (const Probe &p : probes) {
        SCOPED_TRACE(std::string(p.element->name()) + " at " + std::to_string(int(p.screenX)));
        EXPECT_EQ(p.element->hitTest(VyPoint{p.screenX + engine()->layout().offsetX, p.screenY}), p.hit);
    }
}

// The over-click penalty emitter is drawn with the pointer, where the pointer shows: its position
// counts the wide-screen offsets, the drawing on the screen does not.
TEST_F(ContentDrawGolden, PenaltyEmitterSparksWhereThePointerShows) {
    LayoutGuard wide(96.0f, 16.0f);
    VyScene &main = scene("room");
    element(main, "floor", grey, 48, 32, 96, 64);
    finish(main);
    content->setScenesInPlay(content->activeScene(), &main);
    // One red particle of 8 x 8 units that stays where it was born, for a second.
    VyParticleSystem definition;
    definition.setDefaults();
    ASSERT_GT(definition.parse(nullptr, "H 1\nS 0\nT 0\nE 10\nC 1\nV 0\nD 0\nL 1\nX 8\nY 8\nO A 1\nF 0 0\n"
                                        "R 255 255\nG 0 0\nB 0 0\n"),
              0);
    VyScene &particles = scene("particles");
    ZSceneElement &spark = element(particles, "ho_punishment", white, 0, 0, 4, 4);
    spark.setParticleSystem(&definition);
    content->stack().setLayer(VyContent::Layer::Particles, &particles);
    content->overclick().startEmitter();
    content->stack().setLayer(VyContent::Layer::Particles, nullptr);
    VyParticleSystemInstance *penalty = content->overclick().emitter();
    ASSERT_NE(penalty, nullptr);
    content->setTickInput(VyInputProducer().takeTickAt(20.0f + engine()->layout().offsetX, 30.0f));
    content->overclick().setPenaltyTicks(5);
    for (int i = 0; i < 3; i++) content->overclick().updateEmitter();
    ASSERT_GT(penalty->liveCount(), 0);

    clearFrame();
    content->draw();
    const std::vector<uint32_t> frame = readFrame();
    auto at = [&frame](int x, int y) { return frame[size_t(y) * kFrame + size_t(x)]; };
    EXPECT_EQ(at(20, 30) & 0xFFFFFFu, 0xFF0000u);       // at the pointer
    EXPECT_EQ(at(20 + 16, 30) & 0xFFFFFFu, 0x808080u);  // not where the offset would put it
    EXPECT_EQ(at(20, 30 + 10) & 0xFFFFFFu, 0x808080u);  // a particle of 8 x 8 units
    content->overclick().stopEmitter();
}

}  // namespace
