// Gravity: straight falls along the drop direction with spawns into empty spawner cells, then
// diagonal slides around what cannot fall.

#include "engine/minigames/match3/ZMatch3Table.h"

#include <algorithm>

namespace NSMatch3 {

bool ZTable::isSource(const ZField *cell) const {
    return cell && cell->exists && !cell->isBusy() && cell->figure && cell->state == ZField::kIdle && !cell->frozen &&
           cell->figure->mayDrop() && cell->markCounter < 0;
}

bool ZTable::isFree(const ZField *cell) const { return cell && cell->canReceive(); }

bool ZTable::willBeFilled(const ZField *cell) {
    if (!cell || !cell->exists || cell->frozen) return false;
    if (cell->figure || cell->state != ZField::kIdle) return true;
    if (cell->spawner && cell->spawner->servesSide()) return true;
    // Each answer is kept for the pass: the three cells above are asked once each, not once per
    // path that reaches them.
    uint32_t &memo = m_fillMemo[size_t(cell->column + cell->row * columns)];
    if (memo >> 1 != m_fillGeneration) {
        const bool filled = willBeFilled(neighbour(cell, 0, -1)) || willBeFilled(neighbour(cell, 1, -1)) ||
                            willBeFilled(neighbour(cell, -1, -1));
        memo = m_fillGeneration << 1 | (filled ? 1u : 0u);
    }
    return (memo & 1) != 0;
}

void ZTable::newFillGeneration() {
    // Stamps wrap after two billion passes: start again from a clean slate.
    if (++m_fillGeneration >= 0x7FFFFFFFu) {
        m_fillGeneration = 1;
        std::fill(m_fillMemo.begin(), m_fillMemo.end(), 0u);
    }
}

void ZTable::gravity() {
    // Straight falls: lines from the low corner sideways, each walked against the drop direction.
    for (ZField *line = lowCorner(); line; line = neighbour(line, -1, 0)) {
        for (ZField *q = line; q; q = neighbour(q, 0, -1)) {
            if (!isFree(q)) continue;
            if (q->spawner && q->spawner->trySpawn()) continue;
            ZField *s = neighbour(q, 0, -1);
            if (isSource(s)) {
                q->moveFigureFrom(*s, true);
                idleCount = 0;
            }
        }
    }
    // Diagonal slides: lines from the high corner sideways, each walked in the drop direction. A
    // line is open below a wall (a missing or frozen cell) until something fills it or may still.
    // The answers of willBeFilled hold until a figure moves.
    newFillGeneration();
    for (ZField *line = highCorner(); line; line = neighbour(line, 1, 0)) {
        bool open = true;
        for (ZField *q = line; q; q = neighbour(q, 0, 1)) {
            // A wall (a missing or frozen cell) opens the cells below it again.
            if (!open) {
                if (!q->exists || q->frozen) open = true;
                continue;
            }
            if (!q->exists || q->closed) continue;
            if (q->figure || q->isBusy()) {
                open = false;
                continue;
            }
            ZField *r = neighbour(q, 1, -1);
            ZField *p = neighbour(q, -1, -1);
            if (isSource(r) || isSource(p)) {
                q->moveFigureFrom(isSource(r) ? *r : *p, true);
                newFillGeneration();
                idleCount = 0;
                open = false;
            } else if (willBeFilled(r)) {
                open = false;
            } else {
                open = open && !willBeFilled(p);
            }
        }
    }
}

}  // namespace NSMatch3
