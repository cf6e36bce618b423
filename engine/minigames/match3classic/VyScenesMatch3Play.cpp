// The per-tick play loop of the classic match-3 scene: the button, the settings until the board
// exists, the tutorial's cells, the input (hover, select, drag or click to swap), the cells (their
// figures' effects, falling, landing and matching, refilling) and the hints.

#include "engine/minigames/match3classic/VyScenesMatch3.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"

#include <cmath>

namespace {

// Turns the radians of std::atan2 into degrees, the unit that frame.angle and the ZTrigTables
// lookups use.
constexpr float kDegreesPerRadian = 57.29577951308232f;
// The longest a swap locks the input: a day of ticks.
constexpr int kMaxLockTicks = 100 * 60 * 60 * 24;

}  // namespace

// Runs one tick. Until readSettings sets created, a tick only tries the settings, so the tick that
// builds the board does not play it yet. Afterwards the order matters: the tutorial's cell
// switches come before the input that obeys them, and the input comes before the cells, so a swap
// made now is already on the board when figures fall and match. finishStep runs only after
// m_stepping is lowered again.
void VyScenesMatch3::tickStep() {
    m_stepping++;
    tickCounter++;
    if (!created) {
        readSettings(variable("#mg_match3Properties"));
    } else {
        runTutorialCells();
        // The tick stored in inputLockedUntil is itself still locked: a lock until 130 lets input
        // through at 131.
        if (inputLockedUntil < tickCounter) takeInput(tickInput());
        updateCells();
        updateHints();
    }
    m_stepping--;
    finishStep();
}

// ---- tutorial ----

void VyScenesMatch3::runTutorialCells() {
    // The stage is read from which tutorial figures are left; refill clears them as the destroyed
    // count grows. The branches for the second and third stage run again on each tick of their
    // stage and set the same flags, which does no more than the first time.
    const bool t1 = tutorialFigures[0], t2 = tutorialFigures[1], t3 = tutorialFigures[2];
    auto cellInput = [this](int column, int row, bool enabled) {
        // Skips cells outside a small board: cell (3, 7) needs at least 4 columns and 8 rows.
        if (board.columns > column && board.rows > row) setCellInput(column, row, enabled);
    };
    auto everyCell = [this](bool enabled) {
        for (Cell &cell : board.cells) cell.inputEnabled = enabled;
    };
    // Entered once, because tutorial becomes true here. All cells are shut except the pair to
    // swap, and the fixed drop sequence starts from its beginning.
    if (t1 && !tutorial) {
        everyCell(false);
        cellInput(4, 3, true);
        cellInput(4, 4, true);
        tutorial = true;
        tutorialPosition = 0;
    } else if (t2 && !t1) {
        cellInput(4, 3, false);
        cellInput(4, 4, false);
        cellInput(3, 6, true);
        cellInput(3, 7, true);
    } else if (t3 && !t2) {
        cellInput(3, 6, false);
        cellInput(3, 7, false);
        cellInput(5, 5, true);
        cellInput(5, 6, true);
    } else if (!t3 && tutorial) {
        // The third figure is gone, so the whole board takes input again.
        everyCell(true);
        tutorial = false;
    }
}

// During the tutorial the answer is a figure from the cell pair opened by runTutorialCells, or
// null if the board is too small or the cell is empty. Otherwise it is hintSearch, which can
// reshuffle the board as a side effect.
VyScenesMatch3::Figure *VyScenesMatch3::hintFigure() {
    if (!tutorial) return hintSearch();
    const int columns = board.columns, rows = board.rows;
    Cell *cell = nullptr;
    if (tutorialFigures[0]) {
        if (columns >= 5 && rows >= 5) cell = board.cell(4, 4);
    } else if (tutorialFigures[1]) {
        if (columns > 3 && rows > 7) cell = board.cell(3, 7);
    } else if (tutorialFigures[2]) {
        if (columns >= 6 && rows >= 6) cell = board.cell(5, 5);
    }
    return cell && cell->occupied ? cell->figure : nullptr;
}

// ---- input ----

const VyInputSnapshot &VyScenesMatch3::tickInput() const {
    // Static, because the method returns a reference: without a host the caller still gets a
    // snapshot that outlives the call.
    static const VyInputSnapshot kNoInput;
    const VySceneHost *sceneHost = host();
    return sceneHost ? sceneHost->input() : kNoInput;
}

