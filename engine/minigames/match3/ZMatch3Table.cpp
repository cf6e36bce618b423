/*
 * Keeps the state of one match-3 board and moves it forward tick by tick. A level record is turned
 * into cells and kind prototypes, and playing figures are copied from the prototypes, taken from a
 * free list and returned to it. Each tick refreshes the transform and drop side, runs effects and
 * cells, empties the cells marked for clearing, and then, if nothing is busy, takes input, settles
 * landings and applies gravity. The draw list holds the playing figures in paint order, including
 * those detached from their cells. The board must have its size from the element before it is
 * built, because cell sizes are derived from it.
 */
#include "engine/minigames/match3/ZMatch3Table.h"

#include "engine/minigames/match3/ZMatch3Names.h"

#include "engine/content/element/VyElementDrawer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VySceneScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace NSMatch3 {

// ---- board ----

ZTable::ZTable(VyScene &scene, ZSceneElement &element, const ZTemplates &templates)
    : ZElement(kBoard), scene(scene), element(element), templates(templates) {
    name = element.name();
    nameValue.setText(name);
    // Stored as the VyScriptFunction base because of() casts back from exactly that type; with two
    // base classes a ZTable pointer may have a different address.
    ownValue.setObject(static_cast<VyScriptFunction *>(this), ZValueType::Function);
    context = &scene.script();
    m_drawer = std::make_unique<VyElementDrawer>(VyElementExtension::Draws::OverPicture,
                                                 [this](float alpha, VySceneDrawState &) { draw(alpha); });
    m_drawer->hangOn(element);
    events = std::make_unique<ZEvents>(scene.script());
    clear();
}

// The drawer goes first because its callback holds this board and walks the draw list, which
// clear() then empties.
ZTable::~ZTable() {
    m_drawer.reset();
    clear();
}

ZTable *ZTable::of(const ZValue *value) {
    if (!value || value->type != ZValueType::Function || !value->object) return nullptr;
    return dynamic_cast<ZTable *>(static_cast<VyScriptFunction *>(value->object));
}

// Figures are held by pointer in the pool, so the addresses kept by cells and lists stay valid
// while the pool grows. A reused figure keeps no link to the free list.
ZFigure *ZTable::takeFigure() {
    if (ZFigure *figure = freeFigures) {
        freeFigures = figure->nextFree;
        figure->nextFree = nullptr;
        return figure;
    }
    m_pool.push_back(std::make_unique<ZFigure>());
    return m_pool.back().get();
}

// A kind outside the prototypes gives null, and nothing is taken from the pool. The new figure is
// drawn from now on, even before a cell holds it.
ZFigure *ZTable::makeFigure(int kind) {
    if (kind < 0 || kind >= int(prototypes.size())) return nullptr;
    ZFigure *figure = takeFigure();
    figure->copyFrom(*prototypes[size_t(kind)], patternFigure);
    drawList.push_back(figure);
    return figure;
}

ZFigure *ZTable::placeFigure(ZField &cell, int kind) {
    if (cell.figure) return nullptr;
    ZFigure *figure = makeFigure(kind);
    if (figure) cell.attach(figure);
    return figure;
}

// A figure must not be pushed twice in a row: its nextFree would point to itself, and takeFigure
// would hand the same figure out to two owners.
void ZTable::pushFree(ZFigure *figure) {
    figure->nextFree = freeFigures;
    freeFigures = figure;
}

// Does not unlink the figure from its cell, so callers pass the result of detach(); null, from an
// empty cell, is accepted. Forgetting the selection here keeps selectedFigure from pointing at a
// pooled figure.
void ZTable::releaseFigure(ZFigure *figure) {
    if (!figure) return;
    if (figure == selectedFigure) selectedFigure = nullptr;
    figure->release(false);
    removeFromDrawList(figure);
    pushFree(figure);
}

void ZTable::removeFromDrawList(ZFigure *figure) {
    auto at = std::find(drawList.begin(), drawList.end(), figure);
    if (at != drawList.end()) drawList.erase(at);
}

void ZTable::raiseInDrawList(ZFigure *figure) {
    removeFromDrawList(figure);
    drawList.push_back(figure);
}

ZField *ZTable::cellAt(int column, int row) const {
    if (column < 0 || column >= columns || row < 0 || row >= rows) return nullptr;
    // Cells are stored row by row: with 8 columns, column 2 of row 3 is at 2 + 3 * 8 = 26.
    return &cells[size_t(column + row * columns)];
}

