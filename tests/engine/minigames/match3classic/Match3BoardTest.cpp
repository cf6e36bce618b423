// The classic match-3 board model: the settings read from the scene's script (late creation,
// wrong values, the two script errors), the drop table, the shape table and its two tests.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

#include <set>
#include <utility>

namespace {

// The cells each shape reaches, as offsets from the anchor, in the order its steps reach them.
const std::vector<std::vector<std::pair<int, int>>> kReached = {
    {{0, 1}, {0, 2}, {0, -1}, {0, -2}, {1, 0}, {2, 0}},
    {{-1, 0}, {-2, 0}, {0, -2}, {0, -1}, {1, 0}, {2, 0}},
    {{0, -1}, {0, -2}, {-1, 0}, {-2, 0}, {0, 1}, {0, 2}},
    {{-1, 0}, {-2, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}},
    {{0, -1}, {1, 0}, {2, 0}, {0, 1}, {0, 2}},
    {{0, 1}, {0, -1}, {0, -2}, {1, 0}, {2, 0}},
    {{-1, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}},
    {{-1, 0}, {-2, 0}, {1, 0}, {0, 1}, {0, 2}},
    {{-1, 0}, {1, 0}, {2, 0}, {0, -1}, {0, -2}},
    {{1, 0}, {-1, 0}, {-2, 0}, {0, -1}, {0, -2}},
    {{0, -1}, {0, 1}, {0, 2}, {-1, 0}, {-2, 0}},
    {{-1, 0}, {-2, 0}, {0, -1}, {0, -2}, {0, 1}},
    {{1, 0}, {2, 0}, {0, 1}, {0, 2}},
    {{-1, 0}, {-2, 0}, {0, 1}, {0, 2}},
    {{0, -1}, {0, -2}, {1, 0}, {2, 0}},
    {{-1, 0}, {-2, 0}, {0, -1}, {0, -2}},
    {{-1, 0}, {1, 0}, {0, 1}, {0, 2}},
    {{0, -1}, {0, 1}, {1, 0}, {2, 0}},
    {{-1, 0}, {1, 0}, {0, -1}, {0, -2}},
    {{0, -1}, {0, 1}, {-1, 0}, {-2, 0}},
    {{0, -1}, {0, -2}, {0, 1}, {0, 2}},
    {{-1, 0}, {-2, 0}, {1, 0}, {2, 0}},
    {{-1, 0}, {1, 0}, {2, 0}},
    {{-1, 0}, {-2, 0}, {1, 0}},
    {{0, -1}, {0, 1}, {0, 2}},
    {{0, -1}, {0, -2}, {0, 1}},
    {{1, 0}, {2, 0}},
    {{-1, 0}, {1, 0}},
    {{-1, 0}, {-2, 0}},
    {{0, 1}, {0, 2}},
    {{0, -1}, {0, 1}},
    {{0, -1}, {0, -2}},
};

}  // namespace

// The table holds offsets from the anchor, while a shape holds steps from one cell to the next, so
// the test adds the steps up as it walks. Shape 0 reaches (0, 2) and then (0, -1), so its third
// step has to be (0, -3). Changing one step therefore shifts each later cell of that shape.
TEST(Match3Shapes, EveryShapeReachesItsCellsAndLargeOnesMakeSpecials) {
    // Stops the test on a mismatch, since the loop below indexes kReached by shape number.
    ASSERT_EQ(kReached.size(), size_t(VyScenesMatch3::kShapeCount));
    for (int i = 0; i < VyScenesMatch3::kShapeCount; i++) {
        const VyScenesMatch3::Shape &shape = VyScenesMatch3::kShapes[i];
        ASSERT_EQ(size_t(shape.stepCount), kReached[size_t(i)].size()) << "shape " << i;
        int c = 0, r = 0;
        for (int k = 0; k < shape.stepCount; k++) {
            c += shape.steps[k][0];
            r += shape.steps[k][1];
            EXPECT_EQ(std::make_pair(c, r), kReached[size_t(i)][size_t(k)]) << "shape " << i << " step " << k;
        }
        // Shapes 0 to 25 reach three or more cells besides the anchor, so they stand for four
        // figures or more. The last six reach two cells, a plain three in a row, and have kind 0.
        EXPECT_EQ(shape.kind, i < 26 ? 16 : 0) << "shape " << i;
    }
}

