// The bubble shooter on a small field made by the test: the hexagonal grid and its neighbours,
// preset layouts, random rows under a seeded generator, the gun's weights, aiming, the shot
// bouncing off the walls and the ceiling into the nearest free cell, bursting and dropping,
// bombs, god and nodrop bubbles, new rows, minimum rows and the game-over clearing.

#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"

#include "engine/content/scene/VySceneTickState.h"
#include "tests/engine/minigames/ShooterTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(BubbleGrid, RowsAlternateAndTheLastCellOfAShiftedRowIsOutside) {
    VyBubbleGrid grid;
    ASSERT_TRUE(grid.build(20, 20, 400, 400, 40));
    EXPECT_EQ(grid.columns, 10);
    EXPECT_NEAR(grid.rowHeight, std::sqrt(40.0f * 40.0f - 20.0f * 20.0f), 1e-3f);
    EXPECT_EQ(grid.rows, static_cast<int>(400 / grid.rowHeight));
    EXPECT_FLOAT_EQ(grid.at(0, 0)->x, 40);  // 20 right of the left edge
    EXPECT_FLOAT_EQ(grid.at(1, 0)->x, 60);  // 40 right of it
    EXPECT_FLOAT_EQ(grid.at(0, 0)->y, 40);
    EXPECT_FALSE(grid.at(0, 9)->outside);
    EXPECT_TRUE(grid.at(1, 9)->outside);
    // The outside cell's centre is the table's right edge: a bubble there would hang half off it.
    EXPECT_FLOAT_EQ(grid.at(1, 9)->x, grid.right);
    EXPECT_EQ(grid.at(grid.rows, 0), nullptr);
    EXPECT_EQ(grid.at(0, -1), nullptr);
    // A bubble too small, or a field too small for one, gives no grid.
    EXPECT_FALSE(grid.build(0, 0, 400, 400, 0));
    EXPECT_FALSE(grid.build(0, 0, 30, 400, 40));
    EXPECT_TRUE(grid.cells().empty());
    // A field of more bubbles a side than any table holds is damaged data: no grid either.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float side : {1e9f, inf, nan, float(VyBubbleGrid::kMaxSide + 1)}) {
        EXPECT_FALSE(grid.build(0, 0, side, 400, 1)) << side;
        EXPECT_FALSE(grid.build(0, 0, 400, side, 1)) << side;
    }
    EXPECT_TRUE(grid.cells().empty());
}

TEST(BubbleGrid, NeighboursFollowTheRowsAndTheParity) {
    VyBubbleGrid grid;
    ASSERT_TRUE(grid.build(0, 0, 200, 200, 40));
    struct Case {
        bool parity;
        int row, column;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        // Parity set: even rows lean left of the rows above and below, odd rows right.
        {true, 2, 2, {{2, 1}, {2, 3}, {1, 2}, {3, 2}, {1, 1}, {3, 1}}},
        {true, 1, 2, {{1, 1}, {1, 3}, {0, 2}, {2, 2}, {0, 3}, {2, 3}}},
        // Parity clear: the other way round.
        {false, 2, 2, {{2, 1}, {2, 3}, {1, 2}, {3, 2}, {1, 3}, {3, 3}}},
        {false, 1, 2, {{1, 1}, {1, 3}, {0, 2}, {2, 2}, {0, 1}, {2, 1}}},
        // Off the grid is skipped.
        {true, 0, 0, {{0, 1}, {1, 0}}},
    };
    for (const Case &c : cases) {
        grid.parity = c.parity;
        std::array<VyBubbleCell *, 6> around{};
        const int count = grid.neighbours(*grid.at(c.row, c.column), around);
        std::vector<std::pair<int, int>> found;
        for (int i = 0; i < count; i++)
            found.emplace_back(around[static_cast<size_t>(i)]->row, around[static_cast<size_t>(i)]->column);
        EXPECT_EQ(found, c.expected) << c.row << "," << c.column << " parity " << c.parity;
    }
}

