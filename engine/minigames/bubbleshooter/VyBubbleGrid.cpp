/*
 * Lays out staggered rows of cells over a rectangle and answers which cell sits at a row and
 * column, which ones touch a given cell and which free one is closest to a point. A successful
 * build comes first; without it there are no cells, and the lookups find nothing. Lookups compute
 * an index from row and column, so the row-major order of the cells must survive every change. The
 * parity flag ties the neighbour search to the row pushing, which flips it each time.
 */
#include "engine/minigames/bubbleshooter/VyBubbleGrid.h"

#include <cmath>

void VyBubbleGrid::clear() {
    m_cells.clear();
    columns = rows = 0;
    diameter = 2.0f;
    radius = 1.0f;
    rowHeight = 0.0f;
    parity = true;
}

// With diameter 20 and left 0, column 0 is centred at 10 in an unshifted row and at 20 in a
// shifted one.
float VyBubbleGrid::columnX(int column, bool shifted) const {
    return shifted ? column * diameter + diameter + left : column * diameter + left + radius;
}

bool VyBubbleGrid::build(float fieldLeft, float fieldTop, float width, float height, float d) {
    clear();
    // The comparisons are negated so that a value that is not a number is refused too.
    if (!(d >= 1.0f) || !(width > 0.0f) || !(height > 0.0f)) return false;
    diameter = d;
    radius = d * 0.5f;
    rowHeight = std::sqrt(d * d - radius * radius);
    left = fieldLeft;
    top = fieldTop;
    right = fieldLeft + width;
    bottom = fieldTop + height;
    // The counts are compared with the limit while still doubles, because converting a value too
    // large for an int is undefined.
    const double across = double(width) / d, down = double(height) / rowHeight;
    columns = across <= kMaxSide ? static_cast<int>(across) : 0;
    rows = down <= kMaxSide ? static_cast<int>(down) : 0;
    if (columns < 1 || rows < 1) {
        columns = rows = 0;
        return false;
    }
    m_cells.reserve(static_cast<size_t>(columns * rows));
    for (int row = 0; row < rows; row++) {
        const bool shifted = row % 2 == 1;
        for (int column = 0; column < columns; column++) {
            auto cell = std::make_unique<VyBubbleCell>();
            cell->x = columnX(column, shifted);
            cell->y = row * rowHeight + top + radius;
            cell->row = row;
            cell->column = column;
            cell->outside = shifted && column == columns - 1;
            m_cells.push_back(std::move(cell));
        }
    }
    return true;
}

VyBubbleCell *VyBubbleGrid::at(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns) return nullptr;
    return m_cells[static_cast<size_t>(row * columns + column)].get();
}

int VyBubbleGrid::neighbours(const VyBubbleCell &cell, std::array<VyBubbleCell *, 6> &out) const {
    const int r = cell.row, c = cell.column;
    const bool even = r % 2 == 0;
    // The rows above and below are offset by a radius, so each touches the cell at its own column
    // and at one beside it. With diameter 20, column 2 of an unshifted row is at 50, between
    // columns 1 and 2 of a shifted row at 40 and 60, so the diagonal is c - 1.
    const int diagonal = (even && parity) || (!even && !parity) ? c - 1 : c + 1;
    const int around[6][2] = {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r + 1, c}, {r - 1, diagonal}, {r + 1, diagonal}};
    int count = 0;
    for (const auto &place : around)
        if (VyBubbleCell *found = at(place[0], place[1])) out[static_cast<size_t>(count++)] = found;
    return count;
}

VyBubbleCell *VyBubbleGrid::nearestFree(float x, float y, float maxDistance) const {
    VyBubbleCell *best = nullptr;
    float bestDistance = maxDistance;
    for (const auto &cell : m_cells) {
        if (cell->bubble || cell->outside) continue;
        const float d = std::hypot(cell->x - x, cell->y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = cell.get();
        }
    }
    return best;
}

std::vector<VyBubbleCell *> VyBubbleGrid::pushRow() {
    std::vector<VyBubbleCell *> fresh;
    if (columns < 1 || rows < 1) return fresh;
    // Read before the move: in a grid of one row the front cell is itself moved out, leaving a
    // null pointer.
    const float topY = m_cells.front()->y;
    const auto bottomRow = m_cells.end() - columns;
    std::vector<std::unique_ptr<VyBubbleCell>> moved(std::make_move_iterator(bottomRow),
                                                     std::make_move_iterator(m_cells.end()));
    m_cells.erase(bottomRow, m_cells.end());
    for (auto &cell : m_cells) {
        cell->row++;
        cell->y += rowHeight;
    }
    for (int column = 0; column < columns; column++) {
        VyBubbleCell &cell = *moved[static_cast<size_t>(column)];
        cell.row = 0;
        cell.column = column;
        cell.x = columnX(column, parity);
        cell.y = topY;
        cell.outside = parity && column == columns - 1;
        fresh.push_back(&cell);
    }
    m_cells.insert(m_cells.begin(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    // Every old row's number went up by one, so even rows became odd while keeping their shift;
    // flipping the flag keeps neighbours() correct.
    parity = !parity;
    return fresh;
}
