// The classic match-3 board model: cells over the table frame, the figure pool, definitions and
// drop table, the match-shape table with its two tests, and the scene's figure services (taking,
// freeing and placing figures, adding and stepping their effects).

#include "engine/minigames/match3classic/VyScenesMatch3.h"

#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"
#include "engine/objects/VyParticleSystemInstance.h"

#include <cmath>

// Rows are tried in this order; each step is relative to the previous position, starting at the
// anchor. The first 26 shapes are large enough to make a special figure.
const VyScenesMatch3::Shape VyScenesMatch3::kShapes[kShapeCount] = {
    {{{0, 1}, {0, 1}, {0, -3}, {0, -1}, {1, 2}, {1, 0}}, 6, 16},
    {{{-1, 0}, {-1, 0}, {2, -2}, {0, 1}, {1, 1}, {1, 0}}, 6, 16},
    {{{0, -1}, {0, -1}, {-1, 2}, {-1, 0}, {2, 1}, {0, 1}}, 6, 16},
    {{{-1, 0}, {-1, 0}, {2, 1}, {0, 1}, {1, -2}, {1, 0}}, 6, 16},
    {{{0, -1}, {1, 1}, {1, 0}, {-2, 1}, {0, 1}}, 5, 16},
    {{{0, 1}, {0, -2}, {0, -1}, {1, 2}, {1, 0}}, 5, 16},
    {{{-1, 0}, {2, 0}, {1, 0}, {-2, 1}, {0, 1}}, 5, 16},
    {{{-1, 0}, {-1, 0}, {3, 0}, {-1, 1}, {0, 1}}, 5, 16},
    {{{-1, 0}, {2, 0}, {1, 0}, {-2, -1}, {0, -1}}, 5, 16},
    {{{1, 0}, {-2, 0}, {-1, 0}, {2, -1}, {0, -1}}, 5, 16},
    {{{0, -1}, {0, 2}, {0, 1}, {-1, -2}, {-1, 0}}, 5, 16},
    {{{-1, 0}, {-1, 0}, {2, -1}, {0, -1}, {0, 3}}, 5, 16},
    {{{1, 0}, {1, 0}, {-2, 1}, {0, 1}}, 4, 16},
    {{{-1, 0}, {-1, 0}, {2, 1}, {0, 1}}, 4, 16},
    {{{0, -1}, {0, -1}, {1, 2}, {1, 0}}, 4, 16},
    {{{-1, 0}, {-1, 0}, {2, -1}, {0, -1}}, 4, 16},
    {{{-1, 0}, {2, 0}, {-1, 1}, {0, 1}}, 4, 16},
    {{{0, -1}, {0, 2}, {1, -1}, {1, 0}}, 4, 16},
    {{{-1, 0}, {2, 0}, {-1, -1}, {0, -1}}, 4, 16},
    {{{0, -1}, {0, 2}, {-1, -1}, {-1, 0}}, 4, 16},
    {{{0, -1}, {0, -1}, {0, 3}, {0, 1}}, 4, 16},
    {{{-1, 0}, {-1, 0}, {3, 0}, {1, 0}}, 4, 16},
    {{{-1, 0}, {2, 0}, {1, 0}}, 3, 16},
    {{{-1, 0}, {-1, 0}, {3, 0}}, 3, 16},
    {{{0, -1}, {0, 2}, {0, 1}}, 3, 16},
    {{{0, -1}, {0, -1}, {0, 3}}, 3, 16},
    {{{1, 0}, {1, 0}}, 2, 0},
    {{{-1, 0}, {2, 0}}, 2, 0},
    {{{-1, 0}, {-1, 0}}, 2, 0},
    {{{0, 1}, {0, 1}}, 2, 0},
    {{{0, -1}, {0, 2}}, 2, 0},
    {{{0, -1}, {0, -1}}, 2, 0},
};

// Defined here, where VyParticleSystemInstance is a complete type: the header only declares it,
// and the emitter's unique_ptr needs the full class to delete it. Figure's pair below is here for
// the same reason, with Effect.
VyScenesMatch3::Visual::Visual() = default;
VyScenesMatch3::Visual::~Visual() = default;

// Puts back every default, because pool records are reused. newFigure binds only the background
// and, where there is one, the foreground, so an overlay left from the previous figure would
// otherwise show on the next.
void VyScenesMatch3::Visual::clear() {
    if (emitter) emitter->clear();
    emitter.reset();
    animated = false;
    lastTime = -1.0;
    frame = 0;
    element = nullptr;
    renderable = nullptr;
    visible = false;
    for (float &v : texture) v = 0.0f;
    counter = duration = 0;
    x1 = x2 = y1 = y2 = 0.0f;
    scaleX = scaleY = 1.0f;
    emitting = false;
}

VyScenesMatch3::Figure::Figure() = default;
VyScenesMatch3::Figure::~Figure() = default;

// ---- the board ----

