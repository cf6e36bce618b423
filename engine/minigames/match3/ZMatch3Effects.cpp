/*
 * Moves and scales cells and figures over a fixed number of ticks, each step computed from the
 * counter and not from the previous step. An effect on cells raises their busyCount in its
 * constructor and again in each step, because the node's update sets the count back to zero.
 * Clearing is left to the board: the end of an effect queues cells on clearList. A slide of
 * several cells hands over to an implosion on the first one.
 */
#include "engine/minigames/match3/ZMatch3Effects.h"

#include "engine/minigames/match3/ZMatch3Field.h"
#include "engine/minigames/match3/ZMatch3Figure.h"
#include "engine/minigames/match3/ZMatch3Table.h"

#include "framework/system/KRandom.h"

#include <cmath>
#include <numbers>

namespace NSMatch3 {

namespace {
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
}

// The base constructor runs first and ends a bounce still running on the cell, so the scale read
// here is already back at 1. The frequency is a whole number from 1 to 5, which brings the sine to
// zero at the last step.
ZEffectBounce::ZEffectBounce(float landingAngle, ZField &cell)
    : ZEffect(cell, kKey), m_angle(landingAngle), m_frequency(float(1 + KRandom::next() % 5)), m_scaleX(cell.scaleX),
      m_scaleY(cell.scaleY), m_width(cell.width) {
    duration = 100;
}

void ZEffectBounce::step() {
    const float t = float(counter) / float(duration);
    // With frequency 1 and counter 25, t is 0.25, the sine is 1 and d is 0.15 / e^1.25, about
    // 0.043.
    const float d = std::sin(m_frequency * t * kTwoPi) * 0.15f / std::exp(5.0f * t);
    element.scaleX = m_scaleX + d;
    element.scaleY = m_scaleY + d;
    element.offsetY = m_width * d * 0.5f;
}

void ZEffectBounce::end() {
    element.offsetX = element.offsetY = 0.0f;
    element.scaleX = element.scaleY = 1.0f;
}

ZEffectImplode::ZEffectImplode(ZField &cell, ZTable &board) : ZEffect(cell, kKey), m_cell(cell), m_board(board) {
    duration = 100;
    cell.busyCount++;
}

void ZEffectImplode::step() {
    m_cell.busyCount++;
    if (!m_cell.figure) return;
    const float x = float(counter) / float(duration - 1);
    // The sine gives two swells with a zero between them: about 0.9 near counter 25 and about 0.34
    // near counter 74.
    const float s = std::fabs(std::sin(kTwoPi * x)) * std::exp(-2.0f * x) * 1.5f;
    m_cell.figure->scaleX = m_cell.figure->scaleY = s;
}

void ZEffectImplode::end() {
    if (m_cell.figure) m_board.clearList.push_back(&m_cell);
}

// The list must not be empty, since its first cell becomes the node the effect runs on.
ZEffectMatch4::ZEffectMatch4(const std::vector<ZField *> &cells) : ZEffect(*cells.front(), kKey), m_cells(cells) {
    duration = 30;
    for (ZField *cell : m_cells) cell->busyCount++;
    ZField &first = *m_cells.front();
    if (first.figure) first.board->raiseInDrawList(first.figure);
}

void ZEffectMatch4::step() {
    const ZField &first = *m_cells.front();
    const float progress = float(counter) / float(duration);
    for (size_t i = 0; i < m_cells.size(); i++) {
        ZField &cell = *m_cells[i];
        cell.busyCount++;
        if (i == 0) continue;
        // A cell at x 200 whose first cell is at 80 has an offset of -60 at counter 15 of 30.
        cell.offsetX = (first.x - cell.x) * progress;
        cell.offsetY = (first.y - cell.y) * progress;
    }
}

void ZEffectMatch4::end() {
    ZField &first = *m_cells.front();
    for (size_t i = 1; i < m_cells.size(); i++) {
        ZField &cell = *m_cells[i];
        cell.offsetX = cell.offsetY = 0.0f;
        first.board->clearList.push_back(&cell);
        // No step runs in the tick of the end, so the cell is kept busy by hand here; the first
        // cell gets the same from the implosion's constructor.
        cell.busyCount++;
    }
    if (first.figure) first.addEffect(std::make_unique<ZEffectImplode>(first, *first.board));
}

ZEffectWhirl::ZEffectWhirl(float radius, float seconds, ZFigure &figure)
    : ZEffect(figure, kKey), m_radius(radius), m_x0(figure.x), m_y0(figure.y) {
    const float ticks = seconds * 100.0f;
    // Zero, negative and NaN times give a duration of 0, so step() never runs and never divides by
    // it. The cap keeps the cast within unsigned.
    duration = ticks > 0.0f ? unsigned(std::fmin(ticks, 1e9f)) : 0u;
    if (int(double(KRandom::next()) / 4294967296.0 * 1.95 + 1.0) == 1) m_radius = -m_radius;
}

void ZEffectWhirl::step() {
    const float t = float(counter) / float(duration);
    // x swings twice while y swings once, and both sines are back at zero when t is 1, so no end()
    // is needed to restore the position.
    element.x = m_x0 + m_radius * std::sin(2.0f * kTwoPi * t);
    element.y = m_y0 + m_radius * std::sin(kTwoPi * t);
}

}  // namespace NSMatch3
