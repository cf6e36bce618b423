// The strategy-guide scene on a scene file made by the test (no engine: no fonts, no pictures):
// the table-of-contents lines, showing a page and the table of contents, turning pages through
// the four script functions, the page variables, the screenshot slots, the limits at content load
// and checked indexes from scripts.

#include "engine/minigames/guide/VySceneStrategyGuide.h"

#include "engine/core/base/ZMath.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/engine/minigames/guide/GuideXml.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::string guideScene(bool withLastSlot = true) {
    std::string scene = guideRecord("sg_title", 100, 40, 400, 30) + guideRecord("sg_text", 100, 200, 400, 300) +
                        guideRecord("sg_toc_title", 100, 40, 400, 30) + guideRecord("sg_toc_text", 100, 100, 400, 20);
    for (int k = 1; k <= (withLastSlot ? 5 : 4); ++k)
        scene += guideRecord("sg_image_0" + std::to_string(k), 600, 100 * k, 80, 60);
    return scene;
}

class GuideScene : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
    }

    // Chapters: {3 pages}, {2 pages, the first with two screenshots}, {1 page}.
    void start(const std::string &script = "", const std::string &sceneFile = guideScene()) {
        writeGameFile(VySceneStrategyGuide::kDocument,
                      guideXml({{{2, 1}, {1, 0}, {3, 0}}, {{2, 2}, {1, 0}}, {{1, 6}}}, 3));
        writeGameFile("data/guide_test/guide.scene", sceneFile);
        scene = &content.addScene<VySceneStrategyGuide>("data/guide_test", "guide");
        scene->build();
        startSceneScript(*scene, script);
        scene->onContentLoaded();
        scene->enter();
    }

    void run(const std::string &text) { runScriptBlock(*scene, text); }

    float number(const char *name) { return scene->variable(name)->numberOr0(); }
    bool shown(const char *name) { return scene->findElement(name)->isVisible(); }
    std::string text(const char *name) {
        const ZValue &value = scene->findElement(name)->textLook().text;
        return value.isText() ? value.text : "(none)";
    }
    std::vector<std::string> shownSlots() {
        std::vector<std::string> slots;
        for (const char *name : {"sg_image_01", "sg_image_02", "sg_image_03", "sg_image_04", "sg_image_05"})
            if (shown(name)) slots.push_back(name);
        return slots;
    }
    // Where the guide is: chapter and page.
    std::pair<int, int> place() const { return {scene->currentChapter, scene->currentPage}; }

    TestContent content;
    VySceneStrategyGuide *scene = nullptr;
};

TEST_F(GuideScene, OpensOnTheTableOfContents) {
    start();
    ASSERT_EQ(scene->tocLines().size(), 3u);
    const ZSceneElement &first = *scene->tocLines()[0];
    EXPECT_STREQ(first.name(), "e_sg_toc_01");
    EXPECT_STREQ(first.textLook().text.text, "Entry 1");
    EXPECT_EQ(first.cells().index().numberOr0(), 1.0f);
    EXPECT_EQ(first.cells().x().numberOr0(), 100.0f);
    // The template's top (100 - 20 x 0.5) plus half a line.
    EXPECT_EQ(first.cells().y().numberOr0(), 100.0f);
    EXPECT_EQ(scene->tocLines()[2]->cells().y().numberOr0(), 140.0f);
    EXPECT_EQ(scene->variable("$e_sg_toc_02")->object, scene->tocLines()[1]);

    EXPECT_TRUE(shown("sg_toc_title"));
    EXPECT_TRUE(shown("sg_toc_text"));
    EXPECT_EQ(text("sg_toc_title"), "Contents");
    EXPECT_FALSE(shown("sg_title"));
    EXPECT_FALSE(shown("sg_text"));
    for (ZSceneElement *line : scene->tocLines()) EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(number("#e_sg_chapter_current_page"), -1.0f);
    EXPECT_TRUE(shownSlots().empty());
}