// Hovering is judged on the position from the last update, before updatePointer moves it; the cell
// for press and release is looked up again afterwards.
void VyScenesMatch3::takeInput(const VyInputSnapshot &input) {
    hover(cellUnderPointer());
    updatePointer(input.pointerX, input.pointerY);
    Cell *cell = cellUnderPointer();
    if (input.buttonPressed[0]) press(cell);
    // Only a figure that a press selected can be dragged; swap clears pressed, so one drag gives
    // at most one swap.
    if (input.buttonDown[0] && pointerMoved && pressed) drag();
    if (input.buttonReleased[0]) release(cell);
}

// Turns the pointer into coordinates from the table's top left corner, undoing its rotation by way
// of distance and angle from the centre. With the table at (200, 200), 160 by 160, scale 1 and
// angle 0, a pointer at (240, 200) gives dx -40, r 40 and phi 270, so localX is 80 + 40 = 120 and
// localY is 80.
void VyScenesMatch3::updatePointer(float mx, float my) {
    previousLocalX = localX;
    previousLocalY = localY;
    const ZSceneElement *table = frame.element;
    // The pointer is in game coordinates: the layout's offset is already part of it.
    const float dx = (table ? table->cells().x().numberOr0() : frame.elementX) - mx;
    const float dy = (table ? table->cells().y().numberOr0() : frame.elementY) - my;
    const float r = std::sqrt(dx * dx + dy * dy);
    // The arguments are x first, so the angle is measured from the y axis; that is why the sine
    // below gives x and the cosine gives y.
    float phi = std::atan2(dx, dy) * kDegreesPerRadian;
    if (phi < 0.0f) phi += 360.0f;
    float angle = frame.angle;
    if (angle >= 360.0f) angle -= 360.0f;
    const float w = frame.baseWidth * frame.scaleX, h = frame.baseHeight * frame.scaleY;
    localX = w / 2.0f - ZTrigTables::sinDeg(phi - angle) * r;
    localY = h / 2.0f - ZTrigTables::cosDeg(phi - angle) * r;
    // Compares local positions, so a table that moves under a still pointer counts as movement
    // too.
    pointerMoved = localX != previousLocalX || localY != previousLocalY;
}

// Null outside the table. The negated test also turns away NaN, and a table of width or height 0
// has no inside, so the divisions below are not reached with it. With 160 units and 8 columns a
// column is 20 wide, and localX 120 falls in column 6.
VyScenesMatch3::Cell *VyScenesMatch3::cellUnderPointer() {
    const float w = frame.baseWidth * frame.scaleX, h = frame.baseHeight * frame.scaleY;
    if (!(localX >= 0.0f && localX < w && localY >= 0.0f && localY < h)) return nullptr;
    return board.cell(truncateToInt(localX / (w / float(board.columns))),
                      truncateToInt(localY / (h / float(board.rows))));
}

// Grows the figure under the pointer to 1.2 and shrinks it back to 1 when the pointer leaves. One
// figure is hovered at a time: going straight from one to another lets go of the first in this
// call and takes the second in the next.
void VyScenesMatch3::hover(Cell *cell) {
    Figure *under = cell && cell->inputEnabled && cell->occupied ? cell->figure : nullptr;
    if (under && !hovered && !under->moving && !(under->type & kUnselectable) && !under->hasEffects()) {
        hovered = under;
        addEffect(std::make_unique<EffectExpand>(*this, *under, 1.2f, 0.01f));
        return;
    }
    if (!hovered || under == hovered) return;
    // A freed figure must not get an effect, and one that has not grown has nothing to shrink.
    if (!hovered->free && hovered->scaleX > 1.0f && hovered->scaleY > 1.0f)
        addEffect(std::make_unique<EffectExpand>(*this, *hovered, 1.0f, -0.01f));
    hovered = nullptr;
}

// Decides what a press means from the figure pressed and the current selection. An empty or
// disabled cell and a fixed figure clear the selection, a moving figure leaves it alone, and an
// unselectable one shakes.
void VyScenesMatch3::press(Cell *cell) {
    Figure *figure = cell && cell->inputEnabled && cell->occupied ? cell->figure : nullptr;
    if (!figure) {
        clearSelection();
        return;
    }
    if (figure->moving) return;
    if (figure->type & kFixed) {
        clearSelection();
        return;
    }
    // Both set means a swap was already started; that pair is let go first, so this press begins a
    // new selection.
    if (selected && partner) clearSelection();
    const bool selectable = !(figure->type & kUnselectable);
    auto shake = [this](Figure &refused) { addEffect(std::make_unique<EffectShake>(*this, refused, 2.0f)); };
    if (!selected) {
        if (!selectable) {
            shake(*figure);
            return;
        }
        pressed = selected = figure;
        pressX = localX;
        pressY = localY;
        showSelection();
        return;
    }
    if (figure == selected) {
        clearSelection();
        return;
    }
    if (!selectable) {
        clearSelection();
        shake(*figure);
        return;
    }
    // Distance in steps along columns and rows: (4, 3) to (4, 4) is 1, while the diagonal (5, 4)
    // is 2 and becomes a new selection instead of a swap.
    const Cell *at = selected->cell;
    const int distance = at ? std::abs(at->column - cell->column) + std::abs(at->row - cell->row) : 0;
    // A press on a neighbour is taken as a drag from the first press: its length and main
    // direction, not the cell pressed, pick the swap.
    if (distance == 1) {
        drag();
        return;
    }
    clearSelection();
    selected = figure;
    pressX = localX;
    pressY = localY;
    showSelection();
}

