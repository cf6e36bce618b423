// The rules of the classic match-3 board that the play loop applies: removing a shape, destroying
// a figure by its type, falling straight and diagonally, refilling the sources from the drop table
// (with the tutorial's fixed sequence), the hint search and the reshuffle when no move is left.

#include "engine/minigames/match3classic/VyScenesMatch3.h"

#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"
#include "framework/system/KRandom.h"

#include <array>

// Destroys the anchor and every figure along the best shape through it. Steps add up, each from
// the cell before: from (3, 3), steps (1, 0) and (1, 0) reach (4, 3) and (5, 3). Only the anchor
// can turn into a special figure; the others are destroyed with kind 0.
void VyScenesMatch3::removeShape(Figure &anchor) {
    const int index = board.removalShape(anchor);
    if (index < 0) return;
    const Shape &shape = kShapes[index];
    // Taken before the anchor is destroyed, so the walk does not depend on the figure afterwards.
    Cell *cell = anchor.cell;
    destroyFigure(anchor, shape.kind >= 1 ? unsigned(shape.kind) : 0u);
    int column = cell->column, row = cell->row;
    for (int k = 0; k < shape.stepCount; k++) {
        column += shape.steps[k][0];
        row += shape.steps[k][1];
        Cell *at = board.cell(column, row);
        if (at && at->occupied && at->figure) destroyFigure(*at->figure, 0);
    }
}

// Builds the chain of effects that ends a figure, chosen by its type, with finish adding the last
// links. The destroying flag makes a second call do nothing, so a figure in two shapes is counted
// once.
void VyScenesMatch3::destroyFigure(Figure &figure, unsigned specialKind) {
    if (figure.destroying) return;
    // refill reads this count to move the tutorial on.
    destroyedCount++;
    raise(Event::StartDestroying, figure);
    figure.destroying = true;
    // Stays -1 when no special was asked for or none is found for the colour; the figure is then
    // simply removed.
    const int special = specialKind ? board.findDefinition(figure.colour, specialKind) : -1;

    // The end of every chain: the special figure of its colour grows in, or the figure goes.
    auto finish = [&](Effect *last, bool timerFirst) {
        if (special >= 0) {
            last->then(std::make_unique<EffectChangeFigure>(*this, figure, special))
                ->then(std::make_unique<EffectExpand>(*this, figure, 1.0f, 0.05f));
            return;
        }
        if (timerFirst) last = last->then(std::make_unique<EffectTimer>(*this, figure));
        last->then(std::make_unique<EffectRemoveFigure>(*this, figure));
    };
    auto showHintSpecial = [&] {
        const FigureDefinition *hint = board.definition(hintSpecialDefinition);
        if (special < 0 || !hint) return;
        Visual &overlay = figure.visuals[kOverlay];
        bindVisual(figure, overlay, *hint, false);
        overlay.duration = 20;
    };
    auto implode = [&] { return std::make_unique<EffectImplode>(*this, figure, 0.05f); };

    // A figure that is both bomb and thunderbolt goes off as a bomb, and one marked special does
    // neither. The chain is completed before the move below hands over ownership, as bomb is null
    // afterwards.
    if ((figure.type & kBomb) && !(figure.type & kSpecial) && figure.cell) {
        auto bomb = std::make_unique<EffectBomb>(*this, figure, *figure.cell);
        finish(bomb->then(implode()), true);
        addEffect(std::move(bomb));
    } else if ((figure.type & kThunderbolt) && !(figure.type & (kSpecial | kBomb)) && figure.cell) {
        auto bolt = std::make_unique<EffectThunderbolt>(*this, &figure, *figure.cell);
        finish(bolt->then(implode()), false);
        addBoardEffect(std::move(bolt));
    } else {
        showHintSpecial();
        Effect *shrink = addEffect(implode());
        finish(shrink, false);
    }
}

// Moves a figure one row down: straight if it can, else to the left and then the right diagonal at
// a speed scaled by diagonalRatio. False means it stays, which updateFigureInCell takes as the
// moment to match a landed figure.
bool VyScenesMatch3::fall(Figure &figure) {
    Cell *from = figure.cell;
    if (!from || (figure.type & kFixed) || from->row + 1 >= board.rows) return false;
    auto enterable = [](const Cell *cell) {
        return cell && !(cell->type & kCellWall) &&
               (!cell->occupied || !cell->figure || (cell->figure->type & kPassable));
    };
    Cell *target = board.cell(from->column, from->row + 1);
    float moveSpeed = speed();
    if (!enterable(target)) {
        target = nullptr;
        for (int side : {-1, 1}) {
            Cell *diagonal = board.cell(from->column + side, from->row + 1);
            // A side cell that willReceive reports as due for a figure is left to that one.
            if (enterable(diagonal) && !board.willReceive(diagonal->column, diagonal->row)) {
                target = diagonal;
                break;
            }
        }
        if (!target) return false;
        moveSpeed *= board.diagonalRatio;
    }
    // Emptied at once, not when the move ends, so the figure above can follow in the same pass of
    // updateCells.
    from->occupied = false;
    from->figure = nullptr;
    // A passable figure gives its cell up to the falling one.
    if (target->occupied && target->figure && target->figure != &figure) freeFigure(*target->figure);
    putIntoCell(figure, *target);
    addEffect(std::make_unique<EffectMove>(*this, figure, target->centreX, target->centreY, moveSpeed));
    return true;
}

