/*
 * Checks how the engine turns one request for text into draw calls on a face. The face is a
 * recorder that draws nothing and logs each call as a short string, so a test can compare order,
 * positions and colours exactly. The view and the text scale are set before drawing, since they
 * decide whether the engine changes the view around the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "framework/text/KTrueText.h"

namespace {

// A face that records where it is asked to draw.
class RecordingFace : public KTrueText {
public:
    // Only alpha is logged, in truncated hundredths: 0.5 becomes "colour 50". That is enough to
    // tell the outline pass (100) from the text pass (50).
    void setBlitColor(float r, float g, float b, float a) override {
        calls.push_back("colour " + std::to_string(int(a * 100)));
    }
    void drawString(const void *, int x, int y, float, int) override {
        calls.push_back("line " + std::to_string(x) + "," + std::to_string(y));
    }
    void drawStringCentered(const void *, int x1, int x2, int y, float) override {
        calls.push_back("centred " + std::to_string(x1) + "-" + std::to_string(x2) + "," + std::to_string(y));
    }
    void drawMultiline(const void *, int, int left, int right, int top, int style, float, float) override {
        calls.push_back("block " + std::to_string(left) + "-" + std::to_string(right) + "," + std::to_string(top) +
                        " style " + std::to_string(style));
    }
    // A fixed height makes the vertical centring predictable: a block centred on 200 must start at
    // 200 - 40 / 2 = 180.
    int getMultilineHeight(const void *, int, int, int, int, int, float, float) override { return 40; }
    void drawMultilineF(const void *, int, float left, float, float top, int style, float, float) override {
        calls.push_back("blockF " + std::to_string(int(left)) + "," + std::to_string(int(top)) + " style " +
                        std::to_string(style));
    }

    std::vector<std::string> calls;
};

const float kOutline[4] = {0, 0, 0, 1};
const float kHiddenOutline[4] = {0, 0, 0, 0};
const float kText[4] = {1, 1, 1, 0.5f};

}  // namespace

TEST_F(EngineTest, TextDrawsOutlinesFirstAndOnlyWhenVisible) {
    startEngine("", "main=m\n");
    engine->layout().textScale = 1.0f;
    game->setWorldView(3, 4, 0, 1);
    RecordingFace face;

    // The position is rounded to 11,20 and the outline goes to the four diagonal neighbours, 11±1
    // and 20±1. The text comes last so that it covers the outline.
    engine->drawTextOutlined(&face, "hi", 0, 10.5f, 20.4f, kOutline, kText);
    EXPECT_EQ(face.calls, (std::vector<std::string>{"colour 100", "line 10,19", "line 12,19", "line 10,21",
                                                    "line 12,21", "colour 50", "line 11,20"}));
    face.calls.clear();
    // An outline with alpha 0 is skipped entirely, its colour call included.
    engine->drawTextOutlined(&face, "hi", 2, 50, 60, kHiddenOutline, kText);
    EXPECT_EQ(face.calls, (std::vector<std::string>{"colour 50", "centred 50-50,60"}));
    EXPECT_FLOAT_EQ(game->currentView.x, 3) << "with text scale 1 the view is left alone";

    face.calls.clear();
    engine->drawTextBlock(&face, "hi", -1, 3, 100, 300, 50, kOutline, kHiddenOutline, 0.0f, 0);
    // One colour call plus nine offsets from -1,-1 to +1,+1 makes ten; the hidden text adds none.
    ASSERT_EQ(face.calls.size(), 10u) << "a radius below 1 still outlines a 3 x 3 square";
    EXPECT_EQ(face.calls[1], "block 99-299,49 style 3");
    EXPECT_EQ(face.calls[9], "block 101-301,51 style 3");

    face.calls.clear();
    engine->drawTextBlockCentred(&face, "hi", -1, 100, 300, 200, kHiddenOutline, kText);
    EXPECT_EQ(face.calls, (std::vector<std::string>{"colour 50", "blockF 100,180 style 2"}));
}

TEST_F(EngineTest, TextUnderAHalfScaleIsDrawnInsideTheBracket) {
    startEngine("", "main=m\n");
    engine->layout().wideScreenWidth = 1024;
    game->gameInfo.screenHeight = 768;
    engine->layout().textScale = 0.5f;
    game->setWorldView(0, 0, 0, 1);
    RecordingFace face;
    engine->drawTextLine(&face, "hi", 112, 0, kText);
    // The point moves halfway towards the middle of the 1024 x 768 screen: 512 + (112 - 512) * 0.5
    // = 312 and 384 + (0 - 384) * 0.5 = 192.
    EXPECT_EQ(face.calls.back(), "line 312,192");
    EXPECT_FLOAT_EQ(game->currentView.zoom, 1) << "the view is restored afterwards";
    engine->layout().textScale = 1.0f;
}