TEST(BubbleGrid, PushedRowComesFromTheBottomAndEverythingMovesDown) {
    VyBubbleGrid grid;
    ASSERT_TRUE(grid.build(0, 0, 120, 120, 40));
    const int rows = grid.rows;
    VyBubbleCell *bottom = grid.at(rows - 1, 0);
    VyBubbleCell *top = grid.at(0, 0);
    const float topY = top->y;
    const std::vector<VyBubbleCell *> row = grid.pushRow();
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], bottom);
    EXPECT_EQ(grid.at(0, 0), bottom);
    EXPECT_EQ(grid.at(1, 0), top);
    EXPECT_FLOAT_EQ(top->y, topY + grid.rowHeight);
    EXPECT_FLOAT_EQ(bottom->y, topY);
    // With the parity set the new row is shifted: its last cell is outside; the parity flips.
    EXPECT_FLOAT_EQ(bottom->x, 40);
    EXPECT_TRUE(row[2]->outside);
    EXPECT_FALSE(grid.parity);
    const std::vector<VyBubbleCell *> next = grid.pushRow();
    EXPECT_FLOAT_EQ(next[0]->x, 20);
    EXPECT_FALSE(next[2]->outside);
    EXPECT_TRUE(grid.parity);
}

TEST(BubbleLayouts, CommentLinesGiveLayoutsAndDamageIsSkipped) {
    LogCapture log;
    VyBubbleLayouts layouts;
    layouts.parse("init {\n}\n;###2|4|6|0|5|1|\n;###0|8|30|3|29|1|4|29|2|\n;###100|2|2|\n;###7|2|2|5|0|1|1|1|3|\n"
                  ";###8|2|\n;###9|99999|99999|\n;###3|2|2|1|1|",
                  "test.script");
    const VyBubbleLayout *two = layouts.find(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->columns, 4);
    EXPECT_EQ(two->rows, 6);
    EXPECT_EQ(two->entry(0, 5), 1);
    EXPECT_EQ(two->entry(1, 5), -1);
    EXPECT_EQ(two->minRow, 5);
    EXPECT_EQ(two->maxRow, 5);
    const VyBubbleLayout *zero = layouts.find(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->entry(3, 29), 1);
    EXPECT_EQ(zero->entry(4, 29), 2);
    // Index 100, an entry outside its layout, a line cut short, a huge size: skipped or cut.
    EXPECT_EQ(layouts.find(100), nullptr);
    EXPECT_EQ(layouts.find(-1), nullptr);
    ASSERT_NE(layouts.find(7), nullptr);
    EXPECT_EQ(layouts.find(7)->entry(1, 1), 3);
    EXPECT_EQ(layouts.find(8), nullptr);
    EXPECT_EQ(layouts.find(9), nullptr);
    ASSERT_NE(layouts.find(3), nullptr);
    EXPECT_EQ(layouts.find(3)->entry(1, 1), -1);
    EXPECT_NE(log.text().find("Bubble shooter: test.script: layout 100 of 2 x 2 skipped, WARNING"), std::string::npos);
}

TEST(BubbleLayouts, AnEntryWithABadNumberIsSkippedAndTheRestOfItsLineKept) {
    const struct {
        const char *line;
        std::vector<std::vector<int>> kept;  // column, row, value
        const char *logged;
    } cases[] = {
        {";###0|4|4|0|0|1|1|x|2|2|2|3|\n", {{0, 0, 1}, {2, 2, 3}}, "layout 0: an entry that is not three numbers"},
        {";###0|4|4|0|0|1|1|1|9999999999|2|2|3|\n", {{0, 0, 1}, {2, 2, 3}}, "an entry that is not three numbers"},
        {";###0|4|4|0|0|1||1|1|2|2|3|\n", {{0, 0, 1}, {2, 2, 3}}, "an entry that is not three numbers"},
        {";###0|4|4|0|0|1|3|3|\n", {{0, 0, 1}}, "layout 0: the last entry is cut short"},
        {";###0|4|4|0|0|1|0|0|2|\n", {{0, 0, 2}}, nullptr},  // a later entry of a place replaces it
    };
    for (const auto &c : cases) {
        LogCapture log;
        VyBubbleLayouts layouts;
        layouts.parse(c.line, "test.script");
        const VyBubbleLayout *layout = layouts.find(0);
        ASSERT_NE(layout, nullptr) << c.line;
        int set = 0;
        for (int row = 0; row < 4; row++)
            for (int column = 0; column < 4; column++) set += layout->entry(column, row) >= 0 ? 1 : 0;
        EXPECT_EQ(set, int(c.kept.size())) << c.line;
        for (const std::vector<int> &entry : c.kept) EXPECT_EQ(layout->entry(entry[0], entry[1]), entry[2]) << c.line;
        const std::string text = log.text();
        if (c.logged) EXPECT_NE(text.find(c.logged), std::string::npos) << c.line << text;
        else EXPECT_EQ(text.find("Bubble shooter"), std::string::npos) << c.line << text;
    }
}