// Side 2 drops toward higher rows, 0 toward lower rows, 1 toward higher columns and 3 toward lower
// columns. For 1 and 3 the two steps trade axes first: on side 1, lateral 0 and along 1 become one
// column to the right in the same row.
ZField *ZTable::neighbour(const ZField *cell, int lateral, int along) const {
    static constexpr int kSteps[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    if (!cell || dropSide < 0 || dropSide > 3) return nullptr;
    if (dropSide == 1 || dropSide == 3) std::swap(lateral, along);
    return cellAt(cell->column + lateral * kSteps[dropSide][0], cell->row + along * kSteps[dropSide][1]);
}

// The corner at the end of the drop direction with the greatest lateral position; highCorner is
// the opposite one. Steps of -1 along and -1 lateral from here lead back over the board, whatever
// the side.
ZField *ZTable::lowCorner() const {
    switch (dropSide) {
        case 0: return cellAt(0, 0);
        case 1: return cellAt(columns - 1, 0);
        case 2: return cellAt(columns - 1, rows - 1);
        case 3: return cellAt(0, rows - 1);
        default: return nullptr;
    }
}

ZField *ZTable::highCorner() const {
    switch (dropSide) {
        case 0: return cellAt(columns - 1, rows - 1);
        case 1: return cellAt(0, rows - 1);
        case 2: return cellAt(0, 0);
        case 3: return cellAt(columns - 1, 0);
        default: return nullptr;
    }
}

// Looks past holes: on side 2, a cell in row 6 of 8 counts as the border when the cell in row 7
// does not exist.
bool ZTable::atBorder(const ZField *cell) const {
    for (const ZField *next = neighbour(cell, 0, 1); next; next = neighbour(next, 0, 1))
        if (next->exists) return false;
    return true;
}

// The loop over cells depends on columns and rows, so they are zeroed only after it. The pool
// itself is kept, and the figures freed here serve the next build.
void ZTable::clear() {
    selectedCell = nullptr;
    selectedFigure = nullptr;
    pressedCell = hoverCell = nullptr;
    clearList.clear();
    landedList.clear();
    for (int i = 0; i < cellCount(); i++) {
        ZField &cell = cells[size_t(i)];
        cell.clearEffects();
        releaseFigure(cell.detach());
    }
    cells.reset();
    children.clear();
    // Prototypes and special figures were never put in the draw list, so they go straight to the
    // free list without releaseFigure's search.
    for (ZFigure *prototype : prototypes) {
        prototype->release(true);
        pushFree(prototype);
    }
    prototypes.clear();
    for (ZFigure **special : {&patternFigure, &selectedFigureView, &hintFigure}) {
        if (!*special) continue;
        (*special)->release(true);
        pushFree(*special);
        *special = nullptr;
    }
    for (const Detached &detached : m_detached) releaseFigure(detached.figure);
    m_detached.clear();
    moves.clear();
    columns = rows = 0;
    dropSide = 2;
    drawList.clear();
    idleCount = 0;
}

void ZTable::build(const ZInfoTable &level) {
    clear();
    // The reader keeps the size within 1..20; a record made otherwise is cut to fit.
    columns = std::clamp(level.columns, 0, ZInfoTable::kMaxSide);
    rows = std::clamp(level.rows, 0, ZInfoTable::kMaxSide);
    dropSide = level.dropSide;

    // Without its element a view is still made, a figure without a picture (its hint is still
    // drawn for at random, as the game was made with).
    auto special = [this](const char *elementName, bool always) -> ZFigure * {
        ZSceneElement *source = scene.findElement(ZStringTable::instance().intern(elementName));
        if (!source && !always) return nullptr;
        ZFigure *figure = takeFigure();
        figure->makeFromElement(source, *this, true);
        return figure;
    };
    for (ZFigure **view : {&selectedFigureView, &hintFigure}) {
        *view = special(view == &selectedFigureView ? "selected_figure" : "hint_figure", true);
        (*view)->parent = this;
        (*view)->springEnabled = false;
        (*view)->x = (*view)->y = 0.0f;
    }

    // A board of no columns or rows has no cells to size.
    const float cw = columns > 0 ? width / float(columns) : 0.0f;
    const float ch = rows > 0 ? height / float(rows) : 0.0f;
    if ((patternFigure = special("figure_pattern", false))) {
        patternFigure->x = patternFigure->y = 0.0f;
        patternFigure->width = 0.9f * cw;
        patternFigure->height = 0.9f * ch;
    }
    for (int k = 0; k < ZInfoTable::kKinds; k++) {
        ZFigure *prototype = takeFigure();
        prototype->makeFromElement(templates[size_t(k)], *this, false);
        // The colour is packed with red in the top byte and alpha in the lowest: 0xFF800040 gives
        // red 1, green 0.502, blue 0 and alpha 0.251.
        const uint32_t colour = level.kinds[size_t(k)].colour;
        prototype->red = float(colour >> 24) / 255.0f;
        prototype->green = float((colour >> 16) & 0xFF) / 255.0f;
        prototype->blue = float((colour >> 8) & 0xFF) / 255.0f;
        prototype->alpha = float(colour & 0xFF) / 255.0f;
        prototype->kindId = level.kinds[size_t(k)].id;
        prototype->width = 0.9f * cw;
        prototype->height = 0.9f * ch;
        prototypes.push_back(prototype);
    }

    cells = std::make_unique<ZField[]>(size_t(cellCount()));
    // A zero entry means generation 0, while the count starts at 1, so a fresh board begins with
    // no remembered answers.
    m_fillMemo.assign(size_t(cellCount()), 0u);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            ZField &cell = cells[size_t(c + r * columns)];
            cell.row = r;
            cell.column = c;
            cell.width = cw;
            cell.height = ch;
            // Cell centres are measured from the middle of the board: with a width of 400 and 8
            // columns, column 0 is at 25 - 200 = -175 and column 7 at 175.
            cell.x = cw * 0.5f - width * 0.5f + float(c) * cw;
            cell.y = ch * 0.5f - height * 0.5f + float(r) * ch;
            cell.parent = this;
            children.push_back(&cell);
            // Runs last, when the cell has its place and size and the prototypes exist; without
            // them makeFigure would return null for any kind.
            cell.setup(level.cell(c, r), *this);
        }
    }
}

