// The match-3 script interface: the "table" member, board and figure properties, the ten
// built-in commands, and arrays handed to scripts staying valid across board updates.

#include "Match3TestSupport.h"

#include "engine/minigames/match3/ZMatch3Effects.h"

#include <cmath>

using NSMatch3::ZField;
using NSMatch3::ZInfoTable;
using NSMatch3::ZTable;

namespace {

// Runs script lines once in the scene's script (the event functions compiled before go).
void run(NSMatch3::ZMatch3 &scene, const std::string &lines) { runScriptLines(scene, lines); }

}  // namespace

// Script writes fare differently by property: columns_count ignores the 99 and still reads 4,
// while drop_side and hint_time take the new value.
TEST_F(Match3Test, TheTableMemberAndBoardPropertiesReachTheBoard) {
    ZTable &board = makeScene({levelOf({"0123", "1234"})});
    run(*scene, "set #b #scene.table[0]\n"
                "set #cols #b.columns_count\n set #rows #b.rows_count\n"
                "set #b.columns_count 99\n set #again #b.columns_count\n"
                "set #b.drop_side 1\n set #b.hint_time 5\n"
                "set #side #b.drop_side\n set #speed #b.drop_speed\n");
    EXPECT_EQ(number("#cols"), 4.0f);
    EXPECT_EQ(number("#rows"), 2.0f);
    EXPECT_EQ(number("#again"), 4.0f);
    EXPECT_EQ(number("#side"), 1.0f);
    EXPECT_EQ(number("#speed"), 10.0f);
    EXPECT_EQ(board.hintTime.number, 5.0f);
    // The script wrote only the property; the board takes it over as its working drop side when it
    // ticks.
    tick();
    EXPECT_EQ(board.dropSide, 1);
}

// get_figure takes the column first and then the row, so "1 0" is the figure of kind 1 at the
// right of the top row.
TEST_F(Match3Test, FigureMembersReadAndWriteTheFigure) {
    ZTable &board = makeScene({levelOf({"01", "23"})});
    run(*scene, "get_figure #f #scene.table[0] 1 0\n"
                "set #row #f.row\n set #column #f.column\n"
                "set #f.isAllowedMatch 0\n set #drop #f.isAllowedDrop\n"
                "set #f.sleep_time 0.5\n"
                "get_figure #none #scene.table[0] 5 5\n");
    NSMatch3::ZFigure &figure = *board.cellAt(1, 0)->figure;
    EXPECT_EQ(number("#row"), 0.0f);
    EXPECT_EQ(number("#column"), 1.0f);
    EXPECT_FALSE(figure.mayMatch());
    // Forbidding matches leaves dropping allowed: the two permissions are separate.
    EXPECT_EQ(number("#drop"), 1.0f);
    // Cell (5, 5) lies outside the 2 x 2 board, so the variable gets no number, and number()
    // answers -999 for that.
    EXPECT_EQ(number("#none"), -999.0f);
    // Half a second of sleep: fifty steps of 0.01 (the rules still see it busy in the tick after).
    int busy = 0;
    // Ten ticks more than the sleep should last, so a sleep that ran too long would be counted as
    // well.
    for (int i = 0; i < 60; i++) {
        tick();
        if (figure.isBusy()) busy++;
    }
    EXPECT_EQ(busy, 50);
}

// No tick runs here, so the board is still the one written in the level, with kind 1 at (1, 0) and
// (1, 1).
TEST_F(Match3Test, GetFiguresAndCountByIndexFindFiguresOfAKind) {
    makeScene({levelOf({"010", "212"})});
    run(*scene, "get_figures #ones #scene.table[0] 1\n count_array #n #ones\n"
                "set #kept 7\n get_figures #kept #scene.table[0] 30\n"
                "count_by_index #c1 #scene.table[0] 1\n count_by_index #c30 #scene.table[0] 30\n"
                "count_by_index #c31 #scene.table[0] 31\n");
    EXPECT_EQ(number("#n"), 2.0f);
    // Asking for kind 30, outside the table, leaves the variable as it was instead of giving an
    // empty array.
    EXPECT_EQ(number("#kept"), 7.0f);
    EXPECT_EQ(number("#c1"), 2.0f);
    EXPECT_EQ(number("#c30"), 0.0f);
    EXPECT_EQ(number("#c31"), 0.0f);
}

TEST_F(Match3Test, AnArrayOfFiguresStaysValidAfterTheBoardUpdates) {
    ZTable &board = makeScene({levelOf({"010", "212"})});
    run(*scene, "get_figures #ones #scene.table[0] 1\n");
    VyScriptVariable *ones = scene->script().variable("#ones");
    ASSERT_TRUE(ones && arrayOf(*ones->value));
    // The pointer is held across the ticks and the release on purpose: the script's array has to
    // outlive the figures' time on the board.
    ZScriptArray *array = arrayOf(*ones->value);
    tick(5);
    board.changeDropSide(2.0f);  // every figure released
    tick(5);
    ASSERT_EQ(array->count(), 2);
    // The released figures' entries must still be element values, neither removed nor turned to
    // none.
    for (ZValue *cell : *array) EXPECT_EQ(cell->type, ZValueType::Element);
    // Asking again into the same variable refills the same array.
    run(*scene, "get_figures #ones #scene.table[0] 2\n count_array #n #ones\n");
    EXPECT_EQ(arrayOf(*scene->script().variable("#ones")->value), array);
    // The board was emptied and has not refilled, so there is no kind 2 left to find and the
    // reused array ends up empty.
    EXPECT_EQ(number("#n"), 0.0f);
}

