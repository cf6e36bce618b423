// The classic match-3 play loop: selecting, swapping by click and by drag, refused swaps moving
// back, the input lock, hover, the events with their arguments, the natives and the tutorial.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

namespace {

// Plays the board through pointer positions, button states and script calls, moves it on by ticks,
// then compares cells, figures and effects with the rule under test. These handlers make the
// events readable through number(): each adds one to its counter, and the destroy and click
// handlers also keep arguments of the last event. Tests put a tick between pointer changes so that
// the scene meets each state. Tests that loop over cases call SetUp again, so that no figure or
// selection carries over. Figure pointers are taken before a swap, because an accepted swap gives
// the cells other figures.
const char *const kEvents =
    "fun onMove {\n add #moves 1\n}\n"
    "fun onDestroyed %type %def %x %y %col %row {\n add #destroyed 1\n set #dx %x\n}\n"
    "fun onClick %type %def %x %y %col %row {\n add #clicks 1\n set #cx %x\n set #ccol %col\n set #crow %row\n"
    " set #cdef %def\n}\n"
    "fun onSelected %type %def %x %y %col %row {\n add #selected 1\n}\n";

// No shape anywhere; swapping (1,1) with (2,1) makes a column of A.
const std::vector<std::string> kStartBoard = {"BCAD", "CDBA", "DBAC", "CADB"};

}  // namespace

// Covers the accepted swap. The A at (3,1) trades places with the B at (2,1), and column 2 then
// reads A, A, A in rows 0 to 2. The cells exchange their figures in the ticks of the second click,
// before the board settles; removal and the move event are checked after settling.
TEST_F(Match3Test, ClickingANeighbourSwapsIntoAShape) {
    makeBoard(kStartBoard, plainKinds(4), "set &m3.hintTime 0\n", kEvents);
    // Kept from before the swap, to prove that the same figure object moved to (3,1) and not just
    // one of the same colour.
    Figure *b = figureAt(2, 1);
    click(3, 1);
    EXPECT_EQ(scene->selected, figureAt(3, 1));
    EXPECT_EQ(number("#selected"), 1.0f);
    click(2, 1);  // the B left of it: the A moves into the column (2,0)-(2,2)
    EXPECT_EQ(figureAt(2, 1)->colour, 1u);
    EXPECT_EQ(figureAt(3, 1), b);
    settle();
    EXPECT_EQ(number("#moves"), 1.0f);
    EXPECT_EQ(number("#destroyed"), 3.0f);
    EXPECT_EQ(scene->selected, nullptr);
    // The board has no source cells, so nothing replaces the three removed figures: 16 cells end
    // with 13 occupied, wherever the rest have fallen.
    int figures = 0;
    for (Cell &c : scene->board.cells) figures += c.occupied;
    EXPECT_EQ(figures, 16 - 3);
}