class BubbleShooter : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        buildTrigTables();
        KRandom::seed(5);
        content.root = &content.addScene("data", "game");
        auto made = std::make_unique<VySceneBubbleShooter>(content);
        scene = made.get();
        {
            VyScene::Identity named = scene->identity();
            named.localName = named.fullName = ZStringTable::instance().intern("bubbleshooter");
            named.folder = ZStringTable::instance().intern(folderOf().c_str());
            scene->setIdentity(named);
        }
        content.scenes.push_back(std::move(made));
    }

    std::string folderOf() const {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("data/scenes/bubble_") + info->name();
    }

    // A table 400 x 600 with its top left corner at (20, 20), four bubble kinds 40 wide, the gun
    // inside it at (220, 560). The field starts empty (an empty preset) unless layout says
    // otherwise.
    void build(const std::string &script = "", const std::string &layoutLines = ";###1|10|30|\n",
               float combination = 1) {
        writeGameFile(folderOf() + "/bubbleshooter.script", layoutLines);
        ZSceneElement &table = addElement(*scene, "table", 220, 320, 400, 600);
        scene->variable("#_table")->setObject(&table, ZValueType::Element);
        for (int i = 0; i < 4; i++) {
            const std::string name = "bubble_0" + std::to_string(i);
            kinds.push_back(&addElement(*scene, name.c_str(), -100, -100, 40, 40, "bubble.png"));
        }
        setElementArray(*scene, "$bubble", {kinds[0], kinds[1], kinds[2], kinds[3]});
        addElement(*scene, "gun", 220, 560, 40, 40, "gun.png");
        addElement(*scene, "place_00", 220, 560, 40, 40, "bubble.png");
        addElement(*scene, "place_01", 280, 580, 40, 40, "bubble.png");
        addElement(*scene, "render", 400, 300, 800, 600, "render.png");
        compileScript(*scene,
                      recordingEvents({"onGunFired", "onBulletHit", "onBulletWallHit", "onBubbleDrop", "onBubbleDroped",
                                       "onDestroyed", "onNewRow", "onStartReset", "onReset", "onGunAddFigure"}) +
                          script);
        scene->variable("#_combination")->setNumber(combination);
        scene->reset();
        ticks(3);
        ASSERT_TRUE(scene->ready);
    }

    void flag(int kind, const char *property, float value) {
        kinds[static_cast<size_t>(kind)]
            ->findCustomProperty(ZStringTable::instance().intern(property), true)
            ->value.setNumber(value);
    }

    VyBubble &put(int row, int column, int kind) { return scene->putBubble(*scene->grid.at(row, column), kind); }
    VyBubble *at(int row, int column) { return scene->grid.at(row, column)->bubble; }

    void ticks(int n) {
        for (int i = 0; i < n; i++) scene->update();
    }

    // Fires the loaded bubble of a kind at a point (one tick of its flight).
    void fireAt(int kind, float x, float y) {
        scene->currentIndex = kind;
        placePointer(content, x, y);
        content.sceneTick().click();
        scene->update();
        content.sceneTick().useClick();
        ASSERT_NE(scene->bullet, nullptr);
    }

    // The same, flying until the shot is resolved.
    void shoot(int kind, float x, float y) {
        fireAt(kind, x, y);
        for (int i = 0; i < 100 && scene->bullet; i++) scene->update();
        ASSERT_EQ(scene->bullet, nullptr);
    }

    // Ticks until every bursting bubble has shrunk away and the gun may fire again.
    void settle() {
        for (int i = 0; i < 300 && (scene->busy > 0 || scene->cooldown > 0); i++) scene->update();
    }

    int calls(const char *event) { return callsOf(*scene, event); }

    ShooterContent content;
    VySceneBubbleShooter *scene = nullptr;
    std::vector<ZSceneElement *> kinds;
};

