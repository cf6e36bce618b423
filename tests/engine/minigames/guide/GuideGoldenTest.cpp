// Golden frames of the strategy guide: a page shows its screenshots in the first slots, the other
// slots stay empty, and the table of contents shows none. (The engine of these frames has no
// fonts: the texts draw nothing.)

#include "engine/minigames/guide/VySceneStrategyGuide.h"

#include "tests/engine/minigames/SceneGoldenTest.h"
#include "tests/engine/minigames/guide/GuideXml.h"

namespace {

using namespace objects_test;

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

    auto made = std::make_unique<VySceneStrategyGuide>(content, engine());
    scene = made.get();
    ZStringTable &strings = ZStringTable::instance();
    scene->folder = strings.intern("data/guide_golden");
    scene->localName = scene->fullName = strings.intern("guide");
    content.scenes.push_back(std::move(made));
    scene->build();
    startSceneScript(*scene, "");
    scene->onContentLoaded();
    scene->enter();
    for (ZSceneElement *element : scene->elements()) element->updateTransform();

    EXPECT_TRUE(framesNear(drawn(*scene), solidFrame(0xFF000000u))) << "the table of contents has no screenshots";

    scene->nextPage();
    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float source[8], corners[8];
    rectCorners(0, 0, 8, 8, source);
    scene->findElement("sg_image_01")->quad.corners(corners);
    rasterQuad(expected, first, source, corners);
    rectCorners(0, 0, 16, 8, source);
    scene->findElement("sg_image_02")->quad.corners(corners);
    rasterQuad(expected, second, source, corners);
    EXPECT_TRUE(framesNear(drawn(*scene), expected));

    // The next page has none: its slots are empty again.
    scene->nextPage();
    EXPECT_TRUE(framesNear(drawn(*scene), solidFrame(0xFF000000u)));
    scene->leave();
}

}  // namespace