void VyScenesMatch3::Board::build(const TableFrame &frame, int columnCount, int rowCount) {
    // Both counts must be above 0, since the cell size is divided by them. A frame of 300 x 200
    // with 5 columns and 4 rows gives cells of 60 x 50, a diagonal of about 78.1 and a ratio of
    // about 1.56. Building again invalidates all pointers to cells and figures.
    columns = columnCount;
    rows = rowCount;
    cellWidth = frame.baseWidth / float(columns);
    cellHeight = frame.baseHeight / float(rows);
    cellDiagonal = std::sqrt(cellWidth * cellWidth + cellHeight * cellHeight);
    diagonalRatio = cellHeight > 0.0f ? cellDiagonal / cellHeight : 1.0f;
    cells.assign(size_t(columns * rows), Cell{});
    for (int row = 0; row < rows; row++)
        for (int column = 0; column < columns; column++) {
            // Cells lie row by row, the same index that Board::cell computes: with 5 columns,
            // column 2 of row 1 is index 7.
            Cell &c = cells[size_t(row * columns + column)];
            c.column = column;
            c.row = row;
            c.left = float(column) * cellWidth + frame.left;
            c.top = float(row) * cellHeight + frame.top;
            c.centreX = c.left + cellWidth / 2.0f;
            c.centreY = c.top + cellHeight / 2.0f;
        }
    // Figures hold unique_ptrs and can't be copied, so a new vector is built and moved in. The
    // spare records let newFigure take one while the grid is full, before it frees the figure
    // being replaced.
    pool = std::vector<Figure>(size_t(columns * rows + 4));
}

void VyScenesMatch3::Board::buildDropTable() {
    // Chances of 3, 0 and 2 give the table 0, 0, 0, 2, 2. The table stays empty when no definition
    // has a positive chance.
    dropTable.clear();
    for (size_t i = 0; i < definitions.size(); i++)
        for (int n = 0; n < definitions[i].dropChance; n++) dropTable.push_back(int(i));
}

int VyScenesMatch3::Board::findDefinition(unsigned colour, unsigned type) const {
    for (size_t i = 0; i < definitions.size(); i++)
        if (definitions[i].colour == colour && definitions[i].type == type) return int(i);
    return -1;
}

// The index of the first shape whose every step from (column, row) stays on the board and reaches
// a cell that holds, or -1.
template <class Holds>
int VyScenesMatch3::Board::firstShape(int column, int row, Holds holds) const {
    // Shapes with more steps come first in the table, so a group that fits several is reported as
    // the largest.
    for (int i = 0; i < kShapeCount; i++) {
        const Shape &shape = kShapes[i];
        int c = column, r = row;
        int k = 0;
        for (; k < shape.stepCount; k++) {
            // Steps add up and the anchor cell itself is not tested. Shape 27, with steps -1 and
            // +2, visits columns 3 and 5 from column 4, which puts the anchor in the middle of a
            // line of three.
            c += shape.steps[k][0];
            r += shape.steps[k][1];
            if (!onBoard(c, r) || !holds(cells[size_t(r * columns + c)])) break;
        }
        if (k == shape.stepCount) return i;
    }
    return -1;
}

int VyScenesMatch3::Board::strictShape(const Figure &figure, int column, int row) const {
    if (!onBoard(column, row)) return -1;
    return firstShape(column, row, [&figure](const Cell &at) {
        // The figure may still stand in its old cell while another place is tried. Moving it from
        // column 3 to 4 beside a match in column 5 would otherwise count its own old cell as the
        // third.
        return at.occupied && at.figure && at.figure != &figure && at.figure->colour == figure.colour &&
               !at.figure->moving;
    });
}

int VyScenesMatch3::Board::removalShape(const Figure &figure) const {
    if (!figure.cell) return -1;
    return firstShape(figure.cell->column, figure.cell->row, [&figure](const Cell &at) {
        return at.occupied && at.figure && at.figure->colour == figure.colour;
    });
}

bool VyScenesMatch3::Board::willReceive(int column, int row) const {
    if (!onBoard(column, row)) return false;
    // Only the source bit of the asked cell matters; its own figure or wall is not looked at.
    if (cells[size_t(row * columns + column)].type & kCellSource) return true;
    for (int r = row - 1; r >= 0; r--) {
        const Cell &above = cells[size_t(r * columns + column)];
        if (above.type & kCellWall) return false;
        const bool holdsFigure = above.occupied && above.figure;
        // Tested before the source bit, so a source cell that holds a fixed figure blocks the
        // column. With rows 1 and 2 empty and a loose figure in row 0, row 3 will receive; a wall
        // in row 1 makes that false.
        if (holdsFigure && (above.figure->type & kFixed)) return false;
        if ((above.type & kCellSource) || holdsFigure) return true;
    }
    return false;
}

// ---- figure services ----

