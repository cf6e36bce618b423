// The player's moves (picking up, clicking and dragging to swap), the match search, the search
// for possible moves behind the hint, the shuffle when none is left, pulses and the light wave.

#include "engine/minigames/match3/ZMatch3Effects.h"
#include "engine/minigames/match3/ZMatch3Table.h"

#include "engine/content/element/ZSceneElement.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "framework/system/KRandom.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace NSMatch3 {

namespace {

// Match-search steps (lateral, along): steps 1 and 4 of a row lie on one axis (line A), steps 2
// and 3 on the other (line B). Step 4 of a row leads to the partner of a swap.
constexpr int kSearch[4][4][2] = {
    {{0, -1}, {1, 0}, {-1, 0}, {0, 1}},
    {{1, 0}, {0, 1}, {0, -1}, {-1, 0}},
    {{0, 1}, {1, 0}, {-1, 0}, {0, -1}},
    {{-1, 0}, {0, 1}, {0, -1}, {1, 0}},
};

// Move directions 0-3 as (lateral, along).
constexpr int kMoves[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// Whether a cell's figure may take part in a match now.
bool takesPart(const ZField *cell) {
    // Null answers no, so a neighbour can be passed in unchecked. A mark counter of zero or more
    // means the cell already belongs to a match under way, which keeps it out of a second one.
    return cell && cell->exists && !cell->isBusy() && cell->figure && cell->state == ZField::kIdle &&
           !cell->unmatched && cell->figure->mayMatch() && cell->markCounter < 0;
}

}  // namespace

// Turns a screen direction (0 up, 1 right, 2 down, 3 left) into one relative to the fall, where 2
// is always the way figures drop. With drop side 1, screen right gives (1 + 1) & 3 = 2; with drop
// side 0, screen up gives (0 - 2) & 3 = 2. The mask wraps negative results back into 0-3.
int ZTable::toMoveDirection(int d) const {
    switch (dropSide) {
        case 0: return (d - 2) & 3;
        case 1: return (d + 1) & 3;
        case 3: return (d - 1) & 3;
        default: return d;
    }
}

ZField *ZTable::moveNeighbour(const ZField *cell, int direction) const {
    if (direction < 0 || direction > 3) return nullptr;
    return neighbour(cell, kMoves[direction][0], kMoves[direction][1]);
}

// Both fields are cleared before the event fires, so whatever the script sets off finds the board
// with no selection.
void ZTable::dropSelection() {
    ZFigure *figure = selectedFigure;
    const bool wasSelected = selectedCell != nullptr;
    selectedCell = nullptr;
    selectedFigure = nullptr;
    if (wasSelected && figure) fireFigure(events->onDiselect, figure);
}

// One input step: it updates the hover, then reads the held button as a press or a drag. A press
// goes to click; moving far enough while still holding goes to dragMove. A release ends the press
// without any action of its own.
void ZTable::mouseInput() {
    const VySceneHost *host = scene.host();
    if (columns <= 0 || rows <= 0 || !host) return;
    // The tick's input: where the pointer is, whether the primary button went down this tick and
    // whether it is held.
    const VyInputSnapshot &input = host->input();
    VyPoint local;
    const bool onElement = element.hitTest(VyPoint{input.pointerX, input.pointerY}, &local);
    const float cw = width / float(columns) * scaleX;
    const float ch = height / float(rows) * scaleY;
    // A pressed cell that has become unselectable is forgotten. wasDown stays set, so the button
    // must be released before it can press again.
    if (pressedCell && !pressedCell->isSelectable()) {
        pressedCell = nullptr;
        return;
    }
    auto cellUnder = [&]() -> ZField * {
        if (!onElement || cw == 0.0f || ch == 0.0f) return nullptr;
        // With 9 columns over a scaled width of 450 a cell is 50 wide, and x = 120 falls in column
        // 2. The negated test below also refuses NaN, and it keeps negative values from being cut
        // to column or row 0.
        const float c = local.x / cw, r = local.y / ch;
        if (!(c >= 0.0f && r >= 0.0f && c < float(columns) && r < float(rows))) return nullptr;
        return cellAt(int(c), int(r));
    };
    ZField *under = cellUnder();
    if (under) {
        if (under->isSelectable()) {
            // The fade restarts at 1 on a new cell and shrinks by a fifth each step, so the hover
            // amount goes 0.2, 0.36, 0.488 and on toward 1.
            if (under != hoverCell) hoverFade = 1.0f;
            hoverCell = under;
            hoverFade *= 0.8f;
            under->hoverAmount = 1.0f - hoverFade;
        }
    } else {
        hoverFade = 1.0f;
        hoverCell = nullptr;
    }

    // The board reads whether the button is held and keeps its own record of the last reading:
    // held now and not at its last input step is a press.
    if (!input.buttonHeld[0]) {
        wasDown = false;
        pressedCell = nullptr;
        return;
    }
    if (wasDown) {
        if (!pressedCell) return;
        // The difference is press minus present position, so a positive dx means a move to the
        // left: pressed at 100 and now at 70 gives 30 and direction 3. Equal distances count as
        // horizontal.
        const float dx = pressX - local.x, dy = pressY - local.y;
        if (std::hypot(dx, dy) < valueOr(requiredDistance, 20.0f)) return;
        int screen;
        if (std::fabs(dx) >= std::fabs(dy)) screen = dx > 0.0f ? 3 : 1;
        else screen = dy > 0.0f ? 0 : 2;
        // Clearing the pressed cell first lets one press start one drag at most; the rest of the
        // hold returns early above.
        ZField *dragged = pressedCell;
        pressedCell = nullptr;
        dragMove(dragged, toMoveDirection(screen));
        return;
    }
    if (onElement) {
        if (under) {
            pressedCell = under;
            click(under);
            pressX = local.x;
            pressY = local.y;
        }
    } else {
        click(nullptr);
    }
    wasDown = true;
}

// Selects when nothing is selected, tries a swap with a direct neighbour, moves the selection to a
// cell farther off, and deselects on the same cell or one without a figure. Null, a press outside
// the element, also deselects.
void ZTable::click(ZField *cell) {
    if (!cell) {
        if (selectedCell) dropSelection();
        return;
    }
    auto select = [this](ZField *c) {
        // The script can refuse the selection, and then nothing is selected.
        if (c->figure && fireFigure(events->onSelect, c->figure)) {
            selectedCell = c;
            selectedFigure = c->figure;
        }
    };
    if (!selectedCell) return select(cell);
    if (cell->figure && cell != selectedCell) {
        const int dc = cell->column - selectedCell->column, dr = cell->row - selectedCell->row;
        if (std::abs(dc) + std::abs(dr) != 1) {
            dropSelection();
            return select(cell);
        }
        // Exactly one of dc and dr is non-zero here, and it is 1 or -1, so the last case can only
        // be dc = -1, left.
        const int screen = dr < 0 ? 0 : dc > 0 ? 1 : dr > 0 ? 2 : 3;
        return dragMove(selectedCell, toMoveDirection(screen));
    }
    dropSelection();
}

// Goes on only while the cell is the selected one and still holds the figure that was selected,
// since figures can change cells in between. The script hears the direction relative to the fall
// and may stop the move; the selection then stays.
void ZTable::dragMove(ZField *cell, int direction) {
    if (!cell || cell != selectedCell || !cell->figure || cell->figure != selectedFigure) return;
    if (!fireDrag(cell->figure, direction)) return;
    if (ZField *target = moveNeighbour(cell, direction)) trySwap(*cell, *target);
}

// Searches before anything moves, each cell being tested as if it held the other's figure. The
// script is asked through onMix only when a match would result; a swap without one goes ahead
// unasked. A match list that is not empty blocks further swaps of its cell until checkSwap clears
// it.
void ZTable::trySwap(ZField &cell, ZField &target) {
    if (!cell.isSelectable() || !target.isSelectable() || !cell.matchList.empty() || !target.matchList.empty()) return;
    const bool targetMatches = matchSearch(target, target.matchList, &cell, false);
    const bool cellMatches = matchSearch(cell, cell.matchList, &target, false);
    if (targetMatches || cellMatches) {
        // The marks keep these cells out of other searches, the hint and the shuffle while the
        // swap runs.
        for (ZField *c : target.matchList) c->markCounter = 200;
        for (ZField *c : cell.matchList) c->markCounter = 200;
        if (!fireMix(cell.figure, target.figure)) {
            // Refused: the marked cells rest until their mark runs out and are looked at again.
            target.matchList.clear();
            cell.matchList.clear();
            return;
        }
    }
    cell.moveFigureFrom(target, false);
    dropSelection();
}

// Judges a swap once the figures have changed places, so the searches run without a partner. False
// means that neither cell matched and the script did not object.
bool ZTable::checkSwap(ZField &cell, ZField &partner) {
    for (ZField *owner : {&cell, &partner}) {
        // The marks set by trySwap must go first, because takesPart turns down marked cells and
        // both searches would fail.
        for (ZField *c : owner->matchList) c->markCounter = -1;
        owner->matchList.clear();
    }
    const bool cellMatches = matchSearch(cell, cell.matchList, nullptr, false);
    const bool partnerMatches = matchSearch(partner, partner.matchList, nullptr, false);
    if (cellMatches || partnerMatches) {
        for (ZField *owner : {&cell, &partner})
            if (atBorder(owner)) fireFigure(events->onDropToBorder, owner->figure);
    }
    // This fires even with two empty lists. When the script answers no, the effects are skipped
    // and the result is true, match or not.
    if (!fireMatch(cell.matchList, partner.matchList, true)) {
        cell.matchList.clear();
        partner.matchList.clear();
        return true;
    }
    for (ZField *owner : {&cell, &partner}) {
        std::vector<ZField *> &list = owner->matchList;
        // The list includes the swapped cell itself, which matchSearch puts first. Four or more
        // cells share one effect held by that cell; exactly three get an implosion each.
        if (list.size() > 3) {
            list.front()->addEffect(std::make_unique<ZEffectMatch4>(list));
        } else {
            for (ZField *c : list)
                if (c->figure) c->addEffect(std::make_unique<ZEffectImplode>(*c, *this));
        }
        list.clear();
    }
    return cellMatches || partnerMatches;
}

// Adds to out, which it does not clear, the cell and each line through it with at least two more
// figures of its kind. Two alike on the left and one above give 3 cells; two on the left and two
// above give 5, the cell itself listed once. With a partner, the cell is tested as if it already
// held the partner's figure. With settle, figures count whatever state their cells are in, which
// shuffle uses to test an exchange it has just made.
bool ZTable::matchSearch(ZField &cell, std::vector<ZField *> &out, ZField *partner, bool settle) {
    if (partner && !takesPart(partner)) return false;
    const bool settled = settle && cell.figure && cell.markCounter < 0;
    if (!settled && !takesPart(&cell)) return false;
    int kind = cell.figure->kindId;
    int row = 0;
    int lastStep = 4;
    if (partner) {
        // Swapping two of a kind would change nothing, so it is never a match.
        if (partner->figure->kindId == kind) return false;
        kind = partner->figure->kindId;
        row = -1;
        // Picks the row whose last step leads to the partner and leaves that step out, since the
        // partner's place would then hold the other kind. A partner at (1, 0) picks row 3, which
        // looks at (-1, 0), (0, 1) and (0, -1). A partner that is no direct neighbour finds no
        // row.
        for (int r = 0; r < 4 && row < 0; r++)
            if (neighbour(&cell, kSearch[r][3][0], kSearch[r][3][1]) == partner) row = r;
        if (row < 0) return false;
        lastStep = 3;
    }
    std::vector<ZField *> lineA, lineB;
    for (int step = 0; step < lastStep; step++) {
        std::vector<ZField *> &line = step == 0 || step == 3 ? lineA : lineB;
        for (ZField *next = neighbour(&cell, kSearch[row][step][0], kSearch[row][step][1]); next;
             next = neighbour(next, kSearch[row][step][0], kSearch[row][step][1])) {
            if (!(settle && next->figure) && !takesPart(next)) break;
            if (!next->figure || next->figure->kindId != kind) break;
            line.push_back(next);
        }
    }
    if (lineA.size() < 2 && lineB.size() < 2) return false;
    out.push_back(&cell);
    if (lineA.size() >= 2) out.insert(out.end(), lineA.begin(), lineA.end());
    if (lineB.size() >= 2) out.insert(out.end(), lineB.begin(), lineB.end());
    return true;
}

// Tries the four swaps of every cell from the last to the first, without moving anything, and
// stops once the list is full. A swap can be listed twice, once from each of its cells.
void ZTable::findMoves() {
    moves.clear();
    std::vector<ZField *> first, second;
    for (int i = cellCount() - 1; i >= 0; i--) {
        ZField &cell = cells[size_t(i)];
        if (!takesPart(&cell)) continue;
        for (int direction = 0; direction < 4; direction++) {
            ZField *other = moveNeighbour(&cell, direction);
            if (!other) continue;
            first.clear();
            second.clear();
            matchSearch(cell, first, other, false);
            matchSearch(*other, second, &cell, false);
            // A list is either empty or at least 3 long, so this drops swaps that match on neither
            // side.
            if (first.size() <= 2 && second.size() <= 2) continue;
            if (int(moves.size()) == kMaxMoves) return;
            moves.push_back(Move{&cell, other, int(first.size() + second.size()), direction});
        }
    }
}

// idleCount is set back by most events. Past 100 the moves are searched anew at each step, and a
// board with none is shuffled. With the defaults the hint is placed at 1000 with alpha 0.1,
// brightens by 0.1 a step up to 1, and from 1100 on loses a tenth of its alpha each step until
// 2000.
void ZTable::hintStep() {
    if (idleCount > 100) {
        findMoves();
        if (moves.empty()) {
            shuffle();
            idleCount = 0;
            return;
        }
    }
    // The hint figure's base alpha, faded in and out here.
    ZSceneElementCells *cells = hintFigure ? &hintFigure->element.cells() : nullptr;
    const ZValue *a = cells ? &cells->a() : nullptr;
    const int period = truncated(valueOr(hintTime, 1000.0f));
    const int shown = truncated(valueOr(hintDuration, 100.0f));
    // A hint period below one tick shows no hint: a shown one fades out.
    if (period < 1 || idleCount < period) {
        if (a && a->isNumber()) cells->setBaseAlpha(a->number * 0.9f);
        return;
    }
    if (idleCount % period == 0) {
        if (moves.empty() || !hintFigure) return;
        const Move &move = moves[KRandom::next() % moves.size()];
        // The hint sits halfway between the two cells to be swapped.
        hintFigure->x = (move.cell->x + move.neighbour->x) * 0.5f;
        hintFigure->y = (move.cell->y + move.neighbour->y) * 0.5f;
        // Factors of pi: direction 1 needs no turn and direction 2 turns by 270 degrees.
        static constexpr float kTurns[4] = {0.5f, 0.0f, 1.5f, 1.0f};
        hintFigure->rotation = kTurns[move.direction] * std::numbers::pi_v<float>;
        cells->setBaseAlpha(0.1f);
        hintFigure->element.setFrameTime(0.0f);
    } else if (idleCount % period < shown) {
        if (a && a->isNumber() && a->number < 1.0f) cells->setBaseAlpha(std::fmin(a->number + 0.1f, 1.0f));
    } else if (a && a->isNumber() && a->number > 0.0f) {
        cells->setBaseAlpha(a->number * 0.9f);
    }
}

// Exchanges each movable cell with one drawn at random, and exchanges them back when either place
// would then match. A draw that hits a cell which may not move is not repeated, so some figures
// stay where they are.
void ZTable::shuffle() {
    auto movable = [](const ZField *c) {
        return c && c->exists && !c->isBusy() && c->figure && c->figure->mayMatch() && c->figure->maySelect() &&
               c->state == ZField::kIdle && !c->unmatched && !c->frozen && c->markCounter < 0;
    };
    // An empty board would make the remainders below divide by zero.
    if (columns <= 0 || rows <= 0) return;
    std::vector<ZField *> scratch;
    for (int i = 0; i < cellCount(); i++) {
        ZField &cell = cells[size_t(i)];
        if (!movable(&cell)) continue;
        const int column = int(KRandom::next() % unsigned(columns));
        ZField *other = cellAt(column, int(KRandom::next() % unsigned(rows)));
        // A cell that draws itself takes its own figure back: it settles in place and lands.
        if (!movable(other)) continue;
        cell.moveFigureFrom(*other, true);
        scratch.clear();
        // A shuffle never makes a ready match by itself.
        if (matchSearch(cell, scratch, nullptr, true) || matchSearch(*other, scratch, nullptr, true))
            cell.moveFigureFrom(*other, true);
    }
}

// Pushes the other figures away from the centre, weaker with distance: with radius 100 and
// strength 10, a figure 25 away gets (1 - 0.25) * 10 = 7.5. A negative strength pulls them in. A
// radius of zero or less becomes half the board's diagonal.
void ZTable::pulse(int column, int row, float strength, float radius) {
    const ZField *centre = cellAt(column, row);
    if (!centre) return;
    if (radius <= 0.0f) radius = std::sqrt(width * width + height * height) * 0.5f;
    for (int i = 0; i < cellCount(); i++) {
        ZField &cell = cells[size_t(i)];
        if (&cell == centre || !cell.figure) continue;
        float vx = centre->x - cell.x, vy = centre->y - cell.y;
        const float d = std::sqrt(vx * vx + vy * vy);
        if (!(d < radius)) continue;
        const float length = (1.0f - d / radius) * strength;
        // Two cells at the same point have no direction between them, so the push goes along x and
        // the division by zero is avoided.
        if (d > 0.0f) {
            vx *= length / d;
            vy *= length / d;
        } else {
            vx = length;
            vy = 0.0f;
        }
        cell.figure->pulseVelocityX -= vx;
        cell.figure->pulseVelocityY -= vy;
    }
}

// Only the corner cell is set here, with its counter and duration starting equal; a board without
// such a corner is left alone.
void ZTable::fireLightSurf(float length) {
    if (ZField *corner = highCorner()) corner->lightCounter = corner->lightDuration = length;
}

}  // namespace NSMatch3
