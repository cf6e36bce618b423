// Golden frames of the strategy guide: a page shows its screenshots in the first slots, the other
// slots stay empty, and the table of contents shows none (drawn by an engine without fonts: the
// texts draw nothing); a page with its texts in the test font.

#include "engine/minigames/guide/VySceneStrategyGuide.h"

#include "tests/engine/minigames/SceneTextGoldenTest.h"
#include "tests/engine/minigames/guide/GuideXml.h"

namespace {

using namespace objects_test;

// The guide scene "guide" of the folder (its guide.scene written), built, started and entered on
// its table of contents; the content keeps it.
VySceneStrategyGuide &openGuide(TestContent &content, VyEngine *engine, const char *folder) {
    auto made = std::make_unique<VySceneStrategyGuide>(content, engine);
    VySceneStrategyGuide &scene = *made;
    ZStringTable &strings = ZStringTable::instance();
    {
        VyScene::Identity named = scene.identity();
        named.folder = strings.intern(folder);
        named.localName = named.fullName = strings.intern("guide");
        scene.setIdentity(named);
    }
    content.scenes.push_back(std::move(made));
    scene.build();
    startSceneScript(scene, "");
    scene.onContentLoaded();
    scene.enter();
    return scene;
}

class GuideGolden : public SceneGoldenTest {
protected:
    VySceneStrategyGuide *scene = nullptr;
};

TEST_F(GuideGolden, APageShowsItsScreenshotsInTheirSlots) {
    const Picture first = blocks(8, 8, 2, 2, {0xFFE02020u, 0xFF20E020u, 0xFF2020E0u, 0xFFE0E020u});
    const Picture second = ramp(16, 8);
    ASSERT_TRUE(writePicture("data/strategy_guide/screens/shot_1_1_1.png", first));
    ASSERT_TRUE(writePicture("data/strategy_guide/screens/shot_1_1_2.png", second));
    // Chapter 1: a page with two screenshots, a page with none.
    writeGameFile(VySceneStrategyGuide::kDocument, guideXml({{{1, 2}, {1, 0}}}, 1));
    std::string sceneFile = guideRecord("sg_title", 32, 6, 60, 8) + guideRecord("sg_text", 20, 40, 30, 30) +
                            guideRecord("sg_toc_title", 32, 6, 60, 8) + guideRecord("sg_toc_text", 20, 20, 30, 8);
    const int slotY[5] = {16, 44, 60, 60, 60};
    for (int k = 0; k < 5; ++k)
        sceneFile += guideRecord("sg_image_0" + std::to_string(k + 1), k < 2 ? 46 : 10 + 12 * (k - 2), slotY[k],
                                 k < 2 ? 24 : 8, k < 2 ? 16 : 4);
    writeGameFile("data/guide_golden/guide.scene", sceneFile);

    scene = &openGuide(content, engine(), "data/guide_golden");
    for (ZSceneElement *element : scene->elements()) element->updateTransform();

    EXPECT_TRUE(framesNear(drawn(*scene), solidFrame(0xFF000000u))) << "the table of contents has no screenshots";

    scene->nextPage();
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], corners[8];
    rectCorners(0, 0, 8, 8, source);
    scene->findElement("sg_image_01")->quad().corners(corners);
    rasterQuad(expected, first, source, corners);
    rectCorners(0, 0, 16, 8, source);
    scene->findElement("sg_image_02")->quad().corners(corners);
    rasterQuad(expected, second, source, corners);
    EXPECT_TRUE(framesNear(drawn(*scene), expected));

    // The next page has none: its slots are empty again.
    scene->nextPage();
    EXPECT_TRUE(framesNear(drawn(*scene), solidFrame(0xFF000000u)));
    scene->leave();
}

// A page with its texts, in the test font: the chapter's title and the page's step, each centred
// in its element, above the page's screenshot. The reference draws the texts straight with the
// font and the screenshot by the reference rasteriser. (After the frames above: these draw
// through the text engine.)
class GuideTextGolden : public SceneTextGoldenTest {};

TEST_F(GuideTextGolden, APageShowsItsTitleStepsAndScreenshot) {
    const Picture shot = blocks(8, 8, 2, 2, {0xFFE02020u, 0xFF20E020u, 0xFF2020E0u, 0xFFE0E020u});
    ASSERT_TRUE(writePicture("data/strategy_guide/screens/shot.png", shot));
    writeGameFile(VySceneStrategyGuide::kDocument, "<xml><guide><chapter><h2>Go</h2><page><ul><li>ab</li></ul>"
                                                   "<img src=\"shot.png\"/></page></chapter></guide>"
                                                   "<toc><h2>Toc</h2><ul><li>x</li></ul></toc></xml>");
    const std::string whiteText = "G 1 1 255 255 255 0 0 0 0 0 0\n";
    std::string sceneFile = guideRecord("sg_title", 32, 8, 60, 16) + whiteText +
                            guideRecord("sg_text", 32, 30, 60, 20) + whiteText +
                            guideRecord("sg_toc_title", 32, 8, 60, 16) + guideRecord("sg_toc_text", 32, 30, 60, 8);
    for (int k = 0; k < 5; ++k) sceneFile += guideRecord("sg_image_0" + std::to_string(k + 1), 32, 52, 24, 16);
    writeGameFile("data/guide_text_golden/guide.scene", sceneFile);

    VySceneStrategyGuide *scene = &openGuide(content, textEngine(), "data/guide_text_golden");
    scene->nextPage();
    for (ZSceneElement *element : scene->elements()) element->updateTransform();
    const std::vector<uint32_t> drawn = drawnWithTexts(*scene);

    clearFrame();
    const float none[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1};
    textEngine()->drawTextBlockCentred(face(), "Go", -1, 2.0f, 62.0f, 8.0f, none, white, 0.0f, 0);
    textEngine()->drawTextBlockCentred(face(), "ab\n", -1, 2.0f, 62.0f, 30.0f, none, white, 0.0f, 0);
    std::vector<uint32_t> expected = frame();
    int lit = 0;
    for (uint32_t p : expected) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 30) << "the reference shows the texts";
    float source[8], corners[8];
    rectCorners(0, 0, 8, 8, source);
    rectCorners(20, 44, 44, 60, corners);
    rasterQuad(expected, shot, source, corners);
    EXPECT_TRUE(framesNear(drawn, expected));
    scene->leave();
}

}  // namespace