VyScenesMatch3::Figure *VyScenesMatch3::newFigure(int definition, Cell *cell) {
    const FigureDefinition *d = board.definition(definition);
    if (!d) return nullptr;
    Figure *figure = nullptr;
    for (Figure &candidate : board.pool)
        if (candidate.free) {
            figure = &candidate;
            break;
        }
    // Nothing has been changed yet, so when the pool is exhausted the cell keeps its old figure.
    if (!figure) return nullptr;
    figure->free = false;
    figure->colour = d->colour;
    figure->type = d->type;
    figure->definitionIndex = float(definition);
    applyDefinitionSize(*figure, *d);
    bindVisual(*figure, figure->visuals[kBackground], *d, false);
    if (d->foreground) bindVisual(*figure, figure->visuals[kForeground], *d, true);
    figure->moving = false;
    if (cell) {
        // A cell can still point at a record that was freed, or at the very one just taken, and
        // neither may be freed here. Without a cell the position stays at 0, 0 for the caller to
        // set.
        if (cell->figure && cell->figure != figure && !cell->figure->free) freeFigure(*cell->figure);
        putIntoCell(*figure, *cell);
        figure->x = cell->centreX;
        figure->y = cell->centreY;
    }
    return figure;
}

void VyScenesMatch3::applyDefinitionSize(Figure &figure, const FigureDefinition &definition) {
    const ZSceneElement *element = definition.background;
    // A scale of 0.5 on a base width of 80 gives 40. A scale that is no number counts as 1, and a
    // missing background gives size 0.
    figure.width = element ? numberOr(element->cells().sx(), 1.0f) * element->transform().baseWidth() : 0.0f;
    figure.height = element ? numberOr(element->cells().sy(), 1.0f) * element->transform().baseHeight() : 0.0f;
}

void VyScenesMatch3::freeFigure(Figure &figure) {
    // Tells stepFigureEffects that its iterator no longer belongs to this figure's list.
    figure.generation++;
    // An effect of this figure may be running right now (a removal ends by freeing its own
    // figure): the effects are deleted once the step is over.
    m_retired.splice(m_retired.end(), figure.effects);
    for (Visual &visual : figure.visuals) visual.clear();
    figure.free = true;
    figure.moving = figure.landed = figure.destroying = false;
    // The cell's pointer and occupied flag are not touched, so whoever frees a figure that stands
    // in a cell must allow for them.
    figure.cell = nullptr;
    figure.width = figure.height = 0.0f;
    figure.scaleX = figure.scaleY = 1.0f;
    figure.x = figure.y = figure.rotation = 0.0f;
    figure.layer = 0;
    if (hovered == &figure) hovered = nullptr;
}

void VyScenesMatch3::putIntoCell(Figure &figure, Cell &cell) {
    cell.figure = &figure;
    cell.occupied = true;
    // The cell the figure came from is not cleared here.
    figure.cell = &cell;
}

VyScenesMatch3::Effect *VyScenesMatch3::addEffect(std::unique_ptr<Effect> effect) {
    Figure *figure = effect->figure;
    if (!figure) return addBoardEffect(std::move(effect));
    Effect *added = effect.get();
    figure->effects.push_back(std::move(effect));
    // Done after the push, so that the new effect is the last in the list and is the one spared.
    if (added->supersedes()) supersede(*figure);
    return added;
}

void VyScenesMatch3::supersede(Figure &figure) {
    if (figure.effects.empty()) return;
    const auto last = std::prev(figure.effects.end());
    // Marked rather than erased, because the list may be in the middle of a walk. A superseded
    // effect is not stepped again, but its end still runs on the walk that removes it.
    for (auto it = figure.effects.begin(); it != last; ++it) (*it)->finished = true;
}

VyScenesMatch3::Effect *VyScenesMatch3::addBoardEffect(std::unique_ptr<Effect> effect) {
    Effect *added = effect.get();
    boardEffects.push_back(std::move(effect));
    return added;
}

void VyScenesMatch3::stepFigureEffects(Figure &figure) {
    const uint32_t generation = figure.generation;
    for (auto it = figure.effects.begin(); it != figure.effects.end();) {
        Effect &effect = **it;
        if (!effect.finished) effect.step();
        // The iterator now points into m_retired, so going on would walk the wrong list.
        if (figure.generation != generation) return;  // freed by the step: its effects are retired
        if (!effect.finished) {
            ++it;
            continue;
        }
        // An effect that finishes in its step ends in the same pass. Effects that its end appends
        // are reached by this walk too, since the erase comes afterwards.
        effect.end();
        if (figure.generation != generation) return;
        it = figure.effects.erase(it);
    }
}

void VyScenesMatch3::stepBoardEffects() {
    for (auto it = boardEffects.begin(); it != boardEffects.end();) {
        Effect &effect = **it;
        // Unlike figure effects, a board effect that finishes in its step is ended and removed
        // only on the next call.
        if (effect.finished) {
            effect.end();
            it = boardEffects.erase(it);
        } else {
            effect.step();
            ++it;
        }
    }
}
