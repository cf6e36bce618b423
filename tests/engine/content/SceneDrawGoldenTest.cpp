// Golden frames of scene drawing: an element's picture (whole, cut by "x1", frozen or following
// the content's clock by "animate_frames"), a dissolving hidden-object copy, a masked and a stencil-cropped element, the back to
// front order of a scene, parented, turned, scaled and mirrored elements, and the elements that
// cannot be drawn (logged once, the rest drawn).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "SceneTestSupport.h"
#include "engine/content/element/VyFontText.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/element/VyElementDrawer.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawableImage.h"
#include "engine/objects/VyEffectGradient.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyShader.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/text/KTextFace.h"
#include "tests/engine/objects/ObjectsTestSupport.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace objects_test;

// The frame's input of a draw state with what change makes of it.
template <class Change>
void changeFrame(VySceneDrawState &state, Change change) {
    VyDrawFrame frame = state.frame();
    change(frame);
    state.beginFrame(frame);
}

class SceneDrawGolden : public GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        ZStringTable::instance().registerPredefinedIdentifiers();
        scene = std::make_unique<VyScene>(content, engine());
        {
            VyScene::Identity named = scene->identity();
            named.fullName = ZStringTable::instance().intern("golden");
            scene->setIdentity(named);
        }
    }

    // An element of the scene at the back of its list, showing the image in the quad; its draw
    // record from the content's pool, as a scene's own elements take theirs.
    ZSceneElement &element(const char *name, VyRenderable *image, float x, float y, float w, float h) {
        auto owned = std::make_unique<ZSceneElement>(&content.drawCells());
        ZSceneElement &e = *owned;
        e.init(scene.get(), name);
        e.setRenderable(image);
        place(e, x, y, w, h);
        scene->elements().append(&e);
        m_elements.push_back(std::move(owned));
        return e;
    }

    // The blit colours of a scene image's picture and of its hover variant's, one after the other.
    static std::vector<float> sheetColours(VySceneImage &image) {
        std::vector<float> colours;
        for (VyTexture *texture : {image.texture(), image.hoverTexture()}) {
            const float *colour = static_cast<KGraphicD3D9 *>(texture->graphic)->getBlitColor();
            colours.insert(colours.end(), colour, colour + 4);
        }
        return colours;
    }

    TestContent content;
    // The elements outlive the scene, whose destructor visits them.
    std::vector<std::unique_ptr<ZSceneElement>> m_elements;
    std::unique_ptr<VyScene> scene;
    VyMaskedDrawer masks{engine()};
    VySceneDrawState state;
};

TEST_F(SceneDrawGolden, PictureWholeAndCut) {
    const Picture picture = ramp(16, 16);
    VySceneImage *image = sceneImage("data/golden/scene_ramp.png", picture);
    ZSceneElement &whole = element("whole", image, 16, 16, 16, 16);
    ZSceneElement &cut = element("cut", image, 44, 40, 24, 16);
    cut.getMember(ZStringTable::instance().intern("x1"))->setNumber(0.5f);
    scene->draw(1.0f, nullptr, state);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], destination[8];
    rectCorners(0, 0, 16, 16, source);
    whole.quad().corners(destination);
    rasterQuad(expected, picture, source, destination);
    // Only the right half of the picture, in the right half of the quad.
    rectCorners(8, 0, 16, 16, source);
    const float right[8] = {44, 32, 56, 32, 56, 48, 44, 48};
    rasterQuad(expected, picture, source, right);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

