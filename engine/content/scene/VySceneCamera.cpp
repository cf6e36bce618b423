// The camera of one scene: its zoom and centre, and the world view it makes of them.

#include "engine/content/scene/VySceneCamera.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyScreenLayout.h"

#include <cmath>

namespace {

// A null cell reads as 0, so before bindVariables has found the scale cell, updateView computes a
// view scale of 0, not 1.
float numberOf(const ZValue *cell) { return cell ? cell->numberOr0() : 0.0f; }

// The element's world scale along x: its drawn width over its picture width; 1 when either is 0.
float worldScaleX(const ZSceneElement &element) {
    const float width = element.quad().width.numberOr0();
    const float base = element.quad().baseWidth.numberOr0();
    // The zero width test also protects updateView, which divides 1 by this result.
    if (width == 0.0f || base == 0.0f) return 1.0f;
    return width / base;
}

}  // namespace

VySceneCamera::VySceneCamera(VyScene *owner) : m_scene(owner) {
    const VyScreenLayout &screen = VyScene::layoutOf(owner);
    m_centreX = screen.offsetX + screen.centreX;
    m_centreY = screen.offsetY + screen.centreY;
}

void VySceneCamera::reset() {
    const VyScreenLayout &screen = VyScene::layoutOf(m_scene);
    // The script cells and the last computed view stay as they are; the view follows only at the
    // next updateView.
    m_zoom = 1.0f;
    m_centreX = screen.offsetX + screen.centreX;
    m_centreY = screen.offsetY + screen.centreY;
    m_bounceX = m_bounceY = 0.0f;
}

ZValue *VySceneCamera::getMember(const char *memberName) {
    // The returned pointer is to the camera's own member, so the next read of the same name
    // overwrites the value behind it.
    auto snapshot = [](ZValue &member, float value) {
        member.setNumber(value);
        return &member;
    };
    if (memberName == ZId::scale) return snapshot(m_scaleMember, m_zoom);
    if (memberName == ZId::x) return snapshot(m_xMember, m_centreX);
    if (memberName == ZId::y) return snapshot(m_yMember, m_centreY);
    return nullptr;
}

void VySceneCamera::bindVariables() {
    if (!m_scene) return;
    m_xCell = m_scene->variable("#CAMERA_X");
    m_yCell = m_scene->variable("#CAMERA_Y");
    m_scaleCell = m_scene->variable("#CAMERA_SCALE");
    if (m_xCell) m_xCell->setNumber(0.0f);
    if (m_yCell) m_yCell->setNumber(0.0f);
    if (m_scaleCell) m_scaleCell->setNumber(1.0f);
    m_cameraElement = m_scene->findElement("CAMERA");
}

void VySceneCamera::updateView() {
    float baseX = 0.0f;
    float baseY = 0.0f;
    float baseScale = 1.0f;
    float angle = 0.0f;
    float elementOffsetX = 0.0f;
    const VyScreenLayout &screen = VyScene::layoutOf(m_scene);
    if (m_cameraElement && m_cameraElement->isVisible()) {
        // The view undoes the element's scale: a picture 800 wide drawn 400 wide has scale 0.5, so
        // k is 2 and the world is enlarged twofold.
        const float k = 1.0f / worldScaleX(*m_cameraElement);
        // Negated because the world moves against the camera: an element 100 right of the centre
        // with k 2 gives -200.
        baseX = -(m_cameraElement->cells().cx().numberOr0() - screen.centreX) * k;
        baseY = -(m_cameraElement->cells().cy().numberOr0() - screen.centreY) * k;
        baseScale = k;
        angle = m_cameraElement->cells().angle().numberOr0();
        elementOffsetX = screen.offsetX;
    }
    const float s = numberOf(m_scaleCell);
    const float x = numberOf(m_xCell);
    const float y = numberOf(m_yCell);
    // Zoom multiplies the script offset, element and bounce, but not the centre's shift. With zoom
    // 2, script x 10 and nothing else set, the middle term is -20. After reset the first term is
    // -offsetX, which elementOffsetX cancels when a visible element drives the view.
    m_view.x = (screen.centreX - m_centreX) + (s * baseX - x + m_bounceX) * m_zoom + elementOffsetX;
    m_view.y = (s * baseY - y + m_bounceY) * m_zoom + (screen.centreY - m_centreY);
    m_view.scale = s * baseScale * m_zoom;
    m_view.angle = angle;
}

void VySceneCamera::applyBounce(const VyCameraBounce &bounce, float t) {
    constexpr float kTwoPi = 6.28318530718f;
    // A zero frequency or amplitude skips the axis and keeps its earlier bounce, which lasts until
    // reset. The cell's value added here cancels the script offset that updateView subtracts. With
    // cell 0, frequency 1, decay 0 and amplitude 20, t 0.25 gives -20.
    if (bounce.yFrequency != 0.0f && bounce.yAmplitude != 0.0f)
        m_bounceY = numberOf(m_yCell) - std::fabs(std::sin(kTwoPi * t * bounce.yFrequency)) *
                                            std::exp(-bounce.yDecay * t) * bounce.yAmplitude;
    // The cosine starts at full amplitude, so at t 0 this axis is already displaced, while y
    // starts from none.
    if (bounce.xFrequency != 0.0f && bounce.xAmplitude != 0.0f)
        m_bounceX = numberOf(m_xCell) -
                    std::exp(-bounce.xDecay * t) * bounce.xAmplitude * std::cos(kTwoPi * t * bounce.xFrequency);
}