// Each top cell feeds downwards and gives a chance to the kind with its column's number, so the
// full board is known in advance, whatever the random numbers: every row reads 012.
TEST_F(Match3Test, DropSideEmptiesTheBoardAndThePropertyDecidesAgain) {
    ZInfoTable level = levelOf({"...", "...", "..."});
    for (int c = 0; c < 3; c++) {
        level.cell(c, 0).hasSpawner = 1;
        level.cell(c, 0).spawnerSides = {0, 0, 1, 0};
        level.cell(c, 0).chances[c] = 1.0f;
    }
    ZTable &board = makeScene({level});
    board.dropSideValue.setNumber(2.0f);
    ASSERT_TRUE(settle());
    EXPECT_EQ(layout(board), "012/012/012");
    run(*scene, "drop_side match3 6\n");
    // Checked before any tick: the command itself has emptied the board, and the drop side reads 2
    // although 6 was passed.
    EXPECT_EQ(board.dropSide, 2);
    EXPECT_EQ(layout(board), ".../.../...");
    ASSERT_TRUE(settle());
    EXPECT_EQ(layout(board), "012/012/012");
}

// The lower figure is detached for 0.5 seconds, which is 50 ticks of 0.01. Its cell stays busy
// that long, and the figure above can fall in only afterwards.
TEST_F(Match3Test, DetachFigureTakesItOffTheBoardForAWhile) {
    ZTable &board = makeScene({levelOf({"0", "1"})});
    run(*scene, "get_figure #f #scene.table[0] 0 1\n detach_figure #scene.table[0] #f 0.5\n");
    ZField &cell = *board.cellAt(0, 1);
    EXPECT_EQ(cell.figure, nullptr);
    EXPECT_TRUE(cell.isBusy());
    // The detached figure has left its cell but is still drawn, so it counts here together with
    // the one still on the board.
    ASSERT_EQ(board.drawList.size(), 2u + 2u);  // the selection and hint views, the two figures
    tick(30);
    EXPECT_EQ(cell.figure, nullptr);  // busy: nothing falls in yet
    // 70 ticks in all: the 50 of the detachment and 20 for the upper figure to arrive.
    tick(40);
    EXPECT_NE(cell.figure, nullptr);
    // The detached figure is drawn for a limited number of ticks and then leaves the draw list, so
    // only the figure in the cell remains.
    tick(ZTable::kDetachedLife);
    EXPECT_EQ(board.drawList.size(), 2u + 1u);
}

TEST_F(Match3Test, WhirlRunsAFigureEightAndEffectEndStopsIt) {
    ZTable &board = makeScene({levelOf({"0"})});
    NSMatch3::ZFigure &figure = *board.cellAt(0, 0)->figure;
    run(*scene, "get_figure #f #scene.table[0] 0 0\n effect_whirl #f 10 1\n");
    ASSERT_EQ(figure.effects.size(), 1u);
    EXPECT_EQ(figure.effects[0]->key, NSMatch3::ZEffectWhirl::kKey);
    // One second in steps of 0.01.
    EXPECT_EQ(figure.effects[0]->duration, 100u);
    // The spring pulls a figure back to its place, as the pulse test shows; it is switched off so
    // that y comes from the whirl alone.
    board.cellAt(0, 0)->figure->springEnabled = false;
    // A quarter of the 100 steps, where the vertical swing is at its full size of 10. The sign is
    // left open by the fabs below.
    tick(25);
    EXPECT_NEAR(std::fabs(figure.y), 10.0f, 0.01f);
    // 5 is the whirl's key. The command only marks the effect as ended, which is why effects[0]
    // can still be read on the next line; the ticks after it remove the effect.
    run(*scene, "get_figure #f #scene.table[0] 0 0\n effect_end #f 5\n");
    EXPECT_TRUE(figure.effects[0]->ended);
    const float stopped = figure.y;
    tick(2);
    EXPECT_TRUE(figure.effects.empty());
    // Ending the whirl leaves the figure where it was and does not put it back at 0; with the
    // spring off nothing else moves it.
    EXPECT_EQ(figure.y, stopped);
}

