#pragma once
// The bubble shooter's hexagonal grid laid over the table element: rows of cells a bubble's
// diameter apart, every other row shifted by a radius, rows a row height (sqrt(d^2 - r^2)) apart.
// The last cell of a shifted row lies on the right edge and is never used ("outside").
//
// Cells are kept in row-major order; pushing a row in moves the bottom row's cells to the top,
// so a cell (and a pointer to it) lives as long as the grid. Which rows are shifted follows the
// parity flag: set, the even rows are the unshifted ones. Plain data owned by the scene; the
// bubbles in the cells are observed.

#include <array>
#include <memory>
#include <vector>

struct VyBubble;

struct VyBubbleCell {
    float x = 0.0f, y = 0.0f;  // centre
    VyBubble *bubble = nullptr;
    int row = 0, column = 0;
    bool outside = false;
};

class VyBubbleGrid {
public:
    // A field wider or taller than this many bubbles is damaged data.
    static constexpr int kMaxSide = 1024;

    // The cells of a field rectangle for bubbles of diameter d; false (and no cells) when the
    // diameter is below one pixel or the field holds no cell or more than kMaxSide a side.
    bool build(float left, float top, float width, float height, float diameter);
    void clear();

    VyBubbleCell *at(int row, int column) const;
    // The up to six cells around a cell on the grid: left, right, above, below, and the two
    // diagonal ones on the side the rows lean to.
    int neighbours(const VyBubbleCell &cell, std::array<VyBubbleCell *, 6> &out) const;
    // The free cell (no bubble, not outside) whose centre is closest to a point, strictly closer
    // than maxDistance; null when none is.
    VyBubbleCell *nearestFree(float x, float y, float maxDistance) const;
    // Takes the bottom row's cells to the top as a new row 0 (shifted when the parity flag is set:
    // its last cell is then outside), moves every other cell down a row and flips the parity.
    // The bubbles stay with their cells; the caller moves them. The cells of the new row.
    std::vector<VyBubbleCell *> pushRow();

    const std::vector<std::unique_ptr<VyBubbleCell>> &cells() const { return m_cells; }
    int columns = 0;
    int rows = 0;
    float diameter = 2.0f;
    float radius = 1.0f;
    float rowHeight = 0.0f;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool parity = true;

private:
    float columnX(int column, bool shifted) const;

    std::vector<std::unique_ptr<VyBubbleCell>> m_cells;
};
