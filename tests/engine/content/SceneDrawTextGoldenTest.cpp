// Golden frames of texts in scenes: a text that turns with its element, and the pointer's tooltip
// placed at the screen's edges. The font is a bitmap font the font tool makes at build time.
//
// These tests draw through an engine of their own that has the locale module.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ContentTestSupport.h"
#include "SceneTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/engine/VyInputProducer.h"
#include "framework/text/KTrueText.h"
#include "tests/engine/objects/ObjectsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFont.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"

namespace {

using namespace objects_test;

// The engine of these tests: resources, fonts and the quad batch; font 1 is the test font.
VyEngine *textEngine() {
    const std::filesystem::path &folder = gameFolder();
    window();
    return testfont::textEngine(folder);
}

// The frame as the whole visible screen, centred, at text scale 1: the text engine's layout (put
// back at the end) and a test content's when given.
class FrameLayout {
public:
    explicit FrameLayout(TestContent *content = nullptr) : m_engine(textEngine()->layout()) {
        fillFrame(textEngine()->layout());
        if (content) changeLayout(*content, fillFrame);
    }

private:
    static void fillFrame(VyScreenLayout &layout) {
        layout.visibleWidth = layout.visibleHeight = layout.wideScreenWidth = float(kFrame);
        layout.centreX = layout.centreY = float(kFrame) / 2;
        layout.offsetX = layout.offsetY = 0.0f;
        layout.textScale = 1.0f;
    }
    ScreenLayoutGuard m_engine;
};

class SceneTextGolden : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ASSERT_NE(window(), nullptr) << "no OpenGL window";
        ZStringTable::instance().registerPredefinedIdentifiers();
        face = textEngine()->module<VyLocale>()->getFontFace(1);
        ASSERT_NE(face, nullptr) << "the test font did not load";
        ASSERT_NE(face->getPage(0), nullptr);
        clearFrame();
    }
    void TearDown() override {
        for (auto &image : m_images) image->release();
        textEngine()->unbindTexture();
    }

    VySceneImage *solid(const std::string &path, uint32_t colour) {
        EXPECT_TRUE(writePicture(path, blocks(4, 4, 1, 1, {colour})));
        auto image = std::make_unique<VySceneImage>();
        image->setImage(*textEngine(), path.c_str());
        image->acquire();
        m_images.push_back(std::move(image));
        return m_images.back().get();
    }

    static std::vector<uint32_t> frame() {
        textEngine()->unbindTexture();
        return readBackBuffer(kFrame, kFrame);
    }

    // The element NAME as a 56 x 40 blue picture in the middle of the frame, its text in font 1.
    void onBluePicture(VyScene &scene, ZSceneElement &element, const char *name, const std::string &path) {
        element.init(&scene, name);
        element.setRenderable(solid(path, 0xFF0000FFu));
        element.makeTextPart().fontIndex = 1;
        place(element, 32, 32, 56, 40);
    }
    // The frame of the scene drawn with the element alone in it.
    static std::vector<uint32_t> drawnAlone(VyScene &scene, ZSceneElement &element) {
        scene.elements().append(&element);
        VySceneDrawState state;
        scene.draw(1.0f, nullptr, state);
        std::vector<uint32_t> drawn = frame();
        scene.elements().clear();
        return drawn;
    }
    // How many pixels of a frame are not black.
    static int inkOf(const std::vector<uint32_t> &pixels) {
        int ink = 0;
        for (uint32_t p : pixels) ink += (p & 0xFFFFFF) != 0;
        return ink;
    }
    // The element drawn alone: how many pixels show its blue picture and how many its white text.
    static std::pair<int, int> drawnPlaneAndInk(VyScene &scene, ZSceneElement &element) {
        const std::vector<uint32_t> drawn = drawnAlone(scene, element);
        int plane = 0, ink = 0;
        for (uint32_t p : drawn) {
            if (rgbNear(p | 0xFF000000u, 0xFF0000FFu, 8)) plane++;
            if (((p >> 16) & 0xFF) > 100 && ((p >> 8) & 0xFF) > 100) ink++;  // white text, not the blue plane
        }
        return {plane, ink};
    }

    KTrueText *face = nullptr;
    std::vector<std::unique_ptr<VySceneImage>> m_images;
};

