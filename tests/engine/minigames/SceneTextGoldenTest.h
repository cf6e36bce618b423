#pragma once
// Golden frames of a mini-game scene with texts: the scene's engine is the text engine
// (tests/support/TestFont.h: the test font is font 1), and the frame is read once its texts are
// drawn, at text scale 1.

#include "tests/engine/minigames/SceneGoldenTest.h"
#include "framework/text/KTrueText.h"
#include "tests/support/TestFont.h"

class SceneTextGoldenTest : public SceneGoldenTest {
protected:
    void SetUp() override {
        SceneGoldenTest::SetUp();
        m_savedTextScale = textEngine()->layout().textScale;
        textEngine()->layout().textScale = 1.0f;
        ASSERT_NE(textEngine()->module<VyLocale>()->getFontFace(1), nullptr) << "the test font did not load";
    }
    void TearDown() override {
        textEngine()->layout().textScale = m_savedTextScale;
        SceneGoldenTest::TearDown();
    }

    static VyEngine *textEngine() { return testfont::textEngine(gameFolder()); }
    static KTrueText *face() { return textEngine()->module<VyLocale>()->getFontFace(1); }

    // The frame of the whole scene drawn on black, its texts included.
    std::vector<uint32_t> drawnWithTexts(VyScene &scene) {
        objects_test::clearFrame();
        scene.draw(1.0f, nullptr, m_drawState);
        return frame();
    }
    // What is on the screen, every batched picture and text drawn.
    static std::vector<uint32_t> frame() {
        textEngine()->unbindTexture();
        return readBackBuffer(objects_test::kFrame, objects_test::kFrame);
    }

private:
    float m_savedTextScale = 1.0f;
};