// A press on a neighbour of the selected figure runs the drag rule at once, measured from the
// first press: more than 0.2 cell diagonals (11.3 pixels here) in its main direction (equal
// counts as vertical) swaps with the neighbour on that side, which need not be the one pressed;
// a shorter one does nothing and the selection stays.
TEST_F(Match3Test, PressingANeighbourRunsTheDragRuleFromTheFirstPress) {
    // Offsets are in pixels from a cell's centre, and a cell is 40 wide. The second press lies one
    // cell to the left, so the drag is (secondX - 40 - firstX, secondY - firstY). The third case
    // gives (-18 - 40 + 36, 36) less the first offset's sign, that is -4 across and 36 down, hence
    // the cell below. The last gives (-4, 2), about 4.5 pixels long and under the 11.3 limit.
    struct Case {
        const char *name;
        float firstX, firstY;           // on the selected figure (3, 1), from its centre
        float secondX, secondY;         // on its left neighbour (2, 1), from that one's centre
        int swappedColumn, swappedRow;  // the cell swapped with, or -1 for none
    } cases[] = {
        {"centre to centre", 0, 0, 0, 0, 2, 1},
        {"from the top-right corner to the bottom-left one, mostly sideways", 18, -18, -18, 18, 2, 1},
        {"from the top-left corner to the bottom-right one, mostly downwards", -18, -18, 18, 18, 3, 2},
        {"from the left edge to the right edge, a few pixels apart", -18, 0, 18, 2, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new scene for each case, since the previous one ends with a swap under way or a
        // figure still selected.
        SetUp();
        makeBoard(kStartBoard, plainKinds(4), "set &m3.hintTime 0\n", kEvents);
        Figure *a = figureAt(3, 1);
        // Looked up before any press, because the first case makes a shape and its cells may have
        // exchanged figures by the time partner is checked. Null stands for a case in which no
        // swap may start.
        Figure *b = c.swappedColumn >= 0 ? figureAt(c.swappedColumn, c.swappedRow) : nullptr;
        const Cell &selected = cell(3, 1), &neighbour = cell(2, 1);
        // The first press and its release, with a tick after each, select the figure and leave the
        // button up. The later press is then a new one, yet the drag is still measured from this
        // point.
        pointer(selected.centreX + c.firstX, selected.centreY + c.firstY, true);
        tick();
        pointer(selected.centreX + c.firstX, selected.centreY + c.firstY, false);
        tick();
        ASSERT_EQ(scene->selected, a);
        pointer(neighbour.centreX + c.secondX, neighbour.centreY + c.secondY, true);
        tick();
        EXPECT_EQ(scene->partner, b);
        // The selection outlives the press whether or not a swap started.
        EXPECT_EQ(scene->selected, a);
    }
}

// Swaps the B at (0,0) with the C at (1,0), which lines up no three figures. The scene still shows
// the swap and then plays it backwards, so partner is set at once while the cells never change
// owners.
TEST_F(Match3Test, ASwapWithoutAShapeMovesBackAndLocksInputThreeTimesTheTravel) {
    makeBoard(kStartBoard, plainKinds(4), "set &m3.hintTime 0\nset &m3.movingSpeed 4\n", kEvents);
    Figure *first = figureAt(0, 0), *second = figureAt(1, 0);
    click(0, 0);
    pointAt(1, 0, true);
    tick();
    EXPECT_EQ(scene->partner, second);
    // One cell of 40 pixels at 4 a tick takes 10 ticks, and three times that is 30.
    EXPECT_EQ(scene->inputLockedUntil, scene->tickCounter + 30) << "40 pixels at 4 a tick, three times";
    EXPECT_EQ(figureAt(0, 0), first) << "the cells keep their figures";
    pointAt(1, 0, false);
    int ticksUntilBack = 0;
    // Runs until neither figure has an effect left. The limit of 100 keeps a figure that never
    // comes to rest from hanging the test; the position checks below then fail instead.
    while ((first->hasEffects() || second->hasEffects()) && ticksUntilBack < 100) {
        tick();
        ticksUntilBack++;
    }
    EXPECT_FLOAT_EQ(first->x, cell(0, 0).centreX);
    EXPECT_FLOAT_EQ(second->x, cell(1, 0).centreX);
    EXPECT_EQ(scene->selected, nullptr);
    EXPECT_EQ(scene->partner, nullptr);
    // A refused swap raises no onMove, so a script that counts moves does not charge the player
    // for it.
    EXPECT_EQ(number("#moves"), 0.0f);
}

// Walks through the outcomes of a single press in one continuous game: refuse, select, deselect,
// select another, and clear. The steps share the selection and the click counter, so their order
// matters to the final count of 7.
TEST_F(Match3Test, PressRules) {
    std::vector<FigureKind> kinds = plainKinds(4);
    // The fields are colour, type flags and drop chance. These two become letters E and F after
    // the four plain kinds, so E stands at (1,2) and F at (3,3).
    kinds.push_back({8, Scene::kUnselectable, 0});
    kinds.push_back({9, Scene::kFixed, 0});
    makeBoard({"BCAD", "CDBA", "DEAC", "CADF"}, kinds, "set &m3.hintTime 0\n", kEvents);

    // An unselectable figure shakes with strength 2.
    click(1, 2);
    EXPECT_EQ(scene->selected, nullptr);
    ASSERT_TRUE(figureAt(1, 2)->hasEffects());
    // Effects are held through their base type, so the cast both proves that this one is a shake
    // and gives access to its amplitude.
    const auto *shake = dynamic_cast<Scene::EffectShake *>(figureAt(1, 2)->effects.front().get());
    ASSERT_NE(shake, nullptr);
    EXPECT_FLOAT_EQ(shake->amplitude, 5.0f);

    // The selected figure pressed again clears the selection; a non-neighbour is selected instead.
    click(0, 0);
    EXPECT_EQ(scene->selected, figureAt(0, 0));
    // A selected figure is raised to layer 2 and goes back to 0 when it loses the selection,
    // whether by a second press or because another figure takes over.
    EXPECT_EQ(figureAt(0, 0)->layer, 2);
    click(0, 0);
    EXPECT_EQ(scene->selected, nullptr);
    EXPECT_EQ(figureAt(0, 0)->layer, 0);
    click(0, 0);
    // (2,2) is two columns and two rows away from (0,0), so this press cannot ask for a swap and
    // moves the selection.
    click(2, 2);
    EXPECT_EQ(scene->selected, figureAt(2, 2));
    EXPECT_EQ(figureAt(0, 0)->layer, 0);

    // A fixed figure and a press outside the board clear the selection.
    click(3, 3);
    EXPECT_EQ(scene->selected, nullptr);
    click(2, 2);
    // The button stays down here, and the point is off the table, so this press adds no click. The
    // seven come from the click calls above, including those on the unselectable and the fixed
    // figure.
    pointer(10, 10, true);
    ticks(2);
    EXPECT_EQ(scene->selected, nullptr);
    EXPECT_EQ(number("#clicks"), 7.0f) << "every release over a figure";
}

// Keeps the button down between the two positions, unlike the click tests. None of the swaps in
// the table makes a shape, yet each sets partner and starts a move, because the shape rule decides
// only whether the figures come back.
TEST_F(Match3Test, DraggingFarEnoughSwapsWithTheNeighbourInTheMainDirection) {
    struct Case {
        const char *name;
        int column, row;
        float dx, dy;
        int swappedColumn, swappedRow;  // -1: no swap
    };
    // The larger part of the drag picks the side: (14, 3) goes right and (-5, 14) goes down. The
    // last case is long enough at 15 pixels, but column 4 does not exist on a board of four
    // columns, so nothing is swapped.
    const std::vector<Case> cases = {
        {"short drag", 1, 1, 10, 0, -1, -1},  // 0.2 cell diagonals are 11.3 pixels
        {"right", 1, 1, 14, 3, 2, 1},
        {"down", 1, 1, -5, 14, 1, 2},
        {"up", 1, 1, 3, -14, 1, 0},
        {"left", 1, 1, -13, -2, 0, 1},
        {"off the board edge", 3, 1, 15, 0, -1, -1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        makeBoard(kStartBoard, plainKinds(4));
        Figure *dragged = figureAt(test.column, test.row);
        Figure *other = test.swappedColumn >= 0 ? figureAt(test.swappedColumn, test.swappedRow) : nullptr;
        pointAt(test.column, test.row, true);
        tick();
        // The second position is measured from the centre where the press began, so dx and dy are
        // the whole drag.
        const Cell &from = cell(test.column, test.row);
        pointer(from.centreX + test.dx, from.centreY + test.dy, true);
        tick();
        EXPECT_EQ(scene->partner, other);
        if (other) {
            EXPECT_EQ(dragged->effects.front()->kind, Scene::Effect::kMove);
        } else {
            // Other effects may be running on the pressed figure, so only a move is ruled out. The
            // hasEffects test comes first because front() on an empty list is undefined.
            EXPECT_FALSE(dragged->hasEffects() && dragged->effects.front()->kind == Scene::Effect::kMove);
        }
    }
}

// Checks growth to 1.2 and the return to exactly 1. The 30 ticks leave time for each change of
// scale to finish, so the test does not depend on its speed.
TEST_F(Match3Test, HoverGrowsTheFigureUnderThePointerAndLetsItGo) {
    makeBoard(kStartBoard, plainKinds(4));
    pointAt(1, 1, false);
    ticks(3);  // hover reads where the pointer was the tick before
    ASSERT_EQ(scene->hovered, figureAt(1, 1));
    ticks(30);
    EXPECT_FLOAT_EQ(figureAt(1, 1)->scaleX, 1.2f);
    pointAt(3, 3, false);
    ticks(2);
    // (3,3) holds a figure that may be hovered in its turn, so the check is only that (1,1) has
    // lost the hover.
    EXPECT_NE(scene->hovered, figureAt(1, 1));
    ticks(30);
    EXPECT_FLOAT_EQ(figureAt(1, 1)->scaleX, 1.0f);
}

// The two events differ in their coordinates: onClick passes the screen centre as it is, while
// onDestroyed adds the layout's offset. With offsetX at 64, the same figure gives #cx equal to
// screenX and #dx equal to screenX + 64.
TEST_F(Match3Test, EventsReportScreenCentresAndOnDestroyedAddsTheLayoutOffset) {
    makeBoard(kStartBoard, plainKinds(4), "set &m3.hintTime 0\n", kEvents);
    changeLayout(content, [](VyScreenLayout &layout) { layout.offsetX = 64; });
    Figure *f = figureAt(2, 0);
    // Refreshes the figure's screenX and screenY under the new layout; the value is copied because
    // the figure is removed later in the test.
    scene->screenRect(*f);
    const float screenX = f->screenX;
    // The pointer is in game coordinates, the offset part of it: the table at x 320 is at 320.
    pointAt(2, 0, true);
    tick();
    pointAt(2, 0, false);
    tick();
    EXPECT_EQ(number("#clicks"), 1.0f);
    EXPECT_FLOAT_EQ(number("#cx"), screenX);
    EXPECT_EQ(number("#ccol"), 2.0f);
    EXPECT_EQ(number("#crow"), 0.0f);
    EXPECT_EQ(number("#cdef"), 0.0f);
    // Queues the removal directly, so onDestroyed can be tested without making a shape; the tick
    // lets the effect run and raise the event.
    scene->addEffect(std::make_unique<Scene::EffectRemoveFigure>(*scene, *f));
    tick();
    EXPECT_FLOAT_EQ(number("#dx"), screenX + 64);
}

// Calls the script functions with valid arguments and then with bad ones. A bad cell or an unknown
// figure must leave the board as it was, since scripts pass these numbers unchecked.
TEST_F(Match3Test, NativesChangeCellsAndFiguresAndTellTheHint) {
    std::vector<FigureKind> kinds = plainKinds(4);
    kinds.push_back({1, Scene::kSpecial, 0});
    makeBoard({"AABC", "CDAB", "DBCD"}, kinds);
    run("call &match3_fieldInputEnable 1 2 0");
    EXPECT_FALSE(cell(1, 2).inputEnabled);
    // The first call enables the cell again. The others try to disable cells by a negative column,
    // by a position past the edge and by ~a as the column, so one disabled cell afterwards would
    // mean that a bad argument reached the board.
    run("call &match3_fieldInputEnable 1 2 1\ncall &match3_fieldInputEnable -1 2 0\ncall &match3_fieldInputEnable 9 9 0"
        "\ncall &match3_fieldInputEnable ~a 2 0");
    for (Cell &c : scene->board.cells) EXPECT_TRUE(c.inputEnabled);

    changeLayout(content, [](VyScreenLayout &layout) {
        layout.offsetX = 10;
        layout.offsetY = 5;
    });
    // The A at (2,1) can move up to complete A, A, A in row 0, so it is the hint. The reported
    // position is its screen centre plus both layout offsets, 10 and 5.
    run("call &match3_hintPosition #found #hx #hy");
    EXPECT_EQ(number("#found"), 1.0f);
    Figure *hint = figureAt(2, 1);
    scene->screenRect(*hint);
    EXPECT_FLOAT_EQ(number("#hx"), hint->screenX + 10);
    EXPECT_FLOAT_EQ(number("#hy"), hint->screenY + 5);

    // The arguments are colour, type, column and row. Colour 1 with type 16 selects the special
    // kind added above, and the figure is checked after a tick.
    run("call &match3_changeFigure 1 16 0 0");
    tick();
    EXPECT_EQ(figureAt(0, 0)->type, Scene::kSpecial);
    // No kind has colour 7, and column -1 is off the board, so the A at (1,0) keeps its colour.
    run("call &match3_changeFigure 7 0 1 0\ncall &match3_changeFigure 1 16 -1 0");
    tick();
    EXPECT_EQ(figureAt(1, 0)->colour, 1u);
}

// #found starts at 5 so that the 0 read afterwards must have been written by the call and is not
// just an unset variable.
TEST_F(Match3Test, HintPositionIsZeroWithoutAHint) {
    makeBoard({"AB.", "BCA", "CAB"}, plainKinds(3));
    run("set #found 5\ncall &match3_hintPosition #found #hx #hy");
    EXPECT_EQ(number("#found"), 0.0f);
    EXPECT_EQ(number("#hx"), 0.0f);
}

// ---- tutorial ----

class Match3Tutorial : public Match3Test {
protected:
    // A 9 x 9 board with three tutorial figures and a drop table long enough for the tutorial's
    // sequence.
    void begin(const std::string &extra = "") {
        // The chances add up to a drop table of 510 entries, grouped by kind: 0 to 119 are the
        // first kind and 120 to 239 the second. The tutorial kinds have chance 0, so refills never
        // produce them; they sit at indexes 4 to 6, which the settings below name.
        std::vector<FigureKind> kinds = plainKinds(4);
        kinds[0].dropChance = 120;
        kinds[1].dropChance = 120;
        kinds[2].dropChance = 130;
        kinds[3].dropChance = 140;
        for (unsigned t = 0; t < 3; t++) kinds.push_back({20 + t, 0, 0});
        std::vector<std::string> rows;
        for (int r = 0; r < 9; r++) {
            std::string line;
            // Gives neighbours in a row different letters and makes columns alternate between two,
            // so the board starts without a line of three.
            for (int c = 0; c < 9; c++) line += char('A' + (c + 2 * r) % 4);
            rows.push_back(line);
        }
        makeBoard(rows, kinds,
                  "set &m3.hintTime 0\nset &m3.tutorial1 4\nset &m3.tutorial2 5\nset &m3.tutorial3 6\n" + extra);
    }
    bool enabled(int column, int row) { return cell(column, row).inputEnabled; }
};

// Goes through the three stages by removing the tutorial figures one at a time. Each stage opens
// its own pair of cells, closes the previous pair and names one figure as the hint; skipping the
// tutorial opens the whole board.
TEST_F(Match3Tutorial, StagesGateTheCellsAndMoveTheHint) {
    begin();
    ASSERT_NE(scene->tutorialFigures[0], nullptr);
    tick();
    EXPECT_TRUE(scene->tutorial);
    EXPECT_TRUE(enabled(4, 3));
    EXPECT_TRUE(enabled(4, 4));
    EXPECT_FALSE(enabled(0, 0));
    EXPECT_FALSE(enabled(3, 6));
    EXPECT_EQ(scene->hintFigure(), figureAt(4, 4));

    // Stands in for the player destroying the figure. The pointer must be cleared along with it:
    // the null entry is what moves the tutorial on, and a freed figure must not be read again.
    scene->freeFigure(*scene->tutorialFigures[0]);
    scene->tutorialFigures[0] = nullptr;
    tick();
    EXPECT_FALSE(enabled(4, 3));
    EXPECT_TRUE(enabled(3, 6));
    EXPECT_TRUE(enabled(3, 7));
    EXPECT_EQ(scene->hintFigure(), figureAt(3, 7));
    // During the tutorial the script gets the stage's own figure as the hint.
    run("call &match3_hintPosition #found #hx #hy");
    Figure *stage2 = figureAt(3, 7);
    scene->screenRect(*stage2);
    EXPECT_FLOAT_EQ(number("#hx"), stage2->screenX);
    EXPECT_FLOAT_EQ(number("#hy"), stage2->screenY);

    scene->freeFigure(*scene->tutorialFigures[1]);
    scene->tutorialFigures[1] = nullptr;
    tick();
    EXPECT_FALSE(enabled(3, 6));
    EXPECT_TRUE(enabled(5, 5));
    EXPECT_TRUE(enabled(5, 6));
    EXPECT_EQ(scene->hintFigure(), figureAt(5, 5));

    run("call &match3_skipTutorial");
    tick();
    EXPECT_FALSE(scene->tutorial);
    for (Cell &c : scene->board.cells) EXPECT_TRUE(c.inputEnabled);
}

// Calls refill by hand on one cell. A refill first ends a stage whose destroyed count is reached,
// then takes the next drop-table index from the tutorial's sequence in place of a random draw.
TEST_F(Match3Tutorial, RefillsFollowTheSequenceAndTheDestroyedCountMovesTheStages) {
    begin();
    tick();
    ASSERT_TRUE(scene->tutorial);
    scene->destroyedCount = 3;
    Cell &source = cell(0, 0);
    // The board has no sources of its own, so this cell is made one and emptied: figure freed,
    // occupied cleared and pointer reset.
    source.type = Scene::kCellSource;
    scene->freeFigure(*source.figure);
    source.occupied = false;
    source.figure = nullptr;
    scene->refill(source);
    EXPECT_EQ(scene->tutorialFigures[0], nullptr) << "stage 1 ends at 3 destroyed figures";
    EXPECT_NE(scene->tutorialFigures[1], nullptr);
    // Drop-table entry 120 is the second kind (120 of the first, then the second).
    ASSERT_TRUE(source.occupied);
    EXPECT_EQ(source.figure->definitionIndex, 1.0f);
    EXPECT_EQ(scene->tutorialPosition, 1);

    // At 7 destroyed figures the second stage ends too. The next sequence index is 5, which lies
    // within the first kind's 120 entries, so definition 0 drops.
    scene->destroyedCount = 7;
    scene->freeFigure(*source.figure);
    source.occupied = false;
    scene->refill(source);
    EXPECT_EQ(scene->tutorialFigures[1], nullptr);
    EXPECT_EQ(source.figure->definitionIndex, 0.0f) << "entry 5";
}

// With three plain kinds the table has three entries, while the tutorial's sequence asks for 120
// and then 5. Such an index must give no figure, and the position still has to advance, or the
// source would stay empty for good.
TEST_F(Match3Tutorial, AShortDropTableDropsNothingForIndexesPastItsEnd) {
    SetUp();
    std::vector<FigureKind> kinds = plainKinds(3);
    kinds.push_back({20, 0, 0});
    makeBoard({"ABCAB", "BCABC", "CABCA", "ABCAB", "BCABC"}, kinds, "set &m3.hintTime 0\nset &m3.tutorial1 3\n");
    tick();
    ASSERT_TRUE(scene->tutorial);
    Cell &source = cell(0, 0);
    scene->freeFigure(*source.figure);
    source.occupied = false;
    source.figure = nullptr;
    scene->refill(source);  // entry 120 of a table of 3
    EXPECT_FALSE(source.occupied);
    scene->refill(source);  // entry 5
    EXPECT_FALSE(source.occupied);
    // Stops at the first refill that drops something; the limit of 12 turns a source that never
    // fills into a failed check.
    for (int i = 0; i < 12 && !source.occupied; i++) scene->refill(source);
    EXPECT_TRUE(source.occupied) << "entry 1 drops, and past the sequence the draw is random";
}

// A script may call these functions before the board is made. They must leave created false, and
// the hint query still answers 0 over the preset 3.
TEST_F(Match3Test, NativesBeforeTheBoardExistsDoNothing) {
    start();
    run("call &match3_fieldInputEnable 1 1 0\ncall &match3_changeFigure 1 0 0 0\ncall &match3_skipTutorial\n"
        "set #found 3\ncall &match3_hintPosition #found #hx #hy\ncall &match3_reset 5");
    tick();
    EXPECT_FALSE(scene->created);
    EXPECT_EQ(number("#found"), 0.0f);
}