TEST_F(BubbleShooter, SetUpBuildsTheGridTheGunAndTheLoseLine) {
    build();
    EXPECT_EQ(scene->grid.columns, 10);
    EXPECT_FLOAT_EQ(scene->grid.left, 20);
    EXPECT_FLOAT_EQ(scene->collisionDistance, 30);
    EXPECT_TRUE(scene->field.empty());
    // The gun below the field: no cell is beyond the lose line.
    EXPECT_EQ(scene->loseIndex, static_cast<int>(scene->grid.cells().size()));
    EXPECT_EQ(scene->findElement("place_00")->links().imageSource(), kinds[static_cast<size_t>(scene->currentIndex)]);
    EXPECT_EQ(scene->findElement("place_01")->links().imageSource(), kinds[static_cast<size_t>(scene->nextIndex)]);
}

TEST_F(BubbleShooter, SettingsOfAnySizeKeepThePlayGoing) {
    build();
    // A shot faster than the field is wide lands, or leaves, on the tick after it is fired.
    scene->variable("#_bullet_speed")->setNumber(1e30f);
    placePointer(content, 220, 100);
    content.sceneTick().click();
    scene->update();
    content.sceneTick().useClick();
    ticks(2);
    EXPECT_EQ(scene->bullet, nullptr);
    // Every whole-number setting of any size, or not a number, through a reset and some shots.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char *setting : {"#_new_bubbles_after", "#e_start_with_random_rows", "#e_special_chance",
                                "#e_special_row", "#e_special", "#_combination", "#_minimum_rows", "#_bullet_speed"}) {
        for (const float value : {1e30f, -1e30f, nan, 1e-30f}) {
            scene->variable(setting)->setNumber(value);
            scene->requestReset();
            ticks(3);
            ASSERT_TRUE(scene->ready) << setting << " " << value;
            for (int shot = 0; shot < 3; shot++) {
                placePointer(content, 150.0f + 60.0f * float(shot), 100);
                content.sceneTick().click();
                scene->update();
                content.sceneTick().useClick();
                ticks(40);
            }
        }
        scene->variable(setting)->setNumber(1);
    }
}

TEST_F(BubbleShooter, WaitsWithoutItsPiecesAndWarnsOfBubblesWithoutSize) {
    LogCapture log;
    ZSceneElement &table = addElement(*scene, "table", 220, 220, 400, 400);
    scene->variable("#_table")->setObject(&table, ZValueType::Element);
    addElement(*scene, "gun", 220, 560, 40, 40, "gun.png");
    addElement(*scene, "place_00", 220, 560, 40, 40, "bubble.png");
    addElement(*scene, "place_01", 280, 580, 40, 40, "bubble.png");
    addElement(*scene, "render", 400, 300, 800, 600, "render.png");
    ticks(4);
    EXPECT_FALSE(scene->ready);
    // A template without a picture size: no grid, one log line, still waiting.
    ZSceneElement &flat = addElement(*scene, "bubble_00", 0, 0, 0, 0);
    setElementArray(*scene, "$bubble", {&flat});
    ticks(4);
    EXPECT_FALSE(scene->ready);
    const std::string text = log.text();
    const size_t first = text.find("Bubble shooter: no field of bubbles");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("Bubble shooter: no field of bubbles", first + 1), std::string::npos);
}