void ZTable::init() {
    context = &scene.script();
    ZElement::init();
    takeTransformFromElement();
}

void ZTable::start() {
    if (started) return;
    started = true;
    ZElement::start();
}

void ZTable::takeTransformFromElement() {
    auto number = [](const ZValue &value, float fallback) { return value.isNumber() ? value.number : fallback; };
    x = number(element.cells().x(), 0.0f);
    y = number(element.cells().y(), 0.0f);
    width = element.transform().baseWidth();
    height = element.transform().baseHeight();
    // Moves the board's centre away from the pivot: a pivot of 0.25 on a width of 400 gives +100,
    // and a pivot of 0.5 gives 0.
    offsetX = -(number(element.quad().pivotX, 0.0f) - 0.5f) * width;
    offsetY = -(number(element.quad().pivotY, 0.0f) - 0.5f) * height;
    // The element's angle is in degrees and turns the other way, so 90 becomes -pi/2.
    rotation = -number(element.cells().angle(), 0.0f) * std::numbers::pi_v<float> / 180.0f;
    scaleX = number(element.cells().sx(), 1.0f);
    scaleY = number(element.cells().sy(), 1.0f);
}

void ZTable::update() {
    tickCount++;
    // Fires on the first tick after the idle count was set to zero, not on each idle tick.
    if (idleCount++ == 0) fireBoard(events->onIdleReset);
    hintStep();
    const int arrowPeriod = truncated(valueOr(hintDownArrowTime, 500.0f));
    // With a period of 500 and no reset, this fires at counts 500, 1000 and so on. A period below
    // 1 turns it off and also keeps the remainder from dividing by zero.
    if (arrowPeriod >= 1 && idleCount % arrowPeriod == 0) fireBoard(events->onArrowNeeded);
    takeTransformFromElement();
    // The script's value decides the side anew on each tick: 5 becomes 1, and a value that is not
    // a number gives 2.
    dropSide = dropSideValue.isNumber() ? truncated(dropSideValue.number) % 4 : 2;

    tickEffects();
    for (int i = 0; i < cellCount(); i++) cells[size_t(i)].update();
    wasBusy = busyCount > 0;
    busyCount = 0;
    if (!started) return;

    showSelection();
    // Cells marked for clearing are emptied even while the board is busy, and before gravity,
    // which can then see them as vacant.
    for (ZField *cell : clearList) {
        cell->clearEffects();
        releaseFigure(cell->detach());
    }
    clearList.clear();
    if (!isBusy()) {
        // Input is off only when the value rounds to 1, so 0.6 disables it and 2 does not.
        // Landings and gravity still run.
        if (!(disableInput.isNumber() && std::lround(disableInput.number) == 1)) mouseInput();
        handleLanded();
        gravity();
    }
    sortDrawList();
    updateDetached();
}

