// The match-3 scene: boards ordered by their element's value with their level records, the
// built-in level for a missing or damaged file, hidden boards standing still, the effects of a
// match of five, the hint, and moves made with the pointer.

#include "Match3TestSupport.h"

#include "engine/core/engine/VyInputProducer.h"
#include "engine/minigames/match3/ZMatch3Effects.h"
#include "tests/support/LogCapture.h"
#include "engine/core/base/ZIdentifiers.h"

#include <cmath>

using NSMatch3::ZField;
using NSMatch3::ZInfoTable;
using NSMatch3::ZTable;

TEST_F(Match3Test, BoardsFollowTheirValuesAndTakeTheRecordsInThatOrder) {
    // Three records for three boards: "match3" (value 0), "match3_b" (2), "match3_c" (1).
    const ZInfoTable first = levelOf({"0"}), second = levelOf({"00"}), third = levelOf({"000"});
    writeGameFile(folderOf() + "/m3.m3bin", testm3::levelFile({first, second, third}));
    newScene();
    ZSceneElement *b = add("match3_b", 0, 0, 90, 30);
    ZSceneElement *c = add("match3_c", 0, 0, 90, 30);
    ZSceneElement *a = add("match3", 0, 0, 90, 30);
    b->findCustomProperty("value", true)->value.setNumber(2.0f);
    c->findCustomProperty("value", true)->value.setNumber(1.0f);
    a->findCustomProperty("value", true)->value.setNumber(0.0f);
    scene->init();
    scene->onContentLoaded();
    ZScriptArray *table = arrayOf(*scene->getMember(ZStringTable::instance().intern("table")));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->count(), 3);
    EXPECT_EQ(ZTable::of((*table)[0])->element.name(), a->name());
    EXPECT_EQ(ZTable::of((*table)[1])->element.name(), c->name());
    EXPECT_EQ(ZTable::of((*table)[2])->element.name(), b->name());
    EXPECT_EQ(ZTable::of((*table)[0])->columns, 1);
    EXPECT_EQ(ZTable::of((*table)[1])->columns, 2);
    EXPECT_EQ(ZTable::of((*table)[2])->columns, 3);
}

TEST_F(Match3Test, AMissingOrDamagedLevelFilePlaysTheBuiltInLevel) {
    ZTable &missing = makeScene({});
    EXPECT_EQ(missing.columns, 9);
    EXPECT_EQ(missing.rows, 9);
    ASSERT_TRUE(settle());
    EXPECT_EQ(layout(missing).find('.'), std::string::npos);

    content.scenes.clear();
    std::string damaged = testm3::levelFile({levelOf({"01"})});
    damaged.resize(damaged.size() - 1);
    writeGameFile(folderOf() + "/m3.m3bin", damaged);
    LogCapture log;
    newScene();
    add("match3", 0, 0, 270, 270);
    scene->init();
    scene->onContentLoaded();
    EXPECT_EQ(scene->boards.front()->columns, 9);
    EXPECT_NE(log.text().find("Match3: level file"), std::string::npos);
}

TEST_F(Match3Test, AHiddenBoardStandsStill) {
    ZTable &board = makeScene({levelOf({"1", ".", "."})});
    boardElement->setVisible(false);
    scene->update();
    tick(20);
    EXPECT_EQ(layout(board), "1/./.");
    EXPECT_EQ(board.tickCount, 0);
}

TEST_F(Match3Test, FiveInARowSlidesIntoTheSwappedCellWhichThenImplodes) {
    ZTable &board = makeScene({levelOf({"00100", "22033", "34545"})});
    board.click(board.cellAt(2, 0));
    board.click(board.cellAt(2, 1));
    tick(4);  // the swap arrives and matches
    ZField &swapped = *board.cellAt(2, 0);
    bool match4 = false;
    for (auto &effect : swapped.effects) match4 |= effect->key == NSMatch3::ZEffectMatch4::kKey;
    EXPECT_TRUE(match4);
    ASSERT_TRUE(settle());
    EXPECT_EQ(layout(board).substr(0, 5), ".....");
}