// Swaps once the pointer is further from the press point than a fifth of the cell's diagonal. For
// cells of 20 by 20 the limit is about 5.66, so an offset of (6, 2), about 6.32 long, swaps with
// the right neighbour. Equal offsets count as vertical.
void VyScenesMatch3::drag() {
    if (!selected || partner || !selected->cell) return;
    const float dx = localX - pressX, dy = localY - pressY;
    const float cw = board.cellWidth * frame.scaleX, ch = board.cellHeight * frame.scaleY;
    if (!(std::sqrt(dx * dx + dy * dy) > 0.2f * std::sqrt(cw * cw + ch * ch))) return;
    int column = selected->cell->column, row = selected->cell->row;
    if (std::fabs(dx) > std::fabs(dy)) column += dx > 0.0f ? 1 : -1;
    else row += dy > 0.0f ? 1 : -1;
    if (Cell *target = board.cell(column, row)) swap(*selected, *target);
}

// The click goes to the figure under the pointer at release, which need not be the one pressed;
// the selection is not touched.
void VyScenesMatch3::release(Cell *cell) {
    if (cell && cell->inputEnabled && cell->occupied && cell->figure) raise(Event::Click, *cell->figure);
}

// Sends both figures towards each other's cell and then decides whether they stay. One of them
// completing a shape is enough to keep the swap; otherwise both get a move back.
void VyScenesMatch3::swap(Figure &a, Cell &target) {
    Cell *origin = a.cell;
    if (!origin || !target.occupied || !target.figure || !target.inputEnabled ||
        (target.type & (kCellWall | kCellLocked)))
        return;
    Figure &b = *target.figure;
    if (b.type & (kUnselectable | kFixed)) return;
    const float moveSpeed = speed();
    Effect *moveA = addEffect(std::make_unique<EffectMove>(*this, a, target.centreX, target.centreY, moveSpeed));
    Effect *moveB = addEffect(std::make_unique<EffectMove>(*this, b, origin->centreX, origin->centreY, moveSpeed));
    // Both tests run before the cells are exchanged; a result of 0 or more is an index into
    // kShapes.
    const bool bHolds = board.strictShape(b, origin->column, origin->row) >= 0;
    const bool aHolds = board.strictShape(a, target.column, target.row) >= 0;
    if (aHolds || bHolds) {
        // The cells change hands at once while the figures are still drawn on their way; removal
        // and the move event are tied to the moves.
        putIntoCell(a, target);
        putIntoCell(b, *origin);
        moveA->callbacks.push_back(&VyScenesMatch3::clearSelectionOf);
        if (aHolds) moveA->callbacks.push_back(&VyScenesMatch3::removeShapeOf);
        moveA->callbacks.push_back(&VyScenesMatch3::raiseMoveOf);
        if (bHolds) moveB->callbacks.push_back(&VyScenesMatch3::removeShapeOf);
    } else {
        // The cells were never exchanged, so only the drawing has to go back. The selection is
        // cleared from the second move of b.
        moveA->then(std::make_unique<EffectMove>(*this, a, origin->centreX, origin->centreY, moveSpeed));
        moveB->then(std::make_unique<EffectMove>(*this, b, target.centreX, target.centreY, moveSpeed))
            ->callbacks.push_back(&VyScenesMatch3::clearSelectionOf);
    }
    selected = &a;
    partner = &b;
    showSelection();
    // A speed of 0 moves at once: nothing to wait for.
    const float dx = target.centreX - origin->centreX, dy = target.centreY - origin->centreY;
    // Distance over speed is one move in ticks, and three times that covers the way there and back
    // with a margin: 40 units at speed 4 lock 30 ticks. A tiny speed is held at kMaxLockTicks.
    if (moveSpeed > 0.0f)
        inputLockedUntil =
            tickCounter + truncateToRange(std::sqrt(dx * dx + dy * dy) / moveSpeed * 3.0f, 0, kMaxLockTicks);
    // Stops takeInput from dragging on while the button is still held.
    pressed = nullptr;
}