TEST_F(BubbleShooter, RandomRowsUnderASeedKeepFlaggedKindsOut) {
    writeGameFile(folderOf() + "/bubbleshooter.script", "");
    build("", "", 100);  // an index of 100 or more means random rows
    flag(1, "bomb", 1);
    flag(2, "gunshot_disable", 1);
    scene->clean();
    scene->reset();
    KRandom::seed(5);
    ticks(3);
    ASSERT_TRUE(scene->ready);
    // Three full rows, no bomb kind: at the start the outside cell of the shifted row gets its bubble.
    int count = 0;
    for (const auto &cell : scene->grid.cells()) {
        if (!cell->bubble) continue;
        count++;
        EXPECT_LT(cell->row, 3);
        EXPECT_NE(cell->bubble->kind, 1);
    }
    EXPECT_EQ(count, 10 + 10 + 10);
    EXPECT_NE(at(1, 9), nullptr);
    // The same seed gives the same field.
    std::vector<int> first;
    for (const auto &bubble : scene->field) first.push_back(bubble->kind);
    scene->clean();
    scene->reset();
    KRandom::seed(5);
    ticks(3);
    std::vector<int> second;
    for (const auto &bubble : scene->field) second.push_back(bubble->kind);
    EXPECT_EQ(first, second);
    // The gun never loads a kind marked "gunshot_disable".
    for (int i = 0; i < 50; i++) {
        scene->findElement("place_00")->setVisible(false);
        scene->loadGun();
        EXPECT_NE(scene->currentIndex, 2);
    }
}

// The gun's first two bubbles: a kind is drawn as the generator's number modulo the kinds, and a
// kind marked "gunshot_disable" is drawn again.
TEST_F(BubbleShooter, AKindTheGunMayNotLoadIsDrawnAgain) {
    build("", ";###4|10|33|0|22|0|\n", 4);  // a preset layout: the set-up draws for the gun alone
    flag(1, "gunshot_disable", 1);
    flag(2, "gunshot_disable", 1);
    for (const uint32_t seed : {1u, 2u, 3u, 9u, 17u}) {
        SCOPED_TRACE(seed);
        scene->clean();
        scene->reset();
        KRandom::seed(seed);
        ticks(3);
        ASSERT_TRUE(scene->ready);
        KRandom::seed(seed);
        auto next = [] {
            for (;;)
                if (const int kind = int(KRandom::next() % 4u); kind != 1 && kind != 2) return kind;
        };
        const int current = next();
        EXPECT_EQ(scene->currentIndex, current);
        EXPECT_EQ(scene->nextIndex, next());
    }
}

TEST_F(BubbleShooter, PresetLayoutFillsFromTwoThirdsDown) {
    build("", ";###4|10|33|0|22|1|1|22|2|0|23|3|0|21|3|\n", 4);
    // Rows 22 onwards of the layout (33 / 3 * 2) are the field's rows 0 onwards.
    ASSERT_NE(at(0, 0), nullptr);
    EXPECT_EQ(at(0, 0)->kind, 1);
    EXPECT_EQ(at(0, 1)->kind, 2);
    EXPECT_EQ(at(1, 0)->kind, 3);
    EXPECT_EQ(scene->field.size(), 3u);
    // A new row takes the layout's row above the cursor; the others move down with their cells.
    scene->newRow();
    ASSERT_NE(at(0, 0), nullptr);
    EXPECT_EQ(at(0, 0)->kind, 3);
    EXPECT_EQ(at(1, 0)->kind, 1);
    EXPECT_EQ(at(2, 0)->kind, 3);
    EXPECT_EQ(scene->field.size(), 4u);
    // A layout smaller than the grid leaves the field empty.
    scene->variable("#_combination")->setNumber(5);
    writeGameFile(folderOf() + "/bubbleshooter.script", ";###5|4|6|0|5|1|\n");
    scene->clean();
    scene->reset();
    ticks(3);
    ASSERT_TRUE(scene->ready);
    EXPECT_TRUE(scene->field.empty());
}

