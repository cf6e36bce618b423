// Match-3 boards built from small level files: set-up, gravity toward each side, spawners with
// sequences and chances, swaps that match and that do not, the script's vetoes, the hint search
// and the shuffle when no move is left.

#include "Match3TestSupport.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/minigames/match3/ZMatch3Effects.h"

#include <algorithm>

using NSMatch3::ZField;
using NSMatch3::ZInfoTable;
using NSMatch3::ZSpawner;
using NSMatch3::ZTable;

TEST_F(Match3Test, BuildsCellsAndInitialFiguresFromTheLevel) {
    ZInfoTable level = levelOf({"01#", "2.3"});
    level.cell(1, 1).flags |= ZInfoTable::kFrozen | ZInfoTable::kClosed | ZInfoTable::kUnmatched;
    level.kinds[3] = ZInfoTable::Kind{0, 0x80402010};
    ZTable &board = makeScene({level}, "fun e_m3_on_spawn %b %f %out { add #spawns 1 }\n");
    EXPECT_EQ(board.columns, 3);
    EXPECT_EQ(board.rows, 2);
    EXPECT_EQ(layout(board), "01./2.0");  // kind 3 plays with id 0
    EXPECT_FALSE(board.cellAt(2, 0)->exists);
    const ZField &special = *board.cellAt(1, 1);
    EXPECT_TRUE(special.frozen && special.closed && special.unmatched);
    EXPECT_EQ(number("#spawns"), 4.0f);
    // Cells are laid out around the board's centre.
    EXPECT_FLOAT_EQ(board.cellAt(0, 0)->x, -kCell);
    EXPECT_FLOAT_EQ(board.cellAt(2, 1)->y, kCell * 0.5f);
    const NSMatch3::ZFigure &tinted = *board.cellAt(2, 1)->figure;
    EXPECT_FLOAT_EQ(tinted.red, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(tinted.alpha, 16.0f / 255.0f);
    // Every figure sits in the draw list, after the selection and hint views; the script sees
    // its cell.
    EXPECT_EQ(board.drawList.size(), 2u + 4u);
    EXPECT_EQ(tinted.column.number, 2.0f);
    EXPECT_EQ(tinted.row.number, 1.0f);
}

// A template's keyframe tracks play on every figure of its kind: a track of a cell the element
// keeps itself ("x", "y") and one of a cell its draw record keeps ("r"). A position track moves the
// figure from its place in its cell: "x" and "y" of the template play relative to their first key
// (0.5 - 0.25), while the "x" of a child of the template stays an offset inside its parent. As on
// a scene element, a track that plays sets "current_frame": the frame time modulo the key length,
// a hundredth a tick (or minus a hundredth a tick with no key length).
TEST_F(Match3Test, FiguresReplayTheirTemplatesTracks) {
    ZTable &board = makeScene({levelOf({"11", "11"})}, "", 6, 10.0f, [&] {
        ZSceneElement *figure = scene->findElement("figure_1");
        ASSERT_NE(figure, nullptr);
        ZSceneElement *shine = add("shine", -500.0f, -500.0f, 10.0f, 10.0f);
        shine->links().setParent(figure);
        using Animated = ZSceneElementCells::Animated;
        ZValue *shineX = &shine->cells().animated(Animated::X);
        for (ZValue *target : {&figure->cells().animated(Animated::X), &figure->cells().animated(Animated::Y),
                               figure->getMember(ZId::r), shineX}) {
            ZSceneElementProperty *track = scene->pools().track().allocate();
            track->init(target == shineX ? shine : figure, 2, scene->pools().keyTime(), scene->pools().keyValue(),
                        target);
            track->addKey(0, 0.25f);
            track->addKey(100, 0.75f);
            scene->parts().appendTrack(track);
        }
        figure->animator().setFrameCount(40);
    });
    NSMatch3::ZFigure *figure = board.cellAt(1, 1)->figure;
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(figure->childFigures.size(), 1u);
    NSMatch3::ZFigure &child = *figure->childFigures[0];
    figure->element.setFrameTime(50.0f);
    child.element.setFrameTime(50.0f);
    figure->update();
    EXPECT_FLOAT_EQ(figure->element.cells().x().numberOr0(), 0.25f);
    EXPECT_FLOAT_EQ(figure->element.cells().y().numberOr0(), 0.25f);
    EXPECT_FLOAT_EQ(figure->element.red().numberOr0(), 0.5f);
    EXPECT_FLOAT_EQ(child.element.cells().x().numberOr0(), 0.5f);
    ZValue *frame = figure->element.getMember(ZId::current_frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isNumber());
    EXPECT_FLOAT_EQ(frame->numberOr0(), 0.1f);  // 50 modulo 40
    ZValue *childFrame = child.element.getMember(ZId::current_frame);
    ASSERT_NE(childFrame, nullptr);
    EXPECT_FLOAT_EQ(childFrame->numberOr0(), -0.5f);
}

TEST_F(Match3Test, FiguresFallTowardTheDropSide) {
    struct Case {
        int side;
        const char *after;
    };
    const Case cases[] = {
        {2, ".../.../1.2"},
        {0, "1.2/.../..."},
        {1, "..1/.../..2"},
        {3, "1../.../2.."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        content.scenes.clear();
        ZTable &board = makeScene({levelOf({"1..", "...", "..2"})});
        board.dropSideValue.setNumber(float(c.side));
        ASSERT_TRUE(settle());
        EXPECT_EQ(layout(board), c.after);
    }
}

TEST_F(Match3Test, AHoleStopsStraightFallsAndDiagonalSlidesFillBelowIt) {
    ZTable &board = makeScene({levelOf({"111", ".#.", "..."})});
    board.dropSideValue.setNumber(2.0f);
    ASSERT_TRUE(settle());
    // The outer columns fall straight; the middle figure slides around the missing cell.
    EXPECT_EQ(layout(board), ".../.../111");
}

TEST_F(Match3Test, ADropSpeedOfZeroKeepsEveryMoveInProgress) {
    ZTable &board = makeScene({levelOf({"1", ".", "."})}, "", 6, 0.0f);
    tick(50);
    EXPECT_EQ(board.cellAt(0, 1)->figure != nullptr, true);
    EXPECT_EQ(board.cellAt(0, 1)->state, ZField::kSettling);
    EXPECT_EQ(board.cellAt(0, 1)->moveOffsetY, -kCell);
}

TEST_F(Match3Test, ASwapThatMatchesDestroysTheLineAndTheRestFalls) {
    ZTable &board = makeScene({levelOf({"342", "203", "010"})},
                              "fun e_m3_on_match %b %first %second %swap {\n"
                              " count_array #first %first\n count_array #second %second\n set #swap %swap\n}\n");
    ASSERT_TRUE(settle());
    board.click(board.cellAt(1, 1));
    EXPECT_EQ(board.selectedCell, board.cellAt(1, 1));
    board.click(board.cellAt(1, 2));
    EXPECT_EQ(board.selectedCell, nullptr);
    EXPECT_EQ(board.cellAt(1, 1)->state, ZField::kSwapping);
    ASSERT_TRUE(settle());
    EXPECT_EQ(number("#first"), 0.0f);
    EXPECT_EQ(number("#second"), 3.0f);
    EXPECT_EQ(number("#swap"), 1.0f);
    EXPECT_EQ(layout(board), ".../342/213");
}

TEST_F(Match3Test, ASwapWithoutAMatchIsPlayedBackUnlessTheScriptKeepsIt) {
    for (int keep = 0; keep < 2; keep++) {
        SCOPED_TRACE(keep);
        content.scenes.clear();
        const std::string script =
            keep ? "fun e_m3_on_match %b %first %second %swap { set #e_m3_return 0 }\n" : std::string();
        ZTable &board = makeScene({levelOf({"342", "203", "015"})}, script);
        ASSERT_TRUE(settle());
        board.click(board.cellAt(0, 0));
        board.click(board.cellAt(1, 0));
        EXPECT_EQ(layout(board), "432/203/015");
        tick(5);
        // Played back: the figures are in their cells again and move back into place.
        EXPECT_EQ(board.cellAt(0, 0)->state, keep ? ZField::kIdle : ZField::kSwappingBack);
        ASSERT_TRUE(settle());
        EXPECT_EQ(layout(board), keep ? "432/203/015" : "342/203/015");
    }
}

TEST_F(Match3Test, TheScriptVetoesSelectionAndMixing) {
    ZTable &noSelect = makeScene({levelOf({"342", "203", "010"})}, "fun e_m3_on_select %b %f { set #e_m3_return 0 }\n");
    noSelect.click(noSelect.cellAt(1, 1));
    EXPECT_EQ(noSelect.selectedCell, nullptr);

    content.scenes.clear();
    ZTable &noMix = makeScene({levelOf({"342", "203", "010"})}, "fun e_m3_on_mix %b %f %t { set #e_m3_return 0 }\n");
    noMix.click(noMix.cellAt(1, 1));
    noMix.click(noMix.cellAt(1, 2));
    EXPECT_EQ(noMix.cellAt(1, 1)->state, ZField::kIdle);
    EXPECT_EQ(noMix.cellAt(1, 2)->markCounter, 200);
    EXPECT_EQ(layout(noMix), "342/203/010");
}

TEST_F(Match3Test, ClickingAFigureThatIsNoNeighbourMovesTheSelection) {
    ZTable &board = makeScene({levelOf({"342", "203", "010"})}, "fun e_m3_on_diselect %b %f { add #dropped 1 }\n");
    board.click(board.cellAt(0, 0));
    board.click(board.cellAt(2, 2));
    EXPECT_EQ(board.selectedCell, board.cellAt(2, 2));
    EXPECT_EQ(number("#dropped"), 1.0f);
    board.click(board.cellAt(2, 2));
    EXPECT_EQ(board.selectedCell, nullptr);
    EXPECT_EQ(number("#dropped"), 2.0f);
}

TEST_F(Match3Test, FindsPossibleMovesAndShufflesWhenNoneIsLeft) {
    ZTable &board = makeScene({levelOf({"342", "203", "010"})});
    board.findMoves();
    ASSERT_FALSE(board.moves.empty());
    for (const ZTable::Move &move : board.moves) EXPECT_GT(move.size, 2);

    content.scenes.clear();
    ZTable &stuck = makeScene({levelOf({"012", "345", "120"})});
    stuck.findMoves();
    EXPECT_TRUE(stuck.moves.empty());
    const std::string before = layout(stuck);
    tick(102);
    // After 100 idle ticks without a move the board shuffled: the same figures, no ready match.
    std::string after = layout(stuck);
    std::string sortedBefore = before, sortedAfter = after;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    EXPECT_EQ(sortedBefore, sortedAfter);
    EXPECT_NE(before, after);
    std::vector<ZField *> found;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_FALSE(stuck.matchSearch(*stuck.cellAt(c, r), found, nullptr, true));
}

TEST_F(Match3Test, SpawnersDealTheirSequenceThenDrawByChance) {
    ZInfoTable level = levelOf({".", ".", ".", ".", "."});
    ZInfoTable::Cell &top = level.cell(0, 0);
    top.hasSpawner = 1;
    top.spawnerSides = {0, 0, 1, 0};
    top.sequenceMode = 1;
    top.sequence[0] = 2;
    top.sequence[1] = 29;  // a kind without a template: a figure with no picture
    top.sequence[2] = 4;
    top.chances[5] = 3.0f;  // normalised to 100
    level.kinds[29] = ZInfoTable::Kind{29, 0xFFFFFFFF};
    ZTable &board = makeScene({level});
    ASSERT_TRUE(settle());
    // The 27 unused entries of the sequence are turns without a figure; then chance takes over.
    EXPECT_EQ(layout(board), "././4/M/2");
    tick(40);
    ASSERT_TRUE(settle());
    EXPECT_EQ(board.cellAt(0, 4)->figure->kindId, 2);
    EXPECT_EQ(board.cellAt(0, 3)->figure->kindId, 29);
    EXPECT_EQ(board.cellAt(0, 2)->figure->kindId, 4);
    EXPECT_EQ(board.cellAt(0, 1)->figure->kindId, 5);
    EXPECT_EQ(board.cellAt(0, 0)->figure->kindId, 5);
}

// A spawner without chances never spawns, yet it draws its number from the engine's generator
// at each try as any spawner does, so the sequence of the game's random numbers stays the same.
TEST_F(Match3Test, ASpawnerWithoutChancesNeverSpawns) {
    ZInfoTable level = levelOf({".", "."});
    level.cell(0, 0).hasSpawner = 1;
    level.cell(0, 0).spawnerSides = {1, 1, 1, 1};
    ZTable &board = makeScene({level});
    tick(20);
    EXPECT_EQ(layout(board), "./.");
    ZSpawner *spawner = board.cellAt(0, 0)->spawner.get();
    ASSERT_NE(spawner, nullptr);
    KRandom::seed(11);
    KRandom::next();
    const unsigned second = KRandom::next();
    KRandom::seed(11);
    EXPECT_FALSE(spawner->trySpawn());
    EXPECT_EQ(KRandom::next(), second);
}

// Only a missing or moving cell ahead stops a spawner: above a hole it spawns, and its figure
// stays in its own cell.
TEST_F(Match3Test, ASpawnerAboveAHoleSpawns) {
    ZInfoTable level = levelOf({".", "#"});
    level.cell(0, 0).hasSpawner = 1;
    level.cell(0, 0).spawnerSides = {0, 0, 1, 0};
    level.cell(0, 0).chances[1] = 100.0f;
    ZTable &board = makeScene({level});
    ASSERT_TRUE(settle());
    EXPECT_EQ(layout(board), "1/.");
}

// Without the elements "selected_figure" and "hint_figure" the board still has both views, as
// figures without a picture in its draw list: its hint is placed (and drawn for) all the same.
TEST_F(Match3Test, TheSelectionAndHintViewsAreMadeEvenWithoutTheirElements) {
    ZTable &board = makeScene({levelOf({"1"})});
    for (NSMatch3::ZFigure *view : {board.selectedFigureView, board.hintFigure}) {
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->element.renderable(), nullptr);
        EXPECT_NE(std::find(board.drawList.begin(), board.drawList.end(), view), board.drawList.end());
    }
}

// A cell of the shuffle that draws itself takes its own figure back: it settles in place, lands
// and its figure is reported dropped.
TEST_F(Match3Test, AShuffledCellThatDrawsItselfLandsInPlace) {
    ZTable &board = makeScene({levelOf({"1"})}, "fun e_m3_on_drop %b %f { add #drops 1 }\n");
    ASSERT_TRUE(settle());
    const float before = std::max(number("#drops"), 0.0f);
    board.shuffle();
    EXPECT_EQ(board.cellAt(0, 0)->state, ZField::kSettling);
    ASSERT_TRUE(settle());
    EXPECT_EQ(number("#drops"), before + 1.0f);
    EXPECT_EQ(layout(board), "1");
}

TEST_F(Match3Test, TheSpawnEventCanVetoOrAskForAnotherKind) {
    ZInfoTable level = levelOf({".", "."});
    level.cell(0, 0).hasSpawner = 1;
    level.cell(0, 0).spawnerSides = {0, 0, 1, 0};
    level.cell(0, 0).chances[1] = 50.0f;
    level.cell(0, 0).chances[2] = 50.0f;
    ZTable &board = makeScene({level}, "fun e_m3_on_spawn %b %f %out {\n add #spawns 1\n set %out -1\n}\n");
    tick(1);
    // The first figure and eleven replacements; the twelfth stays.
    EXPECT_EQ(number("#spawns"), 12.0f);
    EXPECT_NE(board.cellAt(0, 0)->figure, nullptr);

    content.scenes.clear();
    ZTable &vetoed = makeScene({level}, "fun e_m3_on_spawn %b %f %out { set #e_m3_return 0 }\n");
    tick(10);
    EXPECT_EQ(layout(vetoed), "./.");
    EXPECT_EQ(vetoed.drawList.size(), 2u) << "the selection and hint views alone";

    content.scenes.clear();
    ZTable &asked = makeScene({level}, "fun e_m3_on_spawn %b %f %out { set %out 4 }\n");
    tick(1);
    EXPECT_EQ(asked.cellAt(0, 0)->figure->kindId, 4);
}

// A kind index outside the kind table, placed at the start or dealt by a sequence, makes no
// figure at its turn; the spawn event still comes for the cell, with no figure.
TEST_F(Match3Test, AKindOutsideTheTableMakesNoFigureAtItsTurn) {
    ZInfoTable level = levelOf({".", ".", ".", "."});
    level.cell(0, 3).initialKind = 30;
    level.cell(0, 2).initialKind = -7;
    ZInfoTable::Cell &top = level.cell(0, 0);
    top.hasSpawner = 1;
    top.spawnerSides = {0, 0, 1, 0};
    top.sequenceMode = 1;
    top.sequence.fill(-1);
    top.sequence[0] = 1000;
    top.sequence[1] = 3;
    top.sequence[2] = -5;
    top.sequence[3] = 2;
    ZTable &board = makeScene({level}, "fun e_m3_on_spawn %b %f %out {\n  add #events 1\n}\n");
    EXPECT_EQ(number("#events"), 2.0f) << "both initial cells, with no figure";
    EXPECT_EQ(layout(board), "./././.");
    ASSERT_TRUE(settle());
    tick(60);
    // The sequence's 30 turns: two figures, 28 turns without one; then no chances, no turns.
    EXPECT_EQ(layout(board), "././2/3");
    EXPECT_EQ(number("#events"), 2.0f + 30.0f);
}

TEST_F(Match3Test, ABoardOfNoCellsTicksSafely) {
    ZTable &board = makeScene({levelOf({"0"})});
    ZInfoTable empty;
    board.build(empty);
    board.shuffle();
    board.findMoves();
    board.pulse(0, 0, 5.0f, 0.0f);
    // The button goes down and stays held on every tick.
    VyInputProducer input;
    input.press(0, true);
    content.setTickInput(input.takeTickAt(0.0f, 0.0f));
    tick();
    content.setTickInput(input.takeTickAt(0.0f, 0.0f));
    tick(119);
    EXPECT_EQ(board.columns, 0);
}

TEST_F(Match3Test, ANineByNineBoardWithWallsClosedAndFrozenCellsFillsAroundThem) {
    ZInfoTable level = levelOf({".........", ".........", "...#.....", ".........", "....3....", ".........",
                                ".........", ".........", "........."});
    for (int c = 0; c < 9; c++) {
        level.cell(c, 0).hasSpawner = 1;
        level.cell(c, 0).spawnerSides = {0, 0, 1, 0};
        for (int k = 0; k < 5; k++) level.cell(c, 0).chances[size_t(k)] = 20.0f;
    }
    level.cell(4, 4).flags |= ZInfoTable::kFrozen;
    level.cell(6, 8).flags |= ZInfoTable::kClosed;
    ZTable &board = makeScene({level}, "fun e_m3_on_drop_to_border %b %f { add #border 1 }\n");
    board.events->answer->setNumber(1.0f);
    // Matches made by landings are only reported: the board fills and stays full.
    ASSERT_TRUE(settle(5000));
    const std::string text = layout(board);
    for (int r = 0; r < 9; r++)
        for (int c = 0; c < 9; c++) {
            const bool empty = text[size_t(r * 10 + c)] == '.';
            const bool wall = (c == 3 && r == 2) || (c == 6 && r == 8);
            EXPECT_EQ(empty, wall) << c << "," << r << " " << text;
        }
    EXPECT_EQ(board.cellAt(4, 4)->figure->kindId, 3);
    EXPECT_GT(number("#border"), 0.0f);
    // The frozen figure is not lifted under the pointer.
    board.cellAt(4, 4)->hoverAmount = 1.0f;
    tick();
    EXPECT_EQ(board.cellAt(4, 4)->scaleX, 1.0f);
}

TEST_F(Match3Test, IdleEventsComeAfterEveryResetAndEveryArrowPeriod) {
    ZTable &board = makeScene({levelOf({"012", "345"})}, "fun e_m3_on_idle_reset %b { add #resets 1 }\n"
                                                         "fun e_m3_on_arrow_needed %b { add #arrows 1 }\n");
    board.hintDownArrowTime.setNumber(40.0f);
    board.hintTime.setNumber(0.0f);  // no hint period: no hint, and nothing divides by it
    tick(100);
    EXPECT_EQ(number("#arrows"), 2.0f);
    EXPECT_GE(number("#resets"), 1.0f);
    board.hintDownArrowTime.setNumber(0.0f);
    tick(10);
    EXPECT_EQ(number("#arrows"), 2.0f);
}