void VyScenesMatch3::refill(Cell &cell) {
    if (tutorial) {
        Figure *&first = tutorialFigures[0];
        Figure *&second = tutorialFigures[1];
        Figure *&third = tutorialFigures[2];
        // Takes the slot by reference, so clearing it here is what runTutorialCells sees as the
        // next stage.
        auto drop = [this](Figure *&figure, Figure *next) {
            freeFigure(*figure);
            figure = nullptr;
            if (next) next->visuals[kBackground].visible = true;
        };
        // At most one stage is passed in a call: the first figure goes at 3 to 5 destroyed, the
        // second from 7, the third from 12.
        if (destroyedCount >= 3 && destroyedCount <= 5 && first) drop(first, second);
        else if (destroyedCount >= 7 && second) drop(second, third);
        else if (destroyedCount >= 12 && third) drop(third, nullptr);
    }
    // Drop chances that are all 0 drop nothing.
    const int size = int(board.dropTable.size());
    if (size == 0) return;
    int index;
    // Once the fixed sequence is used up, drops are random even while the tutorial is still on.
    if (tutorial && tutorialPosition < int(std::size(kTutorialDrops))) {
        index = kTutorialDrops[tutorialPosition++];
        // The sequence is made for a long drop table: an index past a short one drops nothing.
        if (index >= size) return;
    } else {
        index = int(KRandom::next() % unsigned(size));
        if (!tutorial) tutorialPosition = 0;
    }
    Figure *figure = newFigure(board.dropTable[size_t(index)], &cell);
    if (!figure) return;
    // Starts one cell height above and slides in: with a centre at 20 and cells of 40, it starts
    // at -20.
    figure->y = cell.centreY - board.cellHeight;
    addEffect(std::make_unique<EffectMove>(*this, *figure, cell.centreX, cell.centreY, speed()));
}

// Tries each movable figure in its four neighbour cells and sorts those that would complete a
// shape by the shape's length. A random one from the longest group is returned. Null means no move
// was found, and if no cell is waiting to be filled the board is reshuffled too.
VyScenesMatch3::Figure *VyScenesMatch3::hintSearch() {
    constexpr int kListSize = 100;
    constexpr int kLists = 5;  // shapes of 2 to 6 steps
    // Left uninitialised; only entries below the matching count are read.
    std::array<std::array<Cell *, kListSize>, kLists> lists;
    std::array<int, kLists> counts{};
    int emptyCells = 0;
    static constexpr int kNeighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    bool full = false;
    for (int column = 0; column < board.columns && !full; column++) {
        for (int row = 0; row < board.rows && !full; row++) {
            Cell &cell = *board.cell(column, row);
            Figure *figure = cell.occupied ? cell.figure : nullptr;
            if (!figure) {
                if (!cell.occupied && !(cell.type & kCellWall)) emptyCells++;
                continue;
            }
            if (figure->type & (kFixed | kUnselectable)) continue;
            // The figure's own cell counts as empty during the tests, so it cannot be part of the
            // shape it would form next door. It must be set back before the next figure is tried.
            cell.occupied = false;
            for (const auto &offset : kNeighbours) {
                const Cell *next = board.cell(column + offset[0], row + offset[1]);
                if (!next || !next->occupied || !next->figure || (next->figure->type & kUnselectable) ||
                    (next->type & (kCellWall | kCellLocked)))
                    continue;
                const int shape = board.strictShape(*figure, next->column, next->row);
                if (shape < 0) continue;
                // A shape of 2 steps, three figures in all, goes to list 0 and one of 6 steps to
                // list 4.
                const int list = kShapes[shape].stepCount - 2;
                if (counts[size_t(list)] < kListSize) lists[size_t(list)][size_t(counts[size_t(list)]++)] = &cell;
            }
            cell.occupied = true;
            // One cell can add four entries, so a list at 97 could reach 101; the size check above
            // therefore still matters.
            for (int count : counts)
                if (count > 97) full = true;
        }
    }
    for (int list = kLists - 1; list >= 0; list--) {
        const int count = counts[size_t(list)];
        if (count > 0) return lists[size_t(list)][KRandom::next() % unsigned(count)]->figure;
    }
    if (emptyCells == 0) reshuffle();
    return nullptr;
}

// Implodes the standing figures and removes them, which leaves their cells empty for the usual
// falling and refilling. Setting the type to 0 strips flags such as kFixed. destroyFigure is not
// used, so destroyedCount stays as it is, and the event is raised once for each figure.
void VyScenesMatch3::reshuffle() {
    for (Cell &cell : board.cells) {
        if (!cell.occupied || !cell.figure) continue;
        Figure &figure = *cell.figure;
        figure.type = 0;
        addEffect(std::make_unique<EffectImplode>(*this, figure, 0.01f))
            ->then(std::make_unique<EffectRemoveFigure>(*this, figure));
        raiseSimple("onResetFigures");
    }
}