TEST_F(Match3Test, BounceEndsAtRestAndASecondWhirlEndsTheFirst) {
    ZTable &board = makeScene({levelOf({"0"})});
    ZField &cell = *board.cellAt(0, 0);
    cell.scaleX = 1.4f;
    cell.addEffect(std::make_unique<NSMatch3::ZEffectBounce>(0.0f, cell));
    for (int i = 0; i < 102; i++) cell.tickEffects();
    EXPECT_EQ(cell.scaleX, 1.0f);
    EXPECT_EQ(cell.scaleY, 1.0f);
    EXPECT_EQ(cell.offsetY, 0.0f);
    EXPECT_TRUE(cell.effects.empty());

    NSMatch3::ZFigure &figure = *cell.figure;
    figure.addEffect(std::make_unique<NSMatch3::ZEffectWhirl>(5.0f, 1.0f, figure));
    figure.tickEffects();
    figure.addEffect(std::make_unique<NSMatch3::ZEffectWhirl>(5.0f, 0.0f, figure));
    EXPECT_TRUE(figure.effects[0]->ended);
    // A duration of 0 runs no step: it ends on its first tick and goes on the second.
    figure.tickEffects();
    EXPECT_TRUE(figure.effects[0]->ended);
    figure.tickEffects();
    EXPECT_TRUE(figure.effects.empty());
}

TEST_F(Match3Test, TheHintShowsAtAPossibleMoveAfterTheIdleTime) {
    ZTable &board = makeScene({levelOf({"342", "203", "010"})}, "", 6, 10.0f,
                              [this] { add("hint_figure", 0, 0, 10, 10)->getMember(ZId::a)->setNumber(0.0f); });
    board.hintTime.setNumber(150.0f);
    board.hintDuration.setNumber(10.0f);
    ASSERT_NE(board.hintFigure, nullptr);
    int shownAt = -1;
    for (int i = 0; i < 200 && shownAt < 0; i++) {
        tick();
        if (board.hintFigure->element.cells().a().isNumber() && board.hintFigure->element.cells().a().number > 0.05f)
            shownAt = board.idleCount;
    }
    EXPECT_EQ(shownAt, 150);
    // Midway between the two cells of the move.
    const ZTable::Move &move = board.moves.front();
    EXPECT_GE(board.moves.size(), 1u);
    EXPECT_TRUE(move.cell && move.neighbour);
    tick(9);
    EXPECT_NEAR(board.hintFigure->element.cells().a().number, 1.0f, 0.01f);
}

// The board keeps its own record of the button: a press held while "disable_input" keeps the
// board from the pointer counts as a new press once it takes the pointer again.
TEST_F(Match3Test, AButtonStillHeldWhenInputComesBackIsAPress) {
    ZTable &board = pointerBoard();
    ASSERT_TRUE(settle());
    VyInputProducer input;
    auto at = [&](float x, float y, bool down) { pointerTick(input, x, y, down); };
    at(200, 150, false);
    board.disableInput.setNumber(1.0f);
    at(200, 150, true);
    at(200, 150, true);
    EXPECT_EQ(board.selectedCell, nullptr);
    board.disableInput.setNumber(0.0f);
    at(200, 150, true);
    EXPECT_EQ(board.selectedCell, board.cellAt(1, 1));
    EXPECT_EQ(board.pressedCell, board.cellAt(1, 1));
    at(200, 150, true);  // held on: no second press, the selection stays
    EXPECT_EQ(board.selectedCell, board.cellAt(1, 1));
}

TEST_F(Match3Test, PointerDragsSwapAlongTheLongerAxis) {
    ZTable &board = pointerBoard();
    ASSERT_TRUE(settle());
    // Each tick's input comes from the producer, as the content hands it over.
    VyInputProducer input;
    auto at = [&](float x, float y, bool down) { pointerTick(input, x, y, down); };
    at(200, 150, false);
    // A click let go before the tick read it is no press for the board.
    input.press(0, false);
    content.setTickInput(input.takeTickAt(200, 150));
    tick();
    EXPECT_EQ(board.selectedCell, nullptr);
    at(200, 150, true);
    EXPECT_EQ(board.selectedCell, board.cellAt(1, 1));
    at(205, 160, true);  // shorter than the required distance
    EXPECT_EQ(board.cellAt(1, 1)->state, ZField::kIdle);
    at(208, 175, true);  // down is the longer axis
    EXPECT_EQ(board.cellAt(1, 2)->state, ZField::kSwapping);
    at(208, 175, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(layout(board), ".../342/213");
}