TEST_F(GuideScene, PagesTurnThroughTheScriptFunctions) {
    start();
    struct Step {
        const char *call;
        std::pair<int, int> place;
        int currentPage;  // "#e_sg_chapter_current_page"
    };
    const Step steps[] = {
        {"call e_sg_next_page", {0, 0}, 1},  // from the table of contents: the first page
        {"call e_sg_next_page", {0, 1}, 2},
        {"call e_sg_next_page", {0, 2}, 3},
        {"call e_sg_next_page", {1, 0}, 1},  // on to the next chapter
        {"call e_sg_prev_page", {0, 2}, 3},  // back to the last page of the one before
        {"call e_sg_goto_page 1 7", {1, 0}, 1},
        {"call e_sg_goto_page 2 0", {2, 0}, 1},
        {"call e_sg_next_page", {2, 0}, 1},  // the last page of all: nothing
        {"call e_sg_goto_page 9 1", {2, 0}, 1},
        {"call e_sg_goto_page -1 0", {2, 0}, 1},
        {"call e_sg_goto_page 1.9 1.9", {1, 1}, 2},
        {"call e_sg_goto_page 99999999999 0", {1, 1}, 2},
        {"call e_sg_goto_page \"a\" 1", {0, 1}, 2},  // not a number: 0
        {"call e_sg_goto_toc", {-1, 1}, -1},
        {"call e_sg_prev_page", {-1, 1}, -1},
        {"call e_sg_goto_page 0 0", {0, 0}, 1},
        {"call e_sg_prev_page", {0, 0}, 1},  // the first page of all: nothing
    };
    for (const Step &step : steps) {
        run(step.call);
        EXPECT_EQ(place(), step.place) << step.call;
        EXPECT_EQ(number("#e_sg_chapter_current_page"), float(step.currentPage)) << step.call;
    }
    run("call e_sg_goto_page 0 2");
    EXPECT_EQ(number("#e_sg_chapter_total_pages"), 3.0f);
    EXPECT_EQ(text("sg_title"), "Chapter 1");
    EXPECT_EQ(text("sg_text"), "1.3.1\n1.3.2\n1.3.3\n");
    EXPECT_TRUE(shown("sg_title"));
    EXPECT_TRUE(shown("sg_text"));
    EXPECT_FALSE(shown("sg_toc_title"));
    for (ZSceneElement *line : scene->tocLines()) EXPECT_FALSE(line->isVisible());
}

TEST_F(GuideScene, ScreenshotSlotsShowThePagesScreenshots) {
    start();
    run("call e_sg_goto_page 1 0");
    EXPECT_EQ(shownSlots(), (std::vector<std::string>{"sg_image_01", "sg_image_02"}));
    run("call e_sg_next_page");
    EXPECT_TRUE(shownSlots().empty());
    run("call e_sg_goto_page 2 0");
    EXPECT_EQ(shownSlots().size(), 5u) << "six screenshots, five slots";
    // The slots' pictures are the scene's while the guide is left.
    scene->leave();
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(scene->findElement(("sg_image_0" + std::to_string(k)).c_str())->renderable(), nullptr);
    scene->enter();
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(scene->findElement(("sg_image_0" + std::to_string(k)).c_str())->renderable(), nullptr);
    EXPECT_EQ(shownSlots().size(), 5u);
}

TEST_F(GuideScene, LimitsCutTheGuideAtContentLoad) {
    start("init {\n set #e_limit_guide_steps 4\n}\n");
    // Chapter 1 holds 2 + 1 + 3 steps: the fourth is the first of its third page.
    ASSERT_EQ(scene->guide().chapters.size(), 1u);
    EXPECT_EQ(scene->guide().chapters[0].pages.size(), 3u);
    EXPECT_EQ(scene->guide().chapters[0].pages[2].lines.size(), 1u);
    EXPECT_EQ(scene->guide().tocCount, 1);
    int visible = 0;
    for (ZSceneElement *line : scene->tocLines()) visible += line->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1) << "the table of contents shows the chapters left";
    run("call e_sg_goto_page 1 0");
    EXPECT_EQ(place(), (std::pair<int, int>{-1, 0})) << "a chapter cut away leads nowhere";
}

TEST_F(GuideScene, LimitsOfAnySizeAreReadAsWholeNumbers) {
    // The guide holds 10 steps and 9 screenshots; a limit past either leaves the guide whole, as
    // does a limit of none (0, negative or not a number).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float steps, images;
        size_t chapters;
    } cases[] = {{4.9f, 0, 1}, {1e10f, 1e10f, 3}, {-1e10f, -1e10f, 3}, {nan, nan, 3}, {0, 2.5f, 3}};
    start();
    for (const auto &c : cases) {
        scene->variable("#e_limit_guide_steps")->setNumber(c.steps);
        scene->variable("#e_limit_guide_imgs")->setNumber(c.images);
        // Opened, the guide is read again under the limits.
        scene->open();
        EXPECT_EQ(scene->guide().chapters.size(), c.chapters) << c.steps;
        size_t screenshots = 0;
        for (const StrategyGuideChapter &chapter : scene->guide().chapters)
            for (const StrategyGuidePage &page : chapter.pages) screenshots += page.screenshots.size();
        EXPECT_EQ(screenshots, c.images == 2.5f ? 2u : c.chapters == 1 ? 1u : 9u) << c.steps;
    }
}

TEST_F(GuideScene, WithoutEveryElementNothingIsBound) {
    start("", guideScene(false));
    EXPECT_EQ(scene->script().function("e_sg_next_page")->nativeHandler, nullptr);
    run("call e_sg_next_page");
    EXPECT_EQ(place(), (std::pair<int, int>{-1, 0}));
}

}  // namespace
