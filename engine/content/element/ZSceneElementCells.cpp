/*
 * Reads switch cells as rounded yes-or-no answers, and hands out animated cells by reference so
 * writes land in place.
 */
#include "engine/content/element/ZSceneElementCells.h"

#include "engine/core/base/ZMath.h"

// A value of -1 is off here, yet on in the two tests below.
bool ZSceneElementCells::isActive() const { return roundToInt(m_active.numberOr0()) > 0; }
bool ZSceneElementCells::isProActive() const { return roundToInt(m_proActive.numberOr0()) != 0; }
bool ZSceneElementCells::isNoHint() const { return roundToInt(m_noHint.numberOr0()) != 0; }

ZValue &ZSceneElementCells::animated(Animated which) {
    switch (which) {
        case Animated::X: return m_x;
        case Animated::Y: return m_y;
        case Animated::Z: return m_z;
        case Animated::Angle: return m_angle;
        case Animated::Sx: return m_sx;
        case Animated::Sy: return m_sy;
        case Animated::Emission: return m_emission;
        // Leaves for the final return, which also answers any value outside the enum.
        case Animated::A: break;
    }
    return m_a;
}
