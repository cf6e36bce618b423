// The credits scene on a scene made by the test (no engine, so no fonts: lines keep their
// templates' heights): the lines made from the roll, their places, the roll moving up, the enter
// and leave hooks with the line and its text, the 50 lines used again, the end hook once, pause
// and resume, and entering again.

#include "engine/minigames/credits/ZSceneCredits.h"

#include "engine/core/base/ZMath.h"
#include "engine/script/VyScriptRecords.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/engine/minigames/credits/CreditsSheet.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each test gets a fresh content with one credits scene; the test then calls start() with a roll,
// or drives the scene directly.
class CreditsScene : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        scene = &content.addScene<ZSceneCredits>("", "credits");
        element("e_credits_target", 500, 700, 0, 0, 7);
        element("e_credits_title", 0, 0, 400, 30);
        element("e_credits_text", 0, 0, 300, 20);
    }

    ZSceneElement &element(const char *name, float x, float y, float width, float height, float z = 0) {
        return addTestElement(*scene, name, x, y, width, height, z);
    }

    // The hooks count their calls and keep the last line and text they were given.
    void start(const std::vector<CreditsRow> &rows, const std::string &extra = "") {
        std::string text = extra;
        // The variable names are built from the hook's name, and calls(), lineOf() and textOf()
        // build the same names to read them back.
        for (const char *hook : {"e_on_text_enter", "e_on_text_leave", "e_on_text_set", "e_on_end_credits"})
            text += std::string("fun ") + hook + " %line %text {\n add #calls_" + hook + " 1\n set #line_" + hook +
                    " %line\n set #text_" + hook + " %text\n}\n";
        // The script starts before the sheet is read because readCredits() uses #e_split_num,
        // which an init block in extra may set.
        startSceneScript(*scene, text);
        const std::string xml = creditsSheet(rows);
        // A failed assertion here returns from start() only, not from the calling test, which
        // would go on with a scene that was never entered.
        ASSERT_TRUE(scene->readCredits(xml.data(), xml.size(), "test/credits.xml"));
        scene->onContentLoaded();
        scene->enter();
    }

    float number(const char *name) { return scene->variable(name)->numberOr0(); }
    int calls(const std::string &hook) { return roundToInt(number(("#calls_" + hook).c_str())); }
    // Gives null until the hook has stored an element, so the type check must come before the
    // cast.
    ZSceneElement *lineOf(const std::string &hook) {
        const ZValue *value = scene->variable(("#line_" + hook).c_str());
        return value->type == ZValueType::Element ? static_cast<ZSceneElement *>(value->object) : nullptr;
    }
    // "(none)" tells a hook that stored no text from one that was given an empty cell.
    std::string textOf(const std::string &hook) {
        const ZValue *value = scene->variable(("#text_" + hook).c_str());
        return value->isText() ? value->text : "(none)";
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) scene->update();
    }

    TestContent content;
    ZSceneCredits *scene = nullptr;
};

// Five heading and empty rows come before the names, so roll(12) makes 17 entries and the first
// name is entry 5.
std::vector<CreditsRow> roll(int names) {
    std::vector<CreditsRow> rows = {{"The Game"}, {"Studio"}, {""}, {"Art", "s21"}, {""}};
    appendRows(rows, creditsNames(names));
    return rows;
}

TEST_F(CreditsScene, LinesTakeTheirPlacesBelowTheTarget) {
    start(roll(12), "init {\n set #e_vertical_offset 40\n set #e_horizontal_offset 200\n}\n");
    const auto &lines = scene->lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_STREQ(lines[0]->name(), "e_credits_01");
    EXPECT_STREQ(lines[16]->name(), "e_credits_17");
    EXPECT_EQ(scene->findElement("e_credits_05"), lines[4]);
    // Titles take the title template, names the text template; columns share a row.
    EXPECT_EQ(lines[0]->transform().baseWidth(), 400.0f);
    EXPECT_EQ(lines[3]->transform().baseWidth(), 400.0f) << "a bold heading between empty rows";
    EXPECT_EQ(lines[5]->transform().baseWidth(), 300.0f);
    EXPECT_EQ(lines[0]->cells().z().numberOr0(), 7.0f);
    // Names fill a row in the order middle, left, right: entries 5, 6 and 7 stand at 500, 500 -
    // 200 and 500 + 200, and entry 8 begins the next row. Rows start at 700 + 40 and are 40 apart,
    // so the three names share y 940.
    const float xs[] = {500, 500, 500, 500, 500, 500, 300, 700, 500};
    const float ys[] = {740, 780, 820, 860, 900, 940, 940, 940, 980};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(lines[i]->cells().x().numberOr0(), xs[i]) << i;
        EXPECT_EQ(lines[i]->cells().y().numberOr0(), ys[i]) << i;
    }
    EXPECT_STREQ(lines[5]->textLook().text.text, "Name 1");
    EXPECT_TRUE(lines[2]->textLook().text.isText()) << "an empty cell";
    EXPECT_EQ(calls("e_on_text_set"), 2 * 17) << "made, then placed again by enter";
    EXPECT_EQ(textOf("e_on_text_set"), "Name 12");
    EXPECT_EQ(lineOf("e_on_text_set"), lines[16]);
}