// effect_end takes the first effect of the key: when that one has ended already (a newer effect
// of the key superseded it and the figure has not been updated since), the newer one runs on.
TEST_F(Match3Test, EffectEndTakesTheFirstEffectOfTheKey) {
    ZTable &board = makeScene({levelOf({"0"})});
    NSMatch3::ZFigure &figure = *board.cellAt(0, 0)->figure;
    run(*scene, "get_figure #f #scene.table[0] 0 0\n effect_whirl #f 10 1\n effect_whirl #f 20 1\n");
    // The second whirl ended the first at once, but ended effects leave the list only when the
    // figure is updated, so both are still there.
    ASSERT_EQ(figure.effects.size(), 2u);
    EXPECT_TRUE(figure.effects[0]->ended) << "superseded";
    run(*scene, "effect_end #f 5\n");
    EXPECT_FALSE(figure.effects[1]->ended);
    // The update drops the ended whirl, and the newer one moves to index 0, where the next
    // effect_end finds it.
    tick(1);
    ASSERT_EQ(figure.effects.size(), 1u);
    run(*scene, "effect_end #f 5\n");
    EXPECT_TRUE(figure.effects[0]->ended);
}

// effect_whirl and effect_end mark the element they are given as touched by a script (the scene's
// save writes it), a figure's element or any other.
TEST_F(Match3Test, WhirlAndEffectEndMarkTheirElement) {
    ZTable &board = makeScene({levelOf({"0"})});
    ZSceneElement &figure = board.cellAt(0, 0)->figure->element;
    ZSceneElement &plain = *scene->findElement("figure_0");  // a template, no figure
    for (ZSceneElement *element : {&figure, &plain}) {
        for (const char *line : {"effect_whirl #e 10 1\n", "effect_end #e -1\n"}) {
            // Both marks are cleared before each line; otherwise the mark left by effect_whirl
            // would let the effect_end check pass by itself.
            figure.bookkeeping().setModified(false);
            plain.bookkeeping().setModified(false);
            // The variable is set from here because the template is on no board, so get_figure
            // could not supply it.
            scene->variable("#e")->setObject(element, ZValueType::Element);
            run(*scene, line);
            EXPECT_TRUE(element->bookkeeping().modified())
                << line << (element == &figure ? " a figure" : " a template");
        }
    }
}

TEST_F(Match3Test, PulsesPushFiguresAwayAndTheySpringBack) {
    ZTable &board = makeScene({levelOf({"012", "345", "012"})});
    run(*scene, "emit_pulse #scene.table[0] 1 1 5 0\n");
    NSMatch3::ZFigure &right = *board.cellAt(2, 1)->figure;
    EXPECT_GT(right.pulseVelocityX, 0.0f);
    // The figure at the centre of the pulse has no direction to be pushed in and stays still.
    EXPECT_EQ(board.cellAt(1, 1)->figure->pulseVelocityX, 0.0f);
    tick(3);
    EXPECT_GT(right.x, 0.0f);
    // x is the distance from the figure's place in its cell, so returning to 0 means it has sprung
    // back fully.
    tick(300);
    EXPECT_NEAR(right.x, 0.0f, 0.01f);
}

TEST_F(Match3Test, LightSurfRunsFromTheCornerOverTheBoard) {
    ZTable &board = makeScene({levelOf({"012", "345", "012"})});
    run(*scene, "fire_light_surf #scene.table[0] 10\n");
    // The corner is lit by the command itself, before any tick; the other cells are reached as the
    // board ticks.
    EXPECT_EQ(board.cellAt(0, 0)->lightCounter, 10.0f);
    tick(4);
    EXPECT_EQ(board.cellAt(1, 0)->lightDuration, 10.0f);
    EXPECT_GT(board.cellAt(1, 0)->lightCounter, 0.0f);
    EXPECT_GT(board.cellAt(0, 1)->lightCounter, 0.0f);
    // After four ticks the surf has reached both neighbours of the corner but not the opposite
    // corner, so the light spreads cell by cell.
    EXPECT_LE(board.cellAt(2, 2)->lightCounter, 0.0f);
}

TEST_F(Match3Test, ResetShufflesWithoutMakingAMatch) {
    ZTable &board = makeScene({levelOf({"0123", "4501", "2345", "0123"})});
    const std::string before = layout(board);
    run(*scene, "reset #scene.table[0]\n");
    // makeScene seeds the random numbers with a fixed value, so the shuffle is the same on each
    // run and cannot happen to give the old layout only now and then.
    EXPECT_NE(layout(board), before);
    std::vector<ZField *> found;
    // Searches from every cell, since a match left by the shuffle could lie anywhere on the board.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_FALSE(board.matchSearch(*board.cellAt(c, r), found, nullptr, true));
}

// makeScene gets no script text here, so there is no event function to call, and the board must
// still receive true as the answer.
TEST_F(Match3Test, AScriptWithoutEventsPlaysAndEveryEventAnswersTrue) {
    ZTable &board = makeScene({levelOf({"342", "203", "010"})});
    EXPECT_TRUE(board.fireFigure(board.events->onSelect, board.cellAt(0, 0)->figure));
    ZValue out;
    // A value is put in first so that the clearing can be seen; an untouched out value would still
    // hold 3.
    out.setNumber(3.0f);
    EXPECT_TRUE(board.fireSpawn(nullptr, out));
    EXPECT_TRUE(out.isNone());  // no formal parameter: the out value is cleared
}