void ZTable::showSelection() {
    if (selectedCell) {
        if (selectedFigureView) {
            selectedFigureView->parent = selectedCell;
            selectedFigureView->element.setVisible(true);
        }
    } else {
        if (selectedFigure) {
            ZFigure *figure = selectedFigure;
            // Cleared before the event, so the handler no longer finds a selected figure and the
            // loss is reported once.
            selectedFigure = nullptr;
            fireFigure(events->onDiselect, figure);
        }
        if (selectedFigureView) selectedFigureView->element.setVisible(false);
    }
    if (hintFigure) hintFigure->update();
    if (selectedFigureView) selectedFigureView->update();
}

// A cell that is busy or does not exist keeps its entry for a later tick. Others are removed
// before their events fire, and the size is read again on each pass, so a handler may empty the
// list. A cell with recheckFlag skips the drop events but is still searched for a match.
void ZTable::handleLanded() {
    for (size_t i = 0; i < landedList.size();) {
        ZField *cell = landedList[i];
        if (!cell->exists || cell->isBusy()) {
            i++;
            continue;
        }
        landedList.erase(landedList.begin() + ptrdiff_t(i));
        if (cell->recheckFlag) {
            cell->recheckFlag = false;
        } else {
            fireFigure(events->onDrop, cell->figure);
            if (atBorder(cell)) fireFigure(events->onDropToBorder, cell->figure);
        }
        // A match made by a landing is offered to the script; only a swap destroys.
        if (cell->matchList.empty() && matchSearch(*cell, cell->matchList, nullptr, false))
            fireMatch(cell->matchList, {}, false);
        cell->matchList.clear();
    }
}

void ZTable::sortDrawList() {
    // Stability matters: figures with equal keys keep their order, so one raised to the end stays
    // above its equals.
    std::stable_sort(drawList.begin(), drawList.end(),
                     [](const ZFigure *a, const ZFigure *b) { return a->sortKey < b->sortKey; });
}

void ZTable::updateDetached() {
    for (size_t i = 0; i < m_detached.size();) {
        Detached &detached = m_detached[i];
        // A figure detached at tick 200 is updated through tick 1199 and released at tick 1200.
        // The index stays put after an erase, because the next entry has moved into its place.
        if (tickCount - detached.tick < kDetachedLife) {
            detached.figure->update();
            i++;
            continue;
        }
        releaseFigure(detached.figure);
        m_detached.erase(m_detached.begin() + ptrdiff_t(i));
    }
}

// Ignored unless the figure and a cell of this board point at each other, so a second call for the
// same figure does nothing. The figure stays in the draw list and remains visible. A positive time
// marks the vacated cell busy.
void ZTable::detachFigure(ZFigure &figure, float seconds) {
    ZField *cell = figure.cell;
    if (!cell || cell->board != this || cell->figure != &figure) return;
    cell->resetForDetach();
    figure.springEnabled = false;
    if (seconds > 0.0f) {
        cell->busyTime.setNumber(seconds);
        cell->busyCount++;
    }
    cell->detach();
    // Only the cell is dropped here; if the figure was selected, the next showSelection sees no
    // cell and reports the deselection.
    if (selectedCell == cell) selectedCell = nullptr;
    m_detached.push_back(Detached{&figure, tickCount});
    figure.parent = nullptr;
    figure.element.links().setParent(&element);
}

void ZTable::draw(float drawAlpha) {
    for (size_t i = 0; i < drawList.size(); i++) drawList[i]->draw(drawAlpha);
}

// Keeps the cells, prototypes and detached figures; only resting figures go. Releasing a selected
// one also clears selectedFigure, so showSelection has no deselection to report for it.
void ZTable::changeDropSide(float side) {
    dropSide = truncated(side) % 4;
    for (int i = 0; i < cellCount(); i++) {
        ZField &cell = cells[size_t(i)];
        cell.clearEffects();
        releaseFigure(cell.detach());
    }
    selectedCell = nullptr;
    pressedCell = hoverCell = nullptr;
    clearList.clear();
    landedList.clear();
}

}  // namespace NSMatch3