TEST_F(SceneDrawGolden, AnimationFrames) {
    const Picture sheet = ramp(32, 16);
    VySceneImage *image = sceneImage("data/golden/scene_sheet.png", sheet);
    image->columns = 4;
    image->rows = 2;
    image->fps = 8;  // a 100-tick cycle of 8 frames
    // The scene's own ticks move the element's counter (one a tick from 0); the counter, not the
    // "current_frame" cell the tick also writes, picks the cell.
    struct Case {
        const char *name;
        float animateFrames;  // 0: no such property
        int ticks;
        float cell[4];
    } cases[] = {
        {"the element's counter after 40 ticks", 0, 40, {24, 0, 32, 8}},
        {"the element's counter after 80 ticks", 0, 80, {16, 8, 24, 16}},
        {"frozen on the first frame", -1, 40, {0, 0, 8, 8}},
        {"the content's clock", 1, 40, {0, 8, 8, 16}},
    };
    changeFrame(state, [](VyDrawFrame &f) { f.contentTick = 60; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        scene->elements().clear();
        ZSceneElement &e = element(c.name, image, 0, 0, 0, 0);
        e.transform().setBaseSize(16, 16);
        e.cells().moveTo(32, 32);
        e.cells().setScale(1, 1);
        scene->parts().appendToUpdateOrder(&e);
        if (c.animateFrames != 0) e.findCustomProperty("animate_frames", true)->value.setNumber(c.animateFrames);
        for (int t = 0; t < c.ticks; t++) scene->update();
        scene->draw(1.0f, nullptr, state);

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float source[8], destination[8];
        rectCorners(c.cell[0], c.cell[1], c.cell[2], c.cell[3], source);
        e.quad().corners(destination);
        rasterQuad(expected, sheet, source, destination);
        EXPECT_TRUE(framesNear(readFrame(), expected));
    }
}

// A host whose clip state goes to the test window, as the game's does.
class ClipHost : public QuietHost {
public:
    void clipState(bool &on, float rect[4]) const override {
        on = m_on;
        std::copy(m_rect, m_rect + 4, rect);
    }
    void setClipState(bool on, const float rect[4]) override {
        m_on = on;
        std::copy(rect, rect + 4, m_rect);
        window()->setClipRect(on, rect[0], rect[1], rect[2], rect[3]);
    }

private:
    bool m_on = false;
    float m_rect[4] = {};
};

// What a scene kind keeps for a copy that it takes off the picture.
class VanishingRecord : public VyElementExtension {
public:
    static constexpr char kExtensionKind = 0;
    VanishingRecord() : VyElementExtension(&kExtensionKind) {}
    bool vanishing() const override { return on; }
    float sweepProgress() const override { return sweep; }
    bool on = false;
    float sweep = -1.0f;
};

// A copy its scene kind takes off the picture shows the part its sweep from the left has not
// reached, and switches off the clip for the elements drawn after it. A copy shown again shows its
// whole picture and leaves the clip alone.
TEST_F(SceneDrawGolden, DissolvingCopyIsCutAndEndsTheClip) {
    const Picture picture = ramp(16, 16);
    const Picture blue = blocks(8, 8, 1, 1, {0xFF0000FFu});
    VySceneImage *image = sceneImage("data/golden/scene_copy.png", picture);
    VySceneImage *frontImage = sceneImage("data/golden/scene_copy_front.png", blue);
    ClipHost host;
    engine()->setHost(&host);
    struct HostGuard {
        ~HostGuard() {
            const float none[4] = {};
            engine()->host()->setClipState(false, none);
            engine()->setHost(nullptr);
        }
    } guard;
    struct Case {
        const char *name;
        bool vanishing;
        float sweep;      // the kind's sweep, below 0: none
        float shownFrom;  // fraction of the picture still shown
    } cases[] = {
        {"half swept", true, 0.5f, 0.5f},
        {"just started", true, 0.0f, 0.0f},
        {"swept whole", true, 1.0f, 1.0f},
        {"vanishing another way", true, -1.0f, 0.0f},
        {"shown again after a sweep", false, 0.5f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        scene->elements().clear();
        element("front", frontImage, 48, 32, 16, 16);                  // drawn last, right of the clip
        ZSceneElement &copy = element("copy", image, 24, 16, 32, 16);  // covers 8..40 x 8..24
        VanishingRecord record;
        copy.setExtension(&record);
        // What an earlier sweep leaves in the cut, before the element shows whole again.
        copy.getMember(ZStringTable::instance().intern("x1"))->setNumber(0.75f);
        copy.resetRangeValues();
        record.on = c.vanishing;
        record.sweep = c.sweep;
        const float clip[4] = {0, 0, 32, 64};
        host.setClipState(true, clip);
        scene->draw(1.0f, nullptr, state);

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        float source[8];
        rectCorners(16 * c.shownFrom, 0, 16, 16, source);
        const float left = 8 + 32 * c.shownFrom;
        const float destination[8] = {left, 8, 40, 8, 40, 24, left, 24};
        rasterQuad(expected, picture, source, destination);
        for (int y = 0; y < kFrame; y++)
            for (int x = 32; x < kFrame; x++) expected[size_t(y) * kFrame + x] = 0xFF000000u;
        if (c.vanishing)
            for (int y = 24; y < 40; y++)
                for (int x = 40; x < 56; x++) expected[size_t(y) * kFrame + x] = 0xFF0000FFu;
        EXPECT_TRUE(framesNear(readFrame(), expected));
        const float none[4] = {};
        host.setClipState(false, none);
        copy.setExtension(nullptr);
    }
}

// What a kind draws at an element through its extension: in place of the element's picture, over
// it, or after the element; only while the element shows, and the picture steps only when the
// picture is drawn (not while the element is transparent).
TEST_F(SceneDrawGolden, KindDrawingAtAnElement) {
    VySceneImage *image = sceneImage("data/golden/scene_at_element.png", blocks(8, 8, 1, 1, {0xFFFF0000u}));
    VySceneImage *mark = sceneImage("data/golden/scene_at_element_mark.png", blocks(8, 8, 1, 1, {0xFF0000FFu}));
    using Draws = VyElementExtension::Draws;
    struct Case {
        const char *name;
        Draws draws;
        bool visible;
        float alpha;
        bool picture;  // the element's red picture shows
        int calls;     // the kind's blue mark shows as often
    } cases[] = {
        {"in place of the picture", Draws::InsteadOfPicture, true, 1.0f, false, 1},
        {"over the picture", Draws::OverPicture, true, 1.0f, true, 1},
        {"after the element", Draws::AfterContent, true, 1.0f, true, 1},
        {"hidden, in place", Draws::InsteadOfPicture, false, 1.0f, false, 0},
        {"hidden, after", Draws::AfterContent, false, 1.0f, false, 0},
        {"transparent, in place", Draws::InsteadOfPicture, true, 0.0f, false, 0},
        {"transparent, after", Draws::AfterContent, true, 0.0f, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        scene->elements().clear();
        ZSceneElement &e = element("at", image, 24, 16, 32, 16);  // covers 8..40 x 8..24
        e.setVisible(c.visible);
        e.setAlpha(c.alpha);
        int calls = 0;
        VyElementDrawer drawer(c.draws, [&calls, mark](float alpha, VySceneDrawState &) {
            calls++;
            float source[8];
            rectCorners(0, 0, 8, 8, source);
            const float destination[8] = {16, 12, 24, 12, 24, 20, 16, 20};
            mark->draw(nullptr, alpha > 0.0f ? 1.0f : 0.0f, source, destination);
        });
        ASSERT_TRUE(drawer.hangOn(e));
        scene->draw(1.0f, nullptr, state);

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        auto fill = [&expected](int left, int top, int right, int bottom, uint32_t colour) {
            for (int y = top; y < bottom; y++)
                for (int x = left; x < right; x++) expected[size_t(y) * kFrame + x] = colour;
        };
        if (c.picture) fill(8, 8, 40, 24, 0xFFFF0000u);
        if (c.calls > 0) fill(16, 12, 24, 20, 0xFF0000FFu);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(framesNear(readFrame(), expected));
    }
}

// A solid picture drawn through a mask element without a picture (which clips only) and through
// a crop element (the stencil): only the overlap shows.
TEST_F(SceneDrawGolden, MaskAndCrop) {
    const Picture solid = blocks(8, 8, 1, 1, {0xFF20C040u});
    VySceneImage *image = sceneImage("data/golden/scene_solid.png", solid);
    struct Case {
        const char *name;
        bool crop;
        int shift;  // masked polygons sit one pixel to the right of batch quads
    } cases[] = {{"mask", false, 1}, {"crop", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        scene->elements().clear();
        changeFrame(state, [this](VyDrawFrame &f) { f.masks = &masks; });
        ZSceneElement &shape = element("shape", nullptr, 40, 40, 32, 32);  // covers 24..56
        ZSceneElement &e = element("drawn", image, 24, 24, 32, 32);        // covers 8..40
        if (c.crop) e.setCropElement(&shape);
        else e.setMaskElement(&shape);
        shape.setVisible(false);
        scene->draw(1.0f, nullptr, state);
        masks.setMask(nullptr);

        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        for (int y = 24; y < 40; y++)
            for (int x = 24 + c.shift; x < 40 + c.shift; x++) expected[size_t(y) * kFrame + x] = 0xFF20C040u;
        EXPECT_TRUE(framesNear(readFrame(), expected, 6, 32));
    }
}

TEST_F(SceneDrawGolden, BackToFrontAndFaintElements) {
    const Picture red = blocks(8, 8, 1, 1, {0xFFFF0000u}), blue = blocks(8, 8, 1, 1, {0xFF0000FFu});
    VySceneImage *front = sceneImage("data/golden/scene_red.png", red);
    VySceneImage *back = sceneImage("data/golden/scene_blue.png", blue);
    element("front", front, 24, 24, 16, 16);  // index 0: drawn last
    element("back", back, 32, 32, 16, 16);
    ZSceneElement &faint = element("faint", front, 48, 48, 8, 8);
    faint.setAlpha(0.0005f);
    scene->draw(1.0f, nullptr, state);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    auto fill = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) expected[size_t(y) * kFrame + x] = colour;
    };
    fill(24, 24, 40, 40, 0xFF0000FFu);
    fill(16, 16, 32, 32, 0xFFFF0000u);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

// The element dragged, or the one pressed, gets a faint additive glow of its own picture: a tenth
// of its colour more.
TEST_F(SceneDrawGolden, DraggedAndPressedElementsGlow) {
    VySceneImage *grey = sceneImage("data/golden/scene_grey.png", blocks(8, 8, 1, 1, {0xFF808080u}));
    ZSceneElement &piece = element("piece", grey, 32, 32, 16, 16);
    struct Case {
        const char *what;
        bool dragged, pressed;
        uint32_t colour;
    } cases[] = {
        {"at rest", false, false, 0xFF808080u},
        {"dragged", true, false, 0xFF8D8D8Du},
        {"pressed", false, true, 0xFF8D8D8Du},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearFrame();
        changeFrame(state, [&](VyDrawFrame &f) {
            f.dragTarget = c.dragged ? &piece : nullptr;
            f.pressed = c.pressed ? &piece : nullptr;
        });
        scene->draw(1.0f, nullptr, state);
        std::vector<uint32_t> expected = solidFrame(0xFF000000u);
        for (int y = 24; y < 40; y++)
            for (int x = 24; x < 40; x++) expected[size_t(y) * kFrame + x] = c.colour;
        EXPECT_TRUE(framesNear(readFrame(), expected, 3));
    }
    changeFrame(state, [](VyDrawFrame &f) { f.dragTarget = f.pressed = nullptr; });
}

// An element without a size or without a picture, or a scene without elements, is logged once;
// the other elements are still drawn.
TEST_F(SceneDrawGolden, UndrawableElementsLoggedOnce) {
    {
        LogCapture log;
        scene->draw(1.0f, nullptr, state);
        scene->draw(1.0f, nullptr, state);
        const std::string text = log.text();
        EXPECT_EQ(text.find("no elements"), text.rfind("no elements")) << text;
        EXPECT_NE(text.find("no elements"), std::string::npos) << text;
    }
    const Picture red = blocks(8, 8, 1, 1, {0xFFFF0000u});
    VySceneImage *image = sceneImage("data/golden/scene_red2.png", red);
    VySceneImage missing;
    missing.setImage(*engine(), "data/golden/not_there.png");
    element("flat", image, 8, 8, 0, 16);
    element("missing", &missing, 8, 8, 16, 16);
    element("shown", image, 40, 40, 16, 16);
    LogCapture log;
    scene->draw(1.0f, nullptr, state);
    scene->draw(1.0f, nullptr, state);
    const std::string text = log.text();
    for (const char *line : {"flat has no size", "missing has no picture"}) {
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line), text.rfind(line)) << line;
    }
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    for (int y = 32; y < 48; y++)
        for (int x = 32; x < 48; x++) expected[size_t(y) * kFrame + x] = 0xFFFF0000u;
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

// What decides an element's draw before its own picture: an effect that draws it (even while the
// element is hidden), an effect that hides it, and a canvas drawn upright over its box.
TEST_F(SceneDrawGolden, EffectsAndCanvasesDrawInPlaceOfThePicture) {
    const Picture solid = blocks(16, 16, 1, 1, {0xFF2040C0u});
    VySceneImage *image = sceneImage("data/golden/scene_effects.png", solid);
    const float white[4] = {1, 1, 1, 1};
    const std::vector<uint32_t> whiteQuad = [] {
        std::vector<uint32_t> frame = solidFrame(0xFF000000u);
        for (int y = 24; y < 40; y++)
            for (int x = 24; x < 40; x++) frame[size_t(y) * kFrame + x] = 0xFFFFFFFFu;
        return frame;
    }();
    std::vector<uint32_t> picture = solidFrame(0xFF000000u);
    for (int y = 24; y < 40; y++)
        for (int x = 24; x < 40; x++) picture[size_t(y) * kFrame + x] = 0xFF2040C0u;
    struct Case {
        const char *name;
        bool visible;
        int effect;  // 0 none, 1 a gradient, 2 a gradient that leaves the element undrawn
        bool canvas;
        const std::vector<uint32_t> *expected;
    } cases[] = {
        {"a hidden element drawn by its effect", false, 1, false, &whiteQuad},
        {"an effect that hides the element", true, 2, false, nullptr},
        {"a canvas over the element's box", true, 0, true, &picture},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        scene->elements().clear();
        ZSceneElement &e = element(c.name, image, 32, 32, 16, 16);
        e.setVisible(c.visible);
        if (c.effect) {
            VyEffect *effect =
                scene->effects().append(std::make_unique<VyEffectGradient>(&e.effectTarget(), white, white));
            effect->drawn = c.effect == 1;
            scene->effects().tick();
            ASSERT_EQ(e.drawingEffect(), effect);
        }
        if (c.canvas) {
            VyDrawableImage *canvas = scene->pools().drawableImage().allocate();
            canvas->buildFromElement(&e);
            e.setRenderable(canvas);
        }
        scene->draw(1.0f, nullptr, state);
        EXPECT_TRUE(framesNear(readFrame(), c.expected ? *c.expected : solidFrame(0xFF000000u), 6, 12));
        scene->effects().clear();
        if (c.canvas) e.renderable()->release();
    }
}

// A ".shader" element loads its material at its first draw and draws through it; the element
// after it draws plainly; the material's clock runs with the element's ticks.
TEST_F(SceneDrawGolden, AShaderElementDrawsThroughItsMaterial) {
    writeGameFile("data/shaders/tint.psh",
                  "float4 scale : register(c0);\n"
                  "float4 offset : register(c1);\n"
                  "sampler2D picture : register(s0);\n"
                  "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv) * scale + offset; }\n");
    writeGameFile("data/shaders/glow.shader", "pshader=data/shaders/tint.psh\nparam float4 scale = 0.5, 0, 1, 1\n"
                                              "param float4 offset = 0, 0.25, -0.5, 0\nparam time clock = 2\n");
    const Picture white = blocks(8, 8, 1, 1, {0xFFFFFFFFu});
    VySceneImage *image = sceneImage("data/golden/scene_white.png", white);
    ZSceneElement &plain = element("plain", image, 44, 44, 16, 16);
    ZSceneElement &glow = element("glow", image, 20, 20, 16, 16);
    glow.editAttachments().shaderFile = ZStringTable::instance().intern("data/shaders/glow.shader");
    scene->draw(1.0f, nullptr, state);
    ASSERT_NE(glow.attachments().shader, nullptr);
    EXPECT_EQ(glow.attachments().shaderFile, nullptr) << "loaded once";

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float s[8], d[8];
    rectCorners(0, 0, 8, 8, s);
    glow.quad().corners(d);
    const float tint[4] = {0.5f, 0.25f, 0.5f, 1.0f};
    rasterQuad(expected, white, s, d, tint);
    plain.quad().corners(d);
    rasterQuad(expected, white, s, d);
    EXPECT_TRUE(framesNear(readFrame(), expected));

    for (int t = 0; t < 10; t++) glow.updateFrameAnimation();
    float clock[4];
    glow.attachments().shader->params()[2]->values(clock);
    EXPECT_NEAR(clock[0], 0.2f, 1e-5f) << "ten ticks of 0.01 seconds at speed 2";
}

// A scene of a turned parent with a child that turns and moves with it, a scaled element, a
// mirrored one and a frame of a sprite sheet. The places are worked out by hand: a quarter turn
// counter-clockwise takes a picture's top-left corner to the bottom-left of its place, and a
// child's x axis then points up the screen.
TEST_F(SceneDrawGolden, ParentedTurnedScaledMirroredAndSheetElements) {
    const Picture arm = ramp(16, 8), solid = blocks(8, 4, 1, 1, {0xFF30A0F0u}), face = ramp(8, 8), sheet = ramp(32, 16);
    VySceneImage *armImage = sceneImage("data/golden/scene_arm.png", arm);
    VySceneImage *handImage = sceneImage("data/golden/scene_hand.png", solid);
    VySceneImage *faceImage = sceneImage("data/golden/scene_face.png", face);
    VySceneImage *sheetImage = sceneImage("data/golden/scene_cells.png", sheet);
    sheetImage->columns = 4;
    sheetImage->rows = 2;
    sheetImage->fps = 100;  // a frame a tick

    // Elements placed through their members and the transform step, parents first.
    auto placed = [&](const char *name, VyRenderable *image, float bw, float bh, float x, float y, float angle,
                      float sx, float sy) -> ZSceneElement & {
        ZSceneElement &e = element(name, image, 0, 0, 0, 0);
        e.transform().setBaseSize(bw, bh);
        e.cells().moveTo(x, y);
        e.cells().turnTo(angle);
        e.cells().setScale(sx, sy);
        return e;
    };
    ZSceneElement &parent = placed("arm", armImage, 16, 8, 20, 20, 90, 1, 1);
    ZSceneElement &child = placed("hand", handImage, 8, 4, 10, 0, 0, 1, 1);
    child.links().setParent(&parent);
    for (int flag = 0; flag < ZSceneElementTransform::kInheritFlags; flag++) child.transform().setInherit(flag, true);
    ZSceneElement &scaled = placed("scaled", handImage, 8, 4, 48, 16, 0, 2, 0.5f);  // 16 x 2
    ZSceneElement &mirrored = placed("mirrored", faceImage, 8, 8, 16, 48, 0, 1, 1);
    mirrored.setFlips(true, false);
    ZSceneElement &cell = placed("cell", sheetImage, 8, 8, 48, 48, 0, 1, 1);
    cell.setFrameTime(5.0f);  // tick 5: second row, second column
    for (ZSceneElement *e : {&parent, &child, &scaled, &mirrored, &cell}) e->updateTransform();
    scene->draw(1.0f, nullptr, state);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8];
    // Drawn back to front: the last element of the list first.
    rectCorners(8, 8, 16, 16, source);
    const float cellPlace[8] = {44, 44, 52, 44, 52, 52, 44, 52};
    rasterQuad(expected, sheet, source, cellPlace);
    rectCorners(8, 0, 0, 8, source);  // mirrored: right and left swapped
    const float mirroredPlace[8] = {12, 44, 20, 44, 20, 52, 12, 52};
    rasterQuad(expected, face, source, mirroredPlace);
    rectCorners(0, 0, 8, 4, source);
    const float scaledPlace[8] = {40, 15, 56, 15, 56, 17, 40, 17};
    rasterQuad(expected, solid, source, scaledPlace);
    const float childPlace[8] = {18, 14, 18, 6, 22, 6, 22, 14};  // 10 along the turned x axis: up
    rasterQuad(expected, solid, source, childPlace);
    rectCorners(0, 0, 16, 8, source);
    const float armPlace[8] = {16, 28, 16, 12, 24, 12, 24, 28};
    rasterQuad(expected, arm, source, armPlace);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

// The scene's walk draws a plain picture from its element's draw record, and keeps what it found
// of each element between frames. Whatever became of the middle element (or of its place in the
// list) after a first frame, the next frame is the one the elements' full draws give, and the
// sheet's pictures keep the blit colours the full draws leave.
TEST_F(SceneDrawGolden, WalkDrawsWhatTheFullDrawsDraw) {
    ASSERT_TRUE(writePicture("data/golden/scene_walk_sheet_h.png", blocks(32, 16, 2, 1, {0xFFFF0000u, 0xFF0000FFu})));
    VySceneImage *sheet = sceneImage("data/golden/scene_walk_sheet.png", ramp(32, 16));
    ASSERT_NE(sheet->hoverTexture(), nullptr);
    sheet->columns = 2;
    sheet->rows = 1;
    VySceneImage *other = sceneImage("data/golden/scene_walk_other.png", ramp(16, 16));
    ZArray<ZSceneElement *, 0> &elements = scene->elements();
    const char *x1 = ZStringTable::instance().intern("x1");
    ZSceneElement *middle = nullptr;
    struct Case {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"unchanged", [] {}},
        {"tinted", [&] { middle->setColour(0.5f, 1.0f, 0.25f); }},
        {"hovered and tinted", [&] { middle->setHoverAmount(0.5f), middle->setColour(1.0f, 0.5f, 1.0f); }},
        {"mirrored", [&] { middle->setFlips(true, true); }},
        {"half transparent", [&] { middle->setAlpha(0.5f); }},
        {"transparent", [&] { middle->setAlpha(0.0f); }},
        {"hidden", [&] { middle->setVisible(false); }},
        {"another frame", [&] { middle->setFrameTime(60.0f); }},
        {"off the screen", [&] { middle->placeQuad(-200.0f, middle->quad().y.numberOr0()); }},
        {"without the camera", [&] { middle->getMember(ZId::ignore_camera)->setNumber(1.0f); }},
        {"cut", [&] { middle->getMember(x1)->setNumber(0.5f); }},
        {"frozen by a property", [&] { middle->findCustomProperty("animate_frames", true)->value.setNumber(-1.0f); }},
        {"another picture", [&] { middle->setRenderable(other); }},
        {"no size", [&] { middle->sizeQuad(0.0f, middle->quad().height.numberOr0()); }},
        {"dragged", [&] { changeFrame(state, [&](VyDrawFrame &f) { f.dragTarget = middle; }); }},
        {"another element in its place",
         [&] {
             ZSceneElement &replacement = element("replacement", other, 40, 20, 20, 12);
             elements.removeAt(elements.count() - 1);
             elements[1] = &replacement;
         }},
        // The same memory holds a new element whose draw record is not the old one's: the record
        // the walk knew was given back (and taken by another element in between).
        {"a new element in its memory",
         [&] {
             VyDrawCellsPool *records = middle->drawCellsPool();
             middle->~ZSceneElement();
             auto holder = std::make_unique<VyDrawnElement>(records);
             new (middle) ZSceneElement(records);
             holder.reset();
             middle->init(scene.get(), "reborn");
             middle->setRenderable(other);
             place(*middle, 24, 40, 16, 16);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        elements.clear();
        element("back", sheet, 20, 20, 24, 24);
        middle = &element("middle", sheet, 32, 32, 16, 16);
        middle->turnQuad(30.0f);
        element("front", other, 44, 44, 12, 12);
        clearFrame();
        scene->draw(1.0f, nullptr, state);
        c.change();
        clearFrame();
        scene->draw(1.0f, nullptr, state);
        const std::vector<uint32_t> walked = readFrame();
        const std::vector<float> walkedColours = sheetColours(*sheet);

        clearFrame();
        for (int i = elements.count() - 1; i >= 0; i--) elements[i]->draw(1.0f, false, i, state);
        state.clearHighlight();
        EXPECT_TRUE(framesNear(walked, readFrame(), 0));
        EXPECT_EQ(walkedColours, sheetColours(*sheet));
        changeFrame(state, [](VyDrawFrame &f) { f.dragTarget = nullptr; });
    }
}

TEST(SceneTextConversion, BoundedAndWholeCharacters) {
    EXPECT_EQ(convertForFont(nullptr, 2), nullptr);
    const char *plain = "abc";
    EXPECT_EQ(convertForFont(plain, KTextFace::kEncodingUtf8), plain);

    // 40,000 two-byte characters do not fit 65,536 bytes of 16-bit units: the text is cut after
    // the last whole character and terminated inside the buffer.
    std::string text;
    for (int i = 0; i < 40000; i++) text += "\xC3\xA9";
    const auto *units = reinterpret_cast<const uint16_t *>(convertForFont(text.c_str(), 2));
    ASSERT_NE(units, nullptr);
    int count = 0;
    while (units[count] != 0) {
        ASSERT_EQ(units[count], 0xE9) << count;
        count++;
    }
    EXPECT_EQ(count, 65536 / 2 - 1);
}

}  // namespace
