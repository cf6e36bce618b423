// A golden frame of the credits: the roll drawn in its templates' font and colours where it has
// risen to, against the same texts drawn straight with the font at the places worked out by hand.

#include "engine/minigames/credits/ZSceneCredits.h"

#include "tests/engine/minigames/SceneTextGoldenTest.h"
#include "tests/engine/minigames/credits/CreditsSheet.h"

namespace {

using namespace objects_test;

class CreditsGolden : public SceneTextGoldenTest {
protected:
    // A template of the look of titles or names: the test font, centred, in a colour.
    void look(const char *name, float red, float green, float blue) {
        ZSceneElement &element = addTestElement(*scene, name, -100, -100, 60, 16);
        element.makeTextPart().fontIndex = 1;
        element.makeTextPart().textStyle.centred = true;
        element.makeTextPart().textColorR.setNumber(red);
        element.makeTextPart().textColorG.setNumber(green);
        element.makeTextPart().textColorB.setNumber(blue);
    }

    ZSceneCredits *scene = nullptr;
};

TEST_F(CreditsGolden, TheRollInItsTemplatesLook) {
    scene = &content.addScene<ZSceneCredits>("", "credits", textEngine());
    addTestElement(*scene, "e_credits_target", 32, 40, 0, 0);
    look("e_credits_title", 1.0f, 0.8f, 0.2f);
    look("e_credits_text", 1.0f, 1.0f, 1.0f);
    // The first two rows are titles, the third a name; the rows start 18 below the target, 18
    // apart, and rise one unit a tick.
    startSceneScript(*scene, "init {\n set #e_vertical_offset 18\n set #e_speed 1\n}\n");
    const std::string xml = creditsSheet({{"Hi"}, {"Yo"}, {"ab"}});
    ASSERT_TRUE(scene->readCredits(xml.data(), xml.size(), "test/credits.xml"));
    scene->onContentLoaded();
    scene->enter();
    for (int i = 0; i < 40; ++i) scene->update();
    for (ZSceneElement *element : scene->elements()) element->updateTransform();
    const std::vector<uint32_t> drawn = drawnWithTexts(*scene);

    // Lines at 58, 76 and 94 when the roll starts: 40 ticks later at 18, 36 and 54.
    objects_test::clearFrame();
    const float none[4] = {0, 0, 0, 0}, title[4] = {1.0f, 0.8f, 0.2f, 1.0f}, name[4] = {1, 1, 1, 1};
    textEngine()->drawTextBlockCentred(face(), "Hi", -1, 2.0f, 62.0f, 18.0f, none, title, 0.0f, 0);
    textEngine()->drawTextBlockCentred(face(), "Yo", -1, 2.0f, 62.0f, 36.0f, none, title, 0.0f, 0);
    textEngine()->drawTextBlockCentred(face(), "ab", -1, 2.0f, 62.0f, 54.0f, none, name, 0.0f, 0);
    const std::vector<uint32_t> expected = frame();

    int lit = 0;
    for (uint32_t p : expected) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 60) << "the reference shows the texts";
    EXPECT_TRUE(framesNear(drawn, expected));
    scene->leave();
}

}  // namespace