// A preset entry for an outside cell fills it at the start (layouts made for the game count on
// their shifted rows' last bubbles); only a row pushed in shifted leaves its last cell empty.
TEST_F(BubbleShooter, OutsideCellsAreFilledAtTheStartAndLeftEmptyInAPushedShiftedRow) {
    build("", ";###4|10|33|9|22|1|9|23|2|8|23|3|9|21|1|9|20|2|\n", 4);
    ASSERT_TRUE(scene->grid.at(1, 9)->outside);
    ASSERT_NE(at(0, 9), nullptr);
    EXPECT_EQ(at(0, 9)->kind, 1);
    ASSERT_NE(at(1, 9), nullptr);
    EXPECT_EQ(at(1, 9)->kind, 2);
    ASSERT_NE(at(1, 8), nullptr);
    EXPECT_EQ(at(1, 8)->kind, 3);
    EXPECT_EQ(scene->field.size(), 3u);
    // The first new row is shifted (the parity is set after the reset): layout row 21's entry
    // at column 9 falls on its outside cell and is left out.
    scene->newRow();
    ASSERT_TRUE(scene->grid.at(0, 9)->outside);
    EXPECT_EQ(at(0, 9), nullptr);
    // The next one is not shifted: layout row 20's entry is placed.
    scene->newRow();
    ASSERT_NE(at(0, 9), nullptr);
    EXPECT_EQ(at(0, 9)->kind, 2);
}

TEST_F(BubbleShooter, GunWeightsShareWhatFixedChancesLeave) {
    build();
    flag(0, "chance", 50);
    flag(1, "chance", 30);
    for (int kind = 0; kind < 4; kind++) put(0, kind, kind);
    scene->nextIndex = 0;
    EXPECT_EQ(scene->gunWeights(), (std::vector<float>{50, 30, 10, 10}));
    // The next bubble's kind, an absent kind and a disabled kind get nothing.
    flag(0, "chance", 0);
    flag(1, "chance", 0);
    flag(3, "gunshot_disable", 1);
    scene->nextIndex = 1;
    scene->field.pop_back();
    scene->grid.at(0, 3)->bubble = nullptr;
    EXPECT_EQ(scene->gunWeights(), (std::vector<float>{50, 0, 50, 0}));
    // Chances above 100 together are scaled down to 100.
    flag(0, "chance", 150);
    flag(1, "chance", 50);
    EXPECT_EQ(scene->gunWeights(), (std::vector<float>{75, 25, 0, 0}));
}

TEST_F(BubbleShooter, AimFollowsThePointerWithinItsLimits) {
    build();
    placePointer(content, 220, 100);
    scene->update();
    EXPECT_NEAR(scene->findElement("gun")->cells().angle().numberOr0(), 180.0f, 1e-3f);
    EXPECT_NEAR(scene->aimPoint.x, 220.0f, 0.01f);
    EXPECT_NEAR(scene->aimPoint.y, 20.0f, 0.01f);
    // Level to the left: 270 is held at 260.1 and the aim point stays.
    placePointer(content, 0, 560);
    scene->update();
    EXPECT_NEAR(scene->findElement("gun")->cells().angle().numberOr0(), 260.1f, 1e-3f);
    EXPECT_NEAR(scene->aimPoint.x, 220.0f, 0.01f);
    // Aimed past the field's left edge, the aim point lies on that edge.
    placePointer(content, 120, 460);
    scene->update();
    EXPECT_NEAR(scene->aimPoint.x, 20.0f, 0.01f);
    EXPECT_NEAR(scene->aimPoint.y, 360.0f, 0.05f);
}

TEST_F(BubbleShooter, ShotBouncesOffTheSideWalls) {
    build();
    // Aimed at the left edge: the shot meets the wall mid-tick and comes back the other way
    // within the same tick.
    fireAt(0, 120, 460);
    ASSERT_LT(scene->velocityX, 0.0f);
    for (int i = 0; i < 30 && scene->velocityX < 0.0f; i++) scene->update();
    EXPECT_GT(scene->velocityX, 0.0f);
    EXPECT_EQ(calls("onBulletWallHit"), 1);
    EXPECT_GE(scene->bullet->x() - 20, 20 - 1);
    const float x = scene->bullet->x();
    scene->update();
    EXPECT_GT(scene->bullet->x(), x);
    // A shot found well beyond the right wall is put one pixel inside it and turns; the tick's
    // flight ends there.
    scene->bullet->moveTo(430, 300);
    scene->update();
    EXPECT_FLOAT_EQ(scene->bullet->x(), 420 - 1 - 20);
    EXPECT_LT(scene->velocityX, 0.0f);
    EXPECT_EQ(calls("onBulletWallHit"), 2);
    // And beyond the left wall, one pixel inside that one.
    scene->bullet->moveTo(0, 300);
    scene->update();
    EXPECT_FLOAT_EQ(scene->bullet->x(), 20 + 1 + 20);
    EXPECT_GT(scene->velocityX, 0.0f);
}

