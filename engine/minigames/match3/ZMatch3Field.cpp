/*
 * Runs the cells of a board: each holds at most one figure, moves it in, swaps it and may spawn
 * new ones. A move changes ownership at once: the figure hangs under its new cell from the start,
 * and moveOffsetX and moveOffsetY, which begin at the old place, shrink to zero in moveStep(). The
 * state tells what happens on arrival: a swap is checked by the board, a fall lands or makes way
 * for a further drop. Landed cells are reported through the board's landedList. A spawner fills
 * its empty cell through the same offsets, asking the script about each figure.
 */
#include "engine/minigames/match3/ZMatch3Field.h"

#include "engine/minigames/match3/ZMatch3Effects.h"
#include "engine/minigames/match3/ZMatch3Figure.h"
#include "engine/minigames/match3/ZMatch3Table.h"

#include "framework/system/KRandom.h"

#include <cmath>

namespace NSMatch3 {

// ---- cell ----

ZField::ZField() : ZElement(kCell) { busyTime.setNumber(-1.0f); }

ZField::~ZField() {
    // Clears the figure's pointer to this cell, which would dangle otherwise; the figure itself is
    // not deleted.
    if (figure) detach();
}

void ZField::setup(const ZInfoTable::Cell &record, ZTable &owner) {
    board = &owner;
    exists = (record.flags & ZInfoTable::kExists) != 0;
    frozen = (record.flags & ZInfoTable::kFrozen) != 0;
    closed = (record.flags & ZInfoTable::kClosed) != 0;
    unmatched = (record.flags & ZInfoTable::kUnmatched) != 0;
    // The flags above are taken over even by a busy cell; its figure and spawner are left alone.
    if (!exists || isBusy()) return;
    if (record.initialKind != -1) {
        if (!figure) owner.placeFigure(*this, record.initialKind);
        ZValue out;
        owner.fireSpawn(figure, out);
        // A figure of the starting layout is at rest; attach() alone would leave an idle cell
        // settling.
        state = kIdle;
    }
    if (record.hasSpawner) {
        if (!spawner) spawner = std::make_unique<ZSpawner>(*this);
        spawner->setup(record);
    }
}

void ZField::attach(ZFigure *f) {
    figure = f;
    f->row.setNumber(float(row));
    f->column.setNumber(float(column));
    f->cell = this;
    children.push_back(f);
    f->parent = this;
    // A state other than idle is kept, so a caller that wants a swap must set it before attaching.
    if (state == kIdle) state = kSettling;
}

ZFigure *ZField::detach() {
    ZFigure *f = figure;
    if (f) {
        f->cell = nullptr;
        removeChild(f);
    }
    figure = nullptr;
    // Done for an empty cell too, so a detach always stops the cell's move.
    state = kIdle;
    return f;
}

void ZField::moveFigureFrom(ZField &source, bool settle) {
    // The source is emptied before this cell's own figure is passed back to it. The nested call
    // therefore finds an empty target and goes no deeper.
    ZFigure *f = source.detach();
    if (!f) return;
    bool plain = true;
    if (figure) {
        source.moveFigureFrom(*this, settle);
        plain = settle;
    }
    // A move into an empty cell settles whatever the argument says. When two figures change
    // places, settle picks between two independent falls and a swap that the board has to approve.
    if (plain) {
        state = kSettling;
    } else {
        state = kSwapping;
        source.state = kSwapping;
    }
    attach(f);
    partner = &source;
    // The figure starts where it was seen last: from a source at x 0 to a cell at x 64 the offset
    // begins at -64.
    moveOffsetX = source.x + source.offsetX - x;
    moveOffsetY = source.y + source.offsetY - y;
    moveAngle = std::atan2(moveOffsetY, moveOffsetX);
}

void ZField::resetForDetach() {
    if (figure) figure->clearEffects();
    state = kIdle;
    offsetX = offsetY = 0.0f;
    moveOffsetX = moveOffsetY = 0.0f;
    busyTime.setNumber(-1.0f);
    markCounter = -1;
    matchList.clear();
}

bool ZField::isSelectable() const {
    return exists && !isBusy() && figure && state == kIdle && !frozen && figure->maySelect() && markCounter < 0;
}

void ZField::recheck() {
    state = kIdle;
    offsetX = offsetY = 0.0f;
    moveOffsetX = moveOffsetY = 0.0f;
    // Queues the cell like one whose figure has just landed.
    board->landedList.push_back(this);
    busyTime.setNumber(-1.0f);
    markCounter = -1;
    recheckFlag = true;
    matchList.clear();
}

void ZField::update() {
    // From -1 the counter reaches -2000, the next multiple of 2000, after 1999 ticks. A cell that
    // is busy at that moment waits for the following multiple.
    markCounter--;
    if (busyTime.isNumber() && busyTime.number > 0.0f) {
        // Counted in seconds at 100 ticks each: 1.5 keeps the cell busy for 150 ticks. The count
        // is raised before ZElement::update(), which turns it into wasBusy.
        busyTime.number -= 0.01f;
        busyCount++;
    }
    // A resting cell is looked at again every 1999 ticks, a marked one when its mark runs out.
    if (markCounter % 2000 == 0 && exists && !isBusy()) recheck();
    ZElement::update();

    if (exists && !isBusy() && figure && state == kIdle && !frozen && figure->maySelect() && markCounter < 0) {
        scaleX = scaleY = 1.0f + 0.05f * hoverAmount;
        offsetY = -0.05f * height * hoverAmount;
    } else {
        scaleX = scaleY = 1.0f;
    }
    // Without fresh hovering the highlight falls below half in seven ticks.
    hoverAmount *= 0.9f;

    moveStep();

    // The light moves on when 70 percent of its time is left: with a duration of 10 that is at
    // counter 7, in the fourth update. The neighbours start with the full duration and pass it on
    // in turn.
    if (std::trunc(lightCounter) == std::trunc(lightDuration * 0.7f)) {
        for (ZField *next : {board->neighbour(this, 1, 0), board->neighbour(this, 0, 1)}) {
            if (!next) continue;
            next->lightCounter = next->lightDuration = lightDuration;
        }
    }
    lightCounter -= 1.0f;
    if (state == kIdle) clipFlag = false;
}

void ZField::moveStep() {
    if (state != kIdle) board->resetIdle();
    switch (state) {
        case kSwapArrived:
            // The first cell to arrive waits here; the update that finds both arrived decides for
            // the pair.
            if (partner && partner->state == kSwapArrived) {
                ZField &other = *partner;
                state = other.state = kIdle;
                if (!board->checkSwap(*this, other)) {
                    moveFigureFrom(other, false);
                    // Overrides the swapping state the move has just set; otherwise the way back
                    // would end in another checkSwap().
                    state = other.state = kSwappingBack;
                }
            }
            return;
        case kLanded:
            state = kIdle;
            moveOffsetX = moveOffsetY = 0.0f;
            board->landedList.push_back(this);
            addEffect(std::make_unique<ZEffectBounce>(moveAngle, *this));
            return;
        case kSwapping:
        case kSwappingBack:
        case kSettling: break;
        default: return;
    }
    const float v = board->dropSpeed();
    const float length = std::sqrt(moveOffsetX * moveOffsetX + moveOffsetY * moveOffsetY);
    if (length > v) {
        // A speed of 0 keeps every move in progress.
        const float kept = (length - v) / length;
        moveOffsetX *= kept;
        moveOffsetY *= kept;
        board->resetIdle();
        return;
    }
    moveOffsetX = moveOffsetY = 0.0f;
    if (state == kSwapping) {
        state = kSwapArrived;
    } else if (state == kSwappingBack) {
        state = kIdle;
        partner = nullptr;
    } else {
        ZField *next = board->neighbour(this, 0, 1);
        if (next && next->exists) {
            // The state stays settling with no offset left, so the question is asked again next
            // tick.
            if (next->state != kIdle) return;  // wait for the cell ahead
            // If the cell ahead can receive the figure, this one goes idle without landing, so
            // there is no bounce and no entry in landedList before the fall is over.
            state = next->canReceive() ? kIdle : kLanded;
        } else {
            state = kLanded;
        }
    }
}

// ---- spawner ----

void ZSpawner::setup(const ZInfoTable::Cell &record) {
    sides = record.spawnerSides;
    sequenceMode = record.sequenceMode != 0;
    sequenceLoop = record.sequenceLoop != 0;
    position = 0;
    sequence.clear();
    if (sequenceMode) sequence.assign(record.sequence.begin(), record.sequence.end());
    chances = record.chances;
    float sum = 0.0f;
    for (float chance : chances) sum += chance;
    // Scales the chances to percent: 1, 1 and 2 become 25, 25 and 50. A sum of zero is left as it
    // is, which avoids the division.
    if (sum * 0.01f > 0.0f)
        for (float &chance : chances) chance /= sum * 0.01f;
}

bool ZSpawner::servesSide() const {
    const int side = cell.board->dropSide;
    // A drop side outside 0 to 3 is served by every spawner.
    return side < 0 || side > 3 || sides[size_t(side)] != 0;
}

bool ZSpawner::trySpawn() {
    attempts = 0;
    ZTable &board = *cell.board;
    if (!servesSide() || cell.figure) return false;
    // Only a missing or moving cell ahead stops a spawn; a hole there does not.
    const ZField *next = board.neighbour(&cell, 0, 1);
    if (!next || next->state != ZField::kIdle) return false;
    // The new figure starts one cell against the drop direction, outside the board, and slides in.
    const ZPoint offset{next->offsetX + cell.x - next->x, next->offsetY + cell.y - next->y};
    if (sequenceMode) {
        if (sequenceLoop && position >= int(sequence.size())) position = 0;
        // The position advances even if the spawn then fails. A sequence that is empty, or used up
        // without looping, falls through to a random kind.
        if (position < int(sequence.size())) return spawnKind(sequence[size_t(position++)], offset);
    }
    return randomSpawn(offset);
}

bool ZSpawner::randomSpawn(ZPoint offset) {
    // The number is drawn first, even when no kind has a chance: the generator's sequence stays
    // the one the level was made with.
    const float drawn = float(KRandom::next() % 10000) * 0.01f;
    int largest = -1;
    // The first kind with the highest chance is the fallback for a draw above the final sum, which
    // rounding can leave slightly below 100.
    for (int i = 0; i < ZInfoTable::kKinds; i++)
        if (chances[size_t(i)] > 0.0f && (largest < 0 || chances[size_t(i)] > chances[size_t(largest)])) largest = i;
    if (largest < 0) return false;
    float sum = 0.0f;
    int kind = largest;
    for (int i = 0; i < ZInfoTable::kKinds; i++) {
        sum += chances[size_t(i)];
        // A kind without a chance is never drawn, even by a draw of 0.
        if (chances[size_t(i)] > 0.0f && drawn <= sum) {
            kind = i;
            break;
        }
    }
    return spawnKind(kind, offset);
}

bool ZSpawner::spawnKind(int kind, ZPoint offset) {
    ZTable &board = *cell.board;
    ZFigure *figure = board.placeFigure(cell, kind);
    ZValue out;
    // A kind outside the kind table makes no figure at its turn; the script still hears of the
    // turn, and its answer has no figure to act on.
    if (!figure) {
        board.fireSpawn(nullptr, out);
        return false;
    }
    if (!board.fireSpawn(figure, out)) {
        // Detached before release, so the cell does not keep a pointer to a figure it has given
        // back.
        cell.detach();
        board.releaseFigure(figure);
        return false;
    }
    // The script may answer with another kind. A kind of 0 or more is placed without asking again;
    // a negative one draws at random and asks once more.
    if (out.isNumber()) return replace(truncated(out.number), offset);
    slideIn(offset);
    return true;
}

void ZSpawner::slideIn(ZPoint offset) {
    // Stays set until update() finds the cell idle, so it covers the whole way in.
    cell.clipFlag = true;
    cell.moveOffsetX = offset.x;
    cell.moveOffsetY = offset.y;
    cell.figure->update();
}

bool ZSpawner::replace(int kind, ZPoint offset) {
    // Bounds the recursion through randomSpawn() and spawnKind() when a script keeps answering
    // with negative numbers. trySpawn() starts the count at 0, so eleven replacements are made and
    // the twelfth request keeps the figure already there.
    if (attempts > 10) {
        attempts = 0;
        return true;
    }
    attempts++;
    ZTable &board = *cell.board;
    board.releaseFigure(cell.detach());
    if (kind < 0) return randomSpawn(offset);
    if (!board.placeFigure(cell, kind)) return false;
    slideIn(offset);
    return true;
}

}  // namespace NSMatch3