// The strict test of the figure at the anchor cell ('@', which stands in for a figure of kind A
// moved there) on small boards: which shape it finds, or -1.
TEST_F(Match3Test, StrictTestFindsTheFirstShapeThatHolds) {
    struct Case {
        const char *name;
        std::vector<std::string> rows;
        int shape;
    };
    // The expected number is the lowest shape that holds, so the order of the shape table is part
    // of the result. "A@AA" also fits shape 27, one A on either side, but 22 comes first. "@AAA"
    // gives only 26, because the table has no shape with three cells on one side of the anchor.
    const std::vector<Case> cases = {
        {"three in a row to the right", {"@AAB", "BCDC", "CDBD"}, 26},
        {"anchor in the middle", {"A@AB", "BCDC", "CDBD"}, 27},
        {"column below", {"@BC", "ACD", "ADB"}, 29},
        {"line of four anchored second", {"A@AA", "BCDC", "CDBD"}, 22},
        {"line of four anchored first", {"@AAA", "BCDC", "CDBD"}, 26},
        {"line of five anchored in the middle", {"AA@AA", "BCDCB", "CDBDC"}, 21},
        {"corner of five", {"@AA", "ABC", "ACB"}, 12},
        {"the plus of seven", {"BCADC", "CDABD", "AA@AA", "BDACB", "CBADC"}, 0},
        {"two of a kind only", {"@ABC", "BCDB", "CDBD"}, -1},
        {"another colour between", {"@BAA", "BCDC", "CDBD"}, -1},
        {"shape past the right edge", {"BC@A", "CDBD", "DBCB"}, -1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> rows = test.rows;
        int anchorColumn = -1, anchorRow = -1;
        for (int r = 0; r < int(rows.size()); r++)
            if (size_t at = rows[size_t(r)].find('@'); at != std::string::npos) {
                anchorColumn = int(at);
                anchorRow = r;
                // A '@' would reach boardScript as an empty cell. 'E' puts a figure of the fifth
                // kind there instead, a letter that no case uses.
                rows[size_t(r)][at] = 'E';
            }
        // Each case needs a new scene: boardScript makes the table element only when the scene has
        // none, and the boards differ in size.
        SetUp();
        makeBoard(rows, plainKinds());
        ASSERT_TRUE(scene->created);
        // The probe lies outside the board's pool, so no step can reach the probe itself. Only its
        // colour matters here, and plainKinds gives kind A colour 1.
        Figure probe;
        probe.colour = 1;  // kind A
        EXPECT_EQ(scene->board.strictShape(probe, anchorColumn, anchorRow), test.shape);
    }
}

// Counted row by row with five columns, the anchor (0, 1) is cell 5 and the two A are cells 3 and
// 4. A test that only subtracted from the cell number would take them for left neighbours and
// report shape 28.
TEST_F(Match3Test, ShapesNeverWrapFromTheLeftEdgeIntoTheRowAbove) {
    // Two A at the end of row 0 and the anchor at the start of row 1: no three in a row.
    makeBoard({"BCDAA", "EBCDB", "CDEBC"}, plainKinds());
    Figure probe;
    probe.colour = 1;
    EXPECT_EQ(scene->board.strictShape(probe, 0, 1), -1);
    // The same two A do count from (2, 0), where they lie to the right in the same row.
    EXPECT_EQ(scene->board.strictShape(probe, 2, 0), 26);
}

TEST_F(Match3Test, StrictTestFailsOnMovingFiguresAndTheFigureItself) {
    makeBoard({"EAAB", "BCDC", "CDBD"}, plainKinds());
    Figure probe;
    probe.colour = 1;
    EXPECT_EQ(scene->board.strictShape(probe, 0, 0), 26);
    // The figure at (2, 0) is the second cell of shape 26. Its colour still fits, so the flag
    // alone makes the shape fail.
    figureAt(2, 0)->moving = true;
    EXPECT_EQ(scene->board.strictShape(probe, 0, 0), -1);
    figureAt(2, 0)->moving = false;
    // The figure passed in is the A at (1, 0), tested as if it stood at (0, 0). It must not count
    // as its own neighbour, or a figure would match with the cell it is leaving.
    EXPECT_EQ(scene->board.strictShape(*figureAt(1, 0), 0, 0), -1) << "a step reaches the figure itself";
    // An anchor outside the board gives -1 as well.
    EXPECT_EQ(scene->board.strictShape(probe, -1, 0), -1);
}

// ---- settings ----

TEST_F(Match3Test, BoardIsBuiltOnTheFirstUpdateAfterCreatedIsSet) {
    start();
    std::string script = boardScript({"ABC", "BCA"}, plainKinds(3));
    // The text must match the line boardScript writes exactly. If it does not, find returns npos
    // and replace throws std::out_of_range.
    const std::string created = "set &m3.created 1\n";
    script.replace(script.find(created), created.size(), "");
    run(script);
    scene->update();
    EXPECT_FALSE(scene->created);
    run("set &m3.created 1");
    scene->update();
    ASSERT_TRUE(scene->created);
    EXPECT_EQ(scene->board.columns, 3);
    EXPECT_EQ(scene->board.rows, 2);
    // Six records for the cells and four more.
    EXPECT_EQ(scene->board.pool.size(), size_t(3 * 2 + 4));
    EXPECT_EQ(letters(), (std::vector<std::string>{"ABC", "BCA"}));
    // Three columns of 40 make the table 120 wide around x = 320, so its left edge is at 260 and
    // the first centre at 280. By the same sum row 1 has its centre at 240 - 40 + 60 = 260.
    EXPECT_FLOAT_EQ(cell(0, 0).centreX, kTableX - 60 + 20);
    EXPECT_FLOAT_EQ(cell(2, 1).centreY, kTableY - 40 + 60);
    EXPECT_FLOAT_EQ(scene->board.diagonalRatio, std::sqrt(2.0f));
    EXPECT_TRUE(content.errors.empty());
}

TEST_F(Match3Test, WrongValuesLeaveNoBoardAndTheTwoErrorsAreTheOnlyMessages) {
    struct Case {
        const char *name;
        std::string change;  // appended before "created"
        const char *error;   // the message on each update, or null
    };
    // Each change runs after the valid settings and overrides them. The first leaves a list of one
    // cell for a board of six; the last puts a record with only a colour in slot 2, the index its
    // message names.
    const std::vector<Case> cases = {
        {"fields of the wrong size", "set #short[0] &k0x\nset &m3.fields #short\n", nullptr},
        {"no columns", "set &m3.cols 0\n", nullptr},
        {"a board too large", "set &m3.rows 100000\n", nullptr},
        {"a negative size", "set &m3.cols -3\n", nullptr},
        {"a table that is no element", "set &m3.table 5\n", "Error: #mg_match3Properties.table je nepostojeci element"},
        {"a figure without its drop chance", "set &fig2x.color 1\nset #figs[2] &fig2x\n",
         "Error: #mg_match3Properties.figures[2] je neispravno"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        // The content is shared by all the cases, so errors left from the case before would be
        // counted again.
        content.errors.clear();
        start();
        run(boardScript({"ABC", "BCA"}, plainKinds(3), test.change));
        ticks(3);
        EXPECT_FALSE(scene->created);
        if (test.error) {
            // Three updates give three equal messages: a setting that stays wrong is reported anew
            // on every update.
            EXPECT_EQ(content.errors, std::vector<std::string>(3, test.error));
        } else {
            EXPECT_TRUE(content.errors.empty());
        }
    }
}

TEST_F(Match3Test, MendedSettingsBuildTheBoardOnTheNextUpdate) {
    start();
    run(boardScript({"ABC", "BCA"}, plainKinds(3), "set &fig2x.color 1\nset #figs[2] &fig2x\n"));
    ticks(2);
    EXPECT_FALSE(scene->created);
    // &fig2 is still the complete record boardScript made, so pointing slot 2 back at it is
    // enough. Neither "created" nor the properties variable has to be set again.
    run("set #figs[2] &fig2");
    scene->update();
    EXPECT_TRUE(scene->created);
}

TEST_F(Match3Test, OptionalValuesOfTheWrongTypeKeepTheirDefaults) {
    start();
    run(boardScript({"ABC", "BCA"}, plainKinds(3),
                    "set &m3.hintTime ~soon\nset &m3.movingSpeed ~fast\n"
                    "set &fig1.color ~red\nset &m3.effectSelection 9\n"));
    scene->update();
    ASSERT_TRUE(scene->created);
    EXPECT_FLOAT_EQ(scene->hintTicks(), 200.0f);
    EXPECT_FLOAT_EQ(scene->speed(), 20.0f);
    // boardScript had already given fig1 colour 2. The wrong type replaces that value, so the
    // default 0 is read and not the earlier number.
    EXPECT_EQ(scene->board.definitions[1].colour, 0u);
    // With three kinds the valid indices are 0 to 2, so 9 selects no definition.
    EXPECT_EQ(scene->selectionDefinition, -1);
}

TEST_F(Match3Test, MovingSpeedAndHintTimeAreReadLive) {
    makeBoard({"ABC", "BCA"}, plainKinds(3), "set &m3.hintTime 50\nset &m3.movingSpeed 8\n");
    EXPECT_FLOAT_EQ(scene->speed(), 8.0f);
    EXPECT_FLOAT_EQ(scene->hintTicks(), 50.0f);
    // The board is already built here, so neither value may be kept from its creation. A hint time
    // of 0 is a value of its own and does not fall back to the default of 200.
    run("set &m3.movingSpeed 12\nset &m3.hintTime 0");
    EXPECT_FLOAT_EQ(scene->speed(), 12.0f);
    EXPECT_FLOAT_EQ(scene->hintTicks(), 0.0f);
}

TEST_F(Match3Test, DropTableListsEachKindAsOftenAsItsChance) {
    struct Case {
        std::vector<int> chances;
        std::vector<int> table;
    };
    // Chances of 3, 0 and 2 list kind 0 three times, kind 1 not at all and kind 2 twice. A
    // negative chance counts as 0, and when no kind has a chance the table is empty.
    const std::vector<Case> cases = {
        {{3, 0, 2}, {0, 0, 0, 2, 2}},
        {{-4, 1, 0}, {1}},
        {{0, 0, 0}, {}},
    };
    for (const Case &test : cases) {
        SetUp();
        std::vector<FigureKind> kinds;
        for (int chance : test.chances) kinds.push_back({unsigned(kinds.size() + 1), 0, chance});
        makeBoard({"ABC", "BCA"}, kinds);
        EXPECT_EQ(scene->board.dropTable, test.table);
    }
}

TEST_F(Match3Test, SpecialDefinitionsAndTheThunderboltFigure) {
    std::vector<FigureKind> kinds = plainKinds(3);
    // Becomes definition 3, the index effectThunderbolt names below. Its chance of 0 keeps it out
    // of the drop table.
    kinds.push_back({9, 0, 0});
    makeBoard({"ABC", "BCA"}, kinds,
              "set &m3.hintTime 0\nset &m3.effectThunderbolt 3\nset &m3.effectSelection 2\nset &m3.hintSpecial 7\n");
    ASSERT_NE(scene->thunderboltFigure, nullptr);
    // The thunderbolt figure belongs to no cell, so code that walks figures must allow for a null
    // cell.
    EXPECT_EQ(scene->thunderboltFigure->cell, nullptr);
    EXPECT_EQ(scene->thunderboltFigure->layer, Scene::kTopLayer);
    EXPECT_FALSE(scene->thunderboltFigure->visuals[Scene::kBackground].visible);
    EXPECT_EQ(scene->selectionDefinition, 2);
    // Four definitions make 3 the highest index, so 7 gives -1.
    EXPECT_EQ(scene->hintSpecialDefinition, -1);
}

TEST_F(Match3Test, ResetFreesTheBoardAndReadsTheValueGiven) {
    makeBoard({"ABC", "BCA"}, plainKinds(3));
    ASSERT_TRUE(scene->created);
    // Without an argument the reset only frees the board, although #mg_match3Properties still
    // holds &m3.
    run("call &match3_reset");
    EXPECT_FALSE(scene->created);
    EXPECT_TRUE(scene->board.cells.empty());
    // With the properties as its argument the call builds the board itself; no update runs before
    // the checks.
    run("call &match3_reset &m3");
    EXPECT_TRUE(scene->created);
    EXPECT_EQ(letters(), (std::vector<std::string>{"ABC", "BCA"}));
}
