#pragma once
// Golden frames of a mini-game's scene: the 64 x 64 frame is the layout's whole screen (figures
// cull against it), and a draw of the scene is read back from it. The content, and so its layout,
// is the test's.

#include "engine/content/draw/VySceneDrawState.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

class SceneGoldenTest : public objects_test::GoldenTest {
protected:
    // The game folder comes first: the framework fixes its data path when the window is made.
    void SetUp() override {
        gameFolder();
        GoldenTest::SetUp();
        ZStringTable::instance().registerPredefinedIdentifiers();
        changeLayout(content, [](VyScreenLayout &layout) {
            layout.wideScreenWidth = layout.visibleWidth = layout.visibleHeight = objects_test::kFrame;
            layout.centreX = layout.centreY = objects_test::kFrame / 2.0f;
        });
    }

    // The frame of the whole scene drawn on black.
    std::vector<uint32_t> drawn(VyScene &scene) {
        objects_test::clearFrame();
        scene.draw(1.0f, nullptr, m_drawState);
        return objects_test::readFrame();
    }

    TestContent content;
    VySceneDrawState m_drawState;
};