TEST_F(CreditsScene, ASplitNumberOfAnySizeLaysTheRollOut) {
    // The run under the heading is the final one: a split of 12 or more keeps it in one column.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is cut, not rounded: 11.9 counts as 11, which the 12 names exceed, while
    // rounding to 12 would keep one column. The huge values and NaN check numbers that don't fit
    // an int.
    const struct {
        float split;
        bool threeColumns;
    } cases[] = {{12.0f, false}, {11.9f, true}, {1e10f, false}, {-1e10f, true}, {nan, true}};
    const std::string xml = creditsSheet(roll(12));
    for (const auto &c : cases) {
        // The split takes effect while the sheet is read, so it is set before each reading.
        scene->variable("#e_split_num")->setNumber(c.split);
        ASSERT_TRUE(scene->readCredits(xml.data(), xml.size(), "test/credits.xml"));
        bool threeColumns = false;
        for (const CreditsEnty &entry : scene->document().entries) threeColumns |= entry.column == -1;
        EXPECT_EQ(threeColumns, c.threeColumns) << c.split;
    }
}

TEST_F(CreditsScene, DefaultRowDistanceFollowsTheLineBefore) {
    start({{"The Game"}, {"Studio"}, {"Name"}}, "init {\n set #e_split_num 1\n}\n");
    const auto &lines = scene->lines();
    ASSERT_EQ(lines.size(), 3u);
    // 2 x the height of the line before + 10.
    EXPECT_EQ(lines[1]->cells().y().numberOr0() - lines[0]->cells().y().numberOr0(), 2 * 30.0f + 10.0f);
    EXPECT_EQ(lines[2]->cells().y().numberOr0() - lines[1]->cells().y().numberOr0(), 2 * 30.0f + 10.0f);
}

TEST_F(CreditsScene, TheRollEntersLeavesAndEnds) {
    start(roll(3), "init {\n set #e_vertical_offset 100\n set #e_bottom_limit 800\n set #e_speed 5\n}\n");
    // Lines at 800, 900, ... 1500: the first enters the band once its top passes 800.
    EXPECT_EQ(calls("e_on_text_enter"), 0);
    ticks(1);
    EXPECT_EQ(calls("e_on_text_enter"), 1);
    EXPECT_EQ(textOf("e_on_text_enter"), "The Game");
    EXPECT_EQ(lineOf("e_on_text_enter"), scene->lines()[0]);
    // After 41 ticks at speed 5 the roll has moved 205: the third line is at 1000 - 205 = 795,
    // inside the limit of 800, and the fourth is still at 895.
    ticks(40);
    EXPECT_EQ(calls("e_on_text_enter"), 3);
    EXPECT_EQ(calls("e_on_text_leave"), 0);
    // The first line leaves once its lower edge is above the top (0).
    while (calls("e_on_text_leave") == 0) ticks(1);
    EXPECT_LE(scene->lines()[0]->cells().y().numberOr0() + 15.0f, 0.0f);
    EXPECT_EQ(lineOf("e_on_text_leave"), scene->lines()[0]);
    EXPECT_EQ(textOf("e_on_text_leave"), "The Game");

    // Bounds the loops, so a roll that never ends fails the checks instead of hanging. The count
    // carries over into the second loop, hence its higher bound.
    int safety = 0;
    while (calls("e_on_end_credits") == 0 && safety++ < 1000) ticks(1);
    const ZSceneElement &last = *scene->lines().back();
    EXPECT_LT(last.cells().y().numberOr0() + 10.0f, ZSceneCredits::kRecycleLimit);
    // The last line moves 5 a tick, so on the first tick past the limit its lower edge can be at
    // most 5 beyond it.
    EXPECT_GE(last.cells().y().numberOr0() + 10.0f, ZSceneCredits::kRecycleLimit - 5.0f)
        << "the first tick it is above";
    EXPECT_EQ(calls("e_on_text_leave"), 8);
    ticks(50);
    EXPECT_EQ(calls("e_on_end_credits"), 1) << "once per entering";

    // Entering again puts the roll back at 700 + 100 and lets the end hook run once more.
    scene->enter();
    EXPECT_EQ(scene->lines()[0]->cells().y().numberOr0(), 800.0f);
    while (calls("e_on_end_credits") == 1 && safety++ < 2000) ticks(1);
    EXPECT_EQ(calls("e_on_end_credits"), 2);
}

