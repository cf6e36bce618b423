/*
 * Turns an element's local values into its world placement and works out its parallax shift. The
 * step keeps world scale and depth in members, where a child's step reads them, and returns
 * position and turn for the caller to write into the quad. A child therefore sees its parent as
 * last placed, so parents should be placed first. The eased pointer offset carries over from tick
 * to tick, and the shifts are computed from it on request.
 */
#include "engine/content/element/ZSceneElementTransform.h"

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"

#include <cmath>

ZSceneElementTransform::Placed ZSceneElementTransform::place(const Local &local, const ZSceneElement *parent) {
    m_worldScaleX = local.scaleX;
    m_worldScaleY = local.scaleY;
    m_worldZ = local.depth;
    Placed placed{local.x, local.y, local.angle};
    if (!parent) return placed;

    const ZSceneElementTransform &above = parent->transform();
    const float px = parent->quad().x.numberOr0(), py = parent->quad().y.numberOr0();
    float dx = above.m_worldScaleX * local.x;
    float dy = above.m_worldScaleY * local.y;
    if (!m_inherit[kInheritX]) dx -= px;
    if (!m_inherit[kInheritY]) dy -= py;
    if (m_inherit[kInheritZ]) m_worldZ += above.m_worldZ;
    const float parentAngle = parent->quad().angle.numberOr0();
    const float s = ZTrigTables::sinDeg(parentAngle), c = ZTrigTables::cosDeg(parentAngle);
    float ox, oy;
    // One inherited axis is enough for the first branch. With an unturned parent at (100, 50) and
    // scale 2, local (10, 5) lands at (120, 40). With neither axis inherited and parent scale 1,
    // local (130, 90) stays at (130, 90) until the parent turns.
    if (m_inherit[kInheritX] || m_inherit[kInheritY]) {
        // Local y points up from the parent.
        ox = dx * c - dy * s;
        oy = -dx * s - dy * c;
    } else {
        // Scene positions turned about the parent with it.
        ox = dx * c + dy * s;
        oy = dy * c - dx * s;
    }
    placed.x = px + ox;
    placed.y = py + oy;
    if (m_inherit[kInheritAngle]) placed.angle = parentAngle + local.angle;
    if (m_inherit[kInheritScaleX]) m_worldScaleX = above.m_worldScaleX * local.scaleX;
    if (m_inherit[kInheritScaleY]) m_worldScaleY = above.m_worldScaleY * local.scaleY;
    return placed;
}

void ZSceneElementTransform::easeParallax(float pointerX, float pointerY) {
    const float s = m_parallaxSmoothing;
    // With smoothing 0.25 and the pointer held at 100, the offset goes 0, 25, 43.75. At 0 it never
    // moves, and at 1 it jumps straight there.
    m_parallaxX = pointerX * s + m_parallaxX * (1.0f - s);
    m_parallaxY = pointerY * s + m_parallaxY * (1.0f - s);
}

float ZSceneElementTransform::parallaxShiftX() const {
    const float shift = m_parallaxX * m_parallaxAmount;
    return std::fabs(shift) > 0.1f && m_parallaxOnX ? shift : 0.0f;
}

float ZSceneElementTransform::parallaxShiftY() const {
    const float shift = m_parallaxY * m_parallaxAmount;
    return std::fabs(shift) > 0.1f && m_parallaxOnY ? shift : 0.0f;
}