// A text turning with its element: its anchor turns back about the screen centre and the view
// turns by the element's angle, so the text stands turned where the element is. The reference is
// the same text block drawn with the window's view turned, at the anchor worked out by hand.
TEST_F(SceneTextGolden, TextTurnsWithItsElement) {
    TestContent scripts;
    FrameLayout layout(&scripts);
    VyScene scene(scripts, textEngine());
    ZSceneElement sign;
    sign.init(&scene, "sign");
    sign.makeTextPart().fontIndex = 1;
    sign.makeTextPart().text.setText(ZStringTable::instance().intern("Hi"));
    sign.makeTextPart().textStyle.rotateWithElement = true;
    place(sign, 40, 24, 40, 20, 90);
    const std::vector<uint32_t> drawn = drawnAlone(scene, sign);

    // (40, 24) is 8 right of and 8 above the centre; turned back by a quarter it is 8 right of and
    // 8 below it: (40, 40). The block's left edge is half the width left of it, its top half the
    // height above it.
    clearFrame();
    window()->setWorldView(0, 0, 90, 1, false);
    const float outline[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1};
    textEngine()->drawTextBlock(face, "Hi", -1, 0, 20.0f, 60.0f, 30.0f, outline, white, 0.0f, 0);
    const std::vector<uint32_t> expected = frame();
    window()->setWorldView(0, 0, 0, 1, false);

    const int ink = inkOf(expected);
    EXPECT_GT(ink, 20) << "the reference shows the text";
    EXPECT_TRUE(framesNear(drawn, expected));
}