TEST_F(BubbleShooter, ShotBouncesOffTheCeilingWithoutStickyCeiling) {
    build();
    fireAt(0, 220, 100);
    for (int i = 0; i < 40 && scene->velocityY < 0.0f; i++) scene->update();
    ASSERT_NE(scene->bullet, nullptr);
    EXPECT_GT(scene->velocityY, 0.0f);
    EXPECT_EQ(calls("onBulletWallHit"), 1);
    // Back down to the floor it goes, and the gun loads again.
    for (int i = 0; i < 60 && scene->bullet; i++) scene->update();
    EXPECT_EQ(scene->bullet, nullptr);
    EXPECT_TRUE(scene->findElement("place_00")->isVisible());
    EXPECT_EQ(calls("onGunAddFigure"), 1);
}

TEST_F(BubbleShooter, StickyCeilingHoldsTheShotInTheNearestTopCell) {
    build();
    scene->variable("#_sticky_ceiling")->setNumber(1);
    shoot(2, 220, 100);
    ASSERT_NE(at(0, 4), nullptr);
    EXPECT_EQ(at(0, 4)->kind, 2);
}

TEST_F(BubbleShooter, ShotLandingByTwoOfItsKindBurstsAllThree) {
    build();
    put(0, 3, 0);
    put(0, 4, 2);
    put(0, 5, 0);
    put(1, 4, 1);  // under (0, 4) and (0, 5)
    // Straight up under (1, 4): with only one of its kind touching, the shot stays.
    shoot(1, 220, 100);
    EXPECT_EQ(calls("onBulletHit"), 1);
    EXPECT_TRUE(scene->bursting.empty());
    ASSERT_EQ(scene->field.size(), 5u);
    settle();
    // A second one beside the first: three of a kind touch and burst.
    shoot(1, 200, 100);
    settle();
    EXPECT_EQ(calls("onDestroyed"), 3);
    EXPECT_EQ(scene->field.size(), 3u);
    EXPECT_EQ(scene->busy, 0);
}

TEST_F(BubbleShooter, CutOffBubblesDropButNodropFloatsAndGodNeverBursts) {
    build();
    flag(3, "nodrop", 1);
    flag(2, "god", 1);
    put(0, 4, 1);
    put(1, 4, 0);  // hangs from (0, 4)
    put(2, 4, 3);  // nodrop, hangs from (1, 4)
    put(0, 0, 2);  // god
    put(0, 1, 2);  // god
    // The top bubble goes (as a burst takes it), then what still hangs is checked.
    VyBubble &top = *at(0, 4);
    top.cell->bubble = nullptr;
    top.cell = nullptr;
    scene->field.erase(scene->field.begin());
    scene->dropCheck();
    EXPECT_EQ(calls("onBubbleDrop"), 1);
    EXPECT_EQ(scene->dropping.size(), 1u);
    EXPECT_NE(at(2, 4), nullptr);  // nodrop keeps floating
    ticks(40);
    EXPECT_TRUE(scene->dropping.empty());
    EXPECT_EQ(calls("onBubbleDroped"), 1);
    // God bubbles: a shot of their kind does not burst them.
    shoot(2, 60, 100);
    EXPECT_EQ(calls("onDestroyed"), 0);
    EXPECT_EQ(scene->field.size(), 4u);
}

TEST_F(BubbleShooter, BombTakesEveryBubbleWithinReachNearestFirst) {
    build();
    flag(3, "bomb", 1);
    flag(2, "god", 1);
    put(0, 4, 0);
    put(0, 5, 0);
    put(0, 3, 2);  // god survives
    put(0, 7, 1);  // out of reach
    scene->variable("#_sticky_ceiling")->setNumber(1);
    shoot(3, 220 + 10, 100);
    // The bomb and the bubbles within 44 pixels of it, nearest first.
    ASSERT_GE(scene->bursting.size(), 2u);
    for (size_t i = 1; i < scene->bursting.size(); i++)
        EXPECT_LE(scene->bursting[i - 1]->blastDistance, scene->bursting[i]->blastDistance);
    EXPECT_NE(at(0, 3), nullptr);
    EXPECT_NE(at(0, 7), nullptr);
    EXPECT_EQ(at(0, 4), nullptr);
    EXPECT_EQ(at(0, 5), nullptr);
}