// ---- selection ----

void VyScenesMatch3::showSelection() {
    const FigureDefinition *selection = board.definition(selectionDefinition);
    auto show = [&](Figure &figure, int layer) {
        figure.visuals[kBackground].animated = true;
        Visual &overlay = figure.visuals[kOverlay];
        if (selection) bindVisual(figure, overlay, *selection, false);
        overlay.visible = true;
        overlay.animated = true;
        // Selected is raised only when the layer changes to 2, so the repeated call from swap does
        // not announce the same figure twice.
        const bool raised = figure.layer != layer;
        figure.layer = layer;
        if (layer == 2 && raised) raise(Event::Selected, figure);
    };
    if (selected) show(*selected, 2);
    if (partner) show(*partner, 1);
}

// Undoes showSelection for whichever of the two is set, and puts the background back on its first
// frame.
void VyScenesMatch3::clearSelection() {
    for (Figure *figure : {selected, partner}) {
        if (!figure) continue;
        Visual &background = figure->visuals[kBackground];
        background.animated = false;
        background.frame = 0;
        Visual &overlay = figure->visuals[kOverlay];
        overlay.visible = false;
        overlay.animated = false;
        figure->layer = 0;
    }
    selected = partner = nullptr;
}

// ---- cells and hints ----

void VyScenesMatch3::updateCells() {
    // Rows go from the bottom up, so a figure leaves its cell before the one above is looked at
    // and a column can fall together in one tick.
    for (int column = board.columns - 1; column >= 0; column--)
        for (int row = board.rows - 1; row >= 0; row--) {
            Cell &cell = *board.cell(column, row);
            if (cell.occupied && cell.figure) {
                updateFigureInCell(cell);
                continue;
            }
            if (cell.figure) {
                // A figure that still names this cell stood here last; one that moved on is kept.
                if (!cell.figure->free && (cell.figure->cell == &cell || !cell.figure->cell)) freeFigure(*cell.figure);
                cell.figure = nullptr;
            }
            // Reached only by cells found empty, so a source whose figure falls away in this tick
            // is refilled on the next.
            if (cell.type & kCellSource) refill(cell);
        }
}

void VyScenesMatch3::updateFigureInCell(Cell &cell) {
    Figure &figure = *cell.figure;
    screenRect(figure);
    updateParticleVisuals(figure);
    stepFigureEffects(figure);
    // The effects just stepped may have removed the figure or put another in the cell, so nothing
    // below may use it unless it still stands here.
    if (!cell.occupied || cell.figure != &figure) return;
    if (!figure.hasEffects() && (figure.x != cell.centreX || figure.y != cell.centreY))
        addEffect(std::make_unique<EffectMove>(*this, figure, cell.centreX, cell.centreY, speed()));
    if (figure.destroying || figure.moving || (figure.type & kFixed)) return;
    // Falling comes first, so a landed figure is matched only where it can go no further. The
    // selected figure is exempt from the removal.
    if (!fall(figure) && figure.landed) {
        figure.landed = false;
        if (!figure.destroying && board.strictShape(figure, cell.column, cell.row) >= 0 && &figure != selected)
            removeShape(figure);
        // A figure whose removal has begun carries effects already and gets neither the event nor
        // the bounce.
        if (!figure.hasEffects()) {
            raise(Event::Droped, figure);
            addEffect(std::make_unique<EffectPingPong>(*this, figure, pingPongValue(pingPongOffsetCell),
                                                       pingPongValue(pingPongSpeedCell)));
        }
    }
    figure.landed = false;
}

// Counts ticks and shakes a possible move once the hint time is reached: with 300, the tick that
// finds the counter at 300 searches and starts again from 0. A time of 0 turns hints off, and with
// them this call of hintSearch.
void VyScenesMatch3::updateHints() {
    const float hint = hintTicks();
    if (hint != 0.0f && hintCounter >= hint) {
        Figure *figure = hintSearch();
        if (figure && !figure->hasEffects() && !(figure->type & kUnselectable))
            addEffect(std::make_unique<EffectShake>(*this, *figure, 5.0f));
        hintCounter = 0.0f;
    }
    if (hint == 0.0f && hintCounter > 500.0f) hintCounter = 0.0f;
    hintCounter += 1.0f;
}