// A text in quad mode turning with its element is drawn onto a quadrilateral in the text's own
// colour and the element's alpha (not in whatever colour the font was left in): onto the element's
// turned quad, or onto its first hotspot when that has four points (turned and placed with the
// element). The references draw the same text onto corners worked out by hand.
TEST_F(SceneTextGolden, QuadTextTakesItsColourAndItsHotspot) {
    buildTrigTables();  // the game window builds them in the program
    TestContent scripts;
    FrameLayout layout(&scripts);
    struct Case {
        const char *name;
        std::vector<ZScenePoint> hotspot;  // points relative to the element, none: no hotspot
        float corners[8];                  // where the text is drawn
    } cases[] = {
        {"the element's quad", {}, {12, 22, 52, 22, 52, 42, 12, 42}},
        // Turned by 90 degrees: a point (px, py) lies at (x + py, y - px).
        {"a hotspot of four points", {{-24, -4}, {24, -4}, {24, 4}, {-24, 4}}, {28, 56, 28, 8, 36, 8, 36, 56}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A scene of its own for each element: a scene's draw remembers the records it drew.
        VyScene scene(scripts, textEngine());
        ZSceneElement sign;
        sign.init(&scene, "sign");
        ZSceneElementText &text = sign.makeTextPart();
        text.fontIndex = 1;
        text.text.setText(ZStringTable::instance().intern("Hi"));
        text.textStyle.quadMode = true;
        text.textStyle.rotateWithElement = true;
        text.textColorR.setNumber(1.0f);
        text.textColorG.setNumber(0.5f);
        text.textColorB.setNumber(0.0f);
        sign.setAlpha(0.75f);
        std::vector<ZScenePoint> points = c.hotspot;
        ZSceneElementHotspot hotspot;
        if (!points.empty()) {
            points.push_back(points.front());
            hotspot.points = points.data();
            hotspot.count = 4;
            sign.hitArea().setHotspots(&hotspot, 1);
            place(sign, 32, 32, 40, 20, 90);
        } else {
            place(sign, 32, 32, 40, 20);
        }
        face->setColor(1.0f, 1.0f, 1.0f, 1.0f);  // what an earlier text left
        clearFrame();
        const std::vector<uint32_t> drawn = drawnAlone(scene, sign);

        clearFrame();
        face->setColor(1.0f, 0.5f, 0.0f, 0.75f);
        textEngine()->drawTextOnQuad(face, "Hi", c.corners, 0.0f, true, false, false);
        const std::vector<uint32_t> expected = frame();
        face->setColor(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_GT(inkOf(expected), 20) << "the reference shows the text";
        EXPECT_TRUE(framesNear(drawn, expected));
        sign.hitArea().setHotspots(nullptr, 0);
    }
}

// A button: the text of an element stands on the element's own picture (and on the pictures drawn
// before it), not under it, although pictures are batched and go to the screen later.
TEST_F(SceneTextGolden, TextStandsOnItsElementsPicture) {
    TestContent scripts;
    FrameLayout layout(&scripts);
    VyScene scene(scripts, textEngine());
    ZSceneElement button;
    onBluePicture(scene, button, "button", "data/button/blue.png");
    button.makeTextPart().text.setText(ZStringTable::instance().intern("Hi"));
    button.makeTextPart().textStyle.centred = true;
    const auto [plane, ink] = drawnPlaneAndInk(scene, button);
    EXPECT_GT(plane, 500) << "the picture is drawn";
    EXPECT_GT(ink, 20) << "the text shows on the picture";
}

// A text element's "vspace" is the font's line spacing while its text is drawn, and the font keeps
// its own spacing for the next text.
TEST_F(SceneTextGolden, LineSpacingOfOneElement) {
    TestContent scripts;
    FrameLayout layout(&scripts);
    VyScene scene(scripts, textEngine());
    ZSceneElement note;
    note.init(&scene, "note");
    note.makeTextPart().fontIndex = 1;
    note.makeTextPart().text.setText(ZStringTable::instance().intern("Hi Hi"));
    note.makeTextPart().vspace.setNumber(4.0f);
    place(note, 32, 32, 24, 40);  // two lines of "Hi"
    const float before = face->getLineSpacing();
    const std::vector<uint32_t> drawn = drawnAlone(scene, note);
    EXPECT_FLOAT_EQ(face->getLineSpacing(), before);

    clearFrame();
    const float outline[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1};
    face->setLineSpacing(4.0f);
    textEngine()->drawTextBlock(face, "Hi Hi", -1, 0, 20.0f, 44.0f, 12.0f, outline, white, 0.0f, 0);
    face->setLineSpacing(before);
    const std::vector<uint32_t> expected = frame();
    const int ink = inkOf(expected);
    EXPECT_GT(ink, 20) << "the reference shows the text";
    EXPECT_TRUE(framesNear(drawn, expected));
}

// A text box of no width (a scale of 0 left in the data) is logged once per element; an element
// with a width, or with no text, is not.
TEST_F(SceneTextGolden, TextBoxWithoutWidthIsLoggedOnce) {
    TestContent scripts;
    FrameLayout layout(&scripts);
    VyScene scene(scripts, textEngine());
    ZSceneElement elements[3];
    const char *names[3] = {"flat_label", "label", "flat_picture"};
    const float widths[3] = {0.0f, 40.0f, 0.0f};
    for (int i = 0; i < 3; i++) {
        elements[i].init(&scene, names[i]);
        elements[i].makeTextPart().fontIndex = 1;
        if (i < 2) elements[i].makeTextPart().text.setText(ZStringTable::instance().intern("Hi"));
        place(elements[i], 32, 32, widths[i], 20);
        scene.elements().append(&elements[i]);
    }
    LogCapture log;
    VySceneDrawState state;
    for (int i = 0; i < 3; i++) scene.draw(1.0f, nullptr, state);
    scene.elements().clear();
    const std::string text = log.text();
    const std::string line = "Scene element: flat_label has a text but no width, WARNING";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "once";
    EXPECT_EQ(text.find(" label has"), std::string::npos);
    EXPECT_EQ(text.find("flat_picture"), std::string::npos);
}

// A text box on its own plate: the typed text stands on the plate, as an element's text does.
TEST_F(SceneTextGolden, TypedTextStandsOnItsBoxsPicture) {
    TestContent scripts;
    FrameLayout layout(&scripts);
    VyScene scene(scripts, textEngine());
    ZSceneElement plate;
    onBluePicture(scene, plate, "KUIEdit_name", "data/plate/blue.png");
    plate.finishLoading();
    ASSERT_NE(plate.textInput(), nullptr);
    plate.textInput()->setText("Hi");
    const auto [plane, ink] = drawnPlaneAndInk(scene, plate);
    EXPECT_GT(plane, 500) << "the picture is drawn";
    EXPECT_GT(ink, 20) << "the typed text shows on the picture";
}

// The tooltip of the thing under the pointer: three plane pieces around the text, below and to
// the right of the pointer, pushed back inside the screen near its right and bottom edges. The
// text is the key itself when it has no localisation; it types out and fades in over the ticks.
TEST_F(SceneTextGolden, TooltipAtTheScreenEdges) {
    FrameLayout layout;
    const uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
    auto content = std::make_unique<RecordingContent>(textEngine(), testScriptRuntime(), "tips", "tips");
    std::vector<std::unique_ptr<ZSceneElement>> elements;  // outlive the scenes
    auto images = std::make_unique<VyScene>(*content, textEngine());
    auto room = std::make_unique<VyScene>(*content, textEngine());
    auto add = [&](VyScene &scene, const char *name, VyRenderable *image) -> ZSceneElement & {
        elements.push_back(std::make_unique<ZSceneElement>());
        ZSceneElement &e = *elements.back();
        e.init(&scene, name);
        e.setRenderable(image);
        scene.elements().append(&e);
        return e;
    };
    add(*images, "tooltip_left", solid("data/tips/left.png", kRed));
    add(*images, "tooltip_back", solid("data/tips/back.png", kGreen));
    add(*images, "tooltip_right", solid("data/tips/right.png", kBlue));
    ZSceneElement &lamp = add(*room, "lamp", nullptr);
    lamp.links().setTooltip(ZStringTable::instance().intern("ab"));
    lamp.getMember(ZId::tooltip_active)->setNumber(1.0f);
    content->stack().setLayer(VyContent::Layer::Images, images.get());
    content->setScenesInPlay(content->activeScene(), room.get());

    const float w = face->getStringWidth("ab"), h = float(face->getHeight());
    ASSERT_LE(w, 24.0f) << "the text fits the frame";
    struct Case {
        const char *name;
        float px, py;
        float x, y;  // where the text goes
    } cases[] = {
        {"below right of the pointer", -22, 2, 18, 22},
        {"held inside the right and bottom edges", 60, 60, 64 - w - 16, 64 - h - 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const float x = c.x, y = c.y;
        content->sceneTick().clearTargets();
        content->sceneTick().markTarget(&VyPointerTargets::look, &lamp, false);
        content->setTickInput(VyInputProducer().takeTickAt(c.px, c.py));
        content->pointer().draw();  // the tooltip appears
        for (int i = 0; i < 50; i++) content->pointer().tick();
        clearFrame();
        content->pointer().draw();
        const std::vector<uint32_t> drawn = frame();
        auto at = [&](float px, float py) { return drawn[size_t(int(py)) * kFrame + size_t(int(px))] | 0xFF000000u; };
        EXPECT_TRUE(rgbNear(at(x - 3, y + 2), kRed, 8)) << "the left piece";
        EXPECT_TRUE(rgbNear(at(x + w / 2, y - 3), kGreen, 8)) << "the middle piece above the text";
        EXPECT_TRUE(rgbNear(at(x + w + 7, y + 2), kBlue, 8)) << "the right piece";
        EXPECT_TRUE(rgbNear(at(x + w + 11, y + 2), 0xFF000000u, 8)) << "nothing right of the plane";
        // The text in the tooltip colour over the middle piece.
        int ink = 0;
        for (int py = int(y); py < int(y + h) && py < kFrame; py++)
            for (int px = int(x); px < int(x + w); px++) {
                const uint32_t p = drawn[size_t(py) * kFrame + size_t(px)];
                if (((p >> 16) & 0xFF) > 100) ink++;  // the green plane has no red
            }
        EXPECT_GT(ink, 15);
        EXPECT_EQ(content->pointer().tooltip().text, "ab");
    }

    // Leaving the target fades the tooltip out with the text it had.
    content->sceneTick().clearTargets();
    content->pointer().draw();
    EXPECT_FALSE(content->pointer().tooltip().showing);
    EXPECT_EQ(content->pointer().tooltip().fadeOutTicks, 25);
    EXPECT_EQ(content->pointer().tooltip().text, "ab");

    content->setScenesInPlay(content->activeScene(), nullptr);
    room.reset();
    images.reset();
    content.reset();
}

}  // namespace