TEST_F(BubbleShooter, NewRowAfterShotsPushesEverythingDown) {
    // The preset's rows start at its row 20 (30 / 3 * 2); new rows come from row 19 up.
    std::string row19 = ";###1|10|30|";
    for (int column = 0; column < 10; column++) row19 += std::to_string(column) + "|19|3|";
    build("", row19 + "\n");
    EXPECT_TRUE(scene->field.empty());
    scene->variable("#_new_bubbles_after")->setNumber(2);
    put(0, 0, 0);
    shoot(1, 400, 100);
    settle();
    EXPECT_EQ(calls("onNewRow"), 0);
    EXPECT_NE(at(0, 0), nullptr);
    shoot(2, 100, 100);
    settle();
    EXPECT_EQ(calls("onNewRow"), 1);
    EXPECT_EQ(scene->shots, 0);
    // The old top row is row 1 now, under the new row (shifted: nine bubbles); the parity flipped.
    EXPECT_FALSE(scene->grid.parity);
    ASSERT_NE(at(1, 0), nullptr);
    EXPECT_EQ(at(1, 0)->kind, 0);
    EXPECT_NEAR(at(1, 0)->y(), scene->grid.at(1, 0)->y, 1e-3f);
    for (int column = 0; column < 9; column++) EXPECT_EQ(at(0, column)->kind, 3);
    EXPECT_EQ(at(0, 9), nullptr);
    // "e_new_row" pushes one at once.
    scene->script().function("e_new_row")->call(false, 0);
    EXPECT_EQ(calls("onNewRow"), 2);
}

TEST_F(BubbleShooter, MinimumRowsPushARowAsSoonAsTheirRowEmpties) {
    build();
    scene->variable("#_minimum_rows")->setNumber(3);
    put(3, 2, 0);
    ticks(1);
    EXPECT_EQ(calls("onNewRow"), 0);
    VyBubble &bubble = *at(3, 2);
    bubble.cell->bubble = nullptr;
    bubble.cell = nullptr;
    ticks(1);
    EXPECT_EQ(calls("onNewRow"), 1);
}

TEST_F(BubbleShooter, BubbleInTheLoseRowsClearsTheFieldAndStartsAfresh) {
    build();
    scene->loseIndex = 5 * scene->grid.columns;
    put(0, 1, 0);
    put(5, 1, 0);
    scene->update();
    EXPECT_EQ(calls("onStartReset"), 1);
    EXPECT_TRUE(scene->field.empty());
    EXPECT_TRUE(scene->clearing);
    EXPECT_EQ(scene->bursting.size(), 2u);
    ticks(199);
    EXPECT_EQ(calls("onReset"), 0);
    ticks(5);
    EXPECT_EQ(calls("onReset"), 1);
    ticks(3);
    EXPECT_TRUE(scene->ready);
    EXPECT_FALSE(scene->clearing);
}

TEST_F(BubbleShooter, ResetFromAnEventWaitsForTheEndOfTheTick) {
    build("fun onBulletHit %a {\n call bubbleshooter_reset\n}\n");
    put(0, 4, 1);
    fireAt(1, 220, 100);
    for (int i = 0; i < 40 && scene->ready; i++) scene->update();
    EXPECT_EQ(calls("onReset"), 1);
    EXPECT_TRUE(scene->field.empty());
}

TEST_F(BubbleShooter, GunWithEveryKindDisabledStillLoads) {
    build();
    for (int kind = 0; kind < 4; kind++) flag(kind, "gunshot_disable", 1);
    scene->clean();
    scene->reset();
    ticks(3);
    ASSERT_TRUE(scene->ready);
    EXPECT_EQ(scene->currentIndex, 0);
    scene->findElement("place_00")->setVisible(false);
    scene->loadGun();
    EXPECT_TRUE(scene->findElement("place_00")->isVisible());
}

}  // namespace