TEST_F(CreditsScene, FiftyLinesAreUsedAgain) {
    start(roll(115), "init {\n set #e_vertical_offset 50\n set #e_bottom_limit 768\n set #e_speed 25\n}\n");
    ASSERT_EQ(scene->document().entries.size(), 120u);
    ASSERT_EQ(scene->lines().size(), size_t(ZSceneCredits::kMaxLines));
    // The first 50 entries have lines, so index 50 is the next one to be given a recycled line.
    EXPECT_EQ(scene->nextEntry(), 50u);
    std::vector<std::string> shown;
    int safety = 0;
    while (calls("e_on_end_credits") == 0 && safety++ < 1000) ticks(1);
    EXPECT_EQ(scene->nextEntry(), 120u);
    // Making the lines sets 50 texts, enter() sets those 50 again, and the other 70 entries are
    // set as lines are recycled.
    EXPECT_EQ(calls("e_on_text_set"), 50 + 120) << "every entry was given a line";
    EXPECT_EQ(textOf("e_on_text_set"), "Name 115");
    // The last entry went on the line after the 19 recycled twice over: line 20.
    EXPECT_EQ(lineOf("e_on_text_set"), scene->lines()[(120 - 1) % 50]);
    ticks(100);
    EXPECT_EQ(calls("e_on_end_credits"), 1);
}

TEST_F(CreditsScene, PauseFreezesTheRoll) {
    start(roll(3), "init {\n set #e_vertical_offset 100\n}\n");
    ticks(3);
    const float y = scene->lines()[0]->cells().y().numberOr0();
    scene->variable("#e_paused")->setNumber(1.0f);
    ticks(10);
    EXPECT_EQ(scene->lines()[0]->cells().y().numberOr0(), y);
    // A fraction below one half counts as not paused, so a test for any nonzero value would
    // wrongly keep the roll still.
    scene->variable("#e_paused")->setNumber(0.4f);
    ticks(2);
    // This script sets no #e_speed, so the two ticks show the default of 1 a tick.
    EXPECT_EQ(scene->lines()[0]->cells().y().numberOr0(), y - 2.0f);
}

TEST_F(CreditsScene, NoRollWithoutTheElementsOrTheFile) {
    TestContent other;
    // Declared after the content it is built on, so it is destroyed first.
    ZSceneCredits bare(other);
    {
        VyScene::Identity named = bare.identity();
        named.localName = named.fullName = ZStringTable::instance().intern("credits_bare");
        named.folder = ZStringTable::instance().intern("data/no_such_folder");
        bare.setIdentity(named);
    }
    // With no elements and a folder that doesn't exist, each step must still run without a roll,
    // including an update before entering.
    bare.init();
    bare.onContentLoaded();
    bare.update();
    bare.enter();
    EXPECT_TRUE(bare.lines().empty());

    // Cutting the sheet at 200 characters leaves its XML unfinished. This scene does have its
    // elements, so the empty roll comes from the failed reading alone.
    const std::string damaged = creditsSheet(roll(5)).substr(0, 200);
    scene->init();
    EXPECT_FALSE(scene->readCredits(damaged.data(), damaged.size(), "damaged"));
    scene->onContentLoaded();
    scene->enter();
    ticks(3);
    EXPECT_TRUE(scene->lines().empty()) << "a damaged file is an empty roll";
}

}  // namespace
