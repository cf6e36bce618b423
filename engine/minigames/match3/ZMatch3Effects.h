#pragma once
// The timed changes of cells and figures: the bounce of a cell whose falling figure landed, the
// implosion of a destroyed figure, the slide of a match of four or more into its first cell, and
// the figure-eight whirl a script starts on a figure. Each is owned by the node it runs on.

#include "engine/minigames/match3/ZMatch3Element.h"

#include <vector>

namespace NSMatch3 {

class ZField;
class ZFigure;
class ZTable;

// Key 0, 100 ticks: the cell's scale and lift swing and die down; it ends at scale 1 and no offset.
class ZEffectBounce : public ZEffect {
public:
    static constexpr int kKey = 0;
    ZEffectBounce(float landingAngle, ZField &cell);
    void step() override;
    void end() override;

private:
    float m_angle;  // kept with the effect; the motion does not use it
    float m_frequency;
    float m_scaleX, m_scaleY, m_width;
};

// Key 1, 100 ticks: the figure swells and sinks to nothing; then the board clears the cell.
class ZEffectImplode : public ZEffect {
public:
    static constexpr int kKey = 1;
    ZEffectImplode(ZField &cell, ZTable &board);
    void step() override;
    void end() override;

private:
    ZField &m_cell;
    ZTable &m_board;
};

// Key 3, 30 ticks, on the first cell of a match of four or more: the other figures slide into it
// and are cleared, then the first one implodes.
class ZEffectMatch4 : public ZEffect {
public:
    static constexpr int kKey = 3;
    explicit ZEffectMatch4(const std::vector<ZField *> &cells);
    void step() override;
    void end() override;

private:
    std::vector<ZField *> m_cells;
};

// Key 5: the figure runs a figure-eight of the radius for the seconds and ends where it began.
class ZEffectWhirl : public ZEffect {
public:
    static constexpr int kKey = 5;
    ZEffectWhirl(float radius, float seconds, ZFigure &figure);
    void step() override;

private:
    float m_radius;
    float m_x0, m_y0;
};

}  // namespace NSMatch3
